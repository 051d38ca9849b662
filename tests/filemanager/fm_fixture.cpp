/*
 * Runs a file manager against a simulated instrument and records what it reports as text lines
 * that tests match by prefix. Start plugs the device, opens the port and manager, connects and
 * reads the partitions, then empties the transcript and the log's lines so that later counts cover
 * the test's own commands. After queuing commands a test calls Settle, which pumps simulator,
 * events and timers until all are quiet. ExpectInStep then compares the manager's model with the
 * simulated flash, while Transcript and Sent show which requests crossed the wire.
 */
#include "fm_fixture.h"

#include "kestor/filemanager/sound_names.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"

#include <algorithm>
#include <fstream>

namespace FmTest {

// Gives UTF-8 whatever the locale, so logged text compares with plain literals. RecordFiles does
// not use it for names, since those are compared in the instrument's one-byte encoding.
std::string Str(const wxString& text)
{
    return std::string(text.utf8_str());
}

wxString Wx(const std::filesystem::path& path)
{
    return wxString(path.string());
}

// ---- the log ----------------------------------------------------------------------

void CLog::OnPartitionMessage(std::int32_t partition, std::uint32_t own, std::uint32_t others,
                              const wxString& text)
{
    lines.push_back("partition message " + std::to_string(partition) + " " + std::to_string(own) + " " +
                    std::to_string(others) + " " + Str(text));
}

// Tests depend on this layout: "message -2 4 Instrument disconnected." is partition -2, kind 4,
// then the text. The blank after each number lets the prefix "message -2 5 " match kind 5 without
// also matching 50.
void CLog::OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    lines.push_back("message " + std::to_string(partition) + " " + std::to_string(kind) + " " + Str(text));
}

void CLog::OnProgress(std::int32_t partition, std::uint32_t kind, const wxString& text)
{
    lines.push_back("progress " + std::to_string(partition) + " " + std::to_string(kind) + " " + Str(text));
}

bool CLog::QueryCancel(std::int32_t, std::uint32_t, const Queue::SProgressInfo& info)
{
    progress.push_back(info);
    ++questions;
    // With cancelAt 3 the first two questions are answered no, the third and all later ones yes; 0
    // never cancels. Start does not reset the count, so questions asked while connecting count as
    // well.
    return cancelAt > 0 && questions >= cancelAt;
}

void CLog::OnCommandCompleted(const SCommandResult& r)
{
    completed.push_back(r);
    lines.push_back("completed " + std::to_string(r.kind) + " " + std::to_string(r.outcome) + " " +
                    Str(r.text));
}

void CLog::OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo&,
                             const CFileMap& files, const wxString&, bool fromCache)
{
    // The cache mark comes last, so a prefix without it matches updates from either source.
    lines.push_back("update " + std::to_string(partition) + " " + std::to_string(outcome) + " files " +
                    std::to_string(files.GetCount()) + (fromCache ? " cache" : ""));
}

void CLog::OnFile(std::int32_t partition, CFile& file)
{
    lines.push_back("file " + std::to_string(partition) + " " + Str(file.meta.GetName()));
}

bool CLog::Has(const std::string& prefix) const
{
    return Count(prefix) != 0;
}

std::size_t CLog::Count(const std::string& prefix) const
{
    // Searching backwards from position 0 can only match at the start of the line, so text further
    // in is never counted.
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

int CPromptScript::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    asked.push_back("[" + Str(caption) + "] " + Str(message));
    styles.push_back(style);
    // The question is already in the list here, so the third one with two answers scripted
    // compares 3 with 2 and gets what closing the dialog would give. Otherwise the nth question
    // takes the nth answer.
    if (asked.size() > answers.size())
        return Util::ClosedAnswer(style);
    return answers[asked.size() - 1];
}

bool CPromptScript::ChooseFiles(const Util::SFileChoice& choice, wxArrayString& paths)
{
    choices.push_back(choice);
    paths = chosen;
    return !chosen.empty();
}

void CHack::OnPartitionListReceived()
{
    m_lines.push_back("partition list");
    // Calling an empty std::function would throw, and the hook is only set once Plug has run.
    if (onList)
        onList();
}

