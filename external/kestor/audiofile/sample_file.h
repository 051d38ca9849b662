// What the WAV and the AIFF reader share: the file or memory they read, the
// status and error text of their parse, and the reads of their sample data.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "kestor/audiofile/audio_status.h"
#include "kestor/audiofile/sample_stream.h"

namespace Kestor::RIFF {

class IByteSource;

class CSampleFile {
public:
    virtual ~CSampleFile();
    CSampleFile(const CSampleFile&) = delete;
    CSampleFile& operator=(const CSampleFile&) = delete;

    // kStatus* of audio_status.h, with a text naming the cause ("Unknown" for
    // a read file that passed).
    int32_t GetStatus() const { return m_status; }
    const wxString& GetErrorText() const { return m_errorText; }
    const wxString& GetPath() const { return m_path; }
    IByteSource* GetSource() const { return m_source.get(); }

    // The format as plain integers, whatever the widths of the header fields.
    virtual int32_t GetChannelCount() const = 0;
    virtual int32_t GetBitDepth() const = 0;
    virtual int32_t GetRateHz() const = 0;

    // Reading (see CSampleStream): from the current frame on.
    int64_t GetCurrentFrame() const { return m_samples.GetPosition(); }
    bool SeekFrame(int64_t frame) { return m_samples.Seek(frame); }
    int64_t ReadFrames(float* buffer, int64_t frames) { return m_samples.ReadFrames(buffer, frames); }
    int64_t ReadIntFrames(int32_t* buffer, int64_t frames) { return m_samples.ReadIntFrames(buffer, frames); }
    int64_t ReadFramesOfChannels(float* buffer, int64_t frames, const uint8_t* channelFlags)
    {
        return m_samples.ReadFramesOfChannels(buffer, frames, channelFlags);
    }
    int64_t GetMinMax(float* minMax, int64_t frames) { return m_samples.GetMinMax(minMax, frames); }
    CSampleStream& GetSamples() { return m_samples; }

protected:
    explicit CSampleFile(const wxString& path);

    // Opens the file, or takes the source; false (status 1 and its text) when
    // there is nothing to read.
    bool OpenSource(const char* mode);
    bool AdoptSource(std::unique_ptr<IByteSource> source);
    // Refuses sources of 2 GiB and more; names the format in the text.
    bool CheckLength(const char* format);
    void Refuse(int32_t status, const wxString& text);

    std::unique_ptr<IByteSource> m_source;
    wxString m_path;
    int32_t m_status = kStatusInitial;
    wxString m_errorText = "Unknown";
    CSampleStream m_samples;
};

} // namespace Kestor::RIFF
