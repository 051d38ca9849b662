/*
 * Picks the importer for a type number and gives every importer one route to the file-name rule
 * and to the optional progress sink.
 */
#include "import/importer.h"

#include "import/importer_audio.h"
#include "import/importer_sect.h"

CImporter::CImporter() = default;

CImporter::~CImporter() = default;

std::unique_ptr<CImporter> CImporter::Create(int type)
{
    switch (type) {
    case kTypeAudio:
    case kTypeAudioToo:
        return std::make_unique<CImporterAudio>();
    case kTypeSect:
        return std::make_unique<CImporterSECT>();
    default:
        return nullptr;
    }
}

SNameNote CImporter::parseNoteFromFileName(const wxString& path) const
{
    // Without the leading :: the name would find this one-argument member and not compile.
    return ::parseNoteFromFileName(m_settings, path);
}

void CImporter::ReportProgress(int percent)
{
    if (m_progress)
        m_progress->OnProgress(percent);
}

void CImporter::ReportMessage(const wxString& text)
{
    if (m_progress)
        m_progress->OnMessage(text);
}
