// The bank download: local files collected from a folder (a dropped folder,
// an unpacked archive) for a partition go through the bank download dialog,
// where the user checks them and chooses the destination: add them to one
// bank (or to all banks), which the protocol manager's ordinary download then
// does, or replace the entire contents of the bank (or of all banks), which
// this feature queues as one bank download request. Everything happens
// inside one call while the dialog is shown.
//
// Before anything is sent the feature checks again that the files fit the
// destination (free locations and memory, as the partition stands now) and
// refuses files the model cannot take unconverted.
#pragma once

#include "kestor/features/feature_base.h"
#include "kestor/filemanager/local_file.h"

#include <memory>

namespace Kestor::FileManager::Feature {

class CBank : public CFeatureBase {
public:
    enum EResult : std::uint32_t {
        RESULT_DONE = 0,    // cancelled, or the replacement was queued
        RESULT_ADD = 1,     // the caller downloads GetFiles into GetBank
        RESULT_REFUSED = 3, // shown already
    };

    CBank(ICommandEx* command, IFeature* host) : CFeatureBase(command, host) {}
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    // location: the destination partition and the bank aimed at (-1 none).
    std::uint32_t Download(const CLocalFileCollection& files, const SFileLocation& location);
    // The chosen bank; all banks (-2) reads -1.
    std::int32_t GetBank() const { return m_bank == -2 ? -1 : m_bank; }
    const CLocalFileCollection& GetFiles() const { return m_files; }

    // ICallback: nothing; the feature runs no job of its own.
    void OnMessage(std::int32_t, std::uint32_t, const wxString&) override {}
    void OnProgress(std::int32_t, std::uint32_t, const wxString&) override {}
    bool QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo&) override { return false; }
    void OnCommandCompleted(const SCommandResult&) override {}
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override {}
    void OnProtocolManagerBusy() override {}
    void OnProductDisconnected() override {}
    void OnProtocolManagerError(const SErrorRecord&) override {}

private:
    std::uint32_t Refuse(const wxString& status, const wxString& message);

    std::int32_t m_bank = -1;
    CLocalFileCollection m_files;
};

// The files of the collection the connected model cannot take as they are
// (sample libraries of another generation), in order.
CLocalFileCollection FilesNeedingConversion(const CLocalFileCollection& files);

} // namespace Kestor::FileManager::Feature
