/*
 * Encodes and decodes the file transfer messages and routes received frames to their handlers. A
 * message names its fields once, in Fields(), and that walk is run with CWriter to send and with
 * CReader to receive, so the two directions share one field order. The visitor carries the
 * protocol version, which decides whether newer fields are present and must be set before Fields()
 * runs. Dispatch checks version and code, decodes the matching message and calls its virtual
 * handler if that succeeded. The remaining code supports this: result texts, the ordering of file
 * locations, and dependency lists with their own versioned layout.
 */
#include "protocol/ftp/ftp_base.h"

#include "protocol/bit_stream.h"

#include <cstring>

namespace Druvo::Protocol::FileTransfer {
namespace {

using Druvo::Port::SFrameHeader;

// The visitor interface takes references that may be changed, because the reader fills them. This
// class must leave them as they are: CFtMsg::Write casts away const on the strength of that.
class CWriter final : public CFtMsg::IVisitor {
public:
    explicit CWriter(CBitStreamO& s) : m_s(s) {}
    void U32(std::uint32_t& value) override { m_s.WriteU32(value); }
    void S32(std::int32_t& value) override { m_s.WriteU32(static_cast<std::uint32_t>(value)); }
    void U8(std::uint8_t& value) override { m_s.WriteU8(value); }
    // Flags are reduced to 0 or 1 on the wire, so a member holding 5 is sent as 1. CReader does
    // the same on the way in.
    void Flag8(std::uint8_t& value) override { m_s.WriteU8(value != 0 ? 1 : 0); }
    void Flag32(std::uint32_t& value) override { m_s.WriteU32(value != 0 ? 1 : 0); }
    void Text(SText& value) override { CMsgBase::WriteString(m_s, value.text, FT_MAX_CHARS); }
    void Block(SBlock& value) override
    {
        // A block without data is sent with length 0 whatever its count says, so a leftover count
        // cannot cause a read through a null pointer.
        CMsgBase::WriteBlock(m_s, value.data, value.data ? value.count : 0);
    }
    void Deps(CDepBase& value) override { value.WriteSpecs(m_s, version); }
    void Parts(std::uint32_t& count, SPartEntry* entries, std::uint32_t capacity) override
    {
        // The count sent is the number of entries that really follow. With a capacity of 16 and a
        // count of 20, the byte says 16 and 16 entries go out; count itself stays 20.
        const std::uint32_t n = count < capacity ? count : capacity;
        m_s.WriteU8(n);
        for (std::uint32_t i = 0; i < n; ++i)
            PartEntry(*this, entries[i]);
    }
    void Banks(std::uint32_t& count, SBankEntry* entries, std::uint32_t capacity) override
    {
        // Bounded like the parts above, so the loop never runs past the caller's array.
        const std::uint32_t n = count < capacity ? count : capacity;
        m_s.WriteU8(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            Text(entries[i].name);
            U32(entries[i].size);
        }
    }
    // Written against the visitor interface rather than the stream so that CReader can use it too;
    // one function then fixes the order of a part entry for both directions.
    static void PartEntry(CFtMsg::IVisitor& v, SPartEntry& e)
    {
        v.Text(e.name);
        for (std::uint32_t& w : e.words)
            v.U32(w);
        for (int i = 0; i < 10; ++i)
            v.Flag8(e.flags[i]);
        // An entry has 10 flags below version 5, 12 from version 5 to 9, and 13 from version 10.
        // When reading an older layout, the absent flags keep the value they had before.
        if (v.version >= 5) {
            v.Flag8(e.flags[10]);
            v.Flag8(e.flags[11]);
        }
        if (v.version >= 10)
            v.Flag8(e.flags[12]);
    }

private:
    CBitStreamO& m_s;
};

// Mirror of CWriter: each method must consume exactly the width its counterpart writes, or the
// fields after it shift.
class CReader final : public CFtMsg::IVisitor {
public:
    explicit CReader(CBitStreamI& s) : m_s(s) {}
    void U32(std::uint32_t& value) override { value = m_s.ReadU32(); }
    // Signed values travel as their 32-bit pattern, so -1 goes out as 0xFFFFFFFF and comes back as
    // -1.
    void S32(std::int32_t& value) override { value = static_cast<std::int32_t>(m_s.ReadU32()); }
    void U8(std::uint8_t& value) override { value = static_cast<std::uint8_t>(m_s.ReadU8()); }
    void Flag8(std::uint8_t& value) override { value = m_s.ReadU8() != 0 ? 1 : 0; }
    void Flag32(std::uint32_t& value) override { value = m_s.ReadU32() != 0 ? 1 : 0; }
    void Text(SText& value) override { CMsgBase::ReadString(m_s, value.text, FT_MAX_CHARS); }
    void Block(SBlock& value) override { value.data = CMsgBase::ReadBlock(m_s, value.count); }
    void Deps(CDepBase& value) override { value.ReadSpecs(m_s, version); }
    void Parts(std::uint32_t& count, SPartEntry* entries, std::uint32_t capacity) override
    {
        // Keeps the number from the wire even when it is above capacity. Code that later walks the
        // entries must bound itself by the array as well as by count.
        count = m_s.ReadU8();
        // Entries past the capacity are decoded into a scratch entry and dropped.
        for (std::uint32_t i = 0; i < count && !m_s.IsOverrun(); ++i) {
            SPartEntry scratch;
            CWriter::PartEntry(*this, i < capacity ? entries[i] : scratch);
        }
    }
    void Banks(std::uint32_t& count, SBankEntry* entries, std::uint32_t capacity) override
    {
        count = m_s.ReadU8();
        // The overrun test ends the loop early when a short frame claims many banks. The entry
        // being read at that moment may be partly filled with zeros.
        for (std::uint32_t i = 0; i < count && !m_s.IsOverrun(); ++i) {
            SBankEntry scratch;
            // Surplus entries still have to be read, because a field that follows the list starts
            // only after the last of them.
            SBankEntry& e = i < capacity ? entries[i] : scratch;
            Text(e.name);
            U32(e.size);
        }
    }

private:
    CBitStreamI& m_s;
};

// TMsg also appears in the handler's type, so pairing a message with the wrong handler does not
// compile. The call goes through the virtual table to the derived class, with a message that
// exists only for its duration.
template <class TMsg>
void DecodeAndCall(CFileTransferBase* self, CBitStreamI& stream,
                   void (CFileTransferBase::*handler)(const TMsg&))
{
    TMsg msg(self);
    if (CProtocolBase::Decode(msg, stream))
        (self->*handler)(msg);
}

} // namespace

// Returns a string with static lifetime, never null, so the caller can keep the pointer and must
// not free it.
const char* FileTransferResultText(std::uint32_t code)
{
    // The position in the list is the code: 0 is "Success", 19 is "Too many dependencies error".
    // The four "Unknown error" entries fill codes 34 to 37 so that 38 and later stay in place;
    // inserting a text in the middle would shift those after it.
    static const char* const texts[] = {"Success",
                                        "Not found",
                                        "Partition error",
                                        "File error",
                                        "File exists",
                                        "File create error",
                                        "File open error",
                                        "File close error",
                                        "File read error",
                                        "File write error",
                                        "File delete error",
                                        "Erase error",
                                        "Copy error",
                                        "Move error",
                                        "Swap error",
                                        "Add error",
                                        "Remove error",
                                        "Iterate error",
                                        "Internal error",
                                        "Too many dependencies error",
                                        "Rename error",
                                        "Not supported",
                                        "FFSFail",
                                        "FFSInitiationFail",
                                        "FFSFileExists",
                                        "FFSNotEnoughSpace",
                                        "FFSFailedToWriteFile",
                                        "FFSFileDoesNotExist",
                                        "FFSFileIsNotOpen",
                                        "FFSFileIsAlreadyOpen",
                                        "FFSEraseInProgress",
                                        "FFSNotEnoughDeletedBlocks",
                                        "FFSEraseSectorFailed",
                                        "FFSChecksumError",
                                        "Unknown error",
                                        "Unknown error",
                                        "Unknown error",
                                        "Unknown error",
                                        "File close error (File incomplete)",
                                        "USB error",
                                        "USB CRC error",
                                        "USB size error",
                                        "USB unknown protocol",
                                        "USB unregistered protocol",
                                        "USB send error",
                                        "USB unknown message",
                                        "USB handle data error",
                                        "USB disconnected",
                                        "USB timeout",
                                        "USB overflow",
                                        "USB reset",
                                        "USB unknown error"};
    // The table has 52 entries, so code 51 is the last with its own text and 52 and up take the
    // fallback. The bound follows the table's size when texts are added at the end.
    return code < sizeof(texts) / sizeof(texts[0]) ? texts[code] : "Unknown error";
}

// Orders by partition, then bank, then location, which gives the strict order that sorted
// containers need.
bool SFileLocation::operator<(const SFileLocation& o) const
{
    auto key = [](const SFileLocation& l) {
        // The casts make the comparison unsigned: a field of -1 becomes 0xFFFFFFFF and sorts after
        // 0 and the other non-negative values, not before them.
        return std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(l.partition),
                                            static_cast<std::uint32_t>(l.bank),
                                            static_cast<std::uint32_t>(l.location)};
    };
    return key(*this) < key(o);
}

