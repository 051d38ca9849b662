// The audio device dialog: input and output device lists with a common sample
// rate, channel count, resolution and latency. On OK the chosen devices become
// one input-only and one output-only stream settings item each.
#pragma once

#include "kestor/audio/stream_spec.h"

#include <wx/dialog.h>
#include <wx/validate.h>

#include <memory>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxRadioBox;
class wxSlider;
class wxStaticText;
class wxBoxSizer;

namespace Kestor {

// A device list (first row "<Disabled>", then one row per device whose index
// is the row's item data) and the stream items of one direction.
class CListCtrlValidator : public wxValidator {
public:
    CListCtrlValidator(Audio::CStreamDuplexSpecList* items, const Audio::CStreamDuplexSpec* common,
                       int direction);
    wxObject* Clone() const override { return new CListCtrlValidator(*this); }
    bool Validate(wxWindow*) override { return true; }
    // Selects the rows of the items' devices of this direction.
    bool TransferToWindow() override;
    // Appends one single-direction item per selected device row, with the
    // common rate, format, channels and latency.
    bool TransferFromWindow() override;

private:
    Audio::CStreamDuplexSpecList* m_items;
    const Audio::CStreamDuplexSpec* m_common;
    int m_direction;
};

// A radio box whose choices stand for the given values.
class CValidatorRadioBox : public wxValidator {
public:
    CValidatorRadioBox(std::vector<double> values, double* value);
    wxObject* Clone() const override { return new CValidatorRadioBox(*this); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

protected:
    // The value of the selected choice into the record.
    virtual void Store(double value);
    virtual double Current() const;
    std::vector<double> m_values;

private:
    double* m_value;
};

// A radio box for one field of both directions of the duplex stream settings.
class CValidatorDuplex : public CValidatorRadioBox {
public:
    enum EField { RATE, FORMAT, CHANNELS };
    CValidatorDuplex(std::vector<double> values, Audio::CStreamDuplexSpec* spec, EField field);
    wxObject* Clone() const override { return new CValidatorDuplex(*this); }

protected:
    void Store(double value) override;
    double Current() const override;

private:
    Audio::CStreamDuplexSpec* m_spec;
    EField m_field;
};

// The latency slider (milliseconds) and its "%d ms" label: the latency of both
// directions of the duplex stream settings, in seconds.
class CValidatorSlider : public wxValidator {
public:
    CValidatorSlider(Audio::CStreamDuplexSpec* spec, wxStaticText* label);
    wxObject* Clone() const override { return new CValidatorSlider(*this); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override;
    bool TransferFromWindow() override;
    void UpdateLabel() const;

private:
    Audio::CStreamDuplexSpec* m_spec;
    wxStaticText* m_label;
};

namespace Audio {

class CStreamDuplex;

class CDlgAudioBase : public wxDialog {
public:
    CDlgAudioBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                  const wxSize& size, long style);

    // The common rate, format, channels and latency of both directions.
    CStreamDuplexSpec& GetCommon() { return m_common; }
    // The chosen items, after OK.
    CStreamDuplexSpecList& GetItems() { return m_items; }

protected:
    CStreamDuplexSpec m_common;
    CStreamDuplexSpecList m_items;
};

class CDlgAudioBaseWrap : public CDlgAudioBase {
public:
    using CDlgAudioBase::CDlgAudioBase;
};

class CDlgAudio : public CDlgAudioBaseWrap {
public:
    enum {
        ID_RATE = 10000,
        ID_RESOLUTION = 10002,
        ID_CHANNELS = 10003,
        ID_LATENCY = 10005,
        ID_LIST_IN = 10008,
        ID_LIST_OUT = 10009,
        ID_LOW = 10017,
        ID_HIGH = 10018,
    };
    // `limit`: how many devices each list may have selected (1: single selection).
    CDlgAudio(wxWindow* parent, int limit, wxWindowID id = wxID_ANY,
              const wxString& title = "Audio Interfaces", const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxSize(500, 300), long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Hides the input (0) or the output (1) half.
    void HideDirection(int direction);
    // Enables the choices the selected devices support and rewrites the summary.
    void RefreshChoices();
    bool TransferDataFromWindow() override;

    wxListCtrl* GetList(int direction) const { return direction == kDirOutput ? m_listOut : m_listIn; }
    wxRadioBox* GetRates() const { return m_rates; }
    wxRadioBox* GetChannels() const { return m_channels; }
    wxRadioBox* GetResolutions() const { return m_resolutions; }
    wxSlider* GetLatency() const { return m_latency; }
    wxString GetSummary() const;
    // The selected device indices of a direction.
    std::vector<int> SelectedDevices(int direction) const;

private:
    wxListCtrl* MakeList(wxWindow* parent, wxWindowID id, int direction);
    void OnSelect(wxListEvent& event);
    void OnLatencyButton(wxCommandEvent& event);
    void OnLatency(wxCommandEvent& event);

    int m_limit;
    wxListCtrl* m_listIn = nullptr;
    wxListCtrl* m_listOut = nullptr;
    wxRadioBox* m_rates = nullptr;
    wxRadioBox* m_channels = nullptr;
    wxRadioBox* m_resolutions = nullptr;
    wxSlider* m_latency = nullptr;
    wxStaticText* m_latencyLabel = nullptr;
    wxStaticText* m_summary = nullptr;
    bool m_refreshing = false;
};

// Shows the dialog (hide: -1 none, else the direction to hide). On OK the old
// stream is deleted, the first chosen item opened when the library accepts it
// ("Failed to open specified device!" otherwise), and the choice saved to the
// settings. False on Cancel.
bool ShowAudioStreamDialog(wxWindow* parent, std::unique_ptr<CStreamDuplex>& stream, int hide = -1);
// The same for every chosen item: one stream each, with the item's index as event id.
bool ShowAudioStreamsDialog(wxWindow* parent, std::vector<std::unique_ptr<CStreamDuplex>>& streams);

} // namespace Audio
} // namespace Kestor
