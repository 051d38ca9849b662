// The interfaces through which the protocol manager's parts call it: the
// port managers, the queue runner, the invalidation batcher and the feature
// handler.
#pragma once

#include "kestor/features/feature_base.h"
#include "kestor/protocolmanager/callback.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace Kestor::ProtocolManager {

using Kestor::FileManager::SFileLocation;

class IPortManager {
public:
    virtual ~IPortManager() = default;
    // The port manager has a device with its description and protocol list.
    virtual void OnProductConnected() = 0;
    // The port closed or the device has gone.
    virtual void OnProductDisconnected() = 0;
    // A USB or port error: a status text.
    virtual void ShowStatus(const wxString& text) = 0;
    // A modal warning box.
    virtual void ShowWarning(const wxString& message, const wxString& caption) = 0;
    // The multi-port manager switches devices: ends the work with the current one.
    virtual std::int32_t Quit() = 0;
    virtual void ShowFeatureStatus(const wxString& text) = 0;
};

class IQueueProcessor {
public:
    enum EQueueResult : int { QUEUE_SUCCESS = 0, QUEUE_CANCELLED = 1, QUEUE_FAILED = 2 };
    // The runner has no entries left; the runner may be deleted in the call.
    virtual bool OnQueueFinished(int result) = 0;
    // An entry failed (code 2) with its texts.
    virtual void OnEntryFailed(int code, const wxString& message, const wxString& caption,
                               const wxString& details) = 0;
    virtual ~IQueueProcessor() = default;
};

// One pending invalidation: a whole partition, or one file.
struct SInvalidateEntry {
    bool partition = false;
    Kestor::FileManager::SFileLocation location;
    bool operator==(const SInvalidateEntry&) const = default;
};

class IInvalidate {
public:
    // True when the manager took the list (and reset the batcher).
    virtual bool Invalidate(const std::vector<SInvalidateEntry>& entries) = 0;
    virtual ~IInvalidate() = default;
};

class IFeatureHandler {
public:
    virtual void OnFeatureStarting(const SFeatureValues& values) = 0;
    // False without an open port.
    virtual bool OnFeatureReady() = 0;
    virtual void SetFeatureText(const wxString& text) = 0;
    virtual void ShowFeatureError(const wxString& message, const wxString& caption) = 0;
    virtual void EnableFeatureCancel(bool enable) = 0;
    // The instrument files a feature changed (the progress sink ignores them).
    virtual void ReportFeatureFiles(const std::vector<SFileLocation>& locations) = 0;
    // True when the user asked to cancel.
    virtual bool SetFeaturePercent(double percent) = 0;
    virtual ~IFeatureHandler() = default;
};

} // namespace Kestor::ProtocolManager
