// The librarian views and the instrument's windows over simulated
// instruments, pictured for review: writes librarian_panel.png (the partition
// control as the manager page shows it), librarian_organize.png (organize
// mode with both presentations, a drop target shown), usage_widgets.png
// (bars and circles at several shares), dialog_rename.png and
// dialog_rename_in_use.png (the rename dialog, and refusing a name in use),
// file_list_states.png (files the instrument reports in every state, sorted
// by their status), file_list_queue.png (downloads queued, running and done),
// file_list_programs.png (programs, one of which misses a sample it uses),
// dialog_memory_full.png and dialog_browse_samples.png (the sample-memory-full
// dialog in both its modes) and dialog_connect_instrument.png (the device
// chooser with two instruments plugged in) into the folder named on the
// command line. Runs under a virtual display.
#include "kestor/base/manual_timer.h"
#include "kestor/filemanagerview/dlg_rename.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "kestor/filemanagerview/usage_widgets.h"
#include "kestor/product/model_tables.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/protocolmanager/port_manager.h"
#include "kestor/protocolmanagerui/manager_ui.h"
#include "kestor/ui/art.h"
#include "modal_pictures.h"
#include "panel/dlg_delete.h"
#include "sim_content.h"
#include "sim_instrument.h"
#include "widgets/gui_style.h"
#include "x11_capture.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestor::FileManager::View;
using Kestor::FileManager::SFileLocation;

constexpr int PRODUCT = 46; // a model whose sample banks follow the sound categories

// Swallows status texts, errors and progress. It serves as the managers' sink and as the message
// sink of the partition controls, so nothing they report opens a window over a picture.
class CStatus : public Kestor::ProtocolManager::IProgress {
public:
    void SetText(const wxString&) override {}
    void ShowError(const wxString&, const wxString&) override {}
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord&) override { return false; }
};

// Ignores the manager's notifications. The program does not wait for them: it runs Settle and then
// asks the manager for its state.
class CQuiet : public Kestor::ProtocolManager::ICallback {
public:
    void OnProductReady() override {}
    void OnConnected(int) override {}
    void OnDisconnected() override {}
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int) override { return true; }
    void OnBusy(const Kestor::ProtocolManager::SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString&, int) override {}
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString&, const wxString&) override {}
    void OnPartitionStatus(std::int32_t, std::int32_t, const wxString&) override {}
};

