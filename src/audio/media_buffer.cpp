#include "audio/media_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>

#include <wx/filename.h>

#include "audio/min_max.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/base/file_system.h"

namespace VAudio {

namespace {

constexpr int kSilentFloats = 65536;
constexpr int kInitialSlots = 4;
constexpr int kReservedSlots = 512;
// A load fills at most this many pages before the pool trims to its cap, so
// one large request never holds much more than the cap.
constexpr int kPagesPerLoad = 64;
// Scans read at most this many frames at a time into their scratch buffer.
constexpr int kScanPartFrames = 8 * kFramesPerPage;
// Arrays of dropped pages the pool keeps for later loads, per page size.
constexpr size_t kSparePages = 16;

uint32_t (*g_keyFunction)(const wxString&) = nullptr;

} // namespace

const float* SilentPage()
{
    alignas(64) static const float silent[kSilentFloats] = {};
    return silent;
}

uint32_t MediaKeyOf(const wxString& path)
{
    if (g_keyFunction)
        return g_keyFunction(path);
    // FNV-1a over the path in the current 8-bit encoding.
    const wxCharBuffer bytes = path.mb_str();
    uint32_t h = 2166136261u;
    const char* p = bytes.data();
    for (size_t i = 0, n = bytes.length(); p && i < n; ++i) {
        h ^= static_cast<uint8_t>(p[i]);
        h *= 16777619u;
    }
    return h;
}

void SetMediaKeyFunctionForTests(uint32_t (*function)(const wxString&))
{
    g_keyFunction = function;
}

// ---------------------------------------------------------------------------

// Marks a read in progress: pages dropped meanwhile stay allocated until it
// ends. The count and the slot loads are sequentially consistent, and so is
// the drop's slot store and count load: a read that starts after a drop sees
// the silent page, a drop that sees no read running may free at once.
class CMediaBuffer::CReadGuard {
public:
    explicit CReadGuard(const CMediaBuffer& buffer) : m_buffer(buffer)
    {
        m_buffer.m_readers.fetch_add(1, std::memory_order_seq_cst);
        m_table = m_buffer.m_table.load(std::memory_order_seq_cst);
        m_size = m_table->size.load(std::memory_order_seq_cst);
    }
    ~CReadGuard() { m_buffer.m_readers.fetch_sub(1, std::memory_order_release); }
    CReadGuard(const CReadGuard&) = delete;
    CReadGuard& operator=(const CReadGuard&) = delete;

    int64_t Slots() const { return m_size; }
    // The page of a slot in 0..Slots()-1.
    const float* Page(int64_t slot) const { return m_table->slots[slot].load(std::memory_order_seq_cst); }

private:
    const CMediaBuffer& m_buffer;
    const STable* m_table;
    int64_t m_size;
};

CMediaBuffer::CMediaBuffer(const wxString& path, uint32_t key) : m_path(path), m_key(key)
{
    auto table = std::make_unique<STable>();
    table->size = kInitialSlots;
    table->capacity = kReservedSlots;
    table->slots.reset(new std::atomic<const float*>[kReservedSlots]);
    for (int i = 0; i < kReservedSlots; ++i)
        table->slots[i].store(SilentPage(), std::memory_order_relaxed);
    m_table.store(table.get(), std::memory_order_seq_cst);
    m_tables.push_back(std::move(table));
}

CMediaBuffer::~CMediaBuffer() = default;

wxString CMediaBuffer::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return wxString(m_errorText.wc_str()); // a copy of its own for the caller's thread
}

wxString CMediaBuffer::GetErrorReason() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return wxString(m_errorReason.wc_str()); // a copy of its own for the caller's thread
}

void CMediaBuffer::SetErrorText(const wxString& reason)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_errorText = "Unable to read " + m_path + ": " + reason;
    m_errorReason = wxString(reason.wc_str());
}

void CMediaBuffer::SetGeometry(int channels)
{
    m_channels = channels;
    if (channels == 1) {
        m_mask = 0x7fff;
        m_shift = 15;
    } else if (channels == 2) {
        m_mask = 0xffff;
        m_shift = 16;
    } else {
        m_mask = 0;
        m_shift = 0;
    }
}

