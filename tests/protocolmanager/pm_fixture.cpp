/*
 * Drives a protocol manager against a simulated bus without real waiting. A test builds the
 * manager first and then plugs an instrument in; both steps end by settling, which alternates
 * between bus completions, posted wx events and the rescan timer until none has anything left.
 * What the manager reports meanwhile lands in the recorders, where tests look for exact lines or
 * prefixes. Flash contents and transcripts are reached on the simulated device directly, not
 * through the manager.
 */
#include "pm_fixture.h"

#include "kestor/filestream/container_streams.h"
#include "kestor/product/product_factory.h"
#include "kestor/protocolmanager/queue_runner.h"
#include "kestor/usb/midix_protocol.h"

#include <wx/app.h>

#include <algorithm>

namespace PmTest {

std::string Str(const wxString& text)
{
    return text.ToStdString();
}

// The line is stored before the hook runs, so whatever the hook triggers, such as attaching a
// view, is logged after "product ready".
void CCallbackLog::OnProductReady()
{
    Add("product ready");
    if (onReady)
        onReady();
}

void CCallbackLog::OnInstrumentEvent(const wxEvent& event)
{
    if (const auto* midix = dynamic_cast<const Kestor::Protocol::MIDIX::CMIDIXEvent*>(&event))
        events.push_back("midix " + std::to_string(midix->GetKind()) + " " + std::to_string(midix->GetKey()));
    else
        events.push_back("event");
}

std::size_t CCallbackLog::Count(const std::string& line) const
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// rfind with start position 0 can match only at the beginning, so "connected" does not find
// "disconnected".
bool CCallbackLog::Has(const std::string& prefix) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

bool CViewLog::Has(const std::string& prefix) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::vector<int> AcceptedProductIds()
{
    std::vector<int> ids;
    for (const auto& row : Kestor::Product::GetProductFactoryRows())
        ids.push_back(row.productId);
    return ids;
}

CManagerTest::CManagerTest() = default;

// The manager goes first, while the recorders and the bus it points to still exist. Pumping
// afterwards clears the events it left behind, so they do not run in the next test.
CManagerTest::~CManagerTest()
{
    manager.reset();
    VeskTest::PumpPendingEvents();
}

// featureMask and featureUI are read here, so a test that changes them has to do so before this
// call.
void CManagerTest::MakeManager(std::uint32_t flags, std::int32_t kind, int firmwareKind,
                               const std::vector<int>& moreIds)
{
    // One manager at a time: the simulated bus serves one USB manager.
    manager.reset();
    SManagerSetup setup;
    setup.backend = &sim;
    setup.usbSettings = VeskSim::TestSettings();
    setup.timers = timers.Factory();
    setup.ui = &ui;
    setup.featureUI = featureUI;
    std::vector<int> ids = AcceptedProductIds();
    ids.insert(ids.end(), moreIds.begin(), moreIds.end());
    CManagerOptions options;
    manager = std::make_unique<CManager>(Kestor::USB::SDeviceFilter(firmwareKind, ids.data(),
                                                                    static_cast<std::uint32_t>(ids.size())),
                                         flags, featureMask, &callback, &progress, options, kind, setup);
    Settle();
}

VeskSim::SInstrument CManagerTest::Plug(const VeskSim::SInstrumentSpec& spec, const Prepare& prepare)
{
    VeskSim::SInstrument instrument = VeskSim::AddInstrument(sim, spec);
    if (prepare)
        OnDevice(instrument.path, [&](VeskSim::CSimDevice& d) { prepare(instrument, d); });
    Settle();
    return instrument;
}

// The hook looks the manager up only when it runs, and one has to exist by then, so MakeManager
// comes first. The hook stays set for later plugs.
VeskSim::SInstrument CManagerTest::Connect(const VeskSim::SInstrumentSpec& spec, const Prepare& prepare)
{
    callback.onReady = [this] { manager->Attach(0, &view); };
    return Plug(spec, prepare);
}

wxString CManagerTest::MakeLocalFile(const std::string& name, const char* tag, std::size_t size, std::int32_t bank,
                                     std::int32_t location, const char* extension, std::int32_t version)
{
    const std::string ext = extension ? extension : wxString(tag).Lower().ToStdString();
    const wxString path = wxString((scratch / (name + "." + ext)).string());
    Kestor::FileStream::CMetaData meta;
    meta.SetName(name);
    meta.SetTypeTag(Kestor::FileStream::CTag(tag));
    meta.SetBank(bank);
    meta.SetLocation(location);
    meta.SetVersion(version);
    meta.SetCategory(0);
    Kestor::FileStream::CBINFileOutputStream out(path, &meta, 1);
    std::vector<std::uint8_t> bytes(size);
    // The content follows from the index and the name's length, modulo 256: a four-letter name
    // gives 4, 11, 18 and reaches 0 at index 36. Names of equal length get equal bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + name.size());
    out.Write(bytes.data(), bytes.size());
    out.Close();
    return path;
}

// A file already at this bank and location is replaced. The partition must be a valid index.
void CManagerTest::PutFile(const VeskSim::SInstrument& instrument, std::int32_t partition, std::int32_t bank,
                           std::int32_t location, const std::string& name, std::size_t size, const char* tag)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        VeskSim::SSimFile f;
        f.name = name;
        f.size = static_cast<std::uint32_t>(size);
        f.data.assign(size, 0x5A);
        f.type = Kestor::FileStream::CTag(tag).ToInt();
        f.date = 1700000000;
        instrument.flash->Partitions()[static_cast<std::size_t>(partition)].files[{bank, location}] = f;
    });
}

