// The file-transfer protocol (id 12, versions 3 to 10): the computer manages
// the instrument's file system with it. This header holds the family's codes
// and result texts, the shared address and dependency records, every message
// and the family base with its dispatcher and one handler per message.
//
// Each message lists its fields once, in wire order, in a Fields(visitor)
// member; encoding and decoding walk the same list, so the two can never
// disagree. Fields that exist only from a given version are visited only when
// the owning protocol's version is at least that version.
#pragma once

#include "protocol/port/msg_base.h"
#include "protocol/port/protocol_base.h"

#include <array>
#include <cstdint>

namespace Druvo::Protocol::FileTransfer {

using Druvo::Port::CMsgBase;
using Druvo::Port::CProtocolBase;

// These limits size fixed arrays and bound loops further down, so a change to one also changes the
// size of the message objects that use it.
inline constexpr std::uint32_t FT_PROTOCOL_ID = 12;
inline constexpr std::uint32_t FT_PROTOCOL_VERSION = 10;
inline constexpr std::uint32_t FT_MIN_VERSION = 3;
inline constexpr std::uint32_t FT_MAX_VERSION = 10;
// Must equal the last value of the code list below: 63 names counted from 0 end at 62. A code
// appended there needs this raised as well.
inline constexpr std::uint32_t FT_LAST_CODE = 62;
// Buffers are declared with FT_MAX_CHARS + 1, so 128 bytes hold 127 characters and the terminating
// zero.
inline constexpr std::uint32_t FT_MAX_CHARS = 127; // every text field: 127 characters and a zero
inline constexpr std::uint32_t FT_MAX_PARTITIONS = 32;
inline constexpr std::uint32_t FT_MAX_BANKS = 32;
inline constexpr std::uint32_t FT_MAX_DEPS = 8;

// Only the first value is written out and the rest count up from it, so the order is the wire
// numbering: a name inserted in the middle would renumber what follows. Codes 0 to 41 alternate
// query or request (even) with reply or acknowledge (odd). The three invalidate codes 42 to 44
// have no answering code, which flips the parity: from 45 on, requests are odd and their answers
// even.
enum : std::uint32_t {
    FT_QRY_PART_LIST = 0,
    FT_RPY_PART_LIST,
    FT_QRY_BANK_LIST,
    FT_RPY_BANK_LIST,
    FT_REQ_BEGIN,
    FT_ACK_BEGIN,
    FT_REQ_END,
    FT_ACK_END,
    FT_QRY_PART_STATE,
    FT_RPY_PART_STATE,
    FT_REQ_FILE_CREATE,
    FT_ACK_FILE_CREATE,
    FT_REQ_FILE_OPEN,
    FT_ACK_FILE_OPEN,
    FT_REQ_FILE_CLOSE,
    FT_ACK_FILE_CLOSE,
    FT_REQ_FILE_WRITE,
    FT_ACK_FILE_WRITE,
    FT_REQ_FILE_READ,
    FT_ACK_FILE_READ,
    FT_REQ_FILE_DELETE,
    FT_ACK_FILE_DELETE,
    FT_REQ_FILE_COPY,
    FT_ACK_FILE_COPY,
    FT_REQ_FILE_MOVE,
    FT_ACK_FILE_MOVE,
    FT_REQ_FILE_SWAP,
    FT_ACK_FILE_SWAP,
    FT_REQ_FILE_RENAME,
    FT_ACK_FILE_RENAME,
    FT_QRY_FILE_INFO,
    FT_RPY_FILE_INFO,
    FT_QRY_FILE_ITERATE,
    FT_RPY_FILE_ITERATE,
    FT_REQ_ERASE_BLOCK,
    FT_ACK_ERASE_BLOCK,
    FT_REQ_ERASE_ALL,
    FT_ACK_ERASE_ALL,
    FT_QRY_ERASE_STATUS,
    FT_RPY_ERASE_STATUS,
    FT_QRY_FILE_GET_DEPENDENCY,
    FT_RPY_FILE_GET_DEPENDENCY,
    FT_INVALIDATE_PART,
    FT_INVALIDATE_BANK,
    FT_INVALIDATE_FILE,
    FT_REQ_INVALIDATE_ENABLE,
    FT_ACK_INVALIDATE_ENABLE,
    FT_REQ_FILE_SET_FOCUS,
    FT_ACK_FILE_SET_FOCUS,
    FT_QRY_FILE_GET_FOCUS,
    FT_RPY_FILE_GET_FOCUS,
    FT_REQ_FILE_SET_CATEGORY,
    FT_ACK_FILE_SET_CATEGORY,
    FT_REQ_FILE_SET_DEPENDENCY,
    FT_ACK_FILE_SET_DEPENDENCY,
    FT_REQ_ERASE_CANCEL,
    FT_ACK_ERASE_CANCEL,
    FT_REQ_RESET,
    FT_ACK_RESET,
    FT_REQ_FILE_CONVERT,
    FT_ACK_FILE_CONVERT,
    FT_QRY_CONTENT_VERSION,
    FT_RPY_CONTENT_VERSION,
};

// Result codes of acknowledges and replies (0 success).
enum : std::uint32_t {
    // Each value is given explicitly because the numbering has gaps, for example from 9 to 18. A
    // new result needs its own number and must not rely on counting up.
    FT_SUCCESS = 0,
    FT_NOT_FOUND = 1,
    FT_PARTITION_ERROR = 2,
    FT_FILE_ERROR = 3,
    FT_FILE_EXISTS = 4,
    FT_FILE_CREATE_ERROR = 5,
    FT_FILE_OPEN_ERROR = 6,
    FT_FILE_CLOSE_ERROR = 7,
    FT_FILE_READ_ERROR = 8,
    FT_FILE_WRITE_ERROR = 9,
    FT_INTERNAL_ERROR = 18,
    FT_NOT_SUPPORTED = 21,
    FT_FFS_NOT_ENOUGH_SPACE = 25,
    FT_FFS_CHECKSUM_ERROR = 33,
    FT_FILE_INCOMPLETE = 38,
};

// The text of a result code; never fails.
const char* FileTransferResultText(std::uint32_t code);

// A file, a bank or a partition of the instrument; -1 means none. Ordered by
// partition, bank, location, each compared unsigned (so -1 sorts last).
struct SFileLocation {
    std::int32_t partition = -1;
    std::int32_t bank = -1;
    std::int32_t location = -1;

