// Media files read into memory on demand and shared: float samples in pages
// of 32768 frames, each page loaded whole when a reader first needs it,
// handed out by one process-wide pool and kept alive by a reference count.
// The pool holds at most its byte cap of pages over all buffers: when a load
// would pass it, the pages used least recently are dropped (and read as
// silence until they are loaded again), whoever holds their buffer. Scans of
// long stretches (ScanMinMax, ScanPeak) read the file through a scratch
// buffer instead, so they neither wait for nor push out anybody's pages.
//
// Threads: loading (CMediaBufferPool::Load and everything that calls it) may
// block on the disk, so the audio thread never loads: it reads only pages
// that are there. A load holds its buffer's own load lock throughout (one
// load of a buffer at a time) and the pool's mutex only to take and publish
// pages: the file is read outside it, so loads of different files on
// different threads read the disk at once. Readers (Sample,
// ReadStereo, MinMax, PeakOfSamples) never lock and may run on any thread
// while another thread loads or drops pages of the same buffer: a page is
// filled before it is published, never written afterwards, and a dropped
// page is freed only once no reader of its buffer is inside a read; a page
// table that grows is copied and the old one kept until the buffer goes.
// Strokes rendered on worker threads load and read in one step
// (LoadAndReadStereo), so a load on another thread cannot drop the pages a
// render has just loaded before it has read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include <wx/string.h>

#include "audio/file_stamp.h"

class CAudioFileReader;

namespace VAudio {

inline constexpr int kFramesPerPage = 32768;
// The pool keeps at most this many bytes of loaded pages.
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
    // Frames the file holds (0 for a buffer that cannot be read).
    int64_t GetFileFrames() const { return m_fileFrames; }
    const wxString& GetPath() const { return m_path; }
    // Why the file cannot be read, naming the file and the system's reason
    // ("Unable to read /x/Piano.wav: Operation not permitted"); empty while
    // every read of it succeeded.
    wxString GetErrorText() const;
    // The reason alone ("Operation not permitted"), for a list that names
    // the files itself; empty while every read of it succeeded.
    wxString GetErrorReason() const;
    // The file's stamp, taken from the open file when its format was read
    // (the stamp of no file, not settled, for a buffer that cannot be read).
    const SStampReading& GetStampReading() const { return m_stampReading; }
    uint32_t GetKey() const { return m_key; }
    int GetIndexMask() const { return m_mask; }
    int GetIndexShift() const { return m_shift; }
    int GetPageSlots() const;
    // Pages holding frames now, and their bytes as the pool counts them:
    // pages x 32768 x channels x 4. Loading side (the pool's mutex).
    int GetLoadedPages() const { return m_loadedPages; }
    uint64_t GetLoadedBytes() const;
    bool IsPageLoaded(int page) const;

    // Sample c of frame i; 0 outside the page table, for a page that is not
    // loaded, or for a buffer without page geometry.
    float Sample(int frame, int channel) const;
    // Frames [first, first + count) as {left, right} pairs: the second value
    // is 0 for one channel.
    void ReadStereo(int first, int count, float* pairs) const;
    // Per channel minimum and maximum of the interleaved samples of the frames
    // [first, end) (values outside the loaded pages count as 0); mins start at
    // 2, maxs at -2.
    void MinMax(int first, int end, float* mins, float* maxs) const;
    // Largest |sample| over the interleaved sample indexes [from, to) of the
    // loaded pages (others count as 0); 2 for an empty range.
    float PeakOfSamples(int64_t from, int64_t to) const;

