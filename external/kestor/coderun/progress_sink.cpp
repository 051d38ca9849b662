/*
 * Passes report lines to the sink's log, if any.
 */
#include "kestor/coderun/progress_sink.h"

#include <wx/string.h>

namespace Kestor::Codec::Util {

void CProgressEx::SetText(const wxString& text)
{
    // Held across LogText, which must not re-enter.
    std::lock_guard<std::mutex> lock(m_textLock);
    if (m_sink)
        m_sink->LogText(text);
}

} // namespace Kestor::Codec::Util
