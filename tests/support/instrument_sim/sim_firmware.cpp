/*
 * Carries each host transfer through one synchronous path: Receive decodes it, finds the family by
 * protocol id and calls its OnFrame, which can queue answers through Reply before Receive returns.
 * Reply puts them in m_answers, or in m_held until ReleaseHeld moves them across, and TakeAnswer
 * removes them oldest first.
 */
#include "sim_firmware.h"

namespace VeskSim {

void CControlFamily::OnFrame(CFirmware& firmware, const SFrame& frame)
{
    if (frame.version != 0)
        return;
    if (frame.code == 0) {
        Bytes p;
        PutU8(p, 4);       // A
        PutU8(p, 30);      // B
        PutU16(p, 1580);   // C
        PutU8(p, 0);       // D
        PutU8(p, 1);       // E
        PutU16(p, 0);      // F
        PutU16(p, 0);      // G
        PutU32(p, 0x1234); // H
        firmware.Reply(ID, 0, 1, p);
    } else if (frame.code == 2) {
        const auto list = firmware.GetProtocolList();
        Bytes p;
        PutU8(p, static_cast<std::uint32_t>(list.size()));
        for (const auto& [id, version] : list) {
            PutU8(p, id);
            PutU8(p, version);
        }
        firmware.Reply(ID, 0, 3, p);
    }
}

CFirmware::CFirmware()
{
    RegisterFamily(CControlFamily::ID, std::make_unique<CControlFamily>());
}

void CFirmware::RegisterFamily(std::uint32_t id, std::unique_ptr<IFamily> family)
{
    // The version is read before the move below empties the pointer; a null family is listed with
    // version 0.
    const std::uint32_t version = family ? family->GetVersion() : 0;
    m_families[id] = std::move(family);
    m_advertised[id] = version;
}

IFamily* CFirmware::GetFamily(std::uint32_t id) const
{
    auto it = m_families.find(id);
    return it == m_families.end() ? nullptr : it->second.get();
}

void CFirmware::Unadvertise(std::uint32_t id)
{
    m_advertised.erase(id);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> CFirmware::GetProtocolList() const
{
    return {m_advertised.begin(), m_advertised.end()};
}

void CFirmware::Receive(const std::uint8_t* data, std::size_t count)
{
    SFrame frame;
    if (DecodeFrame(data, count, frame) != EDecode::Ok) {
        ++m_rejected;
        return;
    }
    // Logged before the handler runs, so that a question stands ahead of its answers in the
    // transcript.
    if (m_keepReceived)
        m_transcript.push_back({true, frame.protocol, frame.code});
    // A protocol without a handler gets no answer, but its frame is still logged and kept.
    if (IFamily* family = GetFamily(frame.protocol))
        family->OnFrame(*this, frame);
    // Moved last, because the handler still reads the frame.
    if (m_keepReceived)
        m_received.push_back(std::move(frame));
}

void CFirmware::Reply(Bytes frame)
{
    if (m_faults.noAnswer)
        return;
    // Decoded before the faults bend the frame, so the transcript shows the answer as the family
    // built it.
    SFrame header;
    if (m_keepReceived && DecodeFrame(frame.data(), frame.size(), header) == EDecode::Ok)
        m_transcript.push_back({false, header.protocol, header.code});
    if (m_faults.badCrc && !frame.empty())
        frame.back() ^= 0x5A;
    if (m_faults.shortFrame && frame.size() > 10)
        frame.resize(10);
    if (m_faults.lateAnswer)
        m_held.push_back(std::move(frame));
    else
        m_answers.push_back(std::move(frame));
}

void CFirmware::OnHostGone()
{
    for (auto& [id, family] : m_families)
        family->OnHostGone();
}

void CFirmware::ReleaseHeld()
{
    while (!m_held.empty()) {
        m_answers.push_back(std::move(m_held.front()));
        m_held.pop_front();
    }
}

// The queue must not be empty: check HasAnswer first, since front and pop_front on an empty deque
// are undefined.
Bytes CFirmware::TakeAnswer()
{
    Bytes b = std::move(m_answers.front());
    m_answers.pop_front();
    return b;
}

Bytes CFirmware::TakeNotification()
{
    Bytes b = std::move(m_notifications.front());
    m_notifications.pop_front();
    return b;
}

std::size_t CFirmware::GetReceivedCount(std::uint32_t protocol, std::uint32_t code) const
{
    std::size_t n = 0;
    for (const SFrame& f : m_received)
        n += f.protocol == protocol && f.code == code;
    return n;
}

} // namespace VeskSim
