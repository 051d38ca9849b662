/*
 * Keeps the byte source of an audio file together with the outcome of opening it. OpenSource or
 * AdoptSource must succeed before CheckLength, which dereferences the source; each failure goes
 * through Refuse, so status and text change together.
 */
#include "kestor/audiofile/sample_file.h"

#include "kestor/audiofile/byte_source.h"

namespace Kestor::RIFF {

CSampleFile::CSampleFile(const wxString& path) : m_path(path) {}

// Defined here because the header only forward-declares IByteSource, and unique_ptr needs the full
// type to delete it.
CSampleFile::~CSampleFile() = default;

void CSampleFile::Refuse(int32_t status, const wxString& text)
{
    m_status = status;
    m_errorText = text;
}

bool CSampleFile::OpenSource(const char* mode)
{
    auto file = std::make_unique<CFileByteSource>(m_path, mode);
    if (!file->IsOpen()) {
        Refuse(kStatusCannotOpen, "Could not open file: " + file->GetOpenError());
        return false;
    }
    m_source = std::move(file);
    return true;
}

bool CSampleFile::AdoptSource(std::unique_ptr<IByteSource> source)
{
    if (!source) {
        Refuse(kStatusCannotOpen, "Could not open file: ");
        return false;
    }
    m_source = std::move(source);
    return true;
}

bool CSampleFile::CheckLength(const char* format)
{
    if (m_source->GetLength() < kMaxRiffFileLength)
        return true;
    Refuse(
        kStatusNotUsable,
        wxString::Format("The file is 2 GiB or larger, which %s files of this program never are.", format));
    return false;
}

} // namespace Kestor::RIFF
