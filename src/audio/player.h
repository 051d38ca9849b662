// What the audio handler sees of a player, and how a player reports back.
// A player turns audio of the project into the sound card's output buffers:
// its render runs on the stream's audio thread, everything else on the GUI
// thread.
#pragma once

#include <wx/event.h>

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class IRealTimeNotify;

// Implemented by the player's owner (the audio handler). GUI thread.
class IPlayClient {
public:
    virtual ~IPlayClient() = default;
    // Playback is about to start (background rendering is switched off).
    virtual void OnPlayStarting() = 0;
    virtual void OnPlayStarted() = 0;
    // Playback has stopped (background rendering may run again).
    virtual void OnPlayStopped() = 0;
    // Four levels in dB: level 0, level 1, peak left, peak right.
    virtual void OnPlayLevels(const float* levels) = 0;
};

class IPlayer : public wxEvtHandler {
public:
    // Stops whatever plays, prepares and starts. flag: play without the loop;
    // start: first frame; length: frames to play, -1 the whole rest;
    // semitones: transposition.
    virtual void Start(int flag, int start, int length, int semitones) = 0;
    // Fades out and stops.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // carryOn 1: the player was the active player before the change and stays so.
    virtual void ProjectChanged(Project::CProject& project, const Project::CSyncDescriptor& changes,
                                int carryOn, IRealTimeNotify* listener) = 0;
    // Stops and drops everything prepared.
    virtual void Reset() = 0;
    virtual void SetMetering(bool on) = 0;
};

} // namespace VAudio
