// Type tags, metadata records with their lazy CRC hook, and the stream error texts.
#include "kestor/filestream/meta_data.h"
#include "kestor/filestream/stream_errors.h"

#include <gtest/gtest.h>

using namespace Kestor::FileStream;

TEST(TypeTag, TextAndValueForms)
{
    struct SCase {
        uint32_t value;
        const char* text;
    };
    // The first character sits in the highest byte: 43 42 49 4E is "CBIN". A zero byte ends the
    // text, so 0x41420000 gives "AB" and 0x00414243 gives nothing, although its lower bytes are
    // letters.
    const SCase cases[] = {
        {0x4342494E, "CBIN"}, {0x41420000, "AB"}, {0x00414243, ""}, {0x76736D70, "vsmp"}, {0, ""},
    };
    for (const SCase& c : cases) {
        const CTag tag = CTag::FromInt(c.value);
        EXPECT_EQ(tag.ToString(), wxString(c.text)) << std::hex << c.value;
        EXPECT_EQ(CTag::IntToText(c.value), wxString(c.text));
        // Compared with the tag and not with c.value, because 0x00414243 and 0 share the empty
        // text and the text cannot bring the lost letters back.
        EXPECT_EQ(CTag(c.text).ToInt(), tag.ToInt());
    }
    EXPECT_EQ(CTag::FromInt(0x41420000).ToInt(), 0x41420000u);
    EXPECT_TRUE(CTag::FromInt(0x00414243).IsEmpty());
    EXPECT_EQ(CTag::TextToInt(L"CBIN"), 0x4342494Eu);
    // Only four characters count.
    EXPECT_EQ(CTag(wxString(L"vsmp34")), CTag(wxString(L"vsmp99")));
    EXPECT_EQ(CTag(wxString(L"vsmp34")).ToString(), L"vsmp");
    EXPECT_NE(CTag("vbp"), CTag("vklt"));
    // A default-constructed tag is the wildcard "*", which differs from the empty tag that a
    // default metadata record holds.
    EXPECT_TRUE(CTag().IsWildcard());
    EXPECT_EQ(CTag().ToString(), L"*");
    EXPECT_TRUE(CTag(wxString(L"\u0434x")).IsEmpty()); // not 8-bit
}

namespace {

// Delivers a fixed CRC and counts the requests, which lets the test tell a remembered value from
// one computed again.
class CCountingHook : public CMetaData::ILazyCRC {
public:
    explicit CCountingHook(uint32_t value) : m_value(value) {}
    int32_t ComputeCRC(uint32_t& crc) override
    {
        ++calls;
        crc = m_value;
        return 0;
    }
    int calls = 0;

private:
    uint32_t m_value;
};

} // namespace

TEST(MetaData, DefaultsHookAndReset)
{
    CMetaData meta;
    EXPECT_EQ(meta.GetBank(), -1);
    EXPECT_EQ(meta.GetLocation(), -1);
    EXPECT_EQ(meta.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(meta.GetVersion(), -1);
    EXPECT_EQ(meta.GetCategory(), -1);
    EXPECT_TRUE(meta.GetTypeTag().IsEmpty());
    EXPECT_EQ(meta.GetDateTime(), CMetaData::NO_DATE);
    EXPECT_EQ(meta.GetCRC(), CMetaData::NO_CRC);
    EXPECT_EQ(meta.GetCRC(), CMetaData::NO_CRC);
    EXPECT_EQ(meta.GetCRCHook(), &CDummyHook::Get());

    CCountingHook hook(77);
    meta.SetCRCHook(&hook);
    EXPECT_EQ(meta.GetCRC(), 77u);
    EXPECT_EQ(meta.GetCRC(), 77u);
    // Two GetCRC calls cost one computation: the 77 from the first call is kept in the record and
    // answers the second.
    EXPECT_EQ(hook.calls, 1);
    const CMetaData copy(meta);
    // A copied record points at the same hook object, not at a clone of it.
    EXPECT_EQ(copy.GetCRCHook(), &hook);

    // A hook delivering "not computed" is asked every time.
    CCountingHook none(CMetaData::NO_CRC);
    CMetaData other;
    other.SetCRCHook(&none);
    other.GetCRC();
    other.GetCRC();
    EXPECT_EQ(none.calls, 2);

    // Setting null puts the shared dummy hook back, so GetCRCHook still returns an object. The
    // count staying at 2 shows that the former hook is no longer asked.
    other.SetCRCHook(nullptr);
    EXPECT_EQ(other.GetCRC(), CMetaData::NO_CRC);
    EXPECT_EQ(other.GetCRCHook(), &CDummyHook::Get());
    EXPECT_EQ(none.calls, 2);

    // Every argument differs from its default, so the checks below can tell what Reset clears from
    // what it keeps. Bank 3 and location 4 survive, while name, CRC, size, version, date and tag
    // are cleared.
    CMetaData full(3, 4, L"Piano", 5, 6, CTag("vklt"), 7, 8, 9);
    full.Reset();
    EXPECT_EQ(full.GetBank(), 3);
    EXPECT_EQ(full.GetLocation(), 4);
    EXPECT_EQ(full.GetName(), L"");
    EXPECT_EQ(full.GetCRC(), CMetaData::NO_CRC);
    EXPECT_EQ(full.GetSize(), 0xFFFFFFFFu);
    EXPECT_EQ(full.GetVersion(), -1);
    EXPECT_EQ(full.GetDateTime(), 0);
    EXPECT_TRUE(full.GetTypeTag().IsEmpty());
}

TEST(StreamErrors, Texts)
{
    // Codes 12 and 19 have the same text, so a message alone does not identify its code. The plain
    // stream tests meet 14 when reading past the end and 15 when opening a file that is not there.
    const std::pair<uint32_t, const wchar_t*> cases[] = {
        {0, L"Success"},
        {1, L"Error"},
        {2, L"Header error"},
        {3, L"Checksum error (File seems broken)"},
        {5, L"File error"},
        {6, L"Internal error"},
        {7, L"Tag error"},
        {8, L"Unsupported version"},
        {11, L"Stream read error"},
        {12, L"Undefined error"},
        {14, L"Stream EOF error"},
        {15, L"Stream error"},
        {17, L"File is too small"},
        {18, L"Stream type error"},
        {19, L"Undefined error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(StreamErrorText(code), wxString(text)) << code;
}
