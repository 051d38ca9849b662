// Names typed by the user or read from file names and the instrument's file
// list: note names, instrument names and the file-list texts must handle any
// text without reading outside it.
#include "kestor/base/text_helpers.h"
#include "kestor/product/instrument_name.h"
#include "kestor/product/note_names.h"
#include "kestor/product/partitions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kestor::Product;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const wxString text(Utf8ToWide(bytes));

    const int key = ParseNoteName(text);
    if (key < -1 || key > 9 * 12 + 12 + 11 + 1)
        std::abort();

    const SInstrumentName name(text);
    if (name.GetMain().length() > text.length() || name.GetAux().length() > text.length())
        std::abort();
    for (int32_t generation = 0; generation <= 5; ++generation)
        FormatInstrumentName(generation, name.GetMain(), name.GetSub(), name.GetAux(),
                             name.GetMinorVersion());

    SInstrumentNameParts parts;
    parts.main = name.GetMain();
    parts.sub = name.GetSub();
    parts.category = size > 0 ? data[0] % 21 : 0;
    parts.subcategory = size > 1 ? data[1] : 0;
    for (int32_t mode = 0; mode <= 2; ++mode) {
        SNameFit first, second;
        if (FitInstrumentName(mode, parts, first, &second) > 3)
            std::abort();
    }

    StripVersionSuffix(text);
    FormatSampleName(text, 0);
    FormatSampleName(text, 1);
    FormatSampleInfo(text);
    FormatSampleInfoV3(text);
    return 0;
}
