/*
 * Collects byte counts, ratio extremes and two histograms from several threads behind one mutex.
 * Workers can fill an SBlockTally without locking and merge it through AddBlocks, while AddBlock
 * wraps a single block in a tally and takes the same path. Each getter locks on its own, so values
 * from two calls may belong to different moments.
 */
#include "kestor/codec/progress.h"

namespace Kestor::Codec {

// Leaves the stop flag as it is; only the counters and statistics start over.
void CProgress::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_inputBytes = 0;
    m_outputBytes = 0;
    // Starts high so that the first merged block with a smaller ratio replaces it.
    m_lowestRatio = 4294967295.0;
    m_highestRatio = 0;
    m_widths.fill(0);
    m_orders.fill(0);
}

void CProgress::AddInputBytes(std::int32_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The sum is formed unsigned because signed overflow is undefined; a total past 2147483647
    // wraps to negative.
    m_inputBytes =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(m_inputBytes) + static_cast<std::uint32_t>(n));
}

void CProgress::AddOutputBytes(std::int32_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputBytes =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(m_outputBytes) + static_cast<std::uint32_t>(n));
}

void CProgress::SetOutputBytes(std::int32_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_outputBytes = n;
}

void SBlockTally::Add(double ratio, int order, int width)
{
    if (ratio < lowestRatio)
        lowestRatio = ratio;
    if (ratio > highestRatio)
        highestRatio = ratio;
    // Bounds keep the index inside the array; a block with an odd width or order still counts in
    // blocks and in the ratios.
    if (width >= 1 && width <= 15)
        ++widths[width];
    if (order >= 0 && order <= 7)
        ++orders[order];
    ++blocks;
}

void CProgress::AddBlock(double ratio, int order, int width)
{
    SBlockTally tally;
    tally.Add(ratio, order, width);
    AddBlocks(tally);
}

void CProgress::AddBlocks(const SBlockTally& tally)
{
    // An empty tally has nothing to merge, so the lock is not taken.
    if (tally.blocks == 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (tally.lowestRatio < m_lowestRatio)
        m_lowestRatio = tally.lowestRatio;
    if (tally.highestRatio > m_highestRatio)
        m_highestRatio = tally.highestRatio;
    for (std::size_t i = 0; i < m_widths.size(); ++i)
        m_widths[i] += tally.widths[i];
    for (std::size_t i = 0; i < m_orders.size(); ++i)
        m_orders[i] += tally.orders[i];
}

std::int32_t CProgress::GetInputBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inputBytes;
}

std::int32_t CProgress::GetOutputBytes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputBytes;
}

double CProgress::GetLowestRatio() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lowestRatio;
}

double CProgress::GetHighestRatio() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_highestRatio;
}

std::array<std::uint32_t, 16> CProgress::GetWidthHistogram() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_widths;
}

std::array<std::uint32_t, 8> CProgress::GetOrderHistogram() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_orders;
}

} // namespace Kestor::Codec
