// The cross-fader of the stroke player: plays one playback element and, when
// the project changes the sound, fades linearly over 0.1 s to the element
// that replaces it.
//
// Threads, without locks:
//  - the GUI thread builds elements and hands them over (HandOver), deletes
//    them (only when the audio thread cannot be using them), and resets;
//  - the audio thread renders (Render) and, when a cross-fade completes,
//    moves the old element to the retired list, whose room the GUI thread
//    reserved before it started the cross-fade, so the audio thread never
//    allocates; it then raises the fade-done flag.
//  - the GUI thread notices the flag from the fader's own timer (or any
//    caller of OnFadeDone) and deletes the retired element, then starts the
//    next waiting cross-fade.
// The playing and next elements are published with release and read with
// acquire; the audio thread writes them only when a cross-fade completes, the
// GUI thread writes the next element only while it is null.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

namespace VAudio {

class CAudioElement;

class CStrokeFader : public wxEvtHandler {
public:
    // Frames of one render pass and of each of the two render buffers.
    static constexpr int kBufferFrames = 4096;
    // How often the GUI thread looks for a completed cross-fade while one runs.
    static constexpr int kPollMilliseconds = 20;

    // channels: the output's channel count (1 or more).
    CStrokeFader(double outputRate, int channels);
    ~CStrokeFader() override;
    CStrokeFader(const CStrokeFader&) = delete;
    CStrokeFader& operator=(const CStrokeFader&) = delete;

    // GUI thread; the fader owns the element. With nothing playing it plays
    // at once; otherwise it waits for its cross-fade (only the newest of the
    // waiting elements is kept).
    void HandOver(std::unique_ptr<CAudioElement> element);

    // Audio thread: count frames of GetChannels() interleaved floats into out
    // (any count; channel c takes the element's channel c % 2). Silence when
    // nothing plays. True when an element reported the end of its data.
    bool Render(int count, float* out);

    // GUI thread, only while nobody renders: deletes every element.
    void Reset();

    // GUI thread: the fade-done handler. When a cross-fade has completed,
    // deletes the retired element and starts the next waiting cross-fade.
    // Runs from the fader's timer; callers may run it at any time.
    void OnFadeDone();

    double GetOutputRate() const { return m_outputRate; }
    int GetChannels() const { return m_channels; }
    float GetFadeStep() const { return m_fadeStep; }
    // GUI thread views, for the player and tests.
    bool IsPlaying() const { return m_playing.load(std::memory_order_acquire) != nullptr; }
    bool IsCrossFading() const { return m_next.load(std::memory_order_acquire) != nullptr; }
    const CAudioElement* GetPlaying() const { return m_playing.load(std::memory_order_acquire); }
    const CAudioElement* GetNext() const { return m_next.load(std::memory_order_acquire); }
    size_t GetPendingCount() const { return m_pending.size(); }
    size_t GetRetiredCount() const;

private:
    void StartNextCrossFade();
    void DeleteRetired();
    void OnTimer(wxTimerEvent& event);

    double m_outputRate;
    int m_channels;
    float m_fadePosition = 0.0f; // audio thread while a cross-fade runs
    int m_fadeFrames = 0;        // frames of the running cross-fade so far
    float m_fadeStep;
    std::atomic<CAudioElement*> m_playing{nullptr};
    std::atomic<CAudioElement*> m_next{nullptr};
    std::atomic<bool> m_fadeDone{false};
    std::vector<std::unique_ptr<CAudioElement>> m_pending;
    std::vector<std::unique_ptr<CAudioElement>> m_retired;
    wxTimer m_timer;
    float m_bufferA[2 * kBufferFrames] = {};
    float m_bufferB[2 * kBufferFrames] = {};
};

} // namespace VAudio
