// The modal parts of the import windows (the import page, its list of audio
// files and the manual import dialog): file and folder choosers, modal
// dialogs and dragging files out. The program uses the toolkit's own; tests
// install scripted ones, so that nothing waits for a person. GUI thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxDialog;
class wxFileDataObject;
class wxWindow;

class IImportWindows {
public:
    virtual ~IImportWindows() = default;
    // An open dialog for existing files (several when multiple), named
    // "filedlg"; false when the user cancelled.
    virtual bool ChooseFiles(wxWindow* parent, const wxString& message, const wxString& folder,
                             const wxString& wildcard, bool multiple, wxArrayString& paths) = 0;
    // A folder chooser; false when the user cancelled.
    virtual bool ChooseFolder(wxWindow* parent, const wxString& message, const wxString& folder,
                              wxString& path) = 0;
    // Runs the dialog modally (the rest of the program disabled); its answer.
    virtual int ShowModal(wxDialog& dialog) = 0;
    // Drags the files out of the window (copy only) until the drag ends.
    virtual void DragFiles(wxWindow* source, wxFileDataObject& data) = 0;
};

// The installed windows, else the shell's.
IImportWindows& GetImportWindows();
// Installs scripted windows (null: back to the toolkit's); returns the previous ones.
IImportWindows* SetImportWindows(IImportWindows* windows);
