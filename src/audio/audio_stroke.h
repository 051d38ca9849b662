// One stroke of the project rendered through its processing chain: media,
// resampler, equaliser, fade. Frames are output frames counted from the
// stroke's start point (negative before it).
//
// Threads: a handle is used by one thread at a time. The stroke cache's
// handles live on the GUI thread; a player reads a private Clone on the audio
// thread. A clone shares the stage caches copy-on-write and the media buffer
// with its source, so reading the clone never touches memory the GUI thread
// writes, and nothing it reads is freed under it. Reading a handle loads the
// media pages it needs; a clone for the audio thread has media loading off
// and gets its pages from LoadMediaForPlay, called on another thread.
#pragma once

#include <memory>
#include <vector>

#include "audio/audio_data.h"

namespace Project {
class CProject;
class CStroke;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class CVectorMedia;
class CVectorResample;
class CVectorEqualizer;
class CVectorFade;

class CAStroke : public CAData {
public:
    // Builds the chain for the stroke and reads every parameter.
    CAStroke(const Project::CProject& project, const Project::CStroke& stroke, const char* owner);
    ~CAStroke() override;
    CAStroke& operator=(const CAStroke&) = delete;

    // A copy for a private user (a player, an operation): settings, positions
    // and caches (shared copy-on-write); the element chain is cloned.
    std::shared_ptr<CAStroke> Clone(const char* owner) const;

    // CAData.
    int Begin(int channel, int frame) override;
    int Read(int count, float* out) override;
    int Advance(double frames, float* mins, float* maxs) override;
    int GetBeginFrame() const override { return m_begin; }
    int GetEndFrame() const override { return m_end; }
    double GetRate() const override;
    int GetChannels() const override { return m_channels; }
    int GetFramesPerCycle() const override;
    float GetPeak() override;
    float GetPeakOfRange(const int range[2]) override;
    int ToFrame(double sourcePosition) const override;
    double ToSourcePosition(int frame) const override;
    // Per channel minimum and maximum over the frames [range[0], range[1]).
    int GetMinMax(const int range[2], float* mins, float* maxs);

    void SetRenderSettings(const SRenderSettings& settings);
    const SRenderSettings& GetRenderSettings() const { return m_settings; }
    // Re-reads what the changes concern; true when the audio changed.
    bool ApplyProjectChanges(const Project::CProject& project, const Project::CSyncDescriptor& changes);

    // Begin for playing: the listener hears the position and the end; length
    // -1 means no end limit.
    void BeginPlay(int channel, int frame, IRealTimeNotify* listener, int length);
    void SetPosition(int frame);
    int GetPosition() const { return m_position; }
    // Every stage computes exactly the range asked; reads go in pieces of 8192 frames.
    void DisableCaching();
    bool IsCachingDisabled() const { return m_cachingDisabled; }
    int GetCacheBytes() const;
    // Whether reading loads the media pages it needs (on by default). Off,
    // the handle never waits for the disk: frames whose pages are not
    // loaded read as silence.
    void SetMediaLoading(bool on);
    // Seconds of source that LoadMediaForPlay loads ahead.
    static constexpr double kPlayAheadSeconds = 10.0;
    // Loads the media pages that playing on from a source frame needs next:
    // kPlayAheadSeconds of source from there and, while the loop is on, from
    // the loop start. May run while the audio thread reads a clone.
    void LoadMediaForPlay(double sourceFrame) const;
    // Makes every stage's cache large enough for the range.
    bool Reserve(const int range[2]);

    int GetStrokeId() const { return m_strokeId; }
    double GetNominalPitch() const { return m_nominalPitch; }
    int GetStopFrame() const { return m_stop; }
    int GetStartSecondaryFrame() const;
    int GetLoopStartFrame() const { return m_loopStart; }
    int GetLoopLengthFrames() const { return m_loopLength; }
    int GetLoopXFadeFrames() const;
    int GetPlayEndFrame() const;
    bool IsLoopActive() const { return m_loopActive; }
    bool IsStopFadeActive() const { return m_stopFadeActive; }
    bool IsLoopDecayApplied() const { return m_loopDecayApply; }
    double GetLoopDecayFactor() const { return m_decayFactor; }
    int ToOutputLength(double sourceFrames) const;
    double ToSourceLength(int outputFrames) const;

    int GetSourceRate() const;
    int GetSourceBitDepth() const;
    float GetSourcePeak() const;
    float GetSourcePeakOfRange(const int range[2]) const;
    bool IsMediaValid() const;

    // The pitch estimate is computed by the pitch estimator on demand and
    // forgotten on every change; -1 = not computed.
    double GetEstimatedPitch() const { return m_estimatedPitch; }
    float GetPitchClarity() const { return m_clarity; }
    void SetEstimatedPitch(double pitch, float clarity)
    {
        m_estimatedPitch = pitch;
        m_clarity = clarity;
    }

    // The stages, for the thumbnails, tests and benchmarks.
    const CVectorMedia& GetMediaStage() const { return *m_media; }
    const CVectorResample& GetResampleStage() const { return *m_resample; }
    const CVectorEqualizer& GetEqualizerStage() const { return *m_equalizer; }
    const CVectorFade& GetFadeStage() const { return *m_fade; }

private:
    CAStroke(const CAStroke& other);
    void CopyPositions();
    int ReadPiece(int count, float* out);
    // Frames [from, to) of the fade stage, or zeros outside [begin, end); returns values written.
    float* CopyRange(int from, int to, float* out);
    int ValuesPerFrame() const;

    struct SPeakCache {
        bool valid = false;
        int from = 0;
        int to = 0;
        float peak = 0.0f;
    };
    float PeakOf(const int range[2], SPeakCache& cache);

    int m_strokeId = -1;
    int m_channels = 0;
    std::unique_ptr<CVectorMedia> m_media;
    std::unique_ptr<CVectorResample> m_resample;
    std::unique_ptr<CVectorEqualizer> m_equalizer;
    std::unique_ptr<CVectorFade> m_fade;
    SRenderSettings m_settings;

    IRealTimeNotify* m_listener = nullptr;
    bool m_endLimitOn = false;
    int m_endLimit = 0;
    double m_playRate = 0.0;

    int m_selection = kSelectBoth;
    int m_position = 0;
    double m_fraction = 0.0;
    SPeakCache m_peak;
    SPeakCache m_peakOfRange;

    int m_begin = 0;
    int m_stop = 0;
    int m_end = 0;
    int m_loopStart = 0;
    int m_loopLength = 0;
    double m_nominalPitch = 440.0;
    bool m_stopFadeActive = false;
    bool m_loopActive = false;
    bool m_loopDecayApply = false;
    bool m_loopDecayEnabled = false;
    double m_decayFactor = 1.0;
    bool m_decaySet = false; // the decay values have been read once
    bool m_cachingDisabled = false;
    bool m_changed = false;
    double m_estimatedPitch = -1.0;
    float m_clarity = 0.0f;
    // GetMinMax's frames (each handle its own: a clone starts without).
    std::vector<float> m_scan;
};

} // namespace VAudio
