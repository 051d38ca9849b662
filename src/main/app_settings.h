// The application-wide user settings, kept in the group "/Global" of the
// user's configuration. The record reads the group when it is made and writes
// it back when it is saved or destroyed; setters change only the record, so
// nothing reaches the configuration before the program exits.
#pragma once

#include <wx/string.h>

#include "panel/config_settings.h"

class wxConfigBase;
class wxFileHistory;

class CAppSettings : public IConfigSettings {
public:
    // Sets the defaults and loads "/Global" from the configuration (not owned;
    // null: the application's configuration object at the time of each call).
    explicit CAppSettings(wxConfigBase* config = nullptr);
    // Saves the group.
    ~CAppSettings() override;
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    void Load();
    void Save() const;
    // The recent projects of the group "/FileHistory" (config null: the
    // application's configuration).
    static void LoadFileHistory(wxFileHistory& history, wxConfigBase* config = nullptr);
    static void SaveFileHistory(wxFileHistory& history, wxConfigBase* config = nullptr);
    wxConfigBase* GetConfig() const { return Config(); }

    wxString GetWorkingDir() const { return m_workingDir; }
    wxString GetMediaFilesDir() const override { return m_mediaFilesDir; }
    wxString GetProjectFileDir() const { return m_projectFileDir; }
    wxString GetDefaultProjectDir() const override { return m_defaultProjectDir; }
    double GetAudioLevel() const { return m_audioLevel; }
    bool GetToolTipEnable() const override { return m_toolTipEnable; }
    bool GetPlayKbdEnable() const { return m_playKbdEnable; }
    int GetOutputCodec() const override { return m_outputCodec; }
    bool GetConsolidateAtSave() const { return m_consolidateAtSave; }
    int GetRecordTrig() const override { return m_recordTrig; }
    int GetRecordCountIn() const { return m_recordCountIn; }
    float GetRecordThreshold() const override { return static_cast<float>(m_recordThreshold); }
    bool GetInputMono() const override { return m_inputMono; }
    bool GetCreateProjectFolder() const { return m_createProjectFolder; }

    void SetMediaFilesDir(const wxString& folder) override { m_mediaFilesDir = folder; }
    void SetProjectFileDir(const wxString& folder) { m_projectFileDir = folder; }
    void SetDefaultProjectDir(const wxString& folder) override { m_defaultProjectDir = folder; }
    void SetToolTipEnable(bool enable) override { m_toolTipEnable = enable; }
    void SetOutputCodec(int codec) override { m_outputCodec = codec; }
    void SetRecordTrig(int mode) override { m_recordTrig = mode; }
    void SetRecordThreshold(float dB) override { m_recordThreshold = dB; }
    void SetInputMono(bool mono) override { m_inputMono = mono; }
    void SetAudioLevel(float level) { m_audioLevel = level; }

    // The folder made inside the documents folder when no default project
    // folder is set.
    static const char* const kProjectsFolderName;

private:
    wxConfigBase* Config() const;

    wxConfigBase* m_config;
    wxString m_workingDir;
    wxString m_mediaFilesDir;
    wxString m_projectFileDir;
    double m_audioLevel = 0.8;
    bool m_toolTipEnable = true;
    bool m_playKbdEnable = true;
    int m_outputCodec = 0;
    wxString m_defaultProjectDir;
    bool m_consolidateAtSave = true;
    int m_recordTrig = 0;
    int m_recordCountIn = 4;
    double m_recordThreshold = -40.0;
    bool m_inputMono = false;
    bool m_createProjectFolder = false;
};
