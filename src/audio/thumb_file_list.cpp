#include "audio/thumb_file_list.h"

#include <algorithm>

#include "audio/audio_file.h"
#include "audio/thumbnails.h"
#include "project/media_file.h"
#include "project/sync_descriptor.h"

namespace VAudio {

namespace {

CThumbFileList* g_thumbList = nullptr;

} // namespace

CThumbFileList::CThumbFileList()
{
    g_thumbList = this;
    RegisterAudioCache([] {
        if (g_thumbList)
            g_thumbList->Clear();
    });
}

CThumbFileList::~CThumbFileList()
{
    if (g_thumbList == this)
        g_thumbList = nullptr;
}

CThumbFileList* CThumbFileList::GetInstance()
{
    return g_thumbList;
}

std::shared_ptr<CAThumbFile> CThumbFileList::GetThumb(const Project::CMediaFile& media)
{
    const int id = media.GetId();
    for (const auto& thumb : m_thumbs)
        if (thumb->GetMediaId() == id)
            return thumb;
    auto thumb = std::make_shared<CAThumbFile>(media);
    thumb->BuildPoints();
    m_thumbs.push_back(thumb);
    return thumb;
}

void CThumbFileList::ApplyProjectChanges(const Project::CProject& project,
                                         const Project::CSyncDescriptor& changes)
{
    Project::CSyncDescriptor copy(changes);
    for (size_t i = 0; i < m_thumbs.size();) {
        copy.SetFilter(Project::kMedia, m_thumbs[i]->GetMediaId());
        if (copy.WasRemoved(Project::kMedia))
            m_thumbs.erase(m_thumbs.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CThumbFileList::Clear()
{
    m_thumbs.clear();
}

} // namespace VAudio
