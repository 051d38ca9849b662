// The librarian views over a protocol manager on a simulated instrument: a
// partition control in a frame, attached to the instrument's sample
// partition as the manager page attaches it, with a message sink, a script
// that answers the views' dialogs and file choosers, hand-fired search
// timers, and helpers that look into the simulated flash.
#pragma once

#include "kestor/filemanager/prompt.h"
#include "kestor/filemanagerview/partition_ctrl.h"
#include "kestor/filemanagerview/view_ui.h"
#include "pm_fixture.h"
#include "sim_content.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class wxFrame;

namespace LibTest {

using namespace Kestor::FileManager::View;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SFileLocation;

// The global status line, error boxes, cancel button and gauge.
class CSink : public Kestor::ProtocolManager::IProgress {
public:
    void SetText(const wxString& text) override { texts.push_back(PmTest::Str(text)); }
    void ShowError(const wxString& message, const wxString& caption) override
    {
        if (!message.empty() && !caption.empty())
            errors.push_back("[" + PmTest::Str(caption) + "] " + PmTest::Str(message));
    }
    void EnableCancel(bool enable) override { cancels.push_back(enable); }
    void SetInfo(int) override {}
    void SetTarget(int, int) override {}
    bool SetPercent(const Kestor::ProtocolManager::SProgressRecord& record) override
    {
        percents.push_back(record.percent);
        return cancel;
    }
    bool HasText(const std::string& text) const;
    std::string Last() const { return texts.empty() ? std::string() : texts.back(); }
    void Clear()
    {
        texts.clear();
        errors.clear();
        cancels.clear();
    }

    std::vector<std::string> texts;
    std::vector<std::string> errors;
    std::vector<bool> cancels;
    std::vector<double> percents;
    bool cancel = false;
};

// Answers the views' modal windows: each dialog is noted (title and, for a
// message box, its text), handed to the next step (which may type into it)
// and answered with the step's result; without a step, Cancel. Also the
// librarian core's questions (noted with their caption, answered as closed)
// and file chooser (answered from the list of files).
class CDialogScript : public IViewUI, public Kestor::FileManager::Util::IPrompt {
public:
    using Step = std::function<int(wxDialog&)>;
    int ShowModal(wxDialog& dialog) override;
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths) override;

    // A message box answered with that button (wxID_YES ...).
    void Answer(int result);
    // The message text of a message box.
    static std::string MessageOf(wxDialog& dialog);

    std::deque<Step> steps;
    std::vector<std::string> titles;
    std::vector<std::string> messages;
    std::deque<wxArrayString> files; // the file chooser's answers
    std::vector<std::string> chooserTitles;
    std::vector<std::string> coreQuestions; // captions
};

class CLibrarianTest : public PmTest::CManagerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    using PrepareFlash = std::function<void(VeskSim::CFlashFamily&)>;
    // Plugs an instrument of that model with its partitions filled, lets it
    // get ready and builds the partition control for its sample partition.
    void Start(const VeskSim::SPopulateSpec& content = Content(), const PrepareFlash& prepare = {},
               int productId = 46);
    static VeskSim::SPopulateSpec Content();
    // A partition control for the partition, set up as the manager page does.
    CPartitionCtrl* MakeControl(std::int32_t partition, bool compact = true);
    // Re-reads the partition and lets every answer arrive.
    void Reread();
    CLibrarianCtrl& View(int index = 0) { return *control->GetView(index); }
    CFileListCtrl& List(int index = 0) { return *control->GetView(index)->GetFileList(); }
    // The rows' names in display order (empty locations as "-").
    std::vector<std::string> Rows(int index = 0);
    void SelectRows(const std::vector<long>& rows, int index = 0);
    // Selects the rows of those names.
    void SelectNames(const std::vector<std::string>& names, int index = 0);
    // A point inside a row of the list's row window.
    wxPoint RowPoint(long row, int index = 0);
    // The simulated partition's files as "bank:location name".
    std::vector<std::string> Flash(std::int32_t partition = -1);
    VeskSim::SSimPartition SimPartition(std::int32_t partition = -1);
    // An instrument file on disk (a CBIN container of that type tag).
    wxString WriteFile(const std::string& name, const char* tag, std::size_t size, const char* extension = nullptr);
    // A sample-library file of the connected model's sample type, of a sound
    // category whose bank is that bank of the model's category banks (the
    // instrument puts samples into the bank of their category).
    wxString WriteSample(const std::string& name, std::size_t size, std::int32_t bank = 0);
    // The sample type of the connected model.
    std::string SampleTag();
    std::string SampleExtension();
    // Frames the host sent since the last clear, as "> 12:code".
    std::size_t Requests(int code);
    void FireSearch();
    // Runs the erase polls the file-transfer client paces with its own timer.
    void SettleErase();
    void Pump();

    VeskSim::SInstrument instrument;
    std::int32_t samples = -1;
    wxFrame* frame = nullptr;
    CPartitionCtrl* control = nullptr;
    CSink sink;
    CDialogScript script;
    Kestor::CManualTimers viewTimers;
};

} // namespace LibTest