// Starts from a default base and then assigns, so that copying and assignment share one path,
// including the forced end of the name.
SDepSpec::SDepSpec(const SDepSpec& other) : SDepSpec_v1()
{
    *this = other;
}

SDepSpec& SDepSpec::operator=(const SDepSpec& other)
{
    static_cast<SDepSpec_v1&>(*this) = other;
    // Ends the name even if the source array was filled to its last byte, so that later string
    // reads stop inside it. Self-assignment does no harm, as the same values are written back.
    name[sizeof(name) - 1] = '\0';
    hasLocation = other.hasLocation;
    bank = other.bank;
    location = other.location;
    return *this;
}

// Widens the older form. The location members are not in v1 and keep their default initialisers.
SDepSpec::SDepSpec(const SDepSpec_v1& v1) : SDepSpec_v1(v1)
{
    name[sizeof(name) - 1] = '\0';
}

// Builds a dependency that points at a place instead of a name: hasLocation is set, and the name
// stays as the default constructor left it. The partition is assigned in the body because it
// belongs to the base class and cannot appear in this initialiser list.
SDepSpec::SDepSpec(const SFileLocation& l) : hasLocation(1), bank(l.bank), location(l.location)
{
    type = 1;
    status = 0;
    partition = l.partition;
}

// Cuts the text to FT_MAX_CHARS bytes without reporting it; a null pointer gives an empty text.
void SText::Set(const char* value)
{
    std::size_t n = 0;
    // The length test comes before value[n], so a source without a terminator is read for at most
    // FT_MAX_CHARS bytes.
    while (value && n < FT_MAX_CHARS && value[n])
        ++n;
    if (n)
        std::memcpy(text, value, n);
    // n can equal FT_MAX_CHARS, so the array needs one byte more than that limit for the
    // terminator.
    text[n] = '\0';
}

