// A change on one project for the lifetime of the object: opens a change when
// made and closes it when destroyed, so a whole user action ends in one sync
// event. Value 1 asks for the event to be delivered at once instead of queued.
#pragma once

namespace Project {

class CProject;

class CSyncScope {
public:
    CSyncScope(CProject* project, int scopeValue = 0);
    ~CSyncScope();
    CSyncScope(const CSyncScope&) = delete;
    CSyncScope& operator=(const CSyncScope&) = delete;

    CProject* GetProject() const { return m_project; }
    bool IsCancelled() const { return m_cancelled; }

    // Called when a project is destroyed: its open scopes no longer touch it.
    static void CancelScopesOf(const CProject* project);
    // Number of scopes open in the process.
    static int GetOpenScopeCount();

private:
    CProject* m_project;
    int m_scopeValue;
    bool m_cancelled = false;
};

} // namespace Project