    SFileLocation() = default;
    // The shorter constructors leave the remaining members at -1, so SFileLocation(2) names
    // partition 2 as a whole and SFileLocation(2, 0) names bank 0 in it. Being explicit, this one
    // keeps a plain integer from turning into a location unnoticed.
    explicit SFileLocation(std::int32_t p) : partition(p) {}
    SFileLocation(std::int32_t p, std::int32_t b) : partition(p), bank(b) {}
    SFileLocation(std::int32_t p, std::int32_t b, std::int32_t l) : partition(p), bank(b), location(l) {}

    // Compares the three members directly. This agrees with the unsigned ordering below, since
    // converting to unsigned maps different values to different values; sorted containers and
    // equality tests therefore see the same duplicates.
    bool operator==(const SFileLocation& o) const = default;
    bool operator<(const SFileLocation& o) const;
};

// The smaller dependency record, without a bank or location. It has a virtual destructor and
// therefore a hidden pointer in its layout, so it must be encoded member by member and never
// copied as raw bytes to or from a stream.
struct SDepSpec_v1 {
    virtual ~SDepSpec_v1() = default;
    std::uint8_t type = 0;
    std::int32_t status = 4;
    std::int32_t partition = -1;
    std::int32_t word4 = 0;
    char name[FT_MAX_CHARS + 1] = {};
};

// The larger record adds an address within the partition to the fields of SDepSpec_v1. Conversion
// from the smaller record or from a file location is explicit, so a call site always shows when a
// spec is built from less information than it can hold.
struct SDepSpec : SDepSpec_v1 {
    SDepSpec() = default;
    SDepSpec(const SDepSpec& other);
    SDepSpec& operator=(const SDepSpec& other);
    explicit SDepSpec(const SDepSpec_v1& v1);
    explicit SDepSpec(const SFileLocation& location);

    // Zero by default, in step with bank and location at -1: a fresh spec has no location. Code
    // that fills in the address has to keep this word consistent with it.
    std::uint32_t hasLocation = 0;
    std::int32_t bank = -1;
    std::int32_t location = -1;
};

// The dependency list of a message: a count and at most eight specs.
class CDepBase {
public:
    virtual ~CDepBase() = default;
    // The version is a parameter because this class is a mixin and not a message: it has no
    // protocol to ask, so the caller passes the version in force.
    void WriteSpecs(CBitStreamO& stream, std::uint32_t version) const;
    void ReadSpecs(CBitStreamI& stream, std::uint32_t version);
    // The specs a reader takes: min(count, 8).
    std::uint32_t GetSpecCount() const { return count < FT_MAX_DEPS ? count : FT_MAX_DEPS; }

