// RIFF (sizes little-endian, such as WAV) and IFF (sizes big-endian, such as
// AIFF) files seen as a tree of nodes: the file is the root, a form (a chunk
// whose data starts with a four-character form type followed by child
// chunks) is an inner node and a plain chunk is a leaf.
//
// Every node keeps its own position, counted from its first byte (header
// included). Reads, writes, inserts and seeks are passed up the tree to the
// file, and every node on the way moves its position with them; each chunk
// operation seeks to the chunk's own place first, so several nodes over one
// file can be used alternately. Data inserted in a chunk grows that chunk and
// every form around it, and each of them rewrites its size field on disk at
// once: a file appended to is a complete file after every append, readable by
// another reader at every moment.
//
// Positions and sizes are 32-bit signed: a file of 2 GiB or more is not
// opened, and inserts that would reach 2 GiB write nothing. A parsed chunk
// never reaches past its form or the end of the file: its size is cut to the
// bytes that exist (the size as stored stays available), so walks and reads
// stay inside the file however the sizes lie.
//
// Nothing throws. A node never owns its parent; the owner of a tree deletes
// the nodes it made before their parent, and the file last.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <wx/string.h>

namespace Kestor::RIFF {

class IByteSource;
class CForm;

// Byte order of the size fields: 1 is little-endian (RIFF); any other value
// big-endian (IFF; this program passes 0).
constexpr int32_t kByteOrderLittle = 1;
constexpr int32_t kByteOrderBig = 0;

class CMedia {
public:
    explicit CMedia(CMedia* parent = nullptr) : m_parent(parent) {}
    virtual ~CMedia() = default;
    CMedia(const CMedia&) = delete;
    CMedia& operator=(const CMedia&) = delete;

    // Seeks to offset + 8 + dataOffset: a position relative to the data.
    virtual bool SeekData(int32_t dataOffset);
    // The position relative to the start of the data (position - 8).
    virtual int32_t GetDataPos() const { return m_position - 8; }
    // Chunk: to the start of the data; form: just past the form type.
    virtual bool Rewind() { return SeekData(0); }
    // Passed up; the position grows by the count read, which is returned.
    virtual int32_t Read(void* buffer, int32_t length);
    // Passed up; reads at an absolute position without moving any position.
    virtual int32_t ReadAt(int32_t position, void* buffer, int32_t length);
    // Passed up (overwrites at the file position); the position grows by the
    // count written.
    virtual int32_t Write(const void* buffer, int32_t length);
    virtual int32_t WriteAt(int32_t position, const void* buffer, int32_t length);
    // Passed up (the file makes room at its position); chunks and forms then
    // grow and rewrite their size fields.
    virtual int32_t Insert(const void* buffer, int32_t length);
    // The absolute file position.
    virtual int32_t Tell();
    // The node's position becomes the absolute position minus its offset;
    // passed up; true when the file could seek there.
    virtual bool Seek(int32_t position);
    // Nodes do not record their children: walk a form's children instead.
    virtual void AttachChild(CMedia* child) {}
    // Notifications passed up to the root, which ignores them (a parser
    // overrides them).
    virtual void OnForm(uint32_t id, int32_t dataSize, uint32_t formType);
    virtual void OnChunk(uint32_t id, int32_t dataSize);
    // The absolute end that reads of this node stay within: its own end, cut
    // at its parent's and at the end of the file.
    virtual int32_t GetLimit() const;

    CMedia* GetParent() const { return m_parent; }
    int32_t GetOffset() const { return m_offset; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetSize() const { return m_size; }

protected:
    CMedia* m_parent = nullptr;
    int32_t m_offset = 0;   // absolute position of the node's first byte
    int32_t m_position = 0; // from the node's first byte, header included
    int32_t m_size = 0;     // total size, header included; 0 for a file
};

class CChunk : public CMedia {
public:
    // Parses the chunk header at the parent's current position.
    CChunk(int32_t byteOrder, CMedia* parent);
    // Creates an empty chunk at the parent's current position and writes its
    // header (the size field holds 0).
    CChunk(int32_t byteOrder, CMedia* parent, uint32_t id);
    // As above, but the chunk starts with the size given: header bytes inside
    // that size overwrite existing bytes instead of being inserted.
    CChunk(int32_t byteOrder, CMedia* parent, uint32_t id, int32_t size);

