// The sound-list export: for every partition of the connected instrument a
// table of its files (bank, location, name, category, version, size, the
// sounds each file uses and which files use it) written into a file on the
// computer named after the model, the partition and the day. The partition
// states are read again first, so the lists are current.
//
// Tables go through a stream of one of two formats, HTML (what the export
// writes) and CSV (semicolon-separated quoted fields). Every field is escaped
// for its format and written as UTF-8; a file is written beside its target
// and takes its place only when complete.
#pragma once

#include "kestor/features/feature_base.h"

#include <memory>

namespace Kestor::FileSystem {
class CSafeFileWriter;
}
namespace Kestor::Product {
class SPartition;
}

namespace Kestor::FileManager::Feature {

namespace Export {

enum EResult : std::uint32_t {
    RESULT_SUCCESS = 0,
    RESULT_OPEN = 1,  // "Unable to open stream"
    RESULT_WRITE = 2, // "Unable to write to stream"
};
wxString GetResultText(std::uint32_t code);

// One table written into a file.
class CExportStreamBase {
public:
    explicit CExportStreamBase(Kestor::FileSystem::CSafeFileWriter& output) : m_output(output) {}
    virtual ~CExportStreamBase() = default;
    CExportStreamBase(const CExportStreamBase&) = delete;
    CExportStreamBase& operator=(const CExportStreamBase&) = delete;

    // Each throws SWriteError when the file takes fewer bytes than written.
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void BeginRow() = 0;
    virtual void Cell(const wxString& text) = 0;
    virtual void EndRow() = 0;
    // The text as UTF-8.
    void Write(const wxString& text);
    std::uint32_t GetLastError() const { return m_lastError; }

    struct SWriteError {
        std::uint32_t code = RESULT_WRITE;
    };

protected:
    Kestor::FileSystem::CSafeFileWriter& m_output;
    std::uint32_t m_lastError = 0;
    std::int32_t m_row = 0;
};

class CExportHTML {
public:
    static wxString GetExtension() { return "html"; }
    static wxString GetDescription() { return "Hypertext Markup Language"; }
    // <, >, &, " and ' as entities.
    static wxString Escape(const wxString& text);

    class CExportStreamHTML : public CExportStreamBase {
    public:
        using CExportStreamBase::CExportStreamBase;
        void Begin() override;
        void End() override;
        void BeginRow() override;
        void Cell(const wxString& text) override;
        void EndRow() override;
    };
};

class CExportCSV {
public:
    static wxString GetExtension() { return "csv"; }
    static wxString GetDescription() { return "Comma Separated Value"; }
    // The field between double quotes, a double quote inside doubled.
    static wxString Quote(const wxString& text);

    class CExportStreamCSV : public CExportStreamBase {
    public:
        using CExportStreamBase::CExportStreamBase;
        void Begin() override {}
        void End() override {}
        void BeginRow() override {}
        void Cell(const wxString& text) override;
        void EndRow() override;
    };
};

} // namespace Export

class CExport : public CFeatureBase {
public:
    enum EState : std::int32_t { STATE_IDLE = 0, STATE_SYNC = 1, STATE_WRITING = 2, STATE_REFUSED = 3 };
    enum EFormat : std::int32_t { FORMAT_HTML = 0, FORMAT_CSV = 1 };

    // What one table is written from.
    struct SWriterContext {
        std::int32_t partition = 0;
        ICommandEx* command = nullptr;
        const Kestor::Product::SPartition* model = nullptr;
    };

    CExport(ICommandEx* command, IFeature* host);
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    // Asks for the folder, reads the partition states again and writes the
    // lists once the queue has drained.
    void Export(EFormat format = FORMAT_HTML);
    std::int32_t GetState() const { return m_state; }

    // The table of one partition: 0, or the stream's error.
    static std::uint32_t WriteTable(const SWriterContext& context, Export::CExportStreamBase& stream);
    // The file of a partition in the folder: model, partition and date, each
    // made safe as part of one file name.
    static wxString MakePath(const wxString& folder, const wxString& model, const wxString& partition,
                             const wxString& date, const wxString& extension);

    // ICallback.
    void OnMessage(std::int32_t, std::uint32_t, const wxString&) override {}
    void OnProgress(std::int32_t, std::uint32_t, const wxString&) override {}
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult&) override {}
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override;
    void OnProtocolManagerBusy() override {}
    void OnProductDisconnected() override;
    void OnProtocolManagerError(const SErrorRecord&) override {}

private:
    void WriteLists();
    void End();

    std::int32_t m_state = STATE_IDLE;
    wxString m_folder;
    EFormat m_format = FORMAT_HTML;
};

} // namespace Kestor::FileManager::Feature
