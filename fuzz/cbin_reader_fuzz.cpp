// Feeds arbitrary files to the CBIN reader, eagerly and lazily checked, and
// through the opener that recognises containers.
#include "filestream_fuzz_file.h"

#include "kestor/filestream/container_streams.h"

#include <memory>
#include <vector>

using namespace Kestor::FileStream;

namespace {

void ReadAll(Kestor::Stream::IInput& stream)
{
    std::vector<uint8_t> buffer(4096);
    // Bounds the work to 64 * 4096 = 262144 bytes, even for a stream that keeps reporting data.
    for (int i = 0; i < 64; ++i) {
        stream.Read(buffer.data(), buffer.size());
        if (stream.LastRead() == 0)
            break;
    }
    stream.Seek(0);
    // For an empty stream this asks for position -1, so the seek has to cope with a target before
    // the start.
    stream.Seek(stream.GetLength() - 1);
    stream.Seek(stream.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString path = FuzzFile::Write(data, size, ".vklt");
    for (int lazy : {0, 1}) {
        CMetaData meta;
        CBINFileInputStream stream(path, &meta, lazy);
        if (stream.GetError() == 0) {
            ReadAll(stream);
            (void)meta.GetCRC();
            int32_t value = 0;
            // ReadAll has left the stream at its end by now, so the header lookups begin from
            // there and not from a fresh stream.
            CBINFileInputStream::ReadVBPHeader(stream, value);
            CBINFileInputStream::ReadVBPVersion(stream, value);
        }
    }
    CMetaData meta;
    Kestor::Stream::IInput* raw = nullptr;
    OpenFileStream(path, raw, &meta, IConvert::GetDefault(), 1);
    // Takes ownership of what the opener hands out; raw starts as null, so an opener that sets
    // nothing leaves opened empty.
    std::unique_ptr<Kestor::Stream::IInput> opened(raw);
    if (opened)
        ReadAll(*opened);
    (void)meta.GetCRC();
    return 0;
}
