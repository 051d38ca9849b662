// The librarian features' dialogs over a simulated instrument, pictured for
// review: writes dialog_bank_download.png (a folder of programs for a bank,
// with the details), dialog_bank_download_full.png (a bank without room),
// dialog_bank_download_empty.png (opened without files), dialog_substitute.png,
// dialog_relink.png, dialog_relink_select.png, dialog_relink_link.png,
// dialog_backup_contents.png, dialog_bundle_download.png,
// dialog_sample_conversion.png (the question before a sample library of an
// older generation is converted), dialog_substitute_converting.png (the
// substitute dialog while it converts) and file_list_links.png (the simple
// file list with what a program uses and what uses a sample) into the
// folder named on the command line. Runs under a virtual display.
#include "kestor/base/manual_timer.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/featuresui/dlg_backup_contents.h"
#include "kestor/featuresui/dlg_bank_download.h"
#include "kestor/featuresui/dlg_bundle_download.h"
#include "kestor/featuresui/dlg_replace.h"
#include "kestor/featuresui/feature_ui.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/ui/art.h"
#include "modal_pictures.h"
#include "sim_content.h"
#include "sim_instrument.h"
#include "widgets/gui_style.h"
#include "x11_capture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestor::FileManager::Feature;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SFileLocation;

// Goes both to the instrument put on the bus and to the content filled into it, so the two agree
// on the product.
constexpr int PRODUCT = 46;

class CStatus : public Kestor::ProtocolManager::IProgress {
public:
    void SetText(const wxString&) override {}
    void ShowError(const wxString&, const wxString&) override {}
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord&) override { return false; }
};

// Drops everything the manager reports, errors included. A failed connection therefore shows only
// in the IsConnected check of OnInit.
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

// Fill and BackupContents index the first six names, so the list must not become shorter than
// that.
const char* const PROGRAMS[] = {"Evening Ballad", "Night Drive",  "Stage Grand", "Soft Strings",
                                "Jazz Trio",      "Choir & Pad", "Rock Organ",  "Warm Keys"};
// Fill and BackupContents take four names from this list and from the next. Replace asks for
// "Concert Grand" and "Warm Strings" by name, so renaming those here means renaming them there.
const char* const PIANOS[] = {"Concert Grand", "Upright Honky", "Bright Studio", "Felt Piano"};
const char* const SAMPLES[] = {"Warm Strings", "Choir Aahs", "Glass Pad", "Nylon Guitar"};

// A musician's instrument: programs that use pianos and samples by name.
void Fill(VeskSim::CFlashFamily& flash)
{
    // The order matters: the partitions are populated first, then files get their new names, and
    // last the programs' references are brought into line with those names.
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 4;
    content.largePayload = 60000;
    VeskSim::Populate(flash, PRODUCT, content);
    auto& partitions = flash.Partitions();
    // Gives the first files of a partition the names in turn. Files beyond the count keep their
    // names, and a partition the product does not have is skipped.
    const auto rename = [&](const char* partition, const char* const* names, std::size_t count) {
        const std::int32_t index = VeskSim::FindSimPartition(flash, partition);
        if (index < 0)
            return;
        std::size_t i = 0;
        for (auto& [at, f] : partitions[static_cast<std::size_t>(index)].files)
            if (i < count)
                f.name = names[i++];
    };
    rename("Piano", PIANOS, 4);
    rename("Samp Lib", SAMPLES, 4);
    // Unlike the renaming above, this relies on the product having a Program partition with at
    // least one file in it.
    const std::int32_t program = VeskSim::FindSimPartition(flash, "Program");
    auto& programs = partitions[static_cast<std::size_t>(program)].files;
    VeskSim::SSimFile model = programs.begin()->second;
    // Makes six programs out of the four populated ones. Slots 0 to 3 keep their content under a
    // new name; slot 4 copies slot 0 and slot 5 copies slot 1, references included, so what those
    // two use has more than one user. The model stands in where a slot is empty.
    for (int i = 0; i < 6; ++i) {
        VeskSim::SSimFile f = programs.count({0, i % 4}) ? programs.at({0, i % 4}) : model;
        f.name = PROGRAMS[i];
        programs[{0, i}] = f;
    }
    // A reference carries its target's name as well as its place, and the names have just changed.
    // Each one is looked up by place and given the present name; a reference whose target is not
    // found keeps its old name.
    for (auto& [at, f] : programs)
        for (VeskSim::SSimDep& d : f.deps)
            if (const VeskSim::SSimFile* target = flash.FindFile(static_cast<std::uint32_t>(d.partition), d.bank,
                                                                 d.location))
                d.name = target->name;
}

