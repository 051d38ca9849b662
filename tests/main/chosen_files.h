// The import's file chooser for tests that import through the real frame:
// it takes the next list of paths (none left: the user cancelled); nothing
// else of the import windows is needed.
#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "panel/import_windows.h"

namespace FrameTest {

class CChosenFiles : public IImportWindows {
public:
    CChosenFiles() : m_previous(SetImportWindows(this)) {}
    ~CChosenFiles() override { SetImportWindows(m_previous); }
    CChosenFiles(const CChosenFiles&) = delete;
    CChosenFiles& operator=(const CChosenFiles&) = delete;
    bool ChooseFiles(wxWindow*, const wxString&, const wxString&, const wxString&, bool,
                     wxArrayString& paths) override
    {
        if (files.empty())
            return false;
        for (const wxString& path : files.front())
            paths.Add(path);
        files.pop_front();
        return true;
    }
    bool ChooseFolder(wxWindow*, const wxString&, const wxString&, wxString&) override { return false; }
    int ShowModal(wxDialog&) override { return wxID_CANCEL; }
    void DragFiles(wxWindow*, wxFileDataObject&) override {}

    std::deque<std::vector<wxString>> files;

private:
    IImportWindows* m_previous;
};

} // namespace FrameTest
