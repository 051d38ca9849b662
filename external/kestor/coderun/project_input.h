// A project turned into codec input: the codec's instrument structure and one
// rendered integer stream per playable stroke, and the naming of the output
// file beside the project.
#pragma once

#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/stroke_encoder.h"
#include "kestor/coderun/progress_sink.h"
#include "kestor/coderun/stroke_input.h"

#include <wx/string.h>

#include <atomic>
#include <memory>
#include <vector>

class CProjectManager;

namespace Project {
class CProject;
class CStroke;
class CZone;
} // namespace Project

namespace Codec {

// The formats offered for generating, in list order; index 3 is used when no
// format was chosen. They are the program's output-format list (the
// instrument models' COutputFormatList) as codec descriptors, copied once.
struct SGenerateFormat {
    wxString label;
    Kestor::Codec::SFormat format;
};
const std::vector<SGenerateFormat>& GetGenerateFormats();
inline constexpr int DEFAULT_GENERATE_FORMAT = 3;

// What the codec reads of one rendered stroke: the audio engine's stroke
// handle, rendered with the codec's settings (instrument rate, equaliser on).
class IStrokeSource {
public:
    virtual ~IStrokeSource() = default;
    virtual double GetRate() const = 0;
    virtual int GetChannels() const = 0;
    virtual int GetSourceBitDepth() const = 0;
    // Output frames.
    virtual int GetStartSecondaryFrame() const = 0;
    virtual int GetLoopStartFrame() const = 0;
    virtual int GetPlayEndFrame() const = 0;
    // channel -1 both, 0 the first; then count frames of interleaved floats (0 success).
    virtual int Begin(int channel, int frame) = 0;
    virtual int Read(int count, float* out) = 0;
    virtual void End() = 0;
};

// Hands out the stroke handles of a project.
class IStrokeRenderer {
public:
    virtual ~IStrokeRenderer() = default;
    // The stroke's handle with the codec's render settings, or null when it cannot be made.
    virtual std::shared_ptr<IStrokeSource> GetStroke(const Project::CProject& project,
                                                     const Project::CStroke& stroke) = 0;
};

// One stroke's whole audio, rendered at construction and held as integers at
// the source's bit depth. The handle is used only while constructing.
class CEncodeInput : public Kestor::Codec::CSmpStreamBridge {
public:
    explicit CEncodeInput(IStrokeSource& stroke);

    Kestor::Codec::SStrokeAudio GetSourceInfo() override;
    bool ReadFloat(float* buffer, std::uint32_t frameCount) override;

private:
    IStrokeSource* m_stroke;
};

// The output file of one generate run and the name parts its header records.
class EncodeOutputFiles {
public:
    EncodeOutputFiles(const Kestor::Codec::SFormat& format, const wxString& target);
    // Beside the project file and named like it; a project without a file
    // of the user's is named in the folder.
    EncodeOutputFiles(const Kestor::Codec::SFormat& format, const wxString& folder,
                      const CProjectManager& manager);
    EncodeOutputFiles(const Kestor::Codec::SFormat& format, const wxString& folder, bool savedToFile,
                      const wxString& projectPath, const wxString& projectExtension);
    // Beside the project's file and named after its instrument: the library
    // of a saved project.
    EncodeOutputFiles(const Kestor::Codec::SFormat& format, const Project::CProject& project);

    // The path, without extension, of a library of that name in the folder;
    // empty when the folder is no place for it: an empty or relative folder
    // (a setting never made, a project without a folder) or the root folder.
    static wxString LibraryIn(const wxString& folder, const wxString& name);

    // An empty file name leaves the record without an output path: no run
    // writes anything for it.
    void SetPath(const wxString& fileName);

    wxString GetOutputPath() const { return m_outputPath; }
    const wxString& GetNameMain() const { return m_nameMain; }
    const wxString& GetNameSub() const { return m_nameSub; }
    const wxString& GetNameAux() const { return m_nameAux; }
    int GetMajorVersion() const { return m_major; }
    int GetMinorVersion() const { return m_minor; }
    const Kestor::Codec::SFormat& GetFormat() const { return m_format; }

private:
    Kestor::Codec::SFormat m_format;
    wxString m_outputPath;
    wxString m_nameMain, m_nameSub, m_nameAux;
    int m_major = 0;
    int m_minor = 0;
};

// The running program's version (times 100) and build, recorded in the library header.
struct SAppVersion {
    std::uint32_t version = 0;
    std::uint32_t build = 0;
};

class CProject2Struct {
public:
    // project, progress and renderer are not owned and must outlive the object.
    CProject2Struct(const Kestor::Codec::SFormat& format, Project::CProject& project,
                    Kestor::Codec::Util::IProgress* progress, IStrokeRenderer& renderer,
                    const SAppVersion& app);
    virtual ~CProject2Struct();

    // 0, or 1 when cancelled (what was made so far is freed with the object).
    // The strokes render on the worker pool; the inputs are those of a
    // render on one thread, in layer order.
    int Build(const EncodeOutputFiles& output);
    // Seen before the next stroke starts; may be called from inside the percent report.
    void Cancel() { m_cancel = true; }
    // Threads that render the strokes (0: one per processor; 1: the calling thread alone).
    void SetThreadCount(int threads) { m_threads = threads; }

    Kestor::Codec::SInstrument& GetInstrument() { return *m_instrument; }
    const Kestor::Codec::Util::CStrokeInputList& GetInputs() const { return m_inputs; }

private:
    void BuildHeader(const EncodeOutputFiles& output);
    void BuildKeyMap();
    void BuildPreset();
    void BuildCategory();
    int BuildInputs();
    std::unique_ptr<Kestor::Codec::SStrokeInfo> MakeStrokeInfo(const Project::CZone& zone,
                                                               const Project::CStroke& stroke) const;
    void ReportStrokes(std::size_t made, int layers);

    Project::CProject& m_project;
    Kestor::Codec::Util::IProgress* m_progress;
    IStrokeRenderer& m_renderer;
    SAppVersion m_app;
    std::atomic<bool> m_cancel{false};
    int m_threads = 0;
    Kestor::Codec::SFormat m_format;
    Kestor::Codec::SEncoderOptions m_options;
    std::unique_ptr<Kestor::Codec::SInstrument> m_instrument;
    Kestor::Codec::Util::CStrokeInputList m_inputs;
};

// Linear gain to decibels; a gain of 0 or less (outside the project's limits) gives -144 dB.
double GainToDecibels(double gain);

} // namespace Codec
