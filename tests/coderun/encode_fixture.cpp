/*
 * Supplies the encode and decode tests with generated instruments, library files and ways to check
 * what comes back. BuildInstrument makes strokes whose ids match the key map's layers, MakeInputs
 * turns them into coder inputs, and WriteLibrary encodes them, pumping events on the calling
 * thread until the run reports. ReadLibrary checks such a file without the decode run, driving the
 * decoder itself stroke by stroke. SameSamples then compares the samples with their source. The
 * container helpers wrap and unwrap raw payloads, and CGatedStream holds a worker inside a read
 * until the test opens it.
 */
#include "decode_fixture.h"

#include "kestor/codec/smp_decode.h"
#include "kestor/filestream/container_streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <thread>

namespace CoderunTest {

bool PumpUntil(const std::function<bool()>& done, const std::function<void(bool)>& fireIfArmed)
{
    // The callback is passed false each time; the RunToEnd functions ignore that argument and
    // choose the flag for FireIfArmed themselves.
    return PumpEventsUntil(done, [&] {
        if (fireIfArmed)
            fireIfArmed(false);
    });
}

bool RunToEnd(CTestRun& run, bool fireWatchdog)
{
    // Counting from the reports already there lets a run be started again without clearing its
    // results.
    const std::size_t before = run.results.size();
    return PumpUntil([&] { return run.results.size() > before; },
                     [&](bool) { run.FireIfArmed(fireWatchdog); });
}

bool WriteLibrary(const SFormat& format, const std::filesystem::path& path, SRunSetup& setup)
{
    // Declared before the run so that it is destroyed after it: the run works on streams this list
    // owns.
    CStrokeInputList inputs;
    MakeInputs(setup.strokes, inputs);
    CTestRun run(format, wxString::FromUTF8(path.string()));
    run.SetThreadCount(2);
    return run.Start(setup.instrument, inputs) == 0 && RunToEnd(run) && run.results == std::vector<int>{0};
}

void BuildInstrument(SInstrument& in, std::vector<SGeneratedStroke>& strokes, int count, int channels,
                     int frames)
{
    in.GetHeader().SetVersions(430, 12);
    in.GetHeader().SetNames("Grand", "Bright", "Close", false);
    in.GetHeader().SetNameVersion(20);
    SKeyMap& map = in.GetKeyMap();
    for (int z = 0; z < count; ++z) {
        // The zones cover notes 0 to 127 without a gap. For a count of 3 the roots are 24, 32 and
        // 40, and the zones 0-24, 25-32 and 33-127.
        const int root = 24 + z * 8;
        SMapZone zone(root);
        zone.m_bottomNote = z == 0 ? 0 : root - 7;
        zone.m_topNote = z == count - 1 ? 127 : root;
        map.AddZone(zone);
        // The layer carries the same id as the stroke below; this is how a decoded layer is
        // matched to its source.
        map.AddLayer(SMapLayer(100 + z));
        SGeneratedStroke s;
        s.info.m_id = 100 + z;
        s.info.m_rootKey = root;
        s.info.m_loopEnabled = z % 2 == 0;
        const auto kind = z % 3 == 0   ? CodecTest::ESignal::Sine
                          : z % 3 == 1 ? CodecTest::ESignal::Pluck
                                       : CodecTest::ESignal::Noise;
        // Only the length grows with z: for 3000 frames the strokes have 3000, 3100 and 3200,
        // while 375 and 1500 are passed for each.
        s.stroke = CodecTest::MakeStroke(CodecTest::MakeSignal(kind, frames + 100 * z, channels, z + 1),
                                         channels, frames / 8, frames / 2, s.info.m_loopEnabled);
        strokes.push_back(std::move(s));
    }
    SCategoryInfo* c = in.CreateCategory();
    c->m_category = 5;
    c->m_subCategory = 2;
    in.CreatePreset();
}

void MakeInputs(std::vector<SGeneratedStroke>& strokes, CStrokeInputList& inputs)
{
    // Infos are copied, so a change to a stroke's info must be made before this call to reach the
    // run.
    for (SGeneratedStroke& s : strokes)
        inputs.Add(std::make_unique<SStrokeInfo>(s.info), CodecTest::MakeStream(s.stroke));
}

bool ReadLibrary(const std::filesystem::path& path, SReadLibrary& out)
{
    Kestor::Stream::IInput* raw = nullptr;
    out.openCode = Kestor::FileStream::OpenFileStream(wxString::FromUTF8(path.string()), raw, &out.meta,
                                                      Kestor::FileStream::IConvert::GetDefault(), 0);
    // Takes ownership before the checks, so the early returns free the stream too.
    std::unique_ptr<Kestor::Stream::IInput> stream(raw);
    if (!stream || out.openCode != 0)
        return false;
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(stream->GetLength()));
    stream->Read(payload.data(), payload.size());
    if (stream->LastRead() != payload.size())
        return false;
    Kestor::Codec::Util::CBinStreamRef file(payload.data(), static_cast<std::uint32_t>(payload.size()));
    out.format = ReadFormat(file);
    try {
        auto decoder = CreateDecoder(out.format, wxString::FromUTF8(path.filename().string()));
        // ReadFormat has read from this stream, and the decoder needs the header from the start.
        file.Seek(0);
        decoder->ReadHeader(file, out.instrument);
        const SKeyMap& map = out.instrument.GetKeyMap();
        for (int i = 0; i < map.GetLayerCount(); ++i) {
            const std::int32_t id = map.GetLayer(i).m_strokeId;
            auto sink = std::make_unique<CodecTest::CVectorSink>();
            SStrokeInfo info;
            // Each stroke gets its own view of the payload, which leaves the position of file as
            // ReadHeader set it until Finish.
            Kestor::Codec::Util::CBinStreamRef view(payload.data(),
                                                    static_cast<std::uint32_t>(payload.size()));
            decoder->DecodeStroke(id, view, info, *sink);
            out.strokes[id] = std::move(sink);
        }
        decoder->Finish(file, out.instrument);
    } catch (...) {
        // Whatever was decoded before the exception stays in out.
        return false;
    }
    return true;
}

