// The folder the import benchmarks read: 88 one-second stereo 48 kHz 24-bit
// WAV files, one plucked note per key from A0 to C8 over noise at -70 dB,
// written once per process into a private temporary folder that is removed
// at exit.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/string.h>

#include "import_fixtures.h"

namespace ImportBench {

inline constexpr int kFiles = 88;
inline constexpr int kRate = 48000;
inline constexpr int kChannels = 2;
inline constexpr int kBits = 24;
inline constexpr double kSecondsPerFile = 1.0;

class CBenchFolder {
public:
    CBenchFolder()
    {
        m_dir = std::filesystem::temp_directory_path() / ("vesk_import_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        for (int i = 0; i < kFiles; ++i) {
            const int key = 21 + i; // A0 .. C8
            ImportFixtures::SPlucks p;
            p.rate = kRate;
            p.channels = kChannels;
            p.count = 1;
            p.gapSeconds = 0.1;
            p.noteSeconds = kSecondsPerFile - 2 * p.gapSeconds;
            p.firstHz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            const auto path = m_dir / ("Pluck " + std::to_string(key) + ".wav");
            ImportFixtures::WriteWav(path, kRate, kChannels, kBits, ImportFixtures::MakePlucks(p));
            m_paths.push_back(wxString::FromUTF8(path.string()));
        }
    }
    ~CBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    CBenchFolder(const CBenchFolder&) = delete;
    CBenchFolder& operator=(const CBenchFolder&) = delete;

    const std::vector<wxString>& Paths() const { return m_paths; }
    wxString Folder() const { return wxString::FromUTF8(m_dir.string()); }

private:
    std::filesystem::path m_dir;
    std::vector<wxString> m_paths;
};

// The one folder of the process.
inline const CBenchFolder& Folder()
{
    static const CBenchFolder folder;
    return folder;
}

// Files per second and seconds of audio per second over every iteration.
template <class TState> void SetFolderCounters(TState& state)
{
    state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime"] =
        benchmark::Counter(kFiles * kSecondsPerFile, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace ImportBench