    // Holds the announced number, which may exceed the array. Loops over specs must stop at
    // GetSpecCount(): with count 11 it gives 8, with count 3 it gives 3, while looping to count
    // itself would run past the end in the first case.
    std::uint32_t count = 0;
    std::array<SDepSpec, FT_MAX_DEPS> specs;
};

// A text field of at most 127 characters, always terminated.
struct SText {
    char text[FT_MAX_CHARS + 1] = {};
    void Set(const char* value);
    // Returns the internal buffer, so the pointer is good only as long as this object lives and
    // shows later changes made through Set.
    const char* Get() const { return text; }
};

// A data block: a pointer to the caller's bytes (encoding) or into the
// received frame (decoding, valid while the handler runs).
struct SBlock {
    // Not owned: nothing here frees or copies the bytes. A sender must keep its buffer alive until
    // the message has been written, and a receiver that needs the data after its handler returns
    // must copy the bytes, because copying the SBlock copies just the pointer.
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
};

// One partition entry of the partition-list reply.
struct SPartEntry {
    SText name;
    std::uint32_t words[4] = {0, 0, 0, 0};
    std::uint8_t flags[13] = {}; // flags 1 to 13 at index 0 to 12
};

struct SBankEntry {
    SText name;
    std::uint32_t size = 0;
};

// A message of one code; Derived lists its fields in Fields(visitor).
class CFtMsg : public CMsgBase {
public:
    CFtMsg(CProtocolBase* protocol, std::uint32_t code) : CMsgBase(protocol), m_code(code) {}
    std::uint32_t GetCode() const { return m_code; }
    // The protocol version that decides which optional fields travel; it is a different thing from
    // the version member of CRpyFileInfo, which is a field of the message.
    std::uint32_t Version() const;

    // Declared ahead of its definition because Write, Read and Fields belong to the class it is
    // nested in. Derived messages inherit the name and can write plain IVisitor.
    class IVisitor;
    std::uint32_t Write(CBitStreamO& stream) const override;
    std::uint32_t Read(CBitStreamI& stream) override;
    // Takes a visitor with non-const references so that one list serves both directions: a decoder
    // stores through them, an encoder just looks. Write is const, so a visitor used for encoding
    // must leave the members unchanged. The sequence of calls in an override is the wire layout,
    // and reordering them breaks compatibility with the peer.
    virtual void Fields(IVisitor& v) = 0;

private:
    std::uint32_t m_code;
};

// One operation per kind of field. A message names its members and their kinds here, and the
// concrete visitor decides what happens to them, so a new kind of field has to be added to each
// implementation.
class CFtMsg::IVisitor {
public:
    virtual ~IVisitor() = default;
    virtual void U32(std::uint32_t& value) = 0;
    virtual void S32(std::int32_t& value) = 0;
    virtual void U8(std::uint8_t& value) = 0;
    // Flags: a byte or a word that travels as 0 or 1 and decodes as 1 when non-zero.
    virtual void Flag8(std::uint8_t& value) = 0;
    // Suited to real booleans only, since any non-zero value is reduced to 1. A word with more
    // than two meaningful values has to go through U32.
    virtual void Flag32(std::uint32_t& value) = 0;
    virtual void Text(SText& value) = 0;
    virtual void Block(SBlock& value) = 0;
    virtual void Deps(CDepBase& value) = 0;
    // Entry lists with a one-byte count; reading keeps at most capacity entries.
    virtual void Parts(std::uint32_t& count, SPartEntry* entries, std::uint32_t capacity) = 0;
    // count is passed by reference and may come back larger than capacity, so readers of the array
    // must clamp it as GetHeld does in the list replies.
    virtual void Banks(std::uint32_t& count, SBankEntry* entries, std::uint32_t capacity) = 0;
    // Fields overrides test this to decide on optional fields. The default is the newest version,
    // so a visitor working for an older protocol must have it set before Fields runs; otherwise
    // the version 4 and version 10 fields of CRpyFileInfo would be visited too.
    std::uint32_t version = FT_PROTOCOL_VERSION;
};

// A message without fields.
template <std::uint32_t CODE> class TEmpty : public CFtMsg {
public:
    // The code is a template argument, so messages with the same layout are still distinct C++
    // types and each can have its own handler signature.
    explicit TEmpty(CProtocolBase* p) : CFtMsg(p, CODE) {}
    void Fields(IVisitor&) override {}
};

// A message of one partition field.
template <std::uint32_t CODE> class TPartition : public CFtMsg {
public:
    explicit TPartition(CProtocolBase* p) : CFtMsg(p, CODE) {}
    void Fields(IVisitor& v) override { v.S32(partition); }
    std::int32_t partition = -1;
};

// The common start of requests that address one file. No partition is sent, just bank and
// location, so a handler that needs the partition has to know it from elsewhere.
class CReqFile : public CFtMsg {
public:
    CReqFile(CProtocolBase* p, std::uint32_t code) : CFtMsg(p, code) {}
    void Fields(IVisitor& v) override
    {
        v.S32(bank);
        v.S32(location);
    }
    std::int32_t bank = -1;
    std::int32_t location = -1;
};

// The common start of answers about one file: the result first, then the address.
class CRpyFile : public CFtMsg {
public:
    CRpyFile(CProtocolBase* p, std::uint32_t code, const CReqFile* request = nullptr) : CFtMsg(p, code)
    {
        // Echoes the address of the request, letting the peer match the answer to its question.
        // The request is read here and not kept, so it need not outlive the constructor. Without
        // one the address stays -1, -1 until it is set or decoded.
        if (request) {
            bank = request->bank;
            location = request->location;
        }
    }
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        v.S32(bank);
        v.S32(location);
    }
    // Starts as a failure on purpose of safety by default: an answer sent without setting the
    // result reports 18, not success. Handlers must therefore assign FT_SUCCESS explicitly. The
    // other result members in this header start the same way.
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::int32_t bank = -1;
    std::int32_t location = -1;
};

