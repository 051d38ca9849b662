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
    // Brings the held media files into the current project and returns a copy
    // of the held zone whose strokes play the project's media ids (still the
    // clipboard's, valid until the next paste or copy); null when empty. What
    // the clipboard holds is never changed by a paste.
    const Project::CZone* GetZoneForPaste();

    const std::vector<std::unique_ptr<Project::CMediaFile>>& GetMedia() const { return m_media; }

private:
    IClipboardHandlerUI* m_ui = nullptr;
    std::unique_ptr<Project::CZone> m_zone;
    std::unique_ptr<Project::CZone> m_pasteZone;
    std::vector<std::unique_ptr<Project::CMediaFile>> m_media;
};
