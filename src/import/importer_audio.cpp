/*
 * Turns the sounds of an audio file into strokes by two routes. ImportFile goes straight from
 * detection to strokes through importCandidates, while AnalyseFile only collects candidates and
 * leaves the project alone, so that PlaceCandidate can later make a stroke of each. Both routes
 * cap and check a sample with MakeSpan, measure its peak, create the stroke and then read the add
 * status. New media files enter the project through FindOrAddMedia. finalizeBounds runs last on
 * each candidate list, after any pitch estimation, which reads start and stop as they were
 * detected.
 */
#include "import/importer_audio.h"

#include <algorithm>
#include <cmath>

#include <wx/filename.h>

#include "audio/pitch_estimate.h"
#include "import/import_messages.h"
#include "import/sample_detection.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/product/limits.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"

using Project::CProject;

namespace {

// A sample may last at most this long from its onset.
constexpr double kMaxSampleSeconds = 60.0;
// A sample must be longer than this.
constexpr double kMinSampleSeconds = 0.005;
// And take less than this as float data of all its channels.
constexpr double kMaxSampleMiB = 256.0;
// m_strokeWarnInfo of placed strokes.
constexpr int kWarnPitchFailed = 1;
constexpr int kWarnDuplicate = 2;

// The stroke positions of a candidate, capped and with their loop.
struct SStrokeSpan {
    double begin = 0;
    double start = 0;
    double stop = 0;
    double end = 0;
    // A frame position in the file, while loopLength is a count of frames. MakeSpan sets both, so
    // callers initialise only the four fields above.
    double loopStart = 0;
    double loopLength = 0;
};

// Caps the sample at 60 s after its onset (taken off stop and end) and
// checks its size; false for a sample that is too short, too large or has no
// loop. loopAtMost limits the loop start's distance from the onset (frames;
// negative: no limit).
bool MakeSpan(SStrokeSpan& s, double rate, int channels, int loopLengthPercent, double loopAtMost)
{
    // At 48000 Hz the cap is 2880000 frames. A start of 0 and a stop of 3000000 give an excess of
    // 120000; taking it off both stop and end keeps the tail between them as long as it was.
    const double maxLength = kMaxSampleSeconds * rate;
    if (s.stop - s.start > maxLength) {
        const double excess = s.stop - s.start - maxLength;
        s.stop -= excess;
        s.end -= excess;
    }
    // The length counts from the onset, so the lead-in from begin to start plays no part in the
    // loop or the size check. With start 0 and end 96000, 25 percent gives a loop of 24000 frames.
    const double len = s.end - s.start;
    s.loopLength = len * loopLengthPercent / 100;
    const double half = len * 0.5;
    // The loop starts midway, or at the limit if that comes sooner: for a length of 5 s and a
    // limit of 1 s it starts 1 s after the onset, not 2.5 s.
    s.loopStart = s.start + (loopAtMost >= 0 ? std::min(half, loopAtMost) : half);
    const double mib = channels * len * 4 / (1024.0 * 1024.0);
    // The comparisons are strict: at 48000 Hz a sample of 240 frames is refused and one of 241 is
    // long enough. A loop percentage of 0 or less leaves no loop length and refuses the sample
    // too.
    return len > kMinSampleSeconds * rate && mib < kMaxSampleMiB && s.loopLength > 0;
}

// The reader opened the file and it holds audio; otherwise the "Unable to
// open audio file" box with the cause, and false. A file of a header and no
// frame is of no more use than one that cannot be read.
bool CanRead(const wxString& path, const CAudioFileReader& reader)
{
    if (!reader.IsValid()) {
        ShowUnableToOpen(path, reader.GetErrorText());
        return false;
    }
    if (reader.GetFrameCount() <= 0) {
        ShowUnableToOpen(path, "The file holds no audio.");
        return false;
    }
    return true;
}

} // namespace

float PeakOfRange(CAudioFileReader& reader, int64_t begin, int64_t end)
{
    // begin is clamped first because it is the lower bound for end; a reversed range thus becomes
    // empty and gives 0.
    begin = std::clamp<int64_t>(begin, 0, reader.GetFrameCount());
    end = std::clamp<int64_t>(end, begin, reader.GetFrameCount());
    if (end <= begin || !reader.Seek(begin))
        return 0.0f;
    float minMax[2 * CAudioFileReader::kMaxChannels] = {};
    reader.GetMinMax(minMax, end - begin);
    const int channels = std::clamp(reader.GetChannels(), 1, int(CAudioFileReader::kMaxChannels));
    float peak = 0.0f;
    // The two extremes of a channel lie channels apart: for stereo, indexes 0 and 2, then 1 and 3.
    // Both magnitudes count, since a wave may reach further down than up.
    for (int c = 0; c < channels; ++c)
        peak = std::max({peak, std::fabs(minMax[c]), std::fabs(minMax[channels + c])});
    return peak;
}

