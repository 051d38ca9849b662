// The configuration dialog.
#include "pnl_config_dialog.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "config_settings.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/progress.h"

namespace {

// Not owned. It is null until set, so readers of Settings() must allow for null.
IConfigSettings* g_applicationSettings = nullptr;

bool ChooseFolderWithDialog(wxWindow* parent, const wxString& message, const wxString& start, wxString& chosen)
{
    wxDirDialog dialog(parent, message, start, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    chosen = dialog.GetPath();
    return true;
}

// Never null, since SetFolderChooser turns a null into the standard dialog; OnSetWorkingFolder
// calls it without a check.
CPnlConfigDialog::FolderChooser g_folderChooser = &ChooseFolderWithDialog;

// The output formats in the order the combo lists them, with their
// "OutputCodec" values.
const struct {
    // An entry's index here is also its item index in the combo: InitControls appends in this
    // order and selects by that index.
    const char* name;
    int codec;
} kCodecs[] = {{"VSMP 4", 2}, {"VSMP 3", 0}, {"VSMP 2", 1}};

// The dialog hands out mono or stereo only: 0 becomes 1, and a device with 8 channels gives 2.
int ClampChannels(int channels)
{
    return std::clamp(channels, 1, 2);
}

// The path as it fits in a width of the window's font: whole; else with the
// folders of its middle given as "..." (its first folder and as many of its
// last ones as fit kept whole, so that every name shown reads whole); a last
// folder too wide on its own is shortened in its middle.
wxString FitPathInWidth(const wxWindow& window, const wxString& path, int width)
{
    auto fits = [&](const wxString& text) { return window.GetTextExtent(text).x <= width; };
    if (fits(path))
        return path;
    const wxString dots = "...";
    // The '\0' turns off wxSplit's escape character, so a backslash in a folder name survives. A
    // leading slash gives an empty first part: "/home/work/audio/takes" splits into "", "home",
    // "work", "audio", "takes", so n is 5.
    const wxArrayString parts = wxSplit(path, '/', '\0');
    const size_t n = parts.size();
    // Joins the last count parts, each with its slash before it: tail(2) of the example is
    // "/audio/takes".
    auto tail = [&](size_t count) {
        wxString text;
        for (size_t i = n - count; i < n; ++i)
            text += "/" + parts[i];
        return text;
    };
    // The head: the first folder with what comes before it ("/home").
    const size_t headParts = 2;
    // Needs at least one folder to leave out between head and tail. With n = 5 it tries
    // "/home/.../audio/takes", then "/home/.../takes". The longest tail comes first, so the first
    // fit shows the most; count is unsigned and stops at 1, before it could wrap.
    if (n > headParts + 1) {
        const wxString head = parts[0] + "/" + parts[1];
        for (size_t count = n - headParts - 1; count >= 1; --count)
            if (fits(head + "/" + dots + tail(count)))
                return head + "/" + dots + tail(count);
    }
    // Not even the head fits with the last folder, so the head goes too: the example tries
    // ".../work/audio/takes" and then shorter tails. Fewer than three parts give a count of 0 and
    // skip the loop, which also keeps n - 2 from wrapping.
    for (size_t count = n >= 2 ? n - 2 : 0; count >= 1; --count)
        if (fits(dots + tail(count)))
            return dots + tail(count);
    // wxClientDC takes a non-const window, though nothing is drawn. The font is set so that
    // Ellipsize measures with the same one as the tests above.
    wxClientDC dc(const_cast<wxWindow*>(&window));
    dc.SetFont(window.GetFont());
    return wxControl::Ellipsize(path, dc, wxELLIPSIZE_MIDDLE, width);
}

// A control of the layout, or one made by class name when the layout lacks it.
template <class T> T* Lookup(wxWindow* parent, const char* id, const char* className)
{
    // A window with the id but of another class fails the cast and counts as lacking. The result
    // is null when the class name yields no such control either.
    if (auto* found = dynamic_cast<T*>(parent->FindWindow(wxXmlResource::GetXRCID(id))))
        return found;
    return dynamic_cast<T*>(CreateChildByClassName(parent, className));
}

} // namespace

IConfigSettings* IConfigSettings::GetApplicationSettings()
{
    return g_applicationSettings;
}

void IConfigSettings::SetApplicationSettings(IConfigSettings* settings)
{
    g_applicationSettings = settings;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CPnlConfigDialog, wxDialog)
    EVT_CHOICE(XRCID("ID_COMBOBOX_CONFIG_AUDIO_OUTPUT_DEVICE"), CPnlConfigDialog::OnOutputDeviceChanged)
    EVT_CHOICE(XRCID("ID_COMBOBOX_CONFIG_AUDIO_INPUT_DEVICE"), CPnlConfigDialog::OnInputDeviceChanged)
    EVT_CHOICE(XRCID("ID_COMBOBOX_CONFIG_CODEC"), CPnlConfigDialog::OnCodecChanged)
    EVT_CHOICE(XRCID("ID_COMBOBOX_CONFIG_AUDIO_API"), CPnlConfigDialog::OnApiChanged)
    EVT_BUTTON(XRCID("ID_BUTTON_DEFAULT_PATH"), CPnlConfigDialog::OnSetWorkingFolder)
    EVT_BUTTON(XRCID("ID_TOGGLEBUTTON_INPUT_MONO"), CPnlConfigDialog::OnMonoToggled)
    EVT_PAINT(CPnlConfigDialog::OnPaint)
    EVT_CHAR_HOOK(CPnlConfigDialog::OnCharHook)
wxEND_EVENT_TABLE();
// clang-format on

void CPnlConfigDialog::SetFolderChooser(FolderChooser chooser)
{
    g_folderChooser = chooser ? chooser : &ChooseFolderWithDialog;
}

// The window is built in two steps: the base starts without a window, and CreateControls makes it
// from the layout. The order matters: the settings are noted before any control can change them,
// and the combos exist before InitControls fills them.
CPnlConfigDialog::CPnlConfigDialog(wxWindow* parent, Project::CProject*,
                                   const std::vector<VAudio::SAudioApiInfo>& apis,
                                   const std::vector<VAudio::SAudioDeviceSelection>& devices,
                                   const VAudio::SAudioDeviceSelection& current, IConfigSettings* settings)
    : m_current(current), m_devices(devices), m_apis(apis), m_settings(settings)
{
    // A stand-by selection for the time until InitControls copies the current one over it.
    VAudio::SAudioDeviceSpec none;
    none.channels = 0;
    none.maxChannels = 2;
    none.name = "<no device>";
    m_working.in = none;
    m_working.out = none;
    // InitControls indexes the list with at least 0, so it must not be empty. The entry's host API
    // is the one for "none", and its device lists then show their placeholder.
    if (m_apis.empty())
        m_apis.push_back(VAudio::SAudioApiInfo{Kestor::Audio::kNoHostApi, "---"});
    // What EndModal writes back unless the dialog ends with OK, as the handlers change the
    // settings at once.
    if (IConfigSettings* opened = Settings())
        m_opened = {opened->GetOutputCodec(), opened->GetInputMono(), opened->GetDefaultProjectDir()};
    // CreateControls reads the parent back through GetParent(), so it must be set first.
    SetParent(parent);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    InitControls();
    // wxAutoBufferedPaintDC in OnPaint requires this style; the background is then not erased
    // before painting.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CentreOnParent();
}

CPnlConfigDialog::~CPnlConfigDialog() = default;

// The settings given to the constructor win over the application's. The choice is made at each
// call, and the result is null when there are neither.
IConfigSettings* CPnlConfigDialog::Settings() const
{
    return m_settings ? m_settings : IConfigSettings::GetApplicationSettings();
}

void CPnlConfigDialog::CreateControls()
{
    // Without the layout a bare dialog is created, and each Lookup below then makes its control by
    // class name, so the members are filled either way.
    if (!wxXmlResource::Get()->LoadDialog(this, GetParent(), "ID_PANEL_CONFIGURATION_DIALOG")) {
        wxLogError("%s: %s", "CPnlConfigDialog::CreateControls", "Missing wxXmlResource::Get()->Load() in OnInit()?");
        Create(GetParent(), wxID_ANY, "Configuration", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    }
    const wxColour controlBack = CGuiStyle::GetColour(6);
    const wxColour textBack = CGuiStyle::GetColour(4);
    const CGuiStyle* style = CGuiStyle::Get();
    auto asControl = [&](wxWindow* window) {
        if (window)
            window->SetBackgroundColour(controlBack);
    };
    // Accepts null, as Lookup may return it. Without a style the label keeps its own font but
    // still gets its colours.
    auto asLabel = [&](wxWindow* window, int colourRole) {
        if (!window)
            return;
        if (style)
            window->SetFont(style->GetFont(2));
        window->SetForegroundColour(CGuiStyle::GetColour(colourRole));
        window->SetBackgroundColour(textBack);
    };
    m_outputCombo = Lookup<CCombo>(this, "ID_COMBOBOX_CONFIG_AUDIO_OUTPUT_DEVICE", "CCombo");
    asControl(m_outputCombo);
    m_inputCombo = Lookup<CCombo>(this, "ID_COMBOBOX_CONFIG_AUDIO_INPUT_DEVICE", "CCombo");
    asControl(m_inputCombo);
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_CONFIG_AUDIO", "CStaticText"), 52);
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_CONFIG_AUDIO_API", "CStaticText"), 52);
    asControl(Lookup<CLine>(this, "ID_LINE_CONFIG_AUDIO1", "CLine"));
    m_apiCombo = Lookup<CCombo>(this, "ID_COMBOBOX_CONFIG_AUDIO_API", "CCombo");
    asControl(m_apiCombo);
    asControl(Lookup<CLine>(this, "ID_LINE_CONFIG_AUDIO2", "CLine"));
    m_codecCombo = Lookup<CCombo>(this, "ID_COMBOBOX_CONFIG_CODEC", "CCombo");
    asControl(m_codecCombo);
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_CONFIG_OUTPUT_AUDIO", "CStaticText"), 52);
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_CONFIG_INPUT_AUDIO", "CStaticText"), 52);
    asControl(Lookup<CLine>(this, "ID_LINE_DEFFOLDER1", "CLine"));
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_DEFAULT_FOLDER", "CStaticText"), 52);
    m_pathText = Lookup<wxStaticText>(this, "ID_TEXT_DEFAULT_PATH", "CStaticText");
    asLabel(m_pathText, 53);
    asControl(Lookup<CLine>(this, "ID_LINE_DEFFOLDER2", "CLine"));
    m_folderButton = Lookup<CButton>(this, "ID_BUTTON_DEFAULT_PATH", "CButton");
    asControl(m_folderButton);
    asControl(Lookup<CLine>(this, "ID_LINE_CONFIG_OUTPUT1", "CLine"));
    asLabel(Lookup<wxStaticText>(this, "ID_TEXT_LABEL_CONFIG_OUTPUT", "CStaticText"), 52);
    asControl(Lookup<CLine>(this, "ID_LINE_CONFIG_OUTPUT2", "CLine"));
    m_mono = Lookup<CCheckBox>(this, "ID_TOGGLEBUTTON_INPUT_MONO", "CCheckBox");
    asControl(m_mono);
    m_okButton = Lookup<CButton>(this, "wxID_OK", "CButton");
    asControl(m_okButton);
    m_cancelButton = Lookup<CButton>(this, "wxID_CANCEL", "CButton");
    asControl(m_cancelButton);

    if (m_folderButton)
        m_folderButton->SetLabel("FOLDER...");
    if (m_mono)
        m_mono->SetLabel("MONO (LEFT)");
    if (m_okButton)
        m_okButton->SetLabel("OK");
    if (m_cancelButton)
        m_cancelButton->SetLabel("Cancel");
    // The room for the path is known only after layout and changes with it, so every size event
    // fits the path anew. Skip lets the text's own size handling run as well.
    if (m_pathText)
        m_pathText->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            FitFolder();
            event.Skip();
        });
    if (IConfigSettings* settings = Settings(); settings && m_pathText)
        ShowFolder(settings->GetDefaultProjectDir());
}

