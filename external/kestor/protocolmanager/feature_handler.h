// Owns the librarian features the feature mask asks for, creates them when an
// instrument has been set up, tells the protocol manager when one starts and
// ends, and hands the running feature's notifier to the manager. The main
// frame passes the mask 0: then no feature exists.
#pragma once

#include "kestor/features/feature_base.h"
#include "kestor/protocolmanager/interfaces.h"

#include <array>
#include <memory>

namespace Kestor::ProtocolManager {

class CFeatureHandler : public Kestor::FileManager::Feature::IFeature {
public:
    using CFeatureBase = Kestor::FileManager::Feature::CFeatureBase;
    static constexpr int SLOTS = 7;

    CFeatureHandler(std::int32_t mask, IFeatureHandler* host);
    ~CFeatureHandler() override;

    // For the bits 1, 2, 4 ... 64 of the mask: the feature of that bit.
    void CreateAll(Kestor::FileManager::ICommandEx& command);
    void Create(std::int32_t bit, Kestor::FileManager::ICommandEx& command);
    void DestroyAll();
    // The first active feature hears of it; then every feature goes.
    void OnDisconnected();
    void OnQueueError(const wxString& message, const wxString& caption, const wxString& details);
    bool IsAnyActive() const;
    // The first active feature, or null.
    CFeatureBase* GetActiveNotifier() const;
    bool IsEnabled(std::int32_t bits) const { return (m_mask & bits) == bits; }
    CFeatureBase* GetFeature(std::int32_t bit) const;
    // The backup feature's parameters for the connected instrument.
    static SFeatureParams MakeBackupParams(Kestor::FileManager::ICommandEx& command);

    void OnFeatureStarted(CFeatureBase* feature) override;
    void OnFeatureFinished(CFeatureBase* feature) override;
    void SetStatusText(CFeatureBase* feature, const wxString& text) override;
    void ShowError(CFeatureBase* feature, const wxString& text, const wxString& caption) override;
    bool SetProgress(CFeatureBase* feature, const SFeatureProgress& progress) override;
    void EnableCancel(CFeatureBase* feature, bool enable) override;
    void SetInfo(CFeatureBase* feature, std::int32_t value) override;

private:
    int SlotOf(const CFeatureBase* feature) const;

    IFeatureHandler* m_host;
    std::int32_t m_mask;
    std::array<bool, SLOTS> m_active{};
    std::array<std::unique_ptr<CFeatureBase>, SLOTS> m_features;
};

} // namespace Kestor::ProtocolManager
