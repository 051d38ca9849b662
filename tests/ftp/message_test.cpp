// The file-transfer messages on the wire: every version-dependent field,
// strings and blocks at their limits, counts above the fixed capacities, and
// the dispatcher's drop rules. Messages are framed by a USB port base without
// a device, and decoded again through the family's dispatcher.
#include "protocol/bit_stream.h"
#include "protocol/ftp/ftp_base.h"
#include "protocol/port/port_usb_base.h"
#include "sim_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Druvo::Protocol::FileTransfer;
using VeskSim::Bytes;

// A port that only frames: no device behind it.
class CFramingPort : public Druvo::Port::CPortUSBBase {
public:
    std::uint32_t SendSync(Druvo::Port::CProtocolBase*, Druvo::CBitStreamO&) override { return 1; }
    std::int32_t Send(Druvo::Port::CProtocolBase*, Druvo::CBitStreamO&) override { return -1; }
    const char* GetPortErrorText(std::uint32_t) const override { return "port error"; }
};

// Records the code of every handler that runs, and keeps copies of some messages.
class CRecorder : public CFileTransferIgnoreAll {
public:
    CRecorder(Druvo::Port::CPortBase* port, std::uint32_t version) : CFileTransferIgnoreAll(port, version) {}
    void OnRpyFileInfo(const CRpyFileInfo& m) override
    {
        codes.push_back(m.GetCode());
        info = std::make_unique<CRpyFileInfo>(m);
    }
    void OnRpyPartList(const CRpyPartList& m) override
    {
        codes.push_back(m.GetCode());
        parts = std::make_unique<CRpyPartList>(m);
    }
    void OnRpyBankList(const CRpyBankList& m) override
    {
        codes.push_back(m.GetCode());
        banks = std::make_unique<CRpyBankList>(m);
    }
    void OnReqFileWrite(const CReqFileWrite& m) override
    {
        codes.push_back(m.GetCode());
        block.assign(m.data.data, m.data.data + m.data.count);
    }
    void OnRpyFileGetDependency(const CRpyFileGetDependency& m) override
    {
        codes.push_back(m.GetCode());
        deps = std::make_unique<CRpyFileGetDependency>(m);
    }
    void OnReqFileCreate(const CReqFileCreate& m) override
    {
        codes.push_back(m.GetCode());
        create = std::make_unique<CReqFileCreate>(m);
    }
    void OnAckEnd(const CAckEnd& m) override { codes.push_back(m.GetCode()); }
    std::vector<std::uint32_t> codes;
    std::unique_ptr<CRpyFileInfo> info;
    std::unique_ptr<CRpyPartList> parts;
    std::unique_ptr<CRpyBankList> banks;
    std::unique_ptr<CRpyFileGetDependency> deps;
    std::unique_ptr<CReqFileCreate> create;
    Bytes block;
};

class Messages : public ::testing::Test {
protected:
    // Encodes msg (owned by a protocol of version) into a frame.
    Bytes Encode(const CFtMsg& msg)
    {
        std::vector<std::uint8_t> buffer(1 << 16);
        Druvo::CBitStreamO out(std::span<std::uint8_t>(buffer.data(), buffer.size()));
        const std::uint32_t n = msg.Write(out);
        buffer.resize(n);
        return buffer;
    }
    // Parses a frame into a recorder of the given version.
    void Parse(const Bytes& frame, CRecorder& rec)
    {
        port.RegisterProtocol(&rec);
        Druvo::CBitStreamI in(std::span<const std::uint8_t>(frame.data(), frame.size()));
        port.ParseFrame(in);
        port.UnregisterProtocol(&rec);
    }
    Bytes PayloadOf(const Bytes& frame)
    {
        VeskSim::SFrame f;
        EXPECT_EQ(VeskSim::EDecode::Ok, VeskSim::DecodeFrame(frame.data(), frame.size(), f));
        return f.payload;
    }
    CFramingPort port;
};

