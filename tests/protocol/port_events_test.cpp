// A transport port combines the framework's event handler (first base) with a
// frame port (second base) and reports rejected frames both to its protocols
// and, as a posted event, to its owner.
#include "test_family.h"

#include "kestor/base/event_handler_ex.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace ProtocolTest;

namespace {

wxDEFINE_EVENT(EVT_TEST_PORT_ERROR, wxThreadEvent);

class CEventPort : public Kestor::CEventHandlerEx, public CPortUSBBase {
public:
    explicit CEventPort(wxEvtHandler* owner) : CEventHandlerEx(-1) { SetHandler(owner); }

    // An accepted frame goes to its protocol inside ParseFrame. A refused one is reported twice:
    // at once to the registered protocols, and to the owner as an event carrying the error text.
    void Receive(const Bytes& transfer)
    {
        // Streams measure in bits, hence the factor 8.
        CBitStreamI stream(transfer.data(), static_cast<std::uint32_t>(transfer.size() * 8));
        const std::uint32_t code = ParseFrame(stream);
        if (code == PORT_OK)
            return;
        const SPortResult result{code, 0};
        NotifyError(result);
        wxThreadEvent event(EVT_TEST_PORT_ERROR);
        event.SetString(GetErrorText(result));
        PostEvent(event);
    }

    // Nothing is sent here; 1 and -1 are also what a protocol without a port returns.
    std::uint32_t SendSync(CProtocolBase*, CBitStreamO&) override { return 1; }
    std::int32_t Send(CProtocolBase*, CBitStreamO&) override { return -1; }
    const char* GetPortErrorText(std::uint32_t) const override { return "USB layer error"; }
};

class COwner : public wxEvtHandler {
public:
    COwner() { Bind(EVT_TEST_PORT_ERROR, &COwner::OnPortError, this); }
    void OnPortError(wxThreadEvent& event)
    {
        m_ids.push_back(event.GetId());
        m_texts.push_back(event.GetString().ToStdString());
    }
    std::vector<int> m_ids;
    std::vector<std::string> m_texts;
};

}  // namespace

TEST(PortEvents, RejectedFramesReachProtocolsAndTheOwner)
{
    // Declared first and so destroyed after the port that posts to it.
    COwner owner;
    CEventPort port(&owner);
    CTestProtocol protocol(&port, 7, 2);
    port.RegisterProtocol(&protocol);

    Bytes frame = Encode(CQryTest(&protocol, 2));
    port.Receive(frame);
    // A changed checksum byte gives code 2. Ten bytes are fewer than the 18 of header and trailer,
    // which gives code 3.
    frame.back() ^= 1;
    port.Receive(frame);
    port.Receive(Bytes(frame.begin(), frame.begin() + 10));
    // The protocol has its errors by now, but the owner's handler runs when the posted events are
    // pumped.
    VeskTest::PumpPendingEvents();

    EXPECT_EQ((std::vector<std::uint32_t>{2}), protocol.m_queries);
    EXPECT_EQ((std::vector<std::string>{"error 2", "error 3"}), protocol.m_events);
    EXPECT_EQ((std::vector<int>{-1, -1}), owner.m_ids);
    EXPECT_EQ((std::vector<std::string>{"Message CRC error", "Buffer size error"}), owner.m_texts);
}