// The number of entries is a 32-bit word here, unlike the single byte used for parts and banks.
// Apart from the name, an entry takes 13 bytes below version 9 and 25 from version 9 on.
void CDepBase::WriteSpecs(CBitStreamO& stream, std::uint32_t version) const
{
    const std::uint32_t n = GetSpecCount();
    stream.WriteU32(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const SDepSpec& s = specs[i];
        // Only type 1 is told apart on the wire; another value, such as 2, is sent as 0 and comes
        // back as 0.
        stream.WriteU8(s.type == 1 ? 1 : 0);
        stream.WriteU32(static_cast<std::uint32_t>(s.status));
        stream.WriteU32(static_cast<std::uint32_t>(s.partition));
        stream.WriteU32(static_cast<std::uint32_t>(s.word4));
        CMsgBase::WriteString(stream, s.name, FT_MAX_CHARS);
        // The location was added at the end of each entry, not of the list. Both ends must
        // therefore agree on the version, or the second entry is already read from the wrong
        // place.
        if (version >= 9) {
            stream.WriteU32(s.hasLocation ? 1 : 0);
            stream.WriteU32(static_cast<std::uint32_t>(s.bank));
            stream.WriteU32(static_cast<std::uint32_t>(s.location));
        }
    }
}

// Fills the specs in place and reports no error itself; a short frame shows only in the stream's
// overrun flag.
void CDepBase::ReadSpecs(CBitStreamI& stream, std::uint32_t version)
{
    count = stream.ReadU32();
    // The loop bound is taken from GetSpecCount after count is stored, not straight from the
    // received word, which could be as large as 0xFFFFFFFF.
    const std::uint32_t n = GetSpecCount();
    for (std::uint32_t i = 0; i < n && !stream.IsOverrun(); ++i) {
        SDepSpec& s = specs[i];
        s.type = stream.ReadU8() == 1 ? 1 : 0;
        s.status = static_cast<std::int32_t>(stream.ReadU32());
        s.partition = static_cast<std::int32_t>(stream.ReadU32());
        s.word4 = static_cast<std::int32_t>(stream.ReadU32());
        CMsgBase::ReadString(stream, s.name, FT_MAX_CHARS);
        // Below version 9 these three members are not touched, so a reused object still holds its
        // earlier location.
        if (version >= 9) {
            s.hasLocation = stream.ReadU32() != 0;
            s.bank = static_cast<std::int32_t>(stream.ReadU32());
            s.location = static_cast<std::int32_t>(stream.ReadU32());
        }
    }
}

