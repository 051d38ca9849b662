/*
 * Runs a partition control in a real window against a simulated instrument and gives the tests
 * their hands and eyes. SetUp installs scripted dialogs, hand-fired timers and a fixed key state;
 * Start then plugs in the instrument, finds the "Samp Lib" partition and builds the control on it,
 * so helpers that use the control or that partition need Start first. A test acts through row
 * selections, pointer positions or written files. It then compares what the lists show with what
 * the simulated flash holds and which requests the transcript recorded. TearDown takes the hooks
 * out again, since they point into the fixture.
 */
#include "lib_fixture.h"

#include "kestor/filestream/container_streams.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/widgets.h"
#include "sim_content.h"

#include <wx/app.h>
#include <wx/clntdata.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace LibTest {

// Flattens a menu into lines, calling itself for submenus. Each level adds two spaces in front, so
// an entry two levels down starts with four; a separator is "-" and a disabled item ends in "
// (off)".
std::vector<std::string> MenuEntries(wxMenu& menu)
{
    std::vector<std::string> entries;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            entries.push_back("-");
            continue;
        }
        entries.push_back(item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " (off)"));
        if (wxMenu* sub = item->GetSubMenu())
            for (const std::string& entry : MenuEntries(*sub))
                entries.push_back("  " + entry);
    }
    return entries;
}

// Matches a whole message, not a part of one: "Unzipping" does not find "Unzipping...".
bool CSink::HasText(const std::string& text) const
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Falls back to the first static text among the direct children, and to an empty string when there
// is none.
std::string CDialogScript::MessageOf(wxDialog& dialog)
{
    // The program's message boxes keep their text unwrapped beside the label.
    if (auto* text = dynamic_cast<wxStringClientData*>(dialog.GetClientObject()))
        return PmTest::Str(text->GetData());
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            return PmTest::Str(text->GetLabelText());
    return std::string();
}

// Title and message are recorded before the answer is chosen, so a dialog that no step was queued
// for still shows up in the lists. Such a dialog is cancelled.
int CDialogScript::ShowModal(wxDialog& dialog)
{
    titles.push_back(PmTest::Str(dialog.GetTitle()));
    messages.push_back(MessageOf(dialog));
    if (steps.empty())
        return wxID_CANCEL;
    // The step leaves the queue before it runs, so a step that opens another dialog or queues
    // further answers finds the queue in order.
    Step step = std::move(steps.front());
    steps.pop_front();
    return step(dialog);
}

// Takes nothing from the queued steps: the caption is noted and the answer follows from the style
// alone.
int CDialogScript::ShowMessage(const wxString&, const wxString& caption, long style)
{
    coreQuestions.push_back(PmTest::Str(caption));
    return Kestor::FileManager::Util::ClosedAnswer(style);
}

// Each call uses up one queued selection. An empty queue or an empty selection both count as a
// cancelled chooser.
bool CDialogScript::ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths)
{
    chooserTitles.push_back(PmTest::Str(choice.title));
    if (files.empty())
        return false;
    paths = files.front();
    files.pop_front();
    return !paths.empty();
}

// Answers are used in the order queued, one for each dialog shown through ShowModal.
void CDialogScript::Answer(int result)
{
    steps.push_back([result](wxDialog&) { return result; });
}

// Two banks of eight slots give 16 locations. The five files fill 0:0 to 0:4 of the sample
// partition, which leaves 0:5 to 0:7 and the whole second bank free for the tests to aim at.
VeskSim::SPopulateSpec CLibrarianTest::Content()
{
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 5;
    content.banks = 2;
    content.slotsPerBank = 8;
    content.largePayload = 40000;
    content.totalBlocks = 4096;
    return content;
}

void CLibrarianTest::SetUp()
{
    SetViewUI(&script);
    Kestor::FileManager::Util::SetPrompt(&script);
    CLibrarianCtrl::SetTimerFactory(viewTimers.Factory());
    CFileListCtrl::SetTimerFactory(listTimers.Factory());
    // No modifier counts as held, whatever the real keyboard says; a test of the copy key sets its
    // own reader.
    CFileListCtrl::SetKeyStateReader([] { return 0u; });
    frame = new wxFrame(nullptr, wxID_ANY, "Librarian", wxDefaultPosition, wxSize(1000, 600));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->Show();
}

