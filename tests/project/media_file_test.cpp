/*
 * Tests CMediaFile: its defaults, how it finds a sample rate, the display name it derives from a
 * path, and its modified flag. Wave files written to a scratch directory give real rates to read,
 * while the name cases use made-up paths with a given rate. The last test follows one object
 * through edits, a copy and a comparison.
 */
#include <gtest/gtest.h>

#include "../audiofile/audio_fixtures.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "test_support.h"

using namespace Project;

TEST(MediaFile, NewMediaFileHasTheDefaults)
{
    // A media file built without a path has -1 as both id and sample rate, and starts out
    // unmodified.
    CMediaFile m;
    EXPECT_EQ(m.GetId(), -1);
    EXPECT_EQ(m.GetFullName(), "default");
    EXPECT_EQ(m.GetParam(AudioFileParam::kSampleRate).AsInt(), -1);
    EXPECT_TRUE(m.GetParam(AudioFileParam::kIsEnabled).AsBool());
    EXPECT_FALSE(m.IsModified());
    EXPECT_EQ(m.GetDisplayName(), "default");
    EXPECT_EQ(m.GetSizeText(), "0 KB");
}

TEST(MediaFile, ReadsTheSampleRateFromTheFile)
{
    VeskTest::CScratchDir dir;
    AudioFixtures::SWaveShape w44;
    AudioFixtures::SWaveShape w48;
    w48.rate = 48000;
    const wxString path44 = (dir / "Take 01.wav").string();
    const wxString path48 = (dir / "b.wav").string();
    AudioFixtures::WriteFile((dir / "Take 01.wav"), AudioFixtures::MakeWave(w44));
    AudioFixtures::WriteFile((dir / "b.wav"), AudioFixtures::MakeWave(w48));
    // Only the four-byte tag is written, with no size or format after it, so there is no rate to
    // find.
    AudioFixtures::WriteFile((dir / "broken.wav"), {'R', 'I', 'F', 'F'});

    CMediaFile m(path44);
    EXPECT_EQ(m.GetParam(AudioFileParam::kSampleRate).AsInt(), 44100);
    EXPECT_TRUE(m.IsModified());
    EXPECT_EQ(m.GetDisplayName(), "Take 01.wav");

    // A new path replaces the rate read from the old one: 44100 becomes 48000.
    m.SetFullName(path48);
    EXPECT_EQ(m.GetSampleRate(), 48000);
    // A file that cannot be read leaves the rate unknown, even after a known one.
    m.SetFullName((dir / "broken.wav").string());
    EXPECT_EQ(m.GetParam(AudioFileParam::kSampleRate).AsInt(), -1);
    EXPECT_EQ(m.GetSampleRate(), -1);

    CMediaFile missing((dir / "missing.wav").string());
    EXPECT_EQ(missing.GetSampleRate(), -1);
    // Asked again once the file exists, the rate is read.
    AudioFixtures::WriteFile((dir / "missing.wav"), AudioFixtures::MakeWave(w48));
    EXPECT_EQ(missing.GetSampleRate(), 48000);

    // A given rate: the file is not opened.
    CMediaFile given(path44, 96000);
    // The file at path44 holds 44100, so 96000 can only have come from the argument.
    EXPECT_EQ(given.GetSampleRate(), 96000);
}

TEST(MediaFile, DisplayNamesAndModification)
{
    struct SCase {
        const wchar_t* path;
        const char* display;
    };
    // Both slash styles separate folders, and extensions stay in the name. A single trailing dot
    // is dropped, so "a.." gives "a.", but a lone "." is kept. An empty path gives a placeholder,
    // while a path ending in a slash gives an empty name.
    for (SCase c : {SCase{L"C:\\Audio\\Take 01.wav", "Take 01.wav"}, SCase{L"/home/u/a.b.aif", "a.b.aif"},
                    SCase{L"", "Name Unknown"}, SCase{L"noext", "noext"}, SCase{L"/a/.hidden", ".hidden"},
                    SCase{L"/a/.hidden.wav", ".hidden.wav"}, SCase{L"/a/file.", "file"}, SCase{L"/a/a..", "a."},
                    SCase{L"/a/.", "."}, SCase{L"/a/..", "."}, SCase{L"/a/", ""}, SCase{L"x.WAV", "x.WAV"},
                    SCase{L"/a/b c/ .wav", " .wav"}}) {
        CMediaFile m(c.path, 44100);
        EXPECT_EQ(m.GetDisplayName(), c.display) << c.display;
    }

    CMediaFile m;
    m.SetId(3);
    EXPECT_EQ(m.GetId(), 3);
    m.SetModified(false);
    m.SetId(3); // the same id still marks it
    EXPECT_TRUE(m.IsModified());
    m.SetModified(false);
    // The Int32 tag does not match a Bool parameter, so the value is refused and the flag stays
    // clear.
    EXPECT_EQ(m.SetParam(AudioFileParam::kIsEnabled, ParamValue::Int32(0)), ParamSetResult::kInvalid);
    EXPECT_FALSE(m.IsModified());
    EXPECT_EQ(m.SetParam(AudioFileParam::kIsEnabled, ParamValue::Bool(false)), ParamSetResult::kSet);
    EXPECT_TRUE(m.IsModified());

    // A copy takes over the modified flag and the date, so copying does not count as a new edit.
    CMediaFile copy(m);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(copy.GetModifyDate(), m.GetModifyDate());
    std::vector<int> ids;
    copy.Diff(m, ids);
    EXPECT_TRUE(ids.empty());
    copy.SetParam(AudioFileParam::kFullName, ParamValue(L"x"));
    copy.Diff(m, ids);
    EXPECT_EQ(ids, std::vector<int>{AudioFileParam::kFullName});
}