// The sample partition of a musician's instrument: banks named after the
// sound categories, samples with their names, sizes, dates and categories,
// some space left by deleted files.
void FillSamples(VeskSim::CFlashFamily& flash)
{
    // Gives all partitions their basic content first; the code below then replaces the sample
    // files and renames programs.
    VeskSim::Populate(flash, PRODUCT);
    // A model object of its own, because Connect calls this before the first Settle has let the
    // manager meet the instrument.
    std::unique_ptr<Kestor::Product::CProductBase> model(Kestor::Product::CreateProduct(PRODUCT));
    for (VeskSim::SSimPartition& p : flash.Partitions()) {
        if (p.name != "Samp Lib")
            continue;
        const Kestor::Product::SPartition& description = model->GetPartitionByName("Samp Lib");
        const Kestor::Product::CFileSpec& type = description.m_fileSpecs[0];
        // One bank per category row, in row order, so that a bank's index is also its row number.
        // The sample loop below relies on this when it looks up a category by s.bank.
        p.banks.clear();
        for (std::uint32_t row = 0; row < Kestor::Product::CATEGORY_BANK_ROWS; ++row) {
            const Kestor::Product::SCategoryBankRow r = Kestor::Product::GetCategoryBankRow(row);
            // The category sits in the upper 16 bits and the subcategory in the lower, with a
            // negative subcategory stored as 0. Category 3 with subcategory 2 gives 3 * 65536 + 2
            // = 196610.
            const std::int32_t key = (r.category << 16) | (r.subcategory < 0 ? 0 : r.subcategory);
            p.banks.push_back({description.FormatCategory(key).ToStdString(), 16});
        }
        p.files.clear();
        p.totalBlocks = 32768; // 128 MB in blocks of 4 KiB
        p.blockSize = 4096;
        const struct {
            int bank, slot;
            const char* name;
            std::uint32_t kb;
        } samples[] = {
            {0, 0, "Musette Accordion", 1900}, {0, 1, "Blues Harp", 800},      {1, 0, "Fretless Bass", 1400},
            {1, 1, "Upright Bass", 2200},      {1, 3, "Finger Bass", 1300},    {2, 0, "Brass Section", 3300},
            {3, 0, "Flugelhorn", 1100},        {4, 0, "Choir Aahs", 4100},     {4, 1, "Boys Choir", 2700},
            {5, 0, "Vintage Kit", 3900},       {5, 1, "Brush Kit", 2400},      {7, 0, "Nylon Guitar", 1900},
            {7, 1, "Steel Strings", 2600},     {7, 2, "Harp Gliss", 1200},     {8, 0, "Mellotron Flutes", 900},
            {11, 0, "Tonewheel Full", 1500},   {11, 1, "Church Organ", 3100},  {13, 0, "Concert Grand", 5200},
            {13, 1, "Upright Honky", 3100},    {13, 2, "Rhodes Mk1", 2500},    {13, 4, "Wurli Bright", 1800},
            {16, 0, "Warm Strings", 3400},     {21, 0, "Warm Pad", 3600},      {21, 1, "Glass Pad", 2100},
            {23, 0, "Tenor Sax Breathy", 2900}, {23, 1, "Flute Legato", 1700}, {25, 0, "Field Recording", 950},
        };
        // Runs on by one per sample, giving each its own date and its own data pattern.
        std::uint32_t seed = 7;
        for (const auto& s : samples) {
            VeskSim::SSimFile f;
            f.name = s.name;
            // Kilobytes to bytes: 1900 becomes 1945600, which is 475 blocks of 4096.
            f.size = s.kb * 1024;
            f.type = VeskSim::TagWord(type.GetTypeTag().ToString().ToStdString());
            // A negative minimum version means the file type names none; 100 is used then.
            f.version = type.GetMinVersion() >= 0 ? type.GetMinVersion() : 100;
            // Taken from the row of the bank the sample lies in, so that the category shown for a
            // file agrees with its bank.
            const Kestor::Product::SCategoryBankRow r = Kestor::Product::GetCategoryBankRow(static_cast<std::uint32_t>(s.bank));
            f.category = (r.category << 16) | (r.subcategory < 0 ? 0 : r.subcategory);
            // One day later per sample. The date uses seed before the next line raises it, so the
            // first sample has 7 for both its date and its data.
            f.date = 1714000000 + static_cast<std::int32_t>(seed) * 86400;
            f.data = VeskSim::PatternBytes(f.size, seed++);
            // The key is bank and slot; two table entries with the same pair would leave just the
            // later one.
            p.files[{s.bank, s.slot}] = f;
        }
        // 900 blocks of 4 KiB, about 3.5 MB that count as deleted rather than free.
        p.deletedBlocks = 900;
    }
    // Programs named by a musician, each using one of the samples above;
    // every link names the file it uses as it is called now.
    const struct {
        const char* name;
        std::int32_t bank, slot; // of the sample it uses
    } programs[] = {
        {"Evening Ballad", 16, 0}, {"Night Drive", 13, 2}, {"Stage Grand", 13, 0}, {"Soft Strings", 16, 0}};
    // Links name their target partition by index, so both indices are looked up by name here. A
    // negative index means there is no such partition.
    const std::int32_t index = VeskSim::FindSimPartition(flash, "Program");
    const std::int32_t samples = VeskSim::FindSimPartition(flash, "Samp Lib");
    if (index < 0)
        return;
    // Counts the programs passed. The first four take the names in the table; further ones keep
    // the names Populate gave them.
    std::size_t n = 0;
    for (auto& [at, f] : flash.Partitions()[static_cast<std::size_t>(index)].files) {
        if (n < std::size(programs)) {
            f.name = programs[n].name;
            for (VeskSim::SSimDep& d : f.deps)
                if (d.partition == samples) {
                    // The link now points at the table's sample, but its name is still the old one
                    // until the loop below.
                    d.bank = programs[n].bank;
                    d.location = programs[n].slot;
                }
            ++n;
        }
        // Runs for every program, renamed or not, since the samples were replaced above. It must
        // follow the relinking, as it takes the name of the file at the link's new place; a link
        // whose target is not found keeps its old name.
        for (VeskSim::SSimDep& d : f.deps)
            if (const VeskSim::SSimFile* target =
                    flash.FindFile(static_cast<std::uint32_t>(d.partition), d.bank, d.location))
                d.name = target->name;
    }
}

} // namespace

