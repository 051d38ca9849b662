// The pages over a simulated instrument, reached through the protocol
// manager as the program makes it: the main frame's part (the manager goes
// to the view when the product is ready; the view hears the connection and
// the end of every queue) is played by a relay, the manager's boxes and
// folder chooser by a quiet UI, and the instrument answers when the test
// lets it (Settle).
#pragma once

#include "tab_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestor/base/manual_timer.h"
#include "kestor/protocolmanager/manager.h"
#include "sim_backend.h"
#include "sim_flash_fs.h"
#include "sim_instrument.h"

namespace TabTest {

// The product of the road: its "Samp Lib" takes fourth-generation libraries.
constexpr int kProduct = 56;

class CQuietManagerUI : public Kestor::ProtocolManager::IManagerUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, int, bool) override;
    // The folder chooser answers the folder (cancelled when it is empty).
    bool ChooseFolder(const wxString&, const wxString&, wxString& chosen) override;
    int GetTextWidth(const wxString& text) override { return static_cast<int>(text.length()) * 6; }
    std::vector<std::string> boxes;
    wxString folder;
};

// The librarian's list of the sample partition (the manager page keeps one):
// attached, it keeps the partition's files and free space current.
class CPartitionList : public Kestor::FileManager::ICallback {
public:
    void OnMessage(int32_t, uint32_t, const wxString&) override {}
    void OnProgress(int32_t, uint32_t, const wxString&) override {}
    bool QueryCancel(int32_t, uint32_t, const Kestor::FileManager::Queue::SProgressInfo&) override { return false; }
    void OnCommandCompleted(const Kestor::FileManager::SCommandResult&) override {}
    void OnPartitionUpdate(int32_t, uint32_t, const Kestor::FileManager::SPartitionInfo&,
                           const Kestor::FileManager::CFileMap&, const wxString&, bool) override
    {
        ++updates;
    }
    void OnFile(int32_t, Kestor::FileManager::CFile&) override {}
    int updates = 0;
};

// The main frame and the view as the protocol manager's owner.
class CFrameRelay : public Kestor::ProtocolManager::ICallback {
public:
    explicit CFrameRelay(CView& view) : m_view(view) {}
    void OnProductReady() override;
    void OnConnected(int result) override;
    void OnDisconnected() override;
    void OnProtocolError(const wxString&) override {}
    bool OnIdle(int result) override;
    void OnBusy(const Kestor::ProtocolManager::SFeatureValues*) override {}
    void OnQuitReady() override {}
    void SetStatusText(const wxString&, int) override {}
    void OnInstrumentEvent(const wxEvent&) override {}
    void ShowError(const wxString& text, const wxString& caption) override;
    void OnPartitionStatus(int32_t, int32_t, const wxString&) override {}

    Kestor::ProtocolManager::CManager* manager = nullptr;
    CPartitionList list;
    std::vector<int> idles;
    std::vector<std::string> errors;
    // Further owners of the notifications (after the view heard them).
    std::function<void(int result)> onIdle;
    std::function<void()> onDisconnected;

private:
    CView& m_view;
};

class CInstrumentTest : public CTabTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An instrument of the road's product plugged in and ready; prepare
    // changes its sample partition before it is listed.
    VeskSim::SInstrument Plug(uint32_t fileTransferVersion = 10,
                              const std::function<void(VeskSim::SSimPartition&)>& prepare = {});
    // Lets the instrument answer, what it posted run, and the rescans due fire;
    // with a step action, one answer at a time, the action before each.
    void Settle(const std::function<void()>& beforeEachStep = {});
    int32_t SamplePartition() const;
    // "bank:location name" of every file of the sample partition on the instrument.
    std::vector<std::string> Flash(const VeskSim::SInstrument& instrument);
    // A file put straight into the instrument's sample partition, then read by the librarian.
    void PutFile(const VeskSim::SInstrument& instrument, int bank, int location, const std::string& name,
                 uint32_t size = 300);

    VeskSim::CSimBackend m_sim;
    Kestor::CManualTimers m_timers;
    CQuietManagerUI m_managerUI;
    std::unique_ptr<CFrameRelay> m_relay;
    std::unique_ptr<Kestor::ProtocolManager::CManager> m_manager;
};

} // namespace TabTest
