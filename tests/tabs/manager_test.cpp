// The bindings of the manager page: the page made by the
// notebook from its class name, a partition control of the simulated
// instrument's sample memory in it (made as the page makes it),
// and each row of its table driven by the event it binds: the control's
// change notification keeps the "Delete" and "Sound Up" tools to the
// selection, and each tool runs its command on the instrument.
#include "instrument_fixture.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/toolbar.h>

#include "kestor/filemanager/prompt.h"
#include "kestor/filemanagerview/file_list_ctrl.h"
#include "kestor/filemanagerview/librarian_ctrl.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/partition.h"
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
    int ShowModal(wxDialog& dialog) override
    {
        questions.push_back(dialog.GetTitle().ToStdString());
        return wxID_YES;
    }
    int ShowMessage(const wxString&, const wxString& caption, long style) override
    {
        questions.push_back(caption.ToStdString());
        return Kestor::FileManager::Util::ClosedAnswer(style);
    }
    bool ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths) override
    {
        choosers.push_back(choice.title.ToStdString());
        paths = files;
        return !paths.empty();
    }
    std::vector<std::string> questions;
    std::vector<std::string> choosers;
    wxArrayString files;
};

// The partition controls' message sink: texts and error boxes noted.
class CMessageSink : public Kestor::ProtocolManager::IProgress {
public:
    void SetText(const wxString& text) override { texts.push_back(text.ToStdString()); }
    void ShowError(const wxString& message, const wxString& caption) override
    {
        errors.push_back((caption + ": " + message).ToStdString());
    }
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord&) override { return false; }
    std::vector<std::string> texts;
    std::vector<std::string> errors;
};

class ManagerPage : public CInstrumentTest {
protected:
    void SetUp() override
    {
        CInstrumentTest::SetUp();
        Kestor::FileManager::View::SetViewUI(&m_answers);
        Kestor::FileManager::Util::SetPrompt(&m_answers);
        SetAppCheckMenuItemHandler([this](const wxString& menu, const wxString& item, bool check) {
            m_menuChecks.push_back((menu + "/" + item + (check ? " on" : " off")).ToStdString());
        });
        ShowPage(CTabBase::kPageManager);
        m_page = Page<CTabSynth>(CTabBase::kPageManager);
        ASSERT_NE(m_page, nullptr);
    }
    void TearDown() override
    {
        if (m_page)
            m_page->RemovePartitionCtrls();
        SetAppCheckMenuItemHandler(nullptr);
        Kestor::FileManager::View::SetViewUI(nullptr);
        Kestor::FileManager::Util::SetPrompt(nullptr);
        CInstrumentTest::TearDown();
    }
    // A partition control of the sample partition in the page, set up as
    // the page's own Part sets it up, showing the partition's files.
    CPartitionCtrl* AddControl()
    {
        const int32_t partition = SamplePartition();
        auto* control = new CPartitionCtrl(true, m_page);
        control->Attach(m_manager.get(), partition);
        control->SetCommandEx(m_manager.get());
        control->SetMessageSink(&m_sink);
        Kestor::FileManager::View::SViewSettings settings;
        Kestor::Product::SPartitionInfoFlags flags;
        Kestor::Product::GetCurrentProduct()
            ->GetPartitionByIndex(static_cast<uint32_t>(partition))
            .GetViewInfo(flags, m_manager->GetFileTransferVersion(), settings);
        settings.substitution = false;
        control->SetViewSettings(settings);
        control->SetLoadMode(false);
        control->ShowSecondView(false);
        control->SetOrganizeMode(false);
        m_page->AddPartitionCtrl(control);
        control->Show();
        m_page->Layout();
        m_manager->Refresh(partition);
        Settle();
        return control;
    }
    // Selects the files at those locations of bank 0 in the control's first list.
    void Select(CPartitionCtrl* control, const std::vector<int>& locations)
    {
        Kestor::FileManager::View::CFileListCtrl& list = *control->GetView(0)->GetFileList();
        for (long row : list.GetSelectedRows())
            list.Select(row, false);
        for (int location : locations) {
            const long row = list.FindRow(0, location);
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
        wxCommandEvent command(wxEVT_MENU, XRCID(id));
        command.SetEventObject(m_page->GetToolBar());
        m_page->GetToolBar()->GetEventHandler()->ProcessEvent(command);
        Pump();
        Settle();
    }
    // A sample file of the model's sample type on disk.
    wxString WriteSample(const std::string& name, std::size_t size)
    {
        const Kestor::Product::CFileSpec& type = Kestor::Product::GetCurrentProduct()
                                                     ->GetPartitionByIndex(static_cast<uint32_t>(SamplePartition()))
                                                     .m_fileSpecs[0];
        const wxString path = wxString::FromUTF8(File(name)) + "." + type.GetExtension();
        Kestor::FileStream::CMetaData meta;
        meta.SetName(name);
        meta.SetTypeTag(type.GetTypeTag());
        meta.SetBank(-1);
        meta.SetLocation(-1);
        meta.SetVersion(type.GetMinVersion() >= 0 ? type.GetMinVersion() : 100);
        meta.SetCategory(0);
        Kestor::FileStream::CBINFileOutputStream out(path, &meta, 1);
        std::vector<uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + name.size());
        out.Write(bytes.data(), bytes.size());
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
}

TEST_F(ManagerPage, WithoutAPartitionControlTheToolsOnlySwitchModesAndTheMenuItems)
{
    Tool("ID_BUTTON_ORGANIZE");
    Tool("ID_BUTTON_LOAD");
    Tool("ID_BUTTON_DELETE");
    Tool("ID_BUTTON_UPLOAD");
    Tool("ID_BUTTON_DOWNLOAD");
    EXPECT_EQ(m_menuChecks, (std::vector<std::string>{"Manager/Organize on", "Manager/Load On Arrowkeys on"}));
    EXPECT_TRUE(ToolOn("ID_BUTTON_ORGANIZE"));
    EXPECT_TRUE(m_answers.questions.empty());
    EXPECT_TRUE(m_answers.choosers.empty());
}

TEST_F(ManagerPage, EveryRowOfTheTableReachesItsHandler)
{
    const VeskSim::SInstrument instrument = Plug();
    PutFile(instrument, 0, 0, "Strings", 3000);
    PutFile(instrument, 0, 1, "Choir", 3000);
    CPartitionCtrl* control = AddControl();
    ASSERT_EQ(control, m_page->GetFirstPartitionCtrl());
    // The notification goes on above the page.
    int heardAbove = 0;
    View().Bind(EVT_PARTITION_SELECTION, [&](wxCommandEvent& event) {
        ++heardAbove;
        event.Skip();
    });

    struct SRow {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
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
    const VeskSim::SInstrument instrument = Plug();
    PutFile(instrument, 0, 0, "Strings", 3000);
    CPartitionCtrl* first = AddControl();
    CPartitionCtrl* second = AddControl();
    Select(second, {0});
    EXPECT_FALSE(ToolEnabled("ID_BUTTON_DELETE"));
    Select(first, {0});
    EXPECT_TRUE(ToolEnabled("ID_BUTTON_DELETE"));
    // Every control follows the organize tool.
    Tool("ID_BUTTON_ORGANIZE");
    EXPECT_TRUE(first->IsOrganizeMode());
    EXPECT_TRUE(second->IsOrganizeMode());
}

} // namespace
} // namespace TabTest