class CScreensApp : public wxApp {
public:
    // The constructor runs before wxWidgets starts the toolkit and calls OnInit, so the preference
    // is in place before the first window exists.
    CScreensApp() { PreferDarkDesktopTheme(); }

    bool OnInit() override
    {
        // Returning false from OnInit ends the program without OnRun being called.
        if (argc < 2) {
            std::fprintf(stderr, "usage: vesk-librarian-screens OUTDIR\n");
            return false;
        }
        m_folder = argv[1];
        // The pictures are taken from a loop of our own, before the main
        // loop would start: the windows are shown and painted in it.
        wxGUIEventLoop loop;
        // Makes the loop the active one until OnInit returns. Settle asks for the active loop and
        // would dispatch no window events without it.
        wxEventLoopActivator active(&loop);
        // One window shows each picture's content in turn.
        m_frame = new wxFrame(nullptr, wxID_ANY, "Librarian");
        SetTopWindow(m_frame);
        // wxImage takes ownership of the handler.
        wxImage::AddHandler(new wxPNGHandler);
        SetAppContentScaleFactor(MeasureContentScaleFactor());
        (new CGuiStyle)->Init();
        Connect();
        // All pictures but the usage widgets and the chooser need the partitions of a connected
        // instrument, so there is no point in going on.
        if (!m_manager || !m_manager->IsConnected()) {
            std::fprintf(stderr, "no picture: the simulated instrument did not connect\n");
            return false;
        }
        // The exit code starts as 1 and becomes 0 here, once connected; a picture that cannot be
        // taken sets it back to 1 while the remaining ones are still tried.
        m_status = 0;
        // The order matters. States and Programs change the simulated instrument itself, its
        // sample names, statuses and links, so they come last; placed earlier, their changes would
        // show in the other pictures. Queue changes copies of files in its own view and leaves the
        // instrument alone.
        Panel();
        Organize();
        Usage();
        Rename();
        MemoryFull();
        Chooser();
        Queue();
        States();
        Programs();
        return true; // OnRun answers without running the event loop
    }

    int OnExit() override
    {
        if (m_frame)
            m_frame->Destroy();
        // The manager must go while everything it points to is still there. Programs leaves
        // m_listener attached, and that member is declared after m_manager, so without this reset
        // it would be destroyed before the manager.
        m_manager.reset();
        CGuiStyle::Destroy();
        return wxApp::OnExit();
    }

    // The value returned here is the exit code of the process.
    int OnRun() override { return m_status; }

private:
    // The application's own bus and timers; Chooser passes a pair of its own to the overload.
    void Settle() { Settle(m_bus, m_timers); }
    // Delivers what the instruments send and the windows' events until
    // nothing moves; fires the USB manager's rescans on the way.
    void Settle(VeskSim::CSimBackend& bus, Kestor::CManualTimers& timers)
    {
        // The bound ends the loop even when a timer starts itself again each time it fires and
        // there is thus always something moving.
        for (int round = 0; round < 500; ++round) {
            const std::size_t delivered = bus.RunUntilIdle();
            // Asked before the queue is worked off below, which would empty it and hide that this
            // round had something to do.
            const bool pending = HasPendingEvents();
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            // Native window events are dispatched here; the events queued by wxWidgets itself
            // follow in ProcessPendingEvents.
            while (loop && loop->Pending())
                loop->Dispatch();
            ProcessPendingEvents();
            ProcessIdle(); // windows that were destroyed go here
            // A fired timer calls for another round, since its handler may have sent something
            // over the bus that is not delivered yet.
            const bool fired = timers.FireRunning(250);
            if (!delivered && !pending && !fired)
                return;
        }
    }

