// The message tables of the user-interface, instrument-control and
// MIDI-extension families: each message at each version it travels at, with
// its payload bytes, and the values its handler receives when the frame is
// parsed back. A frame cut by one payload byte reaches no handler.
#include "family_logs.h"
#include "test_family.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace FamilyTest {
namespace {

using namespace Druvo::Port;
using ProtocolTest::CTestUSBPort;
using ProtocolTest::Encode;

// One message at one version. The same row drives both directions: encode builds the frame,
// payloadSize and payload check its bytes, and line checks what comes back from parsing it.
struct SRow {
    const char* name;
    std::uint32_t version;
    // Takes the protocol as an argument because the log is created for each row inside RunTable,
    // after the table itself has been built.
    std::function<Bytes(CProtocolBase*)> encode;
    std::size_t payloadSize;
    std::string payload; // the payload's first bytes (all of it when short)
    std::string line;    // what the handler is given
};

// Wraps a message type and a function that sets its fields into an encoder for a row. The message
// is created on the given protocol, so the version of that log governs what is written. The
// function is held by copy because the encoder outlives this call; whatever it captures by
// reference must still live when the table runs.
template <class TMsg, class TFill> std::function<Bytes(CProtocolBase*)> Msg(TFill fill)
{
    return [fill](CProtocolBase* protocol) {
        TMsg msg(protocol);
        fill(msg);
        return Encode(msg, 2048);
    };
}
// Leaves the fields as the constructor set them, so rows using this form also pin the defaults,
// such as a result of 1 in AckBegin or 3 in AckSetInstr.
template <class TMsg> std::function<Bytes(CProtocolBase*)> Msg()
{
    return Msg<TMsg>([](TMsg&) {});
}

// Runs each row on a port and log of its own, so no line or state carries over from the row
// before. The log encodes the message and then receives it through the port, after which the same
// message is tried one byte short.
template <class TLog> void RunTable(std::uint32_t protocolId, const std::vector<SRow>& rows)
{
    for (const SRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " version " + std::to_string(row.version));
        CTestUSBPort port;
        TLog log(&port, row.version);
        port.RegisterProtocol(&log);
        const Bytes frame = row.encode(&log);
        // Guards the subtraction below: the sizes are unsigned, and a frame under 18 bytes would
        // wrap to a huge payload size. A failure here leaves RunTable, so later rows do not run.
        ASSERT_GE(frame.size(), 18u);
        const std::size_t payloadSize = frame.size() - 18;
        EXPECT_EQ(row.payloadSize, payloadSize);
        // Bytes 4 to 11 are compared with a frame built by hand for the expected protocol and
        // version. The code in bytes 12 to 15 is left out, since the reference frame carries code
        // 0.
        const std::string header = Hex(frame.data() + 4, 8);
        EXPECT_EQ(Hex(MakeFrame(protocolId, row.version, 0, {}).data() + 4, 8), header);
        const std::string payload = Hex(frame.data() + 16, payloadSize);
        // The row may give just the start of a long payload, so the real one is cut to the same
        // length. If the real payload is shorter than the row's text, the comparison still fails.
        // The bytes after that start are covered by the size check and by the values in the
        // handler's line.
        EXPECT_EQ(row.payload, payload.substr(0, row.payload.size()));

        EXPECT_EQ(PORT_OK, port.Parse(frame));
        // Comparing the whole list also catches a message that is delivered twice or reaches a
        // second handler.
        EXPECT_EQ(std::vector<std::string>{row.line}, log.lines);

        // An empty payload has no byte to lose, so messages such as ReqBegin skip this part.
        if (payloadSize > 0) {
            log.lines.clear();
            // The code is read back from the frame, most significant byte first, so the table
            // needs no column for it.
            const std::uint32_t code = (frame[12] << 24) | (frame[13] << 16) | (frame[14] << 8) | frame[15];
            // Dropping 3 bytes from the end removes the 2 that follow the payload and the
            // payload's last one. With a payload of 1 byte the frame has 19, and the cut is empty.
            // MakeFrame then completes a new frame around the shorter payload, so the port accepts
            // it and it is the message that comes up short.
            const Bytes cut(frame.begin() + 16, frame.end() - 3);
            EXPECT_EQ(PORT_OK, port.Parse(MakeFrame(protocolId, row.version, code, cut)));
            EXPECT_TRUE(log.lines.empty()) << "a message cut short reached its handler";
        }
        // The log is declared after the port and so is destroyed first; it is taken off the port
        // while both still exist.
        port.UnregisterProtocol(&log);
    }
}

