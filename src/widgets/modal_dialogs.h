// The modal dialogs running now. The toolkit tells of every one it runs as
// it opens and as it ends, its own file and folder choosers and message
// boxes too, which are in no list of the program's windows; they are
// watched from the program's start, before any dialog can run. GUI thread
// only.
#pragma once

class wxDialog;

namespace ModalDialogs {

// The innermost one; null when none runs.
const wxDialog* Innermost();
// Whether one other than `dialog` runs (the dialog itself may be opening).
bool AnyRunningBut(const wxDialog* dialog = nullptr);

} // namespace ModalDialogs
