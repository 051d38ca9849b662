// The file operations behind the instrument models' backup conversions, on
// real container files, and the conversions themselves.
#include "file_bytes.h"
#include "test_support.h"

#include "kestor/filestream/backup_tools.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/models_brom.h"

#include <gtest/gtest.h>

using namespace Kestor::FileStream;
using namespace FileStreamTest;
namespace Util = Kestor::FileManager::Util;
namespace fs = std::filesystem;

namespace {

Kestor::Product::SCaps Caps(int32_t productId, uint32_t os, uint32_t build, uint32_t fileTransfer)
{
    Kestor::Product::SCaps caps;
    caps.productId = productId;
    caps.osVersion = os;
    caps.buildNumber = build;
    caps.fileTransferVersion = fileTransfer;
    return caps;
}

// A program or piano file as the instrument writes it: a CBIN file around a
// CVBP payload whose type word (block byte 2) is given.
void WriteInstrumentFile(const fs::path& path, uint16_t bank, uint16_t location, uint8_t typeWord = 1)
{
    WriteFile(path, MakeCBIN(1, "vklt", bank, location, 0, 430, MakeCVBP(0x0440, 0x0440, typeWord, 3, 1)));
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(BackupTools, LocationTypeWordAndRewrite)
{
    VeskTest::CScratchDir dir;
    const Bytes cvbp = MakeCVBP(0x0440, 0x0440, 3, 3, 1);
    WriteFile(dir / "w.vbp", MakeCBIN(1, "vbp", 7, 4, 12, 430, cvbp));
    WriteFile(dir / "plain.vbp", Pattern(200));

    int32_t bank = 0, location = 0;
    ASSERT_TRUE(Util::GetLocation(Wx(dir / "w.vbp"), bank, location));
    EXPECT_EQ(bank, 3); // a "vbp" container takes its bank from the CVBP block
    EXPECT_EQ(location, 4);
    uint32_t type = 0;
    ASSERT_TRUE(Util::GetStreamType(Wx(dir / "w.vbp"), type));
    EXPECT_EQ(type, 3u);
    EXPECT_FALSE(Util::GetStreamType(Wx(dir / "plain.vbp"), type));
    EXPECT_FALSE(Util::GetStreamType(Wx(dir / "none.vbp"), type));
    EXPECT_FALSE(Util::GetLocation(Wx(dir / "none.vbp"), bank, location));

    // Same bank and location: nothing is written.
    const auto before = fs::last_write_time(dir / "w.vbp");
    EXPECT_EQ(Util::CreateTempCopy(Wx(dir / "w.vbp"), 3, 4), 0u);
    EXPECT_EQ(fs::last_write_time(dir / "w.vbp"), before);

    ASSERT_EQ(Util::CreateTempCopy(Wx(dir / "w.vbp"), 2, 9), 0u);
    const Bytes rewritten = ReadFile(dir / "w.vbp");
    EXPECT_EQ(LE16(rewritten, 12), 2);
    EXPECT_EQ(LE16(rewritten, 14), 9);
    EXPECT_EQ(LE32(rewritten, 16), 12u);
    EXPECT_EQ(LE32(rewritten, 20), 430u);
    EXPECT_EQ(Bytes(rewritten.begin() + 44, rewritten.end()), cvbp);
    CMetaData meta;
    CBINFileInputStream check(Wx(dir / "w.vbp"), &meta, 0);
    EXPECT_EQ(check.GetError(), 0u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"plain.vbp", "w.vbp"}));

    // A plain file becomes the payload of a new container.
    ASSERT_EQ(Util::CreateTempCopy(Wx(dir / "plain.vbp"), 1, 1), 0u);
    const Bytes wrapped = ReadFile(dir / "plain.vbp");
    EXPECT_EQ(Bytes(wrapped.begin() + 44, wrapped.end()), Pattern(200));

    // A damaged container is refused and left as it was.
    Bytes damaged = MakeCBIN(1, "vklt", 1, 1, 0, 0, Pattern(300));
    damaged[60] ^= 1;
    WriteFile(dir / "d.vklt", damaged);
    EXPECT_EQ(Util::CreateTempCopy(Wx(dir / "d.vklt"), 5, 5), 3u);
    EXPECT_EQ(ReadFile(dir / "d.vklt"), damaged);
}