// An instrument file on disk of that type, made for bank 0.
wxString WriteFile(const std::filesystem::path& path, const std::string& tag, std::int32_t category,
                   std::int32_t version, std::uint32_t size)
{
    // Callers may name folders that do not exist yet, such as a bank folder inside a partition
    // folder.
    std::filesystem::create_directories(path.parent_path());
    const VeskSim::Bytes bytes =
        VeskSim::MakeInstrumentFile(tag, 0, -1, category, version, VeskSim::PatternBytes(size, size));
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return wxString(path.string());
}

// The header reader's answer for the stand-ins of older sample libraries:
// ".vsmp" files read as the second generation, which the model converts.
Kestor::Product::SLibraryPeek OlderGeneration(const wxString& path)
{
    Kestor::Product::SLibraryPeek peek;
    // The name alone decides; the file is not opened. "Old Strings.vsmp" gives 1, while "Silk
    // Strings.vsmp4" does not end in ".vsmp" and gives 0.
    peek.formatKind = path.EndsWith(".vsmp") ? 1 : 0;
    return peek;
}

// The substitute dialog as it is while a conversion runs: the controls that
// would choose other files or leave are off, the status line counts.
class CConvertingReplace : public CDlgReplace {
public:
    using CDlgReplace::CDlgReplace;
    // Puts the dialog into the state directly, with no conversion running, so the percentage
    // stands still while the picture is taken.
    void ShowConversionAt(std::uint32_t percent)
    {
        EnableControls(false);
        OnConversionText("Converting sample...");
        OnConversionProgress(percent);
    }
};

} // namespace

// Does all its work in OnInit: it connects a manager to the simulated instrument, takes the
// pictures one dialog after another and removes its scratch files. OnRun then starts no main loop
// and just hands back the status as the exit code. When OnInit returns false, wxWidgets calls
// neither OnRun nor OnExit.
class CFeatureScreensApp : public wxApp {
public:
    // Called in the constructor so that it comes before OnInit creates the first window.
    CFeatureScreensApp() { PreferDarkDesktopTheme(); }

    bool OnInit() override
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: vesk-feature-screens OUTDIR\n");
            return false;
        }
        m_folder = argv[1];
        // The application's main loop does not exist yet during OnInit. Activating this one lets
        // Settle find a loop through GetActive; without it Settle would dispatch no window-system
        // events and the dialogs would not paint.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Vesk Sample Editor", wxDefaultPosition, wxSize(400, 300));
        SetTopWindow(m_frame);
        m_frame->Show();
        // wxImage reads and writes PNG only once this handler is registered.
        wxImage::AddHandler(new wxPNGHandler);
        SetAppContentScaleFactor(MeasureContentScaleFactor());
        (new CGuiStyle)->Init();
        // The process id keeps the scratch folders of two runs at the same time apart.
        m_scratch = std::filesystem::temp_directory_path() / ("vesk-feature-screens-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_scratch);
        Connect();
        // Connect returns nothing, so its outcome is checked here before any dialog is handed the
        // manager.
        if (!m_manager || !m_manager->IsConnected()) {
            std::fprintf(stderr, "no picture: the simulated instrument did not connect\n");
            return false;
        }
        // From here the run counts as good unless a picture fails. A failure sets the status back
        // to 1 but does not stop the pictures that follow.
        m_status = 0;
        BankDownload();
        Replace();
        BackupContents();
        BundleDownload();
        Conversion();
        Links();
        // With an error code remove_all reports a failure there instead of throwing, so leftover
        // scratch files do not spoil a finished run.
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
        return true;
    }

    int OnExit() override
    {
        if (m_frame)
            m_frame->Destroy();
        // Ends the manager while wxWidgets is still up, rather than leaving it to the destruction
        // of the application object.
        m_manager.reset();
        CGuiStyle::Destroy();
        return wxApp::OnExit();
    }

    int OnRun() override { return m_status; }

