// Tests and clears the import warnings of strokes (m_strokeWarnInfo) on the
// current project, and clears those of the focused zone when it moves or its
// key range changes. One instance for the program, GUI thread only.
#pragma once

namespace Project {
class CProject;
class CSyncDescriptor;
class CZone;
} // namespace Project

class CSampleWarnings {
public:
    // Creates the global instance.
    CSampleWarnings();
    ~CSampleWarnings();
    CSampleWarnings(const CSampleWarnings&) = delete;
    CSampleWarnings& operator=(const CSampleWarnings&) = delete;
    static CSampleWarnings* Get();
    static void Destroy();

    void ClearAll();
    void ClearZone(int rootKey);
    void ClearStroke(int strokeId);
    bool ZoneHasWarning(int rootKey) const;
    bool StrokeHasWarning(int strokeId) const;
    void OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor);

private:
    static void ClearStrokesOf(Project::CProject& project, Project::CZone& zone);
};
