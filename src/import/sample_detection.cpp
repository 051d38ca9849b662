/*
 * Turns the samples of an open audio file into import candidates by walking it in short blocks and
 * comparing magnitudes with levels derived from the file's bit depth. detectSoundRegions and
 * segmentByLevel are two separate ways to find start and stop; segmentByLevel passes its own finds
 * through refineStops before appending them. finalizeBounds belongs after either, since it derives
 * begin and end from the start and stop of neighbouring candidates and so expects them in file
 * order. Each pass that reads samples builds its own CBlockReader, so no reading state outlives a
 * call.
 */
#include "import/sample_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kestor/audiofile/audio_file_reader.h"

namespace Detection {

int64_t FullScale(int32_t bitsPerSample)
{
    if (bitsPerSample <= 0)
        return 0;
    // The shift is done in 64 bits because 32-bit samples give 2^31, one more than an int32_t
    // holds; 16 bits give 1 << 15 = 32768.
    return int64_t{1} << (std::min(bitsPerSample, 32) - 1);
}

int64_t LevelOfDb(double db, int64_t fullScale)
{
    // The cast truncates, so low levels vanish in shallow files: -65 dB of 32768 is 18.4 and
    // becomes 18, but of 128 (8 bits) it is 0.07 and becomes 0.
    return static_cast<int64_t>(std::pow(10.0, db / 20.0) * static_cast<double>(fullScale));
}

int64_t BlockPeak(const int32_t* samples, int64_t frames, int32_t channels)
{
    int32_t lowest = 0;
    int32_t highest = 0;
    const int64_t count = frames * channels;
    for (int64_t i = 0; i < count; ++i) {
        lowest = std::min(lowest, samples[i]);
        highest = std::max(highest, samples[i]);
    }
    // Widened before the negation, because the most negative 32-bit sample has no positive
    // counterpart in int32_t. A block without frames yields 0, so reads past the end count as
    // silence.
    return std::max(-static_cast<int64_t>(lowest), static_cast<int64_t>(highest));
}

// For 16 bits (full scale 32768) the three levels come out as 29204, 18 and 5.
SSegmentLevels::SSegmentLevels(int64_t fullScale)
    : maxLevel(LevelOfDb(-1.0, fullScale)), minLevel(LevelOfDb(-65.0, fullScale)),
      floorLevel(LevelOfDb(-75.0, fullScale))
{
}

} // namespace Detection

namespace {

using Detection::FullScale;
using Detection::LevelOfDb;

int64_t Magnitude(int32_t sample)
{
    return std::abs(static_cast<int64_t>(sample));
}

// Reads a file in blocks of a fixed length into one buffer. Blocks are
// numbered from 0 to frames / length + 1, so the last one or two reads find
// no frames; a block's position never lies past the end of the file.
class CBlockReader {
public:
    CBlockReader(CAudioFileReader& reader, double seconds)
        : m_reader(reader), m_frames(reader.GetFrameCount()), m_channels(reader.GetChannels())
    {
        // At 44100 Hz, 0.0125 s is 551.25 and gives blocks of 551 frames. The minimum of 1 keeps
        // LastBlock from dividing by 0 at a very low or zero rate.
        m_length = std::max<int64_t>(1, static_cast<int64_t>(reader.GetSampleRate() * seconds));
        // The constructor runs before IsUsable can be asked, so a channel count of 0 or below must
        // still give a valid buffer size.
        m_buffer.resize(static_cast<size_t>(m_length * std::max(m_channels, 1)));
    }

    bool IsUsable() const { return m_reader.IsValid() && m_channels > 0 && m_reader.GetSampleRate() > 0; }
    int64_t Length() const { return m_length; }
    int64_t Frames() const { return m_frames; }
    int32_t Channels() const { return m_channels; }
    // With blocks of 551 frames, a file of 1000 gives 2: blocks 0 and 1 hold 551 and 449 frames,
    // block 2 none.
    int64_t LastBlock() const { return m_frames / m_length + 1; }
    const int32_t* Data() const { return m_buffer.data(); }