// The logs take (port, version); the single-version families ignore it.
struct SUILog : CUILog {
    // Lets RunTable create each log in the same way. The row's version still counts, because the
    // frame header is checked against it.
    SUILog(CPortBase* port, std::uint32_t) : CUILog(port) {}
};
struct SMIDIXLog : CMIDIXLog {
    SMIDIXLog(CPortBase* port, std::uint32_t) : CMIDIXLog(port) {}
};

using namespace Druvo::Protocol;

TEST(FamilyMessages, UserInterfaceTable)
{
    // Longer than a text message carries, to show where it is cut.
    const std::string forty(40, 'x');
    RunTable<SUILog>(6,
                     {
                         {"ReqBegin", 1, Msg<UI::CReqBegin>(), 0, "", "ReqBegin"},
                         {"AckBegin", 1, Msg<UI::CAckBegin>([](auto& m) { m.result = 0; }), 4, "00 00 00 00",
                          "AckBegin 0"},
                         {"AckBegin default", 1, Msg<UI::CAckBegin>(), 4, "00 00 00 01", "AckBegin 1"},
                         {"ReqEnd", 1, Msg<UI::CReqEnd>(), 0, "", "ReqEnd"},
                         {"AckEnd", 1, Msg<UI::CAckEnd>([](auto& m) { m.result = 0x01020304; }), 4,
                          "01 02 03 04", "AckEnd 16909060"},
                         {"QryInfo", 1, Msg<UI::CQryInfo>(), 0, "", "QryInfo"},
                         {"RpyInfo", 1, Msg<UI::CRpyInfo>([](auto& m) {
                              // The size is 4 bytes of result, 1 of count and 3 for each entry, so
                              // two entries make 11. The bytes 14 01 00 are the first entry,
                              // 20/1/0.
                              m.result = 0;
                              m.count = 2;
                              m.entries[0] = {20, 1, 0};
                              m.entries[1] = {16, 2, 9};
                          }),
                          11, "00 00 00 00 02 14 01 00 10 02 09", "RpyInfo 0 2 20/1/0 16/2/9"},
                         {"RpyInfo twelve lines", 1, Msg<UI::CRpyInfo>([](auto& m) {
                              // The count byte goes out as 12 (0C), yet 24 bytes of entries are
                              // only 8 entries of 3. The reader limits the count to 8 as well, so
                              // the reply is delivered with 8 lines rather than dropped as too
                              // short.
                              m.result = 0;
                              m.count = 12;
                              for (auto& e : m.entries)
                                  e = {8, 0, 0};
                          }),
                          5 + 24, "00 00 00 00 0C 08 00 00",
                          "RpyInfo 0 8 8/0/0 8/0/0 8/0/0 8/0/0 8/0/0 8/0/0 8/0/0 8/0/0"},
                         {"ReqText", 1, Msg<UI::CReqText>([](auto& m) { m.SetText("Hello"); }), 12,
                          "00 00 00 00 00 00 05 48 65 6C 6C 6F", "ReqText 0 0 0 'Hello'"},
                         {"ReqText long", 1, Msg<UI::CReqText>([&](auto& m) {
                              // Seven bytes come before the text, the last of them showing its
                              // length. Of the 40 characters 33 travel (21 in hex), and the
                              // handler is given 32, so the sent length and the received length
                              // differ by one.
                              m.line = 3;
                              m.SetText(forty.c_str());
                          }),
                          7 + 33, "03 00 00 00 00 00 21 78", "ReqText 3 0 0 '" + std::string(32, 'x') + "'"},
                         {"ReqProgress", 1, Msg<UI::CReqProgress>([](auto& m) {
                              // The two fields are set to different values to show their places:
                              // graphic is the second byte and value the fourth, 50 being 32 in
                              // hex.
                              m.graphic = 1;
                              m.value = 50;
                          }),
                          4, "00 01 00 32", "ReqProgress 0 1 0 50"},
                     });
}