int ResultOfAddStatus(int status)
{
    switch (status) {
    case Project::kAddOk:
        return kImportOk;
    case Project::kAddNoKey:
        return kImportInvalidZone;
    case Project::kAddNotPlaced:
        return kImportDuplicateZone;
    default:
        return kImportUnknownError;
    }
}

bool CImporterAudio::checkAudioFormat(const wxString& path)
{
    CAudioFileReader reader(path);
    return checkAudioFormat(path, reader);
}

bool CImporterAudio::checkAudioFormat(const wxString& path, const CAudioFileReader& reader)
{
    if (!CanRead(path, reader))
        return false;
    // Both complaints gather in one text, so a file of 22050 Hz and 8 bit shows a single box that
    // names the two.
    wxString text = wxString::Format("Format of %s is not supported:", wxFileName(path).GetFullName());
    bool supported = true;
    const int rate = reader.GetSampleRate();
    if (rate != 44100 && rate != 48000 && rate != 96000) {
        supported = false;
        text += wxString::Format("\nSample rate is %d Hz\n\nThe supported sample rates are %s.", rate,
                                 wxString::Format("%d, %d and %d Hz", 44100, 48000, 96000));
    }
    const int bits = reader.GetBitsPerSample();
    if (bits != 24 && bits != 16 && bits != 32) {
        supported = false;
        text += wxString::Format("\nBit depth is %d bit.\n\nThe supported bit depths are %d, %d and %d bit.",
                                 bits, 24, 16, 32);
    }
    if (!supported)
        ShowImportMessage("Unsupported Audio File Format", text, EMessageIcon::kError);
    return supported;
}

int CImporterAudio::FindOrAddMedia(const wxString& path, const CAudioFileReader& reader, CProject& project)
{
    // A file already in the project is matched by its path alone, without a look at the reader or
    // the format. Callers that need its samples must check the reader themselves.
    if (const Project::CMediaFile* media = project.FindMediaByName(path))
        return media->GetId();
    if (!checkAudioFormat(path, reader))
        return -1;
    return project.AddMediaFile(Project::CMediaFile(path));
}

int CImporterAudio::ImportFile(const wxString& path, CProject& project)
{
    const SNameNote name = parseNoteFromFileName(path);
    CAudioFileReader reader(path);

    int mediaId = m_settings.mediaId;
    if (mediaId == -1) {
        mediaId = FindOrAddMedia(path, reader, project);
        if (mediaId == -1)
            return kImportFileAccess;
    }
    if (m_settings.mode == 0)
        return kImportOk;

    // A media file given by the settings or found by path has not had this reader checked, so the
    // check comes here, before detection reads from it.
    if (!CanRead(path, reader))
        return kImportFileAccess;
    std::vector<ImportCandidate> candidates;
    detectSoundRegions(reader, m_settings, m_settings.mode == 1, candidates);
    finalizeBounds(m_settings, reader, candidates);
    if (candidates.empty())
        return kImportParseError;
    return importCandidates(name.note, name.strokeType, name.found, mediaId, candidates, reader, project);
}

int CImporterAudio::importCandidates(int key, int strokeType, bool noteFromName, int mediaId,
                                     std::vector<ImportCandidate>& candidates, CAudioFileReader& reader,
                                     CProject& project)
{
    const double rate = reader.GetSampleRate();
    const double frames = static_cast<double>(reader.GetFrameCount());
    int result = kImportOk;
    for (const ImportCandidate& c : candidates) {
        SStrokeSpan s{c.begin, c.start, c.stop, c.end};
        // One stroke per file: detection supplies only the onset, and the stroke runs from frame 0
        // to the end of the file. The loop stops after the first candidate for the same reason.
        if (m_settings.mode == 1) {
            s.begin = 0;
            s.stop = s.end = frames;
        }
        if (!MakeSpan(s, rate, reader.GetChannels(), m_settings.loopLengthPercent, -1)) {
            result = kImportSampleTooLarge;
        } else {
            const float peak =
                PeakOfRange(reader, static_cast<int64_t>(s.begin), static_cast<int64_t>(s.end));
            project.CreateStroke(mediaId, peak, key, strokeType, s.begin, s.end, s.start, s.stop,
                                 m_settings.loopEnabled, s.loopStart, s.loopLength, m_settings.stackLayers,
                                 m_settings.interval < 0 ? 1 : 0, noteFromName);
            // The status describes the creation just made, so it has to be read before another
            // stroke is added.
            result = ResultOfAddStatus(project.GetAddStatus());
            // A sample that MakeSpan refuses uses up no key: with key 60, interval 1 and the
            // second of three samples refused, the strokes ask for 60 and 61.
            key += m_settings.interval;
        }
        if (m_settings.mode == 1)
            break;
    }
    return result;
}

