// The instrument-control protocol (id 10, versions 2 and 3): selects an
// instrument by name, sets and reads instrument and per-note parameters (one
// note, or a map of one value per note number) and switches the reports of
// played strokes, which the instrument then sends as stroke messages. Fields
// travel plain: bytes, 32-bit words and strings of at most 64 characters.
#pragma once

#include "protocol/ctrl/ctrl_base.h"
#include "protocol/port/msg_result.h"

#include <array>
#include <cstdint>

namespace Druvo::Protocol::InstrCtrl {

using Druvo::Port::CMsgBase;
using Druvo::Port::CProtocolBase;

// Returned by GetProtocolId for every object of this protocol.
inline constexpr std::uint32_t INSTRCTRL_PROTOCOL_ID = 10;
// Counts characters without the terminator, so a buffer for a name needs one element more.
inline constexpr std::uint32_t INSTRCTRL_NAME_MAX = 64;
// Sizes the note maps and thereby their frames: changing it changes the layout for both ends, as
// the frames carry no count.
inline constexpr std::uint32_t NOTE_COUNT = 128;
// A request or answer built without values holds this result.
inline constexpr std::uint32_t INSTRCTRL_RESULT_NONE = 3;

// Codes up to 17 come in pairs: an even code asks and the next odd one answers, so 4 is
// acknowledged by 5 and 6 is replied to by 7. The numbers go into the frame headers, so existing
// ones must not be renumbered.
enum : std::uint32_t {
    CODE_REQ_SET_INSTR = 0,
    CODE_ACK_SET_INSTR = 1,
    CODE_QRY_GET_INSTR = 2,
    CODE_RPY_GET_INSTR = 3,
    CODE_REQ_SET_INSTR_PARAM = 4,
    CODE_ACK_SET_INSTR_PARAM = 5,
    CODE_QRY_GET_INSTR_PARAM = 6,
    CODE_RPY_GET_INSTR_PARAM = 7,
    CODE_REQ_SET_NOTE_PARAM = 8,
    CODE_ACK_SET_NOTE_PARAM = 9,
    CODE_QRY_GET_NOTE_PARAM = 10,
    CODE_RPY_GET_NOTE_PARAM = 11,
    CODE_REQ_SET_NOTE_PARAM_MAP = 12,
    CODE_ACK_SET_NOTE_PARAM_MAP = 13,
    CODE_QRY_GET_NOTE_PARAM_MAP = 14,
    CODE_RPY_GET_NOTE_PARAM_MAP = 15,
    CODE_REQ_STROKE_ENABLE = 16,
    CODE_ACK_STROKE_ENABLE = 17,
    // Stands outside the pairs, as a stroke has no answer. The value does not fit a byte, so a
    // code must not be narrowed to eight bits.
    CODE_STROKE = 256,
};

// An instrument name: at most 64 characters, always terminated.
struct SName {
    void Set(const char* text);
    // The extra element leaves room for the terminator, and the initializer makes a new name the
    // empty string.
    char text[INSTRCTRL_NAME_MAX + 1] = {};
};

// Common base of the acknowledgements. It adds no fields and no Write or Read; a derived class
// contributes only its code. Until something else is set, the result is INSTRCTRL_RESULT_NONE.
class CAck : public Druvo::Port::CMsgResult {
public:
    CAck(CProtocolBase* protocol, std::uint32_t code) : CMsgResult(protocol, code, 8, INSTRCTRL_RESULT_NONE)
    {
    }
};
// Generates one class per acknowledgement code. They differ only in code, but have to be separate
// types because each handler takes its own message class.
#define VESK_INSTRCTRL_ACK(Name, Code)                                                                       \
    class Name : public CAck {                                                                               \
    public:                                                                                                  \
        explicit Name(CProtocolBase* protocol) : CAck(protocol, Code) {}                                     \
    };
// Only the requests that change something are listed; queries are answered by the CRpy classes,
// which carry values as well.
VESK_INSTRCTRL_ACK(CAckSetInstr, CODE_ACK_SET_INSTR)
VESK_INSTRCTRL_ACK(CAckSetInstrParam, CODE_ACK_SET_INSTR_PARAM)
VESK_INSTRCTRL_ACK(CAckSetNoteParam, CODE_ACK_SET_NOTE_PARAM)
VESK_INSTRCTRL_ACK(CAckSetNoteParamMap, CODE_ACK_SET_NOTE_PARAM_MAP)
VESK_INSTRCTRL_ACK(CAckStrokeEnable, CODE_ACK_STROKE_ENABLE)
#undef VESK_INSTRCTRL_ACK

class CReqSetInstr : public CMsgBase {
public:
    explicit CReqSetInstr(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Empty until set; both Write and Read work directly on its text array.
    SName name;
};

// The query has no fields, so the code is all it passes to its base and it needs no Write or Read
// of its own.
class CQryGetInstr : public Druvo::Protocol::Ctrl::CMsgEmpty {
public:
    explicit CQryGetInstr(CProtocolBase* protocol) : CMsgEmpty(protocol, CODE_QRY_GET_INSTR) {}
};

// The answer to CQryGetInstr: a result and the name.
class CRpyGetInstr : public CMsgBase {
public:
    explicit CRpyGetInstr(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Held in 32 bits but sent as one byte, so it must stay within 0 to 255. The same goes for the
    // other result, parameter, note and selector fields.
    std::uint32_t result = INSTRCTRL_RESULT_NONE;
    SName name;
};

// Instrument parameter: parameter byte, then a signed word (writes only).
class CReqSetInstrParam : public CMsgBase {
public:
    explicit CReqSetInstrParam(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Starts at 1 rather than 0, so a message left unfilled asks for parameter 1.
    std::uint32_t parameter = 1;
    std::int32_t value = 0;
};

// Names the parameter to read; the value comes back in a CRpyGetInstrParam, which does not repeat
// the parameter.
class CQryGetInstrParam : public CMsgBase {
public:
    explicit CQryGetInstrParam(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t parameter = 1;
};

// A result byte and a signed word: the replies to single-value queries.
class CRpyValue : public CMsgBase {
public:
    // Takes the code as an argument because the layout is shared; the derived classes below hide
    // it and are built from a protocol alone, like the other messages.
    CRpyValue(CProtocolBase* protocol, std::uint32_t code) : CMsgBase(protocol), m_code(code) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t result = INSTRCTRL_RESULT_NONE;
    std::int32_t value = 0;

private:
    // Used by both Write and Read and not changed after construction, so an object stays bound to
    // one reply type.
    std::uint32_t m_code;
};
// Adds only the code, and a type of its own for OnRpyGetInstrParam.
class CRpyGetInstrParam : public CRpyValue {
public:
    explicit CRpyGetInstrParam(CProtocolBase* protocol) : CRpyValue(protocol, CODE_RPY_GET_INSTR_PARAM) {}
};
// Same layout as CRpyGetInstrParam; only the code in the header tells the two apart on the wire.
class CRpyGetNoteParam : public CRpyValue {
public:
    explicit CRpyGetNoteParam(CProtocolBase* protocol) : CRpyValue(protocol, CODE_RPY_GET_NOTE_PARAM) {}
};

// One note's parameter of a selector (the client sends 0 or 1).
class CReqSetNoteParam : public CMsgBase {
public:
    explicit CReqSetNoteParam(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Write and Read do not check the range, so a handler that uses it as an index into NoteValues
    // must first make sure it is below NOTE_COUNT.
    std::uint32_t note = 0;
    // The default 2 lies outside the 0 and 1 that the client sends, so a message whose selector
    // was never filled in can be told from a real one.
    std::uint32_t selector = 2;
    std::int32_t value = 0;
};

// Asks for one value by note and selector. The reply, CRpyGetNoteParam, repeats neither, so the
// asking side must remember them.
class CQryGetNoteParam : public CMsgBase {
public:
    explicit CQryGetNoteParam(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t note = 0;
    std::uint32_t selector = 2;
};

using NoteValues = std::array<std::int32_t, NOTE_COUNT>;

// A selector's values for all 128 note numbers, in note order.
class CReqSetNoteParamMap : public CMsgBase {
public:
    explicit CReqSetNoteParamMap(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t selector = 2;
    // The index is the note number. The braces zero all elements, so notes that are not filled in
    // are sent as 0 and not left out.
    NoteValues values{};
};

// Needs no note, since the reply covers every note number for the selector.
class CQryGetNoteParamMap : public CMsgBase {
public:
    explicit CQryGetNoteParamMap(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t selector = 2;
};

// Besides the result it always carries the full array: with nothing filled in, it sends 128 zeros.
class CRpyGetNoteParamMap : public CMsgBase {
public:
    explicit CRpyGetNoteParamMap(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    std::uint32_t result = INSTRCTRL_RESULT_NONE;
    NoteValues values{};
};

// Switches stroke reports on or off; answered by CAckStrokeEnable.
class CReqStrokeEnable : public CMsgBase {
public:
    explicit CReqStrokeEnable(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Off by default, so a request built without values switches the reports off.
    bool enable = false;
};

// A played stroke. The fourth byte travels from version 3 on: encoder and
// decoder both follow the version in force (the protocol's).
class CStroke : public CMsgBase {
public:
    explicit CStroke(CProtocolBase* protocol) : CMsgBase(protocol) {}
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // The first three fields and fourth are sent as single bytes although they are 32 bits wide
    // here; word and words keep their full width.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::uint32_t word = 0;
    std::array<std::int32_t, 3> words{};
    // Stays 0 when the version in force is 2, so a reader cannot tell a missing byte from one that
    // was sent as 0.
    std::uint32_t fourth = 0;
};

// Covers both ends of the protocol: the same class receives requests and queries as well as
// acknowledgements, replies and strokes. A concrete class must implement every handler, even for
// messages its side does not expect.
class CInstrCtrlBase : public CProtocolBase {
public:
    CInstrCtrlBase(Druvo::Port::CPortBase* port, std::uint32_t version) : CProtocolBase(port, version) {}