// Runs the same rows at versions 2 and 3, which shows that these messages have the same bytes at
// both. The stroke is the exception and has its own rows after the loop.
TEST(FamilyMessages, InstrumentControlTableAtBothVersions)
{
    // The name is cut to 64 characters (40 in hex). With the 4 bytes of its length that makes the
    // payload of 68.
    const std::string seventy(70, 'n');
    for (std::uint32_t v : {2u, 3u}) {
        RunTable<CInstrCtrlLog>(
            10,
            {
                {"ReqSetInstr", v, Msg<InstrCtrl::CReqSetInstr>([](auto& m) { m.name.Set("Grand"); }), 9,
                 "00 00 00 05 47 72 61 6E 64", "ReqSetInstr 'Grand'"},
                {"ReqSetInstr long", v,
                 Msg<InstrCtrl::CReqSetInstr>([&](auto& m) { m.name.Set(seventy.c_str()); }), 68,
                 "00 00 00 40 6E", "ReqSetInstr '" + std::string(64, 'n') + "'"},
                {"AckSetInstr", v, Msg<InstrCtrl::CAckSetInstr>(), 1, "03", "AckSetInstr 3"},
                {"QryGetInstr", v, Msg<InstrCtrl::CQryGetInstr>(), 0, "", "QryGetInstr"},
                {"RpyGetInstr", v, Msg<InstrCtrl::CRpyGetInstr>([](auto& m) {
                     // The result takes one byte here, against four in the user-interface replies,
                     // so the size is 1 + 4 + 2 = 7.
                     m.result = 0;
                     m.name.Set("Ep");
                 }),
                 7, "00 00 00 00 02 45 70", "RpyGetInstr 0 'Ep'"},
                {"ReqSetInstrParam", v, Msg<InstrCtrl::CReqSetInstrParam>([](auto& m) {
                     m.parameter = 0;
                     // A negative value shows that the sign survives: -2 travels as the four bytes
                     // FF FF FF FE and is read back as -2.
                     m.value = -2;
                 }),
                 5, "00 FF FF FF FE", "ReqSetInstrParam 0 -2"},
                {"ReqSetInstrParam default", v, Msg<InstrCtrl::CReqSetInstrParam>(), 5, "01 00 00 00 00",
                 "ReqSetInstrParam 1 0"},
                {"AckSetInstrParam", v, Msg<InstrCtrl::CAckSetInstrParam>([](auto& m) { m.result = 0; }), 1,
                 "00", "AckSetInstrParam 0"},
                {"QryGetInstrParam", v, Msg<InstrCtrl::CQryGetInstrParam>(), 1, "01", "QryGetInstrParam 1"},
                {"RpyGetInstrParam", v, Msg<InstrCtrl::CRpyGetInstrParam>([](auto& m) {
                     m.result = 0;
                     // Too large for 16 bits, so a value cut to two bytes would show: 70000 is 00
                     // 01 11 70.
                     m.value = 70000;
                 }),
                 5, "00 00 01 11 70", "RpyGetInstrParam 0 70000"},
                {"ReqSetNoteParam", v, Msg<InstrCtrl::CReqSetNoteParam>([](auto& m) {
                     m.note = 60;
                     m.selector = 1;
                     m.value = 12;
                 }),
                 6, "3C 01 00 00 00 0C", "ReqSetNoteParam 60 1 12"},
                {"AckSetNoteParam", v, Msg<InstrCtrl::CAckSetNoteParam>(), 1, "03", "AckSetNoteParam 3"},
                {"QryGetNoteParam", v, Msg<InstrCtrl::CQryGetNoteParam>([](auto& m) { m.note = 127; }), 2,
                 "7F 02", "QryGetNoteParam 127 2"},
                {"RpyGetNoteParam", v, Msg<InstrCtrl::CRpyGetNoteParam>([](auto& m) { m.value = -1; }), 5,
                 "03 FF FF FF FF", "RpyGetNoteParam 3 -1"},
                {"ReqSetNoteParamMap", v, Msg<InstrCtrl::CReqSetNoteParamMap>([](auto& m) {
                     m.selector = 0;
                     // A different value in each entry makes a shifted table visible. The
                     // handler's line shows entries 0, 1 and 127, which are 0, 3 and 127 * 3 =
                     // 381. The payload is 1 byte of selector and 128 values of 4 bytes.
                     for (int i = 0; i < 128; ++i)
                         m.values[i] = i * 3;
                 }),
                 1 + 512, "00 00 00 00 00 00 00 00 03", "ReqSetNoteParamMap 0 0 3 381"},
                {"AckSetNoteParamMap", v, Msg<InstrCtrl::CAckSetNoteParamMap>([](auto& m) { m.result = 0; }),
                 1, "00", "AckSetNoteParamMap 0"},
                {"QryGetNoteParamMap", v,
                 Msg<InstrCtrl::CQryGetNoteParamMap>([](auto& m) { m.selector = 1; }), 1, "01",
                 "QryGetNoteParamMap 1"},
                {"RpyGetNoteParamMap", v, Msg<InstrCtrl::CRpyGetNoteParamMap>([](auto& m) {
                     m.result = 0;
                     // Only the two ends are set, so the 0 between -5 and 9 in the expected line
                     // shows that untouched entries default to 0.
                     m.values[0] = -5;
                     m.values[127] = 9;
                 }),
                 1 + 512, "00 FF FF FF FB 00 00 00 00", "RpyGetNoteParamMap 0 -5 0 9"},
                {"ReqStrokeEnable", v, Msg<InstrCtrl::CReqStrokeEnable>([](auto& m) { m.enable = true; }), 1,
                 "01", "ReqStrokeEnable 1"},
                {"AckStrokeEnable", v, Msg<InstrCtrl::CAckStrokeEnable>([](auto& m) { m.result = 5; }), 1,
                 "05", "AckStrokeEnable 5"},
            });
    }
    // The stroke's fourth byte travels from version 3 on.
    auto stroke = Msg<InstrCtrl::CStroke>([](auto& m) {
        m.first = 1;
        m.second = 2;
        m.third = 64;
        // Four different bytes make the byte order visible: they travel as 01 02 03 04 and are
        // logged as 16909060.
        m.word = 0x01020304;
        m.words = {-1, 2, -3};
        m.fourth = 9;
    });
    // One encoder serves both rows, and the version alone changes the result. Version 2 writes 3 +
    // 4 + 12 = 19 bytes and drops the 9 that was set, so the handler sees 0; version 3 adds it as
    // byte 20.
    RunTable<CInstrCtrlLog>(
        10, {
                {"Stroke", 2, stroke, 19, "01 02 40 01 02 03 04 FF FF FF FF 00 00 00 02 FF FF FF FD",
                 "Stroke 1 2 64 16909060 -1 2 -3 0"},
                {"Stroke", 3, stroke, 20, "01 02 40 01 02 03 04 FF FF FF FF 00 00 00 02 FF FF FF FD 09",
                 "Stroke 1 2 64 16909060 -1 2 -3 9"},
            });
}