void CLibrarianTest::TearDown()
{
    if (control) {
        // The order matters: the control lets go of the manager first, then the frame goes with
        // the control as its child. Destroying a frame is only completed in idle time, so the Pump
        // comes before the manager is released.
        control->Detach();
        control = nullptr;
    }
    frame->Destroy();
    frame = nullptr;
    Pump();
    manager.reset();
    Pump();
    SetViewUI(nullptr);
    Kestor::FileManager::Util::SetPrompt(nullptr);
    CLibrarianCtrl::SetTimerFactory({});
    CFileListCtrl::SetTimerFactory({});
    CFileListCtrl::SetKeyStateReader({});
    CFileListCtrl::SetDragLoop({});
    Kestor::Widget::SetPopupMenuHook(nullptr);
}

// One round of pending events and one idle pass, which also deletes windows waiting for
// destruction.
void CLibrarianTest::Pump()
{
    VeskTest::PumpPendingEvents();
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}

// A failed assertion here ends only Start, not the calling test, and leaves the control unset.
void CLibrarianTest::Start(const VeskSim::SPopulateSpec& content, const PrepareFlash& prepare, int productId)
{
    MakeManager();
    VeskSim::SInstrumentSpec spec;
    spec.productId = productId;
    instrument = Plug(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, productId, content);
        // Cleans and formats end at the first status question.
        i.flash->Faults().eraseStep = 1u << 24;
        // Runs after the content is in place, so a test can change the flags of partitions that
        // already exist.
        if (prepare)
            prepare(*i.flash);
    });
    ASSERT_TRUE(manager->IsConnected());
    samples = PartitionIndex("Samp Lib");
    ASSERT_GE(samples, 0);
    control = MakeControl(samples);
    Reread();
}

// The frame owns the control. View settings come from the product's description of the partition
// and three of its flag bytes, which count as unset when the manager has no such partition.
CPartitionCtrl* CLibrarianTest::MakeControl(std::int32_t partition, bool compact)
{
    auto* made = new CPartitionCtrl(compact, frame);
    frame->GetSizer()->Add(made, 1, wxEXPAND);
    made->Attach(manager.get(), partition);
    made->SetCommandEx(manager.get());
    made->SetMessageSink(&sink);
    SViewSettings settings;
    const Kestor::FileManager::CPartition* p = manager->GetPartition(static_cast<std::uint32_t>(partition));
    Kestor::Product::SPartitionInfoFlags flags;
    if (p) {
        flags.flag12 = p->GetInfo().flags[3] != 0;
        flags.flag16 = p->GetInfo().flags[7] != 0;
        flags.flag20 = p->GetInfo().flags[11] != 0;
    }
    Kestor::Product::GetCurrentProduct()
        ->GetPartitionByIndex(static_cast<std::uint32_t>(partition))
        .GetViewInfo(flags, manager->GetFileTransferVersion(), settings);
    // Overrides what GetViewInfo chose; a test of substitution switches it on itself.
    settings.substitution = false;
    made->SetViewSettings(settings);
    made->SetLoadMode(false);
    made->ShowSecondView(false);
    made->SetOrganizeMode(false);
    frame->Layout();
    return made;
}

void CLibrarianTest::Reread()
{
    ASSERT_EQ(control->Refresh(control->GetPartitionIndex()), 0u);
    Settle();
    Pump();
}

// The index in the result is the row number, because free locations keep their place as "-".
std::vector<std::string> CLibrarianTest::Rows(int index)
{
    std::vector<std::string> names;
    CFileListCtrl& list = List(index);
    for (long row = 0; row < static_cast<long>(list.GetRowCount()); ++row) {
        const CItem* item = list.GetRowItem(row);
        names.push_back(item->IsEmptySlot() ? std::string("-") : item->meta.GetName().utf8_string());
    }
    return names;
}

void CLibrarianTest::SelectRows(const std::vector<long>& rows, int index)
{
    CFileListCtrl& list = List(index);
    list.DeselectAll();
    for (long row : rows)
        list.Select(row, true);
    Pump();
}

// Of repeated names the first row is taken: with "Sample 2" in rows 1 and 5, row 1 is selected. An
// unknown name fails before the selection is touched.
void CLibrarianTest::SelectNames(const std::vector<std::string>& names, int index)
{
    std::vector<long> rows;
    const std::vector<std::string> all = Rows(index);
    for (const std::string& name : names) {
        const auto it = std::find(all.begin(), all.end(), name);
        ASSERT_NE(it, all.end()) << name;
        rows.push_back(static_cast<long>(it - all.begin()));
    }
    SelectRows(rows, index);
}

