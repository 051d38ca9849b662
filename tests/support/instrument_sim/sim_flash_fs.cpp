/*
 * Answers the file requests of a simulated instrument from partitions held in memory. OnFrame
 * reads the payload fields with a moving position, acts on the partition that an earlier begin
 * request selected, and replies through Answer with a code one above the request. m_open and
 * m_openForWrite tie a create or open to the block requests and the close that follow it. Free
 * space follows from the file sizes, rounded up to blocks, and from deleted blocks that stay taken
 * until an erase. The Raise methods send change notices only for partitions where the host has
 * switched them on.
 */
#include "sim_flash_fs.h"

#include <algorithm>
#include <array>

namespace VeskSim {
namespace {

// These values go out as the first word of an answer, so changing one changes what the host reads.
enum : std::uint32_t {
    FS_OK = 0,
    FS_NOT_FOUND = 1,
    FS_PARTITION = 2,
    FS_FILE_ERROR = 3,
    FS_EXISTS = 4,
    FS_OPEN_ERROR = 6,
    FS_WRITE_ERROR = 9,
    FS_INTERNAL = 18,
    FS_NOT_SUPPORTED = 21,
    FS_NO_SPACE = 25,
    FS_INCOMPLETE = 38,
};

void PutS32(Bytes& out, std::int32_t v)
{
    PutU32(out, static_cast<std::uint32_t>(v));
}

// The length word counts the bytes that really follow: a 200-byte text goes out as the length 127
// and its first 127 bytes.
void PutText(Bytes& out, const std::string& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 127);
    PutU32(out, static_cast<std::uint32_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + n);
}

// The remaining readers the payload reader lacks: texts and data blocks.
std::string TakeText(const Bytes& payload, std::size_t& pos)
{
    if (pos + 4 > payload.size())
        return {};
    const std::uint32_t n =
        (payload[pos] << 24) | (payload[pos + 1] << 16) | (payload[pos + 2] << 8) | payload[pos + 3];
    pos += 4;
    // A length beyond the end of the payload is cut to what is there. The position moves past the
    // whole text even when only 127 bytes of it are returned, so the next field is read from its
    // proper place.
    const std::size_t take = std::min<std::size_t>(n, payload.size() - pos);
    std::string s(payload.begin() + pos, payload.begin() + pos + take);
    pos += take;
    return s.substr(0, 127);
}

std::uint32_t TakeU32(const Bytes& payload, std::size_t& pos)
{
    // With fewer than four bytes left the position jumps to the end, so that later reads also give
    // 0 instead of picking up half a field.
    if (pos + 4 > payload.size()) {
        pos = payload.size();
        return 0;
    }
    const std::uint32_t v =
        (payload[pos] << 24) | (payload[pos + 1] << 16) | (payload[pos + 2] << 8) | payload[pos + 3];
    pos += 4;
    return v;
}

std::int32_t TakeS32(const Bytes& p, std::size_t& pos)
{
    return static_cast<std::int32_t>(TakeU32(p, pos));
}

// Container headers are little-endian, unlike the frame fields: the bytes 2C 01 00 00 give 300.
// The caller must have checked that four bytes exist at this offset.
std::uint32_t Le32At(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

} // namespace

// CRC-32 (reflected 0xEDB88320, preset and final inversion), as the
// instrument checks its containers. The simulated firmware computes it with
// its own code, like its frame checksums, never with the library under test.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t count)
{
    // Each entry holds the effect of eight single-bit steps on one byte value, so the loop below
    // needs one lookup per byte. The table is built once, on the first call.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // With no data the preset stays as it is and the final inversion turns it into 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t FileChecksum(const Bytes& data)
{
    // A container file: the checksum of its container, computed over what the
    // file holds (a layout-1 CBIN file's CRC-32 of the payload, a layout-0
    // file's CRC-16 of everything before its trailer), so that a file cut
    // short never reports the checksum of the whole. Any other content (what
    // the librarian stores: a container's payload) has the CRC-32 of its
    // bytes, the one the program's containers record.
    if (data.size() >= 26 && std::equal(data.begin(), data.begin() + 4, "CBIN")) {
        // A layout-1 file of 26 to 43 bytes is too short to have a payload at offset 44, so like
        // any other layout number it falls through to the CRC-32 of all its bytes.
        const std::uint32_t layout = Le32At(data, 4);
        if (layout == 1 && data.size() >= 44)
            return Crc32(data.data() + 44, data.size() - 44);
        if (layout == 0)
            return FrameCrc16(data.data(), data.size() - 2);
    }
    return Crc32(data.data(), data.size());
}

// A container carries its version at offset 20, hence the minimum of 24 bytes. Other content has
// no version inside, so it is looked up by size and CRC-32 among the contents passed to
// NoteMadeContent; unknown content counts as version 1.
std::int32_t CFlashFamily::ReadVersion(const Bytes& data) const
{
    if (data.size() >= 24 && std::equal(data.begin(), data.begin() + 4, "CBIN"))
        return static_cast<std::int32_t>(Le32At(data, 20));
    const auto made = m_madeVersions.find({data.size(), Crc32(data.data(), data.size())});
    return made != m_madeVersions.end() ? made->second : 1;
}

// Call this before the content is written, because the write request looks the version up only
// once, when the last byte arrives. Noting the same content again replaces its version.
void CFlashFamily::NoteMadeContent(const Bytes& data, std::int32_t version)
{
    m_madeVersions[{data.size(), Crc32(data.data(), data.size())}] = version;
}

// Rounds size plus padding up to whole blocks. With 4096-byte blocks and 16 bytes of padding, a
// 4096-byte file makes 4112 bytes and takes 2 blocks. The sum is 64-bit so that a size near the
// 32-bit limit does not wrap; blockSize must not be 0.
std::uint32_t SSimPartition::BlocksOf(std::uint32_t size) const
{
    const std::uint64_t n = static_cast<std::uint64_t>(size) + padding;
    return static_cast<std::uint32_t>((n + blockSize - 1) / blockSize);
}

// Counts the size announced at creation, not the bytes received, so a file takes its full space as
// soon as it is created.
std::uint32_t SSimPartition::UsedBlocks() const
{
    std::uint32_t used = 0;
    for (const auto& [key, f] : files)
        used += BlocksOf(f.size);
    return used;
}

// The comparison keeps the subtraction from wrapping to a huge count when used and deleted blocks
// together exceed the total.
std::uint32_t SSimPartition::FreeBlocks() const
{
    const std::uint32_t taken = UsedBlocks() + deletedBlocks;
    return taken < totalBlocks ? totalBlocks - taken : 0;
}

// False means that notices are off for this partition and nothing was sent. The notice goes out
// through Answer, so the answer faults bend it as well. RaiseBank and RaiseFile work the same way
// with a longer payload.
bool CFlashFamily::RaisePartition(CFirmware& fw, std::int32_t partition)
{
    if (!IsInvalidateOn(partition))
        return false;
    Bytes p;
    PutS32(p, partition);
    Answer(fw, 42, p);
    return true;
}

bool CFlashFamily::RaiseBank(CFirmware& fw, std::int32_t partition, std::int32_t bank)
{
    if (!IsInvalidateOn(partition))
        return false;
    Bytes p;
    PutS32(p, partition);
    PutS32(p, bank);
    Answer(fw, 43, p);
    return true;
}

bool CFlashFamily::RaiseFile(CFirmware& fw, std::int32_t partition, std::int32_t bank, std::int32_t location)
{
    if (!IsInvalidateOn(partition))
        return false;
    Bytes p;
    PutS32(p, partition);
    PutS32(p, bank);
    PutS32(p, location);
    Answer(fw, 44, p);
    return true;
}

// Sends a notice without checking whether the host switched notices on. Kind 0 sends code 42 with
// the partition alone, kind 1 sends 43 with the bank added, and kind 2 sends 44 with the location
// as well.
void CFlashFamily::SendNotice(CFirmware& fw, int kind, std::int32_t partition, std::int32_t bank,
                              std::int32_t location)
{
    Bytes p;
    PutS32(p, partition);
    if (kind >= 1)
        PutS32(p, bank);
    if (kind >= 2)
        PutS32(p, location);
    Answer(fw, kind == 0 ? 42 : kind == 1 ? 43 : 44, p);
}

// False has two meanings: the partition does not exist and nothing was stored, or the file was
// stored but notices are off.
bool CFlashFamily::PutFileOnInstrument(CFirmware& fw, std::int32_t partition, std::int32_t bank,
                                       std::int32_t location, const SSimFile& file)
{
    if (partition < 0 || static_cast<std::size_t>(partition) >= m_partitions.size())
        return false;
    m_partitions[partition].files[{bank, location}] = file;
    return RaiseFile(fw, partition, bank, location);
}

bool CFlashFamily::RemoveFileOnInstrument(CFirmware& fw, std::int32_t partition, std::int32_t bank,
                                          std::int32_t location)
{
    if (partition < 0 || static_cast<std::size_t>(partition) >= m_partitions.size())
        return false;
    auto& files = m_partitions[partition].files;
    auto it = files.find({bank, location});
    if (it == files.end())
        return false;
    // The blocks are counted before the erase, since the entry and its size are gone after it.
    m_partitions[partition].deletedBlocks += m_partitions[partition].BlocksOf(it->second.size);
    files.erase(it);
    return RaiseFile(fw, partition, bank, location);
}

// Ends the session the host left behind. A file still being written stays in its partition with
// status 1; it has to be looked up before m_open and m_begun are reset, as they say where it is.
void CFlashFamily::OnHostGone()
{
    m_invalidateOn.clear();
    SSimFile* f = m_openForWrite ? FindFile(m_begun, m_open.first, m_open.second) : nullptr;
    if (f && !f->complete)
        f->status = 1;
    m_open = {-1, -1};
    m_openForWrite = false;
    m_begun = -1;
}

// A negative partition becomes a huge unsigned number and fails the range check, so callers can
// pass m_begun even while it is -1. The result points at the stored file itself: changes through
// it last, and it must not be used after that file is erased.
SSimFile* CFlashFamily::FindFile(std::uint32_t partition, std::int32_t bank, std::int32_t location)
{
    if (partition >= m_partitions.size())
        return nullptr;
    auto& files = m_partitions[partition].files;
    auto it = files.find({bank, location});
    return it == files.end() ? nullptr : &it->second;
}

SSimPartition* CFlashFamily::Current()
{
    return m_begun >= 0 && static_cast<std::size_t>(m_begun) < m_partitions.size() ? &m_partitions[m_begun]
                                                                                   : nullptr;
}

void CFlashFamily::Answer(CFirmware& fw, std::uint32_t code, const Bytes& payload)
{
    fw.Reply(ID, m_version, code, payload);
}

// Works in three stages: requests that need no begun partition, the check that one has begun, and
// the file requests on it. A new request belongs in the stage that matches what it needs.
void CFlashFamily::OnFrame(CFirmware& fw, const SFrame& frame)
{
    const Bytes& in = frame.payload;
    std::size_t pos = 0;
    Bytes out;
    SSimPartition* part = Current();
    auto bankLoc = [&](std::int32_t& bank, std::int32_t& loc) {
        bank = TakeS32(in, pos);
        loc = TakeS32(in, pos);
    };
    auto rpyFile = [&](std::uint32_t code, std::uint32_t result, std::int32_t bank, std::int32_t loc) {
        Bytes p;
        PutU32(p, result);
        PutS32(p, bank);
        PutS32(p, loc);
        Answer(fw, code, p);
    };
    auto ack = [&](std::uint32_t code, std::uint32_t result) {
        Bytes p;
        PutU32(p, result);
        Answer(fw, code, p);
    };

    switch (frame.code) {
    case 0: { // partition list
        PutU32(out, FS_OK);
        // A nonzero fault count replaces the real one, and the modulo below repeats the real
        // partitions to fill it: with 3 real and 5 announced, the list holds 0, 1, 2, 0, 1.
        const std::uint32_t n = m_faults.announcedPartitions
                                    ? m_faults.announcedPartitions
                                    : static_cast<std::uint32_t>(m_partitions.size());
        PutU8(out, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const SSimPartition& p = m_partitions[i % m_partitions.size()];
            PutText(out, p.name);
            PutU32(out, p.blockSize);
            PutU32(out, p.padding);
            PutU32(out, p.granule);
            PutU32(out, p.word4);
            for (int f = 0; f < 10; ++f)
                PutU8(out, p.flags[f] ? 1 : 0);
            // The record grows with the protocol version: 10 flags below version 5, 12 from
            // version 5 and 13 from version 10. Nothing in the record states its length, so the
            // host must assume the same version.
            if (m_version >= 5) {
                PutU8(out, p.flags[10] ? 1 : 0);
                PutU8(out, p.flags[11] ? 1 : 0);
            }
            if (m_version >= 10)
                PutU8(out, p.flags[12] ? 1 : 0);
        }
        Answer(fw, 1, out);
        return;
    }
    case 2: { // bank list
        const std::int32_t p = TakeS32(in, pos);
        // Partitions announced beyond the real ones repeat them.
        const std::size_t listed =
            m_faults.announcedPartitions ? m_faults.announcedPartitions : m_partitions.size();
        // The announced count applies here, while begin checks the real one. With 3 real and 5
        // announced, partition 4 lists the banks of partition 1 but cannot be begun.
        const bool ok = p >= 0 && static_cast<std::size_t>(p) < listed;
        PutU32(out, ok ? FS_OK : FS_PARTITION);
        // The value -2 means that the fault is off; any other, -1 included, is reported in place
        // of the requested partition.
        PutS32(out, m_faults.bankListPartition != -2 ? m_faults.bankListPartition : p);
        if (!ok) {
            PutU8(out, 0);
        } else {
            const auto& banks = m_partitions[p % m_partitions.size()].banks;
            PutU8(out, static_cast<std::uint32_t>(banks.size()));
            for (const SSimBank& b : banks) {
                PutText(out, b.name);
                PutU32(out, b.size);
            }
        }
        Answer(fw, 3, out);
        return;
    }
    case 4: { // begin
        const std::int32_t p = TakeS32(in, pos);
        const bool ok = p >= 0 && static_cast<std::size_t>(p) < m_partitions.size();
        // A refused begin leaves the partition begun earlier in place.
        if (ok)
            m_begun = p;
        PutU32(out, ok ? FS_OK : FS_PARTITION);
        PutS32(out, p);
        Answer(fw, 5, out);
        return;
    }
    case 6: // end
        // The partition ends even when the fault makes the answer report an error.
        m_begun = -1;
        ack(7, m_faults.failEnd ? FS_INTERNAL : FS_OK);
        return;
    case 8: { // partition state
        const std::int32_t p = TakeS32(in, pos);
        if (p < 0 || static_cast<std::size_t>(p) >= m_partitions.size()) {
            // Five zero words follow the error, so both forms of the answer are six words long.
            PutU32(out, FS_PARTITION);
            for (int i = 0; i < 5; ++i)
                PutU32(out, 0);
        } else {
            const SSimPartition& s = m_partitions[p];
            PutU32(out, FS_OK);
            PutU32(out, static_cast<std::uint32_t>(s.files.size()));
            PutU32(out, s.FreeBlocks());
            PutU32(out, s.UsedBlocks());
            PutU32(out, s.deletedBlocks);
            PutU32(out, 0);
        }
        Answer(fw, 9, out);
        return;
    }
    default:
        break;
    }

    if (frame.code == 61) { // content version
        PutU32(out, GetContentVersion());
        Answer(fw, 62, out);
        return;
    }
    if (frame.code == 57) {
        ack(58, FS_OK);
        return;
    }
    if (frame.code == 45) { // change notices on or off, per partition
        const std::int32_t p = TakeS32(in, pos);
        const std::uint32_t enable = TakeU32(in, pos);
        const bool ok = p >= 0 && static_cast<std::size_t>(p) < m_partitions.size();
        // Any nonzero word switches the notices on. The partition need not have begun.
        if (ok && enable)
            m_invalidateOn.insert(p);
        else if (ok)
            m_invalidateOn.erase(p);
        PutU32(out, ok ? FS_OK : FS_PARTITION);
        PutS32(out, p);
        Answer(fw, 46, out);
        return;
    }
    // Past this check part is not null, which the cases below rely on. The refusal goes out under
    // the next code, such as 11 for a create; 42 and 44 are excluded because they are notices, not
    // requests.
    if (!part) {
        // Nothing has begun: every file request fails with a partition error.
        if (frame.code % 2 == 0 && frame.code <= 60 && frame.code != 42 && frame.code != 44)
            rpyFile(frame.code + 1, FS_PARTITION, -1, -1);
        return;
    }

    std::int32_t bank = -1, loc = -1;
    // A request the instrument refuses (the refusal fault): answered with an
    // internal error, nothing changed.
    const bool refused =
        m_faults.refuseCode != 0 && frame.code == m_faults.refuseCode && m_served[frame.code]++ >= m_faults.refuseAfter;
    // The refusal counter moves only for the chosen code: with refuseAfter at 2, the first two
    // such requests are served and the later ones refused. Cases that do not test refused carry on
    // as usual.
    switch (frame.code) {
    case 10: { // create
        bankLoc(bank, loc);
        SSimFile f;
        f.size = TakeU32(in, pos);
        f.type = TakeU32(in, pos);
        f.date = TakeS32(in, pos);
        f.category = TakeS32(in, pos);
        f.name = TakeText(in, pos);
        // The shift comes before the checks, so the file is checked, stored and answered under the
        // new place. With a shift of 1, a create at location 5 makes the file at 6, and the host
        // must go on with the place in the answer.
        loc += m_faults.relocateCreate;
        if (refused)
            return rpyFile(11, FS_INTERNAL, bank, loc);
        if (m_faults.fullPartition || part->BlocksOf(f.size) > part->FreeBlocks())
            return rpyFile(11, FS_NO_SPACE, bank, loc);
        if (bank < 0 || static_cast<std::size_t>(bank) >= part->banks.size() || loc < 0 ||
            static_cast<std::uint32_t>(loc) >= part->banks[bank].size)
            return rpyFile(11, FS_FILE_ERROR, bank, loc);
        if (part->files.count({bank, loc}))
            return rpyFile(11, FS_EXISTS, bank, loc);
        // An empty file needs no write block and is complete at once; others stay incomplete until
        // their last byte arrives.
        f.complete = f.size == 0;
        part->files[{bank, loc}] = f;
        m_open = {bank, loc};
        m_openForWrite = true;
        m_blockIndex = 0;
        return rpyFile(11, FS_OK, bank, loc);
    }
    case 16: { // write block
        bankLoc(bank, loc);
        const std::uint32_t offset = TakeU32(in, pos);
        const std::uint32_t n = TakeU32(in, pos);
        // Lost blocks are counted too, so the fault hits just one block after each create. Its
        // data is missing, so the next block fails because its offset no longer equals the bytes
        // held.
        const int index = m_blockIndex++;
        if (index == m_faults.dropWriteBlock)
            return; // lost on the way
        // Blocks must go to the file open for writing, each starting where the last one ended, and
        // may not pass the announced size. A 300-byte file can come as offset 0 with 200 bytes,
        // then offset 200 with 100.
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (!f || !m_openForWrite || m_open != std::make_pair(bank, loc) || offset != f->data.size() ||
            pos + n > in.size() || f->data.size() + n > f->size)
            return rpyFile(17, FS_WRITE_ERROR, bank, loc);
        f->data.insert(f->data.end(), in.begin() + pos, in.begin() + pos + n);
        // Only the block that fills the file is answered with a result; earlier good blocks stay
        // silent, while a rejected block gets its error at once. The host must not wait for an
        // answer after each block.
        if (f->data.size() == f->size) {
            f->complete = true;
            f->checksum = FileChecksum(f->data);
            f->checksumKept = true;
            f->version = ReadVersion(f->data);
            // A piano whose CVBP block says 4 is of the kind that fills four slots.
            if (f->data.size() > 24 && std::equal(f->data.begin(), f->data.begin() + 4, "CVBP") && f->data[24] == 4)
                f->span = 4;
            rpyFile(17, m_faults.failWrite ? FS_WRITE_ERROR : FS_OK, bank, loc);
            // The data stays, but the file counts as incomplete again, so that the close reports
            // FS_INCOMPLETE.
            if (m_faults.failWrite)
                f->complete = false;
        }
        return;
    }
    case 12: { // open
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (!f)
            return rpyFile(13, FS_NOT_FOUND, bank, loc);
        // One place is open at a time: this replaces an earlier open, and an unfinished write can
        // no longer go on.
        m_open = {bank, loc};
        m_openForWrite = false;
        return rpyFile(13, FS_OK, bank, loc);
    }
    case 14: { // close
        bankLoc(bank, loc);
        if (refused)
            return rpyFile(15, FS_INTERNAL, bank, loc);
        if (m_open != std::make_pair(bank, loc))
            return rpyFile(15, FS_FILE_ERROR, bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        // A file short of its data is not removed: it stays with status 1 and the answer says so.
        // The open state is cleared either way.
        const bool incomplete = m_openForWrite && f && !f->complete;
        if (incomplete)
            f->status = 1;
        m_open = {-1, -1};
        m_openForWrite = false;
        return rpyFile(15, incomplete ? FS_INCOMPLETE : FS_OK, bank, loc);
    }
    case 18: { // read block
        bankLoc(bank, loc);
        const std::uint32_t offset = TakeU32(in, pos);
        const std::uint32_t n = TakeU32(in, pos);
        SSimFile* f = FindFile(m_begun, bank, loc);
        Bytes p;
        // An offset equal to the data size is accepted and gives a read of 0 bytes; only one
        // beyond it is an error.
        if (!f || m_open != std::make_pair(bank, loc) || m_openForWrite || offset > f->data.size()) {
            PutU32(p, FS_FILE_ERROR);
            PutS32(p, bank);
            PutS32(p, loc);
            PutU32(p, offset);
            PutU32(p, 0);
            return Answer(fw, 19, p);
        }
        // For 300 bytes held, offset 256 and a request for 128, the count is 44. A delta of -4
        // makes it 40, while +10 gives 54, which the clamp brings back to 44 so that the copy
        // stays inside the data.
        std::int64_t count = std::min<std::int64_t>(n, f->data.size() - offset) + m_faults.readCountDelta;
        count = std::clamp<std::int64_t>(count, 0, f->data.size() - offset);
        if (m_faults.emptyRead)
            count = 0;
        PutU32(p, FS_OK);
        PutS32(p, bank);
        PutS32(p, loc);
        // The fault changes only the reported offset; the bytes still come from the requested one.
        PutU32(p, offset + m_faults.readOffsetDelta);
        PutU32(p, static_cast<std::uint32_t>(count));
        p.insert(p.end(), f->data.begin() + offset, f->data.begin() + offset + count);
        return Answer(fw, 19, p);
    }
    case 20: { // delete
        bankLoc(bank, loc);
        auto it = part->files.find({bank, loc});
        if (refused)
            return rpyFile(21, FS_INTERNAL, bank, loc);
        if (it == part->files.end())
            return rpyFile(21, FS_NOT_FOUND, bank, loc);
        // Without freeOnDelete the blocks move from used to deleted, so free space does not grow
        // until an erase finishes.
        if (!part->freeOnDelete)
            part->deletedBlocks += part->BlocksOf(it->second.size);
        part->files.erase(it);
        if (m_open == std::make_pair(bank, loc))
            m_open = {-1, -1};
        return rpyFile(21, FS_OK, bank, loc);
    }
    case 22:
    case 24:
    case 26: { // copy, move, swap
        std::int32_t b2, l2;
        bankLoc(bank, loc);
        bankLoc(b2, l2);
        auto a = part->files.find({bank, loc});
        std::uint32_t result = FS_OK;
        if (refused)
            result = FS_INTERNAL;
        else if (a == part->files.end())
            result = FS_NOT_FOUND;
        else if (frame.code == 26) {
            // A swap needs a file at both places and exchanges them under their keys, whereas copy
            // and move need an empty target.
            auto b = part->files.find({b2, l2});
            if (b == part->files.end())
                result = FS_NOT_FOUND;
            else
                std::swap(a->second, b->second);
        } else if (part->files.count({b2, l2})) {
            result = FS_EXISTS;
        } else {
            // A move is a copy followed by removal of the source. The check for an empty target
            // also rules out moving a file onto itself, which would otherwise delete it.
            part->files[{b2, l2}] = a->second;
            if (frame.code == 24)
                part->files.erase({bank, loc});
        }
        PutU32(out, result);
        // A swap is answered with the result alone, without the two places.
        if (frame.code != 26) {
            PutS32(out, bank);
            PutS32(out, loc);
            PutS32(out, b2);
            PutS32(out, l2);
        }
        return Answer(fw, frame.code + 1, out);
    }
    case 28: { // rename
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (refused)
            return rpyFile(29, FS_INTERNAL, bank, loc);
        if (f)
            f->name = TakeText(in, pos);
        return rpyFile(29, f ? FS_OK : FS_NOT_FOUND, bank, loc);
    }
    case 30: { // file information
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        const std::uint32_t result = m_faults.failFileInfo ? FS_INTERNAL : f ? FS_OK : FS_NOT_FOUND;
        PutU32(out, result);
        PutS32(out, bank);
        PutS32(out, loc);
        // A failed request is answered with the fields of a default file, so that the answer keeps
        // its full set of fields.
        const SSimFile none;
        const SSimFile& g = f && result == FS_OK ? *f : none;
        // This is the number of bytes held, not the announced size, so a partly written file shows
        // how far it got.
        PutU32(out, static_cast<std::uint32_t>(g.data.size()));
        PutU32(out, g.type);
        PutS32(out, g.version);
        PutS32(out, g.date);
        PutS32(out, g.category);
        PutText(out, g.name);
        PutS32(out, g.span);
        if (m_version >= 4)
            PutS32(out, g.status);
        if (m_version >= 10)
            PutU32(out, g.checksumKept ? g.checksum : FileChecksum(g.data));
        return Answer(fw, 31, out);
    }
    case 32: { // iterate
        bankLoc(bank, loc);
        // With failIterateAfter at 2, two requests pass and the third fails. The repeat fault
        // below returns the first file each time, so a host that waits for the end of the list
        // never sees it.
        if (m_faults.failIterateAfter >= 0 && m_iterations++ >= m_faults.failIterateAfter)
            return rpyFile(33, FS_INTERNAL, bank, loc);
        if (m_faults.iterateRepeats && !part->files.empty())
            return rpyFile(33, FS_OK, part->files.begin()->first.first, part->files.begin()->first.second);
        // Finds the first file after the given place, within the same bank. With files at 0 and 5,
        // location -1 gives 0, 0 gives 5, and 5 gives FS_NOT_FOUND with location -1.
        auto it = part->files.upper_bound({bank, loc});
        if (it != part->files.end() && it->first.first == bank)
            return rpyFile(33, FS_OK, bank, it->first.second);
        return rpyFile(33, FS_NOT_FOUND, bank, -1);
    }
    case 34: // block erase
        m_erasing = true;
        m_format = false;
        // Nothing is erased yet. This only sets the amount of work, and the status requests carry
        // it out.
        m_eraseTotal = part->deletedBlocks;
        m_eraseDone = 0;
        return ack(35, FS_OK);
    case 36: // format
        m_erasing = true;
        m_format = true;
        m_eraseTotal = part->totalBlocks;
        m_eraseDone = 0;
        return ack(37, FS_OK);
    case 38: { // erase status
        if (m_erasing) {
            // Progress comes from being asked: a total of 10 with a step of 4 reports 4, 8 and 10.
            // With a total of 0 the first status request already finishes.
            m_eraseDone = std::min(m_eraseTotal, m_eraseDone + m_faults.eraseStep);
            if (m_eraseDone >= m_eraseTotal) {
                m_erasing = false;
                // The effect comes all at once with the last step, on the partition begun at that
                // moment, so the host must keep the same one begun until then. A format also drops
                // the files, which leaves every block free.
                part->deletedBlocks = 0;
                if (m_format)
                    part->files.clear();
            }
        }
        PutU32(out, FS_OK);
        PutU32(out, m_eraseTotal);
        PutU32(out, m_eraseDone);
        PutU32(out, m_erasing ? 1 : 0);
        return Answer(fw, 39, out);
    }
    case 55: // erase cancel
        // Cancelling before the last step leaves files and deleted blocks as they were; a later
        // status request repeats the progress reached, with the running word at 0.
        m_erasing = false;
        return ack(56, FS_OK);
    case 40: { // dependencies
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        const std::uint32_t result = m_faults.failDependency ? FS_INTERNAL : f ? FS_OK : FS_NOT_FOUND;
        PutU32(out, result);
        PutS32(out, bank);
        PutS32(out, loc);
        // At most 8 dependencies are listed, and none when the request fails.
        const std::uint32_t n =
            f && result == FS_OK ? static_cast<std::uint32_t>(std::min<std::size_t>(f->deps.size(), 8)) : 0;
        PutU32(out, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const SSimDep& d = f->deps[i];
            PutU8(out, 1);
            PutS32(out, d.status);
            PutS32(out, d.partition);
            PutS32(out, d.hash);
            PutText(out, d.name);
            // From version 9 a record also names a place. The set request below reads its records
            // by the same version rule, so the two must change together.
            if (m_version >= 9) {
                PutU32(out, d.byLocation);
                PutS32(out, d.bank);
                PutS32(out, d.location);
            }
        }
        return Answer(fw, 41, out);
    }
    case 47: // focus
        bankLoc(bank, loc);
        // Kept without checking that a file is there; code 49 hands the same place back.
        m_focusBank = bank;
        m_focusLocation = loc;
        return rpyFile(48, FS_OK, bank, loc);
    case 49:
        return rpyFile(50, FS_OK, m_focusBank, m_focusLocation);
    case 51: { // category
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (f)
            f->category = TakeS32(in, pos);
        return rpyFile(52, f ? FS_OK : FS_NOT_FOUND, bank, loc);
    }
    case 53: { // set dependencies: kept, a place resolved to the name of the file there
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (refused || !f)
            return rpyFile(54, refused ? FS_INTERNAL : FS_NOT_FOUND, bank, loc);
        std::vector<SSimDep> deps;
        // A payload without a count is read as 0, which clears the list, since the new list
        // replaces the old one as a whole.
        const std::uint32_t n = pos + 4 <= in.size() ? TakeU32(in, pos) : 0;
        // Stops after 8 records or at the end of the payload. A record cut short is still kept,
        // its missing numbers read as 0.
        for (std::uint32_t i = 0; i < n && i < 8 && pos < in.size(); ++i) {
            SSimDep d;
            ++pos; // the record's type byte
            d.status = TakeS32(in, pos);
            d.partition = TakeS32(in, pos);
            d.hash = TakeS32(in, pos);
            d.name = TakeText(in, pos);
            if (m_version >= 9) {
                d.byLocation = TakeU32(in, pos);
                d.bank = TakeS32(in, pos);
                d.location = TakeS32(in, pos);
                // The name sent by the host stays when the partition is out of range or no file is
                // at the place.
                if (d.byLocation && d.partition >= 0 && static_cast<std::size_t>(d.partition) < m_partitions.size())
                    if (SSimFile* target = FindFile(static_cast<std::uint32_t>(d.partition), d.bank, d.location))
                        d.name = target->name;
            }
            deps.push_back(d);
        }
        f->deps = deps;
        return rpyFile(54, FS_OK, bank, loc);
    }
    case 59: { // convert
        bankLoc(bank, loc);
        SSimFile* f = FindFile(m_begun, bank, loc);
        if (refused || !f)
            return rpyFile(60, refused ? FS_INTERNAL : FS_NOT_FOUND, bank, loc);
        // A convertVersion of 0 marks a partition whose files cannot be converted; their version
        // stays unchanged.
        if (part->convertVersion == 0)
            return rpyFile(60, FS_NOT_SUPPORTED, bank, loc);
        f->version = part->convertVersion;
        return rpyFile(60, FS_OK, bank, loc);
    }
    // Codes not handled above get no answer at all.
    default:
        return;
    }
}

} // namespace VeskSim