std::vector<std::string> CManagerTest::FlashFiles(const VeskSim::SInstrument& instrument, std::int32_t partition)
{
    std::vector<std::string> names;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (const auto& [key, f] : instrument.flash->Partitions()[static_cast<std::size_t>(partition)].files)
            names.push_back(std::to_string(key.first) + ":" + std::to_string(key.second) + " " + f.name);
    });
    return names;
}

void CManagerTest::Unplug(const std::string& path)
{
    sim.Unplug(path);
    Settle();
}

void CManagerTest::Settle()
{
    // One round may create work for the next, so the loop ends only after a round that found
    // nothing, or at the cap of 500. Longer timers, such as the 500 ms retry, are left for the
    // test to fire.
    for (int round = 0; round < 500; ++round) {
        const std::size_t delivered = sim.RunUntilIdle();
        // Asked before pumping, because the pump empties the queue and the round would then look
        // idle.
        const bool pending = wxTheApp && wxTheApp->HasPendingEvents();
        VeskTest::PumpPendingEvents();
        // The USB manager's rescan, 250 ms after a device change.
        const bool fired = timers.FireRunning(250, manager ? &InvalidateTimer() : nullptr);
        if (!delivered && !pending && !fired)
            return;
    }
}

// The direction mark takes two characters, so the protocol number starts at index 2, which the
// substr checks in the tests rely on.
std::vector<std::string> CManagerTest::Transcript(const std::string& path)
{
    std::vector<std::string> lines;
    OnDevice(path, [&](VeskSim::CSimDevice& d) {
        for (const VeskSim::STranscriptLine& l : d.Firmware().GetTranscript())
            lines.push_back((l.fromHost ? "> " : "< ") + std::to_string(l.protocol) + ":" + std::to_string(l.code));
    });
    return lines;
}

void CManagerTest::ClearTranscript(const std::string& path)
{
    OnDevice(path, [](VeskSim::CSimDevice& d) { d.Firmware().ClearTranscript(); });
}

std::int32_t CManagerTest::PartitionIndex(const wxString& name)
{
    for (std::uint32_t i = 0; i < manager->GetPartitionCount(); ++i)
        if (manager->GetPartition(i)->GetName() == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace PmTest
