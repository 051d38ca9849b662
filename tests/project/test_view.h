// A view that records what a project tells it.
#pragma once

#include <vector>

#include "project/project.h"
#include "project/sync_descriptor.h"

namespace ProjectTest {

class CRecordingView : public Project::IView {
public:
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& d) override
    {
        // Stores a copy, filters included, so tests can inspect it after the event is gone.
        syncs.push_back(d);
        lastProject = project;
    }
    void OnProjectOpened(Project::CProject* project) override { ++opened; }
    void OnProjectClosed(Project::CProject* project) override { ++closed; }

    std::vector<Project::CSyncDescriptor> syncs;
    // The project of the latest sync, null before the first; not owned, and tests only compare it.
    Project::CProject* lastProject = nullptr;
    int opened = 0;
    int closed = 0;
};

} // namespace ProjectTest
