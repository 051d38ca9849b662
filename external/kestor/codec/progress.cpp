#include "kestor/codec/progress.h"

namespace Kestor::Codec {

void CProgress::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_inputBytes = 0;
    m_outputBytes = 0;
    m_lowestRatio = 4294967295.0;
    m_highestRatio = 0;
    m_widths.fill(0);
    m_orders.fill(0);
}

void CProgress::AddInputBytes(std::int32_t n)
{
    std::lock_guard<std::mutex> lock(m_lock);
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

void CProgress::AddBlock(double ratio, int order, int width)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (ratio < m_lowestRatio)
        m_lowestRatio = ratio;
    if (ratio > m_highestRatio)
        m_highestRatio = ratio;
    if (width >= 1 && width <= 15)
        ++m_widths[width];
    if (order >= 0 && order <= 7)
        ++m_orders[order];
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