void CHack::OnFileInvalidated(const SFileLocation& l)
{
    m_lines.push_back("file invalidated " + std::to_string(l.partition) + ":" + std::to_string(l.bank) + ":" +
                      std::to_string(l.location));
}

void CHack::OnPartitionInvalidated(std::int32_t partition)
{
    m_lines.push_back("partition invalidated " + std::to_string(partition));
}

void CHack::OnContentVersion(std::uint32_t version)
{
    m_lines.push_back("content version " + std::to_string(version));
}

// ---- files ------------------------------------------------------------------------

Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at the end, the stream's position is the file size. A file that cannot be opened
    // reports -1, which is clamped to 0 and yields an empty result instead of a huge allocation.
    Bytes bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The tag goes into the file's content independently of the extension in the name: "New 3.vsmp4"
// is written with tag "vsmp". An existing file of the same name is overwritten.
std::filesystem::path WriteInstrumentFile(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& tag, std::size_t size, std::uint32_t seed,
                                          std::int32_t version, std::int32_t bank, std::int32_t slot)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    WriteBytes(path,
               VeskSim::MakeInstrumentFile(tag, bank, slot, 3, version, VeskSim::PatternBytes(size, seed)));
    return path;
}

// ---- the fixture ------------------------------------------------------------------


CFileManagerTest::CFileManagerTest()
{
    // Names the instrument's lists teach stay in the test's folder.
    CSoundNameRegistry::SetFolder(Wx(scratch / "data"));
}

CFileManagerTest::~CFileManagerTest()
{
    CSoundNameRegistry::Exit();
    CSoundNameRegistry::SetFolder(wxString());
    // The manager works on a stream opened from the port, so it must go before the port. Events
    // still pending after the teardown are pumped before the product registry is reset.
    fm.reset();
    port.reset();
    factory.reset();
    VeskTest::PumpPendingEvents();
    Kestor::Product::CProductRegistry::Get().Reset();
}

void CFileManagerTest::Plug(int id, const VeskSim::SPopulateSpec& content, std::uint32_t ftpVersion,
                            const SCacheSettings& given)
{
    productId = id;
    VeskSim::SInstrumentSpec spec;
    spec.productId = id;
    spec.fileTransferVersion = ftpVersion;
    PlugInstrument(spec, [&](VeskSim::CFlashFamily& flash) { VeskSim::Populate(flash, id, content); },
                   [this] { Settle(); });
    Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(Kestor::Product::CreateProduct(id), id);
    m_settings = given;
    // Keeps cache files inside the test's own folder unless the test names another. The settings
    // are stored so that Replug opens its new manager on the same cache.
    if (m_settings.cacheFolder.empty())
        m_settings.cacheFolder = Wx(scratch / "cache");
    m_ftpVersion = ftpVersion;
    OpenManager();
    // The manager is looked up when the hook runs, not captured now, so the hook still works after
    // Replug has replaced it.
    hack.onList = [this] {
        if (auto* product = Kestor::Product::GetCurrentProduct())
            product->OrderPartitions(VeskSim::CPartitionNames<CFileManager>(*fm));
    };
}

void CFileManagerTest::OpenManager()
{
    Druvo::Port::CPortUSBBase* stream = OpenPort([this] { Settle(); });
    fm = std::make_unique<CFileManager>(stream, m_settings, cacheTimers.Factory());
    // For version 10 the manager keeps the version it was constructed with.
    if (m_ftpVersion != 10)
        fm->SetProtocolVersion(m_ftpVersion);
    fm->SetHack(&hack);
    fm->SetListener(&log); // as the protocol manager does from the start
}

void CFileManagerTest::Replug()
{
    // The old manager and port are dropped before the device returns, and the rescan has to settle
    // before a port can be opened on it. The log is not cleared, so lines from before the unplug
    // stay countable.
    fm.reset();
    port.reset();
    sim.Plug(instrument.path);
    Settle();
    OpenManager();
    Connect();
}

