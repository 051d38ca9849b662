// The chunk tree: creating forms and chunks, appending inside nested chunks
// with every size rewritten at once, reading at any depth, and walking
// damaged files without leaving them or looping.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/chunk_walker.h"
#include "kestor/audiofile/riff_tree.h"
#include "test_support.h"

using namespace AudioFixtures;
using namespace Kestor::RIFF;

namespace {

// Records the walk of a whole file as text: "F RIFF 30 WAVE", "C data 4".
class CRecordingParser : public CParser {
public:
    using CParser::CParser;
    void OnForm(uint32_t id, int32_t dataSize, uint32_t formType) override
    {
        events.push_back("F " + FourCCText(id).ToStdString() + " " + std::to_string(dataSize) + " " +
                         FourCCText(formType).ToStdString());
    }
    void OnChunk(uint32_t id, int32_t dataSize) override
    {
        events.push_back("C " + FourCCText(id).ToStdString() + " " + std::to_string(dataSize));
    }
    std::vector<std::string> events;
};

std::vector<std::string> Walk(const Bytes& bytes, int32_t byteOrder = kByteOrderLittle)
{
    CRecordingParser parser(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), byteOrder);
    parser.Parse();
    return parser.events;
}

std::vector<std::string> Walk(const std::filesystem::path& path)
{
    CRecordingParser parser(wxString(path.string()), kByteOrderLittle);
    EXPECT_TRUE(parser.Parse());
    return parser.events;
}

} // namespace

TEST(RiffTree, CreatingAFormAndAnEmptyChunk)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / "new.riff";
    TplFile<CForm> file(wxString(path.string()), "wb");
    ASSERT_TRUE(file.IsOpen());
    CForm* form = file.CreateForm(kByteOrderLittle, FourCC("WAVE"), FourCC("RIFF"));
    ASSERT_NE(form, nullptr);
    file.Flush();
    Bytes b = ReadAll(path);
    ASSERT_EQ(b.size(), 12u);
    EXPECT_EQ(Le32At(b, 4), 4u);
    EXPECT_EQ(form->GetSize(), 12);
    EXPECT_EQ(form->GetIdText(), "RIFF");

    CChunk chunk(kByteOrderLittle, form, FourCC("abcd"));
    file.Flush();
    b = ReadAll(path);
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(Le32At(b, 4), 12u);
    EXPECT_EQ(Le32At(b, 16), 0u);
    EXPECT_EQ(chunk.GetOffset(), 12);
    EXPECT_EQ(chunk.GetDataSize(), 0);
}

TEST(RiffTree, AppendingInsideNestedChunksRewritesEverySizeAtOnce)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / "nested.riff";
    TplFile<CForm> file(wxString(path.string()), "wb");
    CForm* riff = file.CreateForm(kByteOrderLittle, FourCC("WAVE"), FourCC("RIFF"));
    CChunk first(kByteOrderLittle, riff, FourCC("head"));
    const uint8_t four[4] = {1, 2, 3, 4};
    first.WriteData(four, 4);
    CForm list(kByteOrderLittle, riff, FourCC("INFO"), FourCC("LIST"));
    CChunk note(kByteOrderLittle, &list, FourCC("ICMT"));

    // Appends of odd and even lengths, the odd ones padded: after each one
    // the file walks to the same sizes from a separate handle.
    int32_t noteSize = 0;
    for (int32_t length : {5, 2, 7, 10}) {
        const std::vector<uint8_t> bytes(length, static_cast<uint8_t>(length));
        EXPECT_EQ(note.WriteData(bytes.data(), length, 1), length + (length & 1));
        file.Flush();
        noteSize += length + (length & 1);
        const int32_t listSize = 4 + 8 + noteSize;
        const int32_t riffSize = 4 + 12 + 8 + listSize;
        EXPECT_EQ(Walk(path),
                  (std::vector<std::string>{"F RIFF " + std::to_string(riffSize) + " WAVE", "C head 4",
                                            "F LIST " + std::to_string(listSize) + " INFO",
                                            "C ICMT " + std::to_string(noteSize)}));
        EXPECT_EQ(static_cast<int64_t>(ReadAll(path).size()), 8 + riffSize);
    }

    // Overwriting inside the chunk replaces bytes and grows nothing.
    ASSERT_TRUE(note.SeekData(0));
    const uint8_t x[3] = {9, 9, 9};
    EXPECT_EQ(note.WriteData(x, 3), 3);
    EXPECT_EQ(note.GetDataSize(), noteSize);
    EXPECT_EQ(riff->GetDataSize(), 4 + 12 + 8 + 4 + 8 + noteSize);

    // Reading back at depth two through a separate tree.
    file.Flush();
    TplFile<CForm> in(wxString(path.string()), "rb");
    CForm* root = in.ParseForm(kByteOrderLittle);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(FourCCText(root->GetFormType()), "WAVE");
    int children = 0;
    for (auto child = root->begin(); child != root->end(); ++child) {
        ++children;
        if (child->GetId() != FourCC("LIST"))
            continue;
        CForm* inner = child->AsForm();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(FourCCText(inner->GetFormType()), "INFO");
        auto leaf = inner->begin();
        ASSERT_NE(leaf, inner->end());
        EXPECT_EQ(leaf->GetIdText(), "ICMT");
        uint8_t data[64] = {};
        EXPECT_EQ(leaf->ReadData(data, sizeof data), noteSize); // never past the chunk
        EXPECT_EQ(data[0], 9);
        EXPECT_EQ(data[3], 5);
        EXPECT_EQ(data[5], 0); // the pad byte
        EXPECT_EQ(data[6], 2);
        ++leaf;
        EXPECT_EQ(leaf, inner->end());
    }
    EXPECT_EQ(children, 2);
}

