/*
 * Gives the dialogs their shared mechanics: finding a parent, ending in either display mode,
 * building the destination controls, sizing a tree and refitting after a change. Apart from one
 * constant colour the functions keep no state between calls. EndDialogWith does not destroy the
 * dialog, so the return code can still be read afterwards. The controls from MakeDestinationBox
 * belong to their window parent, while the returned sizer has to be added to the caller's own
 * layout.
 */
#include "kestor/featuresui/dialog_helpers.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>

namespace Kestor::FileManager::Feature {

wxWindow* GetDialogParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void EndDialogWith(wxDialog& dialog, int code)
{
    // EndModal is valid only while a modal loop runs, so a dialog shown any other way takes the
    // second path.
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}

SDestinationBox MakeDestinationBox(wxWindow* parent, int bankId, int border)
{
    SDestinationBox made;
    auto* destination = new wxStaticBoxSizer(wxHORIZONTAL, parent, "Destination");
    wxWindow* box = destination->GetStaticBox();
    // wxRB_GROUP starts the group and the next radio joins it by lacking the flag, which makes the
    // two exclude each other.
    made.add = new wxRadioButton(box, wxID_ANY, "Add to bank", wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                                 wxDefaultValidator, "radioButton");
    made.replace = new wxRadioButton(box, wxID_ANY, "Replace the entire contents of bank", wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "radioButton");
    made.bank = new wxComboBox(box, bankId, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY,
                               wxDefaultValidator, "comboBox");
    auto* spacer = new wxStaticText(box, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    auto* radios = new wxBoxSizer(wxVERTICAL);
    radios->Add(made.add, 0, wxALL, border);
    radios->Add(made.replace, 0, wxALL, border);
    auto* bank = new wxBoxSizer(wxVERTICAL);
    bank->Add(spacer, 0, wxALL, border);
    bank->Add(made.bank, 0, wxALL | wxALIGN_RIGHT, border);
    destination->Add(radios, 1, wxEXPAND);
    destination->Add(bank, 0, wxEXPAND);
    made.sizer = destination;
    return made;
}

const wxColour& GetHeldItemColour()
{
    static const wxColour grey(128, 128, 128);
    return grey;
}

void FitTreeWidth(wxTreeCtrl& tree, int minimum, int maximum)
{
    // Room for the icon and its gap. With an indent of 20, an allowance of 24 and a text of 100,
    // an item at depth 1 needs 2 * 20 + 24 + 100 = 164.
    const int image = tree.FromDIP(16) + tree.FromDIP(8);
    int widest = 0;
    const std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& item, int depth) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie)) {
            const int width = static_cast<int>(depth + 1) * static_cast<int>(tree.GetIndent()) + image +
                              tree.GetTextExtent(tree.GetItemText(child)).GetWidth();
            widest = std::max(widest, width);
            walk(child, depth + 1);
        }
    };
    if (tree.GetRootItem().IsOk())
        walk(tree.GetRootItem(), 0);
    // std::clamp requires low <= high, hence the inner max: if the bounds cross, the minimum wins.
    const int width = std::clamp(widest + tree.FromDIP(24), minimum, std::max(minimum, maximum));
    tree.SetMinSize(wxSize(width, tree.GetMinSize().GetHeight()));
}

void Refit(wxDialog& dialog)
{
    dialog.Freeze();
    dialog.Layout();
    // This also resizes the dialog to the sizer's minimum, so a size the user dragged is lost.
    if (wxSizer* sizer = dialog.GetSizer())
        sizer->SetSizeHints(&dialog);
    dialog.Refresh();
    dialog.Thaw();
}

} // namespace Kestor::FileManager::Feature
