// The player that stands in where no real player applies: it plays nothing.
#pragma once

#include "audio/player.h"

namespace VAudio {

class CPlayerDummy : public IPlayer {
public:
    void Start(int, int, int, int) override {}
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    void ProjectChanged(Project::CProject&, const Project::CSyncDescriptor&, int, IRealTimeNotify*) override
    {
    }
    void Reset() override {}
    void SetMetering(bool) override {}
};

} // namespace VAudio