// Needs m_pathText, which the callers check. The whole path is kept in m_folder because the label
// may hold a shortened one: a wider label can then show more again, and the tooltip always gives
// it all.
void CPnlConfigDialog::ShowFolder(const wxString& folder)
{
    m_folder = folder;
    m_pathText->SetToolTip(folder);
    FitFolder();
}

void CPnlConfigDialog::FitFolder()
{
    if (!m_pathText)
        return;
    const wxString shown = FitPathInWidth(*m_pathText, m_folder, m_pathText->GetClientSize().x);
    // Setting a static text's label can resize it, and the size event would lead back here;
    // writing only a changed text ends that circle. SetLabelText also shows an "&" in a folder
    // name as it is, not as a mnemonic.
    if (shown != m_pathText->GetLabelText())
        m_pathText->SetLabelText(shown);
}

// Starts from the selection passed to the constructor. m_working is copied first because
// UpdateMonoBox at the end reads its input channels.
void CPnlConfigDialog::InitControls()
{
    m_working = m_current;

    m_apiCombo->Clear();
    int selectedApi = 0;
    for (size_t i = 0; i < m_apis.size(); ++i) {
        m_apiCombo->Append(m_apis[i].name, new CClientAudioAPI(m_apis[i].hostApi));
        // Either half may match. If input and output use different APIs, the one later in the list
        // is selected; with no match the first stays. The device combos then list this API's
        // devices alone.
        if (m_apis[i].hostApi == m_current.in.hostApi || m_apis[i].hostApi == m_current.out.hostApi)
            selectedApi = static_cast<int>(i);
    }
    m_apiCombo->SetSelection(selectedApi);
    FillDevices(m_apis[static_cast<size_t>(selectedApi)].hostApi);

    m_codecCombo->Clear();
    int selectedCodec = 0;
    const int codec = Settings() ? Settings()->GetOutputCodec() : 0;
    // Runs backwards so that the earliest match would win. Codec 1 selects index 2, "VSMP 2"; a
    // value not in the table leaves index 0, "VSMP 4"; without settings codec 0 selects "VSMP 3".
    for (int i = static_cast<int>(std::size(kCodecs)) - 1; i >= 0; --i) {
        if (kCodecs[i].codec == codec)
            selectedCodec = i;
    }
    for (const auto& entry : kCodecs)
        m_codecCombo->Append(entry.name, new CClientOutputCodec(entry.codec));
    m_codecCombo->SetSelection(selectedCodec);

    UpdateMonoBox();
}

