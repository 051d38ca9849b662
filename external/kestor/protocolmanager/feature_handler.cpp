#include "kestor/protocolmanager/feature_handler.h"

#include "kestor/features/backup.h"
#include "kestor/features/bank.h"
#include "kestor/features/bundle.h"
#include "kestor/features/export.h"
#include "kestor/features/program_convert.h"
#include "kestor/features/replace.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::ProtocolManager {

using namespace Kestor::FileManager::Feature;

CFeatureHandler::CFeatureHandler(std::int32_t mask, IFeatureHandler* host) : m_host(host), m_mask(mask)
{
    RegisterLibrarianFeatures();
}

CFeatureHandler::~CFeatureHandler()
{
    DestroyAll();
}

SBackupParams CFeatureHandler::MakeBackupParams(Kestor::FileManager::ICommandEx& command)
{
    using Kestor::FileManager::CPartition;
    SBackupParams params;
    params.defaultFolder = command.GetUploadFolder();
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product)
        return params;
    params.extension = product->GetBackupExtension();
    params.description = product->GetBackupDescription();
    params.defaultName = MakeBackupArchiveName(params.extension, wxDateTime::Now());
    for (std::uint32_t i = 0; i < command.GetPartitionCount(); ++i) {
        const CPartition* partition = command.GetPartition(i);
        if (!partition || !product->GetPartitionByIndex(i).IsPartOfBackup())
            continue;
        // Dated files whose names are unique are matched by name; the rest
        // is transferred whole.
        const bool matched =
            partition->GetFlag(CPartition::FLAG_DATED) && !partition->GetFlag(CPartition::FLAG_NAMES_MAY_REPEAT);
        params.partitions.push_back({i, matched ? 0u : 1u});
    }
    return params;
}

void CFeatureHandler::CreateAll(Kestor::FileManager::ICommandEx& command)
{
    SweepOrphans();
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
    SFeatureContext context;
    context.command = &command;
    context.host = this;
    context.backup = MakeBackupParams(command);
    context.pianoAndSampLib = product && product->HasPianoAndSampLib();
    context.ui = m_ui;
    m_features[slot] = maker(context);
    if (m_features[slot])
        m_features[slot]->SetUI(m_ui);
}

void CFeatureHandler::DestroyAll()
{
    SweepOrphans();
    for (int slot = 1; slot < SLOTS; ++slot) {
        m_active[slot] = false;
        if (!m_features[slot])
            continue;
        // A feature inside a dialog or an archive's progress ends that call
        // first; it is deleted afterwards.
        if (m_features[slot]->IsBusy()) {
            m_features[slot]->SetGone();
            m_orphans.push_back(std::move(m_features[slot]));
        }
        m_features[slot].reset();
    }
}

void CFeatureHandler::SweepOrphans()
{
    std::erase_if(m_orphans, [](const std::unique_ptr<CFeatureBase>& f) { return !f->IsBusy(); });
}

void CFeatureHandler::OnDisconnected()
{
    if (CFeatureBase* active = GetActiveNotifier())
        active->OnProductDisconnected();
    DestroyAll();
}

