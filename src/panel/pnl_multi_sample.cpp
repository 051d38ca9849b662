/*
 * Collects a choice of audio files, a start key, an interval and a threshold, and keeps it in
 * members that the caller reads after the dialog ends. The handlers for the controls change the
 * members first and then call UpdateControls, which writes the whole state back into the widgets,
 * so the members are the truth and the widgets only show it. A single chosen file is analysed at
 * once, and its notes may replace the start key and the interval. OK closes the dialog only while
 * every chosen file still exists.
 */
#include "panel/pnl_multi_sample.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "import/importer_audio.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "panel/config_settings.h"
#include "panel/import_windows.h"
#include "project/manager/project_manager.h"
#include "project/model_limits.h"
#include "project/project.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/progress.h"
#include "widgets/spin_ctrl_custom.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPnlMultiSample, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CPnlMultiSample, wxDialog)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_MULTI_THRESHOLD"), CPnlMultiSample::OnThreshold)
    EVT_SPINCTRL_CUSTOM_ID(XRCID("ID_SPIN_MULTI_NOTESTART"), CPnlMultiSample::OnStartKey)
    EVT_BUTTON(XRCID("ID_CBUTTON_MULTI_FILES"), CPnlMultiSample::OnFiles)
    EVT_BUTTON(XRCID("wxID_OK_MULTI_DLG"), CPnlMultiSample::OnOk)
    EVT_BUTTON(wxID_CANCEL, CPnlMultiSample::OnCancel)
    EVT_CHOICE(XRCID("ID_COMBO_INTERVAL"), CPnlMultiSample::OnInterval)
    EVT_PAINT(CPnlMultiSample::OnPaint)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

constexpr char kNoFiles[] = "Please browse for file(s)";

} // namespace

CPnlMultiSample::CPnlMultiSample(wxWindow* parent)
{
    // CreateControls hands GetParent() to the resource loader and to Create, so the parent has to
    // be set first; the native window comes into being only in there.
    SetParent(parent);
    CreateControls();
    SetTitle("Manual Import");
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // wxAutoBufferedPaintDC requires this style. It also stops the system from erasing the
    // background, so OnPaint has to fill the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CentreOnParent();
}

CPnlMultiSample::~CPnlMultiSample() = default;

