// The controller of the pages that edit a stroke's markers (start, second
// start, loop, stop, fades). It reads the marker parameters once and
// converts them to frames of the stroke's shared handle, answers them to the
// page, writes changed markers back as source positions and lengths, and
// owns the short-loop rules: the pitch a short loop is measured against, its
// length in whole cycles and in whole samples at 35002 Hz, and snapping it to
// measured cycles. It never writes a loop shorter than the shortest one the
// instrument plays: a long loop keeps at least kMinLongLoopFrames, a short
// loop at least one sample at 35002 Hz, and the loop start stays far enough
// before the end for the loop to fit. Short-lived: a page builds one per
// update or action. GUI thread only.
#pragma once

#include <memory>

class IProjectUI;

namespace Project {
class CProject;
class CStroke;
} // namespace Project

namespace VAudio {
class CAStroke;
}

// 1200 x log2(ratio); 0 for a ratio not above 0.
double RatioToCents(double ratio);

class CStrokeEdit {
public:
    // The shortest long loop, in frames of the handle.
    static constexpr int kMinLongLoopFrames = 2;

    // On the current project, with its manager's message boxes.
    explicit CStrokeEdit(Project::CStroke* stroke);
    explicit CStrokeEdit(std::shared_ptr<VAudio::CAStroke> handle);
    // On a given project; without ui no message is shown.
    CStrokeEdit(Project::CProject* project, Project::CStroke* stroke, IProjectUI* ui = nullptr);
    CStrokeEdit(Project::CProject* project, std::shared_ptr<VAudio::CAStroke> handle,
                IProjectUI* ui = nullptr);
    ~CStrokeEdit();
    CStrokeEdit(const CStrokeEdit&) = delete;
    CStrokeEdit& operator=(const CStrokeEdit&) = delete;

    // Frames of the handle, read at construction.
    int GetBeginFrame() const { return m_beginFrame; }
    int GetEndFrame() const { return m_endFrame; }
    int GetStopFrame() const { return m_stopFrame; }
    int GetLoopStartFrame() const { return m_loopStartFrame; }
    int GetLoopOrStopFrame() const { return m_loopEnabled ? m_loopStartFrame : m_stopFrame; }
    int GetStartSecondaryFrame() const { return m_startSecondaryFrame; }
    int GetLoopLengthShortFrames() const { return m_loopLengthShort; }
    int GetLoopLengthLongFrames() const { return m_loopLengthLong; }
    int GetLoopXFadeShortFrames() const { return m_loopXFadeShort; }
    int GetLoopXFadeLongFrames() const { return m_loopXFadeLong; }
    int GetFadeOutFrames() const { return m_fadeOutLength; }
    int GetFadeInFrames() const { return m_fadeInLength; }
    bool IsLoopEnabled() const { return m_loopEnabled; }
    bool IsShortLoopEnabled() const { return m_shortLoopEnabled; }

    // The handle's pitch estimate (computed once per handle) and its clarity.
    double GetEstimatedPitch() const;
    float GetPitchClarity() const;
    // 440 x 2^((root key - 69) / 12).
    double GetNominalPitch() const;

    // Each writes one stroke parameter: positions and lengths in frames of the handle.
    // The loop start stays at least the loop's length before the end (the
    // short loop's own length, else kMinLongLoopFrames).
    void SetLoopStart(int frame);
    // At least kMinLongLoopFrames.
    void SetLoopLengthLong(int frames);
    void SetStop(int frame);
    void SetFadeOutLength(int frames);
    void SetLoopXFadeLengthLong(int frames);
    // Refused when it would not reach one sample at 35002 Hz.
    void SetLoopLengthShort(int frames);

    // Short loops. S is the short loop length in source frames, R the source rate.
    // The pitch the short loop is measured against (m_shortLoopUsesPitch: 0
    // or 2 nominal, 1 estimated, other 440 Hz).
    double GetShortLoopPitch() const;
    // x = S in samples at 35002 Hz, n = x rounded: x / n and n. A loop that
    // rounds to no sample is refused: 0 and n = 0.
    double GetShortLoopRounding(int* count = nullptr) const;
    // S in frames at the rate q.
    double GetShortLoopFramesAt(double rate) const;
    // b source frames in frames at the rate a (with a pitch: its cycles in b).
    double ConvertFrames(double rateOrPitch, double frames) const;
    // S := R / nominal pitch.
    void SetNominalShortLoop();
    // S := S x 2^(cents / 1200); the nominal length when S is 0. Refused
    // when the loop would no longer reach one sample at 35002 Hz.
    void DetuneShortLoop(double cents);
    // k more (or fewer) cycles of the pitch; the nominal length when S is 0.
    void AddShortLoopCycles(double pitch, int cycles);
    // S := the length of its number of measured cycles; when they cannot be
    // measured, the nominal length after a message when asked for, else no
    // change. False when the cycles could not be measured; true when they
    // were, or when the loop follows no pitch (m_shortLoopUsesPitch 0).
    bool SnapShortLoopToCycles(bool showMessage);

    static const char* GetCycleMessage()
    {
        return "Could not determine cycle time!\nReverted to nominal loop length...";
    }

private:
    void ReadFrames();
    double Param(int id) const;
    void Write(int id, double value, int mode);
    double SourceRate() const;
    double PitchByUse(int use) const;
    // A short loop of that many source frames lasts at least one sample at 35002 Hz.
    bool IsPlayableShortLoop(double sourceFrames) const;

    Project::CProject* m_project = nullptr;
    std::shared_ptr<VAudio::CAStroke> m_handle;
    Project::CStroke* m_stroke = nullptr;
    IProjectUI* m_ui = nullptr;

    int m_beginFrame = 0;
    int m_startSecondaryFrame = 0;
    int m_loopStartFrame = 0;
    int m_stopFrame = 0;
    int m_endFrame = 0;
    bool m_loopEnabled = false;
    bool m_shortLoopEnabled = false;
    int m_loopLengthShort = 0;
    int m_loopLengthLong = 0;
    int m_loopXFadeShort = 0;
    int m_loopXFadeLong = 0;
    int m_fadeOutLength = 0;
    int m_fadeInLength = 0;
};
