// A protocol manager on a simulated bus: recorders of what it tells its
// owner, the progress sink and a view, a user interface that answers
// questions as the test says, and helpers that let the simulated instrument
// answer and fire the timers the manager is waiting for.
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/filemanager/partition.h"
#include "kestor/protocolmanager/callback.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/protocolmanager/manager_ui.h"
#include "kestor/protocolmanager/progress.h"
#include "kestor/protocolmanager/port_manager.h"
#include "sim_instrument.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PmTest {

using namespace Kestor::ProtocolManager;
using Kestor::FileManager::ICommand;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SFileLocation;
using VeskSim::CSimBackend;

std::string Str(const wxString& text);

// What the manager tells the main frame, one line per call.
class CCallbackLog : public Kestor::ProtocolManager::ICallback {
public:
    void OnProductReady() override;
    void OnConnected(int result) override { Add("connected " + std::to_string(result)); }
    void OnDisconnected() override { Add("disconnected"); }
    void OnProtocolError(const wxString& text) override
    {
        Add("protocol error");
        protocolError = Str(text);
    }
    bool OnIdle(int result) override
    {
        Add("idle " + std::to_string(result));
        return true;
    }
    void OnBusy(const SFeatureValues* feature) override { Add(feature ? "busy feature" : "busy"); }
    void OnQuitReady() override { Add("quit ready"); }
    void SetStatusText(const wxString& text, int kind) override
    {
        Add("status " + std::to_string(kind) + " " + Str(text));
    }
    void OnInstrumentEvent(const wxEvent& event) override;
    void ShowError(const wxString& text, const wxString& caption) override
    {
        Add("error [" + Str(caption) + "] " + Str(text));
    }
    void OnPartitionStatus(std::int32_t partition, std::int32_t status, const wxString& text) override
    {
        Add("partition status " + std::to_string(partition) + " " + std::to_string(status));
    }

    void Add(const std::string& line)
    {
        lines.push_back(line);
        if (onLine)
            onLine(line);
    }
    std::size_t Count(const std::string& line) const;
    bool Has(const std::string& prefix) const;

    std::vector<std::string> lines;
    std::vector<std::string> events;
    std::string protocolError;
    std::function<void()> onReady; // what the pages do once the product is ready
    std::function<void(const std::string&)> onLine; // runs at every line, once it is added
};

class CProgressLog : public IProgress {
public:
    void SetText(const wxString& text) override { texts.push_back(Str(text)); }
    void ShowError(const wxString& message, const wxString& caption) override
    {
        errors.push_back("[" + Str(caption) + "] " + Str(message));
    }
    void EnableCancel(bool) override {}
    void SetInfo(int) override {}
    void SetTarget(int partition, int bank) override { targets.emplace_back(partition, bank); }
    bool SetPercent(const SProgressRecord& record) override
    {
        percents.push_back(record.percent);
        if (onPercent)
            onPercent();
        return cancel;
    }

    std::vector<std::string> texts;
    std::vector<std::string> errors;
    std::vector<std::pair<int, int>> targets;
    std::vector<double> percents;
    bool cancel = false;
    std::function<void()> onPercent; // runs at every report
};

// Answers the manager's questions as the test sets them.
class CUIScript : public IManagerUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, int icon, bool withCancel) override
    {
        boxes.push_back("[" + Str(caption) + (withCancel ? " OK/Cancel" : " OK") + "] " + Str(message));
        return answer;
    }
    bool ChooseFolder(const wxString&, const wxString& start, wxString& out) override
    {
        ++folderQuestions;
        out = folder;
        return !folder.empty();
    }
    int GetTextWidth(const wxString& text) override { return static_cast<int>(text.length()) * 6; }

    std::vector<std::string> boxes;
    int answer = ANSWER_OK;
    wxString folder;
    int folderQuestions = 0;
};

