// The program's settings window ("Configuration"): the sound card (host API,
// output device, input device, and whether the input is recorded as mono from
// its left channel), the default format of generated sample libraries and the
// default working folder. The audio choice is collected in a working copy and
// handed to the caller (GetAudioSettings) only when the user confirms with
// OK; the format, the mono choice and the folder go into the settings at the
// moment the user changes them, and OK keeps them: any other end of the
// dialog (Cancel, Escape, closing its window) puts back the values they had
// when the dialog opened.
//
// Keys: Escape cancels and Return confirms, as in the program's other
// dialogs (Return on a focused button presses that button); Tab and
// Shift+Tab walk the controls, which show the keyboard's focus mark.
//
// The caller's protocol: close the audio device, run the dialog modally with
// the audio handler's lists and current selection, then on OK select the
// dialog's audio settings, on any other answer restart the previous device.
#pragma once

#include <vector>

#include <wx/clntdata.h>
#include <wx/dialog.h>

#include "audio/audio_device.h"

class CButton;
class CCheckBox;
class CCombo;
class CLine;
class IConfigSettings;
class wxPaintEvent;
class wxStaticText;

namespace Project {
class CProject;
}

// Client data of the API combo's items.
class CClientAudioAPI : public wxClientData {
public:
    explicit CClientAudioAPI(int api) : m_api(api) {}
    int GetApi() const { return m_api; }

private:
    int m_api;
};

// Client data of the device combos' items.
class CClientAudioDevice : public wxClientData {
public:
    CClientAudioDevice(int device, int channels, int api) : m_device(device), m_channels(channels), m_api(api) {}
    int GetDevice() const { return m_device; }
    int GetChannels() const { return m_channels; }
    int GetApi() const { return m_api; }

private:
    int m_device;
    int m_channels;
    int m_api;
};

// Client data of the format combo's items: the "OutputCodec" value.
class CClientOutputCodec : public wxClientData {
public:
    explicit CClientOutputCodec(int codec) : m_codec(codec) {}
    int GetCodec() const { return m_codec; }

private:
    int m_codec;
};

class CPnlConfigDialog : public wxDialog {
public:
    // settings null: the application's settings record.
    CPnlConfigDialog(wxWindow* parent, Project::CProject* project, const std::vector<VAudio::SAudioApiInfo>& apis,
                     const std::vector<VAudio::SAudioDeviceSelection>& devices,
                     const VAudio::SAudioDeviceSelection& current, IConfigSettings* settings = nullptr);
    ~CPnlConfigDialog() override;

    // The chosen devices; the input opens 1 channel with "InputMono" on,
    // else the device's channels limited to 1 to 2.
    VAudio::SAudioDeviceSelection GetAudioSettings() const;

    CCombo* GetApiCombo() const { return m_apiCombo; }
    CCombo* GetOutputCombo() const { return m_outputCombo; }
    CCombo* GetInputCombo() const { return m_inputCombo; }
    CCombo* GetCodecCombo() const { return m_codecCombo; }
    CCheckBox* GetMonoCheckBox() const { return m_mono; }
    CButton* GetFolderButton() const { return m_folderButton; }
    wxStaticText* GetPathText() const { return m_pathText; }

    // The folder chooser; tests replace it. Returns false when dismissed.
    using FolderChooser = bool (*)(wxWindow* parent, const wxString& message, const wxString& start,
                                   wxString& chosen);
    static void SetFolderChooser(FolderChooser chooser);

    // Ends the modal dialog; an answer other than OK puts the settings the
    // dialog changed back as they were when it opened.
    void EndModal(int retCode) override;

private:
    void CreateControls();
    void InitControls();
    void FillDevices(int api);
    void UpdateMonoBox();
    IConfigSettings* Settings() const;
    // The path text shows the folder as it fits its width (the whole path
    // in its tooltip), again whenever its width changes.
    void ShowFolder(const wxString& folder);
    void FitFolder();

    void OnOutputDeviceChanged(wxCommandEvent& event);
    void OnInputDeviceChanged(wxCommandEvent& event);
    void OnCodecChanged(wxCommandEvent& event);
    void OnApiChanged(wxCommandEvent& event);
    void OnSetWorkingFolder(wxCommandEvent& event);
    void OnMonoToggled(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnCharHook(wxKeyEvent& event);

    VAudio::SAudioDeviceSelection m_current;
    VAudio::SAudioDeviceSelection m_working;
    std::vector<VAudio::SAudioDeviceSelection> m_devices;
    std::vector<VAudio::SAudioApiInfo> m_apis;
    IConfigSettings* m_settings;
    // The settings the dialog changes at once, as they were when it opened.
    struct SOpened {
        int codec = 0;
        bool mono = false;
        wxString folder;
    } m_opened;

    CCombo* m_outputCombo = nullptr;
    CCombo* m_inputCombo = nullptr;
    CCombo* m_apiCombo = nullptr;
    CCombo* m_codecCombo = nullptr;
    CCheckBox* m_mono = nullptr;
    CButton* m_folderButton = nullptr;
    CButton* m_okButton = nullptr;
    CButton* m_cancelButton = nullptr;
    wxStaticText* m_pathText = nullptr;
    wxString m_folder;

    wxDECLARE_EVENT_TABLE();
};