    uint32_t GetId() const { return m_id; }
    int32_t GetByteOrder() const { return m_byteOrder; }
    // size - 8: the data the chunk holds in the file.
    int32_t GetDataSize() const { return m_size - 8; }
    // The data size as stored in a parsed header (negative sizes read as 0);
    // it can claim more than the file holds.
    uint32_t GetDeclaredDataSize() const { return m_declaredSize; }
    // False when the file ended inside the 8 header bytes: the chunk is then
    // empty and its id 0.
    bool IsHeaderComplete() const { return m_headerComplete; }
    // The four characters of the id in file order.
    wxString GetIdText() const;
    // True for "RIFF", "FORM", "LIST" and "AIFF", the ids walked as forms.
    bool IsForm() const;
    virtual CForm* AsForm() { return nullptr; }

    // Reads up to length bytes at the chunk's position, never past its end;
    // with pad set and an odd length one more byte is skipped. Returns the
    // count of the main read.
    int32_t ReadData(void* buffer, int32_t length, int32_t pad = 0);
    // Writes at the chunk's position: bytes inside the chunk are replaced,
    // the rest inserted (the chunk and every form around it grow). Returns the
    // total written.
    int32_t WriteData(const void* buffer, int32_t length);
    // As above; with pad set and an odd length one zero byte follows, counted
    // in the chunk's size and in the result.
    int32_t WriteData(const void* buffer, int32_t length, int32_t pad);

    int32_t Insert(const void* buffer, int32_t length) override;
    int32_t GetLimit() const override;

    // Re-attach to a parent and re-read, or re-write, the header in place.
    virtual bool ParseHeader(CMedia* parent);
    virtual bool WriteHeader(CMedia* parent);

protected:
    // The header fields after a parse of a chunk whose header was complete.
    void ParseAt(CMedia* parent);
    void CreateAt(CMedia* parent, int32_t size);
    void WriteSizeField();

    int32_t m_byteOrder = kByteOrderLittle;
    uint32_t m_id = 0;
    uint32_t m_declaredSize = 0;
    bool m_headerComplete = false;
};

class CForm : public CChunk {
public:
    // Parses a chunk header and the form type after it.
    CForm(int32_t byteOrder, CMedia* parent);
    // Creates a form: chunk header, then the form type.
    CForm(int32_t byteOrder, CMedia* parent, uint32_t formType, uint32_t id);

    uint32_t GetFormType() const { return m_formType; }
    CForm* AsForm() override { return this; }
    // To just past the form type.
    bool Rewind() override { return SeekData(4); }

    // Walks the children in file order. The current child is a CChunk, or a
    // CForm when its id is a form id; the iterator owns it. To keep a child,
    // seek it back to its first byte (SeekData(-8)) and build a node of your
    // own over it with this form as parent. The walk ends at the end of the
    // form, at the end of the file and at a header cut short.
    class CChildIterator {
    public:
        CChildIterator() = default;
        explicit CChildIterator(CForm* form);
        CChunk& operator*() const { return *m_current; }
        CChunk* operator->() const { return m_current.get(); }
        CChildIterator& operator++();
        bool operator==(const CChildIterator& other) const { return m_current == other.m_current; }
        bool operator!=(const CChildIterator& other) const { return !(*this == other); }

    private:
        void ParseCurrent();

        CForm* m_form = nullptr;
        std::unique_ptr<CChunk> m_current;
    };
    CChildIterator begin() { return CChildIterator(this); }
    CChildIterator end() { return CChildIterator(); }

