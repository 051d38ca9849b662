// Feeds arbitrary files to the CVBP reader and the CVBP looks into a stream.
#include "filestream_fuzz_file.h"

#include "kestor/filestream/container_streams.h"

#include <vector>

using namespace Kestor::FileStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString path = FuzzFile::Write(data, size, ".vbp");
    for (int lazy : {0, 1}) {
        CMetaData meta;
        CVBPFileInputStream stream(path, &meta, lazy);
        CVBPFileInputStream::IsVBPStream(stream);
        int32_t value = 0;
        CBINFileInputStream::ReadVBPHeader(stream, value);
        CBINFileInputStream::ReadVBPVersion(stream, value);
        std::vector<uint8_t> buffer(4096);
        stream.Read(buffer.data(), buffer.size());
    }
    return 0;
}