void CPnlMultiSample::CreateControls()
{
    // When the layout cannot be loaded the dialog is created bare, so that the code below still
    // works on a real window.
    if (!wxXmlResource::Get()->LoadDialog(this, GetParent(), "ID_PANEL_MULTI_SAMPLE")) {
        wxLogError("%s: %s", "CPnlMultiSample::CreateControls", "Missing wxXmlResource::Get()->Load() in OnInit()?");
        Create(GetParent(), wxID_ANY, "Manual Import", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    }
    const CGuiStyle* style = CGuiStyle::Get();
    // Both helpers accept null, so a control that could not be had is passed over. GetColour is
    // static, which lets the colours be set even without a style object; only the font depends on
    // one.
    auto asText = [&](wxWindow* window) {
        if (!window)
            return;
        if (style)
            window->SetFont(style->GetFont(2));
        window->SetForegroundColour(CGuiStyle::GetColour(53));
        window->SetBackgroundColour(CGuiStyle::GetColour(4));
    };
    auto asControl = [](wxWindow* window) {
        if (window)
            window->SetBackgroundColour(CGuiStyle::GetColour(6));
    };
    m_fileLabel = FindOrCreateChild<wxStaticText>(this, "wxID_STATIC_MULTI_FILENAME", "CStaticText");
    asText(m_fileLabel);
    for (const char* id : {"ID_TEXT_IMPORT_THRESHOLD", "ID_TEXT_IMPORT_START_KEY", "ID_TEXT_IMPORT_INTERVAL",
                           "ID_TEXT_LABEL_IMPORT_INPUT", "ID_TEXT_LABEL_IMPORT_SETTINGS"})
        asText(FindOrCreateChild<wxStaticText>(this, id, "CStaticText"));
    for (const char* id :
         {"ID_LINE_IMPORT_INPUT1", "ID_LINE_IMPORT_INPUT2", "ID_LINE_IMPORT_SETTINGS1", "ID_LINE_IMPORT_SETTINGS2"})
        asControl(FindOrCreateChild<CLine>(this, id, "CLine"));
    m_thresholdControl = FindOrCreateChild<CSpinCtrlCustom>(this, "ID_SPIN_MULTI_THRESHOLD", "CSpinCtrlCustom");
    asControl(m_thresholdControl);
    m_startControl = FindOrCreateChild<CSpinCtrlCustom>(this, "ID_SPIN_MULTI_NOTESTART", "CSpinCtrlCustom");
    asControl(m_startControl);
    asControl(FindOrCreateChild<CSpinCtrlCustom>(this, "ID_SPIN_MULTI_INTERVAL", "CSpinCtrlCustom"));
    m_intervalList = FindOrCreateChild<CCombo>(this, "ID_COMBO_INTERVAL", "CCombo");
    asControl(m_intervalList);
    m_filesButton = FindOrCreateChild<CButton>(this, "ID_CBUTTON_MULTI_FILES", "CButton");
    asControl(m_filesButton);
    m_okButton = FindOrCreateChild<CButton>(this, "wxID_OK_MULTI_DLG", "CButton");
    asControl(m_okButton);
    m_cancelButton = FindOrCreateChild<CButton>(this, "wxID_CANCEL", "CButton");
    asControl(m_cancelButton);

    if (m_fileLabel)
        m_fileLabel->SetLabel(kNoFiles);
    if (m_filesButton)
        m_filesButton->SetLabel("Files...");
    if (m_okButton)
        m_okButton->SetLabel("OK");
    if (m_cancelButton)
        m_cancelButton->SetLabel("Cancel");
    if (m_intervalList) {
        m_intervalList->Clear();
        // The list is filled in entry order, because OnInterval turns the position of the picked
        // entry back into an interval with IntervalOfEntry.
        for (int entry = 0; entry < kFixedEntries; ++entry)
            m_intervalList->Append(IntervalText(IntervalOfEntry(entry)));
        m_intervalList->SetSelection(0);
    }
    if (m_startControl)
        m_startControl->Enable(true);
    if (m_thresholdControl)
        m_thresholdControl->Enable(true);
    if (m_intervalList)
        m_intervalList->Enable(true);
    if (m_okButton)
        m_okButton->Enable(false);
    // Replaces the provisional selection above with the entry of m_interval, at first White Keys,
    // which is entry 1.
    UpdateControls();
}

// --- Intervals -------------------------------------------------------------------------

int CPnlMultiSample::IntervalOfEntry(int entry)
{
    // White Keys takes the second place in the list, so the first two entries need cases of their
    // own. From entry 2 on the entry number is the number of semitones. The range is not checked
    // here; callers pass 0 to kFixedEntries - 1.
    if (entry == 0)
        return 1;
    if (entry == 1)
        return kWhiteKeys;
    return entry;
}

// The inverse of IntervalOfEntry: 1 gives entry 0, kWhiteKeys (23) gives 1 and 7 gives 7. Anything
// else, such as kBlackKeys (24) or 15, gives 13, the position just behind the fixed entries where
// UpdateControls appends an extra one.
int CPnlMultiSample::EntryOfInterval(int interval)
{
    if (interval == kWhiteKeys)
        return 1;
    if (interval == 1)
        return 0;
    if (interval >= 2 && interval <= 12)
        return interval;
    return kFixedEntries;
}

wxString CPnlMultiSample::IntervalText(int interval)
{
    // The two special values are tested first, since they would otherwise be shown as semitone
    // counts.
    if (interval == kWhiteKeys)
        return "White Keys";
    if (interval == kBlackKeys)
        return "Black Keys";
    return wxString::Format("%d semi", interval);
}

// Tries an even step first, then consecutive white keys, then consecutive black keys, with the
// notes in candidate order. So 60, 62, 64 gives interval 2 although these are also neighbouring
// white keys; 60, 62, 64, 65 gives kWhiteKeys, and 61, 63, 66 gives kBlackKeys. Neither output is
// written on the way to a false answer.
bool CPnlMultiSample::DetectKeyLayout(const std::vector<ImportCandidate>& candidates, int& startKey, int& interval)
{
    if (candidates.empty())
        return false;
    std::vector<int> notes;
    for (const ImportCandidate& c : candidates) {
        if (!c.hasNote || std::find(notes.begin(), notes.end(), c.note) != notes.end())
            return false;
        notes.push_back(c.note);
    }
    bool even = true;
    // Compares each step with the first one. One or two notes have nothing to compare and count as
    // even.
    for (size_t i = 2; i < notes.size(); ++i)
        even = even && notes[i] - notes[i - 1] == notes[1] - notes[0];
    if (even) {
        // A single note has no step, so the caller's interval stays as it was passed in.
        if (notes.size() > 1)
            interval = notes[1] - notes[0];
    } else {
        // The colour of the first note is tested separately, because the loop only checks each
        // later note against the one before it.
        auto follows = [&](bool white) {
            if ((Kestor::Product::IsWhiteKey(notes[0]) != 0) != white)
                return false;
            for (size_t i = 1; i < notes.size(); ++i) {
                const int next = white ? Kestor::Product::NextWhiteKey(notes[i - 1])
                                       : Kestor::Product::NextBlackKey(notes[i - 1]);
                if (notes[i] != next)
                    return false;
            }
            return true;
        };
        if (follows(true))
            interval = kWhiteKeys;
        else if (follows(false))
            interval = kBlackKeys;
        else
            return false;
    }
    startKey = notes[0];
    return true;
}

// --- Showing the choice -------------------------------------------------------------------

void CPnlMultiSample::UpdateFileLabel()
{
    if (!m_fileLabel)
        return;
    wxString text;
    // A vanished file is reported ahead of the count, even if other files remain, until
    // ChooseFiles clears m_missing.
    if (!m_missing.empty()) {
        text = wxString::Format("%s no longer exists. %s", wxFileName(m_missing).GetFullName(), kNoFiles);
    } else if (m_files.empty()) {
        text = kNoFiles;
    } else if (m_files.size() == 1) {
        text = Kestor::Product::MakeRelativePath(m_files[0]);
        // A path too wide for the label is cut down to the bare file name.
        if (m_fileLabel->GetTextExtent(text).GetWidth() > m_fileLabel->GetClientSize().GetWidth())
            text = wxFileName(m_files[0]).GetFullName();
    } else {
        text = wxString::Format("%i", static_cast<int>(m_files.size())) + " files selected";
    }
    if (m_fileLabel->GetLabel() != text) {
        m_fileLabel->SetLabel(text);
        m_fileLabel->SetToolTip(m_files.size() == 1 ? m_files[0] : wxString());
    }
}

// Safe to call after any change, as it derives everything shown from the members.
void CPnlMultiSample::UpdateControls()
{
    UpdateFileLabel();
    const Kestor::Product::CLimits& limits = Project::ModelLimits();
    if (m_startControl) {
        m_startControl->Configure(CSpinCtrlCustom::KIND_NOTE, limits.GetLowestKey(), limits.GetHighestKey(), 1,
                                  true, 0);
        m_startControl->SetValue(m_startKey);
    }
    if (m_thresholdControl) {
        m_thresholdControl->Configure(CSpinCtrlCustom::KIND_DB, -80, 0, 1, true, 0);
        m_thresholdControl->SetValue(m_threshold);
    }
    if (m_intervalList) {
        const int entry = EntryOfInterval(m_interval);
        // An interval the fixed entries do not hold gets an entry of its own.
        wxArrayString texts;
        for (int i = 0; i < kFixedEntries; ++i)
            texts.Add(IntervalText(IntervalOfEntry(i)));
        if (entry == kFixedEntries)
            texts.Add(IntervalText(m_interval));
        // The list is rebuilt only when its texts differ. With interval 24 it has 14 entries, the
        // last being "Black Keys"; once a fixed interval is chosen it shrinks back to 13. The
        // selection is set afterwards because Clear drops it.
        if (m_intervalList->GetStrings() != texts) {
            m_intervalList->Clear();
            for (const wxString& text : texts)
                m_intervalList->Append(text);
        }
        m_intervalList->SetSelection(entry);
        m_intervalList->Refresh();
    }
    if (m_okButton)
        m_okButton->Enable(!m_files.empty());
    Layout();
}

// --- Analysis ------------------------------------------------------------------------

void CPnlMultiSample::AnalyseChosenFile(const wxString& path)
{
    ImportSettings settings;
    settings.noMargins = 1;
    settings.placementFlag = true;
    settings.parseNames = true;
    settings.estimatePitch = true;
    settings.mode = 6;
    settings.importerType = 0;
    settings.loopEnabled = false;
    CImporterAudio importer;
    importer.SetSettings(settings);
    std::vector<ImportCandidate> candidates;
    CProjectManager* manager = CProjectManager::Get();
    Project::CProject* current = manager ? manager->GetProject() : nullptr;
    // The analysis only reads the file; without a project it gets a blank one.
    Project::CProject blank(wxEmptyString);
    const int result = importer.AnalyseFile(path, current ? *current : blank, candidates);
    if (result != 0 || candidates.empty())
        return;
    // Taken over whether or not a key layout is found, so a file whose notes follow no pattern can
    // still count as a multi-sample.
    m_multiSample = candidates.front().multiSample;
    // Locals keep the user's start key and interval intact when no layout is found. The 1 is what
    // a file with a single note ends up with; notes 48, 51, 54 give start key 48 and interval 3.
    int startKey = 60, interval = 1;
    if (DetectKeyLayout(candidates, startKey, interval)) {
        m_startKey = startKey;
        m_interval = interval;
    }
}

// Replaces the earlier choice completely. The analysis runs synchronously, and the busy cursor
// lasts until the function returns. An empty list is allowed: it clears the multi-sample flag and
// leaves OK disabled.
void CPnlMultiSample::ChooseFiles(const wxArrayString& paths)
{
    wxBusyCursor busy;
    m_files = paths;
    m_missing.clear();
    if (m_files.size() == 1)
        AnalyseChosenFile(m_files[0]);
    else
        m_multiSample = false;
    // The folder of the first file becomes the place where OnFiles opens the chooser next time.
    if (!m_files.empty())
        if (IConfigSettings* settings = IConfigSettings::GetApplicationSettings())
            settings->SetMediaFilesDir(wxFileName(m_files[0]).GetPath());
    UpdateControls();
}

// --- Handlers ---------------------------------------------------------------------------

void CPnlMultiSample::OnFiles(wxCommandEvent&)
{
    IConfigSettings* settings = IConfigSettings::GetApplicationSettings();
    wxArrayString paths;
    // Dismissing the chooser leaves the previous choice untouched.
    if (!GetImportWindows().ChooseFiles(this, "Select Files to Import...",
                                        settings ? settings->GetMediaFilesDir() : wxString(),
                                        GetAudioFileDialogFilter(), true, paths))
        return;
    ChooseFiles(paths);
}

void CPnlMultiSample::OnOk(wxCommandEvent&)
{
    // Stops at the first missing file, so two missing files take two presses of OK to be reported.
    // Removing inside the loop does no harm because the function returns right after.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!wxFileName::FileExists(m_files[i])) {
            // The file went while the dialog was open: the choice without it.
            m_missing = m_files[i];
            m_files.RemoveAt(i);
            // Matters when the only file has gone. If one of two files is left, ChooseFiles had
            // already cleared the flag.
            if (m_files.size() != 1)
                m_multiSample = false;
            UpdateControls();
            return;
        }
    }
    EndModal(wxID_OK);
}

