/*
 * Plays the instrument's end of three protocol families: each OnFrame decodes one host frame,
 * changes the family's public state and mostly sends one reply through the firmware. Frames of a
 * version or code the family does not speak, and payloads of the wrong length, are dropped
 * unanswered with the state untouched. Earlier requests gate later ones: text and progress land on
 * the display only after a begin, and PlayStroke, Press and Release send nothing until the host
 * has switched the reports on. Tests set the result fields beforehand to make a request fail.
 */
#include "sim_link_families.h"

namespace VeskSim {

namespace {

// The cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF and the matching cast in the set
// requests turns it back into -1.
void PutS32(Bytes& out, std::int32_t v)
{
    PutU32(out, static_cast<std::uint32_t>(v));
}

// The whole payload was read, no more and no less.
bool Exact(const CPayloadReader& r)
{
    // A payload that is too short shows as an overrun, one that is too long as bytes left over, so
    // both tests are needed.
    return !r.Overrun() && r.Remaining() == 0;
}

} // namespace

CUIFamily::CUIFamily() : lines(2)
{
    lines[0].width = 20;
    lines[1].width = 16;
    lines[1].kind = 2;
}

void CUIFamily::OnFrame(CFirmware& firmware, const SFrame& frame)
{
    if (frame.version != 1)
        return;
    CPayloadReader r(frame.payload);
    switch (frame.code) {
    case 0: { // begin
        if (!Exact(r))
            return;
        // A begin succeeds even when the display is already granted.
        granted = true;
        log.push_back("begin");
        Bytes p;
        PutU32(p, 0);
        firmware.Reply(ID, 1, 1, p);
        break;
    }
    case 2: { // end
        if (!Exact(r))
            return;
        Bytes p;
        // Written before the grant is cleared below; the other way round a successful end would
        // report 1, the result for a display not granted.
        PutU32(p, granted ? endResult : 1);
        log.push_back("end");
        // A refused end leaves the display with the host, which can go on writing or try again.
        if (granted && endResult == 0)
            granted = false;
        firmware.Reply(ID, 1, 3, p);
        break;
    }
    case 4: { // info
        if (!Exact(r))
            return;
        log.push_back("info");
        Bytes p;
        PutU32(p, infoResult);
        // With the two default lines the payload is 4 + 1 + 2 * 3 = 11 bytes.
        PutU8(p, static_cast<std::uint32_t>(lines.size()));
        for (const SLine& line : lines) {
            PutU8(p, line.width);
            PutU8(p, line.kind);
            PutU8(p, line.extra);
        }
        firmware.Reply(ID, 1, 5, p);
        break;
    }
    case 6: { // text
        const std::uint32_t line = r.U8();
        // Two bytes that are not used, read so that the length is taken from the right offset.
        r.U8();
        r.U8();
        const std::uint32_t length = r.U32();
        // The length must match what is left before the loop runs, so a huge value cannot drive
        // it.
        if (r.Overrun() || length != r.Remaining())
            return;
        std::string text;
        for (std::uint32_t i = 0; i < length; ++i)
            text += static_cast<char>(r.U8());
        // Well-formed but misplaced writes are counted, not answered: neither text nor progress
        // has a reply through which the host could learn of it.
        if (!granted || line >= lines.size()) {
            ++ignoredWrites;
            return;
        }
        // The log gets the text as cut, not as sent.
        lines[line].text = text.substr(0, lines[line].width);
        log.push_back("text " + std::to_string(line) + " " + lines[line].text);
        break;
    }
    case 7: { // progress
        const std::uint32_t line = r.U8();
        const std::uint32_t graphic = r.U8();
        r.U8();
        const std::uint32_t value = r.U8();
        if (!Exact(r))
            return;
        if (!granted || line >= lines.size()) {
            ++ignoredWrites;
            return;
        }
        lines[line].progress = value;
        lines[line].graphic = graphic;
        log.push_back("progress " + std::to_string(line) + " " + std::to_string(value));
        break;
    }
    default:
        break;
    }
}

void CInstrCtrlFamily::OnFrame(CFirmware& firmware, const SFrame& frame)
{
    if (frame.version != 2 && frame.version != 3)
        return;
    // Replies carry the version of the request, which may differ from m_version.
    const std::uint32_t v = frame.version;
    CPayloadReader r(frame.payload);
    auto ack = [&](std::uint32_t code, std::uint32_t result) {
        Bytes p;
        PutU8(p, result);
        firmware.Reply(ID, v, code, p);
    };
    switch (frame.code) {
    case 0: { // set instrument
        const std::uint32_t length = r.U32();
        // Names over 64 bytes get no acknowledge at all.
        if (r.Overrun() || length != r.Remaining() || length > 64)
            return;
        std::string name;
        for (std::uint32_t i = 0; i < length; ++i)
            name += static_cast<char>(r.U8());
        instrument = name;
        ack(1, 0);
        break;
    }
    case 2: { // get instrument
        if (!Exact(r))
            return;
        Bytes p;
        PutU8(p, 0);
        PutU32(p, static_cast<std::uint32_t>(instrument.size()));
        p.insert(p.end(), instrument.begin(), instrument.end());
        firmware.Reply(ID, v, 3, p);
        break;
    }
    case 4: { // set instrument parameter
        const std::uint32_t parameter = r.U8();
        const auto value = static_cast<std::int32_t>(r.U32());
        if (!Exact(r))
            return;
        if (parameter == 0)
            instrParam = value;
        // With ackInstrParam off the value above is still stored; just the answer is missing.
        if (ackInstrParam)
            ack(5, parameter == 0 ? 0 : 1);
        break;
    }
    case 6: { // get instrument parameter
        const std::uint32_t parameter = r.U8();
        if (!Exact(r))
            return;
        // A refused parameter still gets a full five-byte reply, with result 1 and value 0.
        Bytes p;
        PutU8(p, parameter == 0 ? 0 : 1);
        PutS32(p, parameter == 0 ? instrParam : 0);
        firmware.Reply(ID, v, 7, p);
        break;
    }
    case 8: { // set one note's parameter
        const std::uint32_t note = r.U8();
        const std::uint32_t selector = r.U8();
        const auto value = static_cast<std::int32_t>(r.U32());
        if (!Exact(r))
            return;
        if (note >= NOTES || selector > 1) {
            ++refused;
            ack(9, 1);
            return;
        }
        noteParams[selector][note] = value;
        ack(9, 0);
        break;
    }
    case 10: { // get one note's parameter
        const std::uint32_t note = r.U8();
        const std::uint32_t selector = r.U8();
        if (!Exact(r))
            return;
        // Settled first, because noteParams may be indexed only when both note and selector are in
        // range.
        const bool ok = note < NOTES && selector <= 1;
        refused += !ok;
        Bytes p;
        PutU8(p, ok ? 0 : 1);
        PutS32(p, ok ? noteParams[selector][note] : 0);
        firmware.Reply(ID, v, 11, p);
        break;
    }
    case 12: { // set the map of a selector
        const std::uint32_t selector = r.U8();
        // Read into a local array and copied after all checks, so a bad request never leaves a
        // half-written map. The payload is 1 + 128 * 4 = 513 bytes.
        std::array<std::int32_t, NOTES> values{};
        for (auto& value : values)
            value = static_cast<std::int32_t>(r.U32());
        if (!Exact(r))
            return;
        if (selector > 1) {
            ++refused;
            ack(13, 1);
            return;
        }
        noteParams[selector] = values;
        ack(13, 0);
        break;
    }
    case 14: { // get the map of a selector
        const std::uint32_t selector = r.U8();
        if (!Exact(r))
            return;
        Bytes p;
        PutU8(p, selector <= 1 ? 0 : 1);
        for (std::uint32_t n = 0; n < NOTES; ++n)
            PutS32(p, selector <= 1 ? noteParams[selector][n] : 0);
        firmware.Reply(ID, v, 15, p);
        break;
    }
    case 16: { // stroke reports on / off
        const std::uint32_t flag = r.U8();
        if (!Exact(r))
            return;
        // A refused request leaves the reports as they were.
        if (strokeEnableResult == 0)
            strokesOn = flag != 0;
        ack(17, strokeEnableResult);
        break;
    }
    default:
        break;
    }
}

bool CInstrCtrlFamily::PlayStroke(CFirmware& firmware, std::uint32_t first, std::uint32_t second,
                                  std::uint32_t third, std::uint32_t word, std::array<std::int32_t, 3> words,
                                  std::uint32_t fourth)
{
    if (!strokesOn)
        return false;
    Bytes p;
    PutU8(p, first);
    PutU8(p, second);
    PutU8(p, third);
    PutU32(p, word);
    for (std::int32_t w : words)
        PutS32(p, w);
    // Version 2 reports end after 19 bytes; version 3 adds this one as the twentieth.
    if (m_version >= 3)
        PutU8(p, fourth);
    firmware.Reply(ID, m_version, 256, p);
    return true;
}

void CMIDIXFamily::OnFrame(CFirmware& firmware, const SFrame& frame)
{
    if (frame.version != 0 || frame.code != 0)
        return;
    CPayloadReader r(frame.payload);
    const std::uint32_t flag = r.U8();
    // With answerEnable off the request is ignored whole: upstream does not change either.
    if (!Exact(r) || !answerEnable)
        return;
    if (enableResult == 0)
        upstream = flag != 0;
    Bytes p;
    PutU32(p, enableResult);
    firmware.Reply(ID, 0, 1, p);
}

// Sends three words, the first of them 0. Release uses the same layout under code 5 with velocity
// 0.
bool CMIDIXFamily::Press(CFirmware& firmware, std::uint32_t key, std::uint32_t velocity)
{
    if (!upstream)
        return false;
    Bytes p;
    PutU32(p, 0);
    PutU32(p, key);
    PutU32(p, velocity);
    firmware.Reply(ID, 0, 2, p);
    return true;
}

bool CMIDIXFamily::Release(CFirmware& firmware, std::uint32_t key)
{
    if (!upstream)
        return false;
    Bytes p;
    PutU32(p, 0);
    PutU32(p, key);
    PutU32(p, 0);
    firmware.Reply(ID, 0, 5, p);
    return true;
}

} // namespace VeskSim
