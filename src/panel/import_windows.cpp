/*
 * Answers the import windows' requests for choosers, modal runs and outgoing drags through one
 * replaceable object. Each request goes to the installed implementation, or to a built-in one
 * while none is installed. The built-in one asks for the shell's user interface at each call and
 * keeps no pointer to it. Without one, choosers and dialogs end as if cancelled, while a drag runs
 * on the toolkit alone.
 */
#include "panel/import_windows.h"

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/window.h>

#include "import/import_messages.h"
#include "project/manager/shell_hooks.h"

namespace {

// The choosers and modal runs of the shell's user interface (the program's
// own dialogs; a shell without windows cancels them) and the toolkit's drags.
class CShellImportWindows : public IImportWindows {
public:
    bool ChooseFiles(wxWindow*, const wxString& message, const wxString& folder, const wxString& wildcard,
                     bool multiple, wxArrayString& paths) override
    {
        IProjectUI* ui = ShellUI();
        if (!ui)
            return false;
        SFileDialogRequest request;
        request.caption = message;
        request.folder = folder;
        request.wildcard = wildcard;
        request.mustExist = true;
        // Cleared only once there is an interface to ask; without one the caller's list stays as
        // it was.
        paths.clear();
        if (multiple)
            return ui->ChooseFilesToOpen(request, paths);
        wxString path;
        if (!ui->ChooseFileToOpen(request, path))
            return false;
        paths.Add(path);
        return true;
    }

    bool ChooseFolder(wxWindow*, const wxString& message, const wxString& folder, wxString& path) override
    {
        IProjectUI* ui = ShellUI();
        return ui && ui->ChooseFolder(message, folder, path);
    }

    int ShowModal(wxDialog& dialog) override
    {
        IProjectUI* ui = ShellUI();
        return ui ? ui->RunModal(dialog) : wxID_CANCEL;
    }

    void DragFiles(wxWindow* source, wxFileDataObject& data) override
    {
        wxDropSource drag(data, source);
        drag.DoDragDrop(wxDrag_CopyOnly);
    }

private:
    static IProjectUI* ShellUI() { return GetImportUI(); }
};

CShellImportWindows g_shell;
IImportWindows* g_installed = nullptr;

} // namespace

IImportWindows& GetImportWindows()
{
    return g_installed ? *g_installed : g_shell;
}

IImportWindows* SetImportWindows(IImportWindows* windows)
{
    // Only the pointer is kept and nothing is deleted here, so the installer keeps its object
    // alive until it puts the returned one back.
    IImportWindows* previous = g_installed;
    g_installed = windows;
    return previous;
}
