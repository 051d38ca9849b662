/*
 * Fills a simulated flash from a product model and builds the bytes of the files in it. Populate
 * looks up the model by product id, orders the partitions so that used files exist before the
 * programs that name them, then sets flags, lays out banks and stores files keyed by bank and
 * slot. Content runs from PatternBytes through MakeInstrumentContent, which puts a CVBP header
 * before piano content with the bank code OwnBank found. MakeInstrumentFile wraps such content in
 * a CBIN container for callers that need a whole file. The partitions must already exist in the
 * flash; nothing here creates one.
 */
#include "sim_content.h"

#include "sim_instrument.h"

#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/meta_data.h"
#include "kestor/product/categories.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"

#include <wx/string.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <unistd.h>

namespace VeskSim {

namespace {

// The librarian's flag byte -> the index of the wire's flag in SSimPartition::flags
// (the client stores wire flag 10 as byte 13, 11 as 10, 12 as 11, 13 as 12).
int WireIndex(int flagByte)
{
    switch (flagByte) {
    case 13:
        return 9;
    case 10:
        return 10;
    case 11:
        return 11;
    case 12:
        return 12;
    default:
        // Bytes 0 to 7 keep their index and 9 moves down to 8, the place that 13 leaves free by
        // taking 9. Byte 8, negatives and anything above 13 have no wire flag and give -1, which
        // callers must test before indexing.
        return flagByte >= 0 && flagByte <= 7 ? flagByte : flagByte == 9 ? 8 : -1;
    }
}

bool IsLarge(const wxString& extension)
{
    // The sample test is a prefix match, so longer extensions that begin with vsmp count too,
    // while vklt must match whole.
    return extension == "vklt" || extension.StartsWith("vsmp");
}

// Piano files carry the instrument's CVBP header at the start of their
// content: 22 bytes of header (tag, version, byte sum) and a block of 103
// (version, bank, minor version).
Bytes VBPPrefix(std::int32_t bank, std::int32_t version)
{
    // The buffer starts zeroed, so bytes not set below, the bank's high bits among them, stay 0.
    Bytes b(22 + 103, 0);
    std::copy_n("CVBP", 4, b.begin());
    b[4] = 0x04;
    b[5] = 0x50;
    b[22] = 0x04;
    b[23] = 0x50;
    b[24] = static_cast<std::uint8_t>(bank >= 0 ? bank : 0);
    // Only the tens digit of the version is kept: 430 gives 3, 100 gives 0.
    b[26] = static_cast<std::uint8_t>(version >= 0 ? version / 10 % 10 : 0);
    // The sum covers the 103-byte block alone and has to follow the writes to it. Bank 1 with
    // version 430 adds 4 + 80 + 1 + 3 = 88, stored big-endian as 0, 0, 0, 0x58.
    std::uint32_t sum = 0;
    for (std::size_t i = 22; i < b.size(); ++i)
        sum += b[i];
    b[6] = static_cast<std::uint8_t>(sum >> 24);
    b[7] = static_cast<std::uint8_t>(sum >> 16);
    b[8] = static_cast<std::uint8_t>(sum >> 8);
    b[9] = static_cast<std::uint8_t>(sum);
    return b;
}

// Piano files name a bank in the CVBP header their content begins with.
bool CarriesBankCode(const std::string& tag)
{
    return tag == "vklt" || tag == "vbp";
}

// A file names its own bank to the model, which keeps it there: a piano by
// the bank code in its header, a sample by its category (both read through
// the model's converter). What a file made for that bank carries: the bank
// as code and category 3 when the model reads them as that bank (or reads
// no bank from them), else the first code (not 4, which marks a piano that
// fills four slots) or category the model reads as that bank.
struct SOwnBank {
    std::int32_t code;
    std::int32_t category;
};

SOwnBank OwnBank(Kestor::FileStream::IConvert& converter, const std::string& tag, std::int32_t bank)
{
    const Kestor::FileStream::CTag type(tag.c_str());
    // A nonzero result means the model reads no bank from the pair, so nothing contradicts the
    // wanted bank and the pair is accepted. The location it reports is ignored.
    auto readsAs = [&](std::int32_t code, std::int32_t category) {
        std::int32_t read = -1;
        std::int32_t location = -1;
        return converter.ConvertLocation(type, 1, category, code, 0, read, location) != 0 || read == bank;
    };
    constexpr std::int32_t defaultCategory = 3;
    if (readsAs(bank, defaultCategory))
        return {bank, defaultCategory};
    // A piano whose codes all fail goes on to the category search below, where the code stays
    // equal to the bank.
    if (CarriesBankCode(tag))
        for (std::int32_t code = 0; code < 32; ++code)
            if (code != 4 && readsAs(code, defaultCategory))
                return {code, defaultCategory};
    // The lowest category wins, then the lowest sub-category, so the same model and bank give the
    // same pair on each call.
    for (std::uint32_t category = 0; category < 32; ++category)
        for (std::uint32_t sub = 0; sub < 8; ++sub) {
            const auto key = static_cast<std::int32_t>(Kestor::Product::MakeCategoryKey(category, sub));
            if (readsAs(bank, key))
                return {bank, key};
        }
    return {bank, defaultCategory};
}

std::filesystem::path ScratchFile()
{
    // The process id keeps parallel test processes apart and the atomic counter keeps calls within
    // one process apart. Only a name is made here, no file.
    static std::atomic<unsigned> counter{0};
    return std::filesystem::temp_directory_path() /
           ("vesk-sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
}

} // namespace

void SetFlagByte(SSimPartition& partition, int flagByte, bool on)
{
    const int i = WireIndex(flagByte);
    if (i >= 0)
        partition.flags[i] = on ? 1 : 0;
}

bool GetFlagByte(const SSimPartition& partition, int flagByte)
{
    const int i = WireIndex(flagByte);
    return i >= 0 && partition.flags[i] != 0;
}

std::uint32_t TagWord(const std::string& tag)
{
    return Kestor::FileStream::CTag(tag.c_str()).ToInt();
}

Bytes PatternBytes(std::size_t count, std::uint32_t seed)
{
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps, which the generator relies on. The byte comes from bits 16 to
        // 23 because the low bits of such a generator repeat quickly; seed 1 steps to 0x41C67EA6
        // and yields 0xC6.
        seed = seed * 1103515245u + 12345u;
        b[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    return b;
}

Bytes MakeInstrumentContent(const std::string& tag, std::int32_t bank, std::int32_t version,
                            const Bytes& payload)
{
    if (!CarriesBankCode(tag))
        return payload;
    // The prefix adds 125 bytes, so a piano payload of 150000 becomes 150125 bytes of content.
    Bytes content = VBPPrefix(bank, version);
    content.insert(content.end(), payload.begin(), payload.end());
    return content;
}

Bytes MakeInstrumentFile(const std::string& tag, std::int32_t bank, std::int32_t location,
                         std::int32_t category, std::int32_t version, const Bytes& payload)
{
    const std::filesystem::path path = ScratchFile();
    {
        // The inner scope ends the output stream's life before the file is read back.
        Kestor::FileStream::CMetaData meta;
        meta.SetTypeTag(Kestor::FileStream::CTag(tag.c_str()));
        meta.SetBank(bank);
        meta.SetLocation(location);
        meta.SetCategory(category);
        meta.SetVersion(version);
        Kestor::FileStream::CBINFileOutputStream out(wxString(path.string()), &meta, 1);
        const Bytes content = MakeInstrumentContent(tag, bank, version, payload);
        out.Write(content.data(), content.size());
        if (!out.Close())
            return {};
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the file size. It is -1 when the file could not be opened,
    // and the clamp turns that into an empty result instead of a huge allocation.
    Bytes bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

void Populate(CFlashFamily& flash, int productId, const SPopulateSpec& spec)
{
    auto model = Kestor::Product::CreateProduct(productId);
    if (!model)
        return;
    auto& partitions = flash.Partitions();
    std::map<std::tuple<std::string, std::uint32_t, std::int32_t, std::int32_t>, Bytes> made;
    // The instrument reads a file's version from its bytes; these bytes
    // hold no format, so the firmware is told which version they stand for.
    auto bytesOf = [&](const std::string& tag, std::int32_t code, std::int32_t version, std::uint32_t size,
                       std::uint32_t seed) -> Bytes {
        if (spec.uniqueFiles) {
            Bytes bytes = MakeInstrumentContent(tag, code, version, PatternBytes(size, seed));
            flash.NoteMadeContent(bytes, version);
            return bytes;
        }
        // The seed is not part of the key, so the first file's pattern serves all later ones that
        // match. The bank code is, because piano headers differ by bank.
        auto key = std::make_tuple(tag, size, version, code);
        auto it = made.find(key);
        if (it == made.end()) {
            it = made.emplace(key, MakeInstrumentContent(tag, code, version, PatternBytes(size, seed))).first;
            flash.NoteMadeContent(it->second, version);
        }
        return it->second;
    };
    // First the partitions whose files are used by others, so that programs
    // can name real files.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < partitions.size(); ++i)
        if (model->FindPartition(partitions[i].name).GetNaming().slotCount == 0)
            order.push_back(i);
    for (std::size_t i = 0; i < partitions.size(); ++i)
        if (model->FindPartition(partitions[i].name).GetNaming().slotCount != 0)
            order.push_back(i);
    std::uint32_t seed = 1;
    for (std::size_t index : order) {
        SSimPartition& p = partitions[index];
        const Kestor::Product::SPartition& description = model->FindPartition(p.name);
        // Set before the skip, so hidden partitions and those without file types carry the right
        // flag too; their other fields and files are left as they were.
        SetFlagByte(p, 0, description.m_hidden);
        if (description.m_hidden || description.m_fileSpecs.GetCount() == 0)
            continue;
        const Kestor::Product::CFileSpec& type = description.m_fileSpecs[0];
        const wxString extension = type.GetExtension();
        const bool large = IsLarge(extension);
        SetFlagByte(p, 12, large);
        SetFlagByte(p, 13, large);
        SetFlagByte(p, 9, description.m_compareDates);
        const bool dependent = description.GetNaming().slotCount != 0;
        SetFlagByte(p, 11, dependent);
        // Flag 10 is not set here, so this follows whatever the partition already had.
        p.freeOnDelete = !GetFlagByte(p, 10);
        p.totalBlocks = spec.totalBlocks;
        if (spec.categoryBanks) {
            p.banks = ModelBanks(*model, description, spec.banks, spec.slotsPerBank);
        } else {
            p.banks.clear();
            // Letters start over after 26 banks, so bank 26 is named "Bank A" again.
            for (std::uint32_t b = 0; b < spec.banks; ++b)
                p.banks.push_back({"Bank " + std::string(1, static_cast<char>('A' + b % 26)), spec.slotsPerBank});
        }
        p.files.clear();
        const std::string tag = type.GetTypeTag().ToString().ToStdString();
        const std::int32_t version = type.GetMinVersion() >= 0 ? type.GetMinVersion() : 100;
        const std::string noun = description.GetItemNoun().ToStdString();
        // Taken from the banks really laid out, since the model's category banks need not number
        // spec.banks. With no slots per bank it is 0, and the loop ends before dividing by zero.
        const auto capacity = static_cast<std::uint32_t>(p.banks.size()) * spec.slotsPerBank;
        // Finding a bank's code and category can take up to 288 conversions, so the answer is kept
        // per bank; the map is per partition because it depends on the tag.
        std::map<std::int32_t, SOwnBank> ownBanks;
        for (std::uint32_t n = 0; n < spec.filesPerPartition && n < capacity; ++n) {
            // Banks fill one after another: with 16 slots, n = 17 lands in bank 1, slot 1, and the
            // default 4 files all lie in bank 0.
            const auto bank = static_cast<std::int32_t>(n / spec.slotsPerBank);
            const auto slot = static_cast<std::int32_t>(n % spec.slotsPerBank);
            auto own = ownBanks.find(bank);
            if (own == ownBanks.end())
                own = ownBanks.emplace(bank, OwnBank(model->GetConverter(), tag, bank)).first;
            SSimFile f;
            f.name = (noun.empty() ? std::string("File") : noun) + " " + std::to_string(n + 1);
            f.name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(f.name[0])));
            f.type = TagWord(tag);
            f.version = version;
            f.category = own->second.category;
            f.date = 1700000000 + static_cast<std::int32_t>(n) * 60;
            // The seed advances with each file across all partitions, even when reused bytes make
            // the new value irrelevant.
            f.data =
                bytesOf(tag, own->second.code, version, large ? spec.largePayload : spec.payload, seed++);
            f.size = static_cast<std::uint32_t>(f.data.size());
            if (dependent) {
                // One file of every partition the program uses.
                for (const wxString& usedName : description.GetNaming().partitionNames) {
                    const std::int32_t used = FindSimPartition(flash, usedName.ToStdString());
                    // A used partition that is absent or empty adds no dependency, which also
                    // keeps the modulo below from dividing by zero.
                    if (used < 0 || partitions[used].files.empty())
                        continue;
                    const auto& usedFiles = partitions[used].files;
                    auto it = usedFiles.begin();
                    // Programs take the used files in turn, in location order: with 4 files, n = 5
                    // picks the second.
                    std::advance(it, n % usedFiles.size());
                    f.deps.push_back({it->second.name, used, it->first.first, it->first.second});
                }
            }
            p.files[{bank, slot}] = f;
        }
    }
}

std::int32_t FindSimPartition(CFlashFamily& flash, const std::string& name)
{
    const auto& partitions = flash.Partitions();
    for (std::size_t i = 0; i < partitions.size(); ++i)
        if (partitions[i].name == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<std::string> ListFiles(CFlashFamily& flash, std::int32_t partition)
{
    std::vector<std::string> lines;
    // An index of -1 from FindSimPartition is accepted and lists nothing.
    if (partition < 0 || static_cast<std::size_t>(partition) >= flash.Partitions().size())
        return lines;
    for (const auto& [at, f] : flash.Partitions()[partition].files)
        lines.push_back(std::to_string(at.first) + ":" + std::to_string(at.second) + " " + f.name);
    return lines;
}

} // namespace VeskSim
