#include "kestor/protocolmanager/feature_handler.h"

#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::ProtocolManager {

using namespace Kestor::FileManager::Feature;

CFeatureHandler::CFeatureHandler(std::int32_t mask, IFeatureHandler* host) : m_host(host), m_mask(mask) {}

CFeatureHandler::~CFeatureHandler()
{
    DestroyAll();
}

SFeatureParams CFeatureHandler::MakeBackupParams(Kestor::FileManager::ICommandEx& command)
{
    SFeatureParams params;
    params.uploadFolder = command.GetUploadFolder();
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product)
        return params;
    params.backupExtension = product->GetBackupExtension();
    params.backupDescription = product->GetBackupDescription();
    params.archiveName = MakeBackupArchiveName(params.backupExtension, wxDateTime::Now());
    for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
        const Kestor::FileManager::CPartition* partition = command.GetPartition(i);
        if (partition && product->GetPartitionByIndex(i).IsPartOfBackup())
            params.partitions.emplace_back(i, partition->GetFlag(Kestor::FileManager::CPartition::FLAG_CACHED));
    }
    return params;
}

void CFeatureHandler::CreateAll(Kestor::FileManager::ICommandEx& command)
{
    for (int slot = 0; slot < SLOTS; ++slot)
        if (m_mask & (1 << slot))
            Create(1 << slot, command);
}

void CFeatureHandler::Create(std::int32_t bit, Kestor::FileManager::ICommandEx& command)
{
    FeatureMaker maker = GetFeatureMaker(bit);
    if (!maker)
        return;
    int slot = 0;
    while (slot < SLOTS && (1 << slot) != bit)
        ++slot;
    if (slot == 0 || slot >= SLOTS)
        return;
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    SFeatureContext context{command, *this, MakeBackupParams(command), product && product->HasPianoAndSampLib()};
    m_features[slot] = maker(context);
}

void CFeatureHandler::DestroyAll()
{
    for (int slot = 1; slot < SLOTS; ++slot) {
        if (!(m_mask & (1 << slot)) || !m_features[slot])
            continue;
        m_active[slot] = false;
        m_features[slot].reset();
    }
}

void CFeatureHandler::OnDisconnected()
{
    if (CFeatureBase* active = GetActiveNotifier())
        active->OnInstrumentDisconnected();
    DestroyAll();
}

void CFeatureHandler::OnQueueError(const wxString& message, const wxString& caption, const wxString& details)
{
    for (int slot = 1; slot < SLOTS; ++slot)
        if (m_active[slot] && m_features[slot])
            m_features[slot]->OnQueueError(message, caption, details);
}

bool CFeatureHandler::IsAnyActive() const
{
    for (int slot = 1; slot < SLOTS; ++slot)
        if ((m_mask & (1 << slot)) && m_active[slot])
            return true;
    return false;
}

CFeatureHandler::CFeatureBase* CFeatureHandler::GetActiveNotifier() const
{
    for (int slot = 1; slot < SLOTS; ++slot)
        if ((m_mask & (1 << slot)) && m_active[slot] && m_features[slot])
            return m_features[slot].get();
    return nullptr;
}

CFeatureHandler::CFeatureBase* CFeatureHandler::GetFeature(std::int32_t bit) const
{
    for (int slot = 1; slot < SLOTS; ++slot)
        if (bit == (1 << slot))
            return m_features[slot].get();
    return nullptr;
}

int CFeatureHandler::SlotOf(const CFeatureBase* feature) const
{
    for (int slot = 0; slot < SLOTS; ++slot)
        if (feature && m_features[slot].get() == feature)
            return slot;
    return -1;
}

void CFeatureHandler::OnFeatureStarted(CFeatureBase* feature)
{
    const int slot = SlotOf(feature);
    if (slot < 0)
        return;
    SFeatureValues values;
    values.first = 1 << slot;
    m_host->OnFeatureStarting(values);
    m_active[slot] = true;
}

void CFeatureHandler::OnFeatureFinished(CFeatureBase* feature)
{
    const int slot = SlotOf(feature);
    if (slot < 0)
        return;
    m_active[slot] = false;
    m_host->OnFeatureReady();
}

void CFeatureHandler::SetStatusText(CFeatureBase*, const wxString& text)
{
    m_host->SetFeatureText(text);
}

void CFeatureHandler::ShowError(CFeatureBase*, const wxString& text, const wxString& caption)
{
    m_host->ShowFeatureError(text, caption);
}

bool CFeatureHandler::SetProgress(CFeatureBase*, const SFeatureProgress& progress)
{
    return m_host->SetFeaturePercent(progress);
}

void CFeatureHandler::EnableCancel(CFeatureBase*, bool enable)
{
    m_host->EnableFeatureCancel(enable);
}

void CFeatureHandler::SetInfo(CFeatureBase*, std::int32_t value)
{
    m_host->SetFeatureInfo(value);
}

} // namespace Kestor::ProtocolManager
