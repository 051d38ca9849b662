// The rename dialog on its own: the text it starts with, the characters it
// admits, the category choice, and OK only for names the instrument takes.
#include "kestor/filemanagerview/dlg_rename.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

using namespace Kestor::FileManager::View;
using Kestor::FileManager::SFileLocation;

// Knows one name, at one location.
class COneName : public IDlgRename {
public:
    std::uint32_t Rename(const SFileLocation&, const wxString& name) override
    {
        taken = name;
        return 0;
    }
    bool IsNameTaken(const SFileLocation& location, const wxString& name) override
    {
        return name == taken && location != at;
    }
    wxString taken = "Warm Pad";
    SFileLocation at{1, 0, 3};
};

TEST(RenameDialog, StartsWithTheNameBeforeItsBracket)
{
    const struct {
        const char* name;
        int maxLength;
        const char* text;
    } cases[] = {
        {"Warm Pad (soft)", 16, "Warm Pad"},
        {"Strings Ensemble (2)", 16, "Strings Ensemble"}, // the bracket lies beyond the length
        {"Choir  (x)", 16, "Choir"},
        {"Long Name Without Bracket", 9, "Long Name"},
        {"Bell", 0, "Bell"}, // no length known: nothing is cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDlgRename::InitialText(c.name, c.maxLength), c.text);
    }
}

TEST(RenameDialog, AdmitsOnlyTheInstrumentsCharactersAndNamesNotInUse)
{
    COneName lookup;
    CDlgRename::SOptions options(lookup, CDlgRename::FLAG_NAME | CDlgRename::FLAG_UNIQUE, 16);
    const SFileLocation location(1, 0, 5);
    CDlgRename dialog(options, location, "Glass Pad", 0);
    EXPECT_EQ(dialog.GetTitle(), "Rename");
    EXPECT_EQ(dialog.GetNameField()->GetValue(), "Glass Pad");
    EXPECT_TRUE(dialog.IsOkEnabled());
    EXPECT_FALSE(dialog.GetMessageText()->IsShown());
    EXPECT_FALSE(dialog.GetCategoryChoice()->IsShown());

    // Typed characters outside the set are refused by the field's validator.
    auto* validator = dynamic_cast<wxTextValidator*>(dialog.GetNameField()->GetValidator());
    ASSERT_NE(validator, nullptr);
    EXPECT_TRUE(validator->IsValid("Glass Pad-2").empty());
    EXPECT_FALSE(validator->IsValid("Glass/Pad").empty());
    EXPECT_FALSE(validator->IsValid(wxString::FromUTF8("Caf\xc3\xa9")).empty());

    const struct {
        const char* name;
        bool ok;
        const char* message; // empty: none shown
    } cases[] = {
        {"", false, ""},
        {"Warm Pad", false, "The name is already in use, please choose another name."},
        {"Warm Pad 2", true, ""},
        {"Pad;Drop", false, "The name may only contain letters, digits, blanks and hyphens."},
        {"  ", false, "Please enter a name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.GetNameField()->ChangeValue(c.name);
        dialog.CheckInput();
        EXPECT_EQ(dialog.IsOkEnabled(), c.ok);
        EXPECT_EQ(dialog.GetMessageText()->IsShown() ? dialog.GetMessageText()->GetLabel() : wxString(), c.message);
    }
    // The field holds at most the partition's longest name; the rule says why.
    EXPECT_EQ(CDlgRename::CheckName("A Very Long Name Indeed", 16), "The name may be at most 16 characters long.");
    EXPECT_EQ(CDlgRename::CheckName("A Very Long Name Indeed", 0), "");
    // The file's own name at its own location is no clash.
    lookup.at = location;
    dialog.GetNameField()->SetValue("Warm Pad");
    EXPECT_TRUE(dialog.IsOkEnabled());
    // Without the unique flag any name of the set is taken, even one in use.
    CDlgRename::SOptions free(lookup, CDlgRename::FLAG_NAME, 16);
    lookup.at = SFileLocation();
    CDlgRename other(free, location, "Warm Pad", 0);
    EXPECT_TRUE(other.IsOkEnabled());
}

TEST(RenameDialog, OffersTheCategories)
{
    COneName lookup;
    const std::vector<std::int32_t> ids = {3, 65536, 196608};
    const std::vector<wxString> names = {"Acoustic", "Bass", "Pad"};
    CDlgRename::SOptions options(lookup, CDlgRename::FLAG_NAME | CDlgRename::FLAG_CATEGORY, 16);
    options.categoryIds = &ids;
    options.categoryNames = &names;
    CDlgRename dialog(options, SFileLocation(1, 0, 0), "Glass Pad", 65536);
    ASSERT_TRUE(dialog.GetCategoryChoice()->IsShown());
    EXPECT_EQ(dialog.GetCategoryChoice()->GetCount(), 3u);
    EXPECT_EQ(dialog.GetCategoryChoice()->GetSelection(), 1);
    EXPECT_EQ(dialog.GetCategory(), 65536);
    dialog.GetCategoryChoice()->SetSelection(2);
    EXPECT_EQ(dialog.GetCategory(), 196608);
    // The dialog without categories is narrower.
    CDlgRename::SOptions plain(lookup, CDlgRename::FLAG_NAME, 16);
    CDlgRename narrow(plain, SFileLocation(1, 0, 0), "Glass Pad", 0);
    EXPECT_LT(narrow.GetSize().x, dialog.GetSize().x);
    // A category that is not listed: nothing chosen, the first listed id answers.
    CDlgRename unknown(options, SFileLocation(1, 0, 0), "Glass Pad", 42);
    EXPECT_EQ(unknown.GetCategoryChoice()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(unknown.GetCategory(), 3);
}

} // namespace
