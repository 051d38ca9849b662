// The application settings the panels and dialogs change: the default
// library format ("OutputCodec"), mono input ("InputMono"), the default
// project folder ("DefaultProjectDir"), the media folder the import
// dialogs open on ("MediaFilesDir"), and those of the simple page: the
// tooltips ("ToolTipEnable") and threshold recording ("RecordTrig",
// "RecordThreshold"). The application installs its
// settings record at start-up; the dialogs change it in memory and the
// application writes it at exit.
#pragma once

#include <wx/string.h>

class IConfigSettings {
public:
    virtual ~IConfigSettings() = default;
    virtual int GetOutputCodec() const = 0;
    virtual void SetOutputCodec(int codec) = 0;
    virtual bool GetInputMono() const = 0;
    virtual void SetInputMono(bool mono) = 0;
    virtual wxString GetDefaultProjectDir() const = 0;
    virtual void SetDefaultProjectDir(const wxString& folder) = 0;
    // A record without them answers the program's defaults and keeps nothing.
    virtual bool GetToolTipEnable() const { return true; }
    virtual void SetToolTipEnable(bool) {}
    // 1: a recording waits for the input to pass the threshold (in dB).
    virtual int GetRecordTrig() const { return 0; }
    virtual void SetRecordTrig(int) {}
    virtual float GetRecordThreshold() const { return -40.0f; }
    virtual void SetRecordThreshold(float) {}
    // The folder of the project's media files and plain generated libraries
    // ("MediaFilesDir"), where the import dialogs open; a record without
    // one answers empty and keeps nothing.
    virtual wxString GetMediaFilesDir() const { return wxString(); }
    virtual void SetMediaFilesDir(const wxString&) {}

    // The application's record (null before start-up and after exit).
    static IConfigSettings* GetApplicationSettings();
    static void SetApplicationSettings(IConfigSettings* settings);
};