// Fills both device combos with the devices of one API. It changes only the combos: m_working
// follows when the device handlers run.
void CPnlConfigDialog::FillDevices(int api)
{
    auto fill = [&](CCombo* combo, bool output) {
        combo->Clear();
        // Taken from m_current, not m_working, so returning to the first API selects the device
        // the dialog opened with, whatever was picked in between.
        const int wanted = output ? m_current.out.device : m_current.in.device;
        int selected = 0;
        for (const VAudio::SAudioDeviceSelection& entry : m_devices) {
            const VAudio::SAudioDeviceSpec& half = output ? entry.out : entry.in;
            // An entry holds an input and an output half, and a device with one direction only has
            // no device in the other, so it appears in just one combo.
            if (half.device == Kestor::Audio::kNoDevice || half.hostApi != api)
                continue;
            // The count before Append is the index the new item gets. With devices 4, 7 and 9
            // listed and 7 wanted, one item is present when 7 comes up, so selected becomes 1. A
            // wanted device of another API leaves 0.
            if (half.device == wanted)
                selected = combo->GetCount();
            combo->Append(half.name, new CClientAudioDevice(half.device, half.maxChannels, api));
        }
        // Keeps one item in the combo, so that SetSelection(0) is valid and the device handlers
        // find a client object, which then puts "no device" into m_working.
        if (combo->GetCount() == 0)
            combo->Append("<No Device>", new CClientAudioDevice(Kestor::Audio::kNoDevice, 2, Kestor::Audio::kNoHostApi));
        combo->SetSelection(selected);
    };
    fill(m_outputCombo, true);
    fill(m_inputCombo, false);
}

