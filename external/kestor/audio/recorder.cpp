/*
 * Collects stream input in a capture ring and drains it on a timer into level meters, a pre-roll
 * or a WAV writer. A pass begins in Tick: DeliverInput brings the input to OnInputData, which
 * fills the ring, and Process then empties it and acts on m_state. While armed, blocks go to the
 * pre-roll; once a start has opened the writer, the pre-roll is written ahead of the current
 * block. Stop and Fail both lead back to idle, but only Fail closes the writer at once.
 */
#include "kestor/audio/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_types.h"
#include "kestor/audio/ring_buffer.h"
#include "kestor/audiofile/wave_file.h"

namespace Kestor::Audio {

wxIMPLEMENT_CLASS(CRecorder, wxEvtHandler);

namespace {

// Seconds of input that the capture ring can take between two ticks.
constexpr double kCaptureSeconds = 5.0;

SRecordLevels Silent()
{
    return SRecordLevels{};
}

// One sample of a little-endian integer format; 0 for formats not measured.
int32_t SampleAt(const unsigned char* p, int formatCode)
{
    switch (formatCode) {
    case kFormatInt32:
        // The bytes are widened to unsigned before the shift, since shifting a byte of 0x80 or
        // more by 24 would overflow a signed int.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    case kFormatInt24: {
        const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                           static_cast<uint32_t>(p[2]) << 16;
        // Shifting up and back down copies the sign bit into the top byte: FF FF FF becomes
        // 0xFFFFFF00, which is -256, and then -1.
        return static_cast<int32_t>(u << 8) >> 8;
    }
    case kFormatInt16:
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    default:
        return 0;
    }
}

} // namespace

// Both the stream and the client must outlive the recorder, as its destructor still uses them.
CRecorder::CRecorder(CStreamBase* stream, IRecordClient* client)
    : m_client(client), m_stream(stream), m_meter(std::make_unique<SMeter>()), m_timer(this)
{
    if (m_stream) {
        m_meter->channels = m_stream->GetChannels(kDirInput);
        m_meter->formatCode = static_cast<int>(m_stream->GetSampleFormat(kDirInput));
        m_meter->sampleSize = m_stream->GetSampleSize(kDirInput);
        m_meter->rate = m_stream->GetSampleRate();
    }
    m_meter->levels = Silent();
    // At least 1, because these are used as divisors and ring sizes even without a stream or an
    // input.
    m_channels = std::max(1, m_meter->channels);
    m_sampleSize = std::max(1, m_meter->sampleSize);
    m_rate = m_meter->rate;
    const auto frames = [this](double seconds) {
        // Rounded to the nearest frame: 5 seconds at 44100 Hz give 220500 frames. A rate of 0
        // gives 0, and the ring then takes its minimum capacity.
        return static_cast<size_t>(std::max(0.0, std::floor(m_rate * seconds + 0.5)));
    };
    m_capture = std::make_unique<CRingBuffer>(frames(kCaptureSeconds) * m_channels, m_sampleSize);
    m_preRoll = std::make_unique<CRingBuffer>(frames(1.0) * m_channels, m_sampleSize);

    // The handlers are bound before the recorder becomes the stream's target, so that no input
    // event arrives unhandled.
    Bind(wxEVT_TIMER, &CRecorder::OnTimer, this);
    Bind(AUDIO_INPUT_EVENT, &CRecorder::OnInputData, this);
    if (m_stream) {
        m_streamDroppedBefore = m_stream->GetDroppedInputFrames();
        m_stream->SetEventTarget(this, -1);
    }
    m_timer.StartOnce(kFirstTickMilliseconds);
}

// The stream's own count may have begun before this recorder. With 1200 at the start and 1500 now,
// 300 frames are added to those lost at the capture ring.
unsigned long CRecorder::GetDroppedFrames() const
{
    const unsigned long stream = m_stream ? m_stream->GetDroppedInputFrames() - m_streamDroppedBefore : 0;
    return m_droppedFrames + stream;
}