// A message without a protocol falls back to FT_PROTOCOL_VERSION. Write and Read both ask here, so
// an object encodes and decodes with the same set of optional fields.
std::uint32_t CFtMsg::Version() const
{
    return GetProtocol() ? GetProtocol()->GetVersion() : FT_PROTOCOL_VERSION;
}

// The header must come first and Finish last, with the fields between them. The result is the
// stream position in bytes, so it equals the frame's length only when writing began at position 0.
std::uint32_t CFtMsg::Write(CBitStreamO& stream) const
{
    WriteHeader(stream, m_code);
    CWriter writer(stream);
    writer.version = Version();
    // Fields() only reads the members when it is given a writer.
    const_cast<CFtMsg*>(this)->Fields(writer);
    Finish(stream);
    return stream.GetPosition() / 8;
}

// The result tells how far the stream got, not whether the message was valid; DecodeAndCall relies
// on Decode for that before it calls a handler.
std::uint32_t CFtMsg::Read(CBitStreamI& stream)
{
    SFrameHeader header;
    ReadHeader(stream, m_code, &header);
    CReader reader(stream);
    // Must be set before Fields(), since the part entries and dependency specs choose their layout
    // by it.
    reader.version = Version();
    Fields(reader);
    ReadTrailer(stream);
    return stream.GetPosition() / 8;
}