// Scrolls the row into view, so the list's top item may change. It then probes downwards at x = 1
// until the row is hit and goes two pixels further, off the row's edge. A row that is not found
// fails the test but still yields a point.
wxPoint CLibrarianTest::RowPoint(long row, int index)
{
    CFileListCtrl& list = List(index);
    list.EnsureVisible(row);
    Pump();
    const int height = list.GetRowsWindow()->GetClientSize().y;
    for (int y = 0; y < height; ++y) {
        int flags = 0;
        if (list.HitTest(wxPoint(1, y), flags) == row && (flags & wxLIST_HITTEST_ONITEM))
            return wxPoint(1, y + 2);
    }
    ADD_FAILURE() << "row " << row << " is not on the screen";
    return wxPoint(1, 1);
}

// A negative index means the sample partition. The copy is taken inside the OnDevice call.
VeskSim::SSimPartition CLibrarianTest::SimPartition(std::int32_t partition)
{
    VeskSim::SSimPartition copy;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        copy = instrument.flash->Partitions()[static_cast<std::size_t>(partition < 0 ? samples : partition)];
    });
    return copy;
}

std::vector<std::string> CLibrarianTest::Flash(std::int32_t partition)
{
    return FlashFiles(instrument, partition < 0 ? samples : partition);
}

std::string CLibrarianTest::SampleTag()
{
    const Kestor::Product::SPartition& p =
        Kestor::Product::GetCurrentProduct()->GetPartitionByIndex(static_cast<std::uint32_t>(samples));
    return PmTest::Str(p.m_fileSpecs[0].GetTypeTag().ToString());
}

std::string CLibrarianTest::SampleExtension()
{
    const Kestor::Product::SPartition& p =
        Kestor::Product::GetCurrentProduct()->GetPartitionByIndex(static_cast<std::uint32_t>(samples));
    return PmTest::Str(p.m_fileSpecs[0].GetExtension());
}

wxString CLibrarianTest::WriteFile(const std::string& name, const char* tag, std::size_t size,
                                   const char* extension)
{
    return MakeLocalFile(name, tag, size, -1, -1, extension);
}

// The bank is written both directly and through the category, which sits in the upper 16 bits:
// bank 1 gives category 1, stored as 65536. A bank outside 0 to 2 gets category 0.
wxString CLibrarianTest::WriteSample(const std::string& name, std::size_t size, std::int32_t bank)
{
    const Kestor::Product::SPartition& p =
        Kestor::Product::GetCurrentProduct()->GetPartitionByIndex(static_cast<std::uint32_t>(samples));
    const Kestor::Product::CFileSpec& type = p.m_fileSpecs[0];
    // Acoustic (3) is the first category bank, Bass (1) the second.
    const std::int32_t categories[] = {3, 1, 12};
    const std::int32_t category = bank >= 0 && bank < 3 ? categories[bank] : 0;
    const wxString path = wxString((scratch / (name + "." + SampleExtension())).string());
    Kestor::FileStream::CMetaData meta;
    meta.SetName(name);
    meta.SetTypeTag(type.GetTypeTag());
    meta.SetBank(bank);
    meta.SetLocation(-1);
    meta.SetVersion(type.GetMinVersion() >= 0 ? type.GetMinVersion() : 100);
    meta.SetCategory(category << 16);
    Kestor::FileStream::CBINFileOutputStream out(path, &meta, 1);
    std::vector<std::uint8_t> bytes(size);
    // The content depends only on position and name length: "Lead" starts 4, 17, 30, and values
    // wrap at 256.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + name.size());
    out.Write(bytes.data(), bytes.size());
    out.Close();
    return path;
}

// Counts whole lines since the transcript was last cleared, so code 1 does not match "> 12:10".
std::size_t CLibrarianTest::Requests(int code)
{
    const std::string wanted = "> 12:" + std::to_string(code);
    const std::vector<std::string> lines = Transcript(instrument.path);
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), wanted));
}

// Each round fires the client's timer by hand and lets the exchange finish, four rounds at most.
void CLibrarianTest::SettleErase()
{
    // The client asks only while an erase runs.
    for (int i = 0; i < 4 && manager->GetFileManager(); ++i) {
        manager->GetFileManager()->GetClient().OnTimer();
        Settle();
    }
    Settle();
    Pump();
}

void CLibrarianTest::FireSearch()
{
    // Walks a copy of the list, since a timer's handler may add or remove timers.
    for (Kestor::CManualTimer* t : std::vector<Kestor::CManualTimer*>(viewTimers.timers))
        t->Fire();
    Pump();
}

} // namespace LibTest
