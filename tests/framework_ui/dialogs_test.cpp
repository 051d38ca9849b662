/*
 * Tests the message dialog, the file dialog with its filter, and the font helpers on real toolkit
 * windows, so a running wxApp is required. No test waits for a user: modal message dialogs are
 * driven by an action queued beforehand, and the file dialog by a subclass with scripted answers.
 * Layout checks read labels and rectangles back from the child windows, with limits passed through
 * ScaleInt so that they follow the screen's scale.
 */
#include "kestor/ui/art.h"
#include "kestor/ui/dlg_msg.h"
#include "kestor/ui/widgets.h"

#include "laid_out_label.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <fstream>
#include <map>

using Kestor::CDlgMsg;
using Kestor::Widget::CFileDialog;

namespace {

// Children are listed in the order they were created, so the result checks the order of the
// buttons as well as their texts.
std::vector<wxString> ButtonLabels(const CDlgMsg& dlg)
{
    std::vector<wxString> labels;
    for (wxWindow* child : dlg.GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child))
            labels.push_back(button->GetLabel());
    }
    return labels;
}

// Runs the dialog modally and, from inside its loop, does what the user would.
int RunModal(CDlgMsg& dlg, std::function<void()> action)
{
    // Queued first because ShowModal blocks; its event loop then runs the action. The action has
    // to end the dialog, or the call does not return.
    dlg.CallAfter(action);
    return dlg.ShowModal();
}

// Wrapping may turn a blank into a line break or put a break inside a long word, so both are
// removed before texts are compared. Other characters still count.
wxString WithoutBlanks(wxString text)
{
    text.Replace(" ", "");
    text.Replace("\n", "");
    return text;
}

} // namespace

TEST(DlgMsg, ButtonsIconsAndCloseResults)
{
    {
        CDlgMsg dlg(nullptr, "Plain", "Caption", 0);
        EXPECT_EQ((std::vector<wxString>{"OK"}), ButtonLabels(dlg));
        // Closing gives the result of the most cautious button present: Cancel if there is one,
        // otherwise No, and OK when it stands alone, as the blocks below show.
        EXPECT_EQ(wxID_OK, dlg.GetCloseResult());
        // Children are looked up by the toolkit's default control names, "staticBitmap" and
        // "staticText".
        EXPECT_EQ(nullptr, dlg.FindWindow("staticBitmap"));
        dlg.SetButtonText(CDlgMsg::BUTTON_CANCEL, "Nope"); // no such button: nothing
        EXPECT_EQ((std::vector<wxString>{"OK"}), ButtonLabels(dlg));
        EXPECT_EQ(wxID_OK, RunModal(dlg, [&] { dlg.Close(); }));
    }
    {
        CDlgMsg dlg(nullptr, "Question?", "Caption", wxYES_NO | wxCANCEL | wxICON_QUESTION);
        EXPECT_EQ((std::vector<wxString>{"Yes", "No", "Cancel"}), ButtonLabels(dlg));
        EXPECT_NE(nullptr, dlg.FindWindow("staticBitmap"));
        EXPECT_EQ(wxID_CANCEL, RunModal(dlg, [&] { dlg.Close(); }));
        // Only the text changes, not the result: the button now reading "Just Download" still ends
        // the dialog with wxID_NO. The same dialog is run modally a second time for this.
        dlg.SetButtonText(CDlgMsg::BUTTON_YES, "Substitute");
        dlg.SetButtonText(CDlgMsg::BUTTON_NO, "Just Download");
        EXPECT_EQ((std::vector<wxString>{"Substitute", "Just Download", "Cancel"}), ButtonLabels(dlg));
        EXPECT_EQ(wxID_NO, RunModal(dlg, [&] {
                      // The click is handed straight to the dialog with the button's ID, so
                      // neither mouse nor focus is involved.
                      wxCommandEvent click(wxEVT_BUTTON, CDlgMsg::ID_BUTTON_NO);
                      dlg.ProcessWindowEvent(click);
                  }));
    }
    {
        // Two icon flags at once must still give an icon, and without Cancel closing means No.
        CDlgMsg dlg(nullptr, "Yes or no", "Caption", wxYES_NO | wxICON_EXCLAMATION | wxICON_HAND);
        EXPECT_EQ(wxID_NO, dlg.GetCloseResult());
        EXPECT_EQ(wxID_NO, RunModal(dlg, [&] { dlg.Close(); }));
        auto* icon = dynamic_cast<wxStaticBitmap*>(dlg.FindWindow("staticBitmap"));
        ASSERT_NE(nullptr, icon);
    }
    {
        wxString message;
        for (int i = 0; i < 60; ++i)
            message += "word ";
        CDlgMsg dlg(nullptr, message, "Caption", wxOK | wxICON_INFORMATION);
        wxWindow* text = dlg.FindWindow("staticText");
        ASSERT_NE(nullptr, text);
        EXPECT_LE(text->GetSize().x, Kestor::Art::ScaleInt(350));
        EXPECT_GT(text->GetSize().y, text->GetCharHeight() * 2); // wrapped over several lines
    }
}