void CMediaBuffer::SetFileFrames(int64_t frames)
{
    // Frame numbers are ints: frames past the largest one are never asked for.
    m_fileFrames = std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max());
    m_pages.resize(static_cast<size_t>((m_fileFrames + kFramesPerPage - 1) / kFramesPerPage));
}

int CMediaBuffer::GetPageSlots() const
{
    return m_table.load(std::memory_order_acquire)->size.load(std::memory_order_acquire);
}

uint64_t CMediaBuffer::GetLoadedBytes() const
{
    return static_cast<uint64_t>(m_loadedPages) * kFramesPerPage * static_cast<uint64_t>(std::max(m_channels, 0)) *
           sizeof(float);
}

bool CMediaBuffer::IsPageLoaded(int page) const
{
    return page >= 0 && page < static_cast<int>(m_pages.size()) && m_pages[static_cast<size_t>(page)].samples;
}

void CMediaBuffer::GrowTable(int last)
{
    if (last < 0)
        return;
    // Page p sits in slot p + 1; the table keeps two more pages after it.
    const int wanted = last / kFramesPerPage + 4;
    STable* table = m_table.load(std::memory_order_relaxed);
    const int size = table->size.load(std::memory_order_relaxed);
    if (wanted <= size)
        return;
    // Within the capacity the slots already point at the silent page: only the
    // size readers look at grows.
    if (wanted <= table->capacity) {
        table->size.store(wanted, std::memory_order_seq_cst);
        return;
    }
    auto grown = std::make_unique<STable>();
    grown->capacity = std::max(wanted, table->capacity * 2);
    grown->slots.reset(new std::atomic<const float*>[grown->capacity]);
    for (int i = 0; i < grown->capacity; ++i)
        grown->slots[i].store(i < size ? table->slots[i].load(std::memory_order_relaxed) : SilentPage(),
                              std::memory_order_relaxed);
    grown->size.store(wanted, std::memory_order_relaxed);
    m_table.store(grown.get(), std::memory_order_seq_cst);
    m_tables.push_back(std::move(grown));
}

int CMediaBuffer::PlanRange(int a, int b, uint64_t clock, std::vector<SPendingPage>& pending)
{
    const int status = GetStatus();
    if (status != kMediaUsable || b <= a)
        return status;
    GrowTable(b - 1);
    if (m_shift == 0)
        return kMediaUsable; // no page geometry: nothing can be stored, the frames read as silence
    // Only pages that hold frames of the file are loaded; the others stay silent.
    const int64_t from = std::max<int64_t>(a, 0);
    const int64_t to = std::min<int64_t>(b, m_fileFrames);
    if (from >= to)
        return kMediaUsable;
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    const size_t floats = static_cast<size_t>(SamplesPerPage());
    for (int p = static_cast<int>(from / kFramesPerPage); p <= static_cast<int>((to - 1) / kFramesPerPage); ++p) {
        SPage& slot = m_pages[static_cast<size_t>(p)];
        slot.used = clock;
        if (slot.samples)
            continue;
        std::vector<std::unique_ptr<float[]>>& spare = m_channels == 1 ? pool.m_spareMono : pool.m_spareStereo;
        std::unique_ptr<float[]> page;
        if (!spare.empty()) {
            page = std::move(spare.back());
            spare.pop_back();
        } else {
            page.reset(new (std::nothrow) float[floats]);
        }
        if (!page) {
            m_status.store(kMediaNoMemory, std::memory_order_release);
            return kMediaNoMemory;
        }
        pending.push_back({p, std::move(page)});
    }
    return kMediaUsable;
}

int CMediaBuffer::ReadPages(std::vector<SPendingPage>& pending)
{
    const size_t floats = static_cast<size_t>(SamplesPerPage());
    for (SPendingPage& page : pending) {
        // The last page of the file is silent after its last frame.
        const int64_t first = static_cast<int64_t>(page.page) * kFramesPerPage;
        const int64_t frames = std::min<int64_t>(kFramesPerPage, m_fileFrames - first);
        std::fill(page.samples.get() + frames * m_channels, page.samples.get() + floats, 0.0f);
        const int result = ReadFrames(first, frames, page.samples.get());
        if (result != kMediaUsable)
            return result;
    }
    return kMediaUsable;
}

