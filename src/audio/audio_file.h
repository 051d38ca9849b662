// The raw frames of one media file, read from its shared media buffer.
#pragma once

#include "audio/audio_data.h"
#include "audio/media_buffer.h"

namespace Project {
class CMediaFile;
}

namespace VAudio {

class CAFile : public CAData {
public:
    explicit CAFile(const Project::CMediaFile& media);
    // For a path alone (media id -1).
    explicit CAFile(const wxString& path);

    int Begin(int channel, int frame) override;
    int Read(int count, float* out) override;
    int Advance(double frames, float* mins, float* maxs) override;
    int GetBeginFrame() const override { return 0; }
    int GetEndFrame() const override { return m_frames; }
    double GetRate() const override;
    int GetChannels() const override { return m_valid ? m_channels : 0; }
    int GetFramesPerCycle() const override { return -1; }
    float GetPeak() override;
    float GetPeakOfRange(const int range[2]) override;
    int ToFrame(double sourcePosition) const override;
    double ToSourcePosition(int frame) const override { return frame; }
    // Per channel minimum and maximum over the frames [range[0], range[1]).
    virtual int GetMinMax(const int range[2], float* mins, float* maxs);

    int GetMediaId() const { return m_mediaId; }
    bool IsValid() const { return m_valid; }
    int GetStatus() const { return m_buffer ? m_buffer->GetStatus() : kMediaNoName; }
    int GetPosition() const { return m_position; }
    CMediaBuffer* GetBuffer() const { return m_buffer.Get(); }

private:
    void Open(const wxString& path);

    int m_mediaId = -1;
    CMediaBufferRef m_buffer;
    bool m_valid = false;
    int m_frames = 0;
    int m_channels = 0;
    int m_selection = kSelectBoth;
    int m_position = 0;
    double m_fraction = 0.0;
    float m_peak = -1.0f;
    bool m_peakValid = false;
};

// Empties the caches of decoded audio: the media buffer pool and whatever
// registered itself (the stroke cache, the thumbnail list). Called when a
// project is closed or opened.
void ClearAudioCaches();
// A cache that ClearAudioCaches empties too.
void RegisterAudioCache(void (*clear)());

} // namespace VAudio
