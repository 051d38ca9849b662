// The firmware of a simulated instrument: it takes the bulk-out transfers the
// host writes, decodes their frames, hands each to the handler of its protocol
// family and queues the answers for the bulk-in reads. Families register by
// protocol id; the control family is built in. Fault switches bend what it
// answers. Not thread-safe: the simulated backend serialises every call.
#pragma once

#include "sim_frame.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace VeskSim {

class CFirmware;

// One protocol family on the instrument side.
class IFamily {
public:
    virtual ~IFamily() = default;
    // The version the instrument lists for this family.
    virtual std::uint32_t GetVersion() const = 0;
    virtual void OnFrame(CFirmware& firmware, const SFrame& frame) = 0;
    // The host went away (the cable was pulled): whatever it left open ends here.
    virtual void OnHostGone() {}
};

// Control protocol (id 7): answers the version query (code 0) with a version
// reply (code 1) and the protocol-list query (code 2) with the list (code 3).
class CControlFamily : public IFamily {
public:
    static constexpr std::uint32_t ID = 7;
    std::uint32_t GetVersion() const override { return 0; }
    void OnFrame(CFirmware& firmware, const SFrame& frame) override;
};

// Answer faults; each stays on until switched off.
struct SAnswerFaults {
    bool badCrc = false;     // the checksum of every answer is wrong
    bool shortFrame = false; // every answer is cut to 10 bytes
    bool lateAnswer = false; // answers wait until ReleaseHeld
    bool noAnswer = false;   // answers are dropped
};

// One frame of the conversation, in the order the firmware saw it.
struct STranscriptLine {
    bool fromHost = true; // false: an answer or a notification of the instrument
    std::uint32_t protocol = 0;
    std::uint32_t code = 0;
    bool operator==(const STranscriptLine&) const = default;
};

class CFirmware {
public:
    CFirmware();

    // Puts a family in the place of its id (replacing the one there); it is
    // listed in the protocol list with its version.
    void RegisterFamily(std::uint32_t id, std::unique_ptr<IFamily> family);
    IFamily* GetFamily(std::uint32_t id) const;
    // Lists a protocol without a handler (or overrides a family's listed version).
    void Advertise(std::uint32_t id, std::uint32_t version) { m_advertised[id] = version; }
    void Unadvertise(std::uint32_t id);
    // The listed protocols in id order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> GetProtocolList() const;

    // A bulk-out transfer from the host.
    void Receive(const std::uint8_t* data, std::size_t count);
    // Queues an answer frame, bent by the answer faults.
    void Reply(Bytes frame);
    void Reply(std::uint32_t protocol, std::uint32_t version, std::uint32_t code, const Bytes& payload)
    {
        Reply(EncodeFrame(protocol, version, code, payload));
    }
    // Queues an answer exactly as given, past the faults.
    void ReplyRaw(Bytes bytes) { m_answers.push_back(std::move(bytes)); }
    void ReleaseHeld();
    // The cable was pulled: every family hears of it.
    void OnHostGone();
    // Queues a notification for the interrupt channel (up to 16 bytes).
    void Notify(Bytes bytes) { m_notifications.push_back(std::move(bytes)); }

    bool HasAnswer() const { return !m_answers.empty(); }
    Bytes TakeAnswer();
    bool HasNotification() const { return !m_notifications.empty(); }
    Bytes TakeNotification();

    SAnswerFaults& Faults() { return m_faults; }
    const std::vector<SFrame>& GetReceived() const { return m_received; }
    // Whether received frames are kept for GetReceived (on by default; long
    // benchmarks switch it off).
    void KeepReceived(bool keep) { m_keepReceived = keep; }
    std::size_t GetRejectedCount() const { return m_rejected; }
    // Every frame received and every answer queued, in order (kept while
    // received frames are kept).
    const std::vector<STranscriptLine>& GetTranscript() const { return m_transcript; }
    void ClearTranscript() { m_transcript.clear(); }
    std::size_t GetReceivedCount(std::uint32_t protocol, std::uint32_t code) const;

private:
    std::map<std::uint32_t, std::unique_ptr<IFamily>> m_families;
    std::map<std::uint32_t, std::uint32_t> m_advertised;
    std::deque<Bytes> m_answers;
    std::deque<Bytes> m_held;
    std::deque<Bytes> m_notifications;
    std::vector<SFrame> m_received;
    std::vector<STranscriptLine> m_transcript;
    std::size_t m_rejected = 0;
    bool m_keepReceived = true;
    SAnswerFaults m_faults;
};

} // namespace VeskSim