void CPnlConfigDialog::UpdateMonoBox()
{
    if (!m_mono)
        return;
    // Judged by maxChannels, since channels is already 1 when mono is chosen. A one-channel input
    // shows the box checked and disabled without changing the stored setting, so a later stereo
    // input shows the user's own choice again.
    const int channels = m_working.in.maxChannels;
    m_mono->Enable(channels > 1);
    m_mono->SetValue(channels == 1 ? true : (Settings() && Settings()->GetInputMono()));
}

VAudio::SAudioDeviceSelection CPnlConfigDialog::GetAudioSettings() const
{
    VAudio::SAudioDeviceSelection selection = m_working;
    const bool mono = Settings() && Settings()->GetInputMono();
    // Worked out at the time of the call because OnMonoToggled changes the setting and not
    // m_working. An 8-channel input gives 2 channels, or 1 with mono on.
    selection.in.channels = mono ? 1 : ClampChannels(selection.in.maxChannels);
    return selection;
}

void CPnlConfigDialog::OnOutputDeviceChanged(wxCommandEvent&)
{
    // Reads the combo and not the event, so OnApiChanged can call this with an event from another
    // combo.
    const int index = m_outputCombo->GetSelection();
    if (auto* d = dynamic_cast<CClientAudioDevice*>(m_outputCombo->GetClientObject(index))) {
        m_working.out.hostApi = d->GetApi();
        m_working.out.device = d->GetDevice();
        m_working.out.channels = ClampChannels(d->GetChannels());
        // The device's full count is kept beside the clamped one: an 8-channel output has channels
        // 2 and maxChannels 8.
        m_working.out.maxChannels = d->GetChannels();
        m_working.out.name = m_outputCombo->GetShownText();
    }
}