// For acknowledges that carry a result and nothing else; there is no address to echo, so the
// constructor takes no request.
class CAckBase : public CFtMsg {
public:
    CAckBase(CProtocolBase* p, std::uint32_t code) : CFtMsg(p, code) {}
    void Fields(IVisitor& v) override { v.U32(result); }
    std::uint32_t result = FT_INTERNAL_ERROR;
};

template <std::uint32_t CODE> class TReqFile : public CReqFile {
public:
    explicit TReqFile(CProtocolBase* p) : CReqFile(p, CODE) {}
};
template <std::uint32_t CODE> class TRpyFile : public CRpyFile {
public:
    // Accepts any message derived from CReqFile, including larger ones such as CReqFileWrite,
    // because only the two address members are used.
    explicit TRpyFile(CProtocolBase* p, const CReqFile* request = nullptr) : CRpyFile(p, CODE, request) {}
};
template <std::uint32_t CODE> class TAck : public CAckBase {
public:
    explicit TAck(CProtocolBase* p) : CAckBase(p, CODE) {}
};

// Two addresses: source and target (copy, move) or first and second (swap).
template <std::uint32_t CODE> class TPair : public CFtMsg {
public:
    explicit TPair(CProtocolBase* p) : CFtMsg(p, CODE) {}
    void Fields(IVisitor& v) override
    {
        v.S32(sourceBank);
        v.S32(sourceLocation);
        v.S32(targetBank);
        v.S32(targetLocation);
    }
    // There is no partition here either, so both addresses are plain bank and location pairs.
    std::int32_t sourceBank = -1, sourceLocation = -1, targetBank = -1, targetLocation = -1;
};
// Puts the result in front of the four address words of the pair. Unlike TRpyFile it has no
// constructor taking the request, so a handler must copy the four members itself or the answer
// goes out with -1 in each.
template <std::uint32_t CODE> class TPairAck : public TPair<CODE> {
public:
    explicit TPairAck(CProtocolBase* p) : TPair<CODE>(p) {}
    // The base depends on CODE, so its inherited names are not found by plain lookup. That is why
    // the visitor is spelled CFtMsg::IVisitor and the base call is qualified.
    void Fields(CFtMsg::IVisitor& v) override
    {
        v.U32(result);
        TPair<CODE>::Fields(v);
    }
    std::uint32_t result = FT_INTERNAL_ERROR;
};

