// The manager page against a simulated instrument, reached through the
// protocol manager as the program makes it: the partition controls the page
// builds when the instrument is reported (which partitions get one, their
// settings, a report again, a disconnect), the tools as the instrument
// becomes ready and busy, every row of the page's event table and every
// command of the "Manager" menu, checked in the instrument's memory and in
// what reaches the message sink.
#include "instrument_fixture.h"

#include <wx/clntdata.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/toolbar.h>

#include "kestor/filemanager/file_names.h"
#include "kestor/filemanager/prompt.h"
#include "kestor/filemanagerview/file_list_ctrl.h"
#include "kestor/filemanagerview/librarian_ctrl.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/categories.h"
#include "kestor/product/partition.h"
#include "kestor/usb/ftp/file_transfer.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "framework/progress.h"
#include "tab/tab_synth.h"
#include "widgets/gui_style.h"

namespace TabTest {
namespace {

using Kestor::FileManager::View::CPartitionCtrl;
using Kestor::FileManager::View::EVT_PARTITION_SELECTION;

// The librarian's questions answered Yes (noted by their dialog title), its
// file chooser from a list of answers.
class CLibrarianAnswers : public Kestor::FileManager::View::IViewUI, public Kestor::FileManager::Util::IPrompt {
public:
    // Shows nothing: it notes the title, notes the text too when the dialog carries one as client
    // data, and returns whatever answer holds. A test therefore picks Yes or No by setting answer
    // before it gives the command.
    int ShowModal(wxDialog& dialog) override
    {
        questions.push_back(dialog.GetTitle().ToStdString());
        // The cast gives null for a dialog with no client data or data of another type, so texts
        // can be shorter than questions and the two do not pair up by index.
        if (auto* text = dynamic_cast<wxStringClientData*>(dialog.GetClientObject()))
            texts.push_back(text->GetData().ToStdString());
        return answer;
    }
    // The result comes from the box's style through ClosedAnswer, not from answer, so setting
    // answer to Yes or No has no effect on questions asked this way.
    int ShowMessage(const wxString&, const wxString& caption, long style) override
    {
        questions.push_back(caption.ToStdString());
        return Kestor::FileManager::Util::ClosedAnswer(style);
    }
    // Hands out the whole of files on each call and does not empty it, so a second download in the
    // same test would offer the earlier files again. With no files set it returns false, and the
    // chooser's title is noted either way.
    bool ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths) override
    {
        choosers.push_back(choice.title.ToStdString());
        paths = files;
        return !paths.empty();
    }
    // Both dialog titles and message captions land here, in the order asked, so an empty vector
    // shows that neither kind of question came up.
    std::vector<std::string> questions;
    std::vector<std::string> texts; // of the questions that carry one
    std::vector<std::string> choosers;
    wxArrayString files;
    // Stays as set until a test changes it again, so a row that needs Yes after a row that
    // answered No has to set it back.
    int answer = wxID_YES;
};

// The partition controls' message sink: texts and error boxes noted.
class CMessageSink : public Kestor::ProtocolManager::IProgress {
public:
    void SetText(const wxString& text) override { texts.push_back(text.ToStdString()); }
    void ShowError(const wxString& message, const wxString& caption) override
    {
        // Caption and message are joined into one string, so a test can search for a phrase
        // without knowing which of the two carries it.
        errors.push_back((caption + ": " + message).ToStdString());
    }
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord&) override { return false; }
    std::vector<std::string> texts;
    std::vector<std::string> errors;
};