TEST_F(Messages, FileInfoFieldsFollowTheVersion)
{
    struct Case {
        std::uint32_t version;
        std::size_t payload;
    } cases[] = {
        {3, 45}, {4, 49}, {9, 49}, {10, 53}}; // eight words, the name "Grand" (4 + 5), span, status, CRC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CRecorder sender(&port, c.version);
        CRpyFileInfo m(&sender);
        m.result = 0;
        m.bank = 2;
        m.location = 9;
        m.size = 1234;
        m.typeTag = 0x4342494E;
        m.version = 3;
        m.date = 1700000000;
        m.category = 5;
        m.name.Set("Grand");
        m.span = 4;
        m.status = 1;
        m.crc = 0xBEEF;
        const Bytes frame = Encode(m);
        EXPECT_EQ(c.payload, PayloadOf(frame).size());
        CRecorder rec(nullptr, c.version);
        Parse(frame, rec);
        ASSERT_TRUE(rec.info);
        EXPECT_EQ(1234u, rec.info->size);
        EXPECT_STREQ("Grand", rec.info->name.Get());
        EXPECT_EQ(4, rec.info->span);
        EXPECT_EQ(c.version >= 4 ? 1 : 0, rec.info->status);
        EXPECT_EQ(c.version >= 10 ? 0xBEEFu : 0u, rec.info->crc);
    }
}

TEST_F(Messages, PartitionEntriesCarryTheirFlagsByVersion)
{
    struct Case {
        std::uint32_t version;
        std::size_t entry; // bytes per entry with a name of one character
    } cases[] = {{4, 4 + 1 + 16 + 10}, {5, 4 + 1 + 16 + 12}, {9, 4 + 1 + 16 + 12}, {10, 4 + 1 + 16 + 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CRecorder sender(&port, c.version);
        CRpyPartList m(&sender);
        m.result = 0;
        m.count = 2;
        for (auto& e : m.entries) {
            e.name.Set("P");
            std::memset(e.flags, 1, sizeof(e.flags));
        }
        const Bytes frame = Encode(m);
        EXPECT_EQ(4u + 1u + 2 * c.entry, PayloadOf(frame).size());
        CRecorder rec(nullptr, c.version);
        Parse(frame, rec);
        ASSERT_TRUE(rec.parts);
        EXPECT_EQ(2u, rec.parts->count);
        EXPECT_EQ(c.version >= 5, rec.parts->entries[1].flags[11] != 0);
        EXPECT_EQ(c.version >= 10, rec.parts->entries[1].flags[12] != 0);
    }
    // An empty list is the result word and one zero byte.
    CRecorder sender(&port, 10);
    CRpyPartList empty(&sender);
    empty.result = 0;
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0}), PayloadOf(Encode(empty)));
}

// Flags travel as 0 or 1, whatever a decoded or a caller's value holds: the
// partition flags (bytes) and the invalidation switch (a word).
TEST_F(Messages, FlagsAreSentAsZeroOrOne)
{
    CRecorder sender(&port, 10);
    CRpyPartList list(&sender);
    list.result = 0;
    list.count = 1;
    list.entries[0].name.Set("P");
    for (int i = 0; i < 13; ++i)
        list.entries[0].flags[i] = static_cast<std::uint8_t>(i % 3); // 0, 1, 2, ...
    const Bytes payload = PayloadOf(Encode(list));
    ASSERT_EQ(4u + 1u + 4u + 1u + 16u + 13u, payload.size());
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(i % 3 != 0 ? 1 : 0, payload[4 + 1 + 4 + 1 + 16 + i]) << "flag " << i + 1;

    CReqInvalidateEnable enable(&sender);
    enable.partition = 3;
    enable.enable = 2;
    EXPECT_EQ((Bytes{0, 0, 0, 3, 0, 0, 0, 1}), PayloadOf(Encode(enable)));
    // A flag word of 2 reads as 1, so passing it on sends 1.
    const Bytes frame = Encode(enable);
    struct CEnableRecorder : CRecorder {
        using CRecorder::CRecorder;
        void OnReqInvalidateEnable(const CReqInvalidateEnable& m) override { value = m.enable; }
        std::uint32_t value = 7;
    } got(nullptr, 10);
    VeskSim::SFrame f;
    ASSERT_EQ(VeskSim::EDecode::Ok, VeskSim::DecodeFrame(frame.data(), frame.size(), f));
    f.payload[7] = 2;
    Parse(VeskSim::EncodeFrame(f.protocol, f.version, f.code, f.payload), got);
    EXPECT_EQ(1u, got.value);
}

