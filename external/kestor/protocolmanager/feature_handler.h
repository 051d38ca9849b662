// Owns the librarian features the feature mask asks for, creates them when an
// instrument has been set up, tells the protocol manager when one starts and
// ends, hands the running feature's notifier to the manager, and forwards the
// commands that start the features' jobs. The main frame passes the mask 0:
// then no feature exists.
#pragma once

#include "kestor/features/feature_base.h"
#include "kestor/protocolmanager/interfaces.h"

#include <array>
#include <memory>
#include <vector>

namespace Kestor::FileManager {
class CLocalFilePtr;
class CLocalFileCollection;
}

namespace Kestor::ProtocolManager {

class CFeatureHandler : public Kestor::FileManager::Feature::IFeature {
public:
    using CFeatureBase = Kestor::FileManager::Feature::CFeatureBase;
    using SProgressInfo = Kestor::FileManager::Feature::SProgressInfo;
    static constexpr int SLOTS = 7;
    // Answer of a forward whose feature does not exist.
    static constexpr std::uint32_t NO_FEATURE = 0xFFFFFFFF;

    CFeatureHandler(std::int32_t mask, IFeatureHandler* host);
    ~CFeatureHandler() override;

    // The user interface the features ask through (null: the default one).
    void SetUI(Kestor::FileManager::Feature::IFeatureUI* ui) { m_ui = ui; }
    // For the bits 1, 2, 4 ... 64 of the mask: the feature of that bit.
    void CreateAll(Kestor::FileManager::ICommandEx& command);
    void Create(std::int32_t bit, Kestor::FileManager::ICommandEx& command);
    void DestroyAll();
    // The first running feature hears of it; then every feature goes.
    void OnDisconnected();
    // Every running feature hears of it.
    void OnQueueError(const wxString& message, const wxString& caption, const wxString& details);
    bool IsAnyActive() const;
    // The first running feature, or null.
    CFeatureBase* GetActiveNotifier() const;
    bool IsEnabled(std::int32_t bits) const { return (m_mask & bits) == bits; }
    CFeatureBase* GetFeature(std::int32_t bit) const;
    // The backup feature's parameters for the connected instrument.
    static Kestor::FileManager::Feature::SBackupParams MakeBackupParams(Kestor::FileManager::ICommandEx& command);

    // The forwards to the features: the feature's answer, NO_FEATURE when it
    // does not exist.
    std::uint32_t Backup();
    // Asks for the archive, then restores it.
    std::uint32_t Restore();
    // Restores the archive at that path.
    std::uint32_t Restore(const wxString& archivePath);
    std::uint32_t BundleDownload(const Kestor::FileManager::CLocalFilePtr& file,
                                 const Kestor::FileManager::SFileLocation& target);
    std::uint32_t BundleUpload(const Kestor::FileManager::LocationList& locations,
                               const Kestor::FileManager::CLocalFilePtr& file, std::int32_t sourceBank);
    // Substitute and relink: 0 when forwarded.
    std::uint32_t Relink(const Kestor::FileManager::SFileLocation& location);
    std::uint32_t RelinkTo(const Kestor::FileManager::LocationList& programs, std::int32_t dependency);
    std::uint32_t SubstituteNone(const Kestor::FileManager::SFileLocation& sound);
    std::uint32_t Substitute(const Kestor::FileManager::SFileLocation& sound,
                             const Kestor::FileManager::CLocalFilePtr& file);
    // The sound-list export: 0 when forwarded.
    std::uint32_t Export();
    std::uint32_t ProgramConvert(const std::vector<std::uint32_t>& partitions);
    // Files collected from a folder: true when the ordinary download goes on
    // with the bank of GetBank (-1: any) and the files of GetBankFiles.
    bool BankDownload(const Kestor::FileManager::CLocalFileCollection& files,
                      const Kestor::FileManager::SFileLocation& target);
    // The bank and the files the bank download chose (-1 and none without
    // the feature).
    std::int32_t GetBank() const;
    const Kestor::FileManager::CLocalFileCollection& GetBankFiles() const;

    // IFeature.
    void OnStarted(CFeatureBase* feature) override;
    void OnFinished(CFeatureBase* feature) override;
    void SetStatusText(CFeatureBase* feature, const wxString& text) override;
    void ShowError(CFeatureBase* feature, const wxString& message, const wxString& caption) override;
    bool SetProgress(CFeatureBase* feature, const SProgressInfo& progress) override;
    void EnableCancel(CFeatureBase* feature, bool enable) override;
    void ReportFiles(CFeatureBase* feature, const Kestor::FileManager::LocationList& locations) override;

private:
    int SlotOf(const CFeatureBase* feature) const;
    // Deletes the features that were gone while busy and have ended their call.
    void SweepOrphans();

    IFeatureHandler* m_host;
    std::int32_t m_mask;
    Kestor::FileManager::Feature::IFeatureUI* m_ui = nullptr;
    std::array<bool, SLOTS> m_active{};
    std::array<std::unique_ptr<CFeatureBase>, SLOTS> m_features;
    std::vector<std::unique_ptr<CFeatureBase>> m_orphans;
};

} // namespace Kestor::ProtocolManager