TEST(BackupTools, NamesMadeUnique)
{
    VeskTest::CScratchDir dir;
    fs::create_directories(dir / "Program" / "Sub");
    WriteFile(dir / "Program" / "Strings.vsmp", Bytes{1});
    WriteFile(dir / "Program" / "Strings#1.vsmp", Bytes{2});
    WriteFile(dir / "Program" / "Sub" / "Pad#3.vklt", Bytes{3});
    WriteFile(dir / "Program" / "Bass.vklt", Bytes{4});
    WriteFile(dir / "Program" / "Sub" / "Bass.vklt", Bytes{5});
    ASSERT_TRUE(Util::MakeNamesUnique(Wx(dir.Path()), L"Program"));
    // Files are walked by name; a name with '#' takes a number even when its stripped form is free.
    EXPECT_EQ(Names(dir / "Program"), (std::vector<std::string>{"Bass.vklt", "Strings 2.vsmp", "Strings.vsmp",
                                                                "Sub/Bass 2.vklt", "Sub/Pad 2.vklt"}));
    EXPECT_TRUE(Util::MakeNamesUnique(Wx(dir.Path()), L"Missing"));

    // Over a list of names instead of a folder: only the listed names are
    // walked and given new ones, and the list follows them (in name order).
    std::vector<wxString> listed = {L"B/Strings.vsmp", L"A/Strings.vsmp", L"A/Pad#2.vklt"};
    std::vector<std::pair<wxString, wxString>> renames;
    ASSERT_TRUE(Util::MakeNamesUnique(listed, [&](const wxString& from, const wxString& to) {
        renames.emplace_back(from, to);
        return true;
    }));
    EXPECT_EQ(renames, (std::vector<std::pair<wxString, wxString>>{
                           {L"A/Pad#2.vklt", L"A/Pad 2.vklt"}, {L"B/Strings.vsmp", L"B/Strings 2.vsmp"}}));
    EXPECT_EQ(listed, (std::vector<wxString>{L"A/Pad 2.vklt", L"B/Strings 2.vsmp", L"A/Strings.vsmp"}));
    // A rename that fails stops the walk.
    std::vector<wxString> twice = {L"A/Bass.vklt", L"B/Bass.vklt"};
    EXPECT_FALSE(Util::MakeNamesUnique(twice, [](const wxString&, const wxString&) { return false; }));

    EXPECT_EQ(Util::StripNameSuffix(L"Strings#2"), L"Strings");
    EXPECT_EQ(Util::StripNameSuffix(L"A#1#2"), L"A#1");
    EXPECT_EQ(Util::StripNameSuffix(L"Strings#2.vklt"), L"Strings.vklt");
    EXPECT_EQ(Util::StripNameSuffix(L"Plain"), L"Plain");
}

TEST(BackupConversion, BromTwoMovesWurlitzerPianosInRealFiles)
{
    VeskTest::CScratchDir dir;
    const fs::path ePiano1 = dir / "Piano" / "EPiano1";
    const fs::path ePiano2 = dir / "Piano" / "EPiano2";
    fs::create_directories(ePiano1);
    fs::create_directories(ePiano2);
    WriteFile(ePiano1 / "e0.vklt", MakeCBIN(1, "vkpf", 2, 0, 0, 0, Pattern(50)));
    WriteFile(ePiano1 / "e1.vklt", MakeCBIN(1, "vkpf", 2, 1, 0, 0, Pattern(50)));
    WriteInstrumentFile(ePiano2 / "wurli.vklt", 1, 4, 3);
    WriteInstrumentFile(ePiano2 / "rhodes.vklt", 1, 5, 1);

    Kestor::Product::CBrom2 brom2(Caps(33, 300, 900, 7));
    brom2.SetContentVersion(1);
    ASSERT_EQ(brom2.CheckBackupContentVersion(0, Wx(dir.Path()), 0), 0u) << brom2.GetCheckMessage();
    const Bytes wurli = ReadFile(ePiano2 / "wurli.vklt");
    EXPECT_EQ(LE16(wurli, 12), 2);
    EXPECT_EQ(LE16(wurli, 14), 2);
    const Bytes rhodes = ReadFile(ePiano2 / "rhodes.vklt");
    EXPECT_EQ(LE16(rhodes, 14), 5);

    // A plain file in EPiano2 has no type word.
    WriteFile(ePiano2 / "plain.vklt", Pattern(30));
    EXPECT_EQ(brom2.CheckBackupContentVersion(0, Wx(dir.Path()), 0), 2u);
    EXPECT_EQ(brom2.GetCheckMessage(),
              L"An error ocurred while converting backup archive: Unable to get main type for file.");
}

TEST(BackupConversion, BromThreeRebanksRealProgramFiles)
{
    VeskTest::CScratchDir dir;
    fs::create_directories(dir / "Program" / "Bank A");
    fs::create_directories(dir / "Program" / "Bank B");
    WriteFile(dir / "Program" / "Bank A" / "p0.vb3f", MakeCBIN(0, "vb3f", 0, 0, 0, 0, Pattern(20)));
    WriteFile(dir / "Program" / "Bank B" / "p30.vb3f", MakeCBIN(1, "vb3f", 1, 30, 0, 0, Pattern(80)));

    Kestor::Product::CBrom3 brom3(Caps(38, 254, 2000, 0));
    brom3.SetContentVersion(5);
    ASSERT_EQ(brom3.CheckBackupContentVersion(0, Wx(dir.Path()), 4), 0u) << brom3.GetCheckMessage();
    EXPECT_EQ(Names(dir / "Program"), (std::vector<std::string>{"Bank A/p0.vb3f", "Bank D/p30.vb3f"}));
    const Bytes moved = ReadFile(dir / "Program" / "Bank D" / "p30.vb3f");
    EXPECT_EQ(LE16(moved, 12), 3);
    EXPECT_EQ(LE16(moved, 14), 5);
    EXPECT_EQ(Bytes(moved.begin() + 44, moved.end()), Pattern(80));

    // Content version 3 to 4 makes the program, synth and song names unique.
    fs::create_directories(dir / "v3" / "Synth");
    WriteFile(dir / "v3" / "Synth" / "Lead.vb3s", Bytes{1});
    WriteFile(dir / "v3" / "Synth" / "Lead#4.vb3s", Bytes{2});
    brom3.SetContentVersion(4);
    ASSERT_EQ(brom3.CheckBackupContentVersion(0, Wx(dir / "v3"), 3), 0u) << brom3.GetCheckMessage();
    EXPECT_EQ(Names(dir / "v3"), (std::vector<std::string>{"Synth/Lead 2.vb3s", "Synth/Lead.vb3s"}));
}