// The fourth byte of a stroke belongs to the version in force, whatever
// version the frame's header names: a client at version 2 never reads it,
// one at version 3 always does.
TEST(FamilyMessages, TheStrokesFourthByteFollowsTheVersionInForce)
{
    // A full version 3 stroke of 20 bytes whose last byte, 2A, is logged as 42. The vector two is
    // the same stroke without that byte, as version 2 sends it.
    const Bytes three = {0x01, 0x02, 0x40, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF,
                         0xFF, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFD, 0x2A};
    const Bytes two(three.begin(), three.end() - 1);
    struct {
        std::uint32_t client, header;
        // A reference to one of the two vectors above, which must therefore outlive the rows.
        const Bytes& payload;
        std::vector<std::string> lines;
    } const rows[] = {
        {2, 3, three, {"Stroke 1 2 64 16909060 -1 2 -3 0"}},
        {2, 2, two, {"Stroke 1 2 64 16909060 -1 2 -3 0"}},
        {3, 3, three, {"Stroke 1 2 64 16909060 -1 2 -3 42"}},
        {3, 2, three, {"Stroke 1 2 64 16909060 -1 2 -3 42"}},
        {3, 2, two, {}}, // the fourth byte is missing: cut short
    };
    // Each row has its own log, created at the client's version, while the header's version goes
    // into the frame alone. The parse is expected to return PORT_OK even for the row that delivers
    // nothing, so a dropped message shows in the lines and not in the return value.
    for (const auto& r : rows) {
        SCOPED_TRACE("client " + std::to_string(r.client) + ", header " + std::to_string(r.header));
        CTestUSBPort port;
        CInstrCtrlLog log(&port, r.client);
        port.RegisterProtocol(&log);
        EXPECT_EQ(PORT_OK, port.Parse(MakeFrame(10, r.header, InstrCtrl::CODE_STROKE, r.payload)));
        EXPECT_EQ(r.lines, log.lines);
        port.UnregisterProtocol(&log);
    }
}