void CFeatureHandler::OnQueueError(const wxString& message, const wxString& caption, const wxString& details)
{
    for (int slot = 1; slot < SLOTS; ++slot)
        if (m_active[slot] && m_features[slot])
            m_features[slot]->OnProtocolManagerError(SErrorRecord{message, caption, details});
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

void CFeatureHandler::OnStarted(CFeatureBase* feature)
{
    const int slot = SlotOf(feature);
    if (slot < 0)
        return;
    SFeatureValues values;
    values.first = 1 << slot;
    m_host->OnFeatureStarting(values);
    m_active[slot] = true;
}

void CFeatureHandler::OnFinished(CFeatureBase* feature)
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

void CFeatureHandler::ShowError(CFeatureBase*, const wxString& message, const wxString& caption)
{
    if (!message.empty() && !caption.empty())
        m_host->ShowFeatureError(message, caption);
}

bool CFeatureHandler::SetProgress(CFeatureBase*, const SProgressInfo& progress)
{
    return m_host->SetFeaturePercent(PercentOf(progress));
}

void CFeatureHandler::EnableCancel(CFeatureBase*, bool enable)
{
    m_host->EnableFeatureCancel(enable);
}

void CFeatureHandler::ReportFiles(CFeatureBase*, const Kestor::FileManager::LocationList& locations)
{
    m_host->ReportFeatureFiles(locations);
}

// ---- forwards -----------------------------------------------------------------------

std::uint32_t CFeatureHandler::Backup()
{
    auto* feature = dynamic_cast<CBackup*>(GetFeature(FEATURE_BACKUP));
    return feature ? feature->Backup() : NO_FEATURE;
}

std::uint32_t CFeatureHandler::Restore()
{
    auto* feature = dynamic_cast<CBackup*>(GetFeature(FEATURE_BACKUP));
    return feature ? feature->RestoreAsk() : NO_FEATURE;
}

std::uint32_t CFeatureHandler::Restore(const wxString& archivePath)
{
    auto* feature = dynamic_cast<CBackup*>(GetFeature(FEATURE_BACKUP));
    return feature ? feature->Restore(archivePath) : NO_FEATURE;
}

std::uint32_t CFeatureHandler::BundleDownload(const Kestor::FileManager::CLocalFilePtr& file,
                                              const Kestor::FileManager::SFileLocation& target)
{
    auto* feature = dynamic_cast<CBundle*>(GetFeature(FEATURE_BUNDLE));
    return feature ? feature->Download(file, target) : NO_FEATURE;
}

std::uint32_t CFeatureHandler::BundleUpload(const Kestor::FileManager::LocationList& locations,
                                            const Kestor::FileManager::CLocalFilePtr& file, std::int32_t sourceBank)
{
    auto* feature = dynamic_cast<CBundle*>(GetFeature(FEATURE_BUNDLE));
    return feature ? feature->Upload(locations, file, sourceBank) : NO_FEATURE;
}

std::uint32_t CFeatureHandler::Relink(const Kestor::FileManager::SFileLocation& location)
{
    auto* feature = dynamic_cast<CReplace*>(GetFeature(FEATURE_REPLACE));
    if (!feature)
        return NO_FEATURE;
    feature->Relink(location);
    return 0;
}

std::uint32_t CFeatureHandler::RelinkTo(const Kestor::FileManager::LocationList& programs, std::int32_t dependency)
{
    auto* feature = dynamic_cast<CReplace*>(GetFeature(FEATURE_REPLACE));
    if (!feature || programs.empty())
        return NO_FEATURE;
    feature->RelinkTo(programs, dependency);
    return 0;
}

std::uint32_t CFeatureHandler::SubstituteNone(const Kestor::FileManager::SFileLocation& sound)
{
    auto* feature = dynamic_cast<CReplace*>(GetFeature(FEATURE_REPLACE));
    if (!feature)
        return NO_FEATURE;
    feature->SubstituteNone(sound);
    return 0;
}

std::uint32_t CFeatureHandler::Substitute(const Kestor::FileManager::SFileLocation& sound,
                                          const Kestor::FileManager::CLocalFilePtr& file)
{
    auto* feature = dynamic_cast<CReplace*>(GetFeature(FEATURE_REPLACE));
    if (!feature)
        return NO_FEATURE;
    feature->Substitute(sound, file);
    return 0;
}

std::uint32_t CFeatureHandler::Export()
{
    auto* feature = dynamic_cast<CExport*>(GetFeature(FEATURE_EXPORT));
    if (!feature)
        return NO_FEATURE;
    feature->Export();
    return 0;
}

std::uint32_t CFeatureHandler::ProgramConvert(const std::vector<std::uint32_t>& partitions)
{
    auto* feature = dynamic_cast<CProgramConvert*>(GetFeature(FEATURE_PROGRAM_CONVERT));
    return feature ? feature->Start(partitions) : NO_FEATURE;
}

bool CFeatureHandler::BankDownload(const Kestor::FileManager::CLocalFileCollection& files,
                                   const Kestor::FileManager::SFileLocation& target)
{
    auto* feature = dynamic_cast<CBank*>(GetFeature(FEATURE_BANK));
    // The instrument may go while the feature's dialog is open.
    return feature && feature->Download(files, target) == CBank::RESULT_ADD && !feature->IsGone();
}

std::int32_t CFeatureHandler::GetBank() const
{
    const auto* feature = dynamic_cast<const CBank*>(GetFeature(FEATURE_BANK));
    return feature ? feature->GetBank() : -1;
}

const Kestor::FileManager::CLocalFileCollection& CFeatureHandler::GetBankFiles() const
{
    static const Kestor::FileManager::CLocalFileCollection none;
    const auto* feature = dynamic_cast<const CBank*>(GetFeature(FEATURE_BANK));
    return feature ? feature->GetFiles() : none;
}

} // namespace Kestor::ProtocolManager
