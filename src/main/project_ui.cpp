// The project manager's user interface and settings for the real program.
#include "project_ui.h"

#include <wx/config.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "kestor/base/file_system.h"
#include "kestor/base/temp_folder.h"
#include "kestor/ui/dlg_msg.h"
#include "kestor/ui/widgets.h"
#include "pnl_save_extra.h"

void CProjectUI::ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon)
{
    const long iconStyle = icon == EMessageIcon::kError         ? wxICON_ERROR
                           : icon == EMessageIcon::kInformation ? wxICON_INFORMATION
                                                                : 0;
    Kestor::CDlgMsg box(m_frame, text, caption, wxOK | iconStyle);
    box.ShowModal();
}

EAnswer CProjectUI::Ask(const wxString& caption, const wxString& text, bool withCancel)
{
    Kestor::CDlgMsg box(m_frame, text, caption, wxYES_NO | (withCancel ? wxCANCEL : 0) | wxICON_QUESTION);
    const int result = box.ShowModal();
    if (result == wxID_YES)
        return EAnswer::kYes;
    return result == wxID_NO ? EAnswer::kNo : EAnswer::kCancel;
}

CFileDialogFilter CProjectUI::FilterFromWildcard(const wxString& wildcard)
{
    const wxString description = wildcard.BeforeFirst('|').BeforeFirst('(').Trim();
    CFileDialogFilter filter(description, wxString());
    wxStringTokenizer patterns(wildcard.AfterFirst('|'), ";");
    while (patterns.HasMoreTokens()) {
        wxString ext = patterns.GetNextToken();
        if (ext.StartsWith("*."))
            ext = ext.Mid(2);
        if (!ext.empty() && !filter.HasWildcard(ext))
            filter.AddWildcard(ext);
    }
    return filter;
}

bool CProjectUI::ChooseFileToOpen(const SFileDialogRequest& request, wxString& path)
{
    Kestor::Widget::CFileDialog dialog(m_frame, request.caption, request.folder, request.fileName,
                                       FilterFromWildcard(request.wildcard),
                                       wxFD_OPEN | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

bool CProjectUI::ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder)
{
    Kestor::Widget::CFileDialog dialog(m_frame, request.caption, request.folder, request.fileName,
                                       FilterFromWildcard(request.wildcard),
                                       wxFD_SAVE | (request.confirmOverwrite ? wxFD_OVERWRITE_PROMPT : 0));
    dialog.SetExtraControlCreator(&CPnlSaveExtra::Create);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    auto* panel = dynamic_cast<CPnlSaveExtra*>(dialog.GetExtraControl());
    createFolder = panel && panel->GetCreateProjectFolder();
    return true;
}

void CProjectUI::SetTitle(const wxString& title)
{
    if (m_frame)
        m_frame->SetTitle(title);
}

void CProjectUI::EnableUI(bool enabled)
{
    if (!m_frame)
        return;
    m_enabled = enabled;
    if (enabled)
        wxEndBusyCursor();
    else
        wxBeginBusyCursor();
}

CAppSettings::CAppSettings() : m_history(std::make_unique<wxFileHistory>(10))
{
    const wxString documents = Kestor::FileSystem::GetDocumentsFolder();
    wxConfigBase* config = wxConfigBase::Get();
    if (config) {
        config->Read("/Global/ProjectFileDir", &m_projectFileDir);
        config->Read("/Global/WorkingDir", &m_workingDir);
    }
    if (m_workingDir.empty() || !Kestor::FileSystem::FolderExists(m_workingDir))
        m_workingDir = documents;
    m_defaultProjectDir = documents + "/VeskSampleEditor3Projects";
    if (!Kestor::FileSystem::CreateFolder(m_defaultProjectDir))
        m_defaultProjectDir = m_workingDir;
    if (config) {
        config->SetPath("/FileHistory");
        m_history->Load(*config);
        config->SetPath("/");
    }
    m_temp = std::make_unique<Kestor::FileSystem::CTempFolder>();
}

CAppSettings::~CAppSettings()
{
    if (wxConfigBase* config = wxConfigBase::Get(false)) {
        config->Write("/Global/ProjectFileDir", m_projectFileDir);
        config->SetPath("/FileHistory");
        m_history->Save(*config);
        config->SetPath("/");
    }
}

wxString CAppSettings::GetTempFolder() const
{
    return m_temp ? m_temp->GetPath() : wxString();
}

void CAppSettings::AddFileToHistory(const wxString& path)
{
    m_history->AddFileToHistory(path);
}
