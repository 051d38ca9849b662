// Progress and statistics of an encode run, shared by every stroke worker.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class wxString;

namespace Kestor::Codec {

// Block statistics gathered by one worker and handed over at once.
struct SBlockTally {
    double lowestRatio = 4294967295.0;
    double highestRatio = 0;
    std::array<std::uint32_t, 16> widths{};
    std::array<std::uint32_t, 8> orders{};
    std::uint32_t blocks = 0;

    void Add(double ratio, int order, int width);
};

class CProgress {
public:
    CProgress() = default;
    virtual ~CProgress() = default;
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    virtual void SetPercent(int percent) {}
    virtual void SetText(const wxString& text) {}

    void Reset();
    void AddInputBytes(std::int32_t n);
    void AddOutputBytes(std::int32_t n);
    void SetOutputBytes(std::int32_t n);
    void AddBlock(double ratio, int order, int width);
    // Many blocks under one lock (the coder reports a segment at a time).
    void AddBlocks(const SBlockTally& tally);

    bool IsStopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }

    std::int32_t GetInputBytes() const;
    std::int32_t GetOutputBytes() const;
    double GetLowestRatio() const;
    double GetHighestRatio() const;
    std::array<std::uint32_t, 16> GetWidthHistogram() const; // index = width 1..15
    std::array<std::uint32_t, 8> GetOrderHistogram() const;

private:
    mutable std::mutex m_lock;
    std::int32_t m_inputBytes = 0;
    std::int32_t m_outputBytes = 0;
    double m_lowestRatio = 4294967295.0;
    double m_highestRatio = 0;
    std::array<std::uint32_t, 16> m_widths{};
    std::array<std::uint32_t, 8> m_orders{};
    // On a cache line of its own: every worker polls it while others take the lock.
    alignas(64) std::atomic<bool> m_stop{false};
};

} // namespace Kestor::Codec
