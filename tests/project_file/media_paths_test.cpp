#include <gtest/gtest.h>

#include "project/file/media_paths.h"

using namespace Project;

TEST(ProjectFileMediaPaths, WrittenRelativeToTheProjectFolder)
{
    struct SCase {
        const wchar_t* full;
        const wchar_t* folder;
        const wchar_t* stored;
    };
    const SCase cases[] = {
        {L"/p/Media/kick.wav", L"/p", L"Media/kick.wav"},
        {L"/p/Media/kick.wav", L"/p/", L"Media/kick.wav"},
        {L"/p/kick.wav", L"/p", L"kick.wav"},
        {L"/shared/pad.aif", L"/p/q", L"../../shared/pad.aif"},
        {L"/p/./Media/../Media/a=b.wav", L"/p", L"Media/a=b.wav"},
        {L"relative/x.wav", L"/p", L"relative/x.wav"},
        {L"", L"/p", L""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MediaPathToFile(c.full, c.folder), wxString(c.stored)) << wxString(c.full);
}

TEST(ProjectFileMediaPaths, ReadAgainstTheProjectFolder)
{
    struct SCase {
        const wchar_t* stored;
        const wchar_t* folder;
        const wchar_t* full;
    };
    const SCase cases[] = {
        {L"Media/kick.wav", L"/p", L"/p/Media/kick.wav"},
        {L"Media\\kick.wav", L"/p", L"/p/Media/kick.wav"},
        {L"..\\shared\\pad.aif", L"/p/q", L"/p/shared/pad.aif"},
        {L"./a/../b.wav", L"/p", L"/p/b.wav"},
        {L"/abs/c.wav", L"/p", L"/abs/c.wav"},
        {L"../../../../x.wav", L"/p", L"/x.wav"},
        {L"", L"/p", L""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MediaPathFromFile(c.stored, c.folder), wxString(c.full)) << wxString(c.stored);
}
