// Recording bases of the user-interface, instrument-control and MIDI-extension
// families: every handled message becomes one line of text naming the
// handler and the decoded fields, and frames are built by hand for the
// message tables and the simulator sessions.
#pragma once

#include "protocol/bit_stream.h"
#include "protocol/instctrl/instctrl_base.h"
#include "protocol/midix/midix_base.h"
#include "protocol/port/port_usb_base.h"
#include "protocol/ui/ui_base.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FamilyTest {

using Bytes = std::vector<std::uint8_t>;

// A USB frame with the given header values around payload.
inline Bytes MakeFrame(std::uint32_t protocol, std::uint32_t version, std::uint32_t code,
                       const Bytes& payload)
{
    // The 64 spare bytes leave room for what a frame adds around its payload. The message tables
    // count 18 such bytes, 16 before the payload and 2 after it, so the buffer starts too long and
    // is cut at the end.
    Bytes buffer(payload.size() + 64, 0);
    // The stream takes its capacity in bits, hence the factor 8. Passing the byte count would
    // leave the writer an eighth of the room.
    Druvo::CBitStreamO stream(buffer.data(), static_cast<std::uint32_t>(buffer.size() * 8));
    Druvo::Port::CPortUSBBase::WriteFrameHeader(stream, protocol, version, code);
    stream.WriteBytes(payload.data(), static_cast<std::uint32_t>(payload.size()));
    // CompleteFrame must follow the payload, since it finishes the frame in the buffer and yields
    // the length to keep. Without the resize the unused zero bytes would stay at the end, and
    // tests that work out the payload size from the frame size would fail.
    buffer.resize(Druvo::Port::CPortUSBBase::CompleteFrame(stream));
    return buffer;
}

