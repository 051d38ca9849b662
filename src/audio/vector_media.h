// First stage of a stroke's chain: the stroke's source frames, read from the
// shared media buffer of its file. Frame numbers are the file's frames.
//
// The stage loads the pages it computes from (through the pool, which may
// wait for the disk) unless loading is switched off, as it is for a copy that
// the audio thread reads: that copy reads the pages loaded for it beforehand
// (LoadSource, on another thread) and silence where there are none.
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
    // Binds the media buffer once, for the range [m_begin, m_end) of the
    // stroke; nothing is loaded yet.
    int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                   int strokeId) override;
    bool Reserve(const int range[2]) override;
    // The frames are passed on as soon as the stage after this one has copied
    // them: a reader's release gives their memory back.
    void Release() override;
    // The media stage keeps its frames.
    void Reset() override {}
    double ToSourcePosition(int) const override { return 0.0; }
    int ToFrame(double) const override { return 0; }
    double ToSourceLength(int) const override { return 0.0; }
    int ToOutputLength(double) const override { return 0; }

    int GetSourceBitDepth() const;
    // Peak over [m_begin, m_end), scanned on the first request.
    float GetSourcePeak() const;
    // Peak over the source positions [from, to); 2 for an empty range.
    float GetSourcePeakOfRange(double from, double to) const;
    // Whether computing loads the pages it needs (on by default).
    void SetLoading(bool on) { m_loading = on; }
    bool IsLoading() const { return m_loading; }
    // Loads the pages of the source frames [from, to) whether or not loading
    // is on; safe on any thread but the audio thread while another thread
    // reads a copy of this stage.
    void LoadSource(double from, double to) const;
    CMediaBuffer* GetBuffer() const { return m_buffer.Get(); }
    const wxString& GetPath() const { return m_path; }

protected:
    void Compute(CFrameCache& cache, int c, int d) override;

private:
    wxString m_path;
    CMediaBufferRef m_buffer;
    int m_channels = 0;
    bool m_loading = true;
    double m_begin = 0.0;
    double m_end = 0.0;
    mutable float m_peak = 1.0f;
    mutable bool m_peakKnown = false;
};

} // namespace VAudio
