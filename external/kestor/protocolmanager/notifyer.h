// The protocol manager's fan-out of the file manager's notifications: the
// listeners of each partition, and the progress sink, which shows error
// messages and takes part in every cancel question.
#pragma once

#include "kestor/filemanager/notifyer.h"
#include "kestor/protocolmanager/progress.h"

namespace Kestor::ProtocolManager {

class CNotifyer : public Kestor::FileManager::CNotifyer {
public:
    explicit CNotifyer(IProgress* progress) : m_progress(progress) {}

    void OnPartitionMessage(std::int32_t partition, std::uint32_t kindOwn, std::uint32_t kindOthers,
                            const wxString& text) override;
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    // The sink's cancel button counts like a listener's answer.
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind,
                     const Kestor::FileManager::Queue::SProgressInfo& progress) override;

private:
    void ToSink(std::uint32_t kind, const wxString& text);

    IProgress* m_progress;
    wxString m_text; // the last error message
};

} // namespace Kestor::ProtocolManager