using CQryPartList = TEmpty<FT_QRY_PART_LIST>;
class CRpyPartList : public CFtMsg {
public:
    explicit CRpyPartList(CProtocolBase* p) : CFtMsg(p, FT_RPY_PART_LIST) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        // Count and entries travel together in one call. If a peer announces 40 partitions, count
        // reads 40 while 32 entries are kept, so use GetHeld() as the loop bound.
        v.Parts(count, entries.data(), FT_MAX_PARTITIONS);
    }
    // The entries held: min(count, 32).
    std::uint32_t GetHeld() const { return count < FT_MAX_PARTITIONS ? count : FT_MAX_PARTITIONS; }
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::uint32_t count = 0; // as announced
    std::array<SPartEntry, FT_MAX_PARTITIONS> entries;
};
using CQryBankList = TPartition<FT_QRY_BANK_LIST>;
class CRpyBankList : public CFtMsg {
public:
    explicit CRpyBankList(CProtocolBase* p) : CFtMsg(p, FT_RPY_BANK_LIST) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        v.S32(partition);
        // The partition goes before the list, repeating which partition the banks belong to. The
        // constructor leaves it at -1, so the answering side has to fill it in.
        v.Banks(count, entries.data(), FT_MAX_BANKS);
    }
    // Same clamp as in the partition list: an announced 33 gives 32, and 0 gives an empty list.
    std::uint32_t GetHeld() const { return count < FT_MAX_BANKS ? count : FT_MAX_BANKS; }
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::int32_t partition = -1;
    std::uint32_t count = 0;
    std::array<SBankEntry, FT_MAX_BANKS> entries;
};
using CReqBegin = TPartition<FT_REQ_BEGIN>;
class CAckBegin : public CFtMsg {
public:
    explicit CAckBegin(CProtocolBase* p) : CFtMsg(p, FT_ACK_BEGIN) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        v.S32(partition);
    }
    std::uint32_t result = FT_INTERNAL_ERROR;
    // Not taken from the request automatically; the answering handler sets it.
    std::int32_t partition = -1;
};
using CReqEnd = TEmpty<FT_REQ_END>;
using CAckEnd = TAck<FT_ACK_END>;
using CQryPartState = TPartition<FT_QRY_PART_STATE>;
class CRpyPartState : public CFtMsg {
public:
    explicit CRpyPartState(CProtocolBase* p) : CFtMsg(p, FT_RPY_PART_STATE) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        // The loop variable must be a reference. With a copy, encoding would still work but
        // decoding would store into the temporary and leave usage at zero.
        for (std::uint32_t& w : usage)
            v.U32(w);
    }
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::uint32_t usage[5] = {0, 0, 0, 0, 0}; // files, free, used, deleted, fifth word
};
class CReqFileCreate : public CReqFile {
public:
    explicit CReqFileCreate(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_CREATE) {}
    void Fields(IVisitor& v) override
    {
        // The base part comes first so the address leads the frame; the new file's properties
        // follow it. Derived requests in this header keep to that order.
        CReqFile::Fields(v);
        v.U32(size);
        v.U32(typeTag);
        v.S32(date);
        v.S32(category);
        v.Text(name);
    }
    std::uint32_t size = 0;
    std::uint32_t typeTag = 0;
    std::int32_t date = 0;
    std::int32_t category = -1;
    SText name;
};
using CAckFileCreate = TRpyFile<FT_ACK_FILE_CREATE>;
using CReqFileOpen = TReqFile<FT_REQ_FILE_OPEN>;
using CAckFileOpen = TRpyFile<FT_ACK_FILE_OPEN>;
using CReqFileClose = TReqFile<FT_REQ_FILE_CLOSE>;
using CAckFileClose = TRpyFile<FT_ACK_FILE_CLOSE>;
class CReqFileWrite : public CReqFile {
public:
    explicit CReqFileWrite(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_WRITE) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        v.U32(offset);
        v.Block(data);
    }
    // Position in the file for this block. The acknowledge has no offset, just result and address,
    // so a sender with several writes to one file cannot tell their answers apart by content.
    std::uint32_t offset = 0;
    SBlock data;
};
using CAckFileWrite = TRpyFile<FT_ACK_FILE_WRITE>;
class CReqFileRead : public CReqFile {
public:
    explicit CReqFileRead(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_READ) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        v.U32(offset);
        v.U32(count);
    }
    std::uint32_t offset = 0;
    // The number of bytes asked for. The number delivered is data.count in the answer, which is a
    // separate value and the one to use when consuming the data.
    std::uint32_t count = 0;
};
class CAckFileRead : public CRpyFile {
public:
    explicit CAckFileRead(CProtocolBase* p, const CReqFile* request = nullptr)
        : CRpyFile(p, FT_ACK_FILE_READ, request)
    {
    }
    void Fields(IVisitor& v) override
    {
        CRpyFile::Fields(v);
        v.U32(offset);
        v.Block(data);
    }
    // Stays 0 after construction even when a request is given, because the constructor sees a
    // CReqFile, which has no offset. A handler answering a read at offset 4096 must set it, or the
    // data appears to belong to the start of the file.
    std::uint32_t offset = 0;
    // In a received message this points into the frame, so store the bytes before the handler
    // returns.
    SBlock data;
};
using CReqFileDelete = TReqFile<FT_REQ_FILE_DELETE>;
using CAckFileDelete = TRpyFile<FT_ACK_FILE_DELETE>;
using CReqFileCopy = TPair<FT_REQ_FILE_COPY>;
using CAckFileCopy = TPairAck<FT_ACK_FILE_COPY>;
using CReqFileMove = TPair<FT_REQ_FILE_MOVE>;
using CAckFileMove = TPairAck<FT_ACK_FILE_MOVE>;
using CReqFileSwap = TPair<FT_REQ_FILE_SWAP>;
using CAckFileSwap = TAck<FT_ACK_FILE_SWAP>;
class CReqFileRename : public CReqFile {
public:
    explicit CReqFileRename(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_RENAME) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        v.Text(name);
    }
    // The name the addressed file is to receive; the old name is not sent, the file being
    // identified by bank and location.
    SText name;
};
using CAckFileRename = TRpyFile<FT_ACK_FILE_RENAME>;
using CQryFileInfo = TReqFile<FT_QRY_FILE_INFO>;
class CRpyFileInfo : public CRpyFile {
public:
    explicit CRpyFileInfo(CProtocolBase* p, const CReqFile* request = nullptr)
        : CRpyFile(p, FT_RPY_FILE_INFO, request)
    {
    }
    void Fields(IVisitor& v) override
    {
        CRpyFile::Fields(v);
        v.U32(size);
        v.U32(typeTag);
        v.S32(version);
        v.S32(date);
        v.S32(category);
        v.Text(name);
        v.S32(span);
        // v.version is the protocol version, while the plain version visited above is the file's
        // own. Version 3 ends after span, versions 4 to 9 add status, and version 10 adds status
        // and crc. Optional fields sit at the end, so the part before them is laid out alike in
        // each version.
        if (v.version >= 4)
            v.S32(status);
        if (v.version >= 10)
            v.U32(crc);
    }
    std::uint32_t size = 0;
    std::uint32_t typeTag = 0;
    std::int32_t version = 0;
    std::int32_t date = 0;
    std::int32_t category = -1;
    SText name;
    std::int32_t span = 0;
    // Stays 0 when decoded from a version 3 peer, and crc stays 0 below version 10. A zero may
    // therefore mean that the field was not sent, so check the protocol version before relying on
    // either.
    std::int32_t status = 0;
    std::uint32_t crc = 0;
};
class CQryFileIterate : public CReqFile {
public:
    explicit CQryFileIterate(CProtocolBase* p) : CReqFile(p, FT_QRY_FILE_ITERATE) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        // Follows the starting address. The answer, CRpyFileIterate, returns a result and one
        // address and does not repeat the option.
        v.U32(option);
    }
    std::uint32_t option = 0;
};
using CRpyFileIterate = TRpyFile<FT_RPY_FILE_ITERATE>;
class CReqEraseBlock : public CFtMsg {
public:
    explicit CReqEraseBlock(CProtocolBase* p) : CFtMsg(p, FT_REQ_ERASE_BLOCK) {}
    void Fields(IVisitor& v) override { v.U32(blocks); }
    std::uint32_t blocks = 0;
};
using CAckEraseBlock = TAck<FT_ACK_ERASE_BLOCK>;
using CReqEraseAll = TEmpty<FT_REQ_ERASE_ALL>;
using CAckEraseAll = TAck<FT_ACK_ERASE_ALL>;
using CQryEraseStatus = TEmpty<FT_QRY_ERASE_STATUS>;
class CRpyEraseStatus : public CFtMsg {
public:
    explicit CRpyEraseStatus(CProtocolBase* p) : CFtMsg(p, FT_RPY_ERASE_STATUS) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        v.U32(total);
        v.U32(done);
        // Sent as a full word and not as a flag: the initial value 2 has to survive, and Flag32
        // would turn it into 1.
        v.U32(busy);
    }
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::uint32_t total = 0, done = 0, busy = 2;
};
using CQryFileGetDependency = TReqFile<FT_QRY_FILE_GET_DEPENDENCY>;
// Combines the usual file answer with the dependency list. The two bases are unrelated classes, so
// count and specs come from CDepBase while result, bank and location come from CRpyFile.
class CRpyFileGetDependency : public CRpyFile, public CDepBase {
public:
    explicit CRpyFileGetDependency(CProtocolBase* p, const CReqFile* request = nullptr)
        : CRpyFile(p, FT_RPY_FILE_GET_DEPENDENCY, request)
    {
    }
    void Fields(IVisitor& v) override
    {
        CRpyFile::Fields(v);
        // Passes the CDepBase part of this same object, so the visitor fills count and specs in
        // place.
        v.Deps(*this);
    }
};
using CInvalidatePart = TPartition<FT_INVALIDATE_PART>;
// Unlike the file requests, the invalidate messages name the partition themselves, so they can be
// understood without any earlier message.
class CInvalidateBank : public CFtMsg {
public:
    explicit CInvalidateBank(CProtocolBase* p) : CFtMsg(p, FT_INVALIDATE_BANK) {}
    void Fields(IVisitor& v) override
    {
        v.S32(partition);
        v.S32(bank);
    }
    std::int32_t partition = -1, bank = -1;
};
class CInvalidateFile : public CFtMsg {
public:
    explicit CInvalidateFile(CProtocolBase* p) : CFtMsg(p, FT_INVALIDATE_FILE) {}
    void Fields(IVisitor& v) override
    {
        v.S32(partition);
        v.S32(bank);
        v.S32(location);
    }
    std::int32_t partition = -1, bank = -1, location = -1;
};
class CReqInvalidateEnable : public CFtMsg {
public:
    explicit CReqInvalidateEnable(CProtocolBase* p) : CFtMsg(p, FT_REQ_INVALIDATE_ENABLE) {}
    void Fields(IVisitor& v) override
    {
        v.S32(partition);
        // Normalised on the wire: an enable of 7 is sent as 1, and a received non-zero word is
        // stored as 1, so comparing with 1 is valid after decoding.
        v.Flag32(enable);
    }
    std::int32_t partition = -1;
    std::uint32_t enable = 1;
};
class CAckInvalidateEnable : public CFtMsg {
public:
    explicit CAckInvalidateEnable(CProtocolBase* p) : CFtMsg(p, FT_ACK_INVALIDATE_ENABLE) {}
    void Fields(IVisitor& v) override
    {
        v.U32(result);
        // Returns the partition but not the enable state, so a requester that needs to know which
        // setting was confirmed has to remember what it sent.
        v.S32(partition);
    }
    std::uint32_t result = FT_INTERNAL_ERROR;
    std::int32_t partition = -1;
};
using CReqFileSetFocus = TReqFile<FT_REQ_FILE_SET_FOCUS>;
using CAckFileSetFocus = TRpyFile<FT_ACK_FILE_SET_FOCUS>;
using CQryFileGetFocus = TEmpty<FT_QRY_FILE_GET_FOCUS>;
using CRpyFileGetFocus = TRpyFile<FT_RPY_FILE_GET_FOCUS>;
class CReqFileSetCategory : public CReqFile {
public:
    explicit CReqFileSetCategory(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_SET_CATEGORY) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        v.S32(category);
    }
    std::int32_t category = -1;
};
using CAckFileSetCategory = TRpyFile<FT_ACK_FILE_SET_CATEGORY>;
// Carries address and list like the dependency answer but without a leading result, so the two
// layouts are not interchangeable.
class CReqFileSetDependency : public CReqFile, public CDepBase {
public:
    explicit CReqFileSetDependency(CProtocolBase* p) : CReqFile(p, FT_REQ_FILE_SET_DEPENDENCY) {}
    void Fields(IVisitor& v) override
    {
        CReqFile::Fields(v);
        v.Deps(*this);
    }
};
using CAckFileSetDependency = TRpyFile<FT_ACK_FILE_SET_DEPENDENCY>;
using CReqEraseCancel = TEmpty<FT_REQ_ERASE_CANCEL>;
using CAckEraseCancel = TAck<FT_ACK_ERASE_CANCEL>;
using CReqReset = TEmpty<FT_REQ_RESET>;
using CAckReset = TAck<FT_ACK_RESET>;
using CReqFileConvert = TReqFile<FT_REQ_FILE_CONVERT>;
using CAckFileConvert = TRpyFile<FT_ACK_FILE_CONVERT>;
using CQryContentVersion = TEmpty<FT_QRY_CONTENT_VERSION>;
class CRpyContentVersion : public CFtMsg {
public:
    // Takes the value directly so an answer can be built in one expression. There is no result
    // field: 0, the default, is the only hint that no version was supplied.
    explicit CRpyContentVersion(CProtocolBase* p, std::uint32_t version = 0)
        : CFtMsg(p, FT_RPY_CONTENT_VERSION), contentVersion(version)
    {
    }
    void Fields(IVisitor& v) override { v.U32(contentVersion); }
    std::uint32_t contentVersion;
};