void CPnlConfigDialog::OnInputDeviceChanged(wxCommandEvent&)
{
    const int index = m_inputCombo->GetSelection();
    if (auto* d = dynamic_cast<CClientAudioDevice*>(m_inputCombo->GetClientObject(index))) {
        const bool mono = Settings() && Settings()->GetInputMono();
        m_working.in.hostApi = d->GetApi();
        m_working.in.device = d->GetDevice();
        // Mono overrides the device's count here too, while maxChannels below stays whole for
        // UpdateMonoBox.
        m_working.in.channels = ClampChannels(mono ? 1 : d->GetChannels());
        m_working.in.maxChannels = d->GetChannels();
        m_working.in.name = m_inputCombo->GetShownText();
    }
    // Comes after the update of m_working.in, whose maxChannels decides whether the box is
    // enabled.
    UpdateMonoBox();
}

// Writes to the settings at once; m_opened holds the value to return to. The device handlers, in
// contrast, touch only m_working.
void CPnlConfigDialog::OnCodecChanged(wxCommandEvent& event)
{
    if (auto* d = dynamic_cast<CClientOutputCodec*>(m_codecCombo->GetClientObject(event.GetInt())))
        if (IConfigSettings* settings = Settings())
            settings->SetOutputCodec(d->GetCodec());
}

void CPnlConfigDialog::OnApiChanged(wxCommandEvent& event)
{
    if (auto* d = dynamic_cast<CClientAudioAPI*>(m_apiCombo->GetClientObject(m_apiCombo->GetSelection())))
        FillDevices(d->GetApi());
    // FillDevices has changed the selections but not m_working, so both handlers run by hand to
    // take over the new devices. Without them GetAudioSettings would still return devices of the
    // former API.
    OnOutputDeviceChanged(event);
    OnInputDeviceChanged(event);
}

void CPnlConfigDialog::OnSetWorkingFolder(wxCommandEvent&)
{
    IConfigSettings* settings = Settings();
    wxString folder;
    // A cancelled chooser returns before the label or the setting is touched. Without settings the
    // chooser starts from an empty path, and the folder picked is only shown.
    if (!g_folderChooser(this, "Set Working Dir...", settings ? settings->GetDefaultProjectDir() : wxString(),
                         folder))
        return;
    if (m_pathText)
        ShowFolder(folder);
    if (settings)
        settings->SetDefaultProjectDir(folder);
}

// Only the setting changes; the channel count follows in GetAudioSettings.
void CPnlConfigDialog::OnMonoToggled(wxCommandEvent&)
{
    if (IConfigSettings* settings = Settings(); settings && m_mono)
        settings->SetInputMono(m_mono->GetValue());
}

void CPnlConfigDialog::EndModal(int retCode)
{
    IConfigSettings* settings = Settings();
    // Any answer but OK puts back the three values noted at opening. OK has nothing left to store,
    // as the handlers have written each change already. The restore comes before the base call, so
    // whoever waits for the modal answer sees the old values.
    if (retCode != wxID_OK && settings) {
        settings->SetOutputCodec(m_opened.codec);
        settings->SetInputMono(m_opened.mono);
        settings->SetDefaultProjectDir(m_opened.folder);
    }
    wxDialog::EndModal(retCode);
}

void CPnlConfigDialog::OnCharHook(wxKeyEvent& event)
{
    // The drawn OK and Cancel are no native buttons, which the toolkit's
    // dialog would press for Return and Escape itself.
    const int code = event.GetKeyCode();
    // Return and Escape with a modifier held are no commands here and pass on through the Skip at
    // the end.
    const bool plain = !event.HasAnyModifiers();
    if (code == WXK_ESCAPE && plain) {
        if (m_cancelButton)
            m_cancelButton->PressFromKeyboard();
        else
            EndModal(wxID_CANCEL);
        return;
    }
    if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && plain) {
        // A button the keyboard reached takes Return itself.
        auto* focused = dynamic_cast<CButton*>(FindFocus());
        // FindFocus looks at the whole program, so the button must also lie inside this dialog and
        // show its mark. In other cases, such as focus on a combo, Return means OK.
        if (focused && focused->ShowsFocusMark() && IsDescendant(focused))
            focused->PressFromKeyboard();
        else if (m_okButton)
            m_okButton->PressFromKeyboard();
        else
            EndModal(wxID_OK);
        return;
    }
    // Shift stays allowed, as it only reverses the direction. Tab with Ctrl or Alt is passed on.
    if (code == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        CFocusMark::MoveFocus(this, !event.ShiftDown());
        return;
    }
    event.Skip();
}

void CPnlConfigDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Read once, at the first paint of any such dialog, and shared by all later ones.
    static const wxColour fill = CGuiStyle::GetColour(4);
    dc.SetPen(wxPen(fill, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    const wxSize size = GetClientSize();
    // Covers the whole client area, since with the paint background style nothing else clears it.
    dc.DrawRectangle(0, 0, size.x, size.y);
}