private:
    void Settle()
    {
        // Runs the bus, the window events, idle handling and the timers in turn, because each can
        // give the others work: an answer from the instrument may post an event, and its handler
        // may send the next request. It returns after a round in which nothing happened. The limit
        // of 500 rounds keeps a timer that fires every time from holding it here for ever.
        for (int round = 0; round < 500; ++round) {
            const std::size_t delivered = m_bus.RunUntilIdle();
            // Asked before the events are handled, so a round that had some is followed by another
            // that picks up what they caused.
            const bool pending = HasPendingEvents();
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            while (loop && loop->Pending())
                loop->Dispatch();
            ProcessPendingEvents();
            ProcessIdle();
            const bool fired = m_timers.FireRunning(250);
            if (!delivered && !pending && !fired)
                return;
        }
    }

    void Connect()
    {
        // The manager gets the simulated bus and hand-driven timers, so its traffic and its
        // timeouts move on when Settle runs them.
        Kestor::ProtocolManager::SManagerSetup setup;
        setup.backend = &m_bus;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = m_timers.Factory();
        setup.featureUI = &m_ui;
        // The filter lists every product the factory knows, so changing PRODUCT needs no change
        // here.
        std::vector<int> ids;
        for (const auto& row : Kestor::Product::GetProductFactoryRows())
            ids.push_back(row.productId);
        // The substitute and relink feature listens to every partition of
        // sounds and programs, so they are all read.
        m_manager = std::make_unique<Kestor::ProtocolManager::CManager>(
            Kestor::USB::SDeviceFilter(0, ids.data(), static_cast<std::uint32_t>(ids.size())), 14, FEATURE_REPLACE,
            &m_quiet, &m_sink, Kestor::ProtocolManager::CManagerOptions(), 0, setup);
        // The instrument joins the bus after the manager exists, and it is filled before Settle
        // runs the bus, so that the manager finds the finished content when it starts to read.
        VeskSim::SInstrumentSpec spec;
        spec.productId = PRODUCT;
        VeskSim::SInstrument instrument = VeskSim::AddInstrument(m_bus, spec);
        m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { Fill(*instrument.flash); });
        Settle();
        if (!m_manager->IsConnected())
            return;
        // The refresh needs another Settle for its answers to arrive; the partitions are looked up
        // only after that.
        m_manager->RefreshAll();
        Settle();
        // The dialogs take partition indices, which are found here by name. A missing partition
        // object yields an empty name that matches nothing, and an index not found stays at -1.
        for (std::uint32_t i = 0; i < m_manager->GetPartitionCount(); ++i) {
            const wxString name = m_manager->GetPartition(i) ? m_manager->GetPartition(i)->GetName() : wxString();
            if (name == "Program")
                m_program = static_cast<std::int32_t>(i);
            else if (name == "Samp Lib")
                m_samples = static_cast<std::int32_t>(i);
            else if (name == "Piano")
                m_piano = static_cast<std::int32_t>(i);
        }
    }

    // Shows the dialog without ShowModal, which would not return until somebody closed it.
    // Settling after Hide takes the dialog off the display before the next one is pictured.
    void Picture(wxDialog& dialog, const wxString& name)
    {
        dialog.Show();
        Capture(dialog, name);
        dialog.Hide();
        Settle();
    }
    // The window as the display shows it, once it has shown and painted.
    void Capture(wxWindow& window, const wxString& name)
    {
        // The picture is cut out of the display itself, so a window lying on top would appear in
        // it.
        window.Raise();
        // Waits at most 200 steps of 10 ms, about two seconds besides the settling, for the window
        // to show. If it never does, the capture is still tried.
        for (int i = 0; i < 200 && !window.IsShownOnScreen(); ++i) {
            Settle();
            wxMilliSleep(10);
        }
        // Being shown does not mean being painted. Thirty more rounds, at least 300 ms, let layout
        // and drawing finish.
        for (int i = 0; i < 30; ++i) {
            Settle();
            window.Update();
            wxMilliSleep(10);
        }
        if (!ScreenCapture::SaveDisplayPart(static_cast<Display*>(wxGetDisplay()), window.GetScreenRect(),
                                            m_folder + "/" + name + ".png")) {
            std::fprintf(stderr, "no picture of %s\n", static_cast<const char*>(name.utf8_str()));
            m_status = 1;
        }
    }

    // Hands the button event straight to its handlers and returns when they have run. No pointer
    // is involved, so it works on a dialog not shown yet; an id that is not found does nothing.
    static void Press(wxWindow& dialog, int id)
    {
        wxWindow* button = dialog.FindWindow(id);
        if (!button)
            return;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    void BankDownload()
    {
        const std::filesystem::path folder = m_scratch / "My Programs";
        CLocalFileCollection files;
        for (const char* name : {"Blue Monday", "Late Show", "Sunday Hymn"})
            files.AddFile(WriteFile(folder / (std::string(name) + ".vb4p"), "vb4p", 3 << 16, 100, 1800));
        {
            CDlgBankDownload dialog(files, "program", m_manager.get(), m_program, 0, 0, m_ui);
            // Pressed before the dialog shows, so the picture has the details open from the start.
            Press(dialog, CDlgBankDownload::ID_DETAILS);
            Picture(dialog, "dialog_bank_download");
        }
        {
            // Bank A holds six of its sixteen programs; the folder brings twelve.
            CLocalFileCollection many;
            // Six programs and twelve more make 18, two over what the bank can take, which brings
            // up the state without room. Each file is one byte of payload longer than the one
            // before, from 1501 to 1512.
            for (int i = 1; i <= 12; ++i)
                many.AddFile(WriteFile(m_scratch / "Set List" / ("Song " + std::to_string(i) + ".vb4p"), "vb4p",
                                       3 << 16, 100, 1500 + static_cast<std::uint32_t>(i)));
            CDlgBankDownload dialog(many, "program", m_manager.get(), m_program, 0, 0, m_ui);
            Picture(dialog, "dialog_bank_download_full");
        }
        {
            CDlgBankDownload dialog(CLocalFileCollection(), "program", m_manager.get(), m_program, 0, 0, m_ui);
            Picture(dialog, "dialog_bank_download_empty");
        }
    }

    void Replace()
    {
        {
            // The third argument picks the kind of dialog: 0 substitutes a file, 1 relinks to
            // another sample and 2, further down, links programs to a piano.
            CDlgReplace dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 0, "Warm Strings", wxString());
            CLocalFileCollection chosen;
            chosen.AddFile(WriteFile(m_scratch / "Silk Strings.vsmp4", "vsmp", 3 << 16, 400, 4000));
            // Hands over the chosen file directly, in place of a file picker that would wait for a
            // user.
            dialog.CheckFiles(chosen);
            Picture(dialog, "dialog_substitute");
        }
        {
            CDlgReplace dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 1, "Warm Strings", wxString());
            dialog.GetList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            // Called by hand so that the dialog takes in the selected row before the picture,
            // without relying on a list event.
            dialog.UpdateChoice();
            Picture(dialog, "dialog_relink");
        }
        {
            // Opens on the program in the first slot of the first bank, the one Fill named
            // "Evening Ballad".
            CDlgDepSelect dialog(m_manager.get(), SFileLocation(m_program, 0, 0));
            dialog.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            Picture(dialog, "dialog_relink_select");
        }
        {
            CDlgReplace dialog(m_manager.get(), static_cast<std::uint32_t>(m_piano), 2, "Concert Grand", "program");
            dialog.GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            dialog.UpdateChoice();
            Picture(dialog, "dialog_relink_link");
        }
    }

    void BackupContents()
    {
        // Lays out a backup as it looks when unpacked, one folder per partition and one per bank
        // inside. The backup file named below is not written; the dialog gets its path and this
        // folder.
        const std::filesystem::path unpacked = m_scratch / "unpacked";
        // Programs 0 to 3 go to Bank A, 4 and 5 to Bank B, so the tree has a partition with two
        // banks.
        for (int i = 0; i < 6; ++i)
            WriteFile(unpacked / "Program" / (i < 4 ? "Bank A" : "Bank B") / (std::string(PROGRAMS[i]) + ".vb4p"),
                      "vb4p", 3 << 16, 100, 1000);
        for (int i = 0; i < 4; ++i) {
            WriteFile(unpacked / "Piano" / "Bank A" / (std::string(PIANOS[i]) + ".vklt"), "vklt", -1, 500, 1000);
            WriteFile(unpacked / "Samp Lib" / "Bank A" / (std::string(SAMPLES[i]) + ".vsmp4"), "vsmp", 3 << 16, 400,
                      1000);
        }
        CDlgBackupContents dialog(wxString((m_scratch / "Backup 2025-03-14.vb4b").string()),
                                  wxString(unpacked.string()));
        Press(dialog, CDlgBackupContents::ID_DETAILS);
        Press(dialog, CDlgBackupContents::ID_EXPAND);
        Picture(dialog, "dialog_backup_contents");
    }

    void BundleDownload()
    {
        const std::filesystem::path folder = m_scratch / "bundle";
        WriteFile(folder / "Program" / "Bank A" / "Midnight Lounge.vb4p", "vb4p", 3 << 16, 100, 1200);
        WriteFile(folder / "Piano" / "Bank A" / "Concert Grand.vklt", "vklt", -1, 500, 3 * 1048576);
        WriteFile(folder / "Samp Lib" / "Bank A" / "Smoky Sax.vsmp4", "vsmp", 3 << 16, 400, 2 * 1048576);
        // The paths are relative to the bundle folder and must match the files written above. The
        // program lists the piano and the sample as what it needs, and those two need nothing.
        std::vector<SBundleMetaFile> meta = {
            {"Program/Bank A/Midnight Lounge.vb4p", {"Piano/Bank A/Concert Grand.vklt", "Samp Lib/Bank A/Smoky Sax.vsmp4"}},
            {"Piano/Bank A/Concert Grand.vklt", {}},
            {"Samp Lib/Bank A/Smoky Sax.vsmp4", {}},
        };
        CBundleContents contents(meta, wxString(folder.string()));
        SBundleDownloadDialog arguments;
        arguments.bundlePath = wxString((m_scratch / "Midnight Lounge.vb4pbundle").string());
        arguments.description = "Program Bundle";
        arguments.itemNoun = "program";
        arguments.nounD = "pianos/samples";
        // Passed by pointer, so the contents must outlive the dialog; being declared earlier, they
        // are destroyed after it.
        arguments.contents = &contents;
        arguments.command = m_manager.get();
        arguments.location = SFileLocation(m_program, 0, -1);
        arguments.pianoAndSampLib = true;
        CDlgBundleDownload dialog(arguments);
        Press(dialog, CDlgBundleDownload::ID_DETAILS);
        dialog.GetTree()->ExpandAll();
        Picture(dialog, "dialog_bundle_download");
    }

    // A sample library of an older generation chosen as the substitute: the
    // program asks before it converts it (the answer here: No); while it
    // converts, the dialog shows how far it is.
    void Conversion()
    {
        Kestor::Product::SetLibraryPeek(&OlderGeneration);
        CLocalFileCollection old;
        old.AddFile(WriteFile(m_scratch / "Old Strings.vsmp", "vsmp", 3 << 16, 200, 4000));
        {
            CDlgReplace dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 0, "Warm Strings",
                               wxString());
            // Shown here and not by Picture, because the window to capture is the question that
            // opens over it and not the dialog itself.
            dialog.Show();
            Settle();
            // CheckFiles does not return while the question is open, so the picture must be taken
            // from inside that call. This object calls back with the box when it appears, and for
            // that it must exist and know the name to expect before CheckFiles runs.
            ScreenCapture::CModalPictures modal(
                [this](wxDialog& box, const wxString& name) { Capture(box, name); });
            modal.Expect("dialog_sample_conversion");
            dialog.CheckFiles(old);
            // Catches the case where no question came up at all: Capture was then never called and
            // could not have reported a failure.
            if (!modal.AllTaken()) {
                std::fprintf(stderr, "no window for dialog_sample_conversion\n");
                m_status = 1;
            }
            dialog.Hide();
            Settle();
        }
        {
            CConvertingReplace dialog(m_manager.get(), static_cast<std::uint32_t>(m_samples), 0,
                                      "Warm Strings", wxString());
            // Set before the dialog shows, so its first painting already has the controls off and
            // the count at 42 percent.
            dialog.ShowConversionAt(42);
            Picture(dialog, "dialog_substitute_converting");
        }
        Kestor::Product::SetLibraryPeek(nullptr);
    }

    // The simple file list: what a program uses, and which programs use a sample.
    void Links()
    {
        using Kestor::FileManager::View::CFileListSimple;
        // Takes the first program and the first sample of the first bank. Fill named them, so the
        // titles below carry those names.
        const Kestor::FileManager::CFile* program =
            m_manager->GetPartition(static_cast<std::uint32_t>(m_program))
                ->FindFile(SFileLocation(m_program, 0, 0));
        const Kestor::FileManager::CFile* sample =
            m_manager->GetPartition(static_cast<std::uint32_t>(m_samples))
                ->FindFile(SFileLocation(m_samples, 0, 0));
        if (!program || !sample) {
            std::fprintf(stderr, "no picture of file_list_links: no program or sample\n");
            m_status = 1;
            return;
        }
        // The dialog lives on the stack and deletes its child windows and its sizer when it goes,
        // so the texts and lists made with new below need no delete.
        wxDialog dialog(m_frame, wxID_ANY, "Links");
        auto* column = new wxBoxSizer(wxVERTICAL);
        const wxFont font = dialog.GetFont();
        // Adds a title and a list under it. The direction alone decides whether the list holds
        // what the file uses or what uses the file.
        const auto add = [&](const wxString& title, const Kestor::FileManager::CFile& file, int direction) {
            column->Add(new wxStaticText(&dialog, wxID_ANY, title), 0, wxLEFT | wxRIGHT | wxTOP,
                        dialog.FromDIP(10));
            CFileListSimple::SOptions options(CFileListSimple::KIND_INFORMATION);
            options.showSize = true;
            auto* list =
                new CFileListSimple(&dialog, wxID_ANY, dialog.FromDIP(wxSize(560, 120)), options, font);
            list->SetDependencies(file, m_manager.get(), direction);
            column->Add(list, 0, wxEXPAND | wxALL, dialog.FromDIP(10));
        };
        add("\"" + program->meta.GetName() + "\" uses:", *program, CFileListSimple::USES);
        add("\"" + sample->meta.GetName() + "\" is used by:", *sample, CFileListSimple::USED_BY);
        // Comes after both lists are in the column, since the dialog takes its size from what the
        // sizer holds at this moment.
        dialog.SetSizerAndFit(column);
        Picture(dialog, "file_list_links");
    }

    wxString m_folder;
    std::filesystem::path m_scratch;
    wxFrame* m_frame = nullptr;
    // The manager holds pointers to the bus, the callbacks and the feature UI, and gets its timers
    // from m_timers. They are declared before it so that they are destroyed after it.
    VeskSim::CSimBackend m_bus;
    Kestor::CManualTimers m_timers;
    CQuiet m_quiet;
    CStatus m_sink;
    CFeatureUI m_ui;
    std::unique_ptr<Kestor::ProtocolManager::CManager> m_manager;
    std::int32_t m_program = -1, m_samples = -1, m_piano = -1;
    // Starts as a failure and becomes 0 only once the instrument has connected.
    int m_status = 1;
};

wxIMPLEMENT_APP(CFeatureScreensApp);
