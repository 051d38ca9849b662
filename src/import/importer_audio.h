// The importer of WAV and AIFF files ("WAV/AIFF"): opens a file through the
// audio-file reader, finds its samples by their levels, gives them notes by
// name or by estimated pitch, and adds media files and strokes to the
// project. Files are read in blocks and never held whole.
#pragma once

#include <vector>

#include "import/importer.h"

class CAudioFileReader;

class CImporterAudio : public CImporter {
public:
    int ImportFile(const wxString& path, Project::CProject& project) override;
    int PlaceCandidate(ImportCandidate& candidate, Project::CProject& project) override;
    int AnalyseFile(const wxString& path, Project::CProject& project,
                    std::vector<ImportCandidate>& candidates) override;
    int GetType() const override { return kTypeAudio; }
    wxString GetFormatName() const override { return "WAV/AIFF"; }

    // The rates and bit depths the engine takes; anything else gets the
    // "Unsupported Audio File Format" box. A file that cannot be opened, or
    // one that holds no audio, gets the "Unable to open audio file" box.
    // False in both cases.
    // The reader is the open file of the path; the first form opens it.
    static bool checkAudioFormat(const wxString& path);
    static bool checkAudioFormat(const wxString& path, const CAudioFileReader& reader);

    // The notes of a multi-sample recording (replacing the list): the level
    // segmentation with the automatic threshold, then, when it found
    // anything, again from the noise floor it measured.
    static void segmentRecording(CAudioFileReader& reader, const ImportSettings& settings,
                                 std::vector<ImportCandidate>& candidates);
    // Tries the pitch of every candidate of the reader's file, then again
    // with ever larger parts of the start of its region skipped; sets the
    // note or pitchFailed.
    static void estimatePitches(CAudioFileReader& reader, std::vector<ImportCandidate>& candidates,
                                int retries);
    // One try over start..stop with the skip divisor (0: no skip): true when
    // the estimate gives a key on the keyboard with a clarity of 0.85 or
    // more, which the candidate then gets as its note.
    static bool estimateCandidateNote(CAudioFileReader& reader, ImportCandidate& candidate, unsigned divisor);
    // The key of a frequency: 69 + 12 x log2(f / 440) rounded half away from
    // zero; 0 when f is not above 0.
    static int NoteOfFrequency(double frequency);

private:
    int importCandidates(int key, int strokeType, bool noteFromName, int mediaId,
                         std::vector<ImportCandidate>& candidates, CAudioFileReader& reader,
                         Project::CProject& project);
    // The media file of the path (open in the reader): found, or added after
    // the format check; -1 when the check fails.
    int FindOrAddMedia(const wxString& path, const CAudioFileReader& reader, Project::CProject& project);
};

// The largest magnitude of any channel over frames [begin, end) as a linear
// float (1.0 = full scale).
float PeakOfRange(CAudioFileReader& reader, int64_t begin, int64_t end);
// The code of the project's add status after a stroke creation.
int ResultOfAddStatus(int status);
