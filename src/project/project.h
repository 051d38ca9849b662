// The project document: the root of the model. It owns the instrument, the
// media files and the zones with their strokes, keeps the focus, hands out
// ids and runs the change machinery that ends every user action in one sync
// event to its views. Used on the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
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

class CIdMaps;
class CSyncEvent;
class CZoneLayout;
class IProjMan;

// Outcome of the last stroke creation.
enum EAddStatus : int32_t {
    kAddOk = 0,        // created and inserted
    kAddPending = 1,   // no creation has finished yet
    kAddNoKey = 2,     // the key lies off the keyboard, or no key with room was found
    kAddNotPlaced = 3, // another key would have been needed, or the zone was full
    kAddNoMedia = 4,   // no media file has the id
};

class CProject : public wxEvtHandler, public ISyncHandler, public CModifiable {
public:
    using ZoneList = std::vector<std::unique_ptr<CZone>>;
    using MediaList = std::vector<std::unique_ptr<CMediaFile>>;

    // A new project with the given file path.
    explicit CProject(const wxString& path);
    // A deep copy that keeps every id, every date and the focus; no views, no
    // open change, no manager link, and its own modification flag clear.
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
    // Delivers the sync events queued so far, in order, and those their
    // delivery queues; inside a yield that holds them back they stay queued.
    void DeliverQueuedSyncs();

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

    // Ids: each New... adds one to its counter and returns it. A counter never
    // wraps: at the largest int it stays there. (Ids are handed out one by one
    // and the file reader refuses ids above 2^30, so no project gets near it.)
    int NewZoneId() { return NextId(m_zoneIdCounter); }
    int NewStrokeId() { return NextId(m_strokeIdCounter); }
    int NewMediaId() { return NextId(m_mediaIdCounter); }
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

    // Lookups: a pointer into the project, or null. Those by id go through
    // maps kept by the project (see id_maps.h); the others scan the lists.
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
    ZoneList::const_iterator ZonesBeginConst() const { return m_zones.cbegin(); }
    ZoneList::const_iterator ZonesEndConst() const { return m_zones.cend(); }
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
    // Takes this very zone out of the list (zones may share an id or a root key).
    std::unique_ptr<CZone> ReleaseZone(const CZone& zone);
    CMediaFile* AdoptMedia(std::unique_ptr<CMediaFile> media);
    std::unique_ptr<CMediaFile> ReleaseMedia(int mediaId);
    // Restores the zone order (descending root key), the stroke order of every
    // zone, the key ranges, and at most one enabled stroke per zone.
    void SortZones();
    CZoneLayout& GetLayout() { return *m_layout; }

    // Zone parameters: the plain setter records a change and applies no
    // layout rule; the zone setter passes key parameters to the layout.
    void SetZoneParamPlain(CZone* zone, int id, const ParamValue& value);
    void SetZoneParam(CZone* zone, int id, const ParamValue& value);
    void ShiftZoneParamPair(CZone* a, int paramA, CZone* b, int paramB, int delta);

    // The first key from key on, upward (direction 0) or downward (1), whose
    // zone is missing or has room (one stroke when single); -1 off the keyboard.
    int FindFreeRootKey(int key, int direction, bool single) const;

    // Stroke parameters: the setter records a stroke parameter change when the
    // value changed; the position-aware setter keeps the positions in order.
    // Both clamp with the stroke's secondary start distance. A short loop
    // switched on (the loop on, or the short loop chosen), which keeps the
    // secondary start further from the start, takes it there, with the
    // positions after it, as the clamps of a position written would (the
    // sample reaches END; one too short to hold it is left as it is).
    ParamSetResult SetStrokeParam(CStroke* stroke, int id, const ParamValue& value);
    void SetStrokePosition(CStroke* stroke, int id, const ParamValue& value);
    // The rate recorded for the stroke's file; 0 when the project holds no
    // such file.
    double GetFileRate(const CStroke& stroke) const;
    // How far the stroke's secondary start keeps after its start, in frames
    // of its file at the rate recorded for the file, further with its short
    // loop on (CStroke::SecondaryStartDistance; a file not known: the least).
    double GetSecondaryStartDistance(const CStroke& stroke) const;
    // That distance once the stroke's short loop is on or off (with its loop on).
    double GetSecondaryStartDistance(const CStroke& stroke, bool shortLoop) const;

    // The records that turn this project (before) into other (after).
    void Diff(const CProject& other, CSyncDescriptor& out) const;
    // Every object of this project takes the date its namesake in the other
    // has (media files, zones and strokes by id, notes by position, the
    // project, the instrument and its blocks as they are), so that a state
    // equal to the other's document is written as the other is. Nothing
    // else changes; no change is recorded.
    void TakeDatesOf(const CProject& other);

