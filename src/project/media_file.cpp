/*
 * Keeps one audio file's record in a parameter set and works out the rest from its path: display
 * name, folder, and the sample rate and frame count read from disk. Checked writes go through
 * SetParam, which stamps the object when a value changed. A rate of -1 stands for unknown, and
 * GetSampleRate then tries the file again.
 */
#include "project/media_file.h"

#include <wx/filename.h>

#include "kestor/audiofile/audio_file_reader.h"
#include "project/id_maps.h"
#include "project/param_tables.h"

namespace Project {

CMediaFile::CMediaFile() : m_params(AudioFileParamTable()) {}

CMediaFile::CMediaFile(const wxString& fullPath) : CMediaFile()
{
    SetParam(AudioFileParam::kFullName, ParamValue(fullPath));
    UpdateSampleRate();
}

CMediaFile::CMediaFile(const wxString& fullPath, int sampleRate) : CMediaFile()
{
    SetParam(AudioFileParam::kFullName, ParamValue(fullPath));
    SetParam(AudioFileParam::kSampleRate, ParamValue::Int32(sampleRate));
}

int CMediaFile::GetId() const
{
    return m_params.Value(AudioFileParam::kId).AsInt();
}

wxString CMediaFile::GetFullName() const
{
    return m_params.Value(AudioFileParam::kFullName).GetText();
}

namespace {

// Where the last path element begins, less one: the last separator.
// Projects made on other systems may carry either separator.
size_t LastSeparator(const wxString& path)
{
    // For "a\b/c.wav" this gives 3, the later of the two separators; npos when there is none.
    return path.find_last_of("/\\");
}

} // namespace

wxString CMediaFile::GetDisplayName() const
{
    const wxString full = GetFullName();
    if (full.empty())
        return "Name Unknown";
    const size_t cut = LastSeparator(full);
    // A path that ends in a separator gives an empty last element, which the length test below
    // lets through unchanged.
    const wxString last = cut == wxString::npos ? full : full.substr(cut + 1);
    // The file's name and extension joined again: the name itself, but for
    // a dot at its end, which goes (a lone "." stays).
    if (last.length() > 1 && last.Last() == '.')
        return last.substr(0, last.length() - 1);
    return last;
}

wxString CMediaFile::GetFolder() const
{
    const wxString full = GetFullName();
    const size_t cut = LastSeparator(full);
    if (cut == wxString::npos)
        return wxString();
    // A separator at position 0 is itself the folder, so "/a.wav" gives "/" while "/x/a.wav" gives
    // "/x".
    return full.substr(0, cut == 0 ? 1 : cut);
}

int CMediaFile::GetSampleRate()
{
    // While the file cannot be read the rate stays -1, so each later call tries the disk again.
    if (m_params.Value(AudioFileParam::kSampleRate).AsInt() == -1)
        UpdateSampleRate();
    return m_params.Value(AudioFileParam::kSampleRate).AsInt();
}

ParamSetResult CMediaFile::SetParam(int id, const ParamValue& value)
{
    const ParamSetResult result = m_params.Set(id, value);
    if (id == AudioFileParam::kId && result == ParamSetResult::kSet)
        NoteIdChange();
    if (result == ParamSetResult::kSet)
        SetModified(true);
    return result;
}

void CMediaFile::SetFullName(const wxString& fullPath)
{
    SetParam(AudioFileParam::kFullName, ParamValue(fullPath));
    // The old file's rate goes before the read, so a failed read leaves -1 and not a rate of
    // another file.
    SetParam(AudioFileParam::kSampleRate, ParamValue::Int32(-1));
    UpdateSampleRate();
}

void CMediaFile::SetId(int id)
{
    // SetParam stamps only on a change; this call covers setting the id it already has.
    SetModified(true);
    SetParam(AudioFileParam::kId, ParamValue::Int32(id));
}

void CMediaFile::UpdateSampleRate()
{
    const wxString path = GetFullName();
    // Leaves the stored rate as it was, such as one given to the constructor.
    if (path.empty() || !wxFileName::FileExists(path))
        return;
    CAudioFileReader reader(path);
    if (reader.IsValid())
        SetParam(AudioFileParam::kSampleRate, ParamValue::Int32(reader.GetSampleRate()));
    reader.Close();
}

int64_t CMediaFile::ReadFrameCount() const
{
    const wxString path = GetFullName();
    if (path.empty() || !wxFileName::FileExists(path))
        return -1;
    CAudioFileReader reader(path);
    const int64_t frames = reader.IsValid() ? reader.GetFrameCount() : -1;
    reader.Close();
    return frames;
}

} // namespace Project
