// The "Manual Import" dialog: the user picks audio files and the keys they
// go to, a start key and an interval. When exactly one file is chosen the
// dialog analyses it at once: a recording of several notes one after the
// other is recognised, and when its notes follow a regular pattern (the
// same step, or every white key, or every black key) the dialog proposes
// the start key and the interval itself. The import page reads the choice
// after OK: several files become one sample each on keys in sequence, one
// multi-sample file is cut into samples on keys in sequence.
//
// Built from the layout "ID_PANEL_MULTI_SAMPLE". GUI thread only.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "import/import_settings.h"

class CButton;
class CCombo;
class CSpinCtrlCustom;
class CSpinCtrlCustomEvent;
class wxStaticText;

class CPnlMultiSample : public wxDialog {
public:
    // The interval values that step over white or black keys.
    static constexpr int kWhiteKeys = 23;
    static constexpr int kBlackKeys = 24;
    // The fixed entries of the interval list: "1 semi", "White Keys", "2 semi" ... "12 semi".
    static constexpr int kFixedEntries = 13;

    CPnlMultiSample() = default;
    explicit CPnlMultiSample(wxWindow* parent);
    ~CPnlMultiSample() override;

    const wxArrayString& GetFiles() const { return m_files; }
    int GetStartKey() const { return m_startKey; }
    int GetInterval() const { return m_interval; }
    int GetThreshold() const { return m_threshold; }
    // The one chosen file was cut into several samples.
    bool IsMultiSampleFile() const { return m_multiSample; }

    // The files as the "Files..." button takes them: one file is analysed.
    void ChooseFiles(const wxArrayString& paths);

    // The key layout of analysed samples: true, with the first note as the
    // start key and the interval, when every sample has a note of its own
    // and the notes step evenly, or over the white keys, or over the black
    // keys. The interval may change even when the answer is false.
    static bool DetectKeyLayout(const std::vector<ImportCandidate>& candidates, int& startKey, int& interval);
    // The interval of a list entry, and the entry that shows an interval
    // (kFixedEntries for one the fixed entries do not hold).
    static int IntervalOfEntry(int entry);
    static int EntryOfInterval(int interval);
    // The text the list shows for an interval.
    static wxString IntervalText(int interval);

    // The controls, for the tests.
    wxStaticText* GetFileLabel() const { return m_fileLabel; }
    CSpinCtrlCustom* GetStartKeyControl() const { return m_startControl; }
    CSpinCtrlCustom* GetThresholdControl() const { return m_thresholdControl; }
    CCombo* GetIntervalList() const { return m_intervalList; }
    CButton* GetFilesButton() const { return m_filesButton; }
    CButton* GetOkButton() const { return m_okButton; }
    CButton* GetCancelButton() const { return m_cancelButton; }

private:
    void CreateControls();
    void UpdateControls();
    void UpdateFileLabel();
    void AnalyseChosenFile(const wxString& path);

    void OnFiles(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnInterval(wxCommandEvent& event);
    void OnStartKey(CSpinCtrlCustomEvent& event);
    void OnThreshold(CSpinCtrlCustomEvent& event);
    void OnPaint(wxPaintEvent& event);

    int m_defaultStartKey = 36;
    int m_defaultThreshold = -45;
    int m_interval = kWhiteKeys;
    int m_threshold = -45;
    int m_startKey = 36;
    bool m_multiSample = false;
    wxArrayString m_files;
    // A file of the choice that had gone when OK was pressed.
    wxString m_missing;

    wxStaticText* m_fileLabel = nullptr;
    CSpinCtrlCustom* m_startControl = nullptr;
    CSpinCtrlCustom* m_thresholdControl = nullptr;
    CCombo* m_intervalList = nullptr;
    CButton* m_filesButton = nullptr;
    CButton* m_okButton = nullptr;
    CButton* m_cancelButton = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CPnlMultiSample);
    wxDECLARE_EVENT_TABLE();
};