// A question that names a path shows its whole text at every length of the
// path: the label is as high as the lines the toolkit lays it out in, and
// the buttons come below them.
TEST(DlgMsg, TheWholeTextShowsAtEveryPathLength)
{
    wxString deep = "/home/someuser/Documents";
    for (int i = 0; deep.length() < 600; ++i)
        deep += wxString::Format("/Folder%d", i);
    // The paths go from one that is short to one of over 600 characters with many slashes to break
    // at. The last has 200 characters without a slash or blank, so a break has to fall inside a
    // name.
    const wxString paths[] = {
        "/tmp/Road Piano.vsmpproj",
        "/home/someuser/Documents/VeskSampleEditor3Projects/Road Piano.vsmpproj",
        "/home/someuser/Documents/VeskSampleEditor3Projects/Pianos/Recorded in the Hall/Road Piano.vsmpproj",
        deep + "/Road Piano.vsmpproj",
        "/media/someuser/" + wxString('x', 200) + "/Road Piano.vsmpproj",
    };
    for (const wxString& path : paths) {
        SCOPED_TRACE(path);
        const wxString message =
            wxString::Format("The project %s has changed.\n\nDo you want to save the changes?", path);
        CDlgMsg dlg(nullptr, message, "Save Changes", wxYES_NO | wxCANCEL | wxICON_QUESTION);
        // Shown without a modal loop, so the test itself can go on and measure the label.
        dlg.Show();
        auto* text = dynamic_cast<wxStaticText*>(dlg.FindWindow("staticText"));
        ASSERT_NE(nullptr, text);
        VeskTest::SLaidOut laidOut;
        ASSERT_TRUE(VeskTest::LaidOut(*text, laidOut));
        // If the text were higher than the space shown, its last lines, which hold the question,
        // would be cut off.
        EXPECT_LE(laidOut.text.y, laidOut.shown.y);
        EXPECT_LE(laidOut.text.x, laidOut.shown.x);
        EXPECT_LE(text->GetSize().x, Kestor::Art::ScaleInt(350));
        // Only line breaks were added to the text.
        EXPECT_EQ(WithoutBlanks(text->GetLabel()), WithoutBlanks(message));
        // The comparison above ignores line breaks, so the empty line before the question needs
        // its own check.
        EXPECT_TRUE(text->GetLabel().EndsWith("\n\nDo you want to save the changes?")) << text->GetLabel();
        // Both are children of the dialog, so their coordinates can be compared directly.
        EXPECT_GT(dlg.GetButton(CDlgMsg::BUTTON_YES)->GetPosition().y, text->GetRect().GetBottom());
        dlg.Hide();
    }
}

