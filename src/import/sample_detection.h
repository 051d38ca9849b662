// Where the sounds lie in an audio file. Every pass reads the file block by
// block as integers at its own bit depth into one reused buffer, never the
// whole file. Levels are integer magnitudes in those units (64-bit, so that
// the full scale and the most negative sample of 32-bit files fit).
//
// detectSoundRegions: regions against a fixed threshold (12.5 ms blocks).
// segmentByLevel: the notes of a multi-sample recording, found by an adaptive
// level state machine (50 ms blocks), then refineStops.
// refineStops: each stop pulled back to the last frame above the floor.
// finalizeBounds: begin and end of every candidate from its start and stop.
#pragma once

#include <cstdint>
#include <vector>

#include "import/import_settings.h"

class CAudioFileReader;

namespace Detection {

// Full scale of the file's integer samples: 2^(bits - 1), bits at most 32
// (wider float samples are read scaled to 32 bits); 0 for no bit depth.
int64_t FullScale(int32_t bitsPerSample);
// The integer part of 10^(db / 20) x fullScale.
int64_t LevelOfDb(double db, int64_t fullScale);
// The larger magnitude of a block's lowest and highest sample over all
// channels (both start at 0).
int64_t BlockPeak(const int32_t* samples, int64_t frames, int32_t channels);

// Levels of segmentByLevel for a full scale.
struct SSegmentLevels {
    static constexpr int64_t kRatio = 12; // the integer part of 10^1.1, about 21.6 dB
    int64_t maxLevel = 0;                 // -1 dB
    int64_t minLevel = 0;                 // -65 dB
    int64_t floorLevel = 0;               // -75 dB
    explicit SSegmentLevels(int64_t fullScale);
};

} // namespace Detection

// Index of the first frame in which some channel's magnitude exceeds the
// level; 0 when there is none.
int64_t firstFrameAbove(const int32_t* samples, int64_t frames, int32_t channels, int64_t level);

// Appends the sound regions of the file (start and stop, path of the
// reader) found against settings.thresholdDb. With single, only the first,
// or the whole file when there is none and the file has frames.
void detectSoundRegions(CAudioFileReader& reader, const ImportSettings& settings, bool single,
                        std::vector<ImportCandidate>& candidates);

// Appends the notes of a multi-sample recording with start, stop, peak and
// floor levels and index, then refines their stops. thresholdDb 0 means
// automatic: the first 50 ms set the noise level and, when something was
// found, thresholdDb receives the measured noise floor in dB; any other
// value is used as the starting threshold and kept.
void segmentByLevel(CAudioFileReader& reader, const ImportSettings& settings,
                    std::vector<ImportCandidate>& candidates, float& thresholdDb);

// Pulls each stop back to just after the last frame, between start and stop,
// above the larger of -65 dB and the candidate's floor level.
void refineStops(CAudioFileReader& reader, std::vector<ImportCandidate>& candidates);

// Begin of every candidate 0.1 s before its start and end 0.5 s after its
// stop (neither with noMargins), never before 0, past the next candidate's
// begin or past the file; endMode 1 ends each just before the next begins
// and the last at the end of the file.
void finalizeBounds(const ImportSettings& settings, CAudioFileReader& reader,
                    std::vector<ImportCandidate>& candidates);
