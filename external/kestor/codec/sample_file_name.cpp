#include "kestor/codec/sample_file_name.h"

#include <wx/filename.h>

namespace Kestor::Codec {

namespace {
bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

int Digit(wxUniChar c)
{
    return static_cast<int>(c.GetValue() - '0');
}

void TrimRight(wxString& s)
{
    s.Trim(true);
}

// The version rules on the last characters of a name part; answers whether characters were removed.
bool TakeVersion(wxString& aux, bool allowV, int& major, int& minor)
{
    const size_t n = aux.length();
    const wxUniChar a = n >= 3 ? aux[n - 3] : wxUniChar(' ');
    const wxUniChar b = aux[n - 2];
    const wxUniChar c = aux[n - 1];
    if (allowV && (b == 'v' || b == 'V')) {
        major = 1;
        if (IsDigit(c)) {
            minor = Digit(c) * 10;
            aux.RemoveLast(2);
            return true;
        }
        return false;
    }
    if (b == '.') {
        if (IsDigit(a))
            major = Digit(a);
        if (IsDigit(c)) {
            minor = Digit(c) * 10;
            aux.RemoveLast(std::min<size_t>(3, n));
            return true;
        }
        return false;
    }
    if (n >= 4 && a == '.') {
        if (IsDigit(aux[n - 4]))
            major = Digit(aux[n - 4]);
        if (IsDigit(b) && IsDigit(c))
            minor = Digit(b) * 10 + Digit(c);
        aux.RemoveLast(4);
        return true;
    }
    return false;
}
} // namespace

bool SplitSampleFileName(const wxString& text, wxString& main, wxString& sub, wxString& aux, int& major,
                         int& minor)
{
    wxString name = text;
    const wxFileName file(text);
    const wxString ext = file.GetExt().Lower();
    if (ext == "vsmp" || ext == "vsmp3" || ext == "vsmp4")
        name = file.GetName();
    const size_t len = name.length();
    if (len > 2 && name[len - 3] == '_' && name[len - 2] == 'v' && IsDigit(name[len - 1]) &&
        name.Freq('_') == 1) {
        const int at = name.Find('_');
        name = name.Left(at) + "_ _" + name.Mid(at + 1);
    }
    const int underscores = name.Freq('_');
    if (underscores == 2) {
        const int first = name.Find('_');
        const int second = name.find('_', first + 1);
        main = name.Left(first);
        sub = name.Mid(first + 1, second - first - 1);
        aux = name.Mid(second + 1);
        TrimRight(aux);
        if (aux.length() >= 2 && TakeVersion(aux, true, major, minor))
            TrimRight(aux);
    } else if (underscores == 1) {
        const int at = name.Find('_');
        main = name.Left(at);
        aux = name.Mid(at + 1);
        if (aux.length() >= 3 && TakeVersion(aux, false, major, minor))
            TrimRight(aux);
    } else {
        main = text;
    }
    return true;
}

} // namespace Kestor::Codec
