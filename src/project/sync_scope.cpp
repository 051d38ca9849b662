#include "project/sync_scope.h"

#include <algorithm>
#include <vector>

#include "project/project.h"

namespace Project {

namespace {

// Every open scope of every project, in the order they were opened. Used on
// the GUI thread only.
std::vector<CSyncScope*>& ScopeStack()
{
    static std::vector<CSyncScope*> stack;
    return stack;
}

} // namespace

CSyncScope::CSyncScope(CProject* project, int scopeValue) : m_project(project), m_scopeValue(scopeValue)
{
    ScopeStack().push_back(this);
    if (m_project)
        m_project->BeginChange();
    else
        m_cancelled = true;
}

CSyncScope::~CSyncScope()
{
    if (!m_cancelled && m_project)
        m_project->EndChange(m_scopeValue);
    std::vector<CSyncScope*>& stack = ScopeStack();
    auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end())
        stack.erase(it);
}

void CSyncScope::CancelScopesOf(const CProject* project)
{
    for (CSyncScope* scope : ScopeStack())
        if (scope->m_project == project)
            scope->m_cancelled = true;
}

int CSyncScope::GetOpenScopeCount()
{
    return static_cast<int>(ScopeStack().size());
}

} // namespace Project