void CMediaBuffer::PublishPages(std::vector<SPendingPage>& pending, uint64_t clock)
{
    for (SPendingPage& page : pending) {
        SPage& slot = m_pages[static_cast<size_t>(page.page)];
        slot.used = clock;
        if (slot.samples)
            continue; // cannot happen while loads of a buffer take turns
        m_table.load(std::memory_order_relaxed)->slots[page.page + 1].store(page.samples.get(),
                                                                         std::memory_order_seq_cst);
        slot.samples = std::move(page.samples);
        ++m_loadedPages;
    }
    pending.clear();
}

void CMediaBuffer::DropPage(int page)
{
    if (!IsPageLoaded(page))
        return;
    m_table.load(std::memory_order_relaxed)->slots[page + 1].store(SilentPage(), std::memory_order_seq_cst);
    m_dropped.push_back(std::move(m_pages[static_cast<size_t>(page)].samples));
    --m_loadedPages;
    FreeDropped();
}

void CMediaBuffer::FreeDropped()
{
    if (m_dropped.empty() || m_readers.load(std::memory_order_seq_cst) != 0)
        return;
    CMediaBufferPool& pool = CMediaBufferPool::Get();
    std::vector<std::unique_ptr<float[]>>& spare = m_channels == 1 ? pool.m_spareMono : pool.m_spareStereo;
    for (auto& page : m_dropped)
        if (spare.size() < kSparePages)
            spare.push_back(std::move(page));
    m_dropped.clear();
}

const float* CMediaBuffer::LoadedPageOf(int64_t frame) const
{
    if (frame < 0 || frame >= m_fileFrames)
        return nullptr;
    return m_pages[static_cast<size_t>(frame / kFramesPerPage)].samples.get();
}

float CMediaBuffer::Sample(int frame, int channel) const
{
    if (m_shift == 0 || channel < 0 || channel >= m_channels)
        return 0.0f;
    const int64_t index = static_cast<int64_t>(frame) * m_channels + channel;
    const int64_t slot = (index >> m_shift) + 1;
    CReadGuard guard(*this);
    if (slot < 0 || slot >= guard.Slots())
        return 0.0f;
    return guard.Page(slot)[index & m_mask];
}

void CMediaBuffer::ReadStereo(int first, int count, float* pairs) const
{
    if (count <= 0)
        return;
    if (m_shift == 0) {
        std::fill(pairs, pairs + 2 * static_cast<size_t>(count), 0.0f);
        return;
    }
    CReadGuard guard(*this);
    const int64_t slots = guard.Slots();
    const int c = m_channels;
    int64_t frame = first;
    const int64_t endFrame = static_cast<int64_t>(first) + count;
    float* out = pairs;
    while (frame < endFrame) {
        const int64_t index = frame * c;
        const int64_t slot = (index >> m_shift) + 1;
        // Frames left in this page (or up to the next page boundary below page 0).
        const int64_t pageFrame = (index & m_mask) / c;
        const int64_t run = std::min<int64_t>(endFrame - frame, kFramesPerPage - pageFrame);
        if (slot < 0 || slot >= slots) {
            std::fill(out, out + 2 * run, 0.0f);
        } else {
            const float* page = guard.Page(slot) + (index & m_mask);
            if (c == 2) {
                std::memcpy(out, page, sizeof(float) * 2 * static_cast<size_t>(run));
            } else {
                for (int64_t i = 0; i < run; ++i) {
                    out[2 * i] = page[i];
                    out[2 * i + 1] = 0.0f;
                }
            }
        }
        out += 2 * run;
        frame += run;
    }
}

void CMediaBuffer::MinMax(int first, int end, float* mins, float* maxs) const
{
    const int c = std::max(m_channels, 0);
    for (int ch = 0; ch < c; ++ch) {
        mins[ch] = 2.0f;
        maxs[ch] = -2.0f;
    }
    if (first >= end)
        return;
    if (m_shift == 0) {
        // Without page geometry every frame reads as 0.
        for (int ch = 0; ch < c; ++ch)
            mins[ch] = maxs[ch] = 0.0f;
        return;
    }
    constexpr int kPart = 1024;
    float pairs[2 * kPart];
    for (int64_t f = first; f < end;) {
        const int n = static_cast<int>(std::min<int64_t>(kPart, end - f));
        ReadStereo(static_cast<int>(f), n, pairs);
        FoldMinMax(pairs, n, 2, std::min(c, 2), mins, maxs);
        f += n;
    }
}

