// The conversion of old programs: some models keep programs in an old format
// whose dependencies point at sound locations; the instrument converts them
// to the current format on request. The job reads the partition states
// again, collects the programs older than their partition's conversion
// version, warns when some of them point at empty sound locations, queues
// the conversions under the file manager's lock and reports the end. A
// conversion the instrument refuses half way names the programs that were
// converted before it.
#pragma once

#include "kestor/features/feature_base.h"

#include <memory>

namespace Kestor::FileManager::Feature {

class CProgramConvert : public CFeatureBase {
public:
    enum EState : std::int32_t {
        STATE_IDLE = 0,
        STATE_SYNC = 1,
        STATE_CONVERTING = 2,
        STATE_SUCCEEDED = 3,
        STATE_CANCELLED = 4,
    };
    enum EResult : std::uint32_t {
        RESULT_STARTED = 0,
        RESULT_RUNNING = 2,
        RESULT_EMPTY = 3,
        RESULT_SYNC_REFUSED = 4,
    };
    // At most this many converted programs are reported at the end.
    static constexpr std::size_t MAX_REPORTED = 19;

    CProgramConvert(ICommandEx* command, IFeature* host) : CFeatureBase(command, host) {}
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    std::uint32_t Start(const std::vector<std::uint32_t>& partitions);
    std::int32_t GetState() const { return m_state; }
    const LocationList& GetConverted() const { return m_converted; }

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override;
    void OnProtocolManagerBusy() override {}
    void OnProductDisconnected() override;
    void OnProtocolManagerError(const SErrorRecord& error) override;

private:
    void Reset();
    void ConvertStep();
    void Finish(const wxString& text);
    void Fail(const wxString& text);
    // The names of the converted programs, one per line.
    wxString DescribeConverted() const;

    std::int32_t m_state = STATE_IDLE;
    std::int32_t m_pending = 0;
    LocationList m_converted;
    std::vector<std::uint32_t> m_partitions;
    // The programs queued for conversion, by location, with their names.
    std::vector<std::pair<SFileLocation, wxString>> m_queued;
};

} // namespace Kestor::FileManager::Feature