// One m_answers object stands in for both the dialogs and the prompt, while m_sink collects what
// the controls report once Build has made them. Both are members handed out by address, so
// whatever holds those addresses has to be undone in TearDown, before the fixture is destroyed.
class ManagerPage : public CInstrumentTest {
protected:
    void SetUp() override
    {
        CInstrumentTest::SetUp();
        // The answers are in place before the page is shown and before a test plugs an instrument
        // in, so no question can reach a real dialog and wait for a user.
        Kestor::FileManager::View::SetViewUI(&m_answers);
        Kestor::FileManager::Util::SetPrompt(&m_answers);
        // Each tick becomes one string such as "Manager/Organize on", kept in order. Tests read
        // back() for the latest tick or compare the whole list to show that nothing else was
        // ticked.
        SetAppCheckMenuItemHandler([this](const wxString& menu, const wxString& item, bool check) {
            m_menuChecks.push_back((menu + "/" + item + (check ? " on" : " off")).ToStdString());
        });
        ShowPage(CTabBase::kPageManager);
        m_page = Page<CTabSynth>(CTabBase::kPageManager);
        // A fatal failure here skips the test's body, but GoogleTest still runs TearDown, which is
        // why TearDown checks m_page before using it.
        ASSERT_NE(m_page, nullptr);
    }
    // Undoes SetUp in an order that matters: the partition controls go first, because Build gave
    // them the address of m_sink, then the handler and the two pointers to m_answers are cleared,
    // and the base fixture is taken down last.
    void TearDown() override
    {
        if (m_page)
            m_page->RemovePartitionCtrls();
        SetAppCheckMenuItemHandler(nullptr);
        Kestor::FileManager::View::SetViewUI(nullptr);
        Kestor::FileManager::Util::SetPrompt(nullptr);
        CInstrumentTest::TearDown();
    }
    // The page's partitions controls built anew with the test's message
    // sink (the view built them with the program's when the instrument was
    // reported), the first one showing the sample partition's files.
    CPartitionCtrl* Build()
    {
        // A build replaces the page's earlier controls, so a control pointer fetched before this
        // call must not be used after it; callers take the one returned here.
        m_page->BuildPartitionControls(m_manager.get(), &m_sink);
        m_manager->Refresh(SamplePartition());
        // The refresh only starts the reading. Settling lets the instrument's answers arrive and
        // the pump lets the windows handle them, so the rows are there when the caller looks.
        Settle();
        Pump();
        return m_page->GetFirstPartitionCtrl();
    }
    // The names of the files a control's first list shows, in row order.
    static std::vector<std::string> Rows(CPartitionCtrl* control)
    {
        using Kestor::FileManager::View::CFileListCtrl;
        std::vector<std::string> rows;
        CFileListCtrl& list = *control->GetView(0)->GetFileList();
        for (long row = 0; row < list.GetItemCount(); ++row) {
            const std::string name = list.GetItemText(row, CFileListCtrl::COL_NAME).ToStdString();
            // Outside organize mode the list shows files only; otherwise it can have rows without
            // a name. Leaving those out lets a test compare against the file names alone in either
            // mode.
            if (!name.empty())
                rows.push_back(name);
        }
        return rows;
    }
    // An instrument of the road's product whose partitions prepare changes
    // before it is connected.
    VeskSim::SInstrument PlugWith(const std::function<void(std::vector<VeskSim::SSimPartition>&)>& prepare)
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = kProduct;
        VeskSim::SInstrument instrument = VeskSim::AddInstrument(m_sim, spec);
        // The changes are made after the instrument is added to the simulation but before Settle,
        // which is what lets the program find it. Moving Settle up would let the librarian read
        // the partitions as they were before prepare.
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { prepare(instrument.flash->Partitions()); });
        Settle();
        return instrument;
    }
    // Settles; the clean's and the format's status queries come on the
    // client's own timer, which the test fires.
    void SettleWithPolls()
    {
        Settle();
        Kestor::FileManager::CFileManager* files = m_manager->GetFileManager();
        // At most 50 polls are made, so an operation that never finishes ends in a failed check
        // rather than a hung test. The loop also stops when there is no file manager or it is idle
        // from the start.
        for (int i = 0; i < 50 && files && !files->IsIdle(); ++i) {
            // The real timer is stopped before its handler is called by hand, so polls come only
            // from this loop and not from the clock as well. The Settle after it brings in the
            // answer to that poll.
            files->GetClient().StopSecondTimer();
            files->GetClient().OnTimer();
            Settle();
        }
    }
    // Selects the files at those locations of bank 0 in the control's first list.
    void Select(CPartitionCtrl* control, const std::vector<int>& locations)
    {
        Kestor::FileManager::View::CFileListCtrl& list = *control->GetView(0)->GetFileList();
        // The old selection is cleared first, so afterwards exactly the given files are selected.
        // An empty list of locations is allowed and simply leaves nothing selected.
        for (long row : list.GetSelectedRows())
            list.Select(row, false);
        for (int location : locations) {
            // Locations are turned into rows through FindRow because the two differ as soon as the
            // list skips an empty location: files at locations 0 and 2 would sit in rows 0 and 1.
            const long row = list.FindRow(0, location);
            // A fatal assertion leaves only this helper, not the test that called it, so after a
            // missing location the caller carries on with a partial selection and further failures
            // may follow from that one.
            ASSERT_GE(row, 0) << "no row for location " << location;
            list.Select(row, true);
        }
        Pump();
    }
    bool ToolEnabled(const char* id) const { return m_page->GetToolBar()->GetToolEnabled(XRCID(id)); }
    bool ToolOn(const char* id) const { return m_page->GetToolBar()->GetToolState(XRCID(id)); }
    // A tool's menu command, as the toolbar sends it.
    void Tool(const char* id)
    {
        // The command goes straight to the toolbar's event handler, so it arrives even when the
        // tool is disabled, which the test without a control relies on. It does not flip a toggle
        // tool as a click would, so ToolOn afterwards shows the state the page itself set.
        wxCommandEvent command(wxEVT_MENU, XRCID(id));
        command.SetEventObject(m_page->GetToolBar());
        m_page->GetToolBar()->GetEventHandler()->ProcessEvent(command);
        Pump();
        Settle();
    }
    // A sample file of the model's sample type on disk, of the category
    // (Accordion/Harm) whose bank is bank 0: the instrument keeps it there.
    wxString WriteSample(const std::string& name, std::size_t size)
    {
        const Kestor::Product::CFileSpec& type = Kestor::Product::GetCurrentProduct()
                                                     ->GetPartitionByIndex(static_cast<uint32_t>(SamplePartition()))
                                                     .m_fileSpecs[0];
        const wxString path = wxString::FromUTF8(File(name)) + "." + type.GetExtension();
        Kestor::FileStream::CMetaData meta;
        meta.SetName(name);
        meta.SetTypeTag(type.GetTypeTag());
        // Bank and location are both -1, so the file names no place of its own. In the test of the
        // event table it ends up at 0:1, the location that the delete before it has freed.
        meta.SetBank(-1);
        meta.SetLocation(-1);
        // A negative minimum version is replaced by 100; otherwise the file carries the lowest
        // version its type gives.
        meta.SetVersion(type.GetMinVersion() >= 0 ? type.GetMinVersion() : 100);
        meta.SetCategory(static_cast<int32_t>(Kestor::Product::MakeCategoryKey(3, 0)));
        Kestor::FileStream::CBINFileOutputStream out(path, &meta, 1);
        std::vector<uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + name.size());
        // The contents repeat from the size and the name's length alone. For "Bells" the bytes
        // start 5, 18, 31, and byte 20 is 265 cut to 8 bits, which is 9.
        out.Write(bytes.data(), bytes.size());
        // Closed before the path is returned, so the page finds the complete file when it opens it
        // for the download.
        out.Close();
        return path;
    }

    CTabSynth* m_page = nullptr;
    CLibrarianAnswers m_answers;
    CMessageSink m_sink;
    std::vector<std::string> m_menuChecks;
};