    void SetProjMan(IProjMan* manager) { m_projMan = manager; }
    IProjMan* GetProjMan() const { return m_projMan; }

    CFocus& GetFocus() { return m_focus; }
    const CFocus& GetFocus() const { return m_focus; }

    // Focus queries. The focused-object getters give the placeholder of the
    // kind when nothing is focused and null when the focused id names nothing.
    const CFocusIds& GetFocusIds() const;
    int GetFocusedZoneId() const { return m_focus.GetZoneId(); }
    int GetFocusedStrokeId() const { return m_focus.GetStrokeId(); }
    int GetFocusedNoteId() const { return m_focus.GetNoteNumber(); }
    int GetFocusedMediaId() const { return m_focus.GetMediaId(); }
    CZone* GetFocusedZone();
    CStroke* GetFocusedStroke();
    CNote* GetFocusedNote();
    CMediaFile* GetFocusedMedia();
    bool HasFocus() const;
    bool IsFocusComplete() const { return HasFocus(); }
    bool HasFocusedMedia() const;
    bool IsOnlyMediaFocused() const;

    // Focus moves; each reports what moved as focus parameter records.
    bool FocusStroke(int strokeId, bool focusOnly);
    bool FocusZone(int zoneId);
    bool FocusKey(int key, bool keepSelection);
    bool FocusMedia(int mediaId);
    void ClearFocus();
    void StepFocus(int count, bool includeDisabled);
    void FocusPreviousZone(bool includeDisabled);
    void FocusNextZone(bool includeDisabled);
    bool FocusLastZone();
    void Refocus(int how, int key, int mediaId);

    // Selection changes (kind 0 zones, 1 strokes).
    bool AddToSelection(int kind, int id);
    bool RemoveFromSelection(int kind, int id);
    bool SetSelection(int kind, const std::vector<int>& ids);
    bool SelectRange(int kind, int fromId, int toId);
    bool SelectAll();
    bool ResetSelectionToFocus();
    void ExtendStrokeSelection(int direction);

    // Selection queries.
    bool IsSelected(int kind, int id) const { return m_focus.IsSelected(kind, id); }
    const std::vector<int>& GetSelection(int kind) const { return m_focus.Selection(kind); }
    bool HasMultipleSelected(int kind) const { return m_focus.Selection(kind).size() > 1; }
    int GetPreviousSelected(int kind, int id) const;
    bool IsKeySelected(int key) const;
    bool IsSelectionContiguous(int kind);

    // Edits of media files, notes, the instrument and the preset.
    int AddMediaFile(const CMediaFile& media);
    int GetMediaCount() const { return static_cast<int>(m_media.size()); }
    CMediaFile* GetMediaOfStroke(int strokeId) const;
    int GetMediaFolders(std::vector<wxString>& folders) const;
    void SetMediaParam(int mediaId, int id, const ParamValue& value);
    void SetMediaEnabled(int mediaId, bool enable);
    void SetFocusedMediaParam(int id, const ParamValue& value);
    bool RemoveMediaFile(int mediaId);
    double GetNoteGain(int key) const { return m_instrument->GetKeyGain(key); }
    double GetNoteMacroGain(int key) const { return m_instrument->GetKeyMacroGain(key); }
    void SetNoteParam(int key, int id, const ParamValue& value);
    void SetNoteParamAt(CInstrument::NoteList::const_iterator note, int id, const ParamValue& value);
    void ResetNoteParamAt(CInstrument::NoteList::const_iterator note, int id);
    void SetFocusedNoteParam(int id, const ParamValue& value);
    void SetInstrumentParamScoped(int id, const ParamValue& value) { SetInstrumentParam(id, value); }
    CEmbeddedPreset& GetPreset() { return m_instrument->GetPreset(); }
    void SetPresetParam(int id, const ParamValue& value);