    void Connect()
    {
        Kestor::ProtocolManager::SManagerSetup setup;
        // The setup holds pointers to members, which outlive the manager.
        setup.backend = &m_bus;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = m_timers.Factory();
        // The filter lists every model of the factory table, so the choice of PRODUCT needs no
        // change here.
        std::vector<int> ids;
        for (const auto& row : Kestor::Product::GetProductFactoryRows())
            ids.push_back(row.productId);
        m_manager = std::make_unique<Kestor::ProtocolManager::CManager>(
            Kestor::USB::SDeviceFilter(0, ids.data(), static_cast<std::uint32_t>(ids.size())), 14, 0, &m_quiet,
            &m_sink, Kestor::ProtocolManager::CManagerOptions(), 0, setup);
        VeskSim::SInstrumentSpec spec;
        spec.productId = PRODUCT;
        // Added after the manager exists, so it is met as an instrument being plugged in.
        m_instrument = VeskSim::AddInstrument(m_bus, spec);
        // The content is filled in before Settle delivers the first message, so the manager finds
        // the finished partitions when it connects.
        m_bus.WithDevice(m_instrument.path, [&](VeskSim::CSimDevice&) { FillSamples(*m_instrument.flash); });
        Settle();
        // An index stays -1 if no partition has the name. The connection is tested first, so that
        // the partitions are not asked for when there is none.
        for (std::uint32_t i = 0; m_manager->IsConnected() && i < m_manager->GetPartitionCount(); ++i)
            if (m_manager->GetPartition(i) && m_manager->GetPartition(i)->GetName() == "Samp Lib")
                m_samples = static_cast<std::int32_t>(i);
            else if (m_manager->GetPartition(i) && m_manager->GetPartition(i)->GetName() == "Program")
                m_programs = static_cast<std::int32_t>(i);
    }

    CPartitionCtrl* MakeControl(wxWindow* parent) { return MakeControl(parent, m_samples); }
    // Builds a control for one partition and returns it with the files already listed. The frame
    // given as parent owns it; callers hand it to Clear when done, which detaches it from the
    // manager.
    CPartitionCtrl* MakeControl(wxWindow* parent, std::int32_t partition)
    {
        auto* control = new CPartitionCtrl(true, parent);
        control->Attach(m_manager.get(), partition);
        control->SetCommandEx(m_manager.get());
        control->SetMessageSink(&m_sink);
        SViewSettings settings;
        const auto& info = m_manager->GetPartition(static_cast<std::uint32_t>(partition))->GetInfo();
        // The layout of the view depends on what the instrument reports, so three of the
        // partition's flags and the file transfer version go into GetViewInfo, which fills the
        // settings.
        Kestor::Product::SPartitionInfoFlags flags;
        flags.flag12 = info.flags[3] != 0;
        flags.flag16 = info.flags[7] != 0;
        flags.flag20 = info.flags[11] != 0;
        Kestor::Product::GetCurrentProduct()
            ->GetPartitionByIndex(static_cast<std::uint32_t>(partition))
            .GetViewInfo(flags, m_manager->GetFileTransferVersion(), settings);
        // Set after GetViewInfo so that these two values have the last word.
        settings.substitution = false;
        settings.secondViewUpdates = true;
        control->SetViewSettings(settings);
        // The plain state: one view, neither load nor organize mode. Organize switches the latter
        // on afterwards.
        control->SetLoadMode(false);
        control->ShowSecondView(false);
        control->SetOrganizeMode(false);
        control->Refresh(partition);
        // The files come over the simulated bus; without this the caller would select rows in a
        // list that is still empty.
        Settle();
        return control;
    }

