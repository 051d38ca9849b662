#include "kestor/filemanager/xml_file.h"

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"

#include <wx/filename.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

#include <filesystem>

namespace Kestor::FileManager::Util {

namespace {

// The bytes of a document, grown as a string grows (the toolkit's memory
// stream grows by a fixed step, which costs a copy of everything so far at
// every step of a large document).
class CStringSink : public wxOutputStream {
public:
    std::string bytes;

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        bytes.append(static_cast<const char*>(buffer), size);
        return size;
    }
};

} // namespace

bool IsReadOnlyFile(const wxString& path)
{
    if (!Kestor::FileSystem::FileExists(path))
        return false;
    std::error_code error;
    const auto perms = std::filesystem::status(std::string(path.fn_str()), error).permissions();
    return !wxFileName::IsFileWritable(path) || error ||
           (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

bool SaveXmlFile(const wxXmlDocument& document, const wxString& path)
{
    CStringSink sink;
    if (!document.Save(sink, 2))
        return false;
    if (!Kestor::FileSystem::CreateFolder(wxFileName(path).GetPath()))
        return false;
    Kestor::FileSystem::CSafeFileWriter writer;
    return writer.Open(path) == Kestor::FileSystem::CSafeFileWriter::EOpen::Ok && writer.Write(sink.bytes) &&
           writer.Commit();
}

void AppendElement(wxXmlNode* parent, wxXmlNode*& last, wxXmlNode* element)
{
    if (last)
        last->SetNext(element);
    else
        parent->SetChildren(element);
    element->SetParent(parent);
    last = element;
}

} // namespace Kestor::FileManager::Util