    // Reads block b; returns the frames read (0 past the end).
    int64_t Read(int64_t b)
    {
        m_position = std::min(b * m_length, m_frames);
        return Read(m_position, m_length);
    }
    // Reads count frames (at most a block) from a frame.
    int64_t Read(int64_t frame, int64_t count)
    {
        m_position = frame;
        // The buffer keeps the samples of the previous read here, so callers must look at no more
        // frames than the returned count.
        if (frame >= m_frames || count <= 0)
            return 0;
        return m_reader.ReadIntFramesAt(frame, m_buffer.data(), std::min(count, m_length));
    }
    int64_t Position() const { return m_position; }

private:
    CAudioFileReader& m_reader;
    int64_t m_frames;
    int32_t m_channels;
    int64_t m_length = 1;
    int64_t m_position = 0;
    std::vector<int32_t> m_buffer;
};

} // namespace

int64_t firstFrameAbove(const int32_t* samples, int64_t frames, int32_t channels, int64_t level)
{
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            if (Magnitude(samples[f * channels + c]) > level)
                return f;
    return 0;
}

void detectSoundRegions(CAudioFileReader& reader, const ImportSettings& settings, bool single,
                        std::vector<ImportCandidate>& candidates)
{
    CBlockReader blocks(reader, 0.0125);
    if (!blocks.IsUsable())
        return;
    const int64_t frames = blocks.Frames();
    const int32_t channels = blocks.Channels();
    const int64_t loudLevel = LevelOfDb(settings.thresholdDb, FullScale(reader.GetBitsPerSample()));
    // Half the threshold, about 6 dB lower, forms a second level: only a loud block opens a
    // region, but a medium one is enough not to count as quiet.
    const int64_t mediumLevel = loudLevel / 2;
    const size_t first = candidates.size();

    bool inRegion = false;
    int quietCount = 0;
    int64_t start = 0;
    int64_t end = 0;
    const int64_t last = blocks.LastBlock();
    for (int64_t b = 0; b <= last; ++b) {
        const int64_t n = blocks.Read(b);
        const int64_t pos = blocks.Position();
        const int32_t* data = blocks.Data();
        bool loud = false;
        bool medium = false;
        int64_t loudFrame = 0;
        // The first loud frame settles the block, so the scan stops there; its position becomes
        // the start if no region is open.
        for (int64_t f = 0; f < n && !loud; ++f) {
            for (int32_t c = 0; c < channels; ++c) {
                const int64_t m = Magnitude(data[f * channels + c]);
                if (m > loudLevel) {
                    loud = true;
                    loudFrame = pos + f;
                    break;
                }
                if (m > mediumLevel)
                    medium = true;
            }
        }

        bool over = false;
        if (loud) {
            if (!inRegion) {
                inRegion = true;
                start = std::max<int64_t>(0, loudFrame);
            }
            // Only a loud block resets the count; a medium one leaves it as it is.
            quietCount = 0;
        } else if (!medium && inRegion) {
            // A region closes at its second quiet block, but its end is that of the first one, so
            // the end is noted when the count starts.
            if (quietCount == 0)
                end = std::min(frames, pos + n);
            ++quietCount;
            over = quietCount > 1;
        }
        // A region still open at the last block runs to the end of the file.
        if (inRegion && !over && b == last) {
            end = frames;
            over = true;
        }
        if (over) {
            ImportCandidate c;
            c.start = static_cast<double>(start);
            c.stop = static_cast<double>(end);
            c.path = reader.GetPath();
            candidates.push_back(c);
            inRegion = false;
            quietCount = 0;
            if (single)
                break;
        }
    }

    // Comparing with the size on entry, not with 0, leaves candidates that the caller already had
    // out of the decision.
    if (single && candidates.size() == first && frames > 0) {
        ImportCandidate c;
        c.start = 0;
        c.stop = static_cast<double>(frames);
        c.path = reader.GetPath();
        candidates.push_back(c);
    }
}

