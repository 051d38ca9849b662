#include "import/importer_sect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "import/import_messages.h"
#include "import/import_result.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/audiofile/byte_order.h"
#include "kestor/audiofile/riff_tree.h"
#include "kestor/audiofile/wave_file.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"

namespace Sect {

bool ParseChunk(const uint8_t* data, size_t size, SChunkData& out, wxString& reason)
{
    out = SChunkData();
    size = std::min(size, kLayoutSize);
    if (size < kHeaderSize) {
        reason = wxString::Format("The \"sect\" chunk holds %d bytes, too few for its header (%d).",
                                  static_cast<int>(size), static_cast<int>(kHeaderSize));
        return false;
    }
    out.reference = static_cast<int32_t>(Kestor::RIFF::ReadLe32(data + 2));
    out.decayA = static_cast<int32_t>(Kestor::RIFF::ReadLe32(data + 148));
    out.decayB = static_cast<int32_t>(Kestor::RIFF::ReadLe32(data + 152));
    out.count = static_cast<int16_t>(Kestor::RIFF::ReadLe16(data + 298));
    const int entries = std::clamp(out.count, 0, kMaxEntries);
    const size_t needed = kHeaderSize + static_cast<size_t>(entries) * kEntrySize;
    if (size < needed) {
        reason = wxString::Format("The \"sect\" chunk holds %d bytes, fewer than its %d entries need (%d).",
                                  static_cast<int>(size), entries, static_cast<int>(needed));
        return false;
    }
    // Without a reference level above 0 no entry has a strength: the chunk is damaged.
    if (entries > 0 && out.reference <= 0) {
        reason = wxString::Format("The reference level of the \"sect\" chunk is %d; it must be above 0.",
                                  out.reference);
        return false;
    }
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = data + kHeaderSize + static_cast<size_t>(i) * kEntrySize;
        SEntry entry;
        entry.start = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e));
        entry.loopStart = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e + 4));
        entry.crossFadeStart = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e + 8));
        entry.loopEnd = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e + 12));
        entry.end = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e + 16));
        entry.level = static_cast<int32_t>(Kestor::RIFF::ReadLe32(e + 32));
        entry.loop = e[40] != 0;
        // An entry without a level above 0 is a bad entry like one past the
        // audio: the import skips it with a warning.
        out.entries.push_back(entry);
    }
    return true;
}

} // namespace Sect

namespace {

namespace SP = Project::StrokeParam;
using Project::ParamValue;

// The "sect" chunks of the file's form, in file order.
enum class ESectRead { kOk, kCannotOpen, kDamaged };

ESectRead ReadSectChunks(const wxString& path, std::vector<Sect::SChunkData>& chunks, wxString& reason)
{
    Kestor::RIFF::TplFile<Kestor::RIFF::CForm> file(path, "rb");
    Kestor::RIFF::CForm* form = file.IsOpen() ? file.ParseForm(Kestor::RIFF::kByteOrderLittle) : nullptr;
    if (!form || !form->IsHeaderComplete()) {
        reason = file.GetOpenError();
        return ESectRead::kCannotOpen;
    }
    std::vector<uint8_t> buffer(Sect::kLayoutSize);
    for (Kestor::RIFF::CChunk& chunk : *form) {
        if (chunk.GetIdText() != "sect")
            continue;
        std::fill(buffer.begin(), buffer.end(), 0);
        int32_t read = 0;
        if (chunk.SeekData(0))
            read = chunk.ReadData(buffer.data(), static_cast<int32_t>(buffer.size()));
        Sect::SChunkData data;
        if (!Sect::ParseChunk(buffer.data(), static_cast<size_t>(std::max(read, 0)), data, reason))
            return ESectRead::kDamaged;
        chunks.push_back(std::move(data));
    }
    return ESectRead::kOk;
}

// The entry has a level above 0 (a strength) and its positions lie in the
// audio and in order: start, loop start, loop end and end (the loop only
// when it is on).
bool IsUsable(const Sect::SEntry& e, int64_t frames)
{
    if (e.level <= 0)
        return false;
    if (e.start < 0 || e.end < e.start || e.end > frames)
        return false;
    if (e.loop && (e.loopStart < e.start || e.loopEnd < e.loopStart || e.loopEnd > e.end))
        return false;
    return true;
}

} // namespace

