// One contiguous cache of stereo frames {left, right} of a render stage. Copies
// share the frame array; whichever side writes first makes a private array,
// so a player's clone and the handle it came from never write into the same
// frames. The share count is atomic: the two sides may live on two threads.
// A cache takes no memory until its first frames: a new one shares one empty
// array of no frames. A cache that keeps no frames only follows its held
// range (a stage that computes its frames when they are read).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace VAudio {

// Requests that continue a held range only compute the new frames, up to this many held.
inline constexpr int kMaxContinuedFrames = 5952000;
// The most frames one cache holds (2 GiB of frames).
inline constexpr int kMaxCacheFrames = 1 << 28;

class CFrameCache {
public:
    static constexpr int kInitialCapacity = 8320;

    CFrameCache();
    explicit CFrameCache(bool keepFrames);
    CFrameCache(const CFrameCache& other);
    CFrameCache& operator=(const CFrameCache& other);
    ~CFrameCache();

    int GetFirst() const { return m_first; }
    int GetEnd() const { return m_end; }
    int GetHome() const { return m_home; }
    void SetHome(int home) { m_home = home; }
    int GetCapacity() const { return m_array->capacity; }
    int GetShareCount() const { return m_array->shares.load(std::memory_order_acquire); }
    bool Holds(int s, int e) const { return m_first <= s && m_end >= e; }

    // Prepares a fill of [s, e) by a stage of the given cache kind: decides
    // the frames to compute [c, d), makes the array large enough and private,
    // and takes the new held range. The caller then computes [c, d).
    void Plan(int kind, int s, int e, int& c, int& d);

    // Frame f of the held range; writable only after Plan.
    float* At(int f) { return m_array->frames.get() + 2 * static_cast<int64_t>(f - m_first); }
    const float* At(int f) const { return m_array->frames.get() + 2 * static_cast<int64_t>(f - m_first); }

    // Grows the array when the length does not fit; true when it grew.
    bool Reserve(int length);
    // Keeps [first, e) when s is the held first frame and e is not beyond the held end; else resets.
    void Truncate(int s, int e);
    // Held range := [home, home).
    void Reset();
    // Reset, and the frames' memory given back (the cache is empty again).
    void Free();
    bool KeepsFrames() const { return m_keepFrames; }

private:
    struct SArray {
        explicit SArray(int frames);
        SArray(); // the shared array of no frames
        std::atomic<int> shares{1};
        int capacity;
        std::unique_ptr<float[]> frames; // not zeroed: only held frames are read
    };
    static void Drop(SArray* array);
    static SArray* Empty();
    // Replaces the array by a new private one of the capacity, keeping the
    // held frames [m_first, keepEnd) when keepEnd > m_first.
    void Replace(int capacity, int keepEnd);

    SArray* m_array;
    bool m_keepFrames = true;
    int m_first = 0;
    int m_end = 0;
    int m_home = 0;
};

} // namespace VAudio