    // Saves what the display shows at the window's place. A failure is reported and turns the exit
    // code to 1, but the program goes on with the next picture.
    void Picture(wxWindow* window, const wxString& name)
    {
        // The picture is copied from the screen, so a window lying on top would be in it.
        window->Raise();
        // Waits for the window to appear, for 200 rounds of 10 ms, about two seconds and the time
        // Settle takes. After that the picture is tried regardless.
        for (int i = 0; i < 200 && !window->IsShownOnScreen(); ++i) {
            Settle();
            wxMilliSleep(10);
        }
        // Being shown does not mean being painted. Thirty more rounds, about 0.3 seconds, give
        // layout, painting and the display time to catch up.
        for (int i = 0; i < 30; ++i) {
            Settle();
            window->Update();
            wxMilliSleep(10);
        }
        if (!ScreenCapture::SaveDisplayPart(static_cast<Display*>(wxGetDisplay()), window->GetScreenRect(),
                                            m_folder + "/" + name + ".png")) {
            std::fprintf(stderr, "no picture of %s\n", static_cast<const char*>(name.utf8_str()));
            m_status = 1;
        }
    }

    // The window with new content of that client size.
    wxFrame* Frame(wxWindow* content, const wxSize& size)
    {
        // The frame owns the sizer once it is set; Clear has it deleted.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(content, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        // wxDefaultSize is not fully specified, and then the frame shrinks or grows to what the
        // content needs. Usage asks for that.
        if (size.IsFullySpecified())
            m_frame->SetClientSize(size);
        else
            sizer->SetSizeHints(m_frame);
        m_frame->Show();
        m_frame->Layout();
        Settle();
        return m_frame;
    }
    // Empties the shared frame for the next picture. Pass null when the content is no partition
    // control and has nothing to detach.
    void Clear(CPartitionCtrl* control)
    {
        // Detached while the control still exists, so that the manager does not report to a
        // destroyed window.
        if (control)
            control->Detach();
        m_frame->DestroyChildren();
        // Setting no sizer deletes the old one; the next call of Frame brings its own.
        m_frame->SetSizer(nullptr);
        Settle();
    }

    void Panel()
    {
        CPartitionCtrl* control = MakeControl(m_frame);
        Frame(control, Kestor::Art::ScaleSize(960, 560));
        CFileListCtrl* list = control->GetActiveView()->GetFileList();
        list->Select(6, true);
        Picture(m_frame, "librarian_panel");
        Clear(control);
    }

    void Organize()
    {
        CPartitionCtrl* control = MakeControl(m_frame);
        control->ShowSecondView(true);
        control->SetOrganizeMode(true);
        Frame(control, Kestor::Art::ScaleSize(1240, 560));
        // The banks differ so that the two lists do: FillSamples puts four samples into bank 13
        // and two into bank 21.
        control->GetView(0)->SelectBank(13);
        control->GetView(1)->SelectBank(21);
        control->GetView(0)->GetFileList()->Select(2, true);
        Settle();
        // A file dragged over the other list: the row it would go to is marked.
        CFileListCtrl* other = control->GetView(1)->GetFileList();
        const int height = other->GetRowsWindow()->GetClientSize().y;
        // Goes down the list pixel by pixel to the first place where HitTest answers 3, and
        // reports a drag two pixels further down. This needs no knowledge of row or header
        // heights. If no place answers 3, the picture has no marked row.
        for (int y = 0; y < height; ++y) {
            int flags = 0;
            if (other->HitTest(wxPoint(1, y), flags) == 3) {
                other->OnDragOver(1, y + 2, wxDragMove);
                break;
            }
        }
        Settle();
        Picture(m_frame, "librarian_organize");
        Clear(control);
    }