int CImporterAudio::PlaceCandidate(ImportCandidate& candidate, CProject& project)
{
    CAudioFileReader reader(candidate.path);
    if (!CanRead(candidate.path, reader))
        return kImportFileAccess;
    const double rate = reader.GetSampleRate();
    SStrokeSpan s{candidate.begin, candidate.start, candidate.stop, candidate.end};
    // Unless the file was split or mode 2 chose a region, the stroke takes in the whole file and
    // keeps only the onset of the candidate.
    if (!candidate.multiSample && m_settings.mode != 2) {
        s.begin = 0;
        s.stop = s.end = static_cast<double>(reader.GetFrameCount());
    }
    // A limit of rate frames puts the loop start at most one second after the onset;
    // importCandidates sets no such limit. The check comes before FindOrAddMedia, so a refused
    // sample adds no media file.
    if (!MakeSpan(s, rate, reader.GetChannels(), m_settings.loopLengthPercent, rate))
        return kImportSampleTooLarge;
    const float peak = PeakOfRange(reader, static_cast<int64_t>(s.begin), static_cast<int64_t>(s.end));

    const int mediaId = FindOrAddMedia(candidate.path, reader, project);
    if (mediaId == -1)
        return kImportFileAccess;

    const int key = candidate.hasNote ? candidate.note : m_settings.startKey;
    // The type follows the file name even when the note was estimated: 0 if the name is parsed and
    // carries a note, otherwise the type in the settings.
    const int strokeType = parseNoteFromFileName(candidate.path).strokeType;
    // The last argument is hasNote, so an estimated note counts as fixed just as one from a name
    // does.
    const int strokeId = project.CreateStroke(
        mediaId, peak, key, strokeType, s.begin, s.end, s.start, s.stop, m_settings.loopEnabled, s.loopStart,
        s.loopLength, m_settings.stackLayers, m_settings.interval < 0 ? 1 : 0, candidate.hasNote);
    const int result = ResultOfAddStatus(project.GetAddStatus());
    if (result != kImportOk)
        return result;
    // One field holds the warning, so a failed pitch takes precedence when both flags are set.
    if (candidate.pitchFailed || candidate.duplicate) {
        if (Project::CStroke* stroke = project.GetStroke(strokeId))
            project.SetStrokeParamAs(
                stroke, Project::StrokeParam::kStrokeWarnInfo,
                Project::ParamValue::Int32(candidate.pitchFailed ? kWarnPitchFailed : kWarnDuplicate), 0);
    }
    return kImportOk;
}

