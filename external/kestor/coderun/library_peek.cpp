/*
 * Copies two header fields from a CPeekBundle and registers that reader with Kestor::Product.
 */
#include "kestor/coderun/library_peek.h"

#include "kestor/coderun/decode_run.h"

namespace Kestor::Codec::Util {

Kestor::Product::SLibraryPeek PeekLibraryFile(const wxString& path)
{
    Kestor::Product::SLibraryPeek peek;
    // Destroyed on return; the result keeps only the two copied values.
    const CPeekBundle bundle(path);
    peek.formatKind = bundle.GetFormat().kind;
    peek.instrumentFlag = bundle.GetInstrumentFlag();
    return peek;
}

void InstallLibraryPeek()
{
    Kestor::Product::SetLibraryPeek(&PeekLibraryFile);
}

} // namespace Kestor::Codec::Util
