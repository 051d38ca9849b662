// A scripted user interface, in-memory settings and a project manager on
// scratch folders, for the project manager's tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/shell_hooks.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "test_support.h"

namespace ManagerTest {

namespace fs = std::filesystem;

struct SMessage {
    wxString caption;
    wxString text;
    EMessageIcon icon;
};

struct SQuestion {
    wxString caption;
    wxString text;
    bool withCancel;
};

// A file dialog's scripted outcome: empty path = dismissed.
struct SDialogAnswer {
    wxString path;
    bool createFolder = false;
};

class CFakeUI : public IProjectUI {
public:
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override
    {
        messages.push_back({caption, text, icon});
    }
    EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) override
    {
        questions.push_back({caption, text, withCancel});
        EXPECT_FALSE(answers.empty()) << "unexpected question: " << caption;
        if (answers.empty())
            return EAnswer::kCancel;
        const EAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) override
    {
        return Dialog(request, path, nullptr);
    }
    bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) override
    {
        return Dialog(request, path, &createFolder);
    }
    void SetTitle(const wxString& text) override { title = text; }
    void EnableUI(bool enabled) override { uiEnabled = enabled; }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::vector<SMessage> messages;
    std::vector<SQuestion> questions;
    std::vector<SFileDialogRequest> dialogs;
    std::deque<EAnswer> answers;
    std::deque<SDialogAnswer> dialogAnswers;
    wxString title;
    bool uiEnabled = true;
    std::vector<int> progress;

private:
    bool Dialog(const SFileDialogRequest& request, wxString& path, bool* createFolder)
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
};

class CFakeSettings : public IProjectSettings {
public:
    wxString GetProjectFileDir() const override { return projectFileDir; }
    void SetProjectFileDir(const wxString& folder) override { projectFileDir = folder; }
    wxString GetWorkingDir() const override { return workingDir; }
    wxString GetDefaultProjectDir() const override { return defaultProjectDir; }
    wxString GetTempFolder() const override { return tempFolder; }
    void AddFileToHistory(const wxString& path) override { history.push_back(path); }

    wxString projectFileDir;
    wxString workingDir;
    wxString defaultProjectDir;
    wxString tempFolder;
    std::vector<wxString> history;
};

// The main view's duties towards the undo history and the sample warnings.
class CFakeView : public Project::IView {
public:
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override
    {
        ++syncs;
        if (CUndoHistory* h = CUndoHistory::Get())
            h->OnProjectSync(project, d);
        if (CSampleWarnings* w = CSampleWarnings::Get())
            w->OnProjectSync(project, d);
    }
    void OnProjectOpened(Project::CProject*) override { ++opened; }
    void OnProjectClosed(Project::CProject*) override { ++closed; }
    int syncs = 0;
    int opened = 0;
    int closed = 0;
};

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline wxString W(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

class ManagerTestBase : public ::testing::Test {
protected:
    void SetUp() override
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
    void TearDown() override
    {
        manager.reset();
        VeskTest::PumpPendingEvents();
    }

    Project::CProject& P() { return *manager->GetProject(); }
    wxString Name() { return P().GetInstrumentParam(Project::InstrumentParam::kName).GetText(); }
    void SetName(const wxString& name)
    {
        P().SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(name));
        VeskTest::PumpPendingEvents();
    }
    // Adds a media file through the project's edit (the manager hears of it).
    int AddMedia(const fs::path& path)
    {
        const int id = P().AddMediaFile(Project::CMediaFile(W(path), 44100));
        VeskTest::PumpPendingEvents();
        return id;
    }

    VeskTest::CScratchDir dir;
    CFakeUI ui;
    CFakeSettings settings;
    CFakeView view;
    std::unique_ptr<CProjectManager> manager;
};

} // namespace ManagerTest
