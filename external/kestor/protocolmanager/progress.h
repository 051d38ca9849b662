// The progress sink through which the protocol manager, the project manager
// and the long operations report texts, percentages and errors, and learn
// whether the user cancelled. The program's global progress sink implements it.
#pragma once

#include <wx/string.h>

namespace Kestor::ProtocolManager {

// A progress report: the percentage comes first.
struct SProgressRecord {
    double percent = 0.0;
};

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void SetText(const wxString& text) = 0;
    // An error box; nothing when the message or the caption is empty.
    virtual void ShowError(const wxString& message, const wxString& caption) = 0;
    // A new job: clears a pending cancel and enables or disables cancelling.
    virtual void EnableCancel(bool enable) = 0;
    virtual void SetInfo(int value) = 0;
    // The download target chosen in place of the caller's.
    virtual void SetTarget(int partition, int bank) = 0;
    // True when the user asked to cancel.
    virtual bool SetPercent(const SProgressRecord& record) = 0;
};

} // namespace Kestor::ProtocolManager