void CPnlMultiSample::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void CPnlMultiSample::OnInterval(wxCommandEvent& event)
{
    const int entry = event.GetInt();
    // The extra entry shows the interval that is chosen already.
    if (entry >= 0 && entry < kFixedEntries)
        m_interval = IntervalOfEntry(entry);
    // Also drops the extra entry from the list once a fixed one has been picked.
    UpdateControls();
}

void CPnlMultiSample::OnStartKey(CSpinCtrlCustomEvent& event)
{
    auto* control = dynamic_cast<CSpinCtrlCustom*>(event.GetEventObject());
    // An emptied control falls back to the default key, and UpdateControls writes that key back so
    // the control shows a value again. OnThreshold works the same way.
    m_startKey = control && !control->IsUndefined() ? static_cast<int>(event.GetValue()) : m_defaultStartKey;
    UpdateControls();
}

void CPnlMultiSample::OnThreshold(CSpinCtrlCustomEvent& event)
{
    auto* control = dynamic_cast<CSpinCtrlCustom*>(event.GetEventObject());
    m_threshold = control && !control->IsUndefined() ? static_cast<int>(event.GetValue()) : m_defaultThreshold;
    UpdateControls();
}

void CPnlMultiSample::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxColour fill = CGuiStyle::GetColour(4);
    dc.SetPen(wxPen(fill, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    // The entire client area is filled, not just the damaged part, since nothing else clears the
    // buffer.
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}
