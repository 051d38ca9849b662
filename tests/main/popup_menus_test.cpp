// The pop-up menus of the program, opened in the real main window and its
// configuration dialog as a user opens them (clicks and right clicks of the
// test's own display) and handed to the test instead of shown: no item of
// any of them carries one of the toolkit's stock ids, whose shortcuts the
// desktop draws beside the item ("VSMP 4  Ctrl+O") and whose commands the
// window has; and an item chosen from a combo's list changes that combo and
// no other.
#include "frame_fixture.h"

#include <wx/listctrl.h>
#include <wx/menu.h>

#include <map>
#include <string>

#include "display_input.h"
#include "file_history.h"
#include "kestor/audio/audio_backend.h"
#include "kestor/ui/widgets.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard_clicks.h"
#include "main_frame.h"
#include "notebook.h"
#include "panel/audio_file_list.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"
#include "panel/pnl_config_dialog.h"
#include "project/project.h"
#include "tab/tab_import.h"
#include "tab/tab_simple.h"
#include "widgets/check_combo_slider.h"
#include "widgets/spin_ctrl_custom.h"

namespace FrameTest {
namespace {

struct SMenuItem {
    int id;
    wxString label;
};

// The items of a menu and of its submenus, separators left out.
void CollectItems(const wxMenu& menu, std::vector<SMenuItem>& items)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        items.push_back({item->GetId(), item->GetItemLabelText()});
        if (const wxMenu* sub = item->GetSubMenu())
            CollectItems(*sub, items);
    }
}

bool IsStockId(int id)
{
    return id >= wxID_LOWEST && id <= wxID_HIGHEST;
}

// Every combo of the window and its descendants.
void CollectCombos(wxWindow& window, std::vector<CCombo*>& combos)
{
    if (auto* combo = dynamic_cast<CCombo*>(&window))
        combos.push_back(combo);
    for (wxWindow* child : window.GetChildren())
        CollectCombos(*child, combos);
}

std::map<CCombo*, wxString> ShownTexts(wxWindow& window)
{
    std::vector<CCombo*> combos;
    CollectCombos(window, combos);
    std::map<CCombo*, wxString> shown;
    for (CCombo* combo : combos)
        shown[combo] = combo->GetShownText();
    return shown;
}

wxPoint Centre(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    return wxPoint(size.x / 2, size.y / 2);
}