CRecorder::~CRecorder()
{
    if (m_stream) {
        // What the stream still holds for us comes in first.
        m_stream->DeliverInput();
        m_stream->SetEventTarget(nullptr, -1);
    }
    m_timer.Stop();
    // Takes the delivered input to the file if a recording is running, without starting the timer
    // again; the client may still be called from here.
    Process(false);
    m_writer.reset();
}

bool CRecorder::IsFileOpen() const
{
    return m_writer && m_writer->IsOpen();
}

void CRecorder::OnInputData(CEvent& event)
{
    if (!event.GetData() || event.GetFrames() <= 0)
        return;
    // Whole frames only: a partial frame would swap the channels of
    // everything after it.
    const size_t frames = static_cast<size_t>(event.GetFrames());
    // The ring counts samples, not frames, so its free space is divided by the channels. With room
    // for 1000 stereo frames, a block of 1024 loses its last 24.
    const size_t room = m_capture->GetWritable() / m_channels;
    const size_t n = std::min(frames, room);
    m_capture->Write(event.GetData(), n * m_channels);
    m_droppedFrames += static_cast<unsigned long>(frames - n);
}

// Only keeps the path; the file is created by OpenWriter when the start comes. StartNow therefore
// uses the path of the last Arm.
void CRecorder::Arm(const wxString& path, float thresholdDb)
{
    m_path = path;
    m_threshold = thresholdDb;
    if (m_client)
        m_client->OnRecordArmed();
    m_state = kArmed;
}

bool CRecorder::OpenWriter()
{
    // Closes the file of the previous take first, which Stop left open. Otherwise the new writer
    // would be made while the old one still held its file, perhaps under the same path.
    m_writer.reset();
    m_writer = std::make_unique<RIFF::CWaveFile>(m_path, m_channels, m_sampleSize,
                                                 static_cast<int32_t>(std::lround(m_rate)),
                                                 RIFF::CWaveFile::kFormatPCM);
    if (!IsFileOpen())
        return false;
    if (m_client)
        m_client->OnRecordStarted();
    // Set after the client was told, so inside OnRecordStarted the recorder still reports its
    // earlier state. A failed open never gets here and leaves an armed recorder armed.
    m_state = kRecording;
    return true;
}

void CRecorder::StartNow()
{
    OpenWriter();
}

void CRecorder::Stop(int notify)
{
    if (notify != 0 && m_client)
        m_client->OnRecordStopped(notify);
    m_state = kIdle;
}

void CRecorder::OnTimer(wxTimerEvent&)
{
    Tick();
}

void CRecorder::Tick()
{
    if (m_stream)
        m_stream->DeliverInput();
    // A stream that stopped by itself while armed or recording has lost its
    // device: no take can start or go on.
    if ((m_state == kArmed || m_state == kRecording) && m_stream && m_stream->IsStopped() != 0) {
        // Input received before the stop is still processed. That pass may itself end in Fail, so
        // the state is checked again to keep the client from being told twice.
        Process(false);
        if (m_state != kIdle)
            Fail(kRecordDeviceLost);
        return;
    }
    Process(true);
}

bool CRecorder::Append(const unsigned char* data, size_t frames)
{
    if (frames == 0)
        return true;
    // WriteFrames is compared by bytes: 480 stereo frames of 16 bits must give 1920. The product
    // is widened first so that it cannot overflow an int.
    const int64_t bytes = static_cast<int64_t>(frames) * m_channels * m_sampleSize;
    return m_writer->WriteFrames(data, static_cast<int64_t>(frames)) == bytes;
}

void CRecorder::Fail(int reason)
{
    // The writer keeps what reached the file as a complete WAV file; the
    // recording ends here and the client hears why (it must not destroy the
    // recorder from inside the call).
    m_state = kIdle;
    m_writer.reset();
    if (m_client)
        m_client->OnRecordFailed(reason);
}

