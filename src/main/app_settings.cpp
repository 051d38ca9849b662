// The "/Global" settings record.
#include "app_settings.h"

#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "kestor/base/file_system.h"

const char* const CAppSettings::kProjectsFolderName = "VeskSampleEditor3Projects";

namespace {
const char* const kGroup = "/Global";
} // namespace

CAppSettings::CAppSettings(wxConfigBase* config) : m_config(config)
{
    // Entries missing from the configuration keep the member initialisers, since Read leaves its
    // target unchanged when it finds nothing.
    Load();
}

CAppSettings::~CAppSettings()
{
    // The destructor still writes, so a configuration passed to the constructor must outlive this
    // record.
    Save();
}

wxConfigBase* CAppSettings::Config() const
{
    // Passing false keeps wxWidgets from creating a configuration on demand. The result can
    // therefore be null; Load then works from the values already in the record and Save does
    // nothing.
    return m_config ? m_config : wxConfigBase::Get(false);
}

void CAppSettings::Load()
{
    namespace FS = Kestor::FileSystem;
    if (wxConfigBase* config = Config()) {
        // The configuration object is shared and its current path is part of its state, so the
        // path is put back afterwards; otherwise other code's relative reads would land in this
        // group.
        const wxString oldPath = config->GetPath();
        config->SetPath(kGroup);
        config->Read("WorkingDir", &m_workingDir);
        config->Read("MediaFilesDir", &m_mediaFilesDir);
        config->Read("ProjectFileDir", &m_projectFileDir);
        config->Read("AudioLevel", &m_audioLevel);
        config->Read("ToolTipEnable", &m_toolTipEnable);
        config->Read("PlayKbdEnable", &m_playKbdEnable);
        config->Read("OutputCodec", &m_outputCodec);
        config->Read("DefaultProjectDir", &m_defaultProjectDir);
        config->Read("ConsolidateAtSave", &m_consolidateAtSave);
        config->Read("RecordTrig", &m_recordTrig);
        config->Read("RecordCountIn", &m_recordCountIn);
        config->Read("RecordThreshold", &m_recordThreshold);
        config->Read("InputMono", &m_inputMono);
        config->Read("CreateProjectFolder", &m_createProjectFolder);
        config->SetPath(oldPath);
    }

    const wxString documents = FS::GetDocumentsFolder();
    // An unset or vanished working folder falls back to the documents folder, then to the current
    // directory. This has to be settled before the project folder below, which may fall back to
    // it.
    if (m_workingDir.empty() || !FS::FolderExists(m_workingDir)) {
        m_workingDir = documents;
        if (!FS::FolderExists(m_workingDir))
            m_workingDir = wxGetCwd();
    }
    // A stored folder that still exists is kept, and no projects folder is created.
    if (!m_defaultProjectDir.empty() && FS::FolderExists(m_defaultProjectDir))
        return;
    const wxString projects = documents + wxFileName::GetPathSeparator() + kProjectsFolderName;
    if (!FS::FolderExists(projects)) {
        wxLogNull quiet; // a folder that cannot be made falls back without a message
        wxFileName::Mkdir(projects, wxS_DIR_DEFAULT, 0); // one level, no parents
    }
    // Testing the disk again covers both cases, a folder that was there before and one just made;
    // if creation failed, the working folder is used.
    m_defaultProjectDir = FS::FolderExists(projects) ? projects : m_workingDir;
}

void CAppSettings::Save() const
{
    wxConfigBase* config = Config();
    if (!config)
        return;
    const wxString oldPath = config->GetPath();
    config->SetPath(kGroup);
    // Folders replaced by Load are written in their replaced form, so a stored folder that was
    // missing at start-up is not remembered after a save.
    config->Write("WorkingDir", m_workingDir);
    config->Write("MediaFilesDir", m_mediaFilesDir);
    config->Write("ProjectFileDir", m_projectFileDir);
    config->Write("AudioLevel", m_audioLevel);
    config->Write("ToolTipEnable", m_toolTipEnable);
    config->Write("PlayKbdEnable", m_playKbdEnable);
    config->Write("OutputCodec", m_outputCodec);
    config->Write("DefaultProjectDir", m_defaultProjectDir);
    config->Write("ConsolidateAtSave", m_consolidateAtSave);
    config->Write("RecordTrig", m_recordTrig);
    config->Write("RecordCountIn", m_recordCountIn);
    config->Write("RecordThreshold", m_recordThreshold);
    config->Write("InputMono", m_inputMono);
    config->Write("CreateProjectFolder", m_createProjectFolder);
    config->SetPath(oldPath);
}

namespace {
// Runs the step with the configuration's current path set to the group.
template <class F> void InGroup(wxConfigBase* config, const char* group, F step)
{
    if (!config)
        config = wxConfigBase::Get(false);
    // With no configuration at all the step is not run, so a history being loaded stays as it was.
    if (!config)
        return;
    const wxString oldPath = config->GetPath();
    config->SetPath(group);
    step(*config);
    config->SetPath(oldPath);
}
} // namespace

void CAppSettings::LoadFileHistory(wxFileHistory& history, wxConfigBase* config)
{
    // wxFileHistory reads its entries relative to the current path, which is why the group must be
    // selected around the call.
    InGroup(config, "/FileHistory", [&](wxConfigBase& c) { history.Load(c); });
}

void CAppSettings::SaveFileHistory(wxFileHistory& history, wxConfigBase* config)
{
    InGroup(config, "/FileHistory", [&](wxConfigBase& c) { history.Save(c); });
}