void segmentByLevel(CAudioFileReader& reader, const ImportSettings& settings,
                    std::vector<ImportCandidate>& candidates, float& thresholdDb)
{
    CBlockReader blocks(reader, 0.05);
    if (!blocks.IsUsable())
        return;
    const int64_t fullScale = FullScale(reader.GetBitsPerSample());
    const Detection::SSegmentLevels levels(fullScale);
    const int64_t R = Detection::SSegmentLevels::kRatio;
    const bool automatic = thresholdDb == 0.0f;
    const double startDb = automatic ? -45.0 : static_cast<double>(thresholdDb);
    // With -45 dB and 16 bits, the level 184 times 12 gives a starting threshold of 2208. In
    // automatic mode block 0 replaces it.
    int64_t thr = std::clamp<int64_t>(R * LevelOfDb(startDb, fullScale), levels.floorLevel, levels.maxLevel);
    std::vector<ImportCandidate> found;

    int phase = 0;
    int64_t onset = 0;
    int64_t end = 0;
    int64_t top = 0;
    int64_t floor = 0;
    auto append = [&](int64_t stop) {
        ImportCandidate c;
        c.start = static_cast<double>(onset);
        c.stop = static_cast<double>(stop);
        c.peakLevel = top;
        c.floorLevel = floor;
        c.path = reader.GetPath();
        found.push_back(c);
    };
    auto beginSound = [&](int64_t pos, int64_t n, int64_t p) {
        // Uses the threshold that the block has just reached, so it must run before thr is
        // recomputed below. When the peak only equals the threshold, no frame exceeds it and the
        // onset is the start of the block.
        onset = pos + firstFrameAbove(blocks.Data(), n, blocks.Channels(), thr);
        end = pos + n;
        top = floor = p;
        thr = std::clamp<int64_t>(p / R, levels.minLevel, levels.maxLevel);
        phase = 1;
    };

    const int64_t last = blocks.LastBlock();
    for (int64_t b = 0; b <= last; ++b) {
        const int64_t n = blocks.Read(b);
        const int64_t pos = blocks.Position();
        const int64_t p = Detection::BlockPeak(blocks.Data(), n, blocks.Channels());
        if (b == 0) {
            floor = top = p;
            // A first block peaking at 20 sets the threshold to 240. One peaking at 5000 would
            // need 60000 and is held at the -1 dB level, until a quieter block lowers it in the
            // silence phase.
            if (automatic)
                thr = std::clamp<int64_t>(R * p, levels.floorLevel, levels.maxLevel);
        }
        switch (phase) {
        case 0: // silence
            if (p > thr) {
                beginSound(pos, n, p);
            } else if (p < floor) {
                // Silence quieter than before lowers the threshold with it, so a soft note after a
                // noisy beginning is still found.
                floor = p;
                thr = std::clamp<int64_t>(R * p, levels.minLevel, levels.maxLevel);
            } else {
                top = std::max(top, p);
            }
            break;
        case 1: // sound
            if (p > thr) {
                if (p >= top) {
                    top = p;
                    // While a sound grows, its release threshold follows at a twelfth of the peak:
                    // a peak of 12000 gives 1000, and the first block at or below 1000 starts the
                    // release.
                    thr = std::clamp<int64_t>(p / R, levels.minLevel, levels.maxLevel);
                }
            } else {
                floor = p;
                end = pos + n;
                phase = 2;
            }
            break;
        case 2: // release
            // A single weak block is a dip, not an end: thr is still the release threshold, and
            // reaching it again resumes the same sound.
            if (p >= thr) {
                phase = 1;
            } else {
                // The threshold now changes from leaving a sound to finding the next one. It is
                // taken from the previous block's floor before this block lowers it: floor 900,
                // then a peak of 500, gives thr 10800 and floor 500.
                thr = std::clamp<int64_t>(R * floor, levels.minLevel, levels.maxLevel);
                floor = std::min(p, floor);
                phase = 3;
            }
            break;
        default: // decay tail
            if (p >= thr) {
                // The finished sound must be stored first, because beginSound overwrites onset,
                // end, top and floor.
                append(end);
                beginSound(pos, n, p);
            } else if (p <= floor) {
                // The stop moves on only while the tail keeps reaching a new low or repeats the
                // lowest; blocks between floor and threshold change nothing.
                end = pos + n;
                floor = p;
                thr = std::clamp<int64_t>(R * p, levels.minLevel, levels.maxLevel);
            }
            break;
        }
        // A sound is otherwise appended only when the next one begins, so the last one is stored
        // here.
        if (b == last && phase != 0)
            append(phase == 1 ? pos + n : end);
    }

    if (automatic && !found.empty()) {
        // At least -75 dB and at least 1 (8-bit files): never the logarithm of 0.
        const int64_t measured = std::max<int64_t>(
            1, std::clamp<int64_t>(found.front().floorLevel, levels.floorLevel, levels.maxLevel));
        // A floor of 33 in 16 bits gives 20 x log10(33 / 32768), about -59.9 dB.
        thresholdDb = 20.0f * std::log10(static_cast<float>(measured) / static_cast<float>(fullScale));
    }
    for (size_t i = 0; i < found.size(); ++i)
        found[i].index = static_cast<int32_t>(i);
    // Refined while still in the local list, so candidates from earlier calls keep their stops.
    refineStops(reader, found);
    candidates.insert(candidates.end(), found.begin(), found.end());
}

