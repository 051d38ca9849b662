// The project manager: naming the instrument and the project's hooks.
#include "kestor/base/file_system.h"
#include "kestor/product/instrument_name.h"
#include "project/manager/file_names.h"
#include "project/manager/instrument_naming.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"

using namespace ProjectNames;

// Gives the instrument a name that is free in a folder and tells the caches about added and
// removed strokes. The wanted name is made fit for a file, numbered until no folder or project
// file has it, fitted, and stored as a project parameter. Naming after media and filling in an
// empty name both end in NameInstrument.
bool CCheckName::Exists(const wxString& name) const
{
    if (Kestor::FileSystem::FolderExists(Join(m_folder, name)))
        return true;
    return Kestor::FileSystem::FileExists(Join(m_folder, name) + "." + m_extension);
}

// Tries the bare base first, then numbers from 2: with "Piano" and "Piano 2" taken, the result is
// "Piano 3". If all are taken up to 999, it returns an empty string, which the caller must handle.
wxString MakeUniqueName(const IGetGlobalName& test, const wxString& base)
{
    if (!test.Exists(base))
        return base;
    for (int i = 2; i <= 999; ++i) {
        const wxString candidate = wxString::Format("%s %d", base, i);
        if (!test.Exists(candidate))
            return candidate;
    }
    return wxString();
}

void CProjectManager::NameInstrument(const wxString& folder, const wxString& baseName)
{
    const CCheckName test(folder, GetProjectFileExtension());
    // The test looks at the file name the instrument's name will give.
    wxString name = MakeUniqueName(test, SafeFileName(baseName));
    // After a search without result the base name is used as given, even though it may be taken.
    if (name.empty())
        name = baseName;
    Kestor::Product::SInstrumentNameParts parts;
    parts.main = name;
    Kestor::Product::SNameFit fit;
    Kestor::Product::FitInstrumentName(2, parts, fit);
    m_project->SetInstrumentParamScoped(Project::InstrumentParam::kName, Project::ParamValue(fit.text));
}

void CProjectManager::NameInstrumentAfterMedia()
{
    // This check must come first, as front() needs a non-empty list.
    if (m_project->GetMediaCount() == 0)
        return;
    const Project::CMediaFile& media = *m_project->GetMediaFiles().front();
    if (IsInTempFolder(media.GetFullName()))
        return;
    NameInstrument(GetWorkFolder(), NameOf(media.GetDisplayName()));
}

void CProjectManager::EnsureInstrumentName()
{
    if (InstrumentName().empty())
        NameInstrument(m_settings->GetProjectFileDir(), "Unnamed");
}

// The name is compared in the form it takes as a file name.
bool CProjectManager::IsInstrumentNamedAsProject(const Project::CProject* state) const
{
    return SafeFileName(InstrumentName(state)) == NameOf(GetProjectPath());
}

void CProjectManager::OnMediaAdded(int)
{
    // Only the first media file of an unsaved project can rename the instrument, and only while it
    // is still called "Instrument"; another name is kept.
    if (m_project->GetMediaCount() == 1 && !m_savedToFile && InstrumentName() == "Instrument")
        NameInstrumentAfterMedia();
}

void CProjectManager::OnStrokeAdded(int strokeId)
{
    if (const Project::CStroke* stroke = m_project->GetStroke(strokeId)) {
        if (m_caches)
            m_caches->PrepareStroke(*m_project, *stroke);
    }
}

void CProjectManager::OnStrokeRemoved(int strokeId)
{
    // Only the id is used, so the stroke need not be found in the project.
    if (m_caches)
        m_caches->RemovePitch(strokeId);
}