TEST_F(ManagerPage, IsMadeByClassNameWithItsToolsDisabledAndNoPartitionControl)
{
    EXPECT_EQ("Manager", m_page->GetPageName());
    EXPECT_EQ(XRCID("ID_TAB_FILE_MANAGER"), m_page->GetId());
    ASSERT_NE(m_page->GetToolBar(), nullptr);
    for (const char* tool : {"ID_BUTTON_ORGANIZE", "ID_BUTTON_UPLOAD", "ID_BUTTON_DOWNLOAD", "ID_BUTTON_DELETE"}) {
        SCOPED_TRACE(tool);
        ASSERT_NE(m_page->GetToolBar()->FindById(XRCID(tool)), nullptr);
        EXPECT_FALSE(ToolEnabled(tool));
    }
    auto* special = Control<wxButton>(m_page, "ID_BUTTON_SPECIAL_ENCODE");
    ASSERT_NE(special, nullptr);
    EXPECT_FALSE(special->IsShown());
    EXPECT_FALSE(special->IsEnabled());
    EXPECT_EQ(nullptr, m_page->GetFirstPartitionCtrl());
    ASSERT_NE(m_page->GetHint(), nullptr);
    EXPECT_TRUE(m_page->GetHint()->IsShown()) << "it says where the sample memory will come from";
    // The toolbar row takes its own height, the rest is the partition controls' place.
    m_page->SetSize(800, 600);
    // Layout is called directly so that the positions read below are those of the new size,
    // without waiting for a size event to be handled.
    m_page->Layout();
    // GetBottom is the last pixel inside the row, so the hint may start one below it: a row at 0
    // that is 40 high has its bottom at 39, and a hint at 40 leaves no gap.
    const int rowBottom = m_page->GetToolBar()->GetParent()->GetRect().GetBottom();
    EXPECT_LT(rowBottom, 120);
    EXPECT_LE(m_page->GetHint()->GetPosition().y, rowBottom + 1);
    EXPECT_GT(m_page->GetHint()->GetSize().GetHeight(), 400);
}