class PopupMenus : public CFrameTest {
protected:
    PopupMenus() { AddMoreCards(); }
    void SetUp() override
    {
        CFrameTest::SetUp();
        // As the program's start-up installs it.
        CTabSimple::SetRecentProjectsSource([]() -> const wxMenu* {
            CFileHistory* history = CFileHistory::Get();
            return history ? history->GetMenu() : nullptr;
        });
        // An opened project, so the open button lists a recent one, with two samples.
        m_ui.files = {WriteProject("Piano")};
        Send(CMainFrame::ID_OPEN);
        ASSERT_EQ(CFileHistory::Get()->GetCount(), 1u);
        AddTones({60, 64});
        Project().RefreshAll();
        Settle();
        m_page = SimplePage();
        ASSERT_NE(m_page, nullptr);
        ASSERT_TRUE(ShowForInput());
        Kestor::Widget::SetPopupMenuHook([this](wxWindow& window, wxMenu& menu) {
            std::vector<SMenuItem> items;
            CollectItems(menu, items);
            m_shown.push_back({&window, items});
            if (m_choose)
                m_choose(window, menu);
        });
    }
    void TearDown() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        CTabSimple::SetRecentProjectsSource(nullptr);
        CFrameTest::TearDown();
    }
    wxWindow* Control(const char* id) const { return m_page->wxWindow::FindWindow(XRCID(id)); }
    // A click on the window that opens a menu; whether one opened.
    bool OpensMenu(wxWindow* window, const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
    {
        if (!window)
            return false;
        const size_t before = m_shown.size();
        return ClickAt(
            *window, at, [&] { return m_shown.size() > before; }, button);
    }
    bool OpensMenu(const char* id, int button = wxMOUSE_BTN_LEFT)
    {
        wxWindow* window = Control(id);
        return window && OpensMenu(window, Centre(*window), button);
    }
    CPnlWavePlot& SimplePlot() const { return *m_page->GetGraph(0)->GetPlot(); }
    static wxPoint AtSample(CPnlWavePlot& plot, int sample)
    {
        return wxPoint(plot.SampleToX(sample), plot.GetChannelRect(0).y + 40);
    }
    // A Shift+drag over the waveform draws a selection.
    bool DrawsSelection(int from, int to)
    {
        CPnlWavePlot& plot = SimplePlot();
        const size_t before = m_shown.size();
        wxUIActionSimulator input;
        PointAt(plot, AtSample(plot, from));
        input.KeyDown(WXK_SHIFT);
        input.MouseDown();
        PointAt(plot, AtSample(plot, (from + to) / 2));
        PointAt(plot, AtSample(plot, to));
        input.MouseUp();
        input.KeyUp(WXK_SHIFT);
        return WaitFor([&] { return m_shown.size() > before; });
    }
    CPnlKeyboard& Keyboard() const { return *dynamic_cast<CPnlKeyboard*>(Control("ID_CPNLKEYBOARD")); }
    // Chooses the item at the position of the next combo list shown, as the
    // toolkit delivers the choice (to the window the menu pops up over).
    void ChooseNext(int position)
    {
        m_choose = [this, position](wxWindow& window, wxMenu& menu) {
            m_choose = nullptr;
            wxMenuItem* item = menu.FindItemByPosition(static_cast<size_t>(position));
            ASSERT_NE(item, nullptr);
            wxCommandEvent chosen(wxEVT_MENU, item->GetId());
            chosen.SetEventObject(&menu);
            window.HandleWindowEvent(chosen);
        };
    }
    // Chooses another item of the combo from its list; what every combo of
    // the window shows before and after, and whether the choice arrived.
    bool Choose(CCombo& combo, wxWindow& window, std::map<CCombo*, wxString>& before,
                std::map<CCombo*, wxString>& after, wxString& chosen)
    {
        EXPECT_GE(combo.GetCount(), 2);
        const int position = (combo.GetSelection() + 1) % std::max(combo.GetCount(), 1);
        chosen = combo.GetStrings()[static_cast<size_t>(position)];
        before = ShownTexts(window);
        ChooseNext(position);
        const bool arrived = ClickAt(combo, Centre(combo), [&] { return combo.GetShownText() == chosen; });
        m_choose = nullptr;
        VeskTest::PumpPendingEvents();
        after = ShownTexts(window);
        return arrived;
    }

    struct SShown {
        wxWindow* window;
        std::vector<SMenuItem> items;
    };
    std::vector<SShown> m_shown;
    std::function<void(wxWindow&, wxMenu&)> m_choose;
    CTabSimple* m_page = nullptr;
};

} // namespace

