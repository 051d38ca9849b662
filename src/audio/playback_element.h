// Playback elements: what a player actually plays. An element is a private
// copy of a stroke's handle, rendered at the stroke's own rate, transposed and
// resampled to the output rate by a windowed-sinc interpolator, and scaled by
// a gain.
//
// Threads: an element is built, configured and deleted on the GUI thread;
// once handed to a player (through CStrokeFader) only the audio thread renders
// it. Rendering never allocates and never locks.
#pragma once

#include <memory>

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class CAData;
class CAStroke;
class IRealTimeNotify;

// Windowed-sinc interpolation of a source read once, in order. Source frames
// are counted by index from the frame at which the source was begun (index
// 0); frames with a negative index are silence. Each render reads exactly the
// frames it has not seen before, in one read per pass, into a fixed work
// buffer; the last 32 frames are kept as history for the next render.
class CSincInterpolator {
public:
    static constexpr int kHalfWidth = 15;                        // taps on each side
    static constexpr int kPhases = 512;                          // table entries per source frame
    static constexpr int kKernelSize = kHalfWidth * kPhases + 1; // 7681 values, distances 0 .. 15
    static constexpr int kBufferFrames = 4096;                   // work buffer, stereo frames
    static constexpr int kHistoryFrames = 2 * kHalfWidth + 2;    // 32
    static constexpr double kCutoff = 0.827748;                  // of the source's Nyquist frequency
    // Ratios are kept within [0, kMaxRatio]: a pass then always renders at
    // least (4096 - 32) / 64 frames.
    static constexpr double kMaxRatio = 64.0;

    // channels: 1 (the source delivers one value per frame, played on both
    // sides) or 2.
    CSincInterpolator(CAData& source, int channels);

    // Renders count stereo frames into out (2 x count floats), moving the
    // position by ratio source frames per output frame. Any count: the work
    // is split into passes whose reads fit the work buffer. Returns the
    // source's read result: kReadPlayEnded when any read reported it, else
    // the last read's result (kReadOk when nothing was read).
    int Render(float* out, int count, double ratio);

    // The position, in source frames from index 0.
    double GetPosition() const { return m_position; }
    // Moves to a position without history: the source's read position must
    // be at index NextReadIndex() afterwards (the caller sets it).
    void SetPosition(double position);
    // The index that the source's next read lands at.
    int NextReadIndex() const { return m_nextIndex; }
    bool HasHistory() const { return m_hasHistory; }

    // The largest number of output frames one pass renders from position at
    // ratio (at least 1 for ratios up to kMaxRatio).
    static int FramesPerPass(double position, double ratio);
    // h(d) at d = i / 512, i = 0 .. 7680.
    static const float* Kernel();

private:
    int RenderPass(float* out, int count, double ratio);

    CAData& m_source;
    int m_channels;
    double m_position = 0.0;
    int m_historyFirst = 0;
    int m_historyLast = 0;
    bool m_hasHistory = false;
    int m_nextIndex = 0;
    float m_work[2 * kBufferFrames] = {};
    float m_history[2 * kHistoryFrames] = {};
};

class CAudioElement {
public:
    // Keeps the stroke (the player's private copy), the listener (may be null)
    // and the output rate; gives the stroke the playing render settings and
    // begins it for playing at frame 0 with no end.
    CAudioElement(std::shared_ptr<CAStroke> stroke, IRealTimeNotify* listener, double outputRate);
    virtual ~CAudioElement();
    CAudioElement(const CAudioElement&) = delete;
    CAudioElement& operator=(const CAudioElement&) = delete;

    // step := stroke rate x 2^(cents / 1200) / output rate.
    void SetDetune(int cents);
    void SetGain(double gain) { m_gain = gain; }
    // flag non-zero: played without its loop. Begins the stroke again at
    // startFrame, ending at startFrame + length (-1: no end); transposes by
    // semitones.
    void Configure(int flag, int startFrame, int length, int semitones);

    // Audio thread. count stereo frames (2 x count floats), any count.
    // Returns the stroke's read result (kReadPlayEnded once its data has ended).
    int Render(float* out, int count);

    // GUI thread, before the element is handed over.
    bool ApplyProjectChanges(const Project::CProject& project, const Project::CSyncDescriptor& changes);

    // Audio thread: continues from where another element of the same stroke
    // is now, on the same frame count, so a cross-fade mixes the two in step.
    void AlignTo(const CAudioElement& playing);

    CAStroke& GetStroke() const { return *m_stroke; }
    const CSincInterpolator& GetInterpolator() const { return *m_interpolator; }
    int GetChannels() const { return m_channels; }
    double GetOutputRate() const { return m_outputRate; }
    double GetGain() const { return m_gain; }
    double GetStep() const { return m_step; }
    double GetTransposition() const { return m_transposition; }
    // transposition x step, kept within [0, CSincInterpolator::kMaxRatio].
    double GetRatio() const;
    // The stroke frame at interpolator index 0.
    int GetStartFrame() const { return m_startFrame; }

private:
    void BeginStroke(int startFrame, int length);

    std::shared_ptr<CAStroke> m_stroke;
    std::unique_ptr<CSincInterpolator> m_interpolator;
    IRealTimeNotify* m_listener;
    int m_channels;
    double m_outputRate;
    double m_gain = 1.0;
    double m_step = 1.0;
    double m_transposition = 1.0;
    int m_startFrame = 0;
};

} // namespace VAudio