// A run of tabs counts as one column break however long it is: the rows use two, three or five
// tabs and still share one second column.
TEST(DlgMsg, TabbedLinesLineUpAsColumns)
{
    // Names of very different widths before the tabs; a plain paragraph
    // before the columns and empty lines between two lists.
    const wxString message = "Editor v1.00 build 7.\nMade by us.\n\nSupported:\n\n"
                             "- List A -\t\tMin OS\n I\t\t\t\t\t v1.00\n WWWWWWWWWWWW\t\t v2.50\n"
                             " Mid Name\t\t\t v0.90\n\n"
                             "- List B -\t\tMin OS\n Some Other Name\t\t v1.50\n";
    CDlgMsg dlg(nullptr, message, "About", wxOK | wxICON_INFORMATION);
    // The message is returned with its tabs, although the labels made from it contain none.
    EXPECT_EQ(dlg.GetMessage(), message);
    std::vector<wxStaticText*> texts;
    for (wxWindow* child : dlg.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text);
    ASSERT_FALSE(texts.empty());
    // The plain lines stay one wrapped text, first; no text shows a tab.
    EXPECT_EQ(texts.front(), dlg.FindWindow("staticText"));
    EXPECT_EQ(texts.front()->GetLabel(), "Editor v1.00 build 7.\nMade by us.\n\nSupported:");
    for (wxStaticText* text : texts)
        EXPECT_FALSE(text->GetLabel().Contains("\t")) << text->GetLabel();
    // Every cell after the tabs starts at one x, right of every cell before
    // them, on the line of its own first cell.
    std::map<int, wxRect> firstCells; // by line (y)
    std::vector<wxRect> secondCells;
    std::vector<wxString> seconds;
    // Starts at 1 because the first text is the plain paragraph.
    for (std::size_t i = 1; i < texts.size(); ++i) {
        wxStaticText* text = texts[i];
        const wxString label = text->GetLabel();
        // Cells are told apart by their text, so a name in the first column of the message must
        // not start with "v".
        if (label.StartsWith("v") || label == "Min OS") {
            secondCells.push_back(text->GetRect());
            seconds.push_back(label);
        } else {
            firstCells[text->GetPosition().y] = text->GetRect();
        }
    }
    EXPECT_EQ(seconds, (std::vector<wxString>{"Min OS", "v1.00", "v2.50", "v0.90", "Min OS", "v1.50"}));
    // The message has six tabbed lines. The map is keyed by y, so two cells on the same height
    // would make the count smaller.
    EXPECT_EQ(firstCells.size(), 6u);
    for (const wxRect& second : secondCells) {
        EXPECT_EQ(second.x, secondCells.front().x);
        // Both cells of a row must have exactly the same y.
        ASSERT_EQ(firstCells.count(second.y), 1u) << second.y;
        // Compared with the first cells of all rows, not just its own: the column has to clear the
        // widest name, the row of W, by more than the scaled 8 pixels, in both lists.
        for (const auto& [y, first] : firstCells)
            EXPECT_GT(second.x, first.GetRight() + Kestor::Art::ScaleInt(8));
    }
    // An empty line keeps a line's height between the lists.
    const int lineStep = secondCells[2].y - secondCells[1].y;
    EXPECT_GT(lineStep, 0);
    // Cells 3 and 4 are the end of the first list and the heading of the second, with the empty
    // line between them, so they are at least two line steps apart.
    EXPECT_GE(secondCells[4].y - secondCells[3].y, 2 * lineStep);
    // The first column keeps its leading blank, the later ones lose the
    // blanks beside the tabs.
    EXPECT_EQ(firstCells.begin()->second, texts[1]->GetRect());
    // Cells follow the paragraph row by row: 1 and 2 are the first heading, 3 and 4 the row below
    // it.
    EXPECT_EQ(texts[3]->GetLabel(), " I");
    EXPECT_EQ(texts[4]->GetLabel(), "v1.00");
}

TEST(FileDialogFilter, WildcardText)
{
    CFileDialogFilter none("Backup files", "");
    // Without an extension the description alone gives no wildcard.
    EXPECT_EQ("", none.GetWildcard());
    CFileDialogFilter two("Backup files", "abc");
    two.AddWildcard("def");
    // Differs from "abc" only in case, so it is not added again.
    two.AddWildcard("ABC");
    EXPECT_EQ("Backup files (*.abc;*.def)|*.abc;*.def", two.GetWildcard());
    // With no description the text starts at the bracket, without a leading blank.
    EXPECT_EQ("(*.vbp)|*.vbp", CFileDialogFilter("", "vbp").GetWildcard());
    CFileDialogFilter wav("Audio", "wav");
    wav.AddWildcard("WAV");
    EXPECT_EQ(1u, wav.GetExtensions().size());
    EXPECT_TRUE(wav.HasWildcard("Wav"));
}

