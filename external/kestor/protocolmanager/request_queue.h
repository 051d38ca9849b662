// The entries of the protocol manager's request queue: each holds the
// arguments of one operation on the instrument (a file-manager command, a
// message on the instrument's display, an event switch of a client, or a
// notification relayed in queue order), starts it when the queue reaches it,
// and says whether it is already finished, must be waited for, or failed
// (then with the texts shown to the user).
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"

#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Kestor::FileManager {
class CFileManager;
}
namespace Kestor::UIManager {
class ICommand;
}
namespace Kestor::Protocol::MIDIX {
class CMIDIX;
}
namespace Kestor::Protocol::InstrCtrl {
class CInstrCtrl;
}

namespace Kestor::ProtocolManager {

using Kestor::FileManager::CFileManager;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::DependencyList;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SDownloadTarget;
using Kestor::FileManager::SFileLocation;

// The answer a waiting entry is resumed by.
enum class EWait {
    NONE,
    FILE_MANAGER,    // the file manager's queue has ended ("Ready")
    PARTITION_LIST,  // the partition list of a connection has arrived
    CONTENT_VERSION, // the content version has arrived
    UI_INFO,
    UI_BEGIN,
    UI_END,
    MIDIX,
    INSTR_CTRL,
};

class CQueueEntry {
public:
    virtual ~CQueueEntry() = default;
    // 0 started (or done); anything else failed, with the texts filled in.
    virtual std::int32_t Run() = 0;
    // Asked after Run answered 0: true when the operation has finished.
    virtual bool IsComplete() const = 0;
    virtual EWait WaitsFor() const = 0;
    // The status-line message of this operation failing with a command result
    // code (the instrument went away, or never answered).
    virtual wxString FailureMessage(std::uint32_t code) const = 0;