// The family base: decodes every code 0..62 of versions 3..10 and calls its
// handler. A frame of another version or code, or one whose fields reach past
// its payload, is dropped.
class CFileTransferBase : public CProtocolBase {
public:
    // The version is passed on unchecked. Test it with IsVersionSupported first, which is static
    // so that it can be asked before an object exists.
    CFileTransferBase(Druvo::Port::CPortBase* port, std::uint32_t version) : CProtocolBase(port, version) {}

    void Dispatch(CBitStreamI& stream, const Druvo::Port::SFrameHeader& header) override;
    std::uint32_t GetProtocolId() const override { return FT_PROTOCOL_ID; }
    static bool IsVersionSupported(std::uint32_t version)
    {
        // Both ends are included: 3 and 10 pass, 2 and 11 do not.
        return version >= FT_MIN_VERSION && version <= FT_MAX_VERSION;
    }

// Joins a bare name into handler and class: ReqBegin becomes OnReqBegin(const CReqBegin& msg). The
// message is lent for the duration of the call, so a handler keeps what it needs by copying it.
#define VESK_FT_HANDLER(cls) virtual void On##cls(const C##cls& msg) = 0;
// The master list of messages, 63 names to match codes 0 to 62, applied to whatever macro is
// passed as X. Each name needs a class or alias with a leading C. The order is not the code order;
// it fixes the order in which the virtual handlers are declared, so code using this class must be
// rebuilt together after a change. Each line except the last needs its trailing backslash.
#define VESK_FT_MESSAGES(X)                                                                                  \
    X(InvalidateFile)                                                                                        \
    X(InvalidateBank) X(InvalidatePart) X(QryContentVersion) X(ReqFileConvert) X(ReqFileSetDependency)       \
        X(ReqFileSetCategory) X(QryFileGetFocus) X(ReqFileSetFocus) X(QryFileGetDependency)                  \
            X(ReqInvalidateEnable) X(ReqReset) X(ReqEraseCancel) X(QryEraseStatus) X(ReqEraseAll)            \
                X(ReqEraseBlock) X(QryFileInfo) X(QryFileIterate) X(ReqFileRename) X(ReqFileSwap)            \
                    X(ReqFileMove) X(ReqFileCopy) X(ReqFileDelete) X(ReqFileRead) X(ReqFileWrite)            \
                        X(ReqFileClose) X(ReqFileOpen) X(ReqFileCreate) X(QryPartState) X(ReqEnd)            \
                            X(ReqBegin) X(QryBankList) X(QryPartList) X(RpyContentVersion) X(AckFileConvert) \
                                X(AckFileSetDependency) X(AckFileSetCategory) X(RpyFileGetFocus)             \
                                    X(AckFileSetFocus) X(RpyFileGetDependency) X(AckInvalidateEnable)        \
                                        X(AckReset) X(AckEraseCancel) X(RpyEraseStatus) X(AckEraseAll)       \
                                            X(AckEraseBlock) X(RpyFileInfo) X(RpyFileIterate)                \
                                                X(AckFileRename) X(AckFileSwap) X(AckFileMove)               \
                                                    X(AckFileCopy) X(AckFileDelete) X(AckFileRead)           \
                                                        X(AckFileWrite) X(AckFileClose) X(AckFileOpen)       \
                                                            X(AckFileCreate) X(RpyPartState) X(AckEnd)       \
                                                                X(AckBegin) X(RpyBankList) X(RpyPartList)
    // Declares one pure virtual handler per name, so a derived class that misses one stays
    // abstract and the omission shows at compile time. The helper macro is then undefined to free
    // its name for a second meaning below, while the list itself stays defined.
    VESK_FT_MESSAGES(VESK_FT_HANDLER)
#undef VESK_FT_HANDLER
};

// A base whose every handler does nothing; for tools and tests that only
// watch some messages.
class CFileTransferIgnoreAll : public CFileTransferBase {
public:
    using CFileTransferBase::CFileTransferBase;
// The parameter has no name because it is unused, which avoids a warning in each empty body. The
// override keyword makes the compiler reject a signature that differs from the base.
#define VESK_FT_HANDLER(cls)                                                                                 \
    void On##cls(const C##cls&) override {}
    // Uses the same list as the base, so a message added there gets its empty handler here without
    // further work. Derived classes override just the handlers they care about.
    VESK_FT_MESSAGES(VESK_FT_HANDLER)
#undef VESK_FT_HANDLER
};

} // namespace Druvo::Protocol::FileTransfer
