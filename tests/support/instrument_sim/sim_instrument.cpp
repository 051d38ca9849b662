/*
 * Turns a spec into a plugged-in simulated instrument. AddInstrument builds the device
 * description, asks the product model for its partitions, banks and content version, adds the
 * device to the backend, then registers the families with its firmware and hands back raw pointers
 * to them. A product id that yields no model still gives a device, with fallback values in place
 * of the model's.
 */
#include "sim_instrument.h"

#include "kestor/filestream/file_convert.h"
#include "kestor/product/categories.h"
#include "kestor/product/file_spec.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"

namespace VeskSim {

namespace {

// The result can be null, so ModelName and AddInstrument test it before use.
std::unique_ptr<Kestor::Product::CProductBase> Model(int productId)
{
    return Kestor::Product::CreateProduct(productId);
}

// The rows of the category table by which the model sorts the samples of
// that partition into banks, 0 when it does not. The model's converter puts
// a sample of no category into the table's last row, "Undefined".
std::uint32_t CategoryBankRows(Kestor::Product::CProductBase& model, const Kestor::Product::SPartition& partition)
{
    namespace KP = Kestor::Product;
    const Kestor::FileStream::CTag& samples = KP::GetSampLibTypeTag();
    if (!partition.m_locationBased || partition.CheckTypeTag(samples) != 0)
        return 0;
    // Asks the converter where a sample with category key (0, 0) would go. That is the last row,
    // so its bank index plus one is the row count: bank 25 means 26 rows.
    std::int32_t bank = -1;
    std::int32_t location = -1;
    const auto undefined = static_cast<std::int32_t>(KP::MakeCategoryKey(0, 0));
    if (model.GetConverter().ConvertLocation(samples, 1, undefined, 0, 0, bank, location) != 0 || bank < 0)
        return 0;
    return static_cast<std::uint32_t>(bank) + 1;
}

} // namespace

std::vector<SSimBank> ModelBanks(Kestor::Product::CProductBase& model, const Kestor::Product::SPartition& partition,
                                 std::uint32_t otherBanks, std::uint32_t locations)
{
    namespace KP = Kestor::Product;
    std::vector<SSimBank> banks;
    if (const std::uint32_t rows = CategoryBankRows(model, partition)) {
        for (std::uint32_t row = 0; row < rows; ++row) {
            const KP::SCategoryBankRow r = KP::GetCategoryBankRow(row, rows);
            // A negative subcategory must become 0 before the cast, which would otherwise turn it
            // into a huge unsigned number.
            const auto subcategory = static_cast<std::uint32_t>(r.subcategory < 0 ? 0 : r.subcategory);
            banks.push_back({KP::CategorySubcategoryText(static_cast<std::uint32_t>(r.category), subcategory, true)
                                 .ToStdString(),
                             locations});
        }
        return banks;
    }
    // The letters wrap after 26 banks, so names repeat: bank 26 is "Bank A" again.
    for (std::uint32_t b = 0; b < otherBanks; ++b)
        banks.push_back({"Bank " + std::string(1, static_cast<char>('A' + b % 26)), locations});
    return banks;
}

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
    // A spec version of 0 selects the model's recommended one, so 0 itself cannot be requested.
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
    // Partitions in the order of the model's map, with the model's banks.
    std::vector<SSimPartition> partitions;
    // The lowest content version the model supports, searched from 0. It ends at 16 when none of 0
    // to 15 is supported, and stays 0 without a model.
    std::uint32_t contentVersion = 0;
    if (model) {
        for (const auto& [name, partition] : model->GetPartitionMap()) {
            SSimPartition p;
            p.name = name.ToStdString();
            p.banks = ModelBanks(*model, *partition);
            p.flags[0] = partition->m_hidden ? 1 : 0;
            partitions.push_back(p);
        }
        while (contentVersion < 16 && !model->IsContentVersionSupported(contentVersion))
            ++contentVersion;
    }
    // Without a model, or with an empty partition map, the instrument gets one partition with the
    // default settings.
    if (partitions.empty())
        partitions.push_back(SSimPartition{});
    // The device must be on the bus before WithDevice can look it up by path.
    sim.AddDevice(config);
    sim.WithDevice(config.path, [&](CSimDevice& d) {
        auto flash = std::make_unique<CFlashFamily>(spec.fileTransferVersion);
        flash->Partitions() = partitions;
        flash->contentVersion = contentVersion;
        // The raw pointer is taken before the move, which leaves the unique_ptr empty. The same
        // order holds for the families below.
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
