// The import page in the real view and frame (expert mode, the page shown),
// over the project manager, with the modal parts scripted: the file and
// folder choosers answer from lists, pop-up menus note their entries and
// pick the one the test names, modal dialogs are run by the test. The
// progress sink has a real panel, and every status the page reports is
// noted. WAV files are written by the tests.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>

#include "framework/app_state_event.h"
#include "import_files.h"
#include "panel/import_windows.h"
#include "view_fixture.h"

class CAudioFileList;
class CProgressPnl;
class CTabImport;

namespace ImportPageTest {

using ImportTest::SAudio;
using ImportTest::Wx;

// One entry of a pop-up menu as the user saw it.
struct SMenuEntry {
    int id = 0; // 0: separator
    wxString label;
    bool enabled = true;
    bool operator==(const SMenuEntry& other) const
    {
        return id == other.id && label == other.label && enabled == other.enabled;
    }
};

class CScriptedWindows : public IImportWindows {
public:
    bool ChooseFiles(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& wildcard,
                     bool multiple, wxArrayString& paths) override;
    bool ChooseFolder(wxWindow* parent, const wxString& message, const wxString& folder, wxString& path) override;
    int ShowModal(wxDialog& dialog) override;
    void DragFiles(wxWindow* source, wxFileDataObject& data) override;
    // Answers a pop-up menu (the fixture hands it every one): notes its
    // entries and chooses the next pick.
    void AnswerMenu(wxWindow& window, wxMenu& menu);

    // Each file chooser takes the next list; none left: cancelled.
    std::deque<std::vector<wxString>> files;
    std::deque<wxString> folders;
    // What each chooser was opened with: message, folder, wildcard, multiple.
    struct SAsked {
        wxString message, folder, wildcard;
        bool multiple = false;
    };
    std::vector<SAsked> asked;
    std::function<int(wxDialog&)> onModal;
    // Each pop-up takes the next id to choose (0 or none left: nothing chosen).
    std::deque<int> picks;
    std::vector<std::vector<SMenuEntry>> menus;
    std::vector<std::vector<wxString>> drags;
};

// Every report of the progress sink: state (kStateCount: none) and text.
class CStatusRecorder : public wxEvtHandler {
public:
    CStatusRecorder();
    struct SReport {
        int state = Progress::kStateCount;
        wxString text;
    };
    std::vector<SReport> reports;
    std::vector<wxString> Texts() const;
    bool Saw(const wxString& text) const;
    // The error reports' texts.
    std::vector<wxString> Errors() const;
    void Clear() { reports.clear(); }

private:
    void OnState(CEventAppState& event);
};

class ImportPage : public ViewTest::CViewTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CTabImport& Page() { return *m_page; }
    CAudioFileList& List();
    std::filesystem::path Path(const std::string& name) const { return m_scratch / name; }
    // Writes a WAV file into the scratch folder; its full path.
    wxString Write(const std::string& name, const SAudio& audio);
    // A 16-bit file of plucks on the keys, each note seconds long with a gap.
    wxString WritePlucks(const std::string& name, const std::vector<int>& keys, double noteSeconds = 1.0,
                         double gapSeconds = 0.4, int rate = 48000);

    // The user's actions, as the controls would raise them.
    void Click(wxWindow* control);
    void Check(wxWindow* box, bool on);
    void EnterText(wxWindow* field, const wxString& text);
    // Selects exactly these rows of the list as a click (Ctrl-clicks) would.
    void SelectRows(const std::vector<long>& rows);
    void SelectFile(int mediaId);
    // Drags a selection in the graph from a to b (frames of the file).
    void DragSelection(int a, int b);
    void GraphMouse(int action, int frame);
    // Right-clicks the graph at the frame and picks the menu entry (0: none).
    std::vector<SMenuEntry> GraphMenu(int frame, int pick);
    void Undo();

    // The project's strokes on a key, and their media files' paths.
    std::vector<const Project::CStroke*> StrokesAt(int key);
    wxString MediaPathOf(const Project::CStroke& stroke);
    std::vector<int> ZoneKeys();
    int MediaId(const wxString& path);

    CScriptedWindows m_windows;
    CStatusRecorder m_status;
    CProgressPnl* m_panel = nullptr;
    CTabImport* m_page = nullptr;

private:
    IImportWindows* m_previousWindows = nullptr;
};

} // namespace ImportPageTest