// Writes each byte as two uppercase digits with a single space between bytes and none at the end,
// so 0x0A, 0xFF becomes "0A FF". Because the form is fixed, the tables can compare a payload by
// its leading text. A count of 0 gives an empty string and reads nothing from data.
inline std::string Hex(const std::uint8_t* data, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        // The high four bits go first, then the low four: 0x3C gives index 3 and then 12, written
        // "3C".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The record shared by the logs below. It is a second base beside the protocol base, so one object
// can be registered at a port as a protocol and then be asked for what it was given.
class CLines {
public:
    // Appends one line: the name, then each value in argument order after a space. The values go
    // through std::to_string, so bytes appear as decimal numbers and a bool as 0 or 1;
    // Add("NoteOn", 7, 60, 100) stores "NoteOn 7 60 100". Text cannot pass this way, so handlers
    // with text add it to the new line afterwards.
    template <class... T> void Add(const std::string& name, T... values)
    {
        std::string line = name;
        ((line += " " + std::to_string(values)), ...);
        lines.push_back(line);
    }
    // One entry for each handled message, in the order of arrival. It is public because tests
    // compare it whole and clear it between two parses on the same log.
    std::vector<std::string> lines;
};

// The handlers put the fields in a fixed order that the expected lines in the tables repeat, so
// changing the order of the arguments here means changing those lines too.
class CUILog : public Druvo::Protocol::UI::CUIBase, public CLines {
public:
    using CUIBase::CUIBase;
    void OnReqProgress(const Druvo::Protocol::UI::CReqProgress& m) override
    {
        Add("ReqProgress", m.line, m.graphic, m.third, m.value);
    }
    void OnReqText(const Druvo::Protocol::UI::CReqText& m) override
    {
        Add("ReqText", m.line, m.second, m.third);
        // The text is added to the line that Add has just pushed, so Add must run first: on an
        // empty list lines.back() would be undefined. The quotes make an empty text or a stray
        // space visible.
        lines.back() += std::string(" '") + m.text + "'";
    }
    void OnQryInfo(const Druvo::Protocol::UI::CQryInfo&) override { Add("QryInfo"); }
    void OnReqEnd(const Druvo::Protocol::UI::CReqEnd&) override { Add("ReqEnd"); }
    void OnReqBegin(const Druvo::Protocol::UI::CReqBegin&) override { Add("ReqBegin"); }
    void OnRpyInfo(const Druvo::Protocol::UI::CRpyInfo& m) override
    {
        Add("RpyInfo", m.result, m.count);
        // Each entry becomes width/kind/extra, so 20, 1, 0 reads "20/1/0". The loop relies on
        // count being no larger than the entry table; a reply sent with a count of 12 arrives here
        // with 8.
        for (std::uint32_t i = 0; i < m.count; ++i)
            lines.back() += " " + std::to_string(m.entries[i].width) + "/" +
                            std::to_string(m.entries[i].kind) + "/" + std::to_string(m.entries[i].extra);
    }
    void OnAckEnd(const Druvo::Protocol::UI::CAckEnd& m) override { Add("AckEnd", m.result); }
    void OnAckBegin(const Druvo::Protocol::UI::CAckBegin& m) override { Add("AckBegin", m.result); }
};

// Unlike the other two families, this one is built with a version, which decides whether a
// stroke's fourth byte is read or written.
class CInstrCtrlLog : public Druvo::Protocol::InstrCtrl::CInstrCtrlBase, public CLines {
public:
    using CInstrCtrlBase::CInstrCtrlBase;
    // Shortens a 128-entry table to its first, second and last values, enough to show a wrong
    // start, a wrong entry width or a missing end without a line of 128 numbers. The argument
    // first is the selector in a request and the result in a reply.
    template <class M> void Map(const char* name, std::uint32_t first, const M& values)
    {
        Add(name, first, values[0], values[1], values[127]);
    }
    void OnReqStrokeEnable(const Druvo::Protocol::InstrCtrl::CReqStrokeEnable& m) override
    {
        Add("ReqStrokeEnable", m.enable);
    }
    void OnQryGetNoteParamMap(const Druvo::Protocol::InstrCtrl::CQryGetNoteParamMap& m) override
    {
        Add("QryGetNoteParamMap", m.selector);
    }
    void OnReqSetNoteParamMap(const Druvo::Protocol::InstrCtrl::CReqSetNoteParamMap& m) override
    {
        Map("ReqSetNoteParamMap", m.selector, m.values);
    }
    void OnQryGetNoteParam(const Druvo::Protocol::InstrCtrl::CQryGetNoteParam& m) override
    {
        Add("QryGetNoteParam", m.note, m.selector);
    }
    void OnReqSetNoteParam(const Druvo::Protocol::InstrCtrl::CReqSetNoteParam& m) override
    {
        Add("ReqSetNoteParam", m.note, m.selector, m.value);
    }
    void OnQryGetInstrParam(const Druvo::Protocol::InstrCtrl::CQryGetInstrParam& m) override
    {
        Add("QryGetInstrParam", m.parameter);
    }
    void OnReqSetInstrParam(const Druvo::Protocol::InstrCtrl::CReqSetInstrParam& m) override
    {
        Add("ReqSetInstrParam", m.parameter, m.value);
    }
    void OnQryGetInstr(const Druvo::Protocol::InstrCtrl::CQryGetInstr&) override { Add("QryGetInstr"); }
    void OnReqSetInstr(const Druvo::Protocol::InstrCtrl::CReqSetInstr& m) override
    {
        Add("ReqSetInstr");
        // The name is text, so it is joined to the line after Add, as with the text of the
        // user-interface family.
        lines.back() += std::string(" '") + m.name.text + "'";
    }
    void OnAckStrokeEnable(const Druvo::Protocol::InstrCtrl::CAckStrokeEnable& m) override
    {
        Add("AckStrokeEnable", m.result);
    }
    void OnRpyGetNoteParamMap(const Druvo::Protocol::InstrCtrl::CRpyGetNoteParamMap& m) override
    {
        Map("RpyGetNoteParamMap", m.result, m.values);
    }
    void OnAckSetNoteParamMap(const Druvo::Protocol::InstrCtrl::CAckSetNoteParamMap& m) override
    {
        Add("AckSetNoteParamMap", m.result);
    }
    void OnRpyGetNoteParam(const Druvo::Protocol::InstrCtrl::CRpyGetNoteParam& m) override
    {
        Add("RpyGetNoteParam", m.result, m.value);
    }
    void OnAckSetNoteParam(const Druvo::Protocol::InstrCtrl::CAckSetNoteParam& m) override
    {
        Add("AckSetNoteParam", m.result);
    }
    void OnRpyGetInstrParam(const Druvo::Protocol::InstrCtrl::CRpyGetInstrParam& m) override
    {
        Add("RpyGetInstrParam", m.result, m.value);
    }
    void OnAckSetInstrParam(const Druvo::Protocol::InstrCtrl::CAckSetInstrParam& m) override
    {
        Add("AckSetInstrParam", m.result);
    }
    void OnRpyGetInstr(const Druvo::Protocol::InstrCtrl::CRpyGetInstr& m) override
    {
        Add("RpyGetInstr", m.result);
        lines.back() += std::string(" '") + m.name.text + "'";
    }
    void OnAckSetInstr(const Druvo::Protocol::InstrCtrl::CAckSetInstr& m) override
    {
        Add("AckSetInstr", m.result);
    }
    void OnStroke(const Druvo::Protocol::InstrCtrl::CStroke& m) override
    {
        // The fourth byte stands last although it is declared apart from the three words, matching
        // its place at the end of the payload. At version 2 it is not read and shows as 0.
        Add("Stroke", m.first, m.second, m.third, m.word, m.words[0], m.words[1], m.words[2], m.fourth);
    }
};

class CMIDIXLog : public Druvo::Protocol::MIDIX::CMIDIXBase, public CLines {
public:
    using CMIDIXBase::CMIDIXBase;
    // Serves the four note messages, which are separate types with the same three field names. The
    // name passed in is what tells a request from an event in the log.
    template <class M> void Note(const char* name, const M& m) { Add(name, m.first, m.key, m.velocity); }
    void OnReqNoteOff(const Druvo::Protocol::MIDIX::CReqNoteOff& m) override { Note("ReqNoteOff", m); }
    void OnReqNoteOn(const Druvo::Protocol::MIDIX::CReqNoteOn& m) override { Note("ReqNoteOn", m); }
    void OnReqUpstreamEnable(const Druvo::Protocol::MIDIX::CReqUpstreamEnable& m) override
    {
        Add("ReqUpstreamEnable", m.enable);
    }
    void OnAckNoteOff(const Druvo::Protocol::MIDIX::CAckNoteOff& m) override { Add("AckNoteOff", m.result); }
    void OnAckNoteOn(const Druvo::Protocol::MIDIX::CAckNoteOn& m) override { Add("AckNoteOn", m.result); }
    void OnAckUpstreamEnable(const Druvo::Protocol::MIDIX::CAckUpstreamEnable& m) override
    {
        Add("AckUpstreamEnable", m.result);
    }
    void OnNoteOn(const Druvo::Protocol::MIDIX::CNoteOn& m) override { Note("NoteOn", m); }
    void OnNoteOff(const Druvo::Protocol::MIDIX::CNoteOff& m) override { Note("NoteOff", m); }
};

} // namespace FamilyTest