    const wxString& GetMessage() const { return m_message; }
    const wxString& GetCaption() const { return m_caption; }
    const wxString& GetDetails() const { return m_details; }

protected:
    wxString m_message;
    wxString m_caption;
    wxString m_details;
};

class CFTBaseQueueEntry : public CQueueEntry {
public:
    explicit CFTBaseQueueEntry(std::int32_t partition = -1) : m_partition(partition) {}
    // The download requests answer true: their partition is checked for
    // dependencies after a successful queue.
    virtual bool IsDownload() const { return false; }
    std::int32_t GetPartition() const { return m_partition; }
    // The file manager's answer (4 until Run).
    std::int32_t GetResult() const { return m_result; }

protected:
    std::int32_t m_result = 4;
    std::int32_t m_partition;
};

// A file-manager request: Run calls the operation and, on a non-zero answer,
// fills the message from the template ("%s" the result's text) and, where
// the entry has a caption, the caption and the file manager's details.
class CFTReqBase : public CFTBaseQueueEntry {
public:
    CFTReqBase(CFileManager& fm, std::int32_t partition, const char* messageTemplate, const char* caption);
    std::int32_t Run() override;
    bool IsComplete() const override { return false; }
    EWait WaitsFor() const override { return EWait::FILE_MANAGER; }
    wxString FailureMessage(std::uint32_t code) const override;

protected:
    virtual std::uint32_t Call() = 0;
    CFileManager& m_fm;

private:
    const char* m_template;
    const char* m_captionText;
};

class CFTReqPartList : public CFTReqBase {
public:
    explicit CFTReqPartList(CFileManager& fm);
    EWait WaitsFor() const override { return EWait::PARTITION_LIST; }

protected:
    std::uint32_t Call() override;
};

class CFTReqPartStates : public CFTReqBase {
public:
    explicit CFTReqPartStates(CFileManager& fm);

protected:
    std::uint32_t Call() override;
};

class CFTReqPartitionState : public CFTReqBase {
public:
    CFTReqPartitionState(CFileManager& fm, std::int32_t partition);

protected:
    std::uint32_t Call() override;
};

class CFTQryContentVersion : public CFTReqBase {
public:
    explicit CFTQryContentVersion(CFileManager& fm);
    std::int32_t Run() override;
    bool IsComplete() const override { return m_answered; }
    EWait WaitsFor() const override { return EWait::CONTENT_VERSION; }

protected:
    std::uint32_t Call() override;

private:
    bool m_answered = false;
};

class CFTReqInvalidateEnable : public CFTReqBase {
public:
    CFTReqInvalidateEnable(CFileManager& fm, bool enable);

protected:
    std::uint32_t Call() override;

private:
    bool m_enable;
};

class CFTReqInvalidate : public CFTReqBase {
public:
    CFTReqInvalidate(CFileManager& fm, std::int32_t partition);

protected:
    std::uint32_t Call() override;
};

class CFTReqInvalidateFile : public CFTReqBase {
public:
    CFTReqInvalidateFile(CFileManager& fm, const LocationList& locations);

protected:
    std::uint32_t Call() override;

private:
    LocationList m_locations;
};

class CFTReqDownload : public CFTReqBase {
public:
    CFTReqDownload(CFileManager& fm, const SDownloadTarget& target, const CLocalFileCollection& files,
                   std::uint32_t replace);
    bool IsDownload() const override { return true; }

protected:
    std::uint32_t Call() override;

private:
    SDownloadTarget m_target;
    CLocalFileCollection m_files;
    std::uint32_t m_replace;
};

class CFTReqDownloadBank : public CFTReqBase {
public:
    CFTReqDownloadBank(CFileManager& fm, const CLocalFileCollection& files, std::int32_t partition, std::int32_t bank);
    bool IsDownload() const override { return true; }

protected:
    std::uint32_t Call() override;

private:
    CLocalFileCollection m_files;
    std::int32_t m_bank;
};

class CFTReqUpload : public CFTReqBase {
public:
    CFTReqUpload(CFileManager& fm, const LocationList& locations, std::uint32_t option, const wxString& folder);

protected:
    std::uint32_t Call() override;

private:
    LocationList m_locations;
    std::uint32_t m_option;
    wxString m_folder;
};

class CFTReqUploadBank : public CFTReqBase {
public:
    CFTReqUploadBank(CFileManager& fm, std::int32_t partition, std::int32_t bank, const wxString& folder,
                     std::uint32_t option);

protected:
    std::uint32_t Call() override;

private:
    std::int32_t m_bank;
    wxString m_folder;
    std::uint32_t m_option;
};

class CFTReqUploadStream : public CFTReqBase {
public:
    CFTReqUploadStream(CFileManager& fm, const SFileLocation& location, Kestor::Stream::IOutput* stream);

protected:
    std::uint32_t Call() override;

private:
    SFileLocation m_location;
    Kestor::Stream::IOutput* m_stream; // the caller's
};

// Delete, convert, get dependency: one list of locations.
class CFTReqLocations : public CFTReqBase {
public:
    enum EOperation { DELETE, CONVERT, GET_DEPENDENCY };
    CFTReqLocations(CFileManager& fm, EOperation operation, const LocationList& locations);

protected:
    std::uint32_t Call() override;

private:
    EOperation m_operation;
    LocationList m_locations;
};

class CFTReqDelete : public CFTReqLocations {
public:
    CFTReqDelete(CFileManager& fm, const LocationList& l) : CFTReqLocations(fm, DELETE, l) {}
};
class CFTReqConvert : public CFTReqLocations {
public:
    CFTReqConvert(CFileManager& fm, const LocationList& l) : CFTReqLocations(fm, CONVERT, l) {}
};
class CFTReqGetDependency : public CFTReqLocations {
public:
    CFTReqGetDependency(CFileManager& fm, const LocationList& l) : CFTReqLocations(fm, GET_DEPENDENCY, l) {}
};

// Copy, move, swap: two lists of locations.
class CFTReqPairs : public CFTReqBase {
public:
    enum EOperation { COPY, MOVE, SWAP };
    CFTReqPairs(CFileManager& fm, EOperation operation, const LocationList& first, const LocationList& second);

protected:
    std::uint32_t Call() override;

private:
    EOperation m_operation;
    LocationList m_first;
    LocationList m_second;
};

class CFTReqCopy : public CFTReqPairs {
public:
    CFTReqCopy(CFileManager& fm, const LocationList& a, const LocationList& b) : CFTReqPairs(fm, COPY, a, b) {}
};
class CFTReqMove : public CFTReqPairs {
public:
    CFTReqMove(CFileManager& fm, const LocationList& a, const LocationList& b) : CFTReqPairs(fm, MOVE, a, b) {}
};
class CFTReqSwap : public CFTReqPairs {
public:
    CFTReqSwap(CFileManager& fm, const LocationList& a, const LocationList& b) : CFTReqPairs(fm, SWAP, a, b) {}
};

class CFTReqSetFileProps : public CFTReqBase {
public:
    CFTReqSetFileProps(CFileManager& fm, std::uint32_t what, const LocationList& locations,
                       const std::vector<wxString>& names, const std::vector<std::int32_t>& categories);

protected:
    std::uint32_t Call() override;

private:
    std::uint32_t m_what;
    LocationList m_locations;
    std::vector<wxString> m_names;
    std::vector<std::int32_t> m_categories;
};

class CFTReqSetFocus : public CFTReqBase {
public:
    CFTReqSetFocus(CFileManager& fm, const SFileLocation& location);

protected:
    std::uint32_t Call() override;

private:
    SFileLocation m_location;
};

// Get focus, erase, format: one partition.
class CFTReqPartition : public CFTReqBase {
public:
    enum EOperation { GET_FOCUS, ERASE, FORMAT };
    CFTReqPartition(CFileManager& fm, EOperation operation, std::int32_t partition);

protected:
    std::uint32_t Call() override;

private:
    EOperation m_operation;
};

class CFTReqGetFocus : public CFTReqPartition {
public:
    CFTReqGetFocus(CFileManager& fm, std::int32_t partition) : CFTReqPartition(fm, GET_FOCUS, partition) {}
};
class CFTReqErase : public CFTReqPartition {
public:
    CFTReqErase(CFileManager& fm, std::int32_t partition) : CFTReqPartition(fm, ERASE, partition) {}
};
class CFTReqFormat : public CFTReqPartition {
public:
    CFTReqFormat(CFileManager& fm, std::int32_t partition) : CFTReqPartition(fm, FORMAT, partition) {}
};

class CFTReqSetDependency : public CFTReqBase {
public:
    CFTReqSetDependency(CFileManager& fm, const SFileLocation& location, const DependencyList& dependencies);

protected:
    std::uint32_t Call() override;

private:
    SFileLocation m_location;
    DependencyList m_dependencies;
};

// Lets the file manager's own job queue run behind everything queued before.
class CFTQueuePost : public CFTBaseQueueEntry {
public:
    explicit CFTQueuePost(CFileManager& fm) : m_fm(fm) {}
    std::int32_t Run() override;
    bool IsComplete() const override { return false; }
    EWait WaitsFor() const override { return EWait::FILE_MANAGER; }
    wxString FailureMessage(std::uint32_t) const override { return "Unable to start processing."; }

private:
    CFileManager& m_fm;
};

// Relays a state message to the listeners after the entries queued before it.
class CFTNotifyState : public CFTBaseQueueEntry {
public:
    CFTNotifyState(Kestor::FileManager::ICallback* notifier, std::int32_t partition, std::uint32_t kind,
                   std::uint32_t code, const wxString& text);
    std::int32_t Run() override;
    bool IsComplete() const override { return true; }
    EWait WaitsFor() const override { return EWait::NONE; }
    wxString FailureMessage(std::uint32_t) const override { return wxString(); }

private:
    Kestor::FileManager::ICallback* m_notifier;
    std::uint32_t m_kind;
    std::uint32_t m_code;
    wxString m_text;
};

// A message on the instrument's display.
class CUIReqBase : public CQueueEntry {
public:
    enum EOperation { INFO, BEGIN, END, TEXT, PROGRESS, SHUTDOWN };
    CUIReqBase(Kestor::UIManager::ICommand* ui, EOperation operation);
    std::int32_t Run() override;
    bool IsComplete() const override;
    EWait WaitsFor() const override;
    wxString FailureMessage(std::uint32_t) const override;

protected:
    Kestor::UIManager::ICommand* m_ui;
    EOperation m_operation;
    wxString m_text;
    std::int32_t m_value = 0;
};

class CUIReqInfo : public CUIReqBase {
public:
    explicit CUIReqInfo(Kestor::UIManager::ICommand* ui) : CUIReqBase(ui, INFO) {}
};
class CUIReqBegin : public CUIReqBase {
public:
    explicit CUIReqBegin(Kestor::UIManager::ICommand* ui) : CUIReqBase(ui, BEGIN) {}
};
class CUIReqEnd : public CUIReqBase {
public:
    explicit CUIReqEnd(Kestor::UIManager::ICommand* ui) : CUIReqBase(ui, END) {}
};
class CUIReqText : public CUIReqBase {
public:
    CUIReqText(Kestor::UIManager::ICommand* ui, const wxString& text) : CUIReqBase(ui, TEXT) { m_text = text; }
};
class CUIReqProgress : public CUIReqBase {
public:
    CUIReqProgress(Kestor::UIManager::ICommand* ui, std::int32_t value) : CUIReqBase(ui, PROGRESS) { m_value = value; }
};
class CUIShutdownNoAck : public CUIReqBase {
public:
    explicit CUIShutdownNoAck(Kestor::UIManager::ICommand* ui) : CUIReqBase(ui, SHUTDOWN) {}
};

// Switches the instrument's stroke-played reports; waits for the acknowledge.
class CInstrCtrlEnable : public CQueueEntry {
public:
    CInstrCtrlEnable(Kestor::Protocol::InstrCtrl::CInstrCtrl* client, bool enable) : m_client(client), m_enable(enable) {}
    std::int32_t Run() override;
    bool IsComplete() const override { return false; }
    EWait WaitsFor() const override { return EWait::INSTR_CTRL; }
    wxString FailureMessage(std::uint32_t) const override { return "Failed to enable instrument events"; }

private:
    Kestor::Protocol::InstrCtrl::CInstrCtrl* m_client;
    bool m_enable;
};

// Switches the instrument's MIDI upstream; waits for the acknowledge.
class CMIDIXEnable : public CQueueEntry {
public:
    CMIDIXEnable(Kestor::Protocol::MIDIX::CMIDIX* client, bool enable) : m_client(client), m_enable(enable) {}
    std::int32_t Run() override;
    bool IsComplete() const override { return false; }
    EWait WaitsFor() const override { return EWait::MIDIX; }
    wxString FailureMessage(std::uint32_t) const override { return "Failed to enable MIDIX"; }

private:
    Kestor::Protocol::MIDIX::CMIDIX* m_client;
    bool m_enable;
};

// An ordered list of owned entries, first in, first out.
class CRequestQueue {
public:
    void Append(std::unique_ptr<CQueueEntry> entry) { m_entries.push_back(std::move(entry)); }
    std::unique_ptr<CQueueEntry> TakeFirst();
    bool IsEmpty() const { return m_entries.empty(); }
    std::size_t GetCount() const { return m_entries.size(); }
    CQueueEntry* GetAt(std::size_t i) const { return i < m_entries.size() ? m_entries[i].get() : nullptr; }
    void Clear() { m_entries.clear(); }

private:
    std::deque<std::unique_ptr<CQueueEntry>> m_entries;
};

} // namespace Kestor::ProtocolManager
