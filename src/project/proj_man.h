// How the project tells its manager about additions and removals.
#pragma once

namespace Project {

class IProjMan {
public:
    virtual ~IProjMan() = default;
    virtual void OnMediaAdded(int mediaId) = 0;
    virtual void OnStrokeAdded(int strokeId) = 0;
    virtual void OnStrokeRemoved(int strokeId) = 0;
};

} // namespace Project