    void Usage()
    {
        auto* panel = new wxPanel(m_frame);
        // Three columns, so each pass of the loop below fills one row with circle, bar and label.
        auto* grid = new wxFlexGridSizer(3, Kestor::Art::ScaleInt(12), Kestor::Art::ScaleInt(16));
        // The three shares are percentages that add up to 100, such as 30 + 20 + 50. The last row
        // is all zeros, for which there is nothing to divide up.
        const struct {
            double free, deleted, used;
            const char* label;
        } shares[] = {{62.7, 0, 37.3, "37 % used"}, {30, 20, 50, "50 % used, 20 % deleted"},
                      {2, 0, 98, "98 % used"},       {100, 0, 0, "empty"},
                      {0, 0, 0, "no instrument"}};
        for (const auto& s : shares) {
            auto* circle = new CUsageCircle(panel, wxID_ANY, wxDefaultPosition, Kestor::Art::ScaleSize(29, 29), 0);
            circle->SetValues(s.free, s.deleted, s.used);
            auto* bar = new CUsageBar(panel, wxID_ANY, wxDefaultPosition, Kestor::Art::ScaleSize(350, 8), 0);
            bar->SetValues(s.free, s.deleted, s.used);
            grid->Add(circle, 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(bar, 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(new wxStaticText(panel, wxID_ANY, s.label), 0, wxALIGN_CENTER_VERTICAL);
        }
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(grid, 0, wxALL, Kestor::Art::ScaleInt(16));
        panel->SetSizer(outer);
        Frame(panel, wxDefaultSize);
        Picture(m_frame, "usage_widgets");
        Clear(nullptr);
    }

    void Rename()
    {
        m_frame->SetClientSize(Kestor::Art::ScaleSize(600, 400));
        // Stands in for the partition behind the dialog: one name counts as taken wherever the
        // file is, and a rename answers 0 without reaching the instrument.
        class CTaken : public IDlgRename {
        public:
            std::uint32_t Rename(const SFileLocation&, const wxString&) override { return 0; }
            bool IsNameTaken(const SFileLocation&, const wxString& name) override { return name == "Night Drive"; }
        } taken;
        // A program of the instrument with its category, as the program
        // partition's panel renames it.
        std::vector<std::int32_t> ids;
        std::vector<wxString> names;
        Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
        // Takes the categories of the first partition that has some. The test for empty lies
        // between partitions, so that partition's list is copied whole. Equal positions in ids and
        // names belong together.
        for (std::uint32_t i = 0; i < model->GetPartitionCount() && ids.empty(); ++i)
            for (const auto& item : model->GetPartitionByIndex(i).GetCategoryList()) {
                ids.push_back(static_cast<std::int32_t>(item.id));
                names.push_back(item.name);
            }
        CDlgRename::SOptions options(taken, CDlgRename::FLAG_NAME | CDlgRename::FLAG_CATEGORY | CDlgRename::FLAG_UNIQUE,
                                     16);
        // The options keep pointers to the vectors, which therefore have to outlive the dialog;
        // its own inner block sees to that.
        options.categoryIds = &ids;
        options.categoryNames = &names;
        const SFileLocation location(m_samples, 6, 1);
        {
            // The third category is preselected if there are that many, otherwise -1 is passed.
            CDlgRename dialog(options, location, "Evening Ballad", ids.size() > 2 ? ids[2] : -1);
            // Shown without ShowModal, which would not return before the dialog is closed, so the
            // code can take pictures and change the name in between.
            dialog.Show();
            Picture(&dialog, "dialog_rename");
            // The same open dialog is used again, now with the one name for which CTaken answers
            // that it is in use.
            dialog.GetNameField()->SetValue("Night Drive");
            Picture(&dialog, "dialog_rename_in_use");
            dialog.Hide();
        }
    }

    // The sample-memory-full dialog over the sample partition: a generated
    // sample needs 6 MB more than is free, and two samples are chosen so
    // far. Then the same dialog as the simple page's "MANAGER..." opens it.
    void MemoryFull()
    {
        const Kestor::FileManager::CPartition* partition =
            m_manager->GetPartition(static_cast<std::uint32_t>(m_samples));
        // The dialog takes the missing space in blocks: with blocks of 4096 bytes, 6 * 1048576 /
        // 4096 = 1536.
        const auto blockSize = static_cast<std::int32_t>(partition->GetInfo().blockSize);
        {
            CDlgDelete dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 6 * 1048576 / blockSize,
                              false);
            dialog.GetList()->Select(1, true);
            dialog.GetList()->Select(4, true);
            dialog.Update();
            dialog.Show();
            Picture(&dialog, "dialog_memory_full");
            dialog.Hide();
        }
        {
            // No space is asked for here, hence the 0; the last argument selects the browsing
            // mode.
            CDlgDelete dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 0, true);
            dialog.Show();
            Picture(&dialog, "dialog_browse_samples");
            dialog.Hide();
        }
        // Works off the events the two dialogs left behind before the next picture.
        Settle();
    }