TEST(FamilyMessages, MidiExtensionTable)
{
    // Generic, so that one function fills the four note types. The three fields travel as 4-byte
    // numbers with the high byte first: 7, 60 and 100 become 07, 3C and 64 at the end of each
    // group, 12 bytes in all.
    auto note = [](auto& m) {
        m.first = 7;
        m.key = 60;
        m.velocity = 100;
    };
    const char* notePayload = "00 00 00 07 00 00 00 3C 00 00 00 64";
    // The family's frames carry version 0. Its acknowledgements have a result of 4 bytes while the
    // enable request has a single byte, so the two sizes must not be mixed up.
    RunTable<SMIDIXLog>(
        13,
        {
            {"ReqUpstreamEnable", 0, Msg<MIDIX::CReqUpstreamEnable>([](auto& m) { m.enable = true; }), 1,
             "01", "ReqUpstreamEnable 1"},
            {"ReqUpstreamEnable off", 0, Msg<MIDIX::CReqUpstreamEnable>(), 1, "00", "ReqUpstreamEnable 0"},
            {"AckUpstreamEnable", 0, Msg<MIDIX::CAckUpstreamEnable>(), 4, "00 00 00 01",
             "AckUpstreamEnable 1"},
            {"NoteOn", 0, Msg<MIDIX::CNoteOn>(note), 12, notePayload, "NoteOn 7 60 100"},
            {"ReqNoteOn", 0, Msg<MIDIX::CReqNoteOn>(note), 12, notePayload, "ReqNoteOn 7 60 100"},
            {"AckNoteOn", 0, Msg<MIDIX::CAckNoteOn>([](auto& m) { m.result = 0; }), 4, "00 00 00 00",
             "AckNoteOn 0"},
            {"NoteOff", 0, Msg<MIDIX::CNoteOff>(note), 12, notePayload, "NoteOff 7 60 100"},
            {"ReqNoteOff", 0, Msg<MIDIX::CReqNoteOff>(note), 12, notePayload, "ReqNoteOff 7 60 100"},
            {"AckNoteOff", 0, Msg<MIDIX::CAckNoteOff>([](auto& m) { m.result = 2; }), 4, "00 00 00 02",
             "AckNoteOff 2"},
        });
}

// Frames of versions a family does not speak, and codes it does not know,
// reach no handler; an enable byte of 2 reads as on.
TEST(FamilyMessages, ForeignVersionsAndCodesAreDropped)
{
    // The three families share one port here, so the test also shows that a frame meant for one of
    // them does not end up in another's log.
    CTestUSBPort port;
    CUILog ui(&port);
    CInstrCtrlLog ic(&port, 3);
    CMIDIXLog mx(&port);
    port.RegisterProtocol(&ui);
    port.RegisterProtocol(&ic);
    port.RegisterProtocol(&mx);
    const Bytes four = {0, 0, 0, 0};
    // As long as a real note payload, so that a note frame is not dropped merely for being too
    // short.
    const Bytes note(12, 0);
    // The versions lie just outside what each family accepts: 0 and 2 around 1 for protocol 6, 1
    // and 4 around 2 and 3 for protocol 10, and 1 above 0 for protocol 13. The other frames have a
    // good version and an unknown code. The port still answers PORT_OK, since dropping a message
    // is not an error of the port.
    for (const Bytes& frame :
         {MakeFrame(6, 0, 1, four), MakeFrame(6, 2, 1, four), MakeFrame(6, 1, 8, four),
          MakeFrame(10, 1, 1, {0}), MakeFrame(10, 4, 1, {0}), MakeFrame(10, 3, 18, {0}),
          MakeFrame(10, 3, 255, {0}), MakeFrame(13, 1, 2, note), MakeFrame(13, 0, 8, note)})
        EXPECT_EQ(PORT_OK, port.Parse(frame));
    EXPECT_TRUE(ui.lines.empty());
    EXPECT_TRUE(ic.lines.empty());
    EXPECT_TRUE(mx.lines.empty());

    // These two frames show that the logs still receive after the dropped ones, so the empty lists
    // above are not the result of a dead port. The second has version 2 in its header while its
    // log runs at version 3, and it is accepted.
    port.Parse(MakeFrame(13, 0, 0, {2}));
    port.Parse(MakeFrame(10, 2, 16, {7}));
    EXPECT_EQ(std::vector<std::string>{"ReqUpstreamEnable 1"}, mx.lines);
    EXPECT_EQ(std::vector<std::string>{"ReqStrokeEnable 1"}, ic.lines);
    // A text whose length word runs past the payload is dropped.
    port.Parse(MakeFrame(6, 1, 6, {0, 0, 0, 0, 0, 0, 9, 'a', 'b'}));
    // The length says 9 and two characters follow.
    EXPECT_TRUE(ui.lines.empty());
    // An info reply that lists more lines than it carries is dropped.
    port.Parse(MakeFrame(6, 1, 5, {0, 0, 0, 0, 3, 20, 1, 0}));
    // The count says 3, but the bytes hold one entry, 20/1/0. Nothing is logged, so the handler is
    // not called with the part that did arrive.
    EXPECT_TRUE(ui.lines.empty());
    port.UnregisterProtocol(&ui);
    port.UnregisterProtocol(&ic);
    port.UnregisterProtocol(&mx);
}

} // namespace
} // namespace FamilyTest
