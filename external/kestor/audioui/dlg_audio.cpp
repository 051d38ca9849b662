/*
 * Lets the user pick audio devices and stream settings in a dialog, then opens duplex streams from
 * the choice. The validators carry values between the controls and two shared objects of the
 * dialog: the common spec (rate, format, channels, latency) and the item list, which gets an entry
 * for a selected device. On OK the common values are stored first, because the device lists copy
 * them into their items. Selection changes go the other way: they query the chosen devices again
 * and enable only what these support. The two routines at the end show the dialog, check the
 * items, replace the caller's streams and save the list.
 */
#include "kestor/audioui/dlg_audio.h"

#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/ui/dlg_msg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

namespace Kestor {

using Audio::kDirInput;
using Audio::kDirOutput;
using Audio::kNoDevice;

namespace {

// A position in these three tables is also the index of a button in the matching radio box. The
// label arrays and the counts in the CDlgAudio constructor must therefore keep the same order and
// length.
const std::vector<double> kRates{22050, 24000, 44100, 48000, 96000, 176400, 192000};
const std::vector<double> kChannelCounts{1, 2, 4, 6, 8, 16};
const std::vector<double> kFormats{Audio::kFormatInt16, Audio::kFormatInt24, Audio::kFormatInt32};

// Rounds to the nearest millisecond where a plain cast would cut off: 0.0087 s gives 9, not 8.
int Milliseconds(double seconds)
{
    return static_cast<int>(std::lround(seconds * 1000.0));
}

} // namespace

// --- Validators ---------------------------------------------------------------

CListCtrlValidator::CListCtrlValidator(Audio::CStreamDuplexSpecList* items,
                                       const Audio::CStreamDuplexSpec* common, int direction)
    : m_items(items), m_common(common), m_direction(direction)
{
}

// Selects the rows whose device occurs in an item for this list's direction and deselects the
// others, so a selection left from before does not survive.
bool CListCtrlValidator::TransferToWindow()
{
    auto* list = wxDynamicCast(GetWindow(), wxListCtrl);
    // A missing control or list counts as success, since false would report a failed transfer to
    // the dialog.
    if (!list || !m_items)
        return true;
    for (long row = 0; row < list->GetItemCount(); ++row) {
        // Undoes the + 1 of MakeList: data 4 is device 3, and the 0 of "<Disabled>" becomes -1.
        // The loop below does not run for kNoDevice, which would otherwise match items that leave
        // this direction unused.
        const int device = static_cast<int>(static_cast<long>(list->GetItemData(row))) - 1;
        bool chosen = false;
        for (int i = 0; i < m_items->GetCount() && device != kNoDevice; ++i)
            chosen = chosen || m_items->Item(i).Params(m_direction).device == device;
        list->SetItemState(row, chosen ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    return true;
}

// Appends one item per selected device and clears nothing, so the caller must empty the list and
// store the common values beforehand.
bool CListCtrlValidator::TransferFromWindow()
{
    auto* list = wxDynamicCast(GetWindow(), wxListCtrl);
    if (!list || !m_items || !m_common)
        return true;
    // The search starts after the row it is given, so -1 begins at row 0; a result of -1 means no
    // further selected row.
    for (long row = -1; (row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;) {
        const int device = static_cast<int>(static_cast<long>(list->GetItemData(row))) - 1;
        if (device == kNoDevice)
            continue;
        Audio::CStreamDuplexSpec item = *m_common;
        // The item uses one direction only, so the opposite side is switched off. The subtraction
        // turns one direction into the other only while the two constants are 0 and 1.
        Audio::SStreamParams& other = item.Params(1 - m_direction);
        other.device = kNoDevice;
        other.channels = 0;
        item.Params(m_direction).device = device;
        m_items->Add(item);
    }
    return true;
}

CValidatorRadioBox::CValidatorRadioBox(std::vector<double> values, double* value)
    : m_values(std::move(values)), m_value(value)
{
}

void CValidatorRadioBox::Store(double value)
{
    if (m_value)
        *m_value = value;
}

double CValidatorRadioBox::Current() const
{
    return m_value ? *m_value : 0.0;
}

bool CValidatorRadioBox::TransferToWindow()
{
    auto* box = wxDynamicCast(GetWindow(), wxRadioBox);
    if (!box)
        return true;
    const double current = Current();
    // Exact comparison works because the stored values come from the same tables. A value that is
    // not in the table leaves the box's selection as it was.
    for (size_t i = 0; i < m_values.size() && i < box->GetCount(); ++i)
        if (m_values[i] == current)
            box->SetSelection(static_cast<int>(i));
    return true;
}

bool CValidatorRadioBox::TransferFromWindow()
{
    auto* box = wxDynamicCast(GetWindow(), wxRadioBox);
    if (!box)
        return true;
    const int selection = box->GetSelection();
    // With no button selected the index is negative, and the stored value stays unchanged.
    if (selection >= 0 && static_cast<size_t>(selection) < m_values.size())
        Store(m_values[selection]);
    return true;
}

// The base gets a null value pointer because Store and Current here work on a field of the spec
// instead.
CValidatorDuplex::CValidatorDuplex(std::vector<double> values, Audio::CStreamDuplexSpec* spec, EField field)
    : CValidatorRadioBox(std::move(values), nullptr), m_spec(spec), m_field(field)
{
}

void CValidatorDuplex::Store(double value)
{
    if (!m_spec)
        return;
    switch (m_field) {
    case RATE:
        m_spec->sampleRate = value;
        break;
    case FORMAT:
        // Format, like channels and latency, is written to both directions so that they agree;
        // Current can then read the output side alone.
        m_spec->in.sampleFormat = m_spec->out.sampleFormat = static_cast<unsigned long>(value);
        break;
    case CHANNELS:
        m_spec->in.channels = m_spec->out.channels = static_cast<int>(value);
        break;
    }
}

double CValidatorDuplex::Current() const
{
    // Zero matches no rate and no channel count in the tables, so without a spec those boxes keep
    // their selection.
    if (!m_spec)
        return 0.0;
    switch (m_field) {
    case RATE:
        return m_spec->sampleRate;
    case FORMAT:
        return static_cast<double>(m_spec->out.sampleFormat);
    case CHANNELS:
        return m_spec->out.channels;
    }
    return 0.0;
}

CValidatorSlider::CValidatorSlider(Audio::CStreamDuplexSpec* spec, wxStaticText* label)
    : m_spec(spec), m_label(label)
{
}

bool CValidatorSlider::TransferToWindow()
{
    auto* slider = wxDynamicCast(GetWindow(), wxSlider);
    if (slider && m_spec)
        slider->SetValue(Milliseconds(m_spec->out.suggestedLatency));
    // Setting the slider from code sends no slider event, so the label has to be brought up to
    // date here.
    UpdateLabel();
    return true;
}

bool CValidatorSlider::TransferFromWindow()
{
    auto* slider = wxDynamicCast(GetWindow(), wxSlider);
    // The divisor must be floating point: 200 / 1000.0 stores 0.2 s, while integer division would
    // store 0 for settings below a second.
    if (slider && m_spec)
        m_spec->in.suggestedLatency = m_spec->out.suggestedLatency = slider->GetValue() / 1000.0;
    return true;
}

void CValidatorSlider::UpdateLabel() const
{
    auto* slider = wxDynamicCast(GetWindow(), wxSlider);
    if (slider && m_label)
        m_label->SetLabel(wxString::Format("%d ms", slider->GetValue()));
}

namespace Audio {

// --- Dialog -------------------------------------------------------------------

CDlgAudioBase::CDlgAudioBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // These defaults must exist among the choices for a button to be selected: 48000, 2 and 16 bit
    // are in the tables, and 0.2 s is 200 ms, inside the slider's 10 to 500. They are set in the
    // base so that they are ready when the derived constructor attaches its validators.
    m_common.sampleRate = 48000.0;
    m_common.in.channels = m_common.out.channels = 2;
    m_common.in.sampleFormat = m_common.out.sampleFormat = kFormatInt16;
    m_common.in.suggestedLatency = m_common.out.suggestedLatency = 0.2;
}

CDlgAudio::CDlgAudio(wxWindow* parent, int limit, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
    : CDlgAudioBaseWrap(parent, id, title, pos, size, style), m_limit(limit)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    m_listIn = MakeList(this, ID_LIST_IN, kDirInput);
    m_listOut = MakeList(this, ID_LIST_OUT, kDirOutput);
    auto* inBox = new wxStaticBoxSizer(wxVERTICAL, this, "Audio in");
    inBox->Add(m_listIn, 1, wxEXPAND);
    auto* outBox = new wxStaticBoxSizer(wxVERTICAL, this, "Audio out");
    outBox->Add(m_listOut, 1, wxEXPAND);
    lists->Add(inBox, 1, wxEXPAND | wxALL, 4);
    lists->Add(outBox, 1, wxEXPAND | wxALL, 4);
    top->Add(lists, 1, wxEXPAND);

    const wxString rates[] = {"22050", "24000", "44100", "48000", "96000", "176400", "192000"};
    const wxString channels[] = {"&One", "&Two", "&Four", "&Six", "&Eight", "Si&xteen"};
    const wxString resolutions[] = {"16Bit", "24Bit", "32Bit"};
    m_rates = new wxRadioBox(this, ID_RATE, "Sample Rate", wxDefaultPosition, wxDefaultSize, 7, rates, 4);
    m_channels =
        new wxRadioBox(this, ID_CHANNELS, "Channels", wxDefaultPosition, wxDefaultSize, 6, channels, 3);
    m_resolutions = new wxRadioBox(this, ID_RESOLUTION, "Resolution", wxDefaultPosition, wxDefaultSize, 3,
                                   resolutions, 1);
    // SetValidator keeps a clone, so the temporary may go. The clone still points at m_common,
    // which is how the separate controls fill one spec.
    m_rates->SetValidator(CValidatorDuplex(kRates, &m_common, CValidatorDuplex::RATE));
    m_channels->SetValidator(CValidatorDuplex(kChannelCounts, &m_common, CValidatorDuplex::CHANNELS));
    m_resolutions->SetValidator(CValidatorDuplex(kFormats, &m_common, CValidatorDuplex::FORMAT));
    auto* choices = new wxBoxSizer(wxHORIZONTAL);
    choices->Add(m_rates, 0, wxALL, 4);
    choices->Add(m_channels, 0, wxALL, 4);
    choices->Add(m_resolutions, 0, wxALL, 4);
    top->Add(choices);

    auto* latencyBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Latency");
    m_latency = new wxSlider(this, ID_LATENCY, 200, 10, 500);
    m_latencyLabel = new wxStaticText(this, wxID_ANY, "200 ms");
    // The label must exist by now, because the validator stores its pointer when it is
    // constructed.
    m_latency->SetValidator(CValidatorSlider(&m_common, m_latencyLabel));
    latencyBox->Add(m_latency, 1, wxEXPAND);
    latencyBox->Add(m_latencyLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    latencyBox->Add(new wxButton(this, ID_LOW, "Low"), 0, wxLEFT, 4);
    latencyBox->Add(new wxButton(this, ID_HIGH, "High"), 0, wxLEFT, 4);
    top->Add(latencyBox, 0, wxEXPAND | wxALL, 4);

    m_summary = new wxStaticText(this, wxID_ANY, wxString());
    top->Add(m_summary, 0, wxEXPAND | wxALL, 4);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgAudio::OnSelect, this);
    Bind(wxEVT_LIST_ITEM_DESELECTED, &CDlgAudio::OnSelect, this);
    // The two ids are the ends of a range: a button with an id between them would reach this
    // handler too.
    Bind(wxEVT_BUTTON, &CDlgAudio::OnLatencyButton, this, ID_LOW, ID_HIGH);
    m_latency->Bind(wxEVT_SLIDER, &CDlgAudio::OnLatency, this);
    // Runs after everything is created and bound, since selecting rows can call OnSelect, which
    // touches the radio boxes and the summary. The explicit refresh afterwards covers the case
    // where no row was selected and no event came.
    TransferDataToWindow();
    RefreshChoices();
}

// Fills a list with the devices that have channels in the given direction. It reads m_limit, which
// is therefore set in the constructor's initializer list.
wxListCtrl* CDlgAudio::MakeList(wxWindow* parent, wxWindowID id, int direction)
{
    long style = wxLC_REPORT;
    // Only the input list is limited to one row by the control itself; the output list relies on
    // OnSelect to undo a surplus selection.
    if (direction == kDirInput && m_limit == 1)
        style |= wxLC_SINGLE_SEL;
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(240, 120), style);
    list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 200);
    list->InsertColumn(1, "API");
    // Item data: the device index + 1, so "<Disabled>" is 0.
    list->InsertItem(0, "<Disabled>");
    list->SetItemData(0, 0);
    CAudioSystem& system = CAudioSystem::Get();
    for (int i = 0; i < system.GetDeviceCount(); ++i) {
        const CAudioDeviceInfo device = system.GetDevice(i);
        if (device.GetMaxChannels(direction) <= 0)
            continue;
        const long row = list->InsertItem(list->GetItemCount(), device.GetName());
        list->SetItem(row, 1, device.GetHostApiName());
        // Row and device numbers differ once a device is skipped. If device 0 has no inputs,
        // device 1 lands in row 1 of the input list with data 2, which reads back as 1.
        list->SetItemData(row, i + 1);
    }
    list->SetValidator(CListCtrlValidator(&m_items, &m_common, direction));
    return list;
}

// Deselects the rows before hiding them, so that SelectedDevices no longer reports devices the
// user cannot see, which would still restrict the choices.
void CDlgAudio::HideDirection(int direction)
{
    wxListCtrl* list = GetList(direction);
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    // The frame and its title are a window of their own and would stay visible if only the list
    // were hidden.
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(list->GetContainingSizer()))
        box->GetStaticBox()->Hide();
    list->Hide();
    Layout();
    RefreshChoices();
}

std::vector<int> CDlgAudio::SelectedDevices(int direction) const
{
    std::vector<int> devices;
    wxListCtrl* list = GetList(direction);
    for (long row = -1; (row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;) {
        const int device = static_cast<int>(static_cast<long>(list->GetItemData(row))) - 1;
        if (device != kNoDevice)
            devices.push_back(device);
    }
    return devices;
}

// Keeps the number of selected rows within m_limit, where 0 means no limit. With a limit of 1, a
// second row makes the count 2 and is deselected again, so the earlier choice stays.
void CDlgAudio::OnSelect(wxListEvent& event)
{
    if (m_refreshing)
        return;
    auto* list = wxDynamicCast(event.GetEventObject(), wxListCtrl);
    if (list && event.GetEventType() == wxEVT_LIST_ITEM_SELECTED && m_limit > 0 &&
        list->GetSelectedItemCount() > m_limit) {
        // Deselecting raises another event that comes back into OnSelect; the flag makes that call
        // return at once, and the refresh below runs once for the final state.
        m_refreshing = true;
        list->SetItemState(event.GetIndex(), 0, wxLIST_STATE_SELECTED); // beyond the limit: undone
        m_refreshing = false;
    }
    RefreshChoices();
}

// Enables a button only if every selected device supports its value in the direction it was
// selected for. With nothing selected no device objects, so the buttons it handles are enabled.
void CDlgAudio::RefreshChoices()
{
    CAudioSystem& system = CAudioSystem::Get();
    std::vector<std::pair<int, CAudioDeviceInfo>> selected;
    for (int direction : {kDirInput, kDirOutput})
        for (int device : SelectedDevices(direction))
            selected.emplace_back(direction, system.GetDevice(device));

    for (size_t i = 0; i < kRates.size(); ++i) {
        bool ok = true;
        for (const auto& [direction, device] : selected)
            ok = ok && device.SupportsRate(direction, kRates[i]);
        m_rates->Enable(static_cast<unsigned>(i), ok);
    }
    for (size_t i = 0; i < kFormats.size(); ++i) {
        bool ok = true;
        for (const auto& [direction, device] : selected)
            ok = ok && device.SupportsFormat(direction, static_cast<unsigned long>(kFormats[i]));
        m_resolutions->Enable(static_cast<unsigned>(i), ok);
    }
    for (size_t i = 0; i < kChannelCounts.size(); ++i) {
        // The button for 16 channels is not tied to the devices and keeps its state.
        if (kChannelCounts[i] > 8)
            continue;
        bool ok = true;
        for (const auto& [direction, device] : selected)
            ok = ok && device.HasChannels(direction, static_cast<int>(kChannelCounts[i]));
        m_channels->Enable(static_cast<unsigned>(i), ok);
    }

    wxString summary;
    for (const auto& [direction, device] : selected) {
        if (!summary.empty())
            summary += "\n";
        // Channels and latencies here are the device's own maximum and defaults, not the values
        // chosen in the dialog.
        summary += wxString::Format("%s device:%d, channels:%d, latency %d-%d ms",
                                    direction == kDirInput ? "Input" : "Output", device.GetIndex(),
                                    device.GetMaxChannels(direction),
                                    Milliseconds(device.GetDefaultLowLatency(direction)),
                                    Milliseconds(device.GetDefaultHighLatency(direction)));
    }
    m_summary->SetLabel(summary);
}

wxString CDlgAudio::GetSummary() const
{
    return m_summary->GetLabel();
}

// Takes the largest default among the selected devices, so that none gets less than it suggests,
// as far as the slider's range allows. Defaults of 0.010 s and 0.035 s set 35 ms.
void CDlgAudio::OnLatencyButton(wxCommandEvent& event)
{
    const bool high = event.GetId() == ID_HIGH;
    CAudioSystem& system = CAudioSystem::Get();
    double largest = 0.0;
    for (int direction : {kDirInput, kDirOutput})
        for (int device : SelectedDevices(direction)) {
            const CAudioDeviceInfo info = system.GetDevice(device);
            largest = std::max(largest, high ? info.GetDefaultHighLatency(direction)
                                             : info.GetDefaultLowLatency(direction));
        }
    // Without a selected device the largest value stays 0 and the slider is left alone.
    if (largest > 0.0) {
        // The range wins over the device: a default of 0.0087 s rounds to 9 ms and is raised to
        // the minimum of 10.
        m_latency->SetValue(std::clamp(Milliseconds(largest), m_latency->GetMin(), m_latency->GetMax()));
        // The cast relies on the constructor having given this slider a CValidatorSlider; another
        // validator type there would break it here and in OnLatency.
        static_cast<CValidatorSlider*>(m_latency->GetValidator())->UpdateLabel();
    }
}

void CDlgAudio::OnLatency(wxCommandEvent&)
{
    static_cast<CValidatorSlider*>(m_latency->GetValidator())->UpdateLabel();
}

bool CDlgAudio::TransferDataFromWindow()
{
    // The common values first: the device validators build the items from them.
    for (wxWindow* window : {static_cast<wxWindow*>(m_rates), static_cast<wxWindow*>(m_channels),
                             static_cast<wxWindow*>(m_resolutions), static_cast<wxWindow*>(m_latency)})
        window->GetValidator()->TransferFromWindow();
    // The list validators only append, so without this a second transfer would add the devices
    // again.
    m_items.Clear();
    m_items.sampleRate = m_common.sampleRate;
    for (wxListCtrl* list : {m_listIn, m_listOut})
        if (list->IsShown())
            list->GetValidator()->TransferFromWindow();
    return true;
}

// --- Opening routines ---------------------------------------------------------

namespace {

void ShowFailure()
{
    CDlgMsg box(nullptr, "Failed to open specified device!", "Failure", wxOK | wxICON_ERROR);
    box.ShowModal();
}

} // namespace

// Returns whether the user pressed OK, not whether a stream was opened: the caller must test the
// pointer. Cancel leaves the old stream in place, while OK without a device leaves it null.
bool ShowAudioStreamDialog(wxWindow* parent, std::unique_ptr<CStreamDuplex>& stream, int hide)
{
    CDlgAudio dialog(parent, 1);
    if (hide == kDirInput || hide == kDirOutput)
        dialog.HideDirection(hide);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The old stream is released before the new one is opened, so the two do not compete for the
    // same device.
    stream.reset();
    CStreamDuplexSpecList& items = dialog.GetItems();
    if (items.GetCount() > 0) {
        CAudioSystem& system = CAudioSystem::Get();
        if (system.CheckFormat(items.Item(0)) != kNoError)
            ShowFailure();
        else
            stream = system.OpenDuplexStream(items.Item(0), -1);
    }
    // The choice is saved even if opening failed.
    items.Save();
    return true;
}

// Like the single version, but without a selection limit and with one stream per usable item.
// Cancel leaves the caller's streams untouched.
bool ShowAudioStreamsDialog(wxWindow* parent, std::vector<std::unique_ptr<CStreamDuplex>>& streams)
{
    CDlgAudio dialog(parent, 0);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    streams.clear();
    CStreamDuplexSpecList& items = dialog.GetItems();
    CAudioSystem& system = CAudioSystem::Get();
    for (int i = 0; i < items.GetCount(); ++i) {
        if (system.CheckFormat(items.Item(i)) != kNoError) {
            ShowFailure();
            // A refused item is reported and skipped, and the rest are still tried. Positions in
            // the result can thus differ from item numbers: if item 1 of 0 to 2 is refused, item 2
            // ends up at position 1.
            continue;
        }
        // A null result is dropped, so the vector holds only streams that exist.
        if (auto stream = system.OpenDuplexStream(items.Item(i), i))
            streams.push_back(std::move(stream));
    }
    items.Save();
    return true;
}

} // namespace Audio
} // namespace Kestor
