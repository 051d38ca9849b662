// Unpacks arbitrary files as zip archives into a private folder: nothing is
// read or written out of bounds, and nothing lands outside that folder.
#include "filestream_fuzz_file.h"

#include "kestor/base/file_system.h"
#include "kestor/zip/archive.h"

#include <wx/init.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const std::string root = "/tmp/vesk-fuzz-zip-" + std::to_string(::getpid());
    const wxString path = FuzzFile::Write(data, size, ".zip");
    const wxString target = wxString::FromUTF8(root + "/target");
    Kestor::FileSystem::RemoveFolder(wxString::FromUTF8(root));
    Kestor::Zip::CArchive(path, nullptr).Extract(target);
    // Whatever was unpacked lies inside the target.
    wxArrayString folders, files;
    Kestor::FileSystem::TraverseFolder(wxString::FromUTF8(root), &folders, &files);
    for (const wxString& f : files)
        if (!Kestor::FileSystem::IsInFolder(f, target))
            std::abort();
    return 0;
}
