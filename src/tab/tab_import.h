// The import page ("Audio File/Assign", page 0): the project's audio files,
// the waveform of the focused file with the samples (strokes) cut from it,
// and the controls that turn ranges of that file into strokes: a range
// chosen by hand, one sample per file, several samples per file, a remap of
// the file's strokes to keys, deassign, split, enable and disable.
//
// The same page carries the import commands that bring files into the
// project (file and folder dialogs, the manual import dialog, dropped files,
// a recording that has just ended) and the assign driver every import runs
// through (tab_import_commands.cpp). Each change is one change of the
// project, so one sync and one undo step. It reports to the global progress
// sink; the import job reports its progress and texts through the page.
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include <wx/arrstr.h>

#include "import/import_settings.h"
#include "tab/page_interfaces.h"
#include "tab/tab_base.h"

class CAudioFileList;
class CGraphMarkerEvent;
class CGraphMouseEvent;
class CPnlWaveGraph;
class CSpinCtrl;
class CSpinCtrlNote;
class CTopPanel;
class wxButton;
class wxCheckBox;
class wxMenu;
class wxRadioButton;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

namespace VAudio {
class CAThumbFile;
}

class CTabImport : public CTabBase, public IImportProgress, public IImportPage, public IWaveGraphPage {
public:
    // Commands of the graph's context menu.
    enum EGraphMenu : int {
        kMenuAssign = 30510,
        kMenuDeassign = 30511,
        kMenuSplit = 30512,
        kMenuDisable = 30513,
        kMenuEnable = 30514,
        kMenuZoomOut = 30515,
        kMenuZoomOutFull = 30516,
        kMenuZoomSelection = 30517,
        kMenuZoomIn = 30518,
        kMenuZoomSample = 30519,
        kMenuPlay = 30520,
        kMenuPlayNoLoop = 30521,
    };

    CTabImport();
    ~CTabImport() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // IImportProgress: the job's progress and texts go to the progress sink;
    // false when the user pressed cancel.
    bool OnProgress(int percent) override;
    void OnMessage(const wxString& text) override;
    // The page's label is the status line.
    void SetLabel(const wxString& text) override;

    // IImportPage: the import commands (tab_import_commands.cpp). ask: the
    // simple mode, where the file commands import and assign at once.
    void OnImportSmart(bool ask) override;
    void OnImportFolder(bool ask) override;
    void ImportFilesDialog(bool ask) override;
    void OnImportMulti(bool ask) override;
    void OnImportSingle(bool ask) override;
    void ImportSelection(int start, int end) override;
    bool AddFilesAtKey(int key, const wxArrayString& files, bool loopEnabled) override;
    bool ImportCollection(const wxArrayString& paths, bool twoMakeMulti) override;
    bool ImportDroppedFiles(const wxArrayString& files, int key, bool twoMakeMulti) override;
    void ImportFileAtKey(int key) override;
    void SelectAllFiles() override;
    bool HasSelection() const override;
    int GetSelectionStart() const override { return m_selectionStart; }
    int GetSelectionEnd() const override { return m_selectionEnd; }
    bool HasPlayCursor() const override;
    int GetPlayCursor() const override;
    // IWaveGraphPage.
    VAudio::IRealTimeNotify* GetRealTimeNotify() override;

    // The same commands with their answers: true when the dialog was
    // confirmed (smart, files, at key) or the import succeeded.
    bool ImportSmart();
    bool ImportFolder(bool simple);
    bool ImportFiles(bool simple);
    bool ImportMulti();
    bool ImportSingle();
    bool ImportFileAtKey(int key, bool loopEnabled);
    // The assign driver: the import job over the files and the folders in
    // one change of the project, with progress, cancel and the result texts;
    // true when the job succeeded.
    bool RunAssign(const wxArrayString& files, const wxArrayString& folders, const ImportSettings& settings);
    // The page's own import settings: start key, interval and threshold
    // from its controls.
    ImportSettings GetPageSettings() const;
    // The page's assign buttons.
    bool SingleAssign();
    bool MultiAssign();

