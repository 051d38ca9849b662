#include "kestor/featuresui/dialog_helpers.h"

#include <wx/app.h>
#include <wx/sizer.h>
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
    if (dialog.IsModal()) {
        dialog.EndModal(code);
        return;
    }
    dialog.SetReturnCode(code);
    dialog.Hide();
}

const wxColour& GetHeldItemColour()
{
    static const wxColour grey(128, 128, 128);
    return grey;
}

void FitTreeWidth(wxTreeCtrl& tree, int minimum, int maximum)
{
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
    const int width = std::clamp(widest + tree.FromDIP(24), minimum, std::max(minimum, maximum));
    tree.SetMinSize(wxSize(width, tree.GetMinSize().GetHeight()));
}

void Refit(wxDialog& dialog)
{
    dialog.Freeze();
    dialog.Layout();
    if (wxSizer* sizer = dialog.GetSizer())
        sizer->SetSizeHints(&dialog);
    dialog.Refresh();
    dialog.Thaw();
}

} // namespace Kestor::FileManager::Feature