int CImporterAudio::AnalyseFile(const wxString& path, CProject& project, std::vector<ImportCandidate>& out)
{
    CAudioFileReader reader(path);
    // checkAudioFormat repeats this test, but the separate call lets the result tell an unreadable
    // file from a format that is refused.
    if (!CanRead(path, reader))
        return kImportFileAccess;
    if (!checkAudioFormat(path, reader))
        return kImportUnknownFormat;

    // A list of its own keeps finalizeBounds to the samples of this file; out may already hold
    // those of others.
    std::vector<ImportCandidate> candidates;
    if (m_settings.mode == 2) {
        // A region outside the file is as empty as one of no frames.
        const int64_t frames = reader.GetFrameCount();
        // regionEnd may equal the frame count: in a file of 48000 frames, 0 to 48000 passes and 0
        // to 48001 is refused.
        if (m_settings.regionEnd <= m_settings.regionBegin || m_settings.regionBegin < 0 ||
            m_settings.regionEnd > frames)
            return kImportParseError;
        ImportCandidate c;
        c.begin = c.start = m_settings.regionBegin;
        c.stop = c.end = m_settings.regionEnd;
        c.path = path;
        // The pitch is tried here whatever estimatePitch says, once and with no skip. A failure
        // leaves the candidate without a note but still in the list.
        c.pitchFailed = !estimateCandidateNote(reader, c, 0);
        candidates.push_back(c);
        finalizeBounds(m_settings, reader, candidates);
        out.insert(out.end(), candidates.begin(), candidates.end());
        return kImportOk;
    }

    int32_t named = -1;
    // A note in the name settles the matter: neither the segmentation of modes 4 and 6 nor the
    // pitch estimation runs.
    if (m_settings.parseNames && ParseNoteFromName(m_settings.namePattern, path, named)) {
        detectSoundRegions(reader, m_settings, true, candidates);
        // Only the first candidate gets the note, and front() needs a list that is not empty. A
        // file without any sound still returns kImportOk.
        if (!candidates.empty())
            candidates.front().SetNote(named, ImportCandidate::kNamedConfidence);
        finalizeBounds(m_settings, reader, candidates);
        out.insert(out.end(), candidates.begin(), candidates.end());
        return kImportOk;
    }

    if (m_settings.mode == 4 || m_settings.mode == 6) {
        segmentRecording(reader, m_settings, candidates);
        // Two samples found in mode 4 without twoMakeMulti are too few, so the file goes on to the
        // plain detection below; in mode 6 they are enough.
        const size_t needed = (m_settings.twoMakeMulti || m_settings.mode == 6) ? 2 : 3;
        if (candidates.size() >= needed) {
            if (m_settings.estimatePitch)
                estimatePitches(reader, candidates, 10);
            // Without this mark PlaceCandidate would stretch every sample to the whole file.
            for (ImportCandidate& c : candidates)
                c.multiSample = true;
            finalizeBounds(m_settings, reader, candidates);
            out.insert(out.end(), candidates.begin(), candidates.end());
            return kImportOk;
        }
    }

    // Drops the segments of a recording that had too few of them, so that they do not mix with the
    // regions detected next.
    candidates.clear();
    detectSoundRegions(reader, m_settings, true, candidates);
    if (m_settings.estimatePitch)
        estimatePitches(reader, candidates, 10);
    finalizeBounds(m_settings, reader, candidates);
    out.insert(out.end(), candidates.begin(), candidates.end());
    return kImportOk;
}

void CImporterAudio::segmentRecording(CAudioFileReader& reader, const ImportSettings& settings,
                                      std::vector<ImportCandidate>& candidates)
{
    candidates.clear();
    float threshold = 0.0f;
    // threshold goes in as 0 and comes back with a measured value, which the second pass starts
    // from. The list is cleared in between so that no sample appears twice.
    segmentByLevel(reader, settings, candidates, threshold);
    if (!candidates.empty()) {
        candidates.clear();
        segmentByLevel(reader, settings, candidates, threshold);
    }
}

int CImporterAudio::NoteOfFrequency(double frequency)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(frequency > 0))
        return 0;
    // 440 Hz gives 69. 261.63 Hz is 9 semitones lower, so it gives 60.
    return 69 + static_cast<int>(std::round(12.0 * std::log2(frequency / 440.0)));
}

bool CImporterAudio::estimateCandidateNote(CAudioFileReader& reader, ImportCandidate& candidate,
                                           unsigned divisor)
{
    const int64_t frames = reader.GetFrameCount();
    const int64_t start = std::clamp<int64_t>(static_cast<int64_t>(candidate.start), 0, frames);
    const int64_t stop = std::clamp<int64_t>(static_cast<int64_t>(candidate.stop), 0, frames);
    bool accepted = false;
    // An empty region would mean the whole file to the estimator.
    if (stop > start && stop <= INT32_MAX) {
        // Both casts fit an int: stop was checked against INT32_MAX and start lies below it. A
        // region that fails the check counts as a failed estimate.
        const VAudio::CEstimatePitch pitch(reader, static_cast<int>(start), static_cast<int>(stop), divisor);
        const int note = NoteOfFrequency(pitch.GetFrequency());
        const Kestor::Product::CLimits& limits = Project::ModelLimits();
        if (note >= limits.GetLowestKey() && note <= limits.GetHighestKey() && pitch.GetClarity() >= 0.85f) {
            candidate.SetNote(note, pitch.GetClarity());
            accepted = true;
        }
    }
    // Set on every try, so a later success clears an earlier failure. A failed try leaves any note
    // the candidate already had.
    candidate.pitchFailed = !accepted;
    return accepted;
}

void CImporterAudio::estimatePitches(CAudioFileReader& reader, std::vector<ImportCandidate>& candidates,
                                     int retries)
{
    // With 10 retries the step is 9: after the try without a skip come the divisors 90, 81 and so
    // on down to 9, until one is accepted. With 100 retries or more the step is 0 and the loop
    // condition allows no retry.
    const int step = 100 / (retries + 1);
    for (ImportCandidate& c : candidates) {
        bool ok = estimateCandidateNote(reader, c, 0);
        for (int divisor = retries * step; !ok && divisor >= step && step > 0; divisor -= step)
            ok = estimateCandidateNote(reader, c, static_cast<unsigned>(divisor));
    }
}
