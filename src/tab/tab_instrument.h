// The "Instrument" page (id 4): what belongs to the instrument as a whole and
// to the focused sample: the global and per-sample gains (normalise, reset),
// the keyboard gain curve (eight macro points C1 to C8), the global and
// per-sample detunes, transposition of every zone, automatic mapping by an
// interval, the play mode of the zones and the sound category. It hosts the
// top panel with the keyboard, the map view of the zones' levels and the
// keyboard gain graph, both in line with the keys. Every value lives in the
// project and is shown again on each sync; only the name parts of the
// (hidden) name monitor are the page's own. The controls keep the values in
// the limits of the application: gains within +-9 dB (clamped), detunes
// within +-50 cent and keys within the keyboard (refused).
#pragma once

#include <array>

#include <wx/string.h>

#include "tab/page_interfaces.h"
#include "tab/tab_base.h"

class CPnlMapView;
class CPnlNoteAttrGraph;
class CSpinCtrl;
class CSpinCtrlCent;
class CSpinCtrlNote;
class CSpinCtrldB;
class CTopPanel;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace Kestor::Widget {
class CStaticText;
}

class CTabInstrument : public CTabBase, public IInstrumentPage {
public:
    static constexpr int kMacroPoints = 8;
    // No category: the category cache's value before the first fill.
    static constexpr int kNoCategory = 19;

    CTabInstrument();
    ~CTabInstrument() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();

    // Project::IView.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // IInstrumentPage (the view's menu and keys).
    void MoveFocusKey(int direction) override { NudgeNoteDetune(direction); }
    void FocusZone(int zoneId) override;
    void OnNormalizeStrokeGain() override;
    void OnResetStrokeGain() override;

    // In one change: every stroke's gain brings its peak to the mean peak
    // (within the gain limits), the global gain lifts the mean back to the
    // loudest enabled peak. Nothing when there is no stroke or no enabled
    // stroke with a level.
    void NormalizeStrokeGain();
    void ResetStrokeGain();
    void ResetDetune();
    void ResetKeyboardGain();
    void TransposeAll(int semitones);
    // The focused note's detune plus the cents.
    void NudgeNoteDetune(int cents);
    void OnInstrumentConnection(bool connected) {}
    void SelectCategory(int index);
    void SetFocusedZoneTopNote(Project::CZone* zone, int key);

    // The name's display rows and the project name. A page that is not
    // shown leaves them (native captions measure and restyle themselves at
    // every change): the sync that comes with showing it fills them.
    void UpdateNameMonitor(Project::CProject& project);
    void UpdateCategoryControls(Project::CProject& project);
    void FillSubCategories();

    // The file generation of the plain output format and its name suffix
    // (" v", " 2.", " 3.", " 4.").
    static int FormatGeneration();
    static wxString FormatSuffix(int generation, const wxString& previous);

    // The name monitor's parts (for the tests).
    const wxString& GetMainName() const { return m_mainName; }
    int GetRevision() const { return m_revision; }
    bool AreNamesChanged() const { return m_namesChanged; }
    CTopPanel* GetTopPanel() const { return m_topPanel; }
    CPnlMapView* GetMapView() const { return m_mapView; }
    CPnlNoteAttrGraph* GetNoteGraph() const { return m_noteGraph; }

private:
    void HideContainingSizer(const char* layoutId);
    // The play mode of the selected zones (0 pitched, 1 unpitched).
    void WritePlayMode(int mode);
    void ShowPlayMode(int mode);

    void OnGainChanged(wxCommandEvent& event);
    void OnTransposeUp(wxCommandEvent&) { TransposeAll(+1); }
    void OnTransposeDown(wxCommandEvent&) { TransposeAll(-1); }
    void OnGlobalDetune(wxCommandEvent& event);
    void OnStrokeDetune(wxCommandEvent& event);
    void OnRootKey(wxCommandEvent& event);
    void OnUpperKey(wxCommandEvent& event);
    void OnSampleEnabled(wxCommandEvent& event);
    void OnResetDetune(wxCommandEvent&) { ResetDetune(); }
    void OnResetKeyboardGain(wxCommandEvent&) { ResetKeyboardGain(); }
    void OnNormalize(wxCommandEvent&) { NormalizeStrokeGain(); }
    void OnResetGain(wxCommandEvent&) { ResetStrokeGain(); }
    void OnPitched(wxCommandEvent& event);
    void OnUnpitched(wxCommandEvent& event);
    void OnMap(wxCommandEvent& event);
    void OnCategory(wxCommandEvent& event);
    void OnNothing(wxCommandEvent&) {}
    void OnNameText(wxCommandEvent& event);
    void OnRevision(wxCommandEvent& event);

    int m_categoryCache = kNoCategory;
    bool m_controlsReady = false;
    wxRadioButton* m_pitched = nullptr;
    wxRadioButton* m_unpitched = nullptr;
    wxButton* m_transposeUp = nullptr;
    wxButton* m_transposeDown = nullptr;
    wxButton* m_map = nullptr;
    CSpinCtrl* m_interval = nullptr;
    wxStaticText* m_currentFile = nullptr;
    CSpinCtrlNote* m_upperKey = nullptr;
    CSpinCtrlNote* m_rootKey = nullptr;
    wxCheckBox* m_sampleEnabled = nullptr;
    wxButton* m_resetDetune = nullptr;
    CPnlMapView* m_mapView = nullptr;
    CPnlNoteAttrGraph* m_noteGraph = nullptr;
    CSpinCtrldB* m_globalGain = nullptr;
    CSpinCtrlCent* m_globalDetune = nullptr;
    std::array<CSpinCtrldB*, kMacroPoints> m_keyboardGain{};
    CSpinCtrldB* m_sampleGain = nullptr;
    CSpinCtrlCent* m_sampleDetune = nullptr;
    wxButton* m_resetKeyboardGain = nullptr;
    wxButton* m_normalize = nullptr;
    wxButton* m_resetGain = nullptr;
    wxComboBox* m_categoryCombo = nullptr;
    wxComboBox* m_subCategoryCombo = nullptr;
    wxListBox* m_categoryList = nullptr;
    wxString m_mainName = "Main Name";
    wxString m_subName = "Sub Name";
    wxString m_auxName = "Aux Name";
    wxString m_format = " 3.";
    int m_revision = 0;
    wxStaticText* m_lcdRow1 = nullptr;
    wxStaticText* m_lcdRow2 = nullptr;
    wxStaticText* m_oledRow = nullptr;
    wxTextCtrl* m_mainField = nullptr;
    wxTextCtrl* m_subField = nullptr;
    wxTextCtrl* m_auxField = nullptr;
    wxTextCtrl* m_formatField = nullptr;
    CSpinCtrl* m_revisionSpin = nullptr;
    wxStaticText* m_projectName = nullptr;
    wxButton* m_rename = nullptr;
    bool m_namesChanged = false;
    CTopPanel* m_topPanel = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTabInstrument);
    wxDECLARE_EVENT_TABLE();
};
