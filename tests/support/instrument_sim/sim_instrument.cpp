#include "sim_instrument.h"

#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"

namespace VeskSim {

namespace {

std::unique_ptr<Kestor::Product::CProductBase> Model(int productId)
{
    return Kestor::Product::CreateProduct(productId);
}

} // namespace

std::string ModelName(int productId)
{
    auto model = Model(productId);
    return model ? model->GetName().ToStdString() : "Vesk Unknown";
}

std::uint16_t RecommendedOs(int productId)
{
    std::uint32_t min = 0, recommended = 0;
    if (!Kestor::Product::GetSupportedOsVersions(productId, min, recommended))
        return 100;
    return static_cast<std::uint16_t>(recommended);
}

std::uint16_t MinimumOs(int productId)
{
    std::uint32_t min = 0, recommended = 0;
    if (!Kestor::Product::GetSupportedOsVersions(productId, min, recommended))
        return 100;
    return static_cast<std::uint16_t>(min);
}

SDeviceConfig InstrumentConfig(const SInstrumentSpec& spec)
{
    SDeviceConfig c = CSimBackend::TestDevice(spec.n, spec.kind);
    c.productId = static_cast<std::uint16_t>(spec.productId);
    c.product = ModelName(spec.productId);
    c.portText = c.product;
    c.values[4] = spec.osVersion ? spec.osVersion : RecommendedOs(spec.productId);
    c.values[5] = spec.build;
    c.firmwareKind = spec.firmwareKind;
    return c;
}

SInstrument AddInstrument(CSimBackend& sim, const SInstrumentSpec& spec)
{
    const SDeviceConfig config = InstrumentConfig(spec);
    SInstrument instrument;
    instrument.path = config.path;
    auto model = Model(spec.productId);
    // Partitions in the order of the model's map; each with two banks.
    std::vector<SSimPartition> partitions;
    std::uint32_t contentVersion = 0;
    if (model) {
        for (const auto& [name, partition] : model->GetPartitionMap()) {
            SSimPartition p;
            p.name = name.ToStdString();
            p.banks = {{"Bank A", 16}, {"Bank B", 16}};
            p.flags[0] = partition->m_hidden ? 1 : 0;
            partitions.push_back(p);
        }
        while (contentVersion < 16 && !model->IsContentVersionSupported(contentVersion))
            ++contentVersion;
    }
    if (partitions.empty())
        partitions.push_back(SSimPartition{});
    sim.AddDevice(config);
    sim.WithDevice(config.path, [&](CSimDevice& d) {
        auto flash = std::make_unique<CFlashFamily>(spec.fileTransferVersion);
        flash->Partitions() = partitions;
        flash->contentVersion = contentVersion;
        instrument.flash = flash.get();
        d.Firmware().RegisterFamily(CFlashFamily::ID, std::move(flash));
        auto ui = std::make_unique<CUIFamily>();
        instrument.ui = ui.get();
        d.Firmware().RegisterFamily(CUIFamily::ID, std::move(ui));
        auto midix = std::make_unique<CMIDIXFamily>();
        instrument.midix = midix.get();
        d.Firmware().RegisterFamily(CMIDIXFamily::ID, std::move(midix));
        if (spec.instrumentControl) {
            auto instrCtrl = std::make_unique<CInstrCtrlFamily>(3);
            instrument.instrCtrl = instrCtrl.get();
            d.Firmware().RegisterFamily(CInstrCtrlFamily::ID, std::move(instrCtrl));
        }
    });
    return instrument;
}

} // namespace VeskSim