TEST_F(PopupMenus, NoItemOfAnyPopUpMenuCarriesOneOfTheToolkitsStockIds)
{
    const struct {
        const char* name;
        std::function<bool()> open;
    } kOpeners[] = {
        {"category list", [&] { return OpensMenu("ID_COMBO_CATEGORY"); }},
        {"audio file list", [&] { return OpensMenu("ID_COMBO_WAVFILE"); }},
        {"open button's recent projects", [&] { return OpensMenu("ID_BITMAP_BUTTON_OPEN_DROPDOWN"); }},
        {"save button's menu", [&] { return OpensMenu("ID_BITMAP_BUTTON_SAVE_DROPDOWN"); }},
        {"import button's menu", [&] { return OpensMenu("ID_BITMAP_BUTTON_IMPORT_DROPDOWN"); }},
        {"tools button's menu", [&] { return OpensMenu("ID_BITMAP_BUTTON_TOOLS_DROPDOWN"); }},
        {"help button's menu", [&] { return OpensMenu("ID_BITMAP_BUTTON_HELP_DROPDOWN"); }},
        {"waveform's menu",
         [&] { return OpensMenu(&SimplePlot(), AtSample(SimplePlot(), 7000), wxMOUSE_BTN_RIGHT); }},
        {"drawn selection's menu", [&] { return DrawsSelection(2000, 9000); }},
        {"sample button's menu",
         [&] { return OpensMenu(&Keyboard(), SampleButtonPoint(Keyboard()), wxMOUSE_BTN_RIGHT); }},
        {"key's menu",
         [&] {
             return OpensMenu(&Keyboard(), VeskTest::WhiteKeyPoint(Keyboard().GetGeometry(), 72),
                              wxMOUSE_BTN_RIGHT);
         }},
        {"spin control's menu",
         [&] {
             auto* spin = dynamic_cast<CSpinCtrlCustom*>(Control("ID_SPIN_ROOT_KEY"));
             return spin &&
                    OpensMenu(spin->GetValueSegment(), Centre(*spin->GetValueSegment()), wxMOUSE_BTN_RIGHT);
         }},
    };
    // The items of the menus shown that carry a stock id, by label and id.
    auto check = [&](const std::string& name) {
        ASSERT_FALSE(m_shown.empty()) << name;
        for (const SShown& shown : m_shown) {
            EXPECT_FALSE(shown.items.empty()) << name;
            std::vector<std::string> stock;
            for (const SMenuItem& item : shown.items)
                if (IsStockId(item.id))
                    stock.push_back(item.label.utf8_string() + " " + std::to_string(item.id));
            EXPECT_EQ(stock, std::vector<std::string>()) << name;
        }
    };
    for (const auto& opener : kOpeners) {
        m_shown.clear();
        EXPECT_TRUE(opener.open()) << opener.name << " opened no menu";
        check(opener.name);
    }

    // Every list of the configuration dialog.
    EXPECT_NE(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                  for (CCombo* combo : {dialog.GetApiCombo(), dialog.GetOutputCombo(), dialog.GetInputCombo(),
                                        dialog.GetCodecCombo()}) {
                      m_shown.clear();
                      EXPECT_TRUE(OpensMenu(combo, Centre(*combo))) << combo->GetShownText();
                      check("configuration list showing " + combo->GetShownText().utf8_string());
                  }
              }),
              -1);

    // The import page's waveform and list of audio files.
    Frame().GetView()->SetExpertMode(true);
    Frame().GetView()->GetNotebook()->SelectPageById(CTabBase::kPageImport);
    auto* import = dynamic_cast<CTabImport*>(Frame().GetView()->GetPage(CTabBase::kPageImport));
    ASSERT_NE(import, nullptr);
    CPnlWavePlot& importPlot = *import->GetGraph()->GetPlot();
    CAudioFileList& files = *import->GetFileList();
    ASSERT_TRUE(WaitFor([&] { return importPlot.IsShownOnScreen() && files.GetItemCount() > 0; }));
    wxRect row;
    ASSERT_TRUE(files.GetItemRect(0, row));
    m_shown.clear();
    EXPECT_TRUE(OpensMenu(&files, wxPoint(row.x + 20, row.y + row.height / 2), wxMOUSE_BTN_RIGHT));
    check("import page's audio files");
    m_shown.clear();
    EXPECT_TRUE(OpensMenu(&importPlot, AtSample(importPlot, 7000), wxMOUSE_BTN_RIGHT));
    check("import page's waveform");
    Frame().GetView()->SetExpertMode(false);
}

TEST_F(PopupMenus, AnItemChosenFromAComboChangesThatComboOnly)
{
    std::map<CCombo*, wxString> before, after;
    wxString chosen;
    // The main window's lists.
    for (const char* id : {"ID_COMBO_CATEGORY", "ID_COMBO_WAVFILE"}) {
        SCOPED_TRACE(id);
        auto* combo = dynamic_cast<CCombo*>(Control(id));
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(Choose(*combo, Frame(), before, after, chosen));
        for (const auto& [other, text] : before)
            EXPECT_EQ(after[other], other == combo ? chosen : text) << other->GetName();
    }

    // The configuration dialog's: another sound system fills both device
    // lists anew; every other list changes itself only.
    EXPECT_NE(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                  const struct {
                      CCombo* combo;
                      std::vector<CCombo*> refilled;
                  } kLists[] = {
                      {dialog.GetOutputCombo(), {}},
                      {dialog.GetInputCombo(), {}},
                      {dialog.GetCodecCombo(), {}},
                      {dialog.GetApiCombo(), {dialog.GetOutputCombo(), dialog.GetInputCombo()}},
                  };
                  for (const auto& list : kLists) {
                      SCOPED_TRACE(list.combo->GetName().utf8_str());
                      EXPECT_TRUE(Choose(*list.combo, dialog, before, after, chosen));
                      for (const auto& [other, text] : before) {
                          if (other == list.combo)
                              EXPECT_EQ(after[other], chosen);
                          else if (std::find(list.refilled.begin(), list.refilled.end(), other) ==
                                   list.refilled.end())
                              EXPECT_EQ(after[other], text) << other->GetName();
                      }
                  }
                  EXPECT_EQ(dialog.GetApiCombo()->GetShownText(), "JACK");
                  EXPECT_EQ(dialog.GetOutputCombo()->GetShownText(), "system");
              }),
              -1);
}

} // namespace FrameTest
