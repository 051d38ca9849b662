// The change interface of a project and the observer interface of its views.
#pragma once

namespace Project {

class CChangeRecord;
class CProject;
class CSyncDescriptor;

class ISyncHandler {
public:
    virtual ~ISyncHandler() = default;
    // Opens a change; changes nest.
    virtual void BeginChange() = 0;
    // Records one change of the open change; dropped when no change is open.
    virtual void AddChange(const CChangeRecord& record) = 0;
    // Closes a change; the outermost close sends at most one sync event,
    // at once when any nested close asked for it with deliverNow 1.
    virtual void EndChange(int deliverNow) = 0;
};

class IView {
public:
    virtual ~IView() = default;
    virtual void OnSync(CProject* project, const CSyncDescriptor& descriptor) = 0;
    virtual void OnProjectOpened(CProject* project) = 0;
    virtual void OnProjectClosed(CProject* project) = 0;
};

} // namespace Project