int CImporterSECT::ImportFile(const wxString& path, Project::CProject& project)
{
    const SNameNote key = parseNoteFromFileName(path);

    // Everything is read and checked before the project changes: a damaged
    // file leaves it as it was.
    std::vector<Sect::SChunkData> chunks;
    wxString reason;
    const ESectRead read = ReadSectChunks(path, chunks, reason);
    if (read != ESectRead::kOk) {
        ShowUnableToOpen(path, reason);
        return kImportParseError;
    }
    int32_t rate = 0;
    int64_t frames = 0;
    {
        // The channel count first, as the audio-file reader tells it.
        Kestor::RIFF::CWaveFile wave(path);
        if (wave.GetChannels() > CAudioFileReader::kMaxChannels) {
            ShowUnableToOpen(path, CAudioFileReader::TooManyChannelsText(wave.GetChannels()));
            return kImportFileAccess;
        }
        if (!wave.IsValid()) {
            ShowUnableToOpen(path, wave.GetErrorText());
            return kImportFileAccess;
        }
        rate = wave.GetRateHz();
        frames = wave.GetFrameCount();
    }

    int mediaId = -1;
    if (const Project::CMediaFile* media = project.FindMediaByName(path)) {
        mediaId = media->GetId();
        project.RemoveStrokesOfMedia(mediaId, 3, nullptr);
    } else {
        mediaId = project.AddMediaFile(Project::CMediaFile(path, rate));
        if (mediaId == -1)
            return kImportUnknownError;
    }
    if (m_settings.mode == 0)
        return kImportOk;

    ReportProgress(0);
    for (const Sect::SChunkData& chunk : chunks) {
        const int count = static_cast<int>(chunk.entries.size());
        for (int i = 0; i < count; ++i) {
            const Sect::SEntry& e = chunk.entries[static_cast<size_t>(i)];
            Project::CStroke stroke;
            {
                // Not yet in the project: the clamps keep the second start
                // the distance of the file's rate after the start.
                Project::CStrokeEditor editor(&stroke, rate);
                auto d = [](double v) { return ParamValue::Double(v); };
                editor.SetParam(SP::kIsEnabled, ParamValue::Bool(true));
                editor.SetParam(SP::kFileID, ParamValue::Int32(mediaId));
                editor.SetParam(SP::kStrokeType, ParamValue::Int32(key.strokeType));
                editor.SetParam(SP::kBegin, d(std::max(0.0, e.start - 0.05 * rate)));
                editor.SetParam(SP::kStart, d(e.start));
                editor.SetParam(SP::kStop, d(e.end));
                editor.SetParam(SP::kEnd, d(e.end));
                if (e.loop) {
                    // Differences of stored values are taken in 64 bits.
                    const double length = static_cast<double>(int64_t{e.loopEnd} - e.loopStart);
                    editor.SetParam(SP::kLoopEnabled, ParamValue::Bool(true));
                    editor.SetParam(SP::kLoopStart, d(e.loopStart));
                    editor.SetParam(SP::kLoopLengthLong, d(length));
                    editor.SetParam(
                        SP::kLoopXFadeLengthLong,
                        d(length > 0 ? static_cast<double>(int64_t{e.loopEnd} - e.crossFadeStart) : 0.0));
                    editor.SetParam(SP::kLoopDecay,
                                    d((static_cast<double>(chunk.decayA) + chunk.decayB) * 0.5 / rate));
                } else {
                    // The loop is off; its start at the stop keeps the positions in
                    // the order the model holds them (start <= loop start <= end).
                    editor.SetParam(SP::kLoopEnabled, ParamValue::Bool(false));
                    editor.SetParam(SP::kLoopStart, d(e.end));
                    editor.SetParam(SP::kLoopLengthLong, d(0));
                }
                // The reference level is above 0 (damaged chunks were refused);
                // an entry's level of 0 or below gives no strength and the
                // entry is skipped below.
                if (e.level > 0) {
                    const double strength =
                        20000.0 * std::log10(static_cast<double>(e.level) / chunk.reference);
                    editor.SetParam(SP::kStrength,
                                    ParamValue::Int32(static_cast<int32_t>(std::trunc(strength))));
                }
            }
            if (!IsUsable(e, frames))
                ReportMessage("WARNING: SECT-data seems corrupt");
            else
                project.InsertStrokeScoped(key.note, stroke, false);
            ReportProgress(static_cast<int>(static_cast<float>(i) / static_cast<float>(count) * 100.0f));
        }
    }
    ReportProgress(100);
    return kImportOk;
}

int CImporterSECT::PlaceCandidate(ImportCandidate&, Project::CProject&)
{
    return kImportOk;
}

int CImporterSECT::AnalyseFile(const wxString&, Project::CProject&, std::vector<ImportCandidate>&)
{
    return kImportOk;
}
