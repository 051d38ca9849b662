// The frame of the file manager's scope commands (internal to the file
// manager's sources).
#pragma once

#include "kestor/filemanager/file_manager.h"

namespace Kestor::FileManager {

// The frame of a scope command: appends to a running queue, else checks that
// the manager is idle; the entries collect in a local queue until Close.
class CFileManager::CScope {
public:
    explicit CScope(CFileManager& manager) : m_manager(manager)
    {
        manager.m_errorText = DEFAULT_ERROR_TEXT;
        m_appending = (manager.m_state != ST_IDLE || manager.m_locked) && manager.m_queue;
        if (!m_appending && manager.m_state != ST_IDLE) {
            manager.m_errorText = "Instrument is not ready";
            m_result = NOT_READY;
        }
    }
    bool Ok() const { return m_result == SUCCESS; }
    std::uint32_t Result() const { return m_result; }
    std::uint32_t Refuse(std::uint32_t code, const wxString& text)
    {
        m_result = code;
        m_manager.m_errorText = text;
        return code;
    }
    Queue::CQueue& Local() { return m_local; }
    bool IsAppending() const { return m_appending; }
    std::uint32_t Close()
    {
        if (m_result == SUCCESS && !m_local.IsEmpty()) {
            m_manager.ApplyToPartitions(m_local);
            m_manager.Commit(m_local, m_appending);
        }
        return m_result;
    }

private:
    CFileManager& m_manager;
    Queue::CQueue m_local;
    bool m_appending = false;
    std::uint32_t m_result = SUCCESS;
};

} // namespace Kestor::FileManager
