// Reads arbitrary files as the "meta.xml" of backups and bundles, and turns
// a bundle's file list into its dependency graph and walks it.
#include "filestream_fuzz_file.h"

#include "kestor/features/backup_meta.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/features/bundle_meta.h"

#include <wx/init.h>

using namespace Kestor::FileManager::Feature;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    const wxString path = FuzzFile::Write(data, size, ".xml");
    CBackupMeta backup(path, false);
    backup.Load();
    CBundleMetaReader reader(path);
    if (reader.Load()) {
        CBundleContents contents(reader.GetFiles(), "/tmp");
        std::vector<SBundleEntry*> list;
        for (int kind : {CBundleContents::ListTree, CBundleContents::ListTop, CBundleContents::ListDependencies,
                         CBundleContents::ListAll})
            contents.List(kind, list);
    }
    return 0;
}
