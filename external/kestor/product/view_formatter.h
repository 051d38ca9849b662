// Column texts and panel settings of the librarian's partition views. The
// instrument models' partition descriptions implement the formatter and fill
// the settings, so both are declared here, below the models and the views.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::FileManager::View {

// Turns a file's raw values into the texts of the file-list columns.
class IFormatter {
public:
    virtual wxString FormatLocation(uint32_t location) const = 0; // location inside its bank, from 0
    virtual wxString FormatCategory(int32_t category) const = 0;  // -1: none
    virtual wxString FormatName(const wxString& name) const = 0;
    virtual wxString FormatInfo(const wxString& name) const = 0;
    virtual wxString FormatVersion(uint32_t version) const = 0; // all bits set: none
    virtual wxString FormatSize(uint32_t size) const = 0;       // bytes
    virtual ~IFormatter() = default;
};

// The formatter whose every text is empty; one shared instance serves every
// default view-settings record.
class CFormatDummy final : public IFormatter {
public:
    wxString FormatLocation(uint32_t) const override { return wxString(); }
    wxString FormatCategory(int32_t) const override { return wxString(); }
    wxString FormatName(const wxString&) const override { return wxString(); }
    wxString FormatInfo(const wxString&) const override { return wxString(); }
    wxString FormatVersion(uint32_t) const override { return wxString(); }
    wxString FormatSize(uint32_t) const override { return wxString(); }

    static const CFormatDummy& Get();
};

// How one partition is shown in the librarian. Filled by the partition
// description (SPartition::GetViewInfo) and copied field by field; the
// formatter is shared, not owned.
struct SViewSettings {
    const IFormatter* formatter = &CFormatDummy::Get();

    // The 13 option bytes, in order.
    bool dateColumn = false;
    bool infoColumn = false;
    bool categoryColumn = false;
    bool versionColumn = true;
    bool categoryEditable = false;
    bool focusSupported = false;
    bool dependencies = false;
    bool cleanAndFormat = false;
    bool anyBankDrop = false;
    bool spare9 = false;
    bool spannedFiles = false;
    bool secondViewUpdates = false;
    bool substitution = false;

    // Words.
    wxString itemWord = L"sound";
    wxString itemWordAlt = L"sound";
    wxString itemWordPlural = L"sounds";

    // The 5 flag bytes, in order.
    bool categoryListOrder = false;
    bool deepDependencyCheck = false;
    bool duplicateCommand = false;
    bool transferCommands = true;
    bool duplicateNamesAllowed = true;
};

} // namespace Kestor::FileManager::View