TEST(RiffTree, InsertingBeforeTheEndMovesTheRestAndPastItWritesNothing)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / "middle.riff";
    TplFile<CForm> file(wxString(path.string()), "wb");
    CForm* riff = file.CreateForm(kByteOrderLittle, FourCC("TEST"), FourCC("RIFF"));
    CChunk a(kByteOrderLittle, riff, FourCC("aaaa"));
    a.WriteData("12", 2);
    CChunk b(kByteOrderLittle, riff, FourCC("bbbb"));
    b.WriteData("xyz", 3, 1);
    // Growing the first chunk moves the second one behind it.
    EXPECT_EQ(a.WriteData("34", 2), 2);
    file.Flush();
    EXPECT_EQ(Walk(path), (std::vector<std::string>{"F RIFF 28 TEST", "C aaaa 4", "C bbbb 4"}));
    const Bytes bytes = ReadAll(path);
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.begin() + 24), "1234");
    EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 35), "xyz");

    ASSERT_TRUE(file.Seek(1000));
    EXPECT_EQ(file.Insert("q", 1), 0);
    EXPECT_EQ(file.GetLength(), 36);

    // Memory is read only: nothing is written, nothing grows.
    const Bytes small = MakeWave({});
    CFile memory(std::make_unique<CMemoryByteSource>(small.data(), small.size()));
    CForm parsed(kByteOrderLittle, &memory);
    CChunk extra(kByteOrderLittle, &parsed, FourCC("more"));
    EXPECT_EQ(parsed.GetDataSize(), static_cast<int32_t>(small.size()) - 8);
}

TEST(RiffTree, WalksFormsAndChunksInFileOrder)
{
    SWaveShape shape;
    shape.listChunkBetween = true;
    shape.frames = 3; // 12 data bytes
    EXPECT_EQ(Walk(MakeWave(shape)),
              (std::vector<std::string>{"F RIFF 66 WAVE", "C fmt  16", "F LIST 9 INFO", "C data 12"}));
    // The LIST holds "abcde" after its type: one 8-byte header needs more, so
    // it has no children. AIFF walks big-endian.
    EXPECT_EQ(Walk(MakeAiff({}), kByteOrderBig),
              (std::vector<std::string>{"F FORM 86 AIFF", "C COMM 18", "C SSND 48"}));

    // Nesting deeper than the parser enters: the rest is reported as a chunk.
    Bytes nested;
    const int depth = CParser::kMaxDepth + 5;
    for (int i = 0; i < depth; ++i) {
        PutId(nested, "LIST");
        PutLe32(nested, static_cast<uint32_t>(4 + 12 * (depth - 1 - i)));
        PutId(nested, "deep");
    }
    const std::vector<std::string> events = Walk(nested);
    ASSERT_EQ(events.size(), static_cast<size_t>(CParser::kMaxDepth + 1));
    EXPECT_EQ(events.back(), "C LIST " + std::to_string(4 + 12 * (depth - 1 - CParser::kMaxDepth)));
}