void refineStops(CAudioFileReader& reader, std::vector<ImportCandidate>& candidates)
{
    CBlockReader blocks(reader, 0.05);
    if (!blocks.IsUsable())
        return;
    const Detection::SSegmentLevels levels(FullScale(reader.GetBitsPerSample()));
    const int64_t length = blocks.Length();
    const int32_t channels = blocks.Channels();
    for (ImportCandidate& c : candidates) {
        const int64_t level = std::max(levels.minLevel, c.floorLevel);
        const int64_t start = std::max<int64_t>(0, static_cast<int64_t>(c.start));
        const int64_t stop = std::min(blocks.Frames(), static_cast<int64_t>(c.stop));
        // Sounds shorter than one block keep their stop.
        if (stop <= start || (stop - start) / length + 1 < 2)
            continue;
        bool found = false;
        // Searches backwards in windows of at most a block, each ending where the previous one
        // began, until the start is reached. If nothing exceeds the level, the stop stays
        // unchanged.
        for (int64_t hi = stop; hi > start && !found;) {
            const int64_t lo = std::max(start, hi - length);
            const int64_t n = blocks.Read(lo, hi - lo);
            const int32_t* data = blocks.Data();
            for (int64_t f = n - 1; f >= 0 && !found; --f) {
                for (int32_t ch = 0; ch < channels; ++ch) {
                    if (Magnitude(data[f * channels + ch]) > level) {
                        // The stop is exclusive, hence the 1: a window from 7795 with its last
                        // loud frame at index 205 gives 8001.
                        c.stop = static_cast<double>(lo + f + 1);
                        found = true;
                        break;
                    }
                }
            }
            if (n <= 0)
                break;
            hi = lo;
        }
    }
}

void finalizeBounds(const ImportSettings& settings, CAudioFileReader& reader,
                    std::vector<ImportCandidate>& candidates)
{
    if (candidates.empty())
        return;
    const double rate = reader.GetSampleRate();
    const double frames = static_cast<double>(reader.GetFrameCount());
    const double pre = settings.noMargins == 0 ? std::floor(rate * 0.1) : 0.0;
    const double tail = settings.noMargins == 0 ? std::floor(rate * 0.5) : 0.0;
    // Every begin has to be known before the next loop, which limits each end by the following
    // candidate's begin.
    for (ImportCandidate& c : candidates)
        c.begin = std::max(0.0, c.start - pre);
    for (size_t i = 0; i + 1 < candidates.size(); ++i) {
        ImportCandidate& c = candidates[i];
        const ImportCandidate& next = candidates[i + 1];
        // At 44100 Hz a stop at 90000 wants to end at 112050; if the next sound starts at 100000,
        // its begin is 95590 and the end is cut to that, or to 95589 with endMode 1.
        c.end = settings.endMode == 1 ? next.begin - 1 : std::min(c.stop + tail, next.begin);
    }
    ImportCandidate& lastOne = candidates.back();
    lastOne.end = settings.endMode == 1 ? frames : std::min(lastOne.stop + tail, frames);
}
