// vesk-demo-project FOLDER: writes a small demo instrument into the folder:
// "Media/Demo Pad <note>.wav" (four generated tones of one and a half
// seconds, 48000 Hz, 16 bits, mono: a fundamental with a few harmonics and a
// slow decay, so that the waveforms look like an instrument's), imported by
// the notes in their names, and "Demo Pad.vsmpproj" beside them. Prints the
// project's path.
#include <wx/filename.h>
#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "import/import_job.h"
#include "import/import_settings.h"
#include "kestor/audiofile/wave_file.h"
#include "project/file/project_file.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;

// Fails if the file can't be opened or comes out short; main stops at the first tone that does.
bool WriteTone(const wxString& path, int key)
{
    // Equal temperament around key 69 at 440 Hz: key 48 lies 21 semitones below, so 440 *
    // 2^(-21/12) gives about 130.8 Hz.
    const double frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const int frames = kRate * 3 / 2;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Rises from 0 to 1 over the first 480 frames, so the tone starts from silence without a
        // click.
        const double attack = std::min(1.0, t / 0.01);
        const double envelope = attack * std::exp(-1.6 * t);
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic)
            value += std::sin(2.0 * kPi * frequency * harmonic * t) / (harmonic * harmonic);
        // The harmonics' weights 1 + 1/4 + 1/9 + 1/16 + 1/25 add up to about 1.46; times 0.55 that
        // stays near 0.81 of full scale, so the cast to 16 bits cannot overflow.
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(envelope * value * 0.55 * 32767.0));
    }
    Kestor::RIFF::CWaveFile file(path, 1, 2, kRate, Kestor::RIFF::CWaveFile::kFormatPCM);
    // The result is compared in bytes: 72000 mono frames of two bytes make 144000.
    return file.IsValid() && file.WriteFrames(samples.data(), frames) == frames * 2;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk() || argc != 2) {
        std::fprintf(stderr, "usage: vesk-demo-project FOLDER\n");
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    const wxString media = folder + "/Media";
    // With the full flag missing parents are made too, and a folder that already exists is no
    // error.
    if (!wxFileName::Mkdir(media, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "cannot make %s\n", static_cast<const char*>(media.utf8_str()));
        return 1;
    }
    // Name and key must agree, as the key sets the pitch generated and the name goes into the file
    // name: C2 is 36, C3 twelve higher.
    const struct {
        const char* note;
        int key;
    } tones[] = {{"C2", 36}, {"G2", 43}, {"C3", 48}, {"G3", 55}};
    wxArrayString files;
    for (const auto& tone : tones) {
        const wxString path = media + "/Demo Pad " + tone.note + ".wav";
        if (!WriteTone(path, tone.key)) {
            std::fprintf(stderr, "cannot write %s\n", static_cast<const char*>(path.utf8_str()));
            return 1;
        }
        files.Add(path);
    }
    const wxString projectPath = folder + "/Demo Pad.vsmpproj";
    Project::CProject project(projectPath);
    ImportSettings settings;
    settings.parseNames = true;
    settings.mode = 1;
    CImportJob job(settings, nullptr);
    if (job.Run(files, project) != 0) {
        std::fprintf(stderr, "the import of the demo tones failed\n");
        return 1;
    }
    // Set before the save, so that the name is in the written project.
    project.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Demo Pad")));
    if (Project::SaveProjectFile(project, projectPath) != Project::ProjectFileError::kSuccess) {
        std::fprintf(stderr, "cannot save %s\n", static_cast<const char*>(projectPath.utf8_str()));
        return 1;
    }
    // Standard output carries the path alone; errors go to stderr, so a caller can capture it.
    std::printf("%s\n", static_cast<const char*>(projectPath.utf8_str()));
    return 0;
}
