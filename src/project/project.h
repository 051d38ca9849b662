// The project document: the root of the model. It owns the instrument, the
// media files and the zones with their strokes, keeps the focus, hands out
// ids and runs the change machinery that ends every user action in one sync
// event to its views. Used on the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "project/focus.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/modifiable.h"
#include "project/note.h"
#include "project/param_value.h"
#include "project/stroke.h"
#include "project/sync_descriptor.h"
#include "project/sync_handler.h"
#include "project/zone.h"

namespace Project {

class CSyncEvent;
class IProjMan;

class CProject : public wxEvtHandler, public ISyncHandler, public CModifiable {
public:
    using ZoneList = std::vector<std::unique_ptr<CZone>>;
    using MediaList = std::vector<std::unique_ptr<CMediaFile>>;

    // A new project with the given file path.
    explicit CProject(const wxString& path);
    // A deep copy that keeps every id and the focus; no views, no open change,
    // no manager link, and its own modification flag clear.
    CProject(const CProject& other);
    CProject& operator=(const CProject&) = delete;
    ~CProject() override;
    static CProject* Clone(const CProject& other) { return new CProject(other); }

    // Change machinery.
    void BeginChange() override;
    void AddChange(const CChangeRecord& record) override;
    void EndChange(int deliverNow) override;
    bool IsChangeOpen() const { return m_nesting > 0; }

    void RefreshGraph() { Refresh(ESync::kGraph); }
    void RefreshAll() { Refresh(ESync::kAll); }
    void Refresh(ESync level);
    // Queues one sync event carrying the level and records of the descriptor.
    void PostSync(const CSyncDescriptor& descriptor);

    void AddView(IView* view) { m_views.push_back(view); }
    bool RemoveView(const IView* view);
    void NotifyProjectOpened();
    void NotifyProjectClosed();
    void OnSyncEvent(CSyncEvent& event);

    // Modification: the project, its zones (with their strokes) and the instrument.
    int64_t GetModifyDate() const override;
    bool IsModified() const override;
    void SetModified(bool modified) override;

    // Document data.
    const wxString& GetPath() const { return m_path; }
    void SetPath(const wxString& path) { m_path = path; }
    const wxString& GetCreatorProductName() const { return m_creatorName; }
    const wxString& GetCreatorProductVersion() const { return m_creatorVersion; }
    void SetCreatorProduct(const wxString& name, const wxString& version);

    CInstrument* GetInstrument() { return m_instrument.get(); }
    const CInstrument* GetInstrument() const { return m_instrument.get(); }
    const ParamValue& GetInstrumentParam(int id) const { return m_instrument->GetParam(id); }
    const ParamValue& GetInstrumentParamValue(int id) const { return m_instrument->GetParam(id); }
    double GetLoopDecayHi() const;
    double GetLoopDecayLo() const;
    int GetCategory() const;
    int GetSubCategory() const;
    int GetCategoryTimbre() const;
    int GetCategoryEnvelope() const;
    int GetCategoryMotion() const;
    wxString GetCategoryOrigin() const;
    wxString GetCategoryProduction() const;
    int GetDetune() const;
    double GetGain() const;
    void SetInstrumentParam(int id, const ParamValue& value);

    // The process-wide system state, reached through any project.
    const ParamValue& GetSystemParam(int id) const;
    void SetSystemParam(int id, const ParamValue& value);

    // Ids: each New... adds one to its counter and returns it.
    int NewZoneId() { return ++m_zoneIdCounter; }
    int NewStrokeId() { return ++m_strokeIdCounter; }
    int NewMediaId() { return ++m_mediaIdCounter; }
    void RecomputeIdCounters();
    int GetZoneIdCounter() const { return m_zoneIdCounter; }
    int GetStrokeIdCounter() const { return m_strokeIdCounter; }
    int GetMediaIdCounter() const { return m_mediaIdCounter; }
    void SetStrokeIdCounter(int value) { m_strokeIdCounter = value; }
    void SetMediaIdCounter(int value) { m_mediaIdCounter = value; }
    int GetAddStatus() const { return m_addStatus; }
    void SetAddStatus(int status) { m_addStatus = status; }
    int GetMaxStrength() const { return m_maxStrength; }
    int GetMinStrength() const { return m_minStrength; }
    void SetMaxStrength(int value) { m_maxStrength = value; }
    void SetMinStrength(int value) { m_minStrength = value; }