float CMediaBuffer::PeakOfSamples(int64_t from, int64_t to) const
{
    float lo = 2.0f;
    float hi = -2.0f;
    const int64_t c = m_channels;
    if (c <= 0 || m_shift == 0 || from >= to)
        return std::max(std::abs(lo), std::abs(hi));
    CReadGuard guard(*this);
    // Samples outside the page table read as 0: only the table is scanned.
    const int64_t slots = guard.Slots();
    const int64_t lowest = -static_cast<int64_t>(kFramesPerPage) * c;
    const int64_t highest = (slots - 1) * kFramesPerPage * c;
    if (from < lowest || to > highest) {
        lo = std::min(lo, 0.0f);
        hi = std::max(hi, 0.0f);
        from = std::max(from, lowest);
        to = std::min(to, highest);
    }
    // Page by page over the interleaved sample indexes.
    for (int64_t i = from; i < to;) {
        const int64_t slot = (i >> m_shift) + 1;
        const int64_t inPage = i & m_mask;
        const int64_t run = std::min<int64_t>(to - i, static_cast<int64_t>(m_mask) + 1 - inPage);
        const float* base = guard.Page(slot);
        if (base == SilentPage()) {
            // An unloaded page: zeros, whatever its length.
            lo = std::min(lo, 0.0f);
            hi = std::max(hi, 0.0f);
            i += run;
            continue;
        }
        FoldMinMax(base + inPage, run, 1, 1, &lo, &hi);
        i += run;
    }
    return std::max(std::abs(lo), std::abs(hi));
}

// ---------------------------------------------------------------------------

CWavFileBuffer::CWavFileBuffer(const wxString& path, uint32_t key) : CMediaBuffer(path, key)
{
    if (path.empty()) {
        m_status = kMediaNoName;
        return;
    }
    // Only a file is opened: a folder or a device in its place counts as
    // missing, and a pipe would keep the open waiting for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(Kestor::FileSystem::ToNative(path), error)) {
        m_status = kMediaMissing;
        return;
    }
    // The format is read from the file each time, never taken from what was
    // read before: a file rewritten with another format can keep its stamp.
    CAudioFileReader reader(path);
    if (!reader.IsValid() || reader.GetChannels() <= 0) {
        SetErrorText(reader.GetErrorText());
        m_status = kMediaUnreadable;
        return;
    }
    m_stampReading = SStampReading::Take(reader.GetDescriptor());
    SetGeometry(reader.GetChannels());
    m_bits = reader.GetBitsPerSample();
    m_rate = static_cast<uint32_t>(std::max(reader.GetSampleRate(), 0));
    SetFileFrames(reader.GetFrameCount());
}

CWavFileBuffer::~CWavFileBuffer() = default;

int CWavFileBuffer::ReadFrames(int64_t first, int64_t count, float* samples)
{
    // Open while a load or a scan lasts: its parts read on where the last stopped.
    if (!m_reader || !m_reader->IsValid())
        m_reader = std::make_unique<CAudioFileReader>(GetPath());
    CAudioFileReader& reader = *m_reader;
    if (!reader.IsValid()) {
        SetErrorText(reader.GetErrorText());
        return kMediaUnreadable;
    }
    if (reader.GetChannels() != m_channels) {
        SetErrorText(wxString::Format("it has %d channels now, %d when it was opened", reader.GetChannels(),
                                      m_channels));
        return kMediaUnreadable;
    }
    if ((reader.GetPosition() != first && !reader.Seek(first)) || reader.ReadFrames(samples, count) != count) {
        // The header and the size promised these frames: the system's reason,
        // or that the file system gives fewer bytes than the file's size.
        const wxString why = reader.GetReadError();
        SetErrorText(why.empty() ? wxString::Format("it holds fewer than the %lld frames its header gives",
                                                    static_cast<long long>(GetFileFrames()))
                                 : why);
        return kMediaUnreadable;
    }
    return kMediaUsable;
}

void CWavFileBuffer::CloseFile()
{
    m_reader.reset();
}

CSilentBuffer::CSilentBuffer(const wxString& path, uint32_t key) : CMediaBuffer(path, key)
{
    m_status = kMediaNotAudio;
}

