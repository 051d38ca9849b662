// The layout sets compiled into the program: registered under their memory
// names, loaded in the start-up order, and each builds its root with its
// controls.
#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "layouts.h"
#include "test_support.h"
#include "widgets/button.h"
#include "widgets/spin_ctrl_custom.h"

namespace {

// The sets written so far; a set that joins the program is added here.
const std::vector<wxString> kBuiltSets = {"resVSPnlGraphXAxisManager", "resVSPnlGraphYAxisManager",
                                          "resVSEncodeView",           "resVSEqView",
                                          "resVSMapView",              "resVSWaveViewStart",
                                          "resVSWaveViewStart2nd",     "resVSWaveViewLoop",
                                          "resVSPnlSampLibStyle",      "respnlSynth",
                                          "resVSGlobalProgress",       "resVSPnlWaveGraph",
                                          "resVSView",                 "resVSPnlAudioDialog",
                                          "resVSPnlConfigDialog",      "resVSPnlMultiSample",
                                          "resVSPnlSmartImport",       "resVSTopPanel",
                                          "resVSPnlUSBDeviceList",     "resVSImportView",
                                          "resVSSimple",               "resMainFrame"};

// Returns the bytes held under a name in the memory file system, or an empty string when the name
// can't be opened. Callers compare the start or contents of the result, so a missing file shows up
// as a failed expectation and not as a crash.
wxString ReadMemoryFile(const wxString& name)
{
    wxFileSystem fs;
    // OpenFile hands ownership of the file object to the caller. The stream fetched from it below
    // belongs to that object, so the file has to stay alive until reading ends.
    std::unique_ptr<wxFSFile> file(fs.OpenFile("memory:" + name));
    if (!file)
        return wxString();
    wxInputStream* in = file->GetStream();
    std::string bytes;
    char buffer[4096];
    // Progress is judged by LastRead, not by the stream state, so a short final block is still
    // appended. A 5000-byte file gives 4096, then 904, then 0, which ends the loop.
    while (in->Read(buffer, sizeof buffer).LastRead() > 0)
        bytes.append(buffer, in->LastRead());
    // Each byte becomes one character without decoding, so the read can't fail on encoding,
    // whichever one the document declares. That suffices for the ASCII fragments the tests look
    // for.
    return wxString::From8BitData(bytes.data(), bytes.size());
}

TEST(Layouts, EveryBuiltSetIsCompiledInAndLoadsInTheStartupOrder)
{
    for (const wxString& name : kBuiltSets)
        EXPECT_TRUE(Layouts::FindCompiledSet(name)) << "missing layout set " << name;
    const auto& order = Layouts::kStartupOrder;
    // Gives a set's position in the start-up order. A name that isn't listed yields the length of
    // the order, which is larger than any real position.
    auto rank = [&](const wxString& name) {
        return std::find_if(std::begin(order), std::end(order), [&](const char* n) { return name == n; }) -
               std::begin(order);
    };
    // Walks the compiled table itself rather than kBuiltSets, so a set that is compiled in but
    // absent from that list is checked as well.
    for (int i = 0; i < Layouts::kCompiledSetCount; ++i) {
        const wxString name = Layouts::kCompiledSets[i].name;
        const bool never = std::any_of(std::begin(Layouts::kNeverLoaded), std::end(Layouts::kNeverLoaded),
                                       [&](const char* n) { return name == n; });
        // A compiled set must either be on the exempt list or have a place in the start-up order.
        // With 22 names in the order, an unlisted one ranks 22 and fails the comparison.
        EXPECT_TRUE(never || rank(name) < 22) << name << " is loaded by nobody";
    }
    // kBuiltSets holds 22 names, so the expected number of missing sets is 22 - 22 = 0. The
    // literal here and the one in the rank check have to change together when the start-up order
    // grows or shrinks.
    EXPECT_EQ(Layouts::MissingStartupSets().size(), 22u - kBuiltSets.size());

    const std::vector<wxString> loaded = Layouts::StartupSets();
    // A fatal check, because front() and back() below need a list that isn't empty.
    ASSERT_EQ(loaded.size(), kBuiltSets.size());
    // Neighbours are compared with a strict less-than, so a set returned twice fails just as one
    // out of order does: equal ranks are not less.
    for (size_t i = 1; i < loaded.size(); ++i)
        EXPECT_LT(rank(loaded[i - 1]), rank(loaded[i]));
    EXPECT_EQ(loaded.front(), "resVSPnlGraphXAxisManager");
    EXPECT_EQ(loaded.back(), "resMainFrame");
}

TEST(Layouts, FilesAreInTheMemoryFileSystemUnderTheirNamesAndTheProbeIsGone)
{
    for (const wxString& name : kBuiltSets) {
        const Layouts::SCompiledSet* set = Layouts::FindCompiledSet(name);
        // Has to stop the test here, since the set's document name is read through this pointer on
        // the next line.
        ASSERT_TRUE(set);
        const wxString document = ReadMemoryFile(Layouts::MemoryName(name, set->document));
        // One set's document declares windows-1252 and the rest declare UTF-8. The declaration
        // must be the very first text, so even a leading blank or byte order mark would fail the
        // check.
        const bool legacy = name == "resVSPnlUSBDeviceList";
        EXPECT_TRUE(document.StartsWith(legacy ? "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                                               : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
            << name;
        EXPECT_TRUE(document.Contains("version=\"2.3.0.1\"")) << name;
    }
    // The progress strip's images sit beside its document, and the document
    // names them by the same prefix.
    const wxString progress =
        ReadMemoryFile(Layouts::MemoryName("resVSGlobalProgress", "global_progress.xrc"));
    // Each image is checked from both sides: the file must open and start with the XPM marker, and
    // the document must contain the name it is stored under, for example
    // resVSGlobalProgress.cpp$icons_stop.xpm. A rename on one side alone breaks the link, and one
    // of the two expectations reports it.
    for (const char* key : {"icons_play_loop.xpm", "icons_play_no_loop.xpm", "icons_stop.xpm"}) {
        EXPECT_TRUE(ReadMemoryFile(Layouts::MemoryName("resVSGlobalProgress", key)).StartsWith("/* XPM */"))
            << key;
        EXPECT_TRUE(progress.Contains(wxString("resVSGlobalProgress.cpp$") + key)) << key;
    }
    wxFileSystem fs;
    // Opening a name that isn't in the memory file system gives a null file, which is the wanted
    // result here.
    std::unique_ptr<wxFSFile> probe(fs.OpenFile("memory:XRC_resource/dummy_file"));
    EXPECT_FALSE(probe);
}

// One case of the parameterised test: a top-level layout object, how to load it, and the names of
// windows that must exist somewhere below it.
struct SRootCase {
    const char* root;
    // Selects the load call. Any text other than "frame" or "panel" takes the dialog branch, so a
    // misspelt kind is loaded as a dialog.
    const char* kind; // "frame", "panel" or "dialog"
    std::vector<const char*> controls;
};

class LayoutRoots : public ::testing::TestWithParam<SRootCase> {};

// Loads one root the way its kind requires, checks its id, then looks up every listed control
// beneath it. The control checks are non-fatal, so one run reports all the missing names of a
// root.
TEST_P(LayoutRoots, RootBuildsWithItsControls)
{
    const SRootCase& c = GetParam();
    // Panels and dialogs are loaded under this frame. It is never shown; the tests need only the
    // window tree.
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    wxWindow* root = nullptr;
    wxXmlResource* xrc = wxXmlResource::Get();
    // Wrapped in std::string so that the text is compared; two plain character pointers would be
    // compared by address.
    if (std::string(c.kind) == "frame") {
        // Two-step creation: the default constructor makes an object without a native window, and
        // the load call creates that window from the layout. Passing an already created frame
        // would not work. The panel and dialog branches do the same.
        auto* frame = new wxFrame;
        ASSERT_TRUE(xrc->LoadFrame(frame, nullptr, c.root));
        root = frame;
    } else if (std::string(c.kind) == "panel") {
        auto* panel = new wxPanel;
        ASSERT_TRUE(xrc->LoadPanel(panel, parent, c.root));
        root = panel;
    } else {
        auto* dialog = new wxDialog;
        ASSERT_TRUE(xrc->LoadDialog(dialog, parent, c.root));
        root = dialog;
    }
    // XRCID maps a name to one number for the whole run, so the number given at load time matches
    // the one computed here. Stock names such as wxID_OK resolve to their standard values.
    EXPECT_EQ(root->GetId(), XRCID(c.root));
    // The search starts at the root because ids repeat between layouts: ID_BUTTON_PLAY_AUDIO is in
    // both the progress strip and the top panel. FindWindow descends through nested children and
    // finds hidden windows too.
    for (const char* id : c.controls)
        EXPECT_TRUE(root->FindWindow(XRCID(id))) << c.root << ": " << id;
    // A panel is a child of the parent frame and goes with it, so destroying it here as well is
    // unnecessary. Frames and dialogs are top-level windows and get their own Destroy.
    if (root != parent && std::string(c.kind) != "panel")
        root->Destroy();
    parent->Destroy();
    VeskTest::PumpPendingEvents();
    // Destroy on a top-level window only schedules the deletion, and idle processing carries it
    // out. Without this step the windows would linger into the next test.
    wxTheApp->ProcessIdle();
}

// The last argument names each test after its root, as in RootBuildsWithItsControls/ID_VIEW.
// GoogleTest requires these names to be unique and made of letters, digits and underscores, so a
// root may be listed only once.
INSTANTIATE_TEST_SUITE_P(
    Sets, LayoutRoots,
    ::testing::Values(
        SRootCase{"ID_FRAME", "frame", {"ID_VIEW_BASE", "ID_PROGRESS_BASE"}},
        SRootCase{"ID_VIEW",
                  "panel",
                  {"ID_NOTEBOOK", "ID_TAB_PANEL_IMPORT", "ID_PANEL_LOOP", "ID_PANEL_START",
                   "ID_PANEL_START_SKIP_ATTACK", "ID_PANEL_MAP", "ID_PANEL_EQ", "ID_PANEL_SAMPLIB_STYLE",
                   "ID_PANEL_SIMPLE", "ID_PANEL_NEW_FT", "ID_PANEL_ENCODE"}},
        SRootCase{"ID_DIALOG_PROGRESS",
                  "panel",
                  {"ID_BUTTON_GLOBALPROGRESS_CANCEL", "ID_GAUGE_GLOBAL", "wxID_TEXT_GLOBAL",
                   "wxID_STATIC_CONNECTED", "ID_BUTTON_PLAY_AUDIO", "ID_BUTTON_PLAY_AUDIO_NO_LOOP",
                   "ID_BUTTON_STOP_AUDIO", "ID_BUTTON_GLOBALPROGRESS_ENCODE",
                   "ID_BUTTON_GLOBALPROGRESS_ENCODE_ONLY", "ID_BUTTON12"}},
        SRootCase{"ID_PANEL_MULTI_SAMPLE",
                  "dialog",
                  {"ID_LINE_IMPORT_INPUT1", "ID_TEXT_LABEL_IMPORT_INPUT", "ID_LINE_IMPORT_INPUT2",
                   "wxID_STATIC_MULTI_FILENAME", "ID_CBUTTON_MULTI_FILES", "ID_LINE_IMPORT_SETTINGS1",
                   "ID_TEXT_LABEL_IMPORT_SETTINGS", "ID_LINE_IMPORT_SETTINGS2", "ID_TEXT_IMPORT_THRESHOLD",
                   "ID_SPIN_MULTI_THRESHOLD", "ID_TEXT_IMPORT_START_KEY", "ID_SPIN_MULTI_NOTESTART",
                   "ID_TEXT_IMPORT_INTERVAL", "ID_COMBO_INTERVAL", "ID_SPIN_MULTI_INTERVAL",
                   "wxID_OK_MULTI_DLG", "wxID_CANCEL"}},
        SRootCase{"ID_PANEL_SMART_IMPORT",
                  "dialog",
                  {"ID_DUMMY_SMART_SOURCE", "ID_STATIC_TEXT_SMART_SOURCE", "ID_STATIC_TEXT_SMART_FILENAME",
                   "ID_BUTTON_BROWSE_SMART_FILE", "ID_BUTTON_BROWSE_SMART_FOLDER",
                   "ID_STATIC_TEXT_SMART_RESULT", "ID_DUMMY_SMART_RESULT", "ID_STATIC_TEXT_SMART_FILES",
                   "ID_STATIC_TEXT_SMART_STROKES", "ID_CSTATIC_TEXT_PE_FAIL", "ID_STATIC_TEXT_SMART_COL",
                   "wxID_OK_SMART_DLG", "wxID_CANCEL"}},
        SRootCase{"ID_PANEL_AUDIO_DIALOG",
                  "dialog",
                  {"ID_COMBOBOX_AUDIO_DEVICE", "ID_SLIDER_OUTPUT_LEVEL", "wxID_STATIC_OUTPUT_LEVEL",
                   "wxID_OK", "wxID_CANCEL"}},
        SRootCase{"ID_TOP_PANEL",
                  "panel",
                  {"ID_CPNLKEYBOARD", "ID_STATIC_NOTE_FOCUS", "ID_CHECKBOX_AUTOFOCUS", "ID_STATIC_ZONE_COUNT",
                   "ID_BUTTON_GLOBALPROGRESS_ENCODE", "ID_TEXT_INSTRUMENT_SIZE", "ID_CHECKBOX_DOWNLOAD",
                   "ID_BUTTON_PLAY_AUDIO", "ID_BUTTON_STOP_AUDIO", "ID_SLIDER_AUDIO_VOLUME"}},
        SRootCase{"ID_PANEL_CONFIGURATION_DIALOG",
                  "dialog",
                  {"ID_TEXT_LABEL_CONFIG_OUTPUT", "ID_LINE_CONFIG_OUTPUT1", "ID_LINE_CONFIG_OUTPUT2",
                   "ID_COMBOBOX_CONFIG_CODEC", "ID_CHECKBOX_GENERATE_VSMP", "ID_TEXT_LABEL_CONFIG_AUDIO",
                   "ID_LINE_CONFIG_AUDIO1", "ID_LINE_CONFIG_AUDIO2", "ID_TEXT_LABEL_CONFIG_AUDIO_API",
                   "ID_COMBOBOX_CONFIG_AUDIO_API", "ID_TEXT_LABEL_CONFIG_OUTPUT_AUDIO",
                   "ID_COMBOBOX_CONFIG_AUDIO_OUTPUT_DEVICE", "ID_TEXT_LABEL_CONFIG_INPUT_AUDIO",
                   "ID_COMBOBOX_CONFIG_AUDIO_INPUT_DEVICE", "ID_TOGGLEBUTTON_INPUT_MONO",
                   "ID_TEXT_LABEL_DEFAULT_FOLDER", "ID_LINE_DEFFOLDER1", "ID_LINE_DEFFOLDER2",
                   "ID_TEXT_DEFAULT_PATH", "ID_BUTTON_DEFAULT_PATH", "wxID_OK", "wxID_CANCEL"}},
        SRootCase{"ID_PANEL_USB_DEVICE_LIST",
                  "dialog",
                  {"ID_LISTCTRL_DEVICES", "ID_CHECKBOX_MAKE_DEFAULT", "wxID_OK", "wxID_CANCEL"}},
        SRootCase{"ID_WAVEGRAPH", "panel", {"ID_PANEL_PLOT"}},
        SRootCase{"ID_PNLGRAPHXAXISMANAGER",
                  "panel",
                  {"ID_XSCROLL", "ID_PROFILE_TEXT", "ID_XSLIDE", "ID_TOGGLEBUTTON_ALL", "ID_TOGGLEBUTTON_50s",
                   "ID_TOGGLEBUTTON_20s", "ID_TOGGLEBUTTON_10s", "ID_TOGGLEBUTTON_5s", "ID_TOGGLEBUTTON_2s",
                   "ID_TOGGLEBUTTON_1s", "ID_TOGGLEBUTTON_500ms", "ID_TOGGLEBUTTON_200ms", "ID_TOGGLEBUTTON_100ms",
                   "ID_TOGGLEBUTTON_50ms", "ID_TOGGLEBUTTON_20ms", "ID_TOGGLEBUTTON_10ms", "ID_TOGGLEBUTTON_1ms",
                   "wxID_STATIC_X_TEXT"}},
        SRootCase{"ID_PNLGRAPHYAXISMANAGER",
                  "panel",
                  {"ID_YSLIDE", "ID_TOGGLEBUTTON_YALL", "ID_TOGGLEBUTTON_Y1", "ID_TOGGLEBUTTON_Y05",
                   "ID_TOGGLEBUTTON_Y01", "ID_TOGGLEBUTTON_Y001"}}),
    [](const ::testing::TestParamInfo<SRootCase>& info) { return std::string(info.param.root); });

// Follows the image names through to the result: the buttons built from the layout must carry
// usable bitmaps, which the string checks on the document can't show.
TEST(Layouts, ProgressStripImagesResolve)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    auto* panel = new wxPanel;
    ASSERT_TRUE(wxXmlResource::Get()->LoadPanel(panel, parent, "ID_DIALOG_PROGRESS"));
    for (const char* id : {"ID_BUTTON_PLAY_AUDIO", "ID_BUTTON_PLAY_AUDIO_NO_LOOP", "ID_BUTTON_STOP_AUDIO"}) {
        // The cast gives null both when the control is absent and when it is of another class, so
        // the one assertion covers both.
        auto* button = dynamic_cast<wxBitmapButton*>(panel->FindWindow(XRCID(id)));
        ASSERT_TRUE(button) << id;
        const wxBitmap bitmap = button->GetBitmapLabel();
        // Fatal, because asking an invalid bitmap for its size is not allowed.
        ASSERT_TRUE(bitmap.IsOk()) << id;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << id;
        // IsShown reports the button's own flag, not whether its parents are visible. The result
        // therefore reflects the layout's hidden setting even though the parent frame is not on
        // screen.
        EXPECT_FALSE(button->IsShown()) << id;
    }
    parent->Destroy();
    wxTheApp->ProcessIdle();
}

// The menus and items of the main frame's menu bar, as the layout gives them.
TEST(Layouts, MainFrameMenuBar)
{
    auto* frame = new wxFrame;
    ASSERT_TRUE(wxXmlResource::Get()->LoadFrame(frame, nullptr, "ID_FRAME"));
    EXPECT_EQ(frame->GetTitle(), "Vesk Sample Editor");
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_TRUE(bar);
    const std::vector<wxString> menus = {"File",     "Edit",    "Instrument", "Tools",
                                         "Settings", "Manager", "Help"};
    // The count must match before the loop, which uses each position in the expected list as an
    // index into the menu bar. Labels are compared by position, so the order of the menus matters
    // too.
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (size_t i = 0; i < menus.size(); ++i)
        EXPECT_EQ(bar->GetMenuLabelText(i), menus[i]);
    // The label is written as in the layout: the text with its ampersand, then optionally a tab
    // and the shortcut.
    struct SItem {
        const char* id;
        const char* label;
        bool enabled;
    };
    for (const SItem& item :
         std::vector<SItem>{{"ID_MENUITEM_NEW_PROJECT", "&New\tCTRL+N", true},
                            {"ID_MENUITEM_SAVEAS_PROJECT", "Save As...\tSHIFT+CTRL+S", true},
                            {"ID_MENUITEM_DND_OPEN", "DND OPEN", false},
                            {"ID_MENUITEM_REDO", "&Redo\tCTRL+Y", true},
                            {"ID_MENUITEM_STROKE_GAIN_RESET", "Reset", true},
                            {"ID_MENUITEM_DO_UPLOAD", "Sound Upload...", false},
                            {"ID_MENUITEM_DO_REFRESH", "Refresh\tF5", true},
                            {"wxID_ABOUT", "About...", true}}) {
        // FindItem on the menu bar searches submenus as well, so the table needn't say where an
        // item sits.
        wxMenuItem* found = bar->FindItem(XRCID(item.id));
        ASSERT_TRUE(found) << item.id;
        // Splits "&Redo\tCTRL+Y" into "&Redo" and "CTRL+Y". Without a tab, as in "Reset",
        // BeforeFirst returns the whole string and AfterFirst an empty one, so the shortcut check
        // is skipped.
        const wxString label = wxString(item.label).BeforeFirst('\t');
        const wxString accel = wxString(item.label).AfterFirst('\t');
        EXPECT_EQ(found->GetItemLabel().BeforeFirst('\t'), label) << item.id;
        if (!accel.empty()) {
            // GetAccel returns a newly allocated entry that the caller must delete, or null when
            // the item has no shortcut.
            std::unique_ptr<wxAcceleratorEntry> entry(found->GetAccel());
            wxAcceleratorEntry expected;
            // The expected shortcut is parsed so that key code and modifier flags can be compared.
            // Comparing text would depend on how modifiers are ordered and spelt, as in
            // SHIFT+CTRL+S against CTRL+SHIFT+S.
            ASSERT_TRUE(expected.FromString(accel)) << accel;
            ASSERT_TRUE(entry) << item.id;
            EXPECT_EQ(entry->GetKeyCode(), expected.GetKeyCode()) << item.id;
            EXPECT_EQ(entry->GetFlags(), expected.GetFlags()) << item.id;
        }
        EXPECT_EQ(found->IsEnabled(), item.enabled) << item.id;
    }
    wxMenuItem* advanced = bar->FindItem(XRCID("ID_MENUITEM_ADVANCED"));
    ASSERT_TRUE(advanced);
    EXPECT_TRUE(advanced->IsCheckable());
    EXPECT_TRUE(advanced->IsChecked());
    EXPECT_EQ(advanced->GetHelp(), "Toggle Advanced Mode");
    // One Redo item.
    int redo = 0;
    // Menu 1 is Edit, counting from zero. FindItem stops at its first match and can't reveal a
    // duplicate, so the direct items are counted here, each match adding 1.
    for (wxMenuItem* item : bar->GetMenu(1)->GetMenuItems())
        redo += item->GetId() == XRCID("ID_MENUITEM_REDO");
    EXPECT_EQ(redo, 1);
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace

namespace {

// The manual import dialog's buttons and spin controls are the program's
// drawn controls, made by class name through their layout handlers.
TEST(Layouts, ManualImportDialogHoldsTheDrawnControls)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    auto* dialog = new wxDialog;
    ASSERT_TRUE(wxXmlResource::Get()->LoadDialog(dialog, parent, "ID_PANEL_MULTI_SAMPLE"));
    EXPECT_EQ(dialog->GetTitle(), "Manual Import");
    // The lookup by id alone would also accept a stock control, so the cast to the program's own
    // class is what proves that the right handler built it.
    for (const char* id : {"ID_CBUTTON_MULTI_FILES", "wxID_OK_MULTI_DLG", "wxID_CANCEL"})
        EXPECT_TRUE(dynamic_cast<CButton*>(dialog->FindWindow(XRCID(id)))) << id;
    for (const char* id : {"ID_SPIN_MULTI_THRESHOLD", "ID_SPIN_MULTI_NOTESTART", "ID_SPIN_MULTI_INTERVAL"})
        EXPECT_TRUE(dynamic_cast<CSpinCtrlCustom*>(dialog->FindWindow(XRCID(id)))) << id;
    // The threshold control exists from the start but is hidden in the layout; a lookup by id
    // still finds it.
    EXPECT_FALSE(dialog->FindWindow(XRCID("ID_SPIN_MULTI_THRESHOLD"))->IsShown());
    // The dialog is scheduled for deletion ahead of the frame that is its parent, and the idle
    // pass below then disposes of both.
    dialog->Destroy();
    parent->Destroy();
    wxTheApp->ProcessIdle();
}

} // namespace