    // Lookups: a pointer into the project, or null.
    CZone* GetZone(int zoneId) const;
    CZone* GetZoneAtKey(int key) const;
    CZone* GetZoneByRootKey(int key) const;
    CZone* GetZoneOfStroke(int strokeId) const;
    CStroke* GetStroke(int strokeId) const;
    CMediaFile* GetMedia(int mediaId) const;
    CMediaFile* FindMediaByName(const wxString& path) const;
    CNote* GetNote(int number) const { return m_instrument->GetNote(number); }

    int GetZoneCount() const { return static_cast<int>(m_zones.size()); }
    int GetEnabledZoneCount() const;
    int GetStrokeCount() const;
    // Enabled strokes in enabled zones.
    int GetEnabledStrokeCount() const;
    // The stroke, its zone and its media file exist and are all enabled.
    bool IsStrokePlayable(int strokeId) const;

    ZoneList::const_iterator ZonesBegin() const { return m_zones.cbegin(); }
    ZoneList::const_iterator ZonesEnd() const { return m_zones.cend(); }
    MediaList::const_iterator MediaBegin() const { return m_media.cbegin(); }
    MediaList::const_iterator MediaEnd() const { return m_media.cend(); }
    CInstrument::NoteList::const_iterator NotesBegin() const { return m_instrument->GetNotes().cbegin(); }
    CInstrument::NoteList::const_iterator NotesEnd() const { return m_instrument->GetNotes().cend(); }
    const ZoneList& GetZones() const { return m_zones; }
    const MediaList& GetMediaFiles() const { return m_media; }

    // The object lists themselves, for the edits and the file reader: no
    // change is recorded here.
    CZone* AdoptZone(std::unique_ptr<CZone> zone);
    std::unique_ptr<CZone> ReleaseZone(int zoneId);
    CMediaFile* AdoptMedia(std::unique_ptr<CMediaFile> media);
    std::unique_ptr<CMediaFile> ReleaseMedia(int mediaId);
    // Descending root key (stable), then the stroke order of every zone.
    void SortZones();

    // The first key from key on, upward (direction 0) or downward (1), whose
    // zone is missing or has room (one stroke when single); -1 off the keyboard.
    int FindFreeRootKey(int key, int direction, bool single) const;

    // Stroke parameters: the setter records a stroke parameter change when the
    // value changed; the position-aware setter keeps the positions in order.
    ParamSetResult SetStrokeParam(CStroke* stroke, int id, const ParamValue& value);
    void SetStrokePosition(CStroke* stroke, int id, const ParamValue& value);

    // The records that turn this project (before) into other (after).
    void Diff(const CProject& other, CSyncDescriptor& out) const;

    void SetProjMan(IProjMan* manager) { m_projMan = manager; }
    IProjMan* GetProjMan() const { return m_projMan; }

    CFocus& GetFocus() { return m_focus; }
    const CFocus& GetFocus() const { return m_focus; }

    // Stand-ins returned by the focus getters when nothing of a kind is focused.
    CNote* GetPlaceholderNote() { return &m_placeholderNote; }
    CZone* GetPlaceholderZone() { return &m_placeholderZone; }
    CStroke* GetPlaceholderStroke() { return &m_placeholderStroke; }
    CMediaFile* GetPlaceholderMedia() { return &m_placeholderMedia; }

private:
    CNote m_placeholderNote;
    CZone m_placeholderZone;
    CStroke m_placeholderStroke;
    CMediaFile m_placeholderMedia;

    int32_t m_addStatus = 1;
    int32_t m_strokeIdCounter = 0;
    int32_t m_zoneIdCounter = 128;
    int32_t m_mediaIdCounter = 0;
    int32_t m_maxStrength = 0;
    int32_t m_minStrength = 2147483647;

    wxString m_path;
    wxString m_creatorName;
    wxString m_creatorVersion;
    std::unique_ptr<CInstrument> m_instrument;
    ZoneList m_zones;
    MediaList m_media;
    CFocus m_focus;
    std::vector<IView*> m_views;

    // Change state.
    std::unique_ptr<CSyncDescriptor> m_openDescriptor;
    int32_t m_nesting = 0;
    int32_t m_deliverNow = 0;

    IProjMan* m_projMan = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Project
