#include "audio/media_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <wx/filename.h>

#include "kestor/audiofile/audio_file_reader.h"

namespace VAudio {

namespace {

constexpr int kSilentFloats = 65536;
constexpr int kInitialSlots = 4;
constexpr int kReservedSlots = 512;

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

CMediaBuffer::CMediaBuffer(const wxString& path, uint32_t key) : m_path(path), m_key(key)
{
    auto table = std::make_unique<STable>();
    table->size = kInitialSlots;
    table->capacity = kReservedSlots;
    table->slots.reset(new std::atomic<const float*>[kReservedSlots]);
    for (int i = 0; i < kReservedSlots; ++i)
        table->slots[i].store(SilentPage(), std::memory_order_relaxed);
    m_table.store(table.get(), std::memory_order_release);
    m_tables.push_back(std::move(table));
}

CMediaBuffer::~CMediaBuffer() = default;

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

int CMediaBuffer::GetPageSlots() const
{
    return m_table.load(std::memory_order_acquire)->size.load(std::memory_order_acquire);
}

uint64_t CMediaBuffer::GetLoadedBytes() const
{
    const int64_t frames = static_cast<int64_t>(GetLoadedEnd()) - GetLoadedFirst();
    return frames > 0 ? static_cast<uint64_t>(frames) * static_cast<uint64_t>(std::max(m_channels, 0)) * 4u
                      : 0u;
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
        table->size.store(wanted, std::memory_order_release);
        return;
    }
    auto grown = std::make_unique<STable>();
    grown->capacity = std::max(wanted, table->capacity * 2);
    grown->slots.reset(new std::atomic<const float*>[grown->capacity]);
    for (int i = 0; i < grown->capacity; ++i)
        grown->slots[i].store(i < size ? table->slots[i].load(std::memory_order_relaxed) : SilentPage(),
                              std::memory_order_relaxed);
    grown->size.store(wanted, std::memory_order_relaxed);
    m_table.store(grown.get(), std::memory_order_release);
    m_tables.push_back(std::move(grown));
}

float* CMediaBuffer::NewPageFor(int slot)
{
    const int n = SamplesPerPage();
    float* page = new (std::nothrow) float[n];
    if (!page)
        return nullptr;
    const float* old = m_table.load(std::memory_order_relaxed)->slots[slot].load(std::memory_order_relaxed);
    if (old == SilentPage())
        std::memset(page, 0, sizeof(float) * static_cast<size_t>(n));
    else
        std::memcpy(page, old, sizeof(float) * static_cast<size_t>(n));
    m_pages.emplace_back(page);
    return page;
}

void CMediaBuffer::Publish(int slot, float* page)
{
    m_table.load(std::memory_order_relaxed)->slots[slot].store(page, std::memory_order_release);
}

float CMediaBuffer::Sample(int frame, int channel) const
{
    if (m_shift == 0 || channel < 0 || channel >= m_channels)
        return 0.0f;
    const int64_t index = static_cast<int64_t>(frame) * m_channels + channel;
    const int64_t slot = (index >> m_shift) + 1;
    const STable* table = m_table.load(std::memory_order_acquire);
    if (slot < 0 || slot >= table->size.load(std::memory_order_acquire))
        return 0.0f;
    return table->slots[slot].load(std::memory_order_acquire)[index & m_mask];
}

void CMediaBuffer::ReadStereo(int first, int count, float* pairs) const
{
    if (count <= 0)
        return;
    if (m_shift == 0) {
        std::fill(pairs, pairs + 2 * static_cast<size_t>(count), 0.0f);
        return;
    }
    const STable* table = m_table.load(std::memory_order_acquire);
    const int64_t slots = table->size.load(std::memory_order_acquire);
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
            const float* page = table->slots[slot].load(std::memory_order_acquire) + (index & m_mask);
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
    for (int f = first; f < end; ++f)
        for (int ch = 0; ch < c; ++ch) {
            const float v = Sample(f, ch);
            mins[ch] = std::min(mins[ch], v);
            maxs[ch] = std::max(maxs[ch], v);
        }
}

float CMediaBuffer::PeakOfSamples(int64_t from, int64_t to) const
{
    float lo = 2.0f;
    float hi = -2.0f;
    const int64_t c = m_channels;
    if (c > 0 && from < to) {
        // Samples outside the page table read as 0: only the table is scanned.
        const int64_t lowest = -static_cast<int64_t>(kFramesPerPage) * c;
        const int64_t highest = static_cast<int64_t>(GetPageSlots() - 1) * kFramesPerPage * c;
        if (from < lowest || to > highest) {
            lo = std::min(lo, 0.0f);
            hi = std::max(hi, 0.0f);
            from = std::max(from, lowest);
            to = std::min(to, highest);
        }
    }
    if (c > 0)
        for (int64_t i = from; i < to; ++i) {
            const int64_t frame = i >= 0 ? i / c : -((-i + c - 1) / c);
            const float v = Sample(static_cast<int>(frame), static_cast<int>(i - frame * c));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return std::max(std::abs(lo), std::abs(hi));
}

int CMediaBuffer::Extend(int a, int b)
{
    const int status = GetStatus();
    if (status != kMediaUsable)
        return status;
    if (b <= a)
        return kMediaUsable;
    GrowTable(b - 1);
    int result = kMediaUsable;
    if (!m_loaded) {
        result = LoadFrames(a, b);
        if (result == kMediaUsable) {
            m_first.store(a, std::memory_order_release);
            m_end.store(b, std::memory_order_release);
            m_loaded = true;
        }
    } else {
        const int first = GetLoadedFirst();
        const int end = GetLoadedEnd();
        if (a < first) {
            result = LoadFrames(a, first);
            if (result == kMediaUsable)
                m_first.store(a, std::memory_order_release);
        }
        if (end < b) {
            result = LoadFrames(end, b);
            if (result == kMediaUsable)
                m_end.store(b, std::memory_order_release);
        }
    }
    m_status.store(result, std::memory_order_release);
    return result;
}

// ---------------------------------------------------------------------------

CWavFileBuffer::CWavFileBuffer(const wxString& path, uint32_t key) : CMediaBuffer(path, key)
{
    if (path.empty()) {
        m_status = kMediaNoName;
        return;
    }
    if (!wxFileName::FileExists(path)) {
        m_status = kMediaMissing;
        return;
    }
    CAudioFileReader reader(path);
    if (!reader.IsValid() || reader.GetChannels() <= 0) {
        m_status = kMediaUnreadable;
        return;
    }
    SetGeometry(reader.GetChannels());
    m_bits = reader.GetBitsPerSample();
    m_rate = static_cast<uint32_t>(std::max(reader.GetSampleRate(), 0));
}

int CWavFileBuffer::LoadFrames(int a, int b)
{
    CAudioFileReader reader(GetPath());
    if (!reader.IsValid() || reader.GetChannels() != m_channels)
        return kMediaUnreadable;
    if (GetIndexShift() == 0)
        return kMediaUsable; // no page geometry: nothing can be stored, the frames read as silence
    // Only frames inside the file are read; the others stay silent.
    const int64_t fileFrames = reader.GetFrameCount();
    int64_t from = std::max<int64_t>(a, 0);
    const int64_t to = std::min<int64_t>(b, fileFrames);
    if (from >= to) {
        reader.Close();
        return kMediaUsable;
    }
    if (!reader.Seek(from))
        return kMediaUnreadable;
    const int c = m_channels;
    while (from < to) {
        const int64_t index = from * c;
        const int slot = static_cast<int>((index >> GetIndexShift()) + 1);
        const int64_t inPage = (index & GetIndexMask()) / c;
        const int64_t n = std::min<int64_t>(kFramesPerPage - inPage, to - from);
        float* page = NewPageFor(slot);
        if (!page)
            return kMediaNoMemory;
        const int64_t got = reader.ReadFrames(page + inPage * c, n);
        Publish(slot, page);
        if (got != n)
            return kMediaUnreadable;
        from += n;
    }
    reader.Close();
    return kMediaUsable;
}

CSilentBuffer::CSilentBuffer(const wxString& path, uint32_t key) : CMediaBuffer(path, key)
{
    m_status = kMediaNotAudio;
}

int CSilentBuffer::LoadFrames(int a, int b)
{
    GrowTable(b - 1);
    return kMediaUsable;
}

// ---------------------------------------------------------------------------

CMediaBufferPool& CMediaBufferPool::Get()
{
    static CMediaBufferPool pool;
    return pool;
}

CMediaBuffer* CMediaBufferPool::Create(const wxString& path, uint32_t key, const int range[2])
{
    CMediaBuffer* buffer;
    wxString extension;
    wxFileName::SplitPath(path, nullptr, nullptr, &extension);
    if (!IsSupportedAudioExtension(extension))
        buffer = new CSilentBuffer(path, key);
    else
        buffer = new CWavFileBuffer(path, key);
    if (buffer->GetStatus() == kMediaUsable)
        buffer->Extend(range[0], range[1]);
    return buffer;
}

CMediaBuffer* CMediaBufferPool::GetMediaBuffer(const wxString& path, const int range[2])
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint32_t key = MediaKeyOf(path);
    // Keys can collide: a buffer serves only its own path.
    for (auto it = m_buffers.rbegin(); it != m_buffers.rend(); ++it) {
        CMediaBuffer* buffer = *it;
        if (buffer->GetKey() != key || buffer->GetPath() != path)
            continue;
        if (buffer->m_loaded ? range[0] < buffer->GetLoadedFirst() || range[1] > buffer->GetLoadedEnd()
                             : range[0] < range[1]) {
            m_total -= std::min(m_total, buffer->GetLoadedBytes());
            buffer->Extend(range[0], range[1]);
            m_total += buffer->GetLoadedBytes();
        }
        buffer->AddRef();
        return buffer;
    }
    CMediaBuffer* buffer = Create(path, key, range);
    m_total += buffer->GetLoadedBytes();
    while (m_total > m_limit && !m_buffers.empty()) {
        CMediaBuffer* oldest = m_buffers.front();
        m_buffers.erase(m_buffers.begin());
        m_total -= std::min(m_total, oldest->GetLoadedBytes());
        if (oldest->DropRef() == 0)
            delete oldest;
    }
    m_buffers.push_back(buffer);
    buffer->AddRef();
    return buffer;
}

void CMediaBufferPool::ReleaseMediaBuffer(CMediaBuffer* buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int left = buffer->DropRef();
    if (left == 0) {
        delete buffer;
        return;
    }
    if (left == 1) {
        auto it = std::find(m_buffers.begin(), m_buffers.end(), buffer);
        if (it != m_buffers.end()) {
            m_buffers.erase(it);
            m_total -= std::min(m_total, buffer->GetLoadedBytes());
            buffer->DropRef();
            delete buffer;
        }
    }
}

void CMediaBufferPool::ClearMediaBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (CMediaBuffer* buffer : m_buffers)
        if (buffer->DropRef() == 0)
            delete buffer;
    m_buffers.clear();
    m_total = 0;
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

void CMediaBufferPool::SetByteLimit(uint64_t limit)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_limit = limit;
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

} // namespace VAudio