    // Two instruments plugged in at once (the second with a beta system):
    // the multi-port manager probes both and asks which one to connect.
    void Chooser()
    {
        Kestor::ProtocolManager::CManagerUI ui(m_frame);
        // This manager has a bus and timers of its own, so m_manager stays connected to its single
        // instrument. All that the setup points to is declared before the manager and is therefore
        // destroyed after it.
        VeskSim::CSimBackend bus;
        Kestor::CManualTimers timers;
        Kestor::ProtocolManager::SManagerSetup setup;
        setup.backend = &bus;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = timers.Factory();
        setup.ui = &ui;
        std::vector<int> ids;
        for (const auto& row : Kestor::Product::GetProductFactoryRows())
            ids.push_back(row.productId);
        CQuiet quiet;
        CStatus sink;
        Kestor::ProtocolManager::CManager manager(
            Kestor::USB::SDeviceFilter(0, ids.data(), static_cast<std::uint32_t>(ids.size())), 14, 0, &quiet,
            &sink, Kestor::ProtocolManager::CManagerOptions(),
            Kestor::ProtocolManager::CManager::PORT_MANAGER_MULTI, setup);
        VeskSim::SInstrumentSpec first;
        first.productId = PRODUCT;
        VeskSim::SInstrumentSpec second;
        second.n = 1;
        second.productId = 45;
        // Sets the lowest bit: a recommended 200 would become 201, an odd number stays as it is.
        second.osVersion = static_cast<std::uint16_t>(VeskSim::RecommendedOs(45) | 1);
        VeskSim::AddInstrument(bus, first);
        VeskSim::AddInstrument(bus, second);
        // Lets both probes finish, which leaves the timer that opens the chooser running.
        Settle(bus, timers);
        // Has to be ready before the timer fires, because the chooser is modal and Fire does not
        // return until it is closed. Picture settles the application's own bus and timers, so this
        // second bus stands still while the dialog is open.
        ScreenCapture::CModalPictures modal(
            [this](wxDialog& dialog, const wxString& name) { Picture(&dialog, name); });
        modal.Expect("dialog_connect_instrument");
        // Half a second after the last probe answered, the chooser shows.
        for (Kestor::CManualTimer* t : std::vector<Kestor::CManualTimer*>(timers.timers))
            if (t->running && t->milliseconds == Kestor::ProtocolManager::CPortManagerMulti::SETTLE_MS) {
                // Opens the chooser. The loop goes over a copy of the timer list and ends right
                // after this call, since the handler may start or remove timers.
                t->Fire();
                break;
            }
        // Also true when no such timer was running, as the chooser then never opened.
        if (!modal.AllTaken()) {
            std::fprintf(stderr, "no window for dialog_connect_instrument\n");
            m_status = 1;
        }
        // Delivers what the choice set off while the manager, bus and timers still exist.
        Settle(bus, timers);
    }

