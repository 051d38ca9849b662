// File-transfer messages from the instrument: the first input byte picks the
// protocol version, the second the message code, the rest is the payload,
// framed correctly so that every decoder of the family is reached. Decoded
// texts, blocks and lists are walked to the end to prove they stay in bounds.
#include "protocol/bit_stream.h"
#include "protocol/ftp/ftp_base.h"
#include "protocol/port/port_usb_base.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Druvo::Protocol::FileTransfer;

namespace {

class CPort : public Druvo::Port::CPortUSBBase {
public:
    std::uint32_t SendSync(Druvo::Port::CProtocolBase*, Druvo::CBitStreamO&) override { return 1; }
    std::int32_t Send(Druvo::Port::CProtocolBase*, Druvo::CBitStreamO&) override { return -1; }
    const char* GetPortErrorText(std::uint32_t) const override { return ""; }
};

void Check(const SText& t)
{
    if (std::strlen(t.Get()) > FT_MAX_CHARS)
        std::abort();
}

class CWalker : public CFileTransferIgnoreAll {
public:
    CWalker(Druvo::Port::CPortBase* port, std::uint32_t version) : CFileTransferIgnoreAll(port, version) {}
    void OnRpyPartList(const CRpyPartList& m) override
    {
        for (std::uint32_t i = 0; i < m.GetHeld(); ++i)
            Check(m.entries[i].name);
    }
    void OnRpyBankList(const CRpyBankList& m) override
    {
        for (std::uint32_t i = 0; i < m.GetHeld(); ++i)
            Check(m.entries[i].name);
    }
    void OnAckFileRead(const CAckFileRead& m) override { Sum(m.data); }
    void OnReqFileWrite(const CReqFileWrite& m) override { Sum(m.data); }
    void OnRpyFileInfo(const CRpyFileInfo& m) override { Check(m.name); }
    void OnReqFileCreate(const CReqFileCreate& m) override { Check(m.name); }
    void OnReqFileRename(const CReqFileRename& m) override { Check(m.name); }
    void OnRpyFileGetDependency(const CRpyFileGetDependency& m) override
    {
        for (std::uint32_t i = 0; i < m.GetSpecCount(); ++i)
            if (std::strlen(m.specs[i].name) > FT_MAX_CHARS)
                std::abort();
    }
    void Sum(const SBlock& b)
    {
        for (std::uint32_t i = 0; b.data && i < b.count; ++i)
            sum += b.data[i];
    }
    std::uint32_t sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint32_t version = 2 + data[0] % 10; // 2..11: the edges are dropped
    const std::uint32_t code = data[1] % 64;
    std::vector<std::uint8_t> frame(size - 2 + 64);
    Druvo::CBitStreamO out(std::span<std::uint8_t>(frame.data(), frame.size()));
    Druvo::Port::CPortUSBBase::WriteFrameHeader(out, FT_PROTOCOL_ID, version, code);
    out.WriteBytes(data + 2, static_cast<std::uint32_t>(size - 2));
    frame.resize(Druvo::Port::CPortUSBBase::CompleteFrame(out));

    CPort port;
    CWalker walker(&port, version);
    port.RegisterProtocol(&walker);
    Druvo::CBitStreamI in(std::span<const std::uint8_t>(frame.data(), frame.size()));
    port.ParseFrame(in);
    port.UnregisterProtocol(&walker);
    return 0;
}