// ---------------------------------------------------------------------------

CMediaBufferPool& CMediaBufferPool::Get()
{
    static CMediaBufferPool pool;
    return pool;
}

CMediaBuffer* CMediaBufferPool::Create(const wxString& path, uint32_t key)
{
    wxString extension;
    wxFileName::SplitPath(path, nullptr, nullptr, &extension);
    if (!IsSupportedAudioExtension(extension))
        return new CSilentBuffer(path, key);
    return new CWavFileBuffer(path, key);
}

CMediaBuffer* CMediaBufferPool::GetMediaBuffer(const wxString& shared, const int range[2])
{
    // A copy of the path, taken without converting it: the toolkit's text
    // conversions of one string on two threads at once would race, and the
    // key and the header below are read outside the pool.
    const wxString path(shared.wc_str());
    const uint32_t key = MediaKeyOf(path);
    // Keys can collide: a buffer serves only its own path.
    auto listed = [&] {
        for (auto it = m_buffers.rbegin(); it != m_buffers.rend(); ++it)
            if ((*it)->GetKey() == key && (*it)->GetPath() == path)
                return *it;
        return static_cast<CMediaBuffer*>(nullptr);
    };
    CMediaBuffer* found = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        found = listed();
        if (found)
            found->AddRef();
    }
    if (!found) {
        // A new buffer reads its file's header without the pool: the loads
        // and scans of other files go on meanwhile. Another thread may have
        // listed one for the path in the meantime: that one serves.
        CMediaBuffer* made = Create(path, key);
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        found = listed();
        if (found) {
            delete made;
        } else {
            found = made;
            found->m_listed = true;
            m_buffers.push_back(found);
            m_live.push_back(found);
        }
        found->AddRef();
    }
    // The reference taken keeps the buffer while the pool is let go for the load.
    Load(found, range[0], range[1]);
    return found;
}

int CMediaBufferPool::Load(CMediaBuffer* buffer, int first, int end)
{
    if (!buffer)
        return kMediaNoName;
    // The buffer's lock first, then the pool's: loads of one buffer take
    // turns, loads of different buffers read their files at the same time.
    std::lock_guard<std::mutex> own(buffer->m_loadLock);
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    int status = buffer->GetStatus();
    if (status != kMediaUsable || end <= first)
        return status;
    buffer->FreeDropped();
    buffer->GrowTable(end - 1);
    const uint64_t clock = ++m_clock;
    // Only frames of the file need pages; they are loaded a part at a time,
    // the pool trimmed to its cap after each.
    const int64_t to = std::min<int64_t>(end, buffer->GetFileFrames());
    const int64_t part = static_cast<int64_t>(kPagesPerLoad) * kFramesPerPage;
    std::vector<CMediaBuffer::SPendingPage> pending;
    for (int64_t a = std::max(first, 0); a < to && status == kMediaUsable;) {
        const int64_t b = std::min(to, (a / part + 1) * part);
        status = buffer->PlanRange(static_cast<int>(a), static_cast<int>(b), clock, pending);
        if (status == kMediaUsable && !pending.empty()) {
            lock.unlock(); // the disk is read without the pool
            status = buffer->ReadPages(pending);
            lock.lock();
        }
        if (status == kMediaUsable) {
            const uint64_t before = buffer->GetLoadedBytes();
            buffer->PublishPages(pending, clock);
            m_total += buffer->GetLoadedBytes() - before;
            Trim();
        } else {
            buffer->m_status.store(status, std::memory_order_release);
        }
        // Arrays of pages that could not be read go back to the spare ones.
        std::vector<std::unique_ptr<float[]>>& spare =
            buffer->GetChannels() == 1 ? m_spareMono : m_spareStereo;
        for (CMediaBuffer::SPendingPage& page : pending)
            if (spare.size() < kSparePages)
                spare.push_back(std::move(page.samples));
        pending.clear();
        a = b;
    }
    buffer->CloseFile();
    return status;
}

template <class Read> int CMediaBufferPool::LoadPinned(CMediaBuffer* buffer, int first, int end, Read&& read)
{
    if (!buffer)
        return kMediaNoName;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++buffer->m_pins; // no page of it is dropped until the frames are read
    }
    const int status = Load(buffer, first, end);
    read(status);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    --buffer->m_pins;
    Trim(); // what the pin held back
    return status;
}