TEST(FileDialog, SavePathRule)
{
    const CFileDialogFilter abc("Files", "abc");
    // Only saving appends the extension, and only if the name does not end in it already, whatever
    // its case: Song.ABC stays as it is. A different extension is kept and added to, so Song.txt
    // becomes Song.txt.abc.
    struct Case {
        const char* chosen;
        bool save;
        const char* result;
    } const cases[] = {
        {"/d/Song", true, "/d/Song.abc"},         {"/d/Song.ABC", true, "/d/Song.ABC"},
        {"/d/Song.txt", true, "/d/Song.txt.abc"}, {"/d/Song", false, "/d/Song"},
        {"/d/Song.txt", false, "/d/Song.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, CFileDialog::CorrectPath(c.chosen, abc, c.save)) << c.chosen;
    // A filter without extensions has nothing to append.
    EXPECT_EQ("/d/Song", CFileDialog::CorrectPath("/d/Song", CFileDialogFilter(), true));
    EXPECT_EQ("Song.abc", CFileDialog::DefaultFile("/elsewhere/Song.abc"));
    EXPECT_EQ("", CFileDialog::DefaultFile(""));
}

namespace {

// A save dialog whose user picks the given names in turn and answers the
// overwrite question as told.
class CScriptedDialog : public CFileDialog {
public:
    CScriptedDialog(const CFileDialogFilter& filter, std::vector<wxString> picks, bool replace)
        : CFileDialog(nullptr, "Save", "/tmp", "", filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
          m_picks(std::move(picks)), m_replace(replace)
    {
    }
    // The paths the overwrite question was asked about, in order.
    std::vector<wxString> asked;
    int runs = 0;

protected:
    int RunDialog() override
    {
        // Once the picks are used up the user cancels, so a dialog that is shown again after each
        // refusal comes to an end.
        if (runs >= static_cast<int>(m_picks.size()))
            return wxID_CANCEL;
        m_current = m_picks[runs++];
        return wxID_OK;
    }
    // The path as picked; ShowModal of the base class completes it with the extension.
    wxString GetChosenPath() const override { return m_current; }
    bool ConfirmOverwrite(const wxString& path) override
    {
        asked.push_back(path);
        return m_replace;
    }

private:
    std::vector<wxString> m_picks;
    bool m_replace;
    wxString m_current;
};

} // namespace

TEST(FileDialog, AppendedExtensionAsksBeforeOverwritingExistingTarget)
{
    VeskTest::CScratchDir scratch;
    // The temporary stream is closed at the end of this statement, so the file exists before a
    // dialog looks for it.
    std::ofstream(scratch / "Song.abc") << "old";
    const wxString base = wxString((scratch / "Song").string());
    const CFileDialogFilter filter("Files", "abc");

    // The first pick becomes Song.abc, which exists, so the question is asked and refused. The
    // second becomes Song2.abc, which does not exist, and is accepted without a question.
    CScriptedDialog refuse(filter, {base, base + "2"}, false);
    EXPECT_EQ(wxID_OK, refuse.ShowModal());
    EXPECT_EQ((std::vector<wxString>{base + ".abc"}), refuse.asked);
    EXPECT_EQ(2, refuse.runs); // shown again after the refusal
    EXPECT_EQ(base + "2.abc", refuse.GetPath());

    CScriptedDialog agree(filter, {base}, true);
    EXPECT_EQ(wxID_OK, agree.ShowModal());
    EXPECT_EQ(1u, agree.asked.size());
    EXPECT_EQ(base + ".abc", agree.GetPath());

    // A name that keeps its extension was checked by the toolkit already.
    CScriptedDialog kept(filter, {base + ".abc"}, false);
    EXPECT_EQ(wxID_OK, kept.ShowModal());
    EXPECT_TRUE(kept.asked.empty());

    // Never shown; it only checks that the filter's text reaches the toolkit's dialog.
    CFileDialog real(nullptr, "Open", "/tmp", "", filter, wxFD_OPEN);
    EXPECT_EQ("Files (*.abc)|*.abc", real.GetWildcard());
}

TEST(Widgets, StaticTextAndFonts)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "fonts");
    auto* text = new Kestor::Widget::CStaticText(frame, wxID_ANY, "Label");
    EXPECT_EQ("staticText", text->GetName());
    // The toolkit's class registry knows the class by its bare name, without the namespace.
    EXPECT_TRUE(wxClassInfo::FindClass("CStaticText"));
    wxFont font = text->GetFont();
    // Starts from a fixed size and weight, so the results do not depend on the system font: 9 - 2
    // = 7.
    font.SetPointSize(9);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    text->SetFont(font);
    Kestor::Widget::AddFontSize(text, -2);
    EXPECT_EQ(7, text->GetFont().GetPointSize());
    Kestor::Widget::SetFontBold(text, false);
    EXPECT_EQ(400, text->GetFont().GetNumericWeight());
    Kestor::Widget::SetFontBold(text, true);
    EXPECT_EQ(700, text->GetFont().GetNumericWeight());
    // Destroy only marks a top-level window for deletion; the idle pass deletes it, and the label
    // with it.
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
