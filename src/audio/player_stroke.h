// The player of the focused stroke: plays a playback element built over a
// private copy of the stroke's cached handle, and cross-fades to a rebuilt
// element whenever the project changes the stroke's sound. A spare element
// for the focused stroke is kept ready, so a change only needs a hand-over.
#pragma once

#include <functional>
#include <memory>

#include "audio/player_base.h"

namespace Project {
class CProject;
}

namespace VAudio {

class CAudioElement;
class CStrokeFader;

class CPlayerStroke : public CPlayerBase {
public:
    // Where the player finds the current project; empty: the project manager's.
    using ProjectSource = std::function<Project::CProject*()>;

    CPlayerStroke(Kestor::Audio::CStreamBase* stream, IPlayClient* client, ProjectSource project = {});
    ~CPlayerStroke() override;

    // IPlayer.
    void ProjectChanged(Project::CProject& project, const Project::CSyncDescriptor& changes, int carryOn,
                        IRealTimeNotify* listener) override;
    void Reset() override;

    // CPlayerBase.
    int RenderFrames(int frames, float* out) override;
    bool Prepare(int flag, int start, int length, int semitones) override;
    void OnStopped() override { Reset(); }
    // Keeps the media pages ahead of the played position loaded.
    void OnPlaying(int sourceFrame) override;

    // Cents: the instrument's, the focused stroke's and the focused note's detune.
    static int GetPlayDetune(Project::CProject& project);
    // The key's macro gain times the instrument's, the stroke's and the note's gain.
    static double GetPlayGain(Project::CProject& project);

    CStrokeFader& GetFader() { return *m_fader; }
    const CAudioElement* GetSpare() const { return m_spare.get(); }

private:
    // A new element for the focused stroke, or null when the project has no
    // focused stroke.
    std::unique_ptr<CAudioElement> BuildElement(Project::CProject& project);
    void HandOverSpare(Project::CProject& project);

    ProjectSource m_project;
    std::unique_ptr<CStrokeFader> m_fader;
    std::unique_ptr<CAudioElement> m_spare;
    int m_playedStroke = -1; // the stroke of the element handed over last
};

} // namespace VAudio