// A librarian view: every notification as a line.
class CViewLog : public Kestor::FileManager::ICallback {
public:
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override
    {
        lines.push_back("message " + std::to_string(kind) + " " + Str(text));
    }
    void OnProgress(std::int32_t partition, std::uint32_t kind, const wxString& text) override
    {
        lines.push_back("progress " + std::to_string(kind) + " " + Str(text));
    }
    bool QueryCancel(std::int32_t, std::uint32_t, const Kestor::FileManager::Queue::SProgressInfo&) override
    {
        ++cancelQuestions;
        return cancelAt > 0 && cancelQuestions >= cancelAt;
    }
    void OnCommandCompleted(const Kestor::FileManager::SCommandResult& r) override
    {
        lines.push_back("completed " + std::to_string(r.kind) + " " + std::to_string(r.outcome) + " " +
                        Str(r.text));
    }
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const Kestor::FileManager::SPartitionInfo&,
                           const Kestor::FileManager::CFileMap& files, const wxString&, bool fromCache) override
    {
        lines.push_back("partition " + std::to_string(partition) + " " + std::to_string(outcome) + " files " +
                        std::to_string(files.GetCount()) + (fromCache ? " cache" : ""));
    }
    void OnFile(std::int32_t, Kestor::FileManager::CFile&) override { lines.push_back("file"); }

    bool Has(const std::string& prefix) const;
    std::vector<std::string> lines;
    int cancelQuestions = 0;
    int cancelAt = 0; // the n-th question answers cancel
};

// Product ids the manager accepts in these tests: every id of the tables.
std::vector<int> AcceptedProductIds();

class CManagerTest : public ::testing::Test {
protected:
    CManagerTest();
    ~CManagerTest() override;

    // The main frame's manager: flags 14, feature mask 0, kind 0.
    void MakeManager(std::uint32_t flags = 14, std::int32_t kind = 0, int firmwareKind = 0,
                     const std::vector<int>& moreIds = {});
    using Prepare = std::function<void(VeskSim::SInstrument&, VeskSim::CSimDevice&)>;
    // prepare runs on the device before the bus sees it.
    VeskSim::SInstrument Plug(const VeskSim::SInstrumentSpec& spec = {}, const Prepare& prepare = {});
    // Plugs an instrument and runs the start-up sequence to its end, with a
    // view attached to partition 0 once the product is ready.
    VeskSim::SInstrument Connect(const VeskSim::SInstrumentSpec& spec = {}, const Prepare& prepare = {});
    // An instrument file on disk: a CBIN container of the given type tag
    // (the extension is the tag in lower case) with size bytes of content.
    wxString MakeLocalFile(const std::string& name, const char* tag, std::size_t size, std::int32_t bank = -1,
                           std::int32_t location = -1, const char* extension = nullptr, std::int32_t version = 100);
    // A file placed straight into the simulated flash.
    void PutFile(const VeskSim::SInstrument& instrument, std::int32_t partition, std::int32_t bank,
                 std::int32_t location, const std::string& name, std::size_t size, const char* tag);
    // The names in the simulated flash partition, as "bank:location name".
    std::vector<std::string> FlashFiles(const VeskSim::SInstrument& instrument, std::int32_t partition);
    void Unplug(const std::string& path = "sim:0");
    // Lets every ready completion, what it posted, and the rescans due run.
    void Settle();
    // The host's frames and the instrument's answers since the last clear:
    // "> 12:0" a request, "< 12:1" an answer.
    std::vector<std::string> Transcript(const std::string& path = "sim:0");
    void ClearTranscript(const std::string& path = "sim:0");
    template <class F> void OnDevice(const std::string& path, F f)
    {
        sim.WithDevice(path, [&](VeskSim::CSimDevice& d) { f(d); });
    }
    Kestor::CManualTimer& InvalidateTimer() { return *timers.timers.at(0); }
    Kestor::CManualTimer& AnswerTimer() { return *timers.timers.at(1); }
    // The first partition of the instrument with that name.
    std::int32_t PartitionIndex(const wxString& name);

    // The manager's feature mask and the features' user interface (MakeManager).
    std::int32_t featureMask = 0;
    Kestor::FileManager::Feature::IFeatureUI* featureUI = nullptr;
    CSimBackend sim;
    Kestor::CManualTimers timers;
    CCallbackLog callback;
    CProgressLog progress;
    CUIScript ui;
    CViewLog view;
    std::unique_ptr<CManager> manager;
    VeskTest::CScratchDir scratch;
};

} // namespace PmTest