TEST(RiffTree, DamagedSizesNeverLeaveTheFileOrLoop)
{
    struct SCase {
        const char* name;
        Bytes bytes;
        std::vector<std::string> events;
    };
    Bytes base;
    PutId(base, "RIFF");
    PutLe32(base, 4 + 8 + 4);
    PutId(base, "WAVE");
    PutId(base, "abcd");
    PutLe32(base, 4);
    PutLe32(base, 0x01020304);

    Bytes hugeForm = base;
    hugeForm[4] = 0xF0, hugeForm[5] = 0xFF, hugeForm[6] = 0xFF, hugeForm[7] = 0x7F; // 2^31 - 16
    Bytes negativeForm = base;
    negativeForm[7] = 0xFF; // 2^31 and above: 0
    Bytes longChild = base;
    longChild[16] = 0xFF, longChild[17] = 0xFF; // 65535 bytes in a 28-byte file
    Bytes negativeChild = base;
    negativeChild[19] = 0x80;
    Bytes cutHeader = base;
    cutHeader[4] = 100; // the form claims more, the file ends inside the second header
    cutHeader.insert(cutHeader.end(), {'e', 'f', 'g', 'h'});
    Bytes formSizes[5];
    for (uint8_t size = 0; size <= 4; ++size) {
        formSizes[size] = base;
        formSizes[size][4] = size;
    }
    const SCase cases[] = {
        {"intact", base, {"F RIFF 16 WAVE", "C abcd 4"}},
        {"form past the end", hugeForm, {"F RIFF 16 WAVE", "C abcd 4"}},
        {"negative form size", negativeForm, {"F RIFF 0 WAVE"}},
        {"child past the end", longChild, {"F RIFF 16 WAVE", "C abcd 4"}},
        {"negative child size", negativeChild, {"F RIFF 16 WAVE", "C abcd 0"}},
        {"header cut short", cutHeader, {"F RIFF 20 WAVE", "C abcd 4"}},
        {"form size 0", formSizes[0], {"F RIFF 0 WAVE"}},
        {"form size 4", formSizes[4], {"F RIFF 4 WAVE"}},
        {"empty file", {}, {}},
        {"header only", Bytes(base.begin(), base.begin() + 8), {"F RIFF 0 \?\?\?\?"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(c.bytes), c.events);
    }
}

TEST(RiffTree, ChunksLaidOverExistingBytesAndHeadersRewrittenInPlace)
{
    VeskTest::CScratchDir dir;
    const auto path = dir / "over.riff";
    WriteFile(path, Bytes(24, 0xEE));
    TplFile<CForm> file(wxString(path.string()), "r+b");
    ASSERT_TRUE(file.IsOpen());
    // A chunk of 16 bytes over the first 16: its header replaces bytes,
    // nothing is inserted.
    CChunk over(kByteOrderLittle, &file, FourCC("over"), 16);
    file.Flush();
    Bytes b = ReadAll(path);
    ASSERT_EQ(b.size(), 24u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "over");
    EXPECT_EQ(Le32At(b, 4), 8u);
    EXPECT_EQ(b[8], 0xEE);

    // Damage the header on disk, then write it again in place and parse it.
    ASSERT_EQ(file.WriteAt(0, "xxxxxxxx", 8), 8);
    ASSERT_TRUE(over.WriteHeader(&file));
    ASSERT_TRUE(file.Seek(0));
    CChunk again(kByteOrderBig, &file);
    EXPECT_EQ(again.GetIdText(), "over");
    EXPECT_EQ(again.GetDeclaredDataSize(), 0x08000000u); // read big-endian
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(again.ParseHeader(&file));
    EXPECT_EQ(again.GetDataSize(), 16); // cut at the end of the file
    EXPECT_EQ(again.GetDeclaredDataSize(), 0x08000000u);
}