void CRecorder::Process(bool restartTimer)
{
    const size_t n = m_capture->GetUsed();
    std::vector<unsigned char> block(n * m_sampleSize);
    const size_t b = m_capture->Read(block.data(), n);

    // What came in before the first tick is read and thrown away, neither measured nor recorded.
    if (b == 0 || m_firstTick) {
        m_firstTick = false;
    } else {
        if (m_monitoring == 1 || (m_state == kArmed && m_threshold != 0.0f)) {
            MeasureLevels(block.data(), b);
            const SRecordLevels& l = m_meter->levels;
            // Either channel above the threshold starts the take. The state changes within this
            // pass, so the block that triggered it is written below.
            if (m_state == kArmed && m_threshold != 0.0f && (m_threshold < l.peak0 || m_threshold < l.peak1))
                OpenWriter();
            if (m_monitoring == 1 && m_client)
                m_client->OnRecordLevels(&m_meter->levels);
        }
        // Tested after the trigger on purpose. The pre-roll holds only earlier blocks, so writing
        // it first keeps the sound in order without repeating any of it.
        if (m_state == kRecording && IsFileOpen()) {
            const size_t held = m_preRoll->GetUsed();
            bool ok = true;
            if (held > 0) {
                std::vector<unsigned char> pre(held * m_sampleSize);
                const size_t got = m_preRoll->Read(pre.data(), held);
                ok = Append(pre.data(), got / m_channels);
            }
            if (ok)
                ok = Append(block.data(), b / m_channels);
            if (!ok)
                Fail(kRecordWriteFailed);
        } else if (m_state == kArmed) {
            // Makes room by dropping as many of the oldest samples as are coming in; Skip empties
            // the ring if it holds fewer.
            if (m_preRoll->GetWritable() < b)
                m_preRoll->Skip(b);
            // The newest whole frames that fit: the pre-roll is the last second.
            const size_t keep = std::min(b, m_preRoll->GetWritable() / m_channels * m_channels);
            m_preRoll->Write(block.data() + (b - keep) * m_sampleSize, keep);
        }
    }
    if (restartTimer)
        m_timer.StartOnce(kTickMilliseconds);
}

void CRecorder::MeasureLevels(const unsigned char* block, size_t samples)
{
    SRecordLevels& l = m_meter->levels;
    l = Silent();
    const int channels = m_channels;
    const int size = m_sampleSize;
    // Full scale of a signed sample, 32768 for 2 bytes. A peak of 16384 is then half of it, about
    // -6 dB.
    const float full = static_cast<float>(std::ldexp(1.0, 8 * size - 1));
    // The caller passes at least one whole frame, so the division by frames below is not by zero.
    const size_t frames = samples / channels;
    std::vector<double> sum(static_cast<size_t>(channels), 0.0);
    std::vector<int32_t> lo(static_cast<size_t>(channels), 0), hi(static_cast<size_t>(channels), 0);
    const unsigned char* p = block;
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c, p += size) {
            const int32_t s = SampleAt(p, m_meter->formatCode);
            sum[c] += static_cast<float>(static_cast<double>(s) * s);
            lo[c] = std::min(lo[c], s);
            hi[c] = std::max(hi[c], s);
        }
    }
    for (int c = 0; c < channels; ++c) {
        const float rms = static_cast<float>(20.0 * std::log10(std::sqrt(sum[c] / frames) / full));
        // Taken as double because the magnitude of the lowest 32-bit sample does not fit an
        // int32_t.
        const double peak =
            std::max(std::fabs(static_cast<double>(hi[c])), std::fabs(static_cast<double>(lo[c])));
        const float peakDb = static_cast<float>(20.0 * std::log10(peak / full));
        if (c == 0) {
            l.rms0 = rms;
            l.peak0 = peakDb;
        } else {
            l.rms1 = rms;
            l.peak1 = peakDb;
        }
    }
    if (channels == 1) {
        l.rms1 = l.rms0;
        l.peak1 = l.peak0;
    }
    l.channels = channels;
}

} // namespace Kestor::Audio