    int AddRef() { return m_refs.fetch_add(1, std::memory_order_acq_rel) + 1; }
    int DropRef() { return m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int GetRefCount() const { return m_refs.load(std::memory_order_acquire); }

protected:
    CMediaBuffer(const wxString& path, uint32_t key);
    void SetGeometry(int channels);
    // The frames of the file (clamped to the int range frames are numbered in).
    void SetFileFrames(int64_t frames);
    // Reads the frames [first, first + count), which lie in the file, as
    // interleaved floats; returns a status. Loading side.
    virtual int ReadFrames(int64_t first, int64_t count, float* samples) = 0;
    // Closes what ReadFrames opened (the end of a load or a scan). Loading side.
    virtual void CloseFile() {}
    int SamplesPerPage() const { return kFramesPerPage * (m_channels > 0 ? m_channels : 1); }

    std::atomic<int> m_status{kMediaUsable};
    int m_channels = 0;
    uint32_t m_rate = 0;
    int m_bits = 0;
    SStampReading m_stampReading;
    // Keeps why a read of the file failed (loading side).
    void SetErrorText(const wxString& reason);

private:
    friend class CMediaBufferPool;
    class CReadGuard;

    struct STable {
        std::atomic<int> size{0}; // slots readers may look at
        int capacity = 0;
        std::unique_ptr<std::atomic<const float*>[]> slots;
    };
    struct SPage {
        std::unique_ptr<float[]> samples; // null: not loaded
        uint64_t used = 0;                // the pool's clock at its last load or use
    };

    // Loading side, under the pool's mutex.
    // Grows the page table so that the page of frame last has a slot.
    void GrowTable(int last);
    // The pages of the frames [a, b) that lie in the file: those loaded are
    // marked used at the clock, the others listed with an array each.
    struct SPendingPage {
        int page;
        std::unique_ptr<float[]> samples;
    };
    int PlanRange(int a, int b, uint64_t clock, std::vector<SPendingPage>& pending);
    // Reads the listed pages from the file (the buffer's load lock held, not the pool's).
    int ReadPages(std::vector<SPendingPage>& pending);
    // Publishes pages read, marked used at the clock (the pool's mutex).
    void PublishPages(std::vector<SPendingPage>& pending, uint64_t clock);
    // Takes the page out of the table; it is freed once no read is running.
    void DropPage(int page);
    // Hands the dropped pages to the pool when no read is running.
    void FreeDropped();
    // The loaded page of a frame in the file, or null. Loading side.
    const float* LoadedPageOf(int64_t frame) const;

    std::atomic<STable*> m_table{nullptr};
    std::vector<std::unique_ptr<STable>> m_tables; // the current one last
    std::vector<SPage> m_pages;                    // page p at index p
    int64_t m_fileFrames = 0;
    std::vector<std::unique_ptr<float[]>> m_dropped;
    mutable std::atomic<int> m_readers{0};
    // One load (or scan read) of this buffer at a time; taken before the pool's mutex.
    std::mutex m_loadLock;
    // Renders between their load and their read (LoadAndReadStereo): the
    // pool drops none of this buffer's pages meanwhile. The pool's mutex.
    int m_pins = 0;
    int m_loadedPages = 0;
    int m_mask = 0;
    int m_shift = 0;
    wxString m_path;
    mutable std::mutex m_errorLock; // the text is written on the loading side, read anywhere
    wxString m_errorText;
    wxString m_errorReason;
    uint32_t m_key = 0;
    std::atomic<int> m_refs{1};
    bool m_listed = false; // in the pool's lookup list
};

// A readable audio file.
class CWavFileBuffer : public CMediaBuffer {
public:
    // Reads the file's format from its header; the status tells whether the
    // file can be read.
    CWavFileBuffer(const wxString& path, uint32_t key);
    ~CWavFileBuffer() override;

protected:
    int ReadFrames(int64_t first, int64_t count, float* samples) override;
    void CloseFile() override;

private:
    // The file, open while a load or a scan reads it (the buffer's load lock).
    std::unique_ptr<CAudioFileReader> m_reader;
};

// Stands for a file that is not an audio file: silence, status 3.
class CSilentBuffer : public CMediaBuffer {
public:
    CSilentBuffer(const wxString& path, uint32_t key);

protected:
    int ReadFrames(int64_t, int64_t, float*) override { return kMediaNotAudio; }
};

// Hash of a full path as the pool keys its buffers.
uint32_t MediaKeyOf(const wxString& path);
// Replaces the hash (null: the built-in one), so that tests can make keys collide.
void SetMediaKeyFunctionForTests(uint32_t (*function)(const wxString&));

// The process-wide pool.
class CMediaBufferPool {
public:
    static CMediaBufferPool& Get();

