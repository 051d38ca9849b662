/*
 * Pins the exact texts of shared constants and the edge cases of two string helpers, mostly
 * through tables of input and expected output. The decoding tests tie Utf8ToWide to IsUtf8: input
 * that decodes to replacement characters because it is malformed must also be rejected as UTF-8.
 */
#include "kestor/base/constants.h"
#include "kestor/base/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SharedConstants, HaveTheProgramsTexts)
{
    const wchar_t* extensions[] = {EXT_VPDL, EXT_VPIP, EXT_VKLT, EXT_VSMP3, EXT_VSMP4, EXT_VSMP, EXT_VBP};
    const wchar_t* expected[] = {L"vpdl", L"vpip", L"vklt", L"vsmp3", L"vsmp4", L"vsmp", L"vbp"};
    for (std::size_t i = 0; i < std::size(extensions); ++i)
        EXPECT_STREQ(expected[i], extensions[i]);
    EXPECT_STREQ(L"Instrument", DEFAULT_INSTRUMENT_NAME);
    EXPECT_STREQ(L"Piano", PARTITION_PIANO);
    EXPECT_STREQ(L"Samp Lib", PARTITION_SAMP_LIB);
    EXPECT_STREQ(L"__no_msg__", NO_MSG);
    // Compared as raw bytes, because a string comparison would end at the first zero byte.
    EXPECT_EQ(0, std::memcmp(EMPTY_TYPE_TAG, "\0\0\0\0\0", 5));
}

TEST(CapitalizeWords, UpperCasesOnlyAfterASingleSpace)
{
    struct Case { const wchar_t* in; const wchar_t* out; };
    // Letters that are not raised keep their case, so "eLECTRIC" becomes "ELECTRIC". In "9 lives"
    // the digit takes the initial flag and the space sets it again for the "l".
    const Case cases[] = {
        {L"samp lib", L"Samp Lib"},
        {L"piano", L"Piano"},
        {L"eLECTRIC piano", L"ELECTRIC Piano"},
        {L" piano", L" piano"},          // the leading space uses up the flag
        {L"grand  piano", L"Grand  piano"},  // second space consumes the flag
        {L"\u00e9cho room", L"\u00e9cho Room"},  // accented letters stay
        {L"tab\tpiano", L"Tab\tpiano"},
        {L"", L""},
        {L"9 lives", L"9 Lives"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString(c.out), CapitalizeWords(c.in)) << wxString(c.in);
}

TEST(Utf8ToWide, DecodesOneWideCharacterPerCodePoint)
{
    // The literal is split before the "e", which would otherwise be read as another digit of the
    // hex escape.
    EXPECT_EQ(L"Gr\u00fc\u00dfe", Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(L"\u20ac", Utf8ToWide("\xE2\x82\xAC"));
    // Expecting one element for a code point above U+FFFF requires a wchar_t wider than 16 bits.
    EXPECT_EQ(std::wstring(1, wchar_t(0x1F3B9)), Utf8ToWide("\xF0\x9F\x8E\xB9"));
    EXPECT_EQ(L"", Utf8ToWide(static_cast<const char*>(nullptr)));
    EXPECT_EQ(std::wstring(L"a\0b", 3), Utf8ToWide(std::string_view("a\0b", 3)));
}

TEST(Utf8ToWide, MalformedInputBecomesReplacementCharacters)
{
    struct Case { std::string in; std::wstring out; };
    // A sequence cut short gives one replacement for the part that was still valid: E2 82 gives
    // one. Bytes that cannot begin a valid sequence count singly: E0 80 AF gives three, since 80
    // may not follow E0.
    const Case cases[] = {
        {"\x80", L"\uFFFD"},                       // lone continuation byte
        {"a\xC3", L"a\uFFFD"},                     // truncated at the end
        {"\xC3" "a", L"\uFFFD" "a"},               // continuation missing
        {"\xC0\xAF", L"\uFFFD\uFFFD"},             // overlong two-byte form
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},   // overlong three-byte form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},   // UTF-16 surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", L"\uFFFD"},                   // truncated three-byte form
        {"\xFF\xFE", L"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, Utf8ToWide(c.in));
        EXPECT_FALSE(IsUtf8(c.in)) << c.in;
    }
    // EF BF BD is a properly encoded U+FFFD, so validity cannot be judged by finding that
    // character in the output. ED 9F BF and EE 80 80 are the neighbours of the surrogate range,
    // and F4 8F BF BF is U+10FFFF, the highest code point.
    for (const char* valid : {"", "plain", "Gr\xC3\xBC\xC3\x9F" "e", "\xEF\xBF\xBD", "\xED\x9F\xBF",
                              "\xEE\x80\x80", "\xF4\x8F\xBF\xBF", "\xF0\x9F\x8E\xB9"})
        EXPECT_TRUE(IsUtf8(valid)) << valid;
}
