// The read interface of all audio in the program, and the record that chooses
// how a stroke is rendered. Inside the engine every sample is a float in the
// range -1 to 1.
#pragma once

#include <cstdint>

#include "kestor/codec/coder_profile.h"

namespace VAudio {

// Ten 32-bit fields; the order is part of the interface.
struct SRenderSettings {
    int32_t resampleMode = 0;    // 0: 35002 Hz; 2: 32 x source rate; other: source rate
    int32_t skipDcRemover = 1;   // 0: a start-DC remover ends the element chain
    int32_t noFadeIn = 0;        // 1: no fade-in
    int32_t noStopFade = 0;      // 1: no fade-out before the stop and no silence after it
    int32_t noLoop = 0;          // 1: played as if it had no loop
    int32_t loopXFadeRender = 0; // 0: cross-fade as set; 1/2: loop off, one side silent; other: no cross-fade
    int32_t noLoopTuning = 0;    // 1: no short-loop tuning of the output rate
    int32_t noEqualizer = 0;     // 1: equaliser bypassed
    int32_t nearestSample = 0;   // 1: nearest source frame instead of windowed-sinc
    int32_t applyLoopDecay = 0;  // 1: the stroke applies its loop decay

    bool operator==(const SRenderSettings&) const = default;
};
static_assert(sizeof(SRenderSettings) == 40, "ten 32-bit fields");

// The source frames as they are: source rate, no loop tuning, no equaliser,
// nearest sample.
inline constexpr SRenderSettings kRawSourceSettings{1, 1, 0, 0, 0, 0, 1, 1, 1, 0};

// The instrument rate, at which the library's coder takes every stroke.
inline constexpr double kInstrumentRate = Kestor::Codec::CODED_RATE;

// Channel selection codes answered by CAData::Begin.
enum ESelection : int {
    kSelectNone = 0,
    kSelectFirst = 1,
    kSelectSecond = 2,
    kSelectBoth = 3,
};

// The selection code of a channel argument: -1 both, 0 first, 1 second, else none.
inline int SelectionOf(int channel)
{
    return channel == -1  ? kSelectBoth
           : channel == 0 ? kSelectFirst
           : channel == 1 ? kSelectSecond
                          : kSelectNone;
}

// Values written per frame for a selection code.
inline int ValuesOf(int selection)
{
    return selection == kSelectBoth ? 2 : selection == kSelectNone ? 0 : 1;
}

// Read results.
inline constexpr int kReadOk = 0;
inline constexpr int kReadUnusable = -1;  // media unreadable, or second channel of a one-channel source
inline constexpr int kReadPlayEnded = -7; // a stroke begun with BeginPlay reached its end

// Told by a stroke read for playing where it is and when it has ended.
class IRealTimeNotify {
public:
    virtual ~IRealTimeNotify() = default;
    // The source frame being played.
    virtual void OnPlayPosition(int sourceFrame) = 0;
    // 0 when the stroke has played to its end.
    virtual void SetActive(int active) = 0;
    // The state last set; a target that does not keep it answers 0.
    virtual int GetActive() const { return 0; }
};

// Read interface of a media file or a rendered stroke. A read sequence is
// Begin, any number of Read or Advance calls, End.
class CAData {
public:
    virtual ~CAData() = default;
    // channel -1 both, 0 first, 1 second, anything else none; returns the
    // selection code and sets the position to frame.
    virtual int Begin(int channel, int frame) = 0;
    virtual void End() {}
    int ReadFrame(int channel, int frame, float* out)
    {
        Begin(channel, frame);
        const int r = Read(1, out);
        End();
        return r;
    }
    // count frames of the selected channels, interleaved; the position moves by count.
    virtual int Read(int count, float* out) = 0;
    // floor(fraction + frames) frames: per channel minimum and maximum.
    virtual int Advance(double frames, float* mins, float* maxs) = 0;
    virtual int GetBeginFrame() const = 0;
    virtual int GetEndFrame() const = 0;
    virtual double GetRate() const = 0;
    virtual int GetChannels() const = 0;
    virtual int GetFramesPerCycle() const = 0;
    virtual float GetPeak() = 0;
    virtual float GetPeakOfRange(const int range[2]) = 0;
    virtual int ToFrame(double sourcePosition) const = 0;
    virtual double ToSourcePosition(int frame) const = 0;
};

} // namespace VAudio