// The first Settle brings in the partition list, without which there is nothing to attach to; the
// log is attached before the refresh so that it hears the results. A failed ASSERT leaves only
// this method, and the caller carries on.
void CFileManagerTest::Connect()
{
    ASSERT_EQ(fm->Reset(), 0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
        ASSERT_EQ(fm->Attach(static_cast<std::int32_t>(i), &log), 0u);
    ASSERT_EQ(fm->RefreshAll(), 0u);
    Settle();
    ASSERT_TRUE(fm->IsIdle());
}

void CFileManagerTest::Start(const VeskSim::SPopulateSpec& content,
                             const std::function<void(VeskSim::CFlashFamily&)>& change,
                             std::uint32_t ftpVersion)
{
    Plug(46, content, ftpVersion);
    // Changes are made before connecting, so the manager's first listing already shows them.
    if (change)
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { change(flash); });
    Connect();
    ClearTranscript();
    log.lines.clear();
    log.completed.clear();
}

void CFileManagerTest::Settle()
{
    // The cap stops an endless exchange from hanging the run. Reaching it reports nothing, which
    // is why callers check IsIdle afterwards.
    for (int i = 0; i < 10000; ++i) {
        const std::size_t n = sim.RunUntilIdle();
        VeskTest::PumpPendingEvents();
        // The USB manager's rescan after a device change.
        const bool fired = timers.FireRunning(250);
        // Pumped events may have queued new traffic after the first run counted 0, so the
        // simulator is asked once more. The loop ends only when that finds nothing either.
        if (n == 0 && !fired && sim.RunUntilIdle() == 0)
            break;
    }
}

std::vector<std::string> CFileManagerTest::Transcript()
{
    std::vector<std::string> lines;
    sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice& d) {
        for (const auto& l : d.Firmware().GetTranscript())
            if (l.protocol == VeskSim::CFlashFamily::ID)
                lines.push_back((l.fromHost ? "> " : "< ") + std::to_string(l.code));
    });
    return lines;
}

void CFileManagerTest::ClearTranscript()
{
    sim.WithDevice(instrument.path, [](VeskSim::CSimDevice& d) { d.Firmware().ClearTranscript(); });
}

std::int32_t CFileManagerTest::Index(const std::string& partitionName)
{
    for (std::uint32_t i = 0; i < fm->GetPartitionCount(); ++i)
        if (fm->GetPartitionName(i) == partitionName)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Lists files as bank:location and name, such as "0:4 A", in the map's order. ExpectInStep
// compares this with the simulator's own list, so layout and order must agree with it. An unknown
// partition gives an empty list.
std::vector<std::string> CFileManagerTest::RecordFiles(std::int32_t partition)
{
    std::vector<std::string> lines;
    if (const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(partition)))
        for (const auto& [l, f] : p->GetFileMap())
            lines.push_back(std::to_string(l.bank) + ":" + std::to_string(l.location) + " " +
                            std::string(f->meta.GetName().mb_str(wxConvISO8859_1))); // as the instrument stores it
    return lines;
}

void CFileManagerTest::ExpectInStep(std::int32_t partition)
{
    const CPartition* p = fm->GetPartition(static_cast<std::uint32_t>(partition));
    ASSERT_NE(p, nullptr);
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        EXPECT_EQ(RecordFiles(partition), VeskSim::ListFiles(flash, partition)) << Str(p->GetName());
        const VeskSim::SSimPartition& s = flash.Partitions()[static_cast<std::size_t>(partition)];
        EXPECT_EQ(p->GetUsage().fileCount, s.files.size()) << Str(p->GetName());
        EXPECT_EQ(p->GetUsage().usedBlocks, s.UsedBlocks()) << Str(p->GetName());
        EXPECT_EQ(p->GetUsage().deletedBlocks, s.deletedBlocks) << Str(p->GetName());
        // A file in any other transfer state would mean the model still believes a transfer is
        // waiting or under way.
        for (const auto& [l, f] : p->GetFileMap())
            EXPECT_EQ(f->GetTransferState() == CFile::TRANSFER_NONE || f->GetTransferState() == CFile::TRANSFER_COMPLETED,
                      true)
                << l.bank << ":" << l.location;
    });
}

// Counts whole lines since the last ClearTranscript, so Sent(1) does not count "> 10".
std::size_t CFileManagerTest::Sent(std::uint32_t code)
{
    const auto lines = Transcript();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "> " + std::to_string(code)));
}

} // namespace FmTest
