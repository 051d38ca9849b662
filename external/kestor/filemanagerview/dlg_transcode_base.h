// The second base of the dialogs that choose local files for a download (the
// bank download and substitute dialogs): it owns a sample transcode helper,
// sends every set of files the user chooses through it, keeps the dialog
// busy while a conversion runs and turns the helper's reports into three
// operations the dialog implements. GUI thread only.
#pragma once

#include "kestor/filemanagerview/transcode_helper.h"

#include <memory>

namespace Kestor::FileManager::Util {

class CDlgTranscodeBase : public ITranscodeHelper {
public:
    // The command interface is not owned.
    CDlgTranscodeBase(ICommandEx* command, std::int32_t partition);
    ~CDlgTranscodeBase() override;
    CDlgTranscodeBase(const CDlgTranscodeBase&) = delete;
    CDlgTranscodeBase& operator=(const CDlgTranscodeBase&) = delete;

    // A conversion this dialog started runs: the dialog refuses to close, to
    // be cancelled and to be confirmed.
    bool IsBusy() const { return m_busy; }
    // The files go to the dialog as they are, or after their conversion.
    void CheckFiles(const CLocalFileCollection& files);
    // The download file chooser of the partition, then CheckFiles.
    void BrowseFiles(bool multiple);
    // Replaces the helper (tests drive conversions of their own).
    void SetHelper(std::unique_ptr<CTranscodeHelper> helper) { m_helper = std::move(helper); }

    // ITranscodeHelper.
    void OnConversionDone(std::int32_t result, CLocalFileCollection& files) override;
    void OnConversionText(const wxString& text) override;
    void OnConversionProgress(std::uint32_t percent) override;

protected:
    // A text line of the dialog's choice shows the text.
    virtual void ShowStatus(const wxString& text) = 0;
    // False while a conversion runs: whatever chooses other files or leaves
    // the dialog is disabled.
    virtual void EnableControls(bool enable) = 0;
    // The dialog takes the files as its new set and evaluates itself again.
    virtual void UseFiles(const CLocalFileCollection& files) = 0;

    ICommandEx* m_command;
    std::int32_t m_partition;

private:
    std::unique_ptr<CTranscodeHelper> m_helper;
    bool m_busy = false;
};

} // namespace Kestor::FileManager::Util