int CMediaBufferPool::LoadAndReadStereo(CMediaBuffer* buffer, int first, int count, float* pairs)
{
    return LoadPinned(buffer, first, first + std::max(count, 0),
                      [&](int) { buffer->ReadStereo(first, count, pairs); });
}

int CMediaBufferPool::LoadAndMinMax(CMediaBuffer* buffer, int first, int end, float* mins, float* maxs)
{
    return LoadPinned(buffer, first, end, [&](int status) {
        if (status == kMediaUsable)
            buffer->MinMax(first, end, mins, maxs);
    });
}

void CMediaBufferPool::Trim()
{
    if (m_total <= m_limit)
        return;
    struct SLoaded {
        uint64_t used;
        CMediaBuffer* buffer;
        int page;
    };
    std::vector<SLoaded> loaded;
    for (CMediaBuffer* buffer : m_live)
        for (size_t p = 0; p < buffer->m_pages.size() && buffer->m_pins == 0; ++p)
            if (buffer->m_pages[p].samples)
                loaded.push_back({buffer->m_pages[p].used, buffer, static_cast<int>(p)});
    // Least recently used first; the pages of the running load (all used at
    // the newest clock) go last, the lowest of them first.
    std::sort(loaded.begin(), loaded.end(), [](const SLoaded& x, const SLoaded& y) {
        if (x.used != y.used)
            return x.used < y.used;
        return x.page < y.page;
    });
    for (const SLoaded& l : loaded) {
        if (m_total <= m_limit)
            break;
        const uint64_t before = l.buffer->GetLoadedBytes();
        l.buffer->DropPage(l.page);
        m_total -= std::min(m_total, before - l.buffer->GetLoadedBytes());
    }
}

void CMediaBufferPool::Delete(CMediaBuffer* buffer)
{
    m_live.erase(std::remove(m_live.begin(), m_live.end(), buffer), m_live.end());
    if (buffer->m_listed)
        m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
    m_total -= std::min(m_total, buffer->GetLoadedBytes());
    delete buffer;
}

void CMediaBufferPool::ReleaseMediaBuffer(CMediaBuffer* buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int left = buffer->DropRef();
    if (left == 0) {
        Delete(buffer);
        return;
    }
    // Only the pool holds it: it leaves the pool.
    if (left == 1 && buffer->m_listed) {
        buffer->DropRef();
        Delete(buffer);
    }
}

void CMediaBufferPool::ClearMediaBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::vector<CMediaBuffer*> listed = m_buffers;
    m_buffers.clear();
    for (CMediaBuffer* buffer : listed) {
        buffer->m_listed = false;
        if (buffer->DropRef() == 0)
            Delete(buffer);
    }
    m_spareMono.clear();
    m_spareStereo.clear();
}

uint64_t CMediaBufferPool::GetTotalBytes() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_total;
}

int CMediaBufferPool::GetBufferCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_buffers.size());
}

uint64_t CMediaBufferPool::GetByteLimit() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_limit;
}

void CMediaBufferPool::SetByteLimit(uint64_t limit)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_limit = limit;
    Trim();
}

CMediaBuffer* GetMediaBuffer(const wxString& path, const int range[2])
{
    return CMediaBufferPool::Get().GetMediaBuffer(path, range);
}

void ReleaseMediaBuffer(CMediaBuffer* buffer)
{
    CMediaBufferPool::Get().ReleaseMediaBuffer(buffer);
}

void ClearMediaBuffers()
{
    CMediaBufferPool::Get().ClearMediaBuffers();
}

int LoadMedia(CMediaBuffer* buffer, int first, int end)
{
    return CMediaBufferPool::Get().Load(buffer, first, end);
}

int LoadAndReadStereo(CMediaBuffer* buffer, int first, int count, float* pairs)
{
    return CMediaBufferPool::Get().LoadAndReadStereo(buffer, first, count, pairs);
}

