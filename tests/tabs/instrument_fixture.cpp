/*
 * Drives the real protocol manager against a simulated USB instrument, so that page tests see the
 * callbacks the program sees. SetUp builds the relay on the view and then the manager on the
 * relay; TearDown removes the manager first. The manager's callbacks reach CFrameRelay, which
 * records some, passes others to the view and then calls the test's own hooks. Settle steps the
 * bus and the manual timers, so Plug and PutFile change the simulated flash first and settle
 * afterwards. The helpers that reach into the flash use the manager's partition index for it, so
 * an instrument must be plugged in and listed before they are called.
 */
#include "instrument_fixture.h"

#include "frame_hosts.h"
#include "framework/progress.h"
#include "kestor/filestream/type_tag.h"
#include "kestor/protocolmanager/setup.h"

namespace TabTest {

using Kestor::ProtocolManager::CManager;

// Size and data length agree, and the fixed fill and date make two calls with the same arguments
// give equal files.
VeskSim::SSimFile SampleFile(const std::string& name, uint32_t size)
{
    VeskSim::SSimFile f;
    f.name = name;
    f.size = size;
    f.data.assign(size, 0x5A);
    f.type = Kestor::FileStream::CTag("vsmp").ToInt();
    f.date = 1700000000;
    return f;
}

int CQuietManagerUI::ShowMessage(const wxString& message, const wxString& caption, int, bool)
{
    // Recorded as "caption: message" and answered at once, so no test waits on a modal box.
    boxes.push_back((caption + ": " + message).ToStdString());
    return ANSWER_OK;
}

bool CQuietManagerUI::ChooseFolder(const wxString&, const wxString&, wxString& chosen)
{
    if (folder.empty())
        return false;
    chosen = folder;
    return true;
}

void CFrameRelay::OnProductReady()
{
    // The view gets the manager before the list is attached, so it already knows the manager when
    // partition updates begin.
    m_view.OnInstrumentChanged(manager, Progress::CProgress::Get());
    for (uint32_t i = 0; i < manager->GetPartitionCount(); ++i)
        if (manager->GetPartition(i)->GetName() == "Samp Lib")
            manager->Attach(static_cast<int32_t>(i), &list);
}

void CFrameRelay::OnConnected(int result)
{
    m_view.OnInstrumentConnected(result == 0);
}

void CFrameRelay::OnDisconnected()
{
    m_view.OnInstrumentDisconnected();
    if (onDisconnected)
        onDisconnected();
}

bool CFrameRelay::OnIdle(int result)
{
    // Recorded first, then the view, then the hook: a hook sees the page after it has reacted to
    // the result.
    idles.push_back(result);
    m_view.OnInstrumentIdle(result);
    if (onIdle)
        onIdle(result);
    return true;
}

void CFrameRelay::ShowError(const wxString& text, const wxString& caption)
{
    errors.push_back((caption + ": " + text).ToStdString());
}

void CInstrumentTest::SetUp()
{
    CTabTest::SetUp();
    m_relay = std::make_unique<CFrameRelay>(View());
    Kestor::ProtocolManager::SManagerSetup setup;
    setup.backend = &m_sim;
    setup.usbSettings = VeskSim::TestSettings();
    setup.timers = m_timers.Factory();
    setup.ui = &m_managerUI;
    const std::vector<int> ids{kProduct};
    m_manager = std::make_unique<CManager>(Kestor::USB::SDeviceFilter(0, ids.data(), 1), 14, 0, m_relay.get(),
                                           Progress::CProgress::Get(), Kestor::ProtocolManager::CManagerOptions(), 0,
                                           setup);
    // OnProductReady dereferences this pointer, so it must be set before Settle lets the
    // instrument answer.
    m_relay->manager = m_manager.get();
    Settle();
}

void CInstrumentTest::TearDown()
{
    // The manager holds plain pointers to the relay, the simulation and the UI, so it goes while
    // they and the view still exist.
    m_manager.reset();
    Pump();
    CTabTest::TearDown();
}

VeskSim::SInstrument CInstrumentTest::Plug(uint32_t fileTransferVersion,
                                           const std::function<void(VeskSim::SSimPartition&)>& prepare)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = kProduct;
    spec.fileTransferVersion = fileTransferVersion;
    VeskSim::SInstrument instrument = VeskSim::AddInstrument(m_sim, spec);
    if (prepare)
        m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                if (p.name == "Samp Lib")
                    prepare(p);
        });
    Settle();
    return instrument;
}

void CInstrumentTest::Settle(const std::function<void()>& beforeEachStep)
{
    FrameTest::SettleBus(m_sim, m_timers, beforeEachStep);
}

// Gives -1 while no such partition is listed; Flash and PutFile index with the result and need a
// real one.
int32_t CInstrumentTest::SamplePartition() const
{
    for (uint32_t i = 0; i < m_manager->GetPartitionCount(); ++i)
        if (m_manager->GetPartition(i)->GetName() == "Samp Lib")
            return static_cast<int32_t>(i);
    return -1;
}

std::vector<std::string> CInstrumentTest::Flash(const VeskSim::SInstrument& instrument)
{
    std::vector<std::string> names;
    const auto partition = static_cast<std::size_t>(SamplePartition());
    m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (const auto& [key, f] : instrument.flash->Partitions()[partition].files)
            names.push_back(std::to_string(key.first) + ":" + std::to_string(key.second) + " " + f.name);
    });
    return names;
}

void CInstrumentTest::PutFile(const VeskSim::SInstrument& instrument, int bank, int location,
                              const std::string& name, uint32_t size)
{
    const auto partition = static_cast<std::size_t>(SamplePartition());
    m_sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        // A file already at this bank and location is replaced.
        instrument.flash->Partitions()[partition].files[{bank, location}] = SampleFile(name, size);
    });
    // The librarian reads the partition again.
    m_manager->Refresh(SamplePartition());
    Settle();
}

} // namespace TabTest
