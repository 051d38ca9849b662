/*
 * Takes the sample files the user picks and hands them to UseFiles, converting them first when
 * needed. CheckFiles asks the helper: ready files go straight on, while a conversion locks the
 * controls. OnConversionDone later unlocks them and passes on the converted files, or shows the
 * helper's result text when the result is not 0.
 */
#include "kestor/filemanagerview/dlg_transcode_base.h"

#include "kestor/filemanager/file_names.h"

namespace Kestor::FileManager::Util {

CDlgTranscodeBase::CDlgTranscodeBase(ICommandEx* command, std::int32_t partition)
    : m_command(command), m_partition(partition), m_helper(std::make_unique<CTranscodeHelper>(this))
{
}

CDlgTranscodeBase::~CDlgTranscodeBase() = default;

void CDlgTranscodeBase::CheckFiles(const CLocalFileCollection& files)
{
    switch (m_helper->PrepareFiles(files)) {
    case CTranscodeHelper::READY:
        UseFiles(files);
        break;
    case CTranscodeHelper::CONVERTING:
        m_busy = true;
        EnableControls(false);
        break;
    case CTranscodeHelper::DECLINED:
        break;
    default:
        OnConversionText(m_helper->GetResultText());
        break;
    }
}

void CDlgTranscodeBase::BrowseFiles(bool multiple)
{
    CLocalFileCollection files;
    if (m_command && SelectFilesToDownload(*m_command, m_partition, files, 0, multiple))
        CheckFiles(files);
}

void CDlgTranscodeBase::OnConversionDone(std::int32_t result, CLocalFileCollection& files)
{
    // Unlocking comes before the result is looked at, so a failed conversion also leaves the
    // controls enabled.
    m_busy = false;
    EnableControls(true);
    if (result == 0)
        UseFiles(files);
    else
        ShowStatus(m_helper->GetResultText());
}

void CDlgTranscodeBase::OnConversionText(const wxString& text)
{
    ShowStatus(text);
}

void CDlgTranscodeBase::OnConversionProgress(std::uint32_t percent)
{
    ShowStatus(wxString::Format("Converting samples... %u%%", percent));
}

} // namespace Kestor::FileManager::Util
