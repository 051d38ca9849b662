// First stage of a stroke's chain: the stroke's source frames, read from the
// shared media buffer of its file. Frame numbers are the file's frames.
#pragma once

#include <wx/string.h>

#include "audio/media_buffer.h"
#include "audio/vector_base.h"

namespace VAudio {

class CVectorMedia : public CVectorBase {
public:
    CVectorMedia(const wxString& path, const char* owner);
    CVectorMedia(const CVectorMedia& other) = default; // shares the buffer

    bool IsMediaValid() const override;
    double GetOutputRate() const override;
    int GetChannels() const override;
    int ApplyRenderSettings(const SRenderSettings&) override { return 0; }
    // Binds the media buffer once, for the range [m_begin, m_end) of the stroke.
    int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                   int strokeId) override;
    bool Reserve(const int range[2]) override;
    // The media stage keeps its frames.
    void Reset() override {}
    double ToSourcePosition(int) const override { return 0.0; }
    int ToFrame(double) const override { return 0; }
    double ToSourceLength(int) const override { return 0.0; }
    int ToOutputLength(double) const override { return 0; }

    int GetSourceBitDepth() const;
    float GetSourcePeak() const { return m_peak; }
    // Peak over the source positions [from, to); 2 for an empty range.
    float GetSourcePeakOfRange(double from, double to) const;
    CMediaBuffer* GetBuffer() const { return m_buffer.Get(); }
    const wxString& GetPath() const { return m_path; }

protected:
    void Compute(CFrameCache& cache, int c, int d) override;

private:
    wxString m_path;
    CMediaBufferRef m_buffer;
    int m_channels = 0;
    float m_peak = 1.0f;
};

} // namespace VAudio
