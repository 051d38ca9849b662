// The sound-name registry: kinds by partition name, the instrument's name
// hash, names learned once per kind, and "sniffed_names.xml" read up to its
// first bad entry and written back (newest first) at exit.
#include "fm_fixture.h"

#include "kestor/base/app_exit.h"
#include "kestor/filemanager/sound_names.h"

#include <fstream>

namespace FmTest {
namespace {

class SoundNames : public ::testing::Test {
protected:
    // The registry is static and outlives a test, and Exit writes what was learned. Exit therefore
    // comes first, while the earlier folder is still set; the next Get() then reads from this
    // test's own folder.
    SoundNames()
    {
        CSoundNameRegistry::Exit();
        CSoundNameRegistry::SetFolder(Wx(dir / "data"));
    }
    // dir is destroyed after this body, so Exit can still write into it before the folder is taken
    // back.
    ~SoundNames() override
    {
        CSoundNameRegistry::Exit();
        CSoundNameRegistry::SetFolder(wxString());
    }
    std::filesystem::path File() const { return dir / "data" / "sniffed_names.xml"; }
    // Has to run between an Exit and the next Get(), which reads the file. The temporary stream
    // closes at the end of the statement, so the text is complete by then.
    void WriteFile(const std::string& text)
    {
        std::filesystem::create_directories(dir / "data");
        std::ofstream(File()) << text;
    }
    std::string ReadFile() const
    {
        std::ifstream in(File());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The learned names a fresh start finds, in the order of the file.
    std::string Entries() const
    {
        std::string all = ReadFile(), out;
        // Cuts out the text after name=" (6 characters) up to the next quote, without decoding XML
        // escapes, so it suits names free of them.
        for (std::size_t at = all.find("name=\""); at != std::string::npos; at = all.find("name=\"", at + 1)) {
            const std::size_t end = all.find('"', at + 6);
            out += (out.empty() ? "" : ",") + all.substr(at + 6, end - at - 6);
        }
        return out;
    }
    VeskTest::CScratchDir dir;
};

TEST(SoundNameHash, IsMurmurHashTwoWithBigEndianBlocks)
{
    // Worked by hand from the algorithm: seed 0, length as the first value.
    EXPECT_EQ(CSoundNameRegistry::Hash(""), 1); // 0 becomes 1
    std::uint32_t h = 1; // "a": no block, a tail of one byte
    // A tail byte is mixed in by XOR and one multiplication; the two shifts with a multiplication
    // between them are the closing steps.
    h ^= 'a';
    h *= 0x5bd1e995u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    EXPECT_EQ(CSoundNameRegistry::Hash("a"), static_cast<std::int32_t>(h));
    // One block read with its first byte as the most significant.
    std::uint32_t k = 0x41424344u * 0x5bd1e995u;
    k ^= k >> 24;
    k *= 0x5bd1e995u;
    // The start value is the length, 4, multiplied once before the mixed block is added by XOR.
    std::uint32_t g = 4u * 0x5bd1e995u;
    g ^= k;
    g ^= g >> 13;
    g *= 0x5bd1e995u;
    g ^= g >> 15;
    EXPECT_EQ(CSoundNameRegistry::Hash("ABCD"), static_cast<std::int32_t>(g));
    EXPECT_NE(CSoundNameRegistry::Hash("ABCD"), CSoundNameRegistry::Hash("DCBA"));
}

TEST_F(SoundNames, KindsAndLearning)
{
    // Starts at 7, which is no kind, so a stored 0 can be told from an untouched variable.
    std::int32_t kind = 7;
    EXPECT_TRUE(CSoundNameRegistry::GetKind("Piano", kind));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(CSoundNameRegistry::GetKind("Samp Lib", kind));
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(CSoundNameRegistry::GetKind("piano", kind));
    EXPECT_FALSE(CSoundNameRegistry::GetKind("Program", kind));
    EXPECT_EQ(kind, 1); // left alone

    CSoundNameRegistry& registry = CSoundNameRegistry::Get();
    EXPECT_TRUE(registry.Contains(0, "Concert Grand")); // a factory name
    EXPECT_EQ(registry.GetName(1, CSoundNameRegistry::Hash("Strings")), "Strings");
    registry.AddName(1, "Warm Pad");
    registry.AddName(1, "Warm Pad");
    registry.AddName(0, "Warm Pad"); // the same text for the other kind is its own name
    registry.AddName(2, "Nowhere");
    registry.AddName(1, L"Ch\u00f6r");    // an 8-bit name
    registry.AddName(1, L"Note \u266a"); // no 8-bit form: never an instrument's name
    // The three are Warm Pad for kind 1, Warm Pad for kind 0 and the 8-bit name. The repeat, the
    // name for kind 2 and the one without an 8-bit form add nothing.
    EXPECT_EQ(registry.GetLearnedCount(), 3u);
    EXPECT_EQ(registry.GetName(1, CSoundNameRegistry::Hash("Warm Pad")), "Warm Pad");
    EXPECT_EQ(registry.GetName(1, CSoundNameRegistry::Hash("Ch\xf6r")), "Ch\xf6r");
    EXPECT_EQ(registry.GetName(1, 12345), "");
    EXPECT_EQ(registry.GetName(2, CSoundNameRegistry::Hash("Nowhere")), "");
    EXPECT_FALSE(registry.Contains(0, "Nowhere"));
}

TEST_F(SoundNames, EachRunWritesTheNewestFirstAfterWhatItRead)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root version=\"1\">\n"
              "  <entry map=\"1\" name=\"X\"/>\n  <entry map=\"0\" name=\"Y\"/>\n</root>\n");
    CSoundNameRegistry& registry = CSoundNameRegistry::Get();
    EXPECT_TRUE(registry.Contains(1, "X"));
    EXPECT_TRUE(registry.Contains(0, "Y"));
    registry.AddName(1, "A");
    registry.AddName(0, "B");
    registry.AddName(1, L"Ch\u00f6r"); // not 7-bit: not written
    Kestor::CAppExit::RunExitHooks();  // as at the program's end
    // X and Y came from the file, then A and B were learned, and the whole is written in reverse,
    // so later entries of the file count as newer than earlier ones. Get() below builds the
    // registry afresh from this file.
    EXPECT_EQ(Entries(), "B,A,Y,X");
    EXPECT_NE(ReadFile().find("<root version=\"1\">"), std::string::npos);
    EXPECT_NE(ReadFile().find("<entry map=\"0\" name=\"B\"/>"), std::string::npos);
    // The next start knows them all again.
    EXPECT_TRUE(CSoundNameRegistry::Get().Contains(1, "A"));
    EXPECT_TRUE(CSoundNameRegistry::Get().Contains(0, "Y"));
}

TEST_F(SoundNames, ANameWhoseHashIsAPianosIsWrittenAsAPiano)
{
    CSoundNameRegistry::Get().AddName(0, "Shared");
    CSoundNameRegistry::Get().AddName(1, "Shared");
    CSoundNameRegistry::Exit();
    // Both kinds give the same hash for the same text, and the file keeps one entry for it, under
    // map 0.
    EXPECT_EQ(ReadFile().find("map=\"1\""), std::string::npos);
    EXPECT_NE(ReadFile().find("<entry map=\"0\" name=\"Shared\"/>"), std::string::npos);
}

TEST_F(SoundNames, ReadingStopsAtTheFirstBadEntry)
{
    struct SCase {
        const char* body;
        const char* learned; // of "P", "Q", "R"
    };
    const std::string long129(129, 'n');
    // A version other than 1, or none, rejects the file whole. An entry with an unknown map,
    // without a map or without a name ends the reading, but what came before it stays learned. The
    // factory name Concert Grand does not stop it, and an element called other is read like an
    // entry.
    const SCase cases[] = {
        {"<root version=\"2\"><entry map=\"0\" name=\"P\"/></root>", ""},
        {"<root><entry map=\"0\" name=\"P\"/></root>", ""},
        {"<root version=\"x1\"><entry map=\"0\" name=\"P\"/></root>", ""},
        {"<root version=\"1\"><entry map=\"0\" name=\"P\"/><entry map=\"2\" name=\"Q\"/>"
         "<entry map=\"1\" name=\"R\"/></root>",
         "P"},
        {"<root version=\"1\"><entry map=\"1\" name=\"Q\"/><entry map=\"1\"/><entry map=\"1\" name=\"R\"/></root>", "Q"},
        {"<root version=\"1\"><entry name=\"P\"/><entry map=\"1\" name=\"R\"/></root>", ""},
        {"<root version=\"1\"><entry map=\"0\" name=\"Concert Grand\"/><other map=\"1\" name=\"R\"/></root>", "R"},
        {"not xml at all", ""},
    };
    for (const SCase& c : cases) {
        // Exit has to precede WriteFile: it may write the file itself, and the next Get() must
        // find this case's body.
        CSoundNameRegistry::Exit();
        WriteFile(c.body);
        CSoundNameRegistry& registry = CSoundNameRegistry::Get();
        std::string learned;
        for (const char* name : {"P", "Q", "R"})
            if (registry.Contains(0, name) || registry.Contains(1, name))
                learned += name;
        EXPECT_EQ(learned, c.learned) << c.body;
        std::filesystem::remove(File()); // the exit writes what was learned
    }
    CSoundNameRegistry::Exit();
    // A name of 129 characters is a bad entry as well: P before it is learned, R after it is not.
    WriteFile("<root version=\"1\"><entry map=\"1\" name=\"P\"/><entry map=\"1\" name=\"" + long129 +
              "\"/><entry map=\"1\" name=\"R\"/></root>");
    EXPECT_TRUE(CSoundNameRegistry::Get().Contains(1, "P"));
    EXPECT_FALSE(CSoundNameRegistry::Get().Contains(1, "R"));
}

TEST_F(SoundNames, AtMost16386EntriesAreReadAndWritten)
{
    std::string body = "<root version=\"1\">";
    for (int i = 0; i < 16400; ++i)
        body += "<entry map=\"1\" name=\"N" + std::to_string(i) + "\"/>";
    WriteFile(body + "</root>");
    CSoundNameRegistry& registry = CSoundNameRegistry::Get();
    // N0 to N16385 make 16386 entries; the remaining 14 of the 16400 are not read.
    EXPECT_EQ(registry.GetLearnedCount(), 16386u);
    EXPECT_TRUE(registry.Contains(1, "N16385"));
    EXPECT_FALSE(registry.Contains(1, "N16386"));
    // The limit does not stop learning: 16396 names are known after this loop, and writing newest
    // first leaves out the 10 oldest.
    for (int i = 0; i < 10; ++i)
        registry.AddName(1, wxString::Format("M%d", i));
    CSoundNameRegistry::Exit();
    const std::string entries = Entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), ',') + 1, 16386);
    EXPECT_EQ(entries.rfind("M9,M8", 0), 0u); // newest first; the oldest fall off the end
}

TEST_F(SoundNames, AReadOnlyFileIsLeftAsItIs)
{
    WriteFile("<root version=\"1\"><entry map=\"1\" name=\"Kept\"/></root>");
    std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
    CSoundNameRegistry::Get().AddName(1, "Lost");
    CSoundNameRegistry::Exit();
    // The file cannot be written, so the name learned in this run is given up and the old content
    // stays.
    EXPECT_EQ(Entries(), "Kept");
    // Made writable again so that the scratch folder can be removed.
    std::filesystem::permissions(File(), std::filesystem::perms::owner_all);
}

} // namespace
} // namespace FmTest
