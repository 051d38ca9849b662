/*
 * Stands in for the dialogs, settings and main view that the project manager works with, so tests
 * run without a user. What the manager shows, asks and reports is recorded, while questions and
 * file dialogs are answered from queues the test fills beforehand. SetUp fills the settings and
 * makes their folders before building the manager on these fakes. The editing helpers run the
 * pending events before they return, so a test can check the outcome at once.
 */
#include "manager_fixture.h"

namespace ManagerTest {

void CFakeUI::ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon)
{
    messages.push_back({caption, text, icon});
}

EAnswer CFakeUI::Ask(const wxString& caption, const wxString& text, bool withCancel)
{
    questions.push_back({caption, text, withCancel});
    // A question without a scripted answer fails the test but does not stop it, so Cancel is
    // returned below instead of reading the front of an empty queue.
    EXPECT_FALSE(answers.empty()) << "unexpected question: " << caption;
    if (answers.empty())
        return EAnswer::kCancel;
    const EAnswer a = answers.front();
    answers.pop_front();
    return a;
}

bool CFakeUI::ChooseFileToOpen(const SFileDialogRequest& request, wxString& path)
{
    return Dialog(request, path, nullptr);
}

bool CFakeUI::ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder)
{
    return Dialog(request, path, &createFolder);
}

void CFakeUI::SetTitle(const wxString& text)
{
    title = text;
}

void CFakeUI::EnableUI(bool enabled)
{
    uiEnabled = enabled;
}

void CFakeUI::SetProgress(int percent)
{
    progress.push_back(percent);
}

// Both choosers end here, and only the save passes a createFolder. The request is recorded even
// when the dialog is dismissed; path and createFolder are written only when the result is true.
bool CFakeUI::Dialog(const SFileDialogRequest& request, wxString& path, bool* createFolder)
{
    dialogs.push_back(request);
    EXPECT_FALSE(dialogAnswers.empty()) << "unexpected dialog: " << request.caption;
    if (dialogAnswers.empty())
        return false;
    const SDialogAnswer a = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (a.path.empty())
        return false;
    path = a.path;
    if (createFolder)
        *createFolder = a.createFolder;
    return true;
}

wxString CFakeSettings::GetProjectFileDir() const
{
    return projectFileDir;
}

void CFakeSettings::SetProjectFileDir(const wxString& folder)
{
    projectFileDir = folder;
}

wxString CFakeSettings::GetWorkingDir() const
{
    return workingDir;
}

wxString CFakeSettings::GetDefaultProjectDir() const
{
    return defaultProjectDir;
}

wxString CFakeSettings::GetTempFolder() const
{
    return tempFolder;
}

void CFakeSettings::AddFileToHistory(const wxString& path)
{
    history.push_back(path);
}

void CFakeView::OnSync(Project::CProject* project, const Project::CSyncDescriptor& d)
{
    ++syncs;
    lastSync = d;
    if (CUndoHistory* h = CUndoHistory::Get())
        h->OnProjectSync(project, d);
    if (CSampleWarnings* w = CSampleWarnings::Get())
        w->OnProjectSync(project, d);
}

void CFakeView::OnProjectOpened(Project::CProject*)
{
    ++opened;
}

void CFakeView::OnProjectClosed(Project::CProject*)
{
    ++closed;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so a test that must tell missing from
// empty checks fs::exists as well.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

wxString W(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

void ManagerTestBase::SetUp()
{
    VeskTest::PumpPendingEvents();
    settings.projectFileDir = W(dir / "projects");
    settings.workingDir = W(dir / "work");
    settings.defaultProjectDir = W(dir / "default");
    settings.tempFolder = W(dir / "apptemp");
    for (const char* sub : {"projects", "work", "default", "apptemp"})
        fs::create_directories(dir / sub);
    manager = std::make_unique<CProjectManager>(&view, &ui, &settings);
    VeskTest::PumpPendingEvents();
}

void ManagerTestBase::TearDown()
{
    // The manager goes while the view, user interface and settings it was given still exist;
    // events still pending then run before the next test.
    manager.reset();
    VeskTest::PumpPendingEvents();
}

wxString ManagerTestBase::Name()
{
    return P().GetInstrumentParam(Project::InstrumentParam::kName).GetText();
}

void ManagerTestBase::SetName(const wxString& name)
{
    P().SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(name));
    VeskTest::PumpPendingEvents();
}

// Writes nothing to disk: a path where no file lies gives the project a missing media file.
int ManagerTestBase::AddMedia(const fs::path& path)
{
    const int id = P().AddMediaFile(Project::CMediaFile(W(path), 44100));
    VeskTest::PumpPendingEvents();
    return id;
}

} // namespace ManagerTest
