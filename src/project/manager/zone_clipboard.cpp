// The zone clipboard.
#include "project/manager/zone_clipboard.h"

#include <map>

#include "project/manager/project_manager.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke_editor.h"
#include "project/zone.h"

namespace {
CZoneClipboard* g_clipboard = nullptr;
} // namespace

CZoneClipboard::CZoneClipboard()
{
    g_clipboard = this;
}

CZoneClipboard::~CZoneClipboard()
{
    if (g_clipboard == this)
        g_clipboard = nullptr;
}

CZoneClipboard* CZoneClipboard::Get()
{
    return g_clipboard;
}

void CZoneClipboard::Destroy()
{
    delete g_clipboard;
    g_clipboard = nullptr;
}

void CZoneClipboard::SetHandler(IClipboardHandlerUI* ui)
{
    m_ui = ui;
    if (m_ui)
        m_ui->ClipboardChanged();
}

bool CZoneClipboard::Copy(const Project::CZone& zone)
{
    using namespace Project;
    // The copy is made before anything held goes: the zone may be one this
    // clipboard handed out.
    auto copy = std::make_unique<CZone>(zone);
    std::vector<std::unique_ptr<CMediaFile>> media;
    CProjectManager* manager = CProjectManager::Get();
    const CProject* project = manager ? manager->GetProject() : nullptr;
    for (const auto& stroke : copy->GetStrokes()) {
        const int fileId = stroke->GetParam(StrokeParam::kFileID).AsInt();
        bool held = false;
        for (const auto& m : media)
            held = held || m->GetId() == fileId;
        if (held || !project)
            continue;
        const CStroke* own = project->GetStroke(stroke->GetGlobalId());
        const CMediaFile* file =
            own ? project->GetMedia(own->GetParam(StrokeParam::kFileID).AsInt()) : nullptr;
        if (file)
            media.push_back(std::make_unique<CMediaFile>(*file));
    }
    m_zone = std::move(copy);
    m_media = std::move(media);
    m_pasteZone.reset();
    if (m_ui)
        m_ui->ClipboardChanged();
    return true;
}

const Project::CZone* CZoneClipboard::GetZoneForPaste()
{
    using namespace Project;
    if (!m_zone)
        return nullptr;
    CProjectManager* manager = CProjectManager::Get();
    CProject* project = manager ? manager->GetProject() : nullptr;
    if (!project)
        return m_zone.get();
    // The project's id for every held media file, found by its full name or
    // added, before any stroke changes: held ids and project ids are of two
    // different projects and may coincide.
    std::map<int, int> idOf;
    for (const auto& held : m_media) {
        const CMediaFile* existing = project->FindMediaByName(held->GetFullName());
        int id = existing ? existing->GetId() : project->AddMediaFile(*held);
        if (id == -1) {
            existing = project->FindMediaByName(held->GetFullName());
            if (!existing)
                continue;
            id = existing->GetId();
        }
        idOf.emplace(held->GetId(), id);
    }
    // The held zone stays as copied; the paste gets a re-pointed copy.
    auto paste = std::make_unique<CZone>(*m_zone);
    for (const auto& strokePtr : paste->GetStrokes()) {
        const int fileId = strokePtr->GetParam(StrokeParam::kFileID).AsInt();
        const auto it = idOf.find(fileId);
        if (it == idOf.end() || it->second == fileId)
            continue;
        CStrokeEditor editor(strokePtr.get());
        editor.SetParam(StrokeParam::kFileID, ParamValue::Int32(it->second));
    }
    m_pasteZone = std::move(paste);
    return m_pasteZone.get();
}