void CFileTransferBase::Dispatch(CBitStreamI& stream, const SFrameHeader& header)
{
    // The header's version is used only for this gate; the field layout follows the protocol
    // object's version through CFtMsg::Version. Refused frames are dropped without an answer.
    if (!IsVersionSupported(header.version) || header.code > FT_LAST_CODE)
        return;
    using B = CFileTransferBase;
    // DecodeAndCall returns void, so each return both makes the call and leaves the function, and
    // no case can fall into the next. A new message needs its case here, a handler in the base
    // class and a code no higher than FT_LAST_CODE.
    switch (header.code) {
    case FT_QRY_PART_LIST:
        return DecodeAndCall<CQryPartList>(this, stream, &B::OnQryPartList);
    case FT_RPY_PART_LIST:
        return DecodeAndCall<CRpyPartList>(this, stream, &B::OnRpyPartList);
    case FT_QRY_BANK_LIST:
        return DecodeAndCall<CQryBankList>(this, stream, &B::OnQryBankList);
    case FT_RPY_BANK_LIST:
        return DecodeAndCall<CRpyBankList>(this, stream, &B::OnRpyBankList);
    case FT_REQ_BEGIN:
        return DecodeAndCall<CReqBegin>(this, stream, &B::OnReqBegin);
    case FT_ACK_BEGIN:
        return DecodeAndCall<CAckBegin>(this, stream, &B::OnAckBegin);
    case FT_REQ_END:
        return DecodeAndCall<CReqEnd>(this, stream, &B::OnReqEnd);
    case FT_ACK_END:
        return DecodeAndCall<CAckEnd>(this, stream, &B::OnAckEnd);
    case FT_QRY_PART_STATE:
        return DecodeAndCall<CQryPartState>(this, stream, &B::OnQryPartState);
    case FT_RPY_PART_STATE:
        return DecodeAndCall<CRpyPartState>(this, stream, &B::OnRpyPartState);
    case FT_REQ_FILE_CREATE:
        return DecodeAndCall<CReqFileCreate>(this, stream, &B::OnReqFileCreate);
    case FT_ACK_FILE_CREATE:
        return DecodeAndCall<CAckFileCreate>(this, stream, &B::OnAckFileCreate);
    case FT_REQ_FILE_OPEN:
        return DecodeAndCall<CReqFileOpen>(this, stream, &B::OnReqFileOpen);
    case FT_ACK_FILE_OPEN:
        return DecodeAndCall<CAckFileOpen>(this, stream, &B::OnAckFileOpen);
    case FT_REQ_FILE_CLOSE:
        return DecodeAndCall<CReqFileClose>(this, stream, &B::OnReqFileClose);
    case FT_ACK_FILE_CLOSE:
        return DecodeAndCall<CAckFileClose>(this, stream, &B::OnAckFileClose);
    case FT_REQ_FILE_WRITE:
        return DecodeAndCall<CReqFileWrite>(this, stream, &B::OnReqFileWrite);
    case FT_ACK_FILE_WRITE:
        return DecodeAndCall<CAckFileWrite>(this, stream, &B::OnAckFileWrite);
    case FT_REQ_FILE_READ:
        return DecodeAndCall<CReqFileRead>(this, stream, &B::OnReqFileRead);
    case FT_ACK_FILE_READ:
        return DecodeAndCall<CAckFileRead>(this, stream, &B::OnAckFileRead);
    case FT_REQ_FILE_DELETE:
        return DecodeAndCall<CReqFileDelete>(this, stream, &B::OnReqFileDelete);
    case FT_ACK_FILE_DELETE:
        return DecodeAndCall<CAckFileDelete>(this, stream, &B::OnAckFileDelete);
    case FT_REQ_FILE_COPY:
        return DecodeAndCall<CReqFileCopy>(this, stream, &B::OnReqFileCopy);
    case FT_ACK_FILE_COPY:
        return DecodeAndCall<CAckFileCopy>(this, stream, &B::OnAckFileCopy);
    case FT_REQ_FILE_MOVE:
        return DecodeAndCall<CReqFileMove>(this, stream, &B::OnReqFileMove);
    case FT_ACK_FILE_MOVE:
        return DecodeAndCall<CAckFileMove>(this, stream, &B::OnAckFileMove);
    case FT_REQ_FILE_SWAP:
        return DecodeAndCall<CReqFileSwap>(this, stream, &B::OnReqFileSwap);
    case FT_ACK_FILE_SWAP:
        return DecodeAndCall<CAckFileSwap>(this, stream, &B::OnAckFileSwap);
    case FT_REQ_FILE_RENAME:
        return DecodeAndCall<CReqFileRename>(this, stream, &B::OnReqFileRename);
    case FT_ACK_FILE_RENAME:
        return DecodeAndCall<CAckFileRename>(this, stream, &B::OnAckFileRename);
    case FT_QRY_FILE_INFO:
        return DecodeAndCall<CQryFileInfo>(this, stream, &B::OnQryFileInfo);
    case FT_RPY_FILE_INFO:
        return DecodeAndCall<CRpyFileInfo>(this, stream, &B::OnRpyFileInfo);
    case FT_QRY_FILE_ITERATE:
        return DecodeAndCall<CQryFileIterate>(this, stream, &B::OnQryFileIterate);
    case FT_RPY_FILE_ITERATE:
        return DecodeAndCall<CRpyFileIterate>(this, stream, &B::OnRpyFileIterate);
    case FT_REQ_ERASE_BLOCK:
        return DecodeAndCall<CReqEraseBlock>(this, stream, &B::OnReqEraseBlock);
    case FT_ACK_ERASE_BLOCK:
        return DecodeAndCall<CAckEraseBlock>(this, stream, &B::OnAckEraseBlock);
    case FT_REQ_ERASE_ALL:
        return DecodeAndCall<CReqEraseAll>(this, stream, &B::OnReqEraseAll);
    case FT_ACK_ERASE_ALL:
        return DecodeAndCall<CAckEraseAll>(this, stream, &B::OnAckEraseAll);
    case FT_QRY_ERASE_STATUS:
        return DecodeAndCall<CQryEraseStatus>(this, stream, &B::OnQryEraseStatus);
    case FT_RPY_ERASE_STATUS:
        return DecodeAndCall<CRpyEraseStatus>(this, stream, &B::OnRpyEraseStatus);
    case FT_QRY_FILE_GET_DEPENDENCY:
        return DecodeAndCall<CQryFileGetDependency>(this, stream, &B::OnQryFileGetDependency);
    case FT_RPY_FILE_GET_DEPENDENCY:
        return DecodeAndCall<CRpyFileGetDependency>(this, stream, &B::OnRpyFileGetDependency);
    // The three invalidate messages stand alone: the switch has no answer for them, while the
    // other cases come in pairs of request and answer.
    case FT_INVALIDATE_PART:
        return DecodeAndCall<CInvalidatePart>(this, stream, &B::OnInvalidatePart);
    case FT_INVALIDATE_BANK:
        return DecodeAndCall<CInvalidateBank>(this, stream, &B::OnInvalidateBank);
    case FT_INVALIDATE_FILE:
        return DecodeAndCall<CInvalidateFile>(this, stream, &B::OnInvalidateFile);
    case FT_REQ_INVALIDATE_ENABLE:
        return DecodeAndCall<CReqInvalidateEnable>(this, stream, &B::OnReqInvalidateEnable);
    case FT_ACK_INVALIDATE_ENABLE:
        return DecodeAndCall<CAckInvalidateEnable>(this, stream, &B::OnAckInvalidateEnable);
    case FT_REQ_FILE_SET_FOCUS:
        return DecodeAndCall<CReqFileSetFocus>(this, stream, &B::OnReqFileSetFocus);
    case FT_ACK_FILE_SET_FOCUS:
        return DecodeAndCall<CAckFileSetFocus>(this, stream, &B::OnAckFileSetFocus);
    case FT_QRY_FILE_GET_FOCUS:
        return DecodeAndCall<CQryFileGetFocus>(this, stream, &B::OnQryFileGetFocus);
    case FT_RPY_FILE_GET_FOCUS:
        return DecodeAndCall<CRpyFileGetFocus>(this, stream, &B::OnRpyFileGetFocus);
    case FT_REQ_FILE_SET_CATEGORY:
        return DecodeAndCall<CReqFileSetCategory>(this, stream, &B::OnReqFileSetCategory);
    case FT_ACK_FILE_SET_CATEGORY:
        return DecodeAndCall<CAckFileSetCategory>(this, stream, &B::OnAckFileSetCategory);
    case FT_REQ_FILE_SET_DEPENDENCY:
        return DecodeAndCall<CReqFileSetDependency>(this, stream, &B::OnReqFileSetDependency);
    case FT_ACK_FILE_SET_DEPENDENCY:
        return DecodeAndCall<CAckFileSetDependency>(this, stream, &B::OnAckFileSetDependency);
    case FT_REQ_ERASE_CANCEL:
        return DecodeAndCall<CReqEraseCancel>(this, stream, &B::OnReqEraseCancel);
    case FT_ACK_ERASE_CANCEL:
        return DecodeAndCall<CAckEraseCancel>(this, stream, &B::OnAckEraseCancel);
    case FT_REQ_RESET:
        return DecodeAndCall<CReqReset>(this, stream, &B::OnReqReset);
    case FT_ACK_RESET:
        return DecodeAndCall<CAckReset>(this, stream, &B::OnAckReset);
    case FT_REQ_FILE_CONVERT:
        return DecodeAndCall<CReqFileConvert>(this, stream, &B::OnReqFileConvert);
    case FT_ACK_FILE_CONVERT:
        return DecodeAndCall<CAckFileConvert>(this, stream, &B::OnAckFileConvert);
    case FT_QRY_CONTENT_VERSION:
        return DecodeAndCall<CQryContentVersion>(this, stream, &B::OnQryContentVersion);
    case FT_RPY_CONTENT_VERSION:
        return DecodeAndCall<CRpyContentVersion>(this, stream, &B::OnRpyContentVersion);
    // Reached by a code that passes the range test but has no case above; the frame is ignored and
    // no handler learns of it.
    default:
        return;
    }
}

} // namespace Druvo::Protocol::FileTransfer