    // The selection of the opened file, in source frames (-1: none).
    void SetSelectionStart(int position);
    void SetSelectionEnd(int position);
    void MoveSelectionStart(int position);
    void MoveSelectionEnd(int position);
    void ClearSelection();
    bool IsInSelection(int position) const;
    // The first stroke of the focused file whose begin..end holds the
    // position; -1 when none or without a complete focus.
    int StrokeAt(int position) const;

    // The page's edits; each is one change of the project.
    // A stroke of the focused file from begin to end on the key; false (with
    // the reason in the status line) when it was refused.
    bool AssignRange(int begin, int end, int key);
    bool DeassignStroke(int strokeId);
    void DeassignAll();
    void SplitAtCursor();
    void Remap();
    // Asks first when strokes still use a file; false when the user kept them.
    bool RemoveMediaFiles(const std::vector<int>& mediaIds);
    void SetMediaFilesEnabled(bool enabled);
    void SetStrokeEnabled(int strokeId, bool enabled);

    // The graph's context menu at a position (the context stroke is set).
    std::unique_ptr<wxMenu> BuildGraphMenu(int position);
    int GetContextStroke() const { return m_contextStroke; }

    // The controls and state, for the view and the tests.
    CTopPanel* GetTopPanel() const { return m_topPanel; }
    CAudioFileList* GetFileList() const { return m_fileList; }
    CPnlWaveGraph* GetGraph() const { return m_graph; }
    wxCheckBox* GetEnableFileBox() const { return m_enableFile; }
    wxButton* GetRemoveFileButton() const { return m_removeFile; }
    wxButton* GetAddFileButton() const { return m_addFile; }
    wxStaticText* GetFileCaption() const { return m_fileCaption; }
    wxRadioButton* GetNameRadio() const { return m_byName; }
    wxRadioButton* GetNumberRadio() const { return m_byNumber; }
    wxButton* GetSingleAssignButton() const { return m_singleAssign; }
    CSpinCtrlNote* GetStartKeyControl() const { return m_startKey; }
    CSpinCtrl* GetIntervalControl() const { return m_interval; }
    wxButton* GetRemapButton() const { return m_remap; }
    CSpinCtrl* GetThresholdControl() const { return m_threshold; }
    wxCheckBox* GetContinuousBox() const { return m_continuous; }
    wxButton* GetMultiAssignButton() const { return m_multiAssign; }
    wxTextCtrl* GetSelectionStartText() const { return m_startText; }
    wxTextCtrl* GetSelectionEndText() const { return m_endText; }
    wxSpinButton* GetSelectionStartSpin() const { return m_startSpin; }
    wxSpinButton* GetSelectionEndSpin() const { return m_endSpin; }
    CSpinCtrlNote* GetRootKeyControl() const { return m_rootKey; }
    wxCheckBox* GetStrokeEnabledBox() const { return m_strokeEnabled; }
    wxButton* GetDeassignButton() const { return m_deassign; }
    wxButton* GetManualAssignButton() const { return m_manualAssign; }
    wxButton* GetDeassignAllButton() const { return m_deassignAll; }
    int GetOpenedMediaId() const { return m_openedMediaId; }
    const std::shared_ptr<VAudio::CAThumbFile>& GetOpenedAudio() const { return m_audio; }
    bool IsAssignRunning() const { return m_running; }

private:
    // Sync steps.
    void OpenFocusedFile(Project::CProject& project);
    void SyncFileList(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void SyncGraph(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void RebuildStrokeMarkers(Project::CProject& project);
    void UpdateControlStates(Project::CProject& project, const Project::CSyncDescriptor& descriptor);
    void UpdateFileButtons();
    void UpdateSelectionControls();
    void ShowSelectionMarker();
    // The status line, and the status line in the error state.
    void Status(const wxString& text);
    void Refuse(const wxString& text);
    // An import whose chooser (of files, of a folder, the manual import's
    // window) was closed without a choice: the status line says so, in the
    // state of a cancelled job, the same for every import.
    void ChooserCancelled();
    int FrameCount() const;
    double SampleRate() const;
    bool HasValidSelection() const { return HasSelection(); }
    // The folder of the first file becomes the media folder.
    static void RememberMediaFolder(const wxString& path);
    static wxString MediaFolder();
    std::vector<int> AllMediaIds(const Project::CProject& project) const;

    // Handlers.
    void OnAddFile(wxCommandEvent& event);
    void OnRemoveFile(wxCommandEvent& event);
    void OnEnableFile(wxCommandEvent& event);
    void OnStrokeEnabled(wxCommandEvent& event);
    void OnManualDeassign(wxCommandEvent& event);
    void OnManualAssign(wxCommandEvent& event);
    void OnMultiAssign(wxCommandEvent& event);
    void OnRemap(wxCommandEvent& event);
    void OnDeassignAll(wxCommandEvent& event);
    void OnByName(wxCommandEvent& event);
    void OnByNumber(wxCommandEvent& event);
    void OnSingleAssign(wxCommandEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnFileSelected(wxCommandEvent& event);
    void OnFileDeselected(wxCommandEvent& event);
    void OnFileRemove(wxCommandEvent& event);
    void OnFileEnable(wxCommandEvent& event);
    void OnFileDisable(wxCommandEvent& event);
    void OnGraphMouse(CGraphMouseEvent& event);
    void OnGraphMarker(CGraphMarkerEvent& event);
    void OnStartKeyChanged(wxCommandEvent& event);
    void OnRootKeyChanged(wxCommandEvent& event);
    void OnStartTextEnter(wxCommandEvent& event);
    void OnEndTextEnter(wxCommandEvent& event);
    void OnStartSpinUp(wxSpinEvent& event);
    void OnStartSpinDown(wxSpinEvent& event);
    void OnEndSpinUp(wxSpinEvent& event);
    void OnEndSpinDown(wxSpinEvent& event);

    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    int m_contextPosition = -1;
    std::shared_ptr<VAudio::CAThumbFile> m_audio;
    int m_openedMediaId = -1;
    int m_graphMediaId = -1;
    int m_contextStroke = -1;
    // The last value the "Root Key" control showed (its change event carries only a direction).
    int m_rootKeyValue = 36;
    bool m_running = false;

    CTopPanel* m_topPanel = nullptr;
    CAudioFileList* m_fileList = nullptr;
    wxCheckBox* m_enableFile = nullptr;
    wxButton* m_removeFile = nullptr;
    wxButton* m_addFile = nullptr;
    wxStaticText* m_fileCaption = nullptr;
    CPnlWaveGraph* m_graph = nullptr;
    wxWindow* m_xAxis = nullptr;
    wxWindow* m_yAxis = nullptr;
    wxCheckBox* m_multiVelocity = nullptr;
    wxRadioButton* m_byName = nullptr;
    wxRadioButton* m_byNumber = nullptr;
    wxButton* m_singleAssign = nullptr;
    CSpinCtrlNote* m_startKey = nullptr;
    CSpinCtrl* m_interval = nullptr;
    wxButton* m_remap = nullptr;
    CSpinCtrl* m_threshold = nullptr;
    wxCheckBox* m_continuous = nullptr;
    wxButton* m_multiAssign = nullptr;
    wxTextCtrl* m_startText = nullptr;
    wxSpinButton* m_startSpin = nullptr;
    wxTextCtrl* m_endText = nullptr;
    wxSpinButton* m_endSpin = nullptr;
    CSpinCtrlNote* m_rootKey = nullptr;
    wxCheckBox* m_strokeEnabled = nullptr;
    wxButton* m_deassign = nullptr;
    wxButton* m_manualAssign = nullptr;
    wxButton* m_deassignAll = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CTabImport);
    wxDECLARE_EVENT_TABLE();
};
