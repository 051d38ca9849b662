#include "panel/import_windows.h"

#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace {

class CToolkitImportWindows : public IImportWindows {
public:
    bool ChooseFiles(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& wildcard,
                     bool multiple, wxArrayString& paths) override
    {
        long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
        if (multiple)
            style |= wxFD_MULTIPLE;
        wxFileDialog dialog(parent, message, folder, wxString(), wildcard, style, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK)
            return false;
        paths.clear();
        if (multiple)
            dialog.GetPaths(paths);
        else
            paths.Add(dialog.GetPath());
        return true;
    }

    bool ChooseFolder(wxWindow* parent, const wxString& message, const wxString& folder, wxString& path) override
    {
        wxDirDialog dialog(parent, message, folder, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = dialog.GetPath();
        return true;
    }

    int ShowModal(wxDialog& dialog) override { return dialog.ShowModal(); }

    void PopupMenu(wxWindow* window, wxMenu& menu) override { window->PopupMenu(&menu); }

    void DragFiles(wxWindow* source, wxFileDataObject& data) override
    {
        wxDropSource drag(data, source);
        drag.DoDragDrop(wxDrag_CopyOnly);
    }
};

CToolkitImportWindows g_toolkit;
IImportWindows* g_installed = nullptr;

} // namespace

IImportWindows& GetImportWindows()
{
    return g_installed ? *g_installed : g_toolkit;
}

IImportWindows* SetImportWindows(IImportWindows* windows)
{
    IImportWindows* previous = g_installed;
    g_installed = windows;
    return previous;
}
