// Media files loaded once into memory and shared: float samples in pages of
// 32768 frames, loaded only for the frame ranges asked for, handed out by one
// process-wide pool and kept alive by a reference count.
//
// Threads: the pool, loading and page-table growth run on one thread (the
// GUI thread); readers on other threads (a player's stroke on the audio
// thread) may read samples at the same time. A page is never written once a
// reader can see it: a page that gets more frames is copied, filled and put
// in place of the old one, and a page table that grows is copied; the old
// page or table stays alive until the buffer is deleted, which happens only
// when the last user gives its reference back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/string.h>

namespace VAudio {

inline constexpr int kFramesPerPage = 32768;
// The pool keeps at most this many bytes of loaded frames.
inline constexpr uint64_t kPoolByteLimit = 0x80000000ull;

// Why a buffer cannot be read.
enum EMediaStatus : int {
    kMediaUsable = 0,
    kMediaNoName = 1,
    kMediaMissing = 2,
    kMediaNotAudio = 3,
    kMediaUnreadable = 4,
    kMediaNoMemory = 6,
};

// One shared array of 65536 zeroed floats that every unloaded page slot points at.
const float* SilentPage();

class CMediaBuffer {
public:
    virtual ~CMediaBuffer();
    CMediaBuffer(const CMediaBuffer&) = delete;
    CMediaBuffer& operator=(const CMediaBuffer&) = delete;

    int GetStatus() const { return m_status.load(std::memory_order_acquire); }
    int GetChannels() const { return m_channels; }
    uint32_t GetRate() const { return m_rate; }
    int GetBitsPerSample() const { return m_bits; }
    int GetLoadedFirst() const { return m_first.load(std::memory_order_acquire); }
    int GetLoadedEnd() const { return m_end.load(std::memory_order_acquire); }
    const wxString& GetPath() const { return m_path; }
    uint32_t GetKey() const { return m_key; }
    int GetIndexMask() const { return m_mask; }
    int GetIndexShift() const { return m_shift; }
    int GetPageSlots() const;
    // Bytes counted by the pool: loaded frames x channels x 4.
    uint64_t GetLoadedBytes() const;

    // Sample c of frame i; 0 outside the page table (or for a buffer without
    // page geometry). Safe to call from any thread.
    float Sample(int frame, int channel) const;
    // Frames [first, first + count) as {left, right} pairs: the second value
    // is 0 for one channel. Safe to call from any thread.
    void ReadStereo(int first, int count, float* pairs) const;
    // Per channel minimum and maximum of the interleaved samples of the frames
    // [first, end) (values outside the table count as 0); mins start at 2, maxs at -2.
    void MinMax(int first, int end, float* mins, float* maxs) const;
    // Largest |sample| over the interleaved sample indexes [from, to).
    float PeakOfSamples(int64_t from, int64_t to) const;

    // Makes [a, b) loaded; returns the status.
    int Extend(int a, int b);

    int AddRef() { return m_refs.fetch_add(1, std::memory_order_acq_rel) + 1; }
    int DropRef() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int GetRefCount() const { return m_refs.load(std::memory_order_acquire); }

protected:
    CMediaBuffer(const wxString& path, uint32_t key);
    void SetGeometry(int channels);
    // Grows the page table so that the page of frame last has a slot.
    void GrowTable(int last);
    // Fills [a, b) into pages; returns a status.
    virtual int LoadFrames(int a, int b) = 0;
    // A private copy of the page of a slot (zeroed when it is the silent
    // page), or null when memory runs out.
    float* NewPageFor(int slot);
    void Publish(int slot, float* page);
    int SamplesPerPage() const { return kFramesPerPage * (m_channels > 0 ? m_channels : 1); }

    std::atomic<int> m_status{kMediaUsable};
    int m_channels = 0;
    uint32_t m_rate = 0;
    int m_bits = 0;

private:
    struct STable {
        std::atomic<int> size{0}; // slots readers may look at
        int capacity = 0;
        std::unique_ptr<std::atomic<const float*>[]> slots;
    };
    std::atomic<STable*> m_table{nullptr};
    std::vector<std::unique_ptr<STable>> m_tables; // the current one last
    std::vector<std::unique_ptr<float[]>> m_pages; // owned pages, also the replaced ones
    std::atomic<int> m_first{0};
    std::atomic<int> m_end{0};
    bool m_loaded = false;
    int m_mask = 0;
    int m_shift = 0;
    wxString m_path;
    uint32_t m_key = 0;
    std::atomic<int> m_refs{1};
    friend class CMediaBufferPool;
};

// A readable audio file.
class CWavFileBuffer : public CMediaBuffer {
public:
    // Opens the file for its format; the status tells whether it can be read.
    CWavFileBuffer(const wxString& path, uint32_t key);

protected:
    int LoadFrames(int a, int b) override;
};

// Stands for a file that is not an audio file: silence, status 3.
class CSilentBuffer : public CMediaBuffer {
public:
    CSilentBuffer(const wxString& path, uint32_t key);

protected:
    int LoadFrames(int a, int b) override;
};

// Hash of a full path as the pool keys its buffers.
uint32_t MediaKeyOf(const wxString& path);
// Replaces the hash (null: the built-in one), so that tests can make keys collide.
void SetMediaKeyFunctionForTests(uint32_t (*function)(const wxString&));

// The process-wide pool. Used from one thread (the GUI thread); a mutex
// keeps it consistent should another thread release a buffer.
class CMediaBufferPool {
public:
    static CMediaBufferPool& Get();

    // The buffer of a file with [range[0], range[1]) loaded, with one more reference.
    CMediaBuffer* GetMediaBuffer(const wxString& path, const int range[2]);
    void ReleaseMediaBuffer(CMediaBuffer* buffer);
    void ClearMediaBuffers();

    uint64_t GetTotalBytes() const;
    int GetBufferCount() const;
    // For tests: the byte cap (the default is kPoolByteLimit).
    void SetByteLimit(uint64_t limit);

private:
    CMediaBufferPool() = default;
    static CMediaBuffer* Create(const wxString& path, uint32_t key, const int range[2]);
    void DropPoolReference(CMediaBuffer* buffer);

    mutable std::recursive_mutex m_mutex;
    uint64_t m_total = 0;
    uint64_t m_limit = kPoolByteLimit;
    std::vector<CMediaBuffer*> m_buffers; // oldest first
};

CMediaBuffer* GetMediaBuffer(const wxString& path, const int range[2]);
void ReleaseMediaBuffer(CMediaBuffer* buffer);
void ClearMediaBuffers();

// A shared reference to a media buffer, released through the pool.
class CMediaBufferRef {
public:
    CMediaBufferRef() = default;
    explicit CMediaBufferRef(CMediaBuffer* adopted) : m_buffer(adopted) {}
    CMediaBufferRef(const CMediaBufferRef& other) : m_buffer(other.m_buffer)
    {
        if (m_buffer)
            m_buffer->AddRef();
    }
    CMediaBufferRef& operator=(const CMediaBufferRef& other)
    {
        CMediaBufferRef copy(other);
        std::swap(m_buffer, copy.m_buffer);
        return *this;
    }
    ~CMediaBufferRef() { Reset(); }
    void Reset()
    {
        if (m_buffer)
            ReleaseMediaBuffer(m_buffer);
        m_buffer = nullptr;
    }
    CMediaBuffer* Get() const { return m_buffer; }
    CMediaBuffer* operator->() const { return m_buffer; }
    explicit operator bool() const { return m_buffer != nullptr; }

private:
    CMediaBuffer* m_buffer = nullptr;
};

} // namespace VAudio