    // The buffer of a file with the pages of [range[0], range[1]) loaded, with
    // one more reference.
    CMediaBuffer* GetMediaBuffer(const wxString& path, const int range[2]);
    // Loads the pages of the frames [first, end) of a buffer (one the pool
    // handed out) and marks them used; drops the least recently used pages of
    // any buffer while the pool holds more than its cap. Returns the status.
    // A range larger than the cap keeps only its last pages.
    int Load(CMediaBuffer* buffer, int first, int end);
    // Hands the frames [first, end) of the file, in order and a part at a
    // time, to visit(samples, first frame, frames): loaded pages as they are,
    // the rest read into a scratch buffer that the pool does not keep.
    // Frames outside the file are not visited. Returns the status.
    template <class Visit> int Scan(CMediaBuffer* buffer, int64_t first, int64_t end, Visit&& visit);
    void ReleaseMediaBuffer(CMediaBuffer* buffer);
    void ClearMediaBuffers();
    // Load, then the buffer's ReadStereo, with the pool held throughout.
    int LoadAndReadStereo(CMediaBuffer* buffer, int first, int count, float* pairs);
    // Load, then the buffer's MinMax of [first, end) when the load succeeded,
    // the pool held throughout. Returns the status of the load.
    int LoadAndMinMax(CMediaBuffer* buffer, int first, int end, float* mins, float* maxs);

    // Bytes of the loaded pages of every buffer alive.
    uint64_t GetTotalBytes() const;
    // Buffers the pool lists (one per file in use).
    int GetBufferCount() const;
    uint64_t GetByteLimit() const;
    // For tests: the byte cap (the default is kPoolByteLimit).
    void SetByteLimit(uint64_t limit);

private:
    CMediaBufferPool() = default;
    static CMediaBuffer* Create(const wxString& path, uint32_t key);
    // Load, then read: no page of the buffer is dropped in between.
    template <class Read> int LoadPinned(CMediaBuffer* buffer, int first, int end, Read&& read);
    int ScanParts(CMediaBuffer* buffer, int64_t first, int64_t end,
                  void (*visit)(void* context, const float* samples, int64_t frame, int64_t frames),
                  void* context);
    // Drops the least recently used pages until the total is within the cap.
    void Trim();
    void Delete(CMediaBuffer* buffer);

    mutable std::recursive_mutex m_mutex;
    uint64_t m_total = 0;
    uint64_t m_limit = kPoolByteLimit;
    uint64_t m_clock = 0;
    std::vector<CMediaBuffer*> m_buffers; // listed, oldest first
    std::vector<CMediaBuffer*> m_live;    // every buffer alive, listed or not
    // Page arrays of dropped pages, kept for the next loads (a few of each size).
    std::vector<std::unique_ptr<float[]>> m_spareMono;
    std::vector<std::unique_ptr<float[]>> m_spareStereo;
    friend class CMediaBuffer;
    friend class CWavFileBuffer;
};

template <class Visit> int CMediaBufferPool::Scan(CMediaBuffer* buffer, int64_t first, int64_t end, Visit&& visit)
{
    return ScanParts(
        buffer, first, end,
        [](void* context, const float* samples, int64_t frame, int64_t frames) {
            (*static_cast<std::remove_reference_t<Visit>*>(context))(samples, frame, frames);
        },
        &visit);
}

CMediaBuffer* GetMediaBuffer(const wxString& path, const int range[2]);
void ReleaseMediaBuffer(CMediaBuffer* buffer);
void ClearMediaBuffers();
// Loads the frames [first, end) of the buffer through the pool; see CMediaBufferPool::Load.
int LoadMedia(CMediaBuffer* buffer, int first, int end);
// Loads the frames [first, first + count) and reads them as ReadStereo does,
// holding the pool while it does both: a load on another thread (a stroke
// rendered on a worker beside this one) cannot drop the pages in between,
// so the frames read are those of the file whatever else loads meanwhile.
// Returns the status of the load.
int LoadAndReadStereo(CMediaBuffer* buffer, int first, int count, float* pairs);
// Per channel minimum and maximum (as CMediaBuffer::MinMax) of the frames
// [first, end) of the file, loaded or not (see CMediaBufferPool::Scan). A
// range inside the file no longer than a page (a column of a waveform drawn
// frame-close) loads its pages through the pool instead
// (CMediaBufferPool::LoadAndMinMax), so that the columns beside it find them
// there rather than each opening the file; when that load fails, the range
// has no data (mins 2, maxs -2).
void ScanMinMax(CMediaBuffer* buffer, int first, int end, float* mins, float* maxs);
// Largest |sample| (as CMediaBuffer::PeakOfSamples) of the interleaved
// sample indexes [from, to) of the file, loaded or not.
float ScanPeak(CMediaBuffer* buffer, int64_t from, int64_t to);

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