int CMediaBufferPool::ScanParts(CMediaBuffer* buffer, int64_t first, int64_t end,
                                void (*visit)(void*, const float*, int64_t, int64_t), void* context)
{
    const int status = buffer->GetStatus();
    if (status != kMediaUsable || buffer->m_shift == 0)
        return status;
    const int c = buffer->GetChannels();
    std::vector<float> scratch;
    int64_t f = std::max<int64_t>(first, 0);
    const int64_t to = std::min(end, buffer->GetFileFrames());
    // The buffer's file reads take their turn with its loads (the same lock order).
    std::lock_guard<std::mutex> own(buffer->m_loadLock);
    struct SClose {
        CMediaBuffer* buffer;
        ~SClose() { buffer->CloseFile(); }
    } close{buffer};
    while (f < to) {
        // The pool is held a part at a time, and not while the disk is read:
        // loads of others go on meanwhile.
        std::unique_lock<std::recursive_mutex> lock(m_mutex);
        const int64_t pageEnd = std::min(to, (f / kFramesPerPage + 1) * kFramesPerPage);
        if (const float* page = buffer->LoadedPageOf(f)) {
            visit(context, page + (f % kFramesPerPage) * c, f, pageEnd - f);
            f = pageEnd;
            continue;
        }
        // Frames of pages that are not loaded, up to a loaded one or a part.
        int64_t n = pageEnd - f; // from here on f + n lies on a page boundary
        while (f + n < to && n < kScanPartFrames && !buffer->LoadedPageOf(f + n))
            n = std::min(to, f + n + kFramesPerPage) - f;
        n = std::min<int64_t>(n, kScanPartFrames);
        lock.unlock(); // the buffer's load lock keeps its loads out
        scratch.resize(static_cast<size_t>(n * c));
        const int r = buffer->ReadFrames(f, n, scratch.data());
        if (r != kMediaUsable) {
            // A file whose frames cannot be read is so for every reader of
            // it, as after a load that failed.
            buffer->m_status.store(r, std::memory_order_release);
            return r;
        }
        visit(context, scratch.data(), f, n);
        f += n;
    }
    return kMediaUsable;
}

void ScanMinMax(CMediaBuffer* buffer, int first, int end, float* mins, float* maxs)
{
    const int c = buffer->GetChannels();
    if (buffer->GetStatus() != kMediaUsable || buffer->GetIndexShift() == 0 || first >= end) {
        buffer->MinMax(first, end, mins, maxs);
        return;
    }
    if (first >= 0 && end <= buffer->GetFileFrames() && end - first <= kFramesPerPage) {
        if (CMediaBufferPool::Get().LoadAndMinMax(buffer, first, end, mins, maxs) != kMediaUsable)
            for (int ch = 0; ch < c; ++ch) {
                mins[ch] = 2.0f;
                maxs[ch] = -2.0f;
            }
        return;
    }
    for (int ch = 0; ch < c; ++ch) {
        // Frames outside the file read as 0.
        const bool outside = first < 0 || end > buffer->GetFileFrames();
        mins[ch] = outside ? 0.0f : 2.0f;
        maxs[ch] = outside ? 0.0f : -2.0f;
    }
    CMediaBufferPool::Get().Scan(buffer, first, end,
                                 [&](const float* s, int64_t, int64_t frames) { FoldMinMax(s, frames, c, c, mins, maxs); });
}

float ScanPeak(CMediaBuffer* buffer, int64_t from, int64_t to)
{
    const int64_t c = buffer->GetChannels();
    if (buffer->GetStatus() != kMediaUsable || buffer->GetIndexShift() == 0 || from >= to)
        return buffer->PeakOfSamples(from, to);
    float lo = 2.0f;
    float hi = -2.0f;
    // Samples outside the file read as 0.
    if (from < 0 || to > buffer->GetFileFrames() * c) {
        lo = 0.0f;
        hi = 0.0f;
    }
    const int64_t firstFrame = from >= 0 ? from / c : 0;
    const int64_t endFrame = to / c + 1;
    CMediaBufferPool::Get().Scan(buffer, firstFrame, endFrame, [&](const float* s, int64_t frame, int64_t frames) {
        const int64_t a = std::max(from, frame * c);
        const int64_t b = std::min(to, (frame + frames) * c);
        FoldMinMax(s + (a - frame * c), b - a, 1, 1, &lo, &hi);
    });
    return std::max(std::abs(lo), std::abs(hi));
}

} // namespace VAudio
