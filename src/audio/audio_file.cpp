/*
 * Serves one media file's frames out of a shared media buffer, in sequence or as minima, maxima
 * and peaks over a range. Begin sets the channel selection and the position; Read and Advance work
 * from that position and move it on, even when they report kReadUnusable. Read loads the pages of
 * each chunk just before it takes frames from them. A list of registered clear functions lets
 * ClearAudioCaches empty caches this code otherwise knows nothing about.
 */
#include "audio/audio_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/vector_base.h"
#include "project/media_file.h"

namespace VAudio {

namespace {

constexpr int kChunkFrames = 4096;

std::vector<void (*)()>& Clearers()
{
    // Built on the first call, so a cache can register during static initialisation whatever order
    // the source files start in.
    static std::vector<void (*)()> list;
    return list;
}

} // namespace

void RegisterAudioCache(void (*clear)())
{
    auto& list = Clearers();
    if (std::find(list.begin(), list.end(), clear) == list.end())
        list.push_back(clear);
}

void ClearAudioCaches()
{
    // A clear function must not register another cache: growing the list here would invalidate the
    // loop's iterators.
    for (auto clear : Clearers())
        clear();
    ClearMediaBuffers();
}

CAFile::CAFile(const Project::CMediaFile& media) : m_mediaId(media.GetId())
{
    Open(media.GetFullName());
}

CAFile::CAFile(const wxString& path)
{
    Open(path);
}

void CAFile::Open(const wxString& path)
{
    // Nothing is loaded here: every read loads the pages it needs.
    const int none[2] = {0, 0};
    m_buffer = CMediaBufferRef(GetMediaBuffer(path, none));
    m_valid = m_buffer->GetStatus() == kMediaUsable;
    // Otherwise the channel and frame counts stay 0, and GetEndFrame returns 0 too.
    if (m_valid) {
        m_channels = m_buffer->GetChannels();
        m_frames = static_cast<int>(m_buffer->GetFileFrames());
    }
}

double CAFile::GetRate() const
{
    return m_buffer ? static_cast<double>(m_buffer->GetRate()) : 0.0;
}

int CAFile::ToFrame(double sourcePosition) const
{
    return ClampToInt(sourcePosition);
}

int CAFile::Begin(int channel, int frame)
{
    m_selection = SelectionOf(channel);
    m_position = frame;
    m_fraction = 0.0;
    return m_selection;
}

int CAFile::Read(int count, float* out)
{
    if (count <= 0)
        return kReadOk;
    const int values = ValuesOf(m_selection);
    const int64_t start = m_position;
    // Moved before the early returns below, so a failed read still uses up its count. The 64-bit
    // sum is clamped to the int range.
    m_position = static_cast<int>(std::clamp<int64_t>(start + count, INT32_MIN, INT32_MAX));
    // A mono file has no second channel: `out` stays untouched, whereas the unusable file below
    // gives silence.
    if (m_selection == kSelectSecond && m_channels == 1)
        return kReadUnusable;
    if (!m_valid) {
        std::fill(out, out + static_cast<int64_t>(count) * values, 0.0f);
        return kReadUnusable;
    }
    if (values == 0)
        return kReadOk;
    float pairs[2 * kChunkFrames];
    const int channel = m_selection == kSelectSecond ? 1 : 0;
    for (int64_t f = start; f < start + count;) {
        const int n = static_cast<int>(std::min<int64_t>(kChunkFrames, start + count - f));
        // Frames before 0 and from the frame count on are silent.
        const int64_t lo = std::clamp<int64_t>(0, f, f + n);
        // With start -100, count 300 and 150 frames in the file, lo is 0 and hi is 150: 100 silent
        // frames, 150 read ones, then 50 silent ones.
        const int64_t hi = std::clamp<int64_t>(m_frames, lo, f + n);
        std::fill(pairs, pairs + 2 * n, 0.0f);
        if (hi > lo) {
            LoadMedia(m_buffer.Get(), static_cast<int>(lo), static_cast<int>(hi));
            m_buffer->ReadStereo(static_cast<int>(lo), static_cast<int>(hi - lo), pairs + 2 * (lo - f));
        }
        if (values == 2) {
            std::copy(pairs, pairs + 2 * n, out);
            out += 2 * n;
        } else {
            for (int i = 0; i < n; ++i)
                *out++ = pairs[2 * i + channel];
        }
        f += n;
    }
    return kReadOk;
}

int CAFile::GetMinMax(const int range[2], float* mins, float* maxs)
{
    if (!m_buffer) {
        mins[0] = mins[1] = 2.0f;
        maxs[0] = maxs[1] = -2.0f;
        return kReadOk;
    }
    mins[0] = mins[1] = 2.0f;
    maxs[0] = maxs[1] = -2.0f;
    ScanMinMax(m_buffer.Get(), range[0], range[1], mins, maxs);
    return kReadOk;
}

int CAFile::Advance(double frames, float* mins, float* maxs)
{
    // The fraction carries over to the next call: two steps of 2.5 frames cover 2 frames and then
    // 3.
    const double total = m_fraction + frames;
    const double whole = std::floor(total);
    m_fraction = total - whole;
    const int64_t from = m_position;
    const int64_t to = from + ClampToInt(whole);
    m_position = static_cast<int>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX));
    // A range that only partly leaves the file is refused as a whole.
    if (!m_buffer || from < 0 || to > m_frames) {
        for (int c = 0; c < std::max(m_channels, 1); ++c)
            mins[c] = maxs[c] = 0.0f;
        return kReadUnusable;
    }
    const int range[2] = {static_cast<int>(from), static_cast<int>(to)};
    return GetMinMax(range, mins, maxs);
}

float CAFile::GetPeakOfRange(const int range[2])
{
    float mins[2];
    float maxs[2];
    // The qualified call stays with this class's version even when a derived class overrides
    // GetMinMax.
    CAFile::GetMinMax(range, mins, maxs);
    float peak = 0.0f;
    for (int c = 0; c < std::max(m_channels, 1); ++c)
        peak = std::max({peak, std::abs(mins[c]), std::abs(maxs[c])});
    return peak;
}

float CAFile::GetPeak()
{
    if (!m_peakValid) {
        const int range[2] = {0, m_frames};
        m_peak = GetPeakOfRange(range);
        m_peakValid = true;
    }
    return m_peak;
}

} // namespace VAudio
