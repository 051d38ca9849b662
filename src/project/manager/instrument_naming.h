// Unique names for instruments: a name is taken in a folder when a folder or
// a project file of that name exists there.
#pragma once

#include <wx/string.h>

class IGetGlobalName {
public:
    virtual bool Exists(const wxString& name) const = 0;
    virtual ~IGetGlobalName() = default;
};

class CCheckName : public IGetGlobalName {
public:
    CCheckName(const wxString& folder, const wxString& extension) : m_folder(folder), m_extension(extension)
    {
    }
    bool Exists(const wxString& name) const override;

private:
    wxString m_folder;
    wxString m_extension;
};

// The base when it is free, else the first free "base N" for N from 2 to 999;
// empty when all of them are taken.
wxString MakeUniqueName(const IGetGlobalName& test, const wxString& base);
