// How the protocol manager tells its owner (the main frame, and the pages
// that take the manager over) about the connection, readiness, busy
// periods, status texts, instrument events and errors.
#pragma once

#include <wx/string.h>

#include <cstdint>

class wxEvent;

namespace Kestor::ProtocolManager {

// Results of OnConnected and OnIdle.
enum EResult : int { RESULT_SUCCESS = 0, RESULT_FAILED = 1, RESULT_CANCELLED = 2 };

// Kinds of SetStatusText: the connection line, or any other text.
enum EStatusKind : int { STATUS_TEXT = 0, STATUS_CONNECTION = 3 };

// The three values a librarian feature passes when it starts.
struct SFeatureValues {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
};

class ICallback {
public:
    // The instrument's partitions are known and bound to the model: the
    // manager and the progress sink may be handed to the pages.
    virtual void OnProductReady() = 0;
    // The start-up sequence has ended.
    virtual void OnConnected(int result) = 0;
    // The instrument has gone (after "Not connected").
    virtual void OnDisconnected() = 0;
    // The protocols could not be agreed; the text says which.
    virtual void OnProtocolError(const wxString& text) = 0;
    // A queue (or a feature) has ended and nothing else is pending.
    virtual bool OnIdle(int result) = 0;
    // A queue starts (feature null), or a feature starts with its values.
    virtual void OnBusy(const SFeatureValues* feature) = 0;
    // The shutdown sequence has ended (or there was nothing to shut down).
    virtual void OnQuitReady() = 0;
    // kind STATUS_CONNECTION: "Connected to ..." and "Not connected".
    virtual void SetStatusText(const wxString& text, int kind) = 0;
    // A note event of the instrument, as the MIDI-extension or
    // instrument-control client delivers it.
    virtual void OnInstrumentEvent(const wxEvent& event) = 0;
    // A queue ended with a failure.
    virtual void ShowError(const wxString& text, const wxString& caption) = 0;
    // status 0 content accepted, 1 a content check failed, 2 a check failed
    // that disables the partition's dependency search.
    virtual void OnPartitionStatus(std::int32_t partition, std::int32_t status, const wxString& text) = 0;
    virtual ~ICallback() = default;
};

} // namespace Kestor::ProtocolManager
