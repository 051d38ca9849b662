// Where the operations of the editing pages get a stroke's shared handle.
// The stroke cache installs itself as the provider; until one is installed
// (tests, tools) every request builds a fresh handle.
#pragma once

#include <functional>
#include <memory>

namespace Project {
class CProject;
class CStroke;
} // namespace Project

namespace VAudio {

class CAStroke;

using CachedStrokeProvider =
    std::function<std::shared_ptr<CAStroke>(const Project::CProject&, const Project::CStroke&)>;

// Installs the provider of shared handles; an empty one restores the default.
void SetCachedStrokeProvider(CachedStrokeProvider provider);
// The stroke's shared handle.
std::shared_ptr<CAStroke> GetCachedStrokeRef(const Project::CProject& project,
                                             const Project::CStroke& stroke);
// A private copy of the shared handle carrying the caller's tag, its caches
// switched off: reading it never fills or evicts cached audio.
std::shared_ptr<CAStroke> CloneCachedStroke(const Project::CProject& project, const Project::CStroke& stroke,
                                            const char* tag);

} // namespace VAudio