    // Static, so a version can be tested before an object is built. Dispatch applies it to each
    // frame; allowing another version here also means checking the version test in CStroke.
    static bool IsVersionSupported(std::uint32_t version) { return version == 2 || version == 3; }

    // Frames of other versions and unknown codes are dropped.
    void Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return INSTRCTRL_PROTOCOL_ID; }

    // From here to OnReqSetInstr come the messages that ask for something, the side an instrument
    // answers.
    virtual void OnReqStrokeEnable(const CReqStrokeEnable& msg) = 0;
    virtual void OnQryGetNoteParamMap(const CQryGetNoteParamMap& msg) = 0;
    virtual void OnReqSetNoteParamMap(const CReqSetNoteParamMap& msg) = 0;
    virtual void OnQryGetNoteParam(const CQryGetNoteParam& msg) = 0;
    virtual void OnReqSetNoteParam(const CReqSetNoteParam& msg) = 0;
    virtual void OnQryGetInstrParam(const CQryGetInstrParam& msg) = 0;
    virtual void OnReqSetInstrParam(const CReqSetInstrParam& msg) = 0;
    virtual void OnQryGetInstr(const CQryGetInstr& msg) = 0;
    virtual void OnReqSetInstr(const CReqSetInstr& msg) = 0;
    // From here on come the answers to those requests and queries, in the same order.
    virtual void OnAckStrokeEnable(const CAckStrokeEnable& msg) = 0;
    virtual void OnRpyGetNoteParamMap(const CRpyGetNoteParamMap& msg) = 0;
    virtual void OnAckSetNoteParamMap(const CAckSetNoteParamMap& msg) = 0;
    virtual void OnRpyGetNoteParam(const CRpyGetNoteParam& msg) = 0;
    virtual void OnAckSetNoteParam(const CAckSetNoteParam& msg) = 0;
    virtual void OnRpyGetInstrParam(const CRpyGetInstrParam& msg) = 0;
    virtual void OnAckSetInstrParam(const CAckSetInstrParam& msg) = 0;
    virtual void OnRpyGetInstr(const CRpyGetInstr& msg) = 0;
    virtual void OnAckSetInstr(const CAckSetInstr& msg) = 0;
    // Comes unasked for each stroke, so it is not tied to a preceding request the way the answers
    // are.
    virtual void OnStroke(const CStroke& msg) = 0;
};

} // namespace Druvo::Protocol::InstrCtrl
