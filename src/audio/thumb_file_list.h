// The shared thumbnails of the project's media files, one per media file,
// created on first request and dropped when the project removes the file.
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

namespace Project {
class CMediaFile;
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace VAudio {

class CAThumbFile;

class CThumbFileList {
public:
    // The one instance; it is emptied with the other audio caches.
    CThumbFileList();
    ~CThumbFileList();
    CThumbFileList(const CThumbFileList&) = delete;
    CThumbFileList& operator=(const CThumbFileList&) = delete;

    static CThumbFileList* GetInstance();

    // The media file's thumbnail, built on first request.
    std::shared_ptr<CAThumbFile> GetThumb(const Project::CMediaFile& media);
    // Drops the thumbnails of removed media files.
    void ApplyProjectChanges(const Project::CProject& project, const Project::CSyncDescriptor& changes);
    void Clear();

    const std::vector<std::shared_ptr<CAThumbFile>>& GetThumbs() const { return m_thumbs; }

private:
    std::vector<std::shared_ptr<CAThumbFile>> m_thumbs;
};

} // namespace VAudio