    // Files the instrument reports in every state, sorted by their status
    // as the list's status sort does: the files with problems first.
    void States()
    {
        const struct {
            std::int32_t bank, slot, status;
            // Null keeps the name from FillSamples. An escape such as \xf6 takes in every hex
            // digit after it; here an r and a space end the two escapes, while a letter from a to
            // f would become part of them.
            const char* name; // the instrument's names are Latin-1
        } states[] = {
            {0, 1, 2, nullptr}, {1, 1, 3, nullptr},        {1, 3, 4, nullptr},
            {3, 0, 5, nullptr}, {4, 1, 6, "Boys Ch\xf6r"}, {5, 1, 7, nullptr},
            {7, 2, 1, nullptr}, {8, 0, 9, nullptr},        {25, 0, 0, "Caf\xe9 Terrace"},
        };
        // Changed on the instrument before the control is made, so that the control's Refresh
        // reads the new statuses and names.
        m_bus.WithDevice(m_instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimPartition& p = m_instrument.flash->Partitions()[static_cast<std::size_t>(m_samples)];
            for (const auto& state : states) {
                // Looked up with find, because indexing the map would create an empty file where
                // there is none.
                auto at = p.files.find({state.bank, state.slot});
                if (at == p.files.end())
                    continue;
                at->second.status = state.status;
                if (state.name)
                    at->second.name = state.name;
            }
        });
        CPartitionCtrl* control = MakeControl(m_frame);
        Frame(control, Kestor::Art::ScaleSize(960, 560));
        control->GetActiveView()->SortByStatus();
        Settle();
        Picture(m_frame, "file_list_states");
        Clear(control);
    }

    // Samples on their way to the instrument: the list in queue mode while
    // the downloads run, each row as its download stands.
    void Queue()
    {
        CPartitionCtrl* control = MakeControl(m_frame);
        Frame(control, Kestor::Art::ScaleSize(960, 560));
        CLibrarianCtrl& view = *control->GetActiveView();
        // Changes how the list presents its rows; the states themselves come from the files passed
        // in below.
        view.GetFileList()->SetQueueMode(true);
        const struct {
            // Two transfers are done, one stands at 42 percent and two are still waiting.
            std::int32_t bank, slot, state, progress;
        } transfers[] = {{0, 0, 3, 100}, {0, 1, 3, 100}, {1, 0, 2, 42}, {1, 1, 1, 0}, {1, 3, 1, 0}};
        for (const auto& transfer : transfers) {
            const Kestor::FileManager::CFile* file =
                view.GetFiles().Find(SFileLocation(m_samples, transfer.bank, transfer.slot));
            if (!file)
                continue;
            // No data is sent. A copy of the view's file gets the state and progress, and OnFile
            // hands it to the view as an update of the file at that place.
            Kestor::FileManager::CFile changed(*file);
            changed.SetTransferState(transfer.state);
            changed.SetProgress(transfer.progress);
            view.OnFile(m_samples, changed);
        }
        Settle();
        Picture(m_frame, "file_list_queue");
        Clear(control);
    }

    // The programs: each names the pianos and samples it uses; one of them
    // has lost the sample it names.
    void Programs()
    {
        // Connect found no partition of that name, and -1 cannot serve as an index below.
        if (m_programs < 0)
            return;
        m_bus.WithDevice(m_instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimPartition& p =
                m_instrument.flash->Partitions()[static_cast<std::size_t>(m_programs)];
            // The second program is the one to be broken, and std::next below needs it to exist.
            if (p.files.size() < 2)
                return;
            for (VeskSim::SSimDep& d : std::next(p.files.begin())->second.deps)
                if (d.partition == m_samples) {
                    // Neither the name nor the place leads to a file: no sample is called this,
                    // and FillSamples fills just slots 0 and 1 of bank 0, leaving slot 15 empty.
                    d.name = "Tape Choir";
                    d.byLocation = 0;
                    d.bank = 0;
                    d.location = 15;
                }
        });
        // The links are looked up in the partitions they name: every
        // partition gets a listener, so that all are read.
        for (std::uint32_t i = 0; i < m_manager->GetPartitionCount(); ++i)
            if (static_cast<std::int32_t>(i) != m_programs)
                m_manager->Attach(static_cast<std::int32_t>(i), &m_listener);
        // Comes after the listeners are attached, so that their partitions are read too, and after
        // the link was changed behind the manager's back, so that it learns of the change.
        m_manager->RefreshAll();
        Settle();
        CPartitionCtrl* control = MakeControl(m_frame, m_programs);
        Frame(control, Kestor::Art::ScaleSize(960, 400));
        Settle();
        Picture(m_frame, "file_list_programs");
        Clear(control);
    }

    wxString m_folder;
    wxFrame* m_frame = nullptr;
    // Declared before m_manager, as are the timers and both callbacks, because the manager's setup
    // points to them.
    VeskSim::CSimBackend m_bus;
    Kestor::CManualTimers m_timers;
    CQuiet m_quiet;
    CStatus m_sink;
    std::unique_ptr<Kestor::ProtocolManager::CManager> m_manager;
    VeskSim::SInstrument m_instrument;
    Kestor::FileManager::CNullCallback m_listener;
    // Partition indices found by Connect, -1 until then.
    std::int32_t m_samples = -1;
    std::int32_t m_programs = -1;
    // The exit code: failure until the instrument has connected.
    int m_status = 1;
};

wxIMPLEMENT_APP(CScreensApp);