TEST_F(ManagerPage, WithoutAPartitionControlTheToolsOnlySwitchModesAndTheMenuItems)
{
    Tool("ID_BUTTON_ORGANIZE");
    Tool("ID_BUTTON_LOAD");
    Tool("ID_BUTTON_DELETE");
    Tool("ID_BUTTON_UPLOAD");
    Tool("ID_BUTTON_DOWNLOAD");
    // Comparing the whole list also proves that the three other tools, and showing the page in
    // SetUp, ticked no menu item.
    EXPECT_EQ(m_menuChecks, (std::vector<std::string>{"Manager/Organize on", "Manager/Load On Arrowkeys on"}));
    EXPECT_TRUE(ToolOn("ID_BUTTON_ORGANIZE"));
    EXPECT_TRUE(m_answers.questions.empty());
    EXPECT_TRUE(m_answers.choosers.empty());
}

TEST_F(ManagerPage, EveryRowOfTheTableReachesItsHandler)
{
    const VeskSim::SInstrument instrument = Plug();
    // The files are put in before Build, whose refresh is what brings them into the control's
    // list.
    PutFile(instrument, 0, 0, "Strings", 3000);
    PutFile(instrument, 0, 1, "Choir", 3000);
    CPartitionCtrl* control = Build();
    ASSERT_NE(control, nullptr);
    // The user has turned organize mode off (the ready instrument turned it on).
    m_page->SetOrganizeMode(false);
    // The notification goes on above the page.
    int heardAbove = 0;
    // A command event climbs to the parent window only when the handler below skips it, so a count
    // above zero at the view shows that the page handled the notification and still passed it on.
    View().Bind(EVT_PARTITION_SELECTION, [&](wxCommandEvent& event) {
        ++heardAbove;
        event.Skip();
    });

    struct SRow {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The rows share one instrument and depend on their order. Flash starts with Strings at 0:0
    // and Choir at 0:1, Delete leaves Strings alone, and Sound Down then fills the freed 0:1 with
    // Bells. Each toggle row likewise starts from the mode the row before it left.
    const std::vector<SRow> rows = {
        // 1: the control's change notification.
        {"a selection enables Delete and Sound Up", [&] { Select(control, {0}); },
         [&] {
             EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
             EXPECT_TRUE(ToolEnabled("ID_BUTTON_UPLOAD"));
             EXPECT_GT(heardAbove, 0);
         }},
        {"no selection disables them", [&] { Select(control, {}); },
         [&] {
             EXPECT_FALSE(ToolEnabled("ID_BUTTON_DELETE"));
             EXPECT_FALSE(ToolEnabled("ID_BUTTON_UPLOAD"));
         }},
        // 2: organize mode toggled from the first control's mode.
        {"Organize", [&] { Tool("ID_BUTTON_ORGANIZE"); },
         [&] {
             EXPECT_TRUE(control->IsOrganizeMode());
             EXPECT_TRUE(ToolOn("ID_BUTTON_ORGANIZE"));
             EXPECT_EQ("Manager/Organize on", m_menuChecks.back());
         }},
        {"Organize again", [&] { Tool("ID_BUTTON_ORGANIZE"); },
         [&] {
             EXPECT_FALSE(control->IsOrganizeMode());
             EXPECT_FALSE(ToolOn("ID_BUTTON_ORGANIZE"));
             EXPECT_EQ("Manager/Organize off", m_menuChecks.back());
         }},
        // 3: load on arrow keys.
        {"Load", [&] { Tool("ID_BUTTON_LOAD"); },
         [&] {
             EXPECT_TRUE(control->IsLoadMode());
             EXPECT_EQ("Manager/Load On Arrowkeys on", m_menuChecks.back());
         }},
        {"Load again", [&] { Tool("ID_BUTTON_LOAD"); },
         [&] {
             EXPECT_FALSE(control->IsLoadMode());
             EXPECT_EQ("Manager/Load On Arrowkeys off", m_menuChecks.back());
         }},
        // 5: the selection uploaded into the folder the user chooses.
        {"Sound Up",
         [&] {
             // The folder is the answer the page will get when it asks where to put the upload, so
             // it is set before the tool is used. It is new and empty, which lets the check expect
             // exactly one file.
             m_managerUI.folder = wxString::FromUTF8(File("uploads"));
             wxFileName::Mkdir(m_managerUI.folder);
             Select(control, {0});
             Tool("ID_BUTTON_UPLOAD");
         },
         [&] {
             wxArrayString uploaded;
             wxDir::GetAllFiles(m_managerUI.folder, &uploaded);
             ASSERT_EQ(1u, uploaded.size());
             EXPECT_TRUE(wxFileName(uploaded[0]).GetName().StartsWith("Strings"));
         }},
        // 4: the active list deletes its selection, after its question.
        {"Delete",
         [&] {
             Select(control, {1});
             Tool("ID_BUTTON_DELETE");
         },
         [&] {
             EXPECT_FALSE(m_answers.questions.empty());
             EXPECT_EQ(Flash(instrument), std::vector<std::string>{"0:0 Strings"});
         }},
        // 6: the active list asks for local files and downloads them.
        {"Sound Down",
         [&] {
             m_answers.files.Add(WriteSample("Bells", 4000));
             Tool("ID_BUTTON_DOWNLOAD");
         },
         [&] {
             // Fatal on purpose, because back() on an empty vector is undefined. Inside the lambda
             // it ends only this row's check.
             ASSERT_FALSE(m_answers.choosers.empty());
             EXPECT_EQ("Sound Download", m_answers.choosers.back());
             const std::vector<std::string> files = Flash(instrument);
             EXPECT_NE(std::find(files.begin(), files.end(), "0:1 Bells"), files.end())
                 << ::testing::PrintToString(files) << ::testing::PrintToString(m_sink.errors);
         }},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        Pump();
        row.check();
    }
}

TEST_F(ManagerPage, OnlyTheFirstControlsNotificationSetsTheTools)
{
    // An instrument with two sample partitions: the page makes a control for each.
    PlugWith([](std::vector<VeskSim::SSimPartition>& partitions) {
        // The two conditions are separate rather than either-or: a partition called Piano is
        // renamed by the first and then matches the second in the same pass, so both sample
        // partitions end up with a Grand at 0:0.
        for (VeskSim::SSimPartition& p : partitions) {
            if (p.name == "Piano")
                p.name = "Samp Lib";
            if (p.name == "Samp Lib")
                p.files[{0, 0}] = SampleFile("Grand", 3000);
        }
    });
    Build();
    ASSERT_EQ(m_page->GetPartitionCtrls().size(), 2u);
    CPartitionCtrl* first = m_page->GetPartitionCtrls()[0];
    CPartitionCtrl* second = m_page->GetPartitionCtrls()[1];
    // Build refreshes only the partition SamplePartition() names, so each control's own partition
    // is refreshed here before files are selected in it.
    for (CPartitionCtrl* control : {first, second})
        m_manager->Refresh(control->GetPartitionIndex());
    Settle();
    Pump();
    // Only the last one made shows; the first is shown here too, so that its
    // list reports what is selected in it.
    EXPECT_FALSE(first->IsShown());
    EXPECT_TRUE(second->IsShown());
    first->Show();
    m_page->Layout();
    // The second control is tried first, while nothing is selected in the first. In the other
    // order Delete would already be enabled and the check could not tell which control did it.
    Select(second, {0});
    EXPECT_FALSE(ToolEnabled("ID_BUTTON_DELETE"));
    Select(first, {0});
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
    // Every control follows the organize tool.
    m_page->SetOrganizeMode(false);
    // The tool toggles from the first control's mode, so the mode is turned off beforehand to make
    // this single press turn it on for both.
    Tool("ID_BUTTON_ORGANIZE");
    EXPECT_TRUE(first->IsOrganizeMode());
    EXPECT_TRUE(second->IsOrganizeMode());
}


// Whether one of the texts begins with the start.
bool HasTextStarting(const std::vector<std::string>& texts, const std::string& start)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. An empty list of texts gives false.
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

// Puts the names in bank 0 at locations counted from 0, so {"Strings", "Choir"} become 0:0 and
// 0:1. Only partitions named "Samp Lib" are changed, and a file already at one of those locations
// is replaced.
void PutSampleFiles(std::vector<VeskSim::SSimPartition>& partitions, const std::vector<std::string>& names)
{
    for (VeskSim::SSimPartition& p : partitions)
        if (p.name == "Samp Lib")
            for (size_t i = 0; i < names.size(); ++i)
                p.files[{0, static_cast<int32_t>(i)}] = SampleFile(names[i], 3000);
}

TEST_F(ManagerPage, TheReportedInstrumentGetsAControlOfItsSamplePartitionAndTheToolsFollowItsReadiness)
{
    PlugWith([](auto& partitions) { PutSampleFiles(partitions, {"Strings", "Choir"}); });
    // The view had the page build its controls when the instrument was reported.
    ASSERT_EQ(m_page->GetPartitionCtrls().size(), 1u);
    CPartitionCtrl* control = m_page->GetFirstPartitionCtrl();
    EXPECT_EQ(SamplePartition(), control->GetPartitionIndex());
    EXPECT_TRUE(control->IsShown());
    EXPECT_EQ(View().GetPartitionCtrl(), control) << "the frame's \"Manager\" menu finds it through the view";
    EXPECT_FALSE(m_page->GetHint()->IsShown()) << "no word about connecting any more";
    EXPECT_FALSE(control->IsLoadMode());
    EXPECT_FALSE(control->GetView(1)->IsShown()) << "no second list";
    EXPECT_FALSE(control->GetView(0)->GetFileList()->GetViewSettings().substitution);
    EXPECT_EQ(Rows(control), (std::vector<std::string>{"Strings", "Choir"}));
    // The file manager's location-based flag follows the model's.
    m_page->BuildPartitionControls(m_manager.get(), &m_sink);
    // The build just made replaced the control, so the pointer is fetched again before it is used.
    control = m_page->GetFirstPartitionCtrl();
    EXPECT_TRUE(m_manager->GetPartition(static_cast<uint32_t>(SamplePartition()))->IsLocationBased());
    // The rebuild set organize mode to be turned on at the next ready report. That report is given
    // by hand here, since the instrument has already sent its own.
    View().OnInstrumentIdle(0);
    // The instrument was ready: download and organize on, organize mode on
    // once after the build; nothing selected, so no delete or upload.
    ASSERT_FALSE(m_relay->idles.empty());
    EXPECT_TRUE(control->IsOrganizeMode());
    EXPECT_TRUE(ToolOn("ID_BUTTON_ORGANIZE"));
    EXPECT_NE(std::find(m_menuChecks.begin(), m_menuChecks.end(), "Manager/Organize on"), m_menuChecks.end());
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DOWNLOAD"));
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_ORGANIZE"));
    EXPECT_FALSE(ToolEnabled("ID_BUTTON_DELETE"));
    EXPECT_FALSE(ToolEnabled("ID_BUTTON_UPLOAD"));
    // The first ready report has used the flag up. That is why the next one, after the user turns
    // organize mode off, leaves the mode alone.
    EXPECT_FALSE(m_page->WillOrganizeOnEnable());
    // The user turns organize mode off: a ready instrument again leaves it off.
    Tool("ID_BUTTON_ORGANIZE");
    View().OnInstrumentIdle(0);
    EXPECT_FALSE(control->IsOrganizeMode());
    Select(control, {1});
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_UPLOAD"));
    // Busy: the four tools off, the control stays.
    View().OnInstrumentNotReady();
    for (const char* tool : {"ID_BUTTON_ORGANIZE", "ID_BUTTON_UPLOAD", "ID_BUTTON_DOWNLOAD", "ID_BUTTON_DELETE"})
        EXPECT_FALSE(ToolEnabled(tool)) << tool;
    EXPECT_EQ(m_page->GetFirstPartitionCtrl(), control);
    // Ready again: the selection tools follow the selection.
    View().OnInstrumentIdle(0);
    // Nothing has been selected again since the busy report, so this shows that the selection
    // outlived it and that Delete is worked out from the selection when the instrument is ready.
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DOWNLOAD"));
}

TEST_F(ManagerPage, AnInstrumentReportedAgainLeavesOneSetOfControlsShowingTheFilesAtOnce)
{
    PlugWith([](auto& partitions) { PutSampleFiles(partitions, {"Strings", "Choir", "Brass"}); });
    CPartitionCtrl* before = m_page->GetFirstPartitionCtrl();
    ASSERT_NE(before, nullptr);
    Tool("ID_BUTTON_ORGANIZE"); // off
    // Reported again without a disconnect: the old control goes first.
    View().OnInstrumentChanged(m_manager.get(), &m_sink);
    int controls = 0;
    // Counts the page's child windows rather than its own list of controls, so an old control
    // dropped from the list but left in the window would still be noticed.
    for (wxWindow* child : m_page->GetChildren())
        controls += dynamic_cast<CPartitionCtrl*>(child) != nullptr;
    EXPECT_EQ(1, controls);
    ASSERT_EQ(m_page->GetPartitionCtrls().size(), 1u);
    CPartitionCtrl* control = m_page->GetFirstPartitionCtrl();
    // The librarian has read the partition already: its files show before
    // the instrument says anything more.
    EXPECT_EQ(Rows(control), (std::vector<std::string>{"Strings", "Choir", "Brass"}));
    // Between the build and the next ready report the mode is off but due: the control starts
    // without it, and WillOrganizeOnEnable says it is still to come.
    EXPECT_FALSE(control->IsOrganizeMode());
    EXPECT_TRUE(m_page->WillOrganizeOnEnable());
    // The first ready after the build turns organize mode on again.
    View().OnInstrumentIdle(0);
    EXPECT_TRUE(control->IsOrganizeMode());
}

TEST_F(ManagerPage, AHiddenSamplePartitionGetsNoControlAndTheMenuCommandsThenDoNothing)
{
    PlugWith([](auto& partitions) {
        PutSampleFiles(partitions, {"Strings"});
        for (VeskSim::SSimPartition& p : partitions)
            if (p.name == "Samp Lib")
                p.flags[0] = 1; // the instrument reports it hidden
    });
    EXPECT_TRUE(m_page->GetPartitionCtrls().empty());
    EXPECT_EQ(View().GetPartitionCtrl(), nullptr);
    View().ManagerClean();
    View().ManagerFormat();
    View().ManagerDelete();
    View().ManagerRefresh();
    View().ManagerUpload();
    View().ManagerDownload();
    View().OnSelectAll();
    Settle();
    // None of the commands above has a control to act on, so none may get as far as asking a
    // question or opening a chooser.
    EXPECT_TRUE(m_answers.questions.empty());
    EXPECT_TRUE(m_answers.choosers.empty());
    // Load on arrow keys only ticks its menu item.
    View().SetLoadOnArrowKeys(true);
    EXPECT_EQ("Manager/Load On Arrowkeys on", m_menuChecks.back());
}

TEST_F(ManagerPage, ADisconnectedInstrumentTakesTheControlsAndTheToolsAway)
{
    const VeskSim::SInstrument instrument =
        PlugWith([](auto& partitions) { PutSampleFiles(partitions, {"Strings"}); });
    ASSERT_NE(m_page->GetFirstPartitionCtrl(), nullptr);
    m_sim.Unplug(instrument.path);
    // The program learns of the unplugging while settling; only then have the controls been
    // removed and the hint come back.
    Settle();
    EXPECT_TRUE(m_page->GetPartitionCtrls().empty());
    EXPECT_EQ(View().GetPartitionCtrl(), nullptr);
    EXPECT_TRUE(m_page->GetHint()->IsShown());
    for (const char* tool : {"ID_BUTTON_ORGANIZE", "ID_BUTTON_UPLOAD", "ID_BUTTON_DOWNLOAD", "ID_BUTTON_DELETE"})
        EXPECT_FALSE(ToolEnabled(tool)) << tool;
}

TEST_F(ManagerPage, EveryCommandOfTheManagerMenuActsOnTheInstrument)
{
    const VeskSim::SInstrument instrument =
        PlugWith([](auto& partitions) { PutSampleFiles(partitions, {"Strings", "Choir", "Brass"}); });
    m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().eraseStep = 100000; });
    CPartitionCtrl* control = Build();
    ASSERT_NE(control, nullptr);
    View().SetOrganizeMode(false); // the list shows the files only
    Kestor::FileManager::View::CFileListCtrl& list = *control->GetView(0)->GetFileList();
    // Another partition's listener: a refresh reads the sample partition only.
    CPartitionList program;
    int32_t programIndex = -1;
    for (uint32_t i = 0; i < m_manager->GetPartitionCount(); ++i)
        if (m_manager->GetPartition(i)->GetName() == "Program")
            programIndex = static_cast<int32_t>(i);
    ASSERT_GE(programIndex, 0);
    // A second listener, on the Program partition, counts that partition's updates. Settling
    // afterwards lets the updates caused by attaching pass before the Refresh row sets the count
    // to zero.
    m_manager->Attach(programIndex, &program);
    Settle();

    struct SRow {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    int updates = 0;
    size_t asked = 0;
    // These rows also build on each other: three files, then two after the delete, none after the
    // format, then Bells alone, which Sound Up sends back. Moving or removing a row changes what
    // the later ones find.
    const std::vector<SRow> rows = {
        {"Refresh",
         [&] {
             // The relay's count keeps growing from earlier work, so its value is noted just
             // before the command and the check asks for more than that, not for a fixed number.
             updates = m_relay->list.updates;
             program.updates = 0;
             View().ManagerRefresh();
         },
         [&] {
             EXPECT_GT(m_relay->list.updates, updates);
             EXPECT_EQ(0, program.updates) << "only the control's own partition";
         }},
        {"Select All", [&] { View().OnSelectAll(); },
         [&] {
             EXPECT_EQ(3, list.GetSelectedItemCount());
             EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
         }},
        {"Delete, answered No",
         [&] {
             m_answers.answer = wxID_NO;
             Select(control, {2});
             View().ManagerDelete();
         },
         [&] {
             ASSERT_FALSE(m_answers.texts.empty());
             EXPECT_TRUE(HasTextStarting(m_answers.texts, "Are you sure you want to delete"));
             EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:0 Strings", "0:1 Choir", "0:2 Brass"}));
         }},
        {"Delete, answered Yes",
         [&] {
             // Nothing is selected here: the row relies on Brass still being selected after the
             // delete that was answered No. Clearing the sink makes the later check speak of this
             // delete alone.
             m_answers.answer = wxID_YES;
             m_sink.texts.clear();
             View().ManagerDelete();
         },
         [&] {
             EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:0 Strings", "0:1 Choir"}));
             EXPECT_FALSE(m_sink.texts.empty()) << "the instrument's answer is told";
             EXPECT_EQ(Rows(control), (std::vector<std::string>{"Strings", "Choir"}));
         }},
        {"Delete refused by the instrument",
         [&] {
             m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().refuseCode = 20; });
             m_sink.texts.clear();
             m_sink.errors.clear();
             Select(control, {1});
             View().ManagerDelete();
         },
         [&] {
             EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:0 Strings", "0:1 Choir"}));
             // The refusal may be told as a text or in an error box, so both lists are joined and
             // searched together.
             std::vector<std::string> told = m_sink.texts;
             told.insert(told.end(), m_sink.errors.begin(), m_sink.errors.end());
             EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                                     [](const std::string& t) { return t.find("Delete failed") != std::string::npos; }))
                 << ::testing::PrintToString(told);
             // The fault is taken away again so that the rows below find a working instrument. The
             // expectations before it are not fatal, so this line runs even when they fail.
             m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().refuseCode = 0; });
         }},
        {"Clean Deleted Space",
         [&] {
             m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                 // Checks the starting point first: the deletion of Brass must have left deleted
                 // blocks, or finding none afterwards would prove nothing.
                 for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                     if (p.name == "Samp Lib")
                         ASSERT_GT(p.deletedBlocks, 0u);
             });
             asked = m_answers.texts.size();
             View().ManagerClean();
             // The loop below settles only once without polling, so the status polls this
             // operation needs to finish are fired here, as they are for the format.
             SettleWithPolls();
         },
         [&] {
             m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                 for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                     if (p.name == "Samp Lib")
                         EXPECT_EQ(0u, p.deletedBlocks);
             });
             EXPECT_EQ(asked, m_answers.texts.size()) << "cleaning asks nothing";
         }},
        {"Format, answered No",
         [&] {
             m_answers.answer = wxID_NO;
             m_sink.texts.clear();
             View().ManagerFormat();
         },
         [&] {
             EXPECT_TRUE(HasTextStarting(m_answers.texts, "Are you sure you want to format the Samp Lib partition?"));
             EXPECT_EQ(Flash(instrument), (std::vector<std::string>{"0:0 Strings", "0:1 Choir"}));
             // The sink was emptied just before the command, so the comparison shows that the
             // cancellation is the only thing told.
             EXPECT_EQ(m_sink.texts, std::vector<std::string>{"Format cancelled."});
         }},
        {"Format, answered Yes",
         [&] {
             m_answers.answer = wxID_YES;
             m_sink.texts.clear();
             View().ManagerFormat();
             SettleWithPolls();
         },
         [&] {
             EXPECT_TRUE(Flash(instrument).empty());
             EXPECT_FALSE(m_sink.texts.empty()) << "the instrument's answer is told";
             EXPECT_TRUE(Rows(control).empty());
         }},
        {"Sound Down",
         [&] {
             m_answers.files.Add(WriteSample("Bells", 4000));
             View().ManagerDownload();
         },
         [&] {
             ASSERT_FALSE(m_answers.choosers.empty());
             const std::vector<std::string> files = Flash(instrument);
             ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(m_relay->errors);
             EXPECT_NE(files[0].find("Bells"), std::string::npos);
         }},
        {"Sound Up",
         [&] {
             m_managerUI.folder = wxString::FromUTF8(File("menu uploads"));
             wxFileName::Mkdir(m_managerUI.folder);
             // Location 0 holds Bells, the first file put on the instrument after the format
             // emptied it.
             Select(control, {0});
             View().ManagerUpload();
         },
         [&] {
             wxArrayString uploaded;
             wxDir::GetAllFiles(m_managerUI.folder, &uploaded);
             ASSERT_EQ(1u, uploaded.size());
             EXPECT_TRUE(wxFileName(uploaded[0]).GetName().StartsWith("Bells"));
         }},
        {"Organize and Load On Arrowkeys", [&] {
             View().SetOrganizeMode(false);
             View().SetLoadOnArrowKeys(true);
         },
         [&] {
             EXPECT_FALSE(control->IsOrganizeMode());
             EXPECT_FALSE(ToolOn("ID_BUTTON_ORGANIZE"));
             EXPECT_TRUE(control->IsLoadMode());
             EXPECT_EQ("Manager/Load On Arrowkeys on", m_menuChecks.back());
         }},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        Pump();
        // The view's commands do not settle by themselves as Tool does. The pump before handles
        // events already waiting, and the one after handles those raised by the instrument's
        // answers, so each check sees a finished row.
        Settle();
        Pump();
        row.check();
    }
    // The manager was given the address of a local variable, so the listener is detached before
    // the test returns and the variable goes away.
    m_manager->Detach(programIndex, &program);
}

} // namespace
} // namespace TabTest
