// What an import of audio files into a project does, what it finds in a file,
// and how it reports progress: the settings record that the caller fills in
// and every importer copies, the candidate record of one sample found in a
// file, the progress interface, and the rules that read a note from a file
// name.
#pragma once

#include <cstdint>

#include <wx/string.h>

// One import, as the caller describes it. A plain value record.
struct ImportSettings {
    // Defaults of every field; stackLayers is true when the instrument limits
    // allow more than one stroke per zone.
    ImportSettings();

    // Placement of a candidate without a note: it gets startKey either way.
    bool placementFlag = false;
    // Read notes from file names.
    bool parseNames = false;
    // 1: the decimal number at the end of the name is the note (a MIDI note
    // number); any other value: the note-name pattern.
    int32_t nameScheme = 2;
    // 0 or 1: audio importer, 2: SECT importer, 3: decide per file.
    int32_t importerType = 3;
    // What the import does (see the import job and the audio importer):
    // 0 media files only, 1 one stroke per file, 2 a region of a file,
    // 4 analyse then place, 5 keys in sequence per file, 6 one multi-sample
    // file in sequence, 3 and others: every sound region becomes a stroke.
    int32_t mode = 0;
    // 1: each sample ends one frame before the next begins; otherwise a tail
    // after its stop.
    int32_t endMode = 0;
    // True: a new stroke always goes onto its own key as a further layer;
    // false: a full zone sends the stroke on to the next key with room, and
    // a stroke whose note is fixed is refused instead.
    bool stackLayers = true;
    // Key of files without a note, and first key of key sequences.
    int32_t startKey = 24;
    // Step between keys of a sequence: 23 next white key, 24 next black key,
    // any other value that many semitones (negative: search downward).
    int32_t interval = 1;
    // Level threshold of the detection in dB.
    int32_t thresholdDb = -45;
    // Loop length of a new stroke as a percent of the sample length.
    int32_t loopLengthPercent = 25;
    // Media file the audio importer uses; -1: found by path or added.
    int32_t mediaId = -1;
    // m_strokeType of strokes made from files without a note.
    int32_t strokeType = 0;
    // Regular expression of the note-name scheme; empty: the built-in pattern
    // anchored at the end of the name.
    wxString namePattern = kDefaultNamePattern;
    // New strokes get m_loopEnabled.
    bool loopEnabled = true;
    // 0: a sample begins 0.1 s before its onset and keeps a 0.5 s tail;
    // non-zero: neither.
    int32_t noMargins = 0;
    // Estimate the pitch of every sample found by analysis.
    bool estimatePitch = false;
    // Two found samples already make a multi-sample file (otherwise three,
    // except in mode 6).
    bool twoMakeMulti = false;
    // The region of mode 2, in frames of the file.
    int32_t regionBegin = 0;
    int32_t regionEnd = 0;

    // A separator, a note letter (H is B), an optional flat or sharp, the
    // octave 0 to 8 and an optional U, D or R.
    static constexpr const wchar_t* kDefaultNamePattern = L"[-| |_][A-Ha-h][b#]?[0-8][UDR]?";
    // The pattern used when namePattern is empty.
    static constexpr const wchar_t* kAnchoredNamePattern = L"[-| |_][A-Ha-h][b#]?[0-8][UDR]?$";
};

// One sample found in a file. Positions are frames of the file.
struct ImportCandidate {
    double begin = 0; // first frame of the stroke
    double start = 0; // onset
    double stop = 0;  // where the sound has decayed
    double end = 0;   // last frame of the stroke
    // Levels are 64-bit: full scale of a 32-bit file (2^31) and the magnitude
    // of its most negative sample do not fit 32 bits.
    int64_t peakLevel = 0;    // highest block peak, in integer sample units of the file
    int64_t floorLevel = 0;   // lowest block peak after the sound, same units
    wxString path;            // full path of the audio file
    bool hasNote = false;     // a note is assigned
    bool pitchFailed = false; // pitch estimation gave no usable note
    int32_t note = -1;        // key number, C4 = 60
    float confidence = 0.0f;  // weight of the note (see SetNote)
    bool multiSample = false; // the file was split into several samples
    bool duplicate = false;   // placing it on its note met a full zone
    int32_t index = 0;        // order of the sample within its file, from 0

    // Weights of a note: the estimator's clarity (0.85 to 1) for estimated
    // notes, and these for the others.
    static constexpr float kNamedConfidence = 2.0f;   // from a file name or a key sequence
    static constexpr float kFreeKeyConfidence = 1.0f; // a free key found by placement
    static constexpr float kClampedConfidence = 0.0f; // moved up to the lowest key

    // Assigns a note: hasNote, note and confidence always change together.
    void SetNote(int32_t key, float weight)
    {
        hasNote = true;
        note = key;
        confidence = weight;
    }
};

// Progress of an import, implemented by its caller. The engine holds a
// pointer that may be null: then nothing is reported and nothing cancels.
class IImportProgress {
public:
    virtual ~IImportProgress() = default;
    // False: the user cancelled.
    virtual bool OnProgress(int percent) = 0;
    // A short text for the user.
    virtual void OnMessage(const wxString& text) = 0;
};

// A note read from a file name, or what an import uses when there is none.
struct SNameNote {
    bool found = false;     // the name carried a note
    int32_t note = -1;      // key number
    int32_t strokeType = 0; // 0 for a note from the name
};

// The note of a file by the settings: with parseNames and a note in the
// name (scheme 1: parseMidiNoteFromName, else ParseNoteFromName with
// namePattern), that note with stroke type 0; otherwise startKey with the
// settings' strokeType, and found false.
SNameNote parseNoteFromFileName(const ImportSettings& settings, const wxString& path);

// A note name at the end of the file's name (folder and extension dropped)
// by a regular expression (extended syntax, case-sensitive; empty: the
// anchored built-in pattern); the rightmost match wins. A note outside the
// keyboard, or a pattern that does not compile, gives no note.
bool ParseNoteFromName(const wxString& pattern, const wxString& path, int32_t& note);

// The run of decimal digits at the very end of the file's name as a MIDI
// note number: at least 1 and within 32 bits, with no upper bound.
bool parseMidiNoteFromName(const wxString& path, int32_t& note);
