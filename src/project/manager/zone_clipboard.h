// The program's clipboard for one zone: a deep copy of the zone with its
// strokes and copies of the media files they play, so that the zone can be
// pasted into this or another project. GUI thread only.
#pragma once

#include <memory>
#include <vector>

namespace Project {
class CMediaFile;
class CZone;
} // namespace Project

class IClipboardHandlerUI {
public:
    virtual ~IClipboardHandlerUI() = default;
    virtual void ClipboardChanged() = 0;
};

class CZoneClipboard {
public:
    // Creates the global clipboard, empty.
    CZoneClipboard();
    ~CZoneClipboard();
    CZoneClipboard(const CZoneClipboard&) = delete;
    CZoneClipboard& operator=(const CZoneClipboard&) = delete;
    static CZoneClipboard* Get();
    static void Destroy();

    void SetHandler(IClipboardHandlerUI* ui);
    // Holds a copy of the zone and of the current project's media files that
    // its strokes play.
    bool Copy(const Project::CZone& zone);
    bool HasContent() const { return m_zone != nullptr; }
    // Brings the held media files into the current project, re-points the held
    // strokes at the project's media ids and returns the held zone (still the
    // clipboard's); null when empty.
    const Project::CZone* GetZoneForPaste();

    const std::vector<std::unique_ptr<Project::CMediaFile>>& GetMedia() const { return m_media; }

private:
    IClipboardHandlerUI* m_ui = nullptr;
    std::unique_ptr<Project::CZone> m_zone;
    std::vector<std::unique_ptr<Project::CMediaFile>> m_media;
};