    // Edits of strokes.
    int CreateStroke(int mediaId, float strength, int key, int strokeType, double begin, double end,
                     double start, double stop, bool loopEnabled, double loopStart, double loopLength,
                     bool exactKey, int direction, bool keepKey);
    int InsertStroke(int key, const CStroke& stroke, bool focusOnly);
    int InsertStrokeScoped(int key, const CStroke& stroke, bool focusOnly);
    bool DuplicateFocusedStroke(int key, bool keepFocus);
    bool DuplicateStroke(int strokeId, int key, bool keepFocus);
    bool MoveStrokeToKey(int strokeId, int key, bool keepFocus);
    bool MoveSelectedStrokesToKey(int key, bool keepFocus);
    void SetStrokeEnabled(int strokeId, bool enable);
    bool RemoveStroke(int strokeId, int refocusMode);
    void RemoveStrokesOfMedia(int mediaId, int refocusMode, std::vector<int>* removed);
    void SetStrokeParamAs(CStroke* stroke, int id, const ParamValue& value, int mode);
    void ResetStrokeParam(CStroke* stroke, int id);
    void SetSelectedStrokesParam(int id, const ParamValue& value, int mode);
    void ResetSelectedStrokesParam(int id, int mode);
    bool GetCommonStrokeParam(int id, ParamValue& out) const;
    const ParamDescriptor& GetStrokeParamDescriptor(const CStroke* stroke, int id) const;
    void GetStrokesOfMedia(int mediaId, std::vector<int>& ids) const;
    // The strokes that play the media file brought within the frames its
    // file holds (CStroke::FitToFrames); the ids of those that changed. No
    // change is recorded: the caller has everything shown again.
    std::vector<int> FitStrokesOfMedia(int mediaId, double frames);
    CStroke* GetFirstStrokeAtKey(int key) const;

    // Edits of zones.
    std::pair<CZone*, CZone*> GetZoneNeighbours(const CZone* zone) const;
    std::vector<int>::const_iterator SelectionBegin(int kind) const
    {
        return m_focus.Selection(kind).cbegin();
    }
    std::vector<int>::const_iterator SelectionEnd(int kind) const { return m_focus.Selection(kind).cend(); }
    CZone* AddZone(const CZone& zone, bool expand);
    bool AddZoneAtKey(const CZone* zone, int key);
    bool CopySelectedZonesToKey(int key);
    bool PasteZone(const CZone& zone, int key);
    bool MoveZoneToKey(int oldRoot, int newRoot, int mode, bool leaveGap, bool stretch);
    bool MoveSelectedZonesToKey(int key, int mode, bool leaveGap, bool stretch);
    void MoveFocusedZoneEdge(int id, double value, bool alone);
    void TransposeZones(int semitones, int fromKey);
    void SetZoneEnabled(CZone* zone, bool enable, bool closeGap);
    void SetZoneEnabledWithStrokes(CZone* zone, bool enable, bool closeGap);
    bool IsZonePlayable(const CZone* zone) const;
    bool ExpandZone(int key, bool keepEdge);
    bool DetachZoneFromLower(int key);
    bool DetachZoneFromUpper(int key);
    bool JoinZoneWithLower(int key);
    bool JoinZoneWithUpper(int key);
    void FitZoneRanges(int key);
    void FitZoneRangesKeepOuter(int key);
    void FillZoneGap(int key);
    void SetZoneParamAt(ZoneList::const_iterator zone, int id, const ParamValue& value);
    void SetSelectedZonesParam(int id, const ParamValue& value);
    bool GetCommonZoneParam(int id, ParamValue& out) const;
    bool RemoveZone(int key, int refocusMode, int removeMedia, bool keepGap);
    // The same for this very zone, whatever other zone shares its root key.
    bool RemoveZone(CZone& zone, int refocusMode, int removeMedia, bool keepGap);

    // One focus parameter record per bit of the focus change mask.
    void PostFocusChanges(unsigned mask);
    // Makes the stroke the only enabled stroke of the zone (recorded changes).
    void SelectZoneStroke(int zoneId, int strokeId);

    // Stand-ins returned by the focus getters when nothing of a kind is focused.
    CNote* GetPlaceholderNote() { return &m_placeholderNote; }
    CZone* GetPlaceholderZone() { return &m_placeholderZone; }
    CStroke* GetPlaceholderStroke() { return &m_placeholderStroke; }
    CMediaFile* GetPlaceholderMedia() { return &m_placeholderMedia; }

private:
    static int32_t NextId(int32_t& counter) { return counter < INT32_MAX ? ++counter : counter; }
    // The size of the library (a system parameter) is that of the library
    // generated from the project as it is: while the checksum records none,
    // the size is 0.
    void ForgetSizeOfNoLibrary();
    // After the stroke's short loop was switched on: a secondary start nearer
    // to the start than the short loop's distance is written again, with the
    // positions after it, for the clamps to move (SetStrokeParam).
    void KeepSecondaryStartDistance(CStroke& stroke);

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
    std::unique_ptr<CZoneLayout> m_layout;
    // Filled by the lookups by id.
    mutable std::unique_ptr<CIdMaps> m_idMaps;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Project