// Counts above the capacities never write past the arrays; the entries
// beyond are read and dropped.
TEST_F(Messages, ListsAnnouncingMoreThan32EntriesKeep32)
{
    Bytes p;
    VeskSim::PutU32(p, 0);
    VeskSim::PutU32(p, 1); // partition
    VeskSim::PutU8(p, 40);
    for (int i = 0; i < 40; ++i) {
        VeskSim::PutU32(p, 1);
        VeskSim::PutU8(p, 'a' + i % 26);
        VeskSim::PutU32(p, i);
    }
    CRecorder rec(nullptr, 10);
    Parse(VeskSim::EncodeFrame(12, 10, FT_RPY_BANK_LIST, p), rec);
    ASSERT_TRUE(rec.banks);
    EXPECT_EQ(40u, rec.banks->count);
    EXPECT_EQ(32u, rec.banks->GetHeld());
    EXPECT_EQ(31u, rec.banks->entries[31].size);

    // The same with too few entries on the wire: the message is dropped.
    p.erase(p.end() - 10, p.end());
    CRecorder rec2(nullptr, 10);
    Parse(VeskSim::EncodeFrame(12, 10, FT_RPY_BANK_LIST, p), rec2);
    EXPECT_FALSE(rec2.banks);
}

TEST_F(Messages, NamesAreCutTo127AndBlocksStayInTheFrame)
{
    CRecorder sender(&port, 10);
    CReqFileCreate m(&sender);
    const std::string exact(127, 'x');
    const std::string longer(200, 'y');
    for (const std::string& name : {exact, longer}) {
        m.name.Set(name.c_str());
        CRecorder rec(nullptr, 10);
        Parse(Encode(m), rec);
        ASSERT_TRUE(rec.create);
        EXPECT_EQ(name.substr(0, 127), rec.create->name.Get());
    }
    // A string length reaching past the payload drops the message.
    Bytes p;
    for (int i = 0; i < 6; ++i)
        VeskSim::PutU32(p, 0);
    VeskSim::PutU32(p, 5000);
    p.push_back('z');
    CRecorder rec(nullptr, 10);
    Parse(VeskSim::EncodeFrame(12, 10, FT_REQ_FILE_CREATE, p), rec);
    EXPECT_FALSE(rec.create);

    // A write block of 0 bytes carries only its four words; one whose count
    // reaches past the payload is dropped.
    CReqFileWrite w(&sender);
    EXPECT_EQ(16u, PayloadOf(Encode(w)).size());
    const Bytes data = {1, 2, 3};
    w.data.data = data.data();
    w.data.count = 3;
    CRecorder ok(nullptr, 10);
    Parse(Encode(w), ok);
    EXPECT_EQ(data, ok.block);
    Bytes bad;
    for (int i = 0; i < 3; ++i)
        VeskSim::PutU32(bad, 0);
    VeskSim::PutU32(bad, 100);
    bad.push_back(1);
    CRecorder dropped(nullptr, 10);
    Parse(VeskSim::EncodeFrame(12, 10, FT_REQ_FILE_WRITE, bad), dropped);
    EXPECT_TRUE(dropped.codes.empty());
}