    bool ParseHeader(CMedia* parent) override;
    bool WriteHeader(CMedia* parent) override;

private:
    void ReadFormType();

    uint32_t m_formType = 0;
};

class CFile : public CMedia {
public:
    // Opens the file in the C mode given ("rb" to read, "wb" to create, "r+b"
    // to change); see IsOpen. A file created with "wb" is opened for reading
    // too, so that inserts before its end can move the rest of it.
    CFile(const wxString& path, const char* mode);
    // Over an open source (memory, for example).
    explicit CFile(std::unique_ptr<IByteSource> source);
    ~CFile() override;

    // False when the file could not be opened or is 2 GiB or larger.
    bool IsOpen() const;
    // Why IsOpen is false.
    const wxString& GetOpenError() const { return m_openError; }
    int32_t GetLength() const;
    // Hands buffered writes to the system; true when nothing failed.
    bool Flush();

    // The root's position is the file's own: its own fields stay 0, so a
    // node created on the file gets offset 0.
    bool SeekData(int32_t dataOffset) override { return Seek(dataOffset); }
    int32_t GetDataPos() const override { return static_cast<int32_t>(m_cursor); }
    bool Rewind() override { return Seek(0); }
    int32_t Read(void* buffer, int32_t length) override;
    int32_t ReadAt(int32_t position, void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    int32_t WriteAt(int32_t position, const void* buffer, int32_t length) override;
    // At the end of the file: appends. Before it: the rest of the file moves
    // behind the inserted bytes (through memory). Past it: writes nothing.
    int32_t Insert(const void* buffer, int32_t length) override;
    int32_t Tell() override { return static_cast<int32_t>(m_cursor); }
    bool Seek(int32_t position) override;
    void OnForm(uint32_t id, int32_t dataSize, uint32_t formType) override {}
    void OnChunk(uint32_t id, int32_t dataSize) override {}
    int32_t GetLimit() const override { return GetLength(); }

private:
    void Adopt(std::unique_ptr<IByteSource> source);

    std::unique_ptr<IByteSource> m_source;
    int64_t m_cursor = 0;
    wxString m_openError;
};

// A file with an owned root form, deleted before the file is closed.
template <class TForm> class TplFile : public CFile {
public:
    using CFile::CFile;
    ~TplFile() override { m_form.reset(); }

    // Parses the root form at the start of the file (only when open).
    TForm* ParseForm(int32_t byteOrder)
    {
        m_form.reset();
        if (IsOpen() && Seek(0))
            m_form = std::make_unique<TForm>(byteOrder, this);
        return m_form.get();
    }
    // Creates the root form at the start of an empty file opened to write.
    TForm* CreateForm(int32_t byteOrder, uint32_t formType, uint32_t id)
    {
        m_form.reset();
        if (IsOpen() && Seek(0))
            m_form = std::make_unique<TForm>(byteOrder, this, formType, id);
        return m_form.get();
    }
    TForm* GetForm() const { return m_form.get(); }

private:
    std::unique_ptr<TForm> m_form;
};

// Walks a whole file: reports every form through OnForm (id, data size, form
// type) before its children, and every other chunk through OnChunk (id, data
// size), in file order. Override the two to use it. Forms nested deeper than
// kMaxDepth are reported as chunks and not entered.
class CParser : public CFile {
public:
    static constexpr int kMaxDepth = 32;

    CParser(const wxString& path, int32_t byteOrder);
    CParser(std::unique_ptr<IByteSource> source, int32_t byteOrder);

    // False when the file is not open or has no complete form header.
    bool Parse();

    class ParserForm : public CForm {
    public:
        ParserForm(int32_t byteOrder, CMedia* parent, int depth);
    };

    void OnForm(uint32_t id, int32_t dataSize, uint32_t formType) override {}
    void OnChunk(uint32_t id, int32_t dataSize) override {}

private:
    int32_t m_byteOrder;
};

} // namespace Kestor::RIFF
