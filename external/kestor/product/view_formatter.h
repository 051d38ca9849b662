// Column texts and panel settings of the librarian's partition views. The
// instrument models' partition descriptions implement the formatter, so it is
// declared here, below both.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::FileManager::View {

class IFormatter {
public:
    virtual wxString& FormatLocation(wxString& out, uint32_t location) = 0;  // location counted from 0
    virtual wxString& FormatCategory(wxString& out, uint32_t category) = 0;
    virtual wxString& FormatName(wxString& out, const wxString& name) = 0;
    virtual wxString& FormatInfo(wxString& out, const wxString& name) = 0;
    virtual wxString& FormatVersion(wxString& out, uint32_t version) = 0;  // all bits set: none
    virtual wxString& FormatSize(wxString& out, uint32_t size) = 0;
    virtual ~IFormatter() = default;
};

// The formatter whose every text is empty.
class CFormatDummy final : public IFormatter {
public:
    wxString& FormatLocation(wxString& out, uint32_t) override { return Clear(out); }
    wxString& FormatCategory(wxString& out, uint32_t) override { return Clear(out); }
    wxString& FormatName(wxString& out, const wxString&) override { return Clear(out); }
    wxString& FormatInfo(wxString& out, const wxString&) override { return Clear(out); }
    wxString& FormatVersion(wxString& out, uint32_t) override { return Clear(out); }
    wxString& FormatSize(wxString& out, uint32_t) override { return Clear(out); }

private:
    static wxString& Clear(wxString& out)
    {
        out.clear();
        return out;
    }
};

// Settings of one librarian partition panel.
struct SViewSettings {
    IFormatter* formatter = nullptr;

    // Option flags.
    bool showDate = false;
    bool showInfo = false;
    bool showCategory = false;
    bool showVersion = false;
    bool categorySettable = false;
    bool selectInInstrument = false;
    bool hasDependencies = false;  // property flag 20 of the partition information
    bool protocolAtLeast5 = false;
    bool locationBased = false;
    bool option10 = false;  // set by the librarian page, not by the partition
    bool current = false;
    bool option12 = false;  // set by the librarian page, not by the partition
    bool substitute = false;

    // Words.
    wxString itemWord;
    wxString relatedWord;
    wxString relatedPlural;

    // Kinds and further property flags.
    bool sampleLibrary = false;
    bool song = false;
    bool propertyFlag12 = false;
    bool notSong = false;
    bool propertyFlag16 = false;
};

}  // namespace Kestor::FileManager::View