TEST_F(Messages, DependencyListsHoldEightAndGrowLocationsAtVersion9)
{
    for (std::uint32_t version : {8u, 9u}) {
        CRecorder sender(&port, version);
        CRpyFileGetDependency m(&sender);
        m.result = 0;
        EXPECT_EQ(16u, PayloadOf(Encode(m)).size()); // result, bank, location, count
        m.count = 12;
        for (auto& s : m.specs) {
            s = SDepSpec(SFileLocation(1, 2, 3));
            std::strcpy(s.name, "dep");
        }
        const Bytes frame = Encode(m);
        const std::size_t spec = 1 + 12 + 4 + 3 + (version >= 9 ? 12 : 0);
        EXPECT_EQ(16u + 8 * spec, PayloadOf(frame).size());
        CRecorder rec(nullptr, version);
        Parse(frame, rec);
        ASSERT_TRUE(rec.deps);
        EXPECT_EQ(8u, rec.deps->GetSpecCount());
        EXPECT_EQ(version >= 9 ? 3 : -1, rec.deps->specs[7].location);
        EXPECT_STREQ("dep", rec.deps->specs[7].name);
    }
    // Announcing 12 with 8 on the wire: the count is kept, 8 are read.
    Bytes p;
    for (int i = 0; i < 3; ++i)
        VeskSim::PutU32(p, 0);
    VeskSim::PutU32(p, 12);
    for (int i = 0; i < 8; ++i) {
        VeskSim::PutU8(p, 1);
        for (int w = 0; w < 3; ++w)
            VeskSim::PutU32(p, 0);
        VeskSim::PutU32(p, 0);
        for (int w = 0; w < 3; ++w)
            VeskSim::PutU32(p, 0);
    }
    CRecorder rec(nullptr, 10);
    Parse(VeskSim::EncodeFrame(12, 10, FT_RPY_FILE_GET_DEPENDENCY, p), rec);
    ASSERT_TRUE(rec.deps);
    EXPECT_EQ(12u, rec.deps->count);
}

TEST_F(Messages, DispatcherDropsOtherVersionsAndCodes)
{
    Bytes ack;
    VeskSim::PutU32(ack, 0);
    struct Case {
        std::uint32_t version, code;
        bool reaches;
    } cases[] = {{2, 7, false}, {11, 7, false}, {3, 7, true}, {10, 7, true}, {10, 63, false}};
    for (const Case& c : cases) {
        CRecorder rec(nullptr, 10);
        Parse(VeskSim::EncodeFrame(12, c.version, c.code, ack), rec);
        EXPECT_EQ(c.reaches, !rec.codes.empty()) << c.version << " " << c.code;
    }
}

TEST_F(Messages, RecordsOrderAndTexts)
{
    EXPECT_TRUE(SFileLocation(1, 7, 3) < SFileLocation(1, -1, -1));
    EXPECT_TRUE(SFileLocation(0, 5, 5) < SFileLocation(1, 0, 0));
    EXPECT_FALSE(SFileLocation(1, -1, -1) < SFileLocation(1, 7, 3));
    EXPECT_STREQ("Unknown error", FileTransferResultText(36));
    EXPECT_STREQ("Unknown error", FileTransferResultText(52));
    EXPECT_STREQ("File close error (File incomplete)", FileTransferResultText(38));
    EXPECT_STREQ("USB unknown error", FileTransferResultText(51));
    EXPECT_FALSE(CFileTransferBase::IsVersionSupported(2));
    EXPECT_FALSE(CFileTransferBase::IsVersionSupported(11));
    EXPECT_TRUE(CFileTransferBase::IsVersionSupported(3));
    EXPECT_TRUE(CFileTransferBase::IsVersionSupported(10));
    SDepSpec_v1 v1;
    std::memset(v1.name, 'q', sizeof(v1.name));
    SDepSpec spec(v1);
    EXPECT_EQ(127u, std::strlen(spec.name));
    EXPECT_EQ(-1, spec.bank);
}

} // namespace
