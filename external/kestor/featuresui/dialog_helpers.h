// Small pieces the feature dialogs share.
#pragma once

#include <wx/dialog.h>

class wxComboBox;
class wxRadioButton;
class wxSizer;
class wxTreeCtrl;

namespace Kestor::FileManager::Feature {

// The application's top window, the parent of the feature dialogs (null
// when there is none).
wxWindow* GetDialogParent();
// Ends the dialog with the code: the modal loop when it runs one, else the
// dialog is hidden with the code as its return code (a dialog shown through
// the views' modal seam).
void EndDialogWith(wxDialog& dialog, int code);
// The "Destination" box of the download dialogs: "Add to bank" and "Replace
// the entire contents of bank" beside the bank choice (read-only, id given)
// under an empty line.
struct SDestinationBox {
    wxSizer* sizer = nullptr;
    wxRadioButton* add = nullptr;
    wxRadioButton* replace = nullptr;
    wxComboBox* bank = nullptr;
};
SDestinationBox MakeDestinationBox(wxWindow* parent, int bankId, int border);

// The text colour of tree items the instrument already holds.
const wxColour& GetHeldItemColour();
// Gives the tree a minimum width that shows its longest item (at least
// `minimum`, at most `maximum` pixels wide).
void FitTreeWidth(wxTreeCtrl& tree, int minimum, int maximum);
// Lays the dialog out again and fits it to its sizer without flicker.
void Refit(wxDialog& dialog);

} // namespace Kestor::FileManager::Feature
