// The importer of WAV files that carry "sect" chunks: each chunk lists
// strokes cut from the file's audio (start, stop, loop, level), and every
// entry becomes a stroke on the file's key, all sharing one media file.
// Chosen only when the settings ask for importer type 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "import/importer.h"

namespace Sect {

// Layout of a chunk's data; all integers little-endian and signed.
inline constexpr size_t kLayoutSize = 11300; // the bytes read of a chunk
inline constexpr size_t kHeaderSize = 300;   // up to and with the entry count
inline constexpr size_t kEntrySize = 44;
inline constexpr int kMaxEntries = 250;

struct SEntry {
    int32_t start = 0;
    int32_t loopStart = 0;
    int32_t crossFadeStart = 0;
    int32_t loopEnd = 0;
    int32_t end = 0;
    int32_t level = 0;
    bool loop = false;
};

struct SChunkData {
    int32_t reference = 0; // level of an entry at strength 0
    int32_t decayA = 0;    // the loop decay is their mean, in seconds x rate
    int32_t decayB = 0;
    int32_t count = 0; // as stored; 0 or below: no entry
    std::vector<SEntry> entries;
};

// Reads the data of one chunk (at most kLayoutSize bytes are looked at).
// Data too short for the header or for its entries, or a reference level of
// 0 or below (no entry could get a strength) make the chunk damaged: false,
// with the reason for the user. Entries are kept as they are; the import
// skips the bad ones (a level of 0 or below among them) with a warning.
bool ParseChunk(const uint8_t* data, size_t size, SChunkData& out, wxString& reason);

} // namespace Sect

class CImporterSECT : public CImporter {
public:
    // The file's "sect" entries as strokes on the file's key (replacing the
    // strokes of an earlier import of the same file); a result code.
    int ImportFile(const wxString& path, Project::CProject& project) override;
    // Nothing to do: 0.
    int PlaceCandidate(ImportCandidate& candidate, Project::CProject& project) override;
    int AnalyseFile(const wxString& path, Project::CProject& project,
                    std::vector<ImportCandidate>& candidates) override;
    int GetType() const override { return kTypeSect; }
    wxString GetFormatName() const override { return "SECT"; }
};
