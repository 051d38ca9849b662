// A file manager on a USB port to a simulated instrument of one of the
// program's models, filled with files of the model's types; a recorder of
// every listener call and of what the file manager tells the protocol
// manager; and builders of instrument files on disk.
#pragma once

#include "kestor/base/manual_timer.h"
#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/notifyer.h"
#include "kestor/filemanager/prompt.h"
#include "kestor/usb/port_usb.h"
#include "kestor/usb/usb_factory.h"
#include "sim_backend.h"
#include "sim_bus.h"
#include "sim_content.h"
#include "sim_instrument.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace FmTest {

using namespace Kestor::FileManager;
using VeskSim::Bytes;

std::string Str(const wxString& text);
wxString Wx(const std::filesystem::path& path);

// Every listener call as a line; progress records kept.
class CLog : public ICallback {
public:
    void OnPartitionMessage(std::int32_t partition, std::uint32_t own, std::uint32_t others,
                            const wxString& text) override;
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t kind,
                     const Queue::SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t partition, std::uint32_t outcome, const SPartitionInfo& info,
                           const CFileMap& files, const wxString& text, bool fromCache) override;
    void OnFile(std::int32_t partition, CFile& file) override;

    bool Has(const std::string& prefix) const;
    std::size_t Count(const std::string& prefix) const;
    std::vector<std::string> lines;
    std::vector<Queue::SProgressInfo> progress;
    std::vector<SCommandResult> completed;
    int cancelAt = 0; // the n-th question answers cancel
    int questions = 0;
};

// Answers the librarian's questions from a script (installed while it
// lives): each message box takes the next answer (a closed box's answer when
// the script is used up); each file chooser returns the paths set.
class CPromptScript : public Util::IPrompt {
public:
    CPromptScript() { Util::SetPrompt(this); }
    ~CPromptScript() override { Util::SetPrompt(nullptr); }
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFiles(const Util::SFileChoice& choice, wxArrayString& paths) override;

    std::vector<int> answers;         // wxID_YES, wxID_NO, wxID_CANCEL, wxID_OK
    std::vector<std::string> asked;   // "[caption] message"
    std::vector<long> styles;
    std::vector<Util::SFileChoice> choices;
    wxArrayString chosen;             // empty: the chooser is cancelled
};

// What the protocol manager hears from the file manager.
class CHack : public Hack_IFileManager {
public:
    explicit CHack(std::vector<std::string>& lines) : m_lines(lines) {}
    void OnPartitionListReceived() override;
    void OnFileInvalidated(const SFileLocation& location) override;
    void OnPartitionInvalidated(std::int32_t partition) override;
    void OnContentVersion(std::uint32_t version) override;
    // Called when the partition list arrives (the model orders its partitions).
    std::function<void()> onList;

private:
    std::vector<std::string>& m_lines;
};

// Writes an instrument file into a folder; its path.
std::filesystem::path WriteInstrumentFile(const std::filesystem::path& folder, const std::string& name,
                                          const std::string& tag, std::size_t size, std::uint32_t seed = 1,
                                          std::int32_t version = 100, std::int32_t bank = -1,
                                          std::int32_t slot = -1);
Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

class CFileManagerTest : public ::testing::Test, public VeskSim::CSimBus {
protected:
    CFileManagerTest();
    ~CFileManagerTest() override;

    // An instrument of that model on the bus, filled as the content says, and
    // the file manager on its port (not connected yet).
    void Plug(int productId = 46, const VeskSim::SPopulateSpec& content = {}, std::uint32_t ftpVersion = 10,
              const SCacheSettings& settings = {});
    // After an unplug: the instrument back on the bus, a new file manager on a
    // new port (as the protocol manager makes one per connection), connected.
    void Replug();
    // Reset, partition list, the log attached to every partition, and every
    // partition read with its files.
    void Connect();
    // Plug (model 46 with that content), change the simulated partitions,
    // Connect; then the transcript and the log start empty.
    // An instrument of that file-transfer version (below 4: one that gives
    // no status word).
    void Start(const VeskSim::SPopulateSpec& content = {},
               const std::function<void(VeskSim::CFlashFamily&)>& change = {}, std::uint32_t ftpVersion = 10);
    void Settle();
    // "> 12:n" a request, "< 12:n" an answer, of the file-transfer family only.
    std::vector<std::string> Transcript();
    void ClearTranscript();
    template <class F> void Flash(F f)
    {
        sim.WithDevice(instrument.path, [&](VeskSim::CSimDevice& d) { f(*instrument.flash, d.Firmware()); });
    }
    std::int32_t Index(const std::string& partitionName);
    // "bank:slot name" of the partition record's files.
    std::vector<std::string> RecordFiles(std::int32_t partition);
    // The partition record shows what the instrument holds: the same files
    // at the same places, the same file count and used blocks.
    void ExpectInStep(std::int32_t partition);
    // How often the file-transfer family saw a request of that code ("> n").
    std::size_t Sent(std::uint32_t code);

    std::vector<std::string> hackLines;
    CHack hack{hackLines};
    CLog log;
    CPromptScript prompt;
    std::unique_ptr<CFileManager> fm;
    VeskTest::CScratchDir scratch;
    int productId = 0;

private:
    void OpenManager();
    SCacheSettings m_settings;
    std::uint32_t m_ftpVersion = 10;
};

} // namespace FmTest
