// Drives the chunk-tree walker over arbitrary bytes: the whole-file parser in
// both byte orders, and a walk that reads every chunk's data at every depth.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestor/audiofile/byte_source.h"
#include "kestor/audiofile/riff_tree.h"

namespace {

using namespace Kestor::RIFF;

class CCountingParser : public CParser {
public:
    using CParser::CParser;
    void OnForm(uint32_t, int32_t dataSize, uint32_t) override { total += dataSize >= 0 ? 1 : 1000000; }
    void OnChunk(uint32_t, int32_t dataSize) override { total += dataSize >= 0 ? 1 : 1000000; }
    int64_t total = 0;
};

void ReadTree(CForm& form, int depth)
{
    uint8_t buffer[256];
    for (auto child = form.begin(); child != form.end(); ++child) {
        child->ReadData(buffer, sizeof buffer, 1);
        if (CForm* inner = child->AsForm(); inner && depth < 8)
            ReadTree(*inner, depth + 1);
        // A node of the caller's own over the child, as the readers make.
        child->SeekData(-8);
        CChunk own(form.GetByteOrder(), &form);
        own.ReadData(buffer, 7, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees any read beyond the input.
    std::vector<uint8_t> bytes(data, data + size);
    for (int32_t order : {kByteOrderLittle, kByteOrderBig}) {
        CCountingParser parser(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()), order);
        parser.Parse();
        if (parser.total >= 1000000)
            __builtin_trap(); // a negative size reached a caller
        TplFile<CForm> file(std::make_unique<CMemoryByteSource>(bytes.data(), bytes.size()));
        if (CForm* root = file.ParseForm(order))
            ReadTree(*root, 0);
    }
    return 0;
}
