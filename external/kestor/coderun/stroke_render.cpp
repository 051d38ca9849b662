/*
 * Connects project strokes to the audio engine, so that the codec can pull rendered audio through
 * IStrokeSource without touching the engine's classes. GetStroke makes an engine handle, gives it
 * the settings from RenderSettings and wraps it in an adapter whose calls go straight to that
 * handle.
 */
#include "kestor/coderun/stroke_render.h"

#include "audio/audio_data.h"
#include "audio/audio_stroke.h"

namespace Codec {

namespace {

class CAStrokeSource final : public IStrokeSource {
public:
    explicit CAStrokeSource(std::shared_ptr<VAudio::CAStroke> stroke) : m_stroke(std::move(stroke)) {}
    double GetRate() const override { return m_stroke->GetRate(); }
    int GetChannels() const override { return m_stroke->GetChannels(); }
    int GetSourceBitDepth() const override { return m_stroke->GetSourceBitDepth(); }
    int GetStartSecondaryFrame() const override { return m_stroke->GetStartSecondaryFrame(); }
    int GetLoopStartFrame() const override { return m_stroke->GetLoopStartFrame(); }
    int GetPlayEndFrame() const override { return m_stroke->GetPlayEndFrame(); }
    int Begin(int channel, int frame) override { return m_stroke->Begin(channel, frame); }
    int Read(int count, float* out) override { return m_stroke->Read(count, out); }
    void End() override { m_stroke->End(); }

private:
    // Shared ownership keeps the engine handle alive at least as long as the adapter; GetStroke
    // moves its own reference in here.
    std::shared_ptr<VAudio::CAStroke> m_stroke;
};

} // namespace

VAudio::SRenderSettings CAudioStrokeRenderer::RenderSettings()
{
    VAudio::SRenderSettings settings;
    settings.resampleMode = 0;  // the instrument rate
    settings.skipDcRemover = 1; // the second field set, every other field 0
    settings.noEqualizer = 0;
    return settings;
}

std::shared_ptr<IStrokeSource> CAudioStrokeRenderer::GetStroke(const Project::CProject& project,
                                                               const Project::CStroke& stroke)
{
    auto handle = std::make_shared<VAudio::CAStroke>(project, stroke, "Codec");
    // Set before the handle is wrapped, because IStrokeSource has no call to change the settings
    // afterwards.
    handle->SetRenderSettings(RenderSettings());
    return std::make_shared<CAStrokeSource>(std::move(handle));
}

} // namespace Codec
