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
#include "project/sync_descriptor.h"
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
    // Reaches the caller only from a save dialog; an open dialog drops it.
    bool createFolder = false;
};

// The test queues answers, runs the manager, then reads what was recorded. With kNo and kYes
// queued, the first question gets No, the second Yes, and a third fails the test and gets Cancel.
class CFakeUI : public IProjectUI {
public:
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override;
    EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) override;
    bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) override;
    bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) override;
    void SetTitle(const wxString& text) override;
    void EnableUI(bool enabled) override;
    void SetProgress(int percent) override;

    std::vector<SMessage> messages;
    std::vector<SQuestion> questions;
    std::vector<SFileDialogRequest> dialogs;
    // Taken from the front. An answer left over goes to the next question, so a test of several
    // steps starts each with the queue it means to use.
    std::deque<EAnswer> answers;
    // One entry for each file dialog, open and save alike, in the order they appear.
    std::deque<SDialogAnswer> dialogAnswers;
    wxString title;
    bool uiEnabled = true;
    std::vector<int> progress;

private:
    bool Dialog(const SFileDialogRequest& request, wxString& path, bool* createFolder);
};

// Plain storage: tests set the folders directly, and SetProjectFileDir overwrites the same field
// that GetProjectFileDir reads.
class CFakeSettings : public IProjectSettings {
public:
    wxString GetProjectFileDir() const override;
    void SetProjectFileDir(const wxString& folder) override;
    wxString GetWorkingDir() const override;
    wxString GetDefaultProjectDir() const override;
    wxString GetTempFolder() const override;
    void AddFileToHistory(const wxString& path) override;

    wxString projectFileDir;
    wxString workingDir;
    wxString defaultProjectDir;
    wxString tempFolder;
    std::vector<wxString> history;
};

// The main view's duties towards the undo history and the sample warnings.
class CFakeView : public Project::IView {
public:
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override;
    void OnProjectOpened(Project::CProject*) override;
    void OnProjectClosed(Project::CProject*) override;
    int syncs = 0;
    // What the last sync named.
    Project::CSyncDescriptor lastSync;
    int opened = 0;
    int closed = 0;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
wxString W(const fs::path& path);

// A derived fixture with its own SetUp must call this one first, as P() and the helpers need the
// manager it builds.
class ManagerTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Asks the manager each time, so it follows a NewProject or Open; do not keep the reference
    // across them.
    Project::CProject& P() { return *manager->GetProject(); }
    wxString Name();
    void SetName(const wxString& name);
    // Adds a media file through the project's edit (the manager hears of it).
    int AddMedia(const fs::path& path);

    VeskTest::CScratchDir dir;
    CFakeUI ui;
    CFakeSettings settings;
    CFakeView view;
    // Declared last, so it is destroyed before the view, user interface and settings it was given
    // pointers to, even without the reset in TearDown.
    std::unique_ptr<CProjectManager> manager;
};

} // namespace ManagerTest
