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
    m_zone.reset();
    m_media.clear();
    m_zone = std::make_unique<CZone>(zone);
    CProjectManager* manager = CProjectManager::Get();
    const CProject* project = manager ? manager->GetProject() : nullptr;
    for (const auto& stroke : m_zone->GetStrokes()) {
        const int fileId = stroke->GetParam(StrokeParam::kFileID).AsInt();
        bool held = false;
        for (const auto& media : m_media)
            held = held || media->GetId() == fileId;
        if (held || !project)
            continue;
        const CStroke* own = project->GetStroke(stroke->GetGlobalId());
        const CMediaFile* media =
            own ? project->GetMedia(own->GetParam(StrokeParam::kFileID).AsInt()) : nullptr;
        if (media)
            m_media.push_back(std::make_unique<CMediaFile>(*media));
    }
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
    // Media ids this paste has moved: the later strokes of the same file follow.
    std::map<int, int> moved;
    auto repoint = [](CStroke* stroke, int id) {
        CStrokeEditor editor(stroke);
        editor.SetParam(StrokeParam::kFileID, ParamValue::Int32(id));
    };
    for (const auto& strokePtr : m_zone->GetStrokes()) {
        CStroke* stroke = strokePtr.get();
        const int fileId = stroke->GetParam(StrokeParam::kFileID).AsInt();
        if (auto it = moved.find(fileId); it != moved.end()) {
            repoint(stroke, it->second);
            continue;
        }
        CMediaFile* held = nullptr;
        for (const auto& media : m_media) {
            if (media->GetId() == fileId) {
                held = media.get();
                break;
            }
        }
        const CMediaFile* own = project->GetMedia(fileId);
        if (own && held && own->GetFullName() == held->GetFullName())
            continue;
        if (!held)
            continue;
        int newId = project->AddMediaFile(*held);
        if (newId == -1) {
            // The project holds this file already under another id: the
            // stroke plays that one.
            const CMediaFile* existing = project->FindMediaByName(held->GetFullName());
            if (!existing)
                continue;
            newId = existing->GetId();
        }
        repoint(stroke, newId);
        held->SetId(newId);
        moved[fileId] = newId;
    }
    return m_zone.get();
}
