/*
 * Keeps the program-wide library reader and web address, and fills file-dialog filters without
 * duplicates.
 */
#include "kestor/product/instrument_files.h"

#include <algorithm>

namespace Kestor::Product {

namespace {

LibraryPeekFunction g_peek = nullptr;

wxString& MakerWebAddress()
{
    static wxString address = L"www.vesk-instruments.com";
    return address;
}

} // namespace

void SFileFilter::AddWildcard(const wxString& extension)
{
    // The comparison is exact, so "abc" and "ABC" are both kept, in the order added.
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        extensions.push_back(extension);
}

void SetLibraryPeek(LibraryPeekFunction function)
{
    g_peek = function;
}

SLibraryPeek PeekLibrary(const wxString& path)
{
    // With no reader installed the default result has formatKind 0, meaning not recognised.
    return g_peek ? g_peek(path) : SLibraryPeek();
}

wxString GetMakerWebAddress()
{
    return MakerWebAddress();
}

void SetMakerWebAddress(const wxString& address)
{
    MakerWebAddress() = address;
}

} // namespace Kestor::Product