CodecTest::SStroke StrokeOfInput(const SStrokeInput& input)
{
    const CSmpStream& stream = *input.stream;
    CodecTest::SStroke s;
    s.samples.resize(stream.GetSize());
    stream.Read(s.samples.data(), stream.GetSize(), 0);
    const SStrokeAudio& audio = stream.GetInfo();
    s.channels = audio.m_channels;
    s.bits = audio.m_bits;
    s.secondStart = audio.m_secondStart;
    s.loopStart = audio.m_loopStart;
    s.playEnd = audio.m_playEnd;
    // The loop flag comes from the stroke info; the other audio fields come from the stream.
    s.loop = input.info->m_loopEnabled;
    return s;
}

::testing::AssertionResult SameSamples(const CodecTest::SStroke& stroke, const CSmpStream& stream)
{
    std::vector<std::int32_t> samples(stream.GetSize());
    stream.Read(samples.data(), stream.GetSize(), 0);
    const struct {
        std::uint32_t GetSize() const { return static_cast<std::uint32_t>(data.size()); }
        const std::vector<std::int32_t>& Samples() const { return data; }
        const std::vector<std::int32_t>& data;
    } sink{samples};
    // Keeps the comparisons within the buffer; samples from playEnd on are not compared.
    if (sink.GetSize() < static_cast<std::uint32_t>(stroke.playEnd))
        return ::testing::AssertionFailure() << "only " << sink.GetSize() << " samples";
    // A source deeper than the coder's resolution comes back shifted down to it.
    for (int shift = 0; shift >= -16; --shift) {
        // One shift has to fit the whole stroke; a sample that differs rules it out and the next
        // one is tried.
        bool same = true;
        for (std::int32_t i = 0; same && i < stroke.playEnd; ++i)
            same = CodecTest::Expected(stroke, i, shift) == sink.Samples()[static_cast<std::size_t>(i)];
        if (same)
            return ::testing::AssertionSuccess();
    }
    const int bits = stream.GetInfo().m_bits > 0 ? stream.GetInfo().m_bits : 14;
    // Used only for the message: a 24-bit source at 14 bits gives -10, and a source of fewer bits
    // than the stream gives 0.
    const int shift = std::min(0, bits - stroke.bits);
    std::int32_t first = 0;
    while (first < stroke.playEnd &&
           CodecTest::Expected(stroke, first, shift) == sink.Samples()[static_cast<std::size_t>(first)])
        ++first;
    return ::testing::AssertionFailure()
           << "samples differ at every resolution; at " << bits << " bits from " << first << " of "
           << stroke.playEnd << ": " << CodecTest::Expected(stroke, first, shift) << " became "
           << sink.Samples()[static_cast<std::size_t>(first)];
}

CGatedStream::CGatedStream(const CodecTest::SStroke& stroke)
{
    // Made only for its audio description; the samples are appended directly.
    const auto model = CodecTest::MakeStream(stroke);
    Append(stroke.samples.data(), static_cast<std::uint32_t>(stroke.samples.size()));
    SetPosition(0);
    SetInfo(model->GetInfo());
}

std::uint32_t CGatedStream::Read(std::int32_t* destination, std::uint32_t count, std::uint32_t position) const
{
    // Set before the wait, so a test can see that a worker has arrived. The throwing case does not
    // need the gate opened.
    entered = true;
    if (throwBadAlloc)
        throw std::bad_alloc();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_open; });
    // Released before copying, so that reads on several threads do not hold each other up.
    lock.unlock();
    return CSmpStreamMemory::Read(destination, count, position);
}

void CGatedStream::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
}

bool WriteContainer(const std::filesystem::path& path, const std::vector<std::uint8_t>& payload)
{
    CBinOutputVeskFile file(wxString::FromUTF8(path.string()), Kestor::FileStream::CTag("vsmp"), 420, 0);
    if (!file.IsOpen())
        return false;
    // An empty payload stores no block, yet still yields a container.
    if (!payload.empty())
        file.StoreBlock(payload.data(), static_cast<std::uint32_t>(payload.size()), 0);
    return file.Close();
}

std::vector<std::uint8_t> ReadPayload(const std::filesystem::path& path)
{
    CBinInputVeskFile file(wxString::FromUTF8(path.string()));
    // A file that does not open, a failed read and an empty payload all return an empty vector.
    std::vector<std::uint8_t> payload(file.IsOpen() ? file.GetSize() : 0);
    if (!payload.empty() && !file.Read(payload.data(), static_cast<std::uint32_t>(payload.size())))
        payload.clear();
    return payload;
}

} // namespace CoderunTest
