// What the user does on the drawn keyboard, in the zone context menu and on
// the computer keyboard, turned into edits of the project's zones, strokes,
// focus and selection; and the notes the instrument plays.
#include "view.h"

#include <algorithm>
#include <vector>

#include <wx/menu.h>
#include <wx/utils.h>

#include "audio/audio_handler.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "kestor/ui/widgets.h"
#include "kestor/usb/midix_protocol.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/manager/zone_clipboard.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "project/zone.h"
#include "widgets/gui_style.h"

namespace {

namespace ZP = Project::ZoneParam;
constexpr int kKeyKindZones = 0;   // selection kind of zones
constexpr int kKeyKindStrokes = 1; // selection kind of strokes
// The sample value that stands for a click in area 6 beside the sample buttons: it resets the
// selection instead of being passed on as a button number.
constexpr int kNoSampleButton = 17;

int ZoneValue(const Project::CZone& zone, int id)
{
    return zone.GetParam(id).AsInt();
}

bool ZoneEnabled(const Project::CZone& zone)
{
    return zone.GetParam(ZP::kIsEnabled).AsBool();
}

const Kestor::Product::CLimits& KeyLimits()
{
    // Used while no limits object is registered. The static lives until the program ends, so the
    // returned reference stays valid in either case.
    static const Kestor::Product::CLimits defaults;
    const Kestor::Product::CLimits* limits = Kestor::Product::CLimits::Get();
    return limits ? *limits : defaults;
}

// The selected zones that still exist, in selection order.
std::vector<Project::CZone*> SelectedZones(const Project::CProject& project)
{
    std::vector<Project::CZone*> zones;
    // The selection holds ids, not pointers. An id that no longer resolves is dropped, so the list
    // can be shorter than the selection, or empty.
    for (int id : project.GetSelection(kKeyKindZones))
        if (Project::CZone* zone = project.GetZone(id))
            zones.push_back(zone);
    return zones;
}

// The zone or, when several are selected, every selected zone.
std::vector<Project::CZone*> ZoneOrSelection(const Project::CProject& project, Project::CZone* zone)
{
    // With several zones selected the argument is ignored, even when it is null or not one of
    // them. Otherwise a null zone gives an empty list, and callers simply loop zero times.
    if (project.HasMultipleSelected(kKeyKindZones))
        return SelectedZones(project);
    if (zone)
        return {zone};
    return {};
}

// The enabled zones with the lowest and the highest root key.
std::pair<const Project::CZone*, const Project::CZone*> OuterEnabledZones(const Project::CProject& project)
{
    // Both stay null when no zone is enabled, and both name the same zone when just one is. With
    // roots 40, 60 and 84, where 84 is disabled, the result is the zones at 40 and 60. The context
    // menu uses the pair to tell whether a zone has an enabled one beyond it.
    const Project::CZone* lowest = nullptr;
    const Project::CZone* highest = nullptr;
    for (auto it = project.ZonesBegin(); it != project.ZonesEnd(); ++it) {
        const Project::CZone* zone = it->get();
        if (!ZoneEnabled(*zone))
            continue;
        if (!lowest || zone->GetRootKey() < lowest->GetRootKey())
            lowest = zone;
        if (!highest || zone->GetRootKey() > highest->GetRootKey())
            highest = zone;
    }
    return {lowest, highest};
}

} // namespace

// --- Keyboard panel -----------------------------------------------------------------------

void CView::HandleKeyboardEvent(int kind, int area, int key, int sample, int modifiers,
                                const wxArrayString& files)
{
    Project::CProject* project = CurrentProject();
    // While a take is recorded or the interface is locked, keyboard input is dropped here, before
    // it can change zones, focus or m_key.
    if (!project || m_host->IsRecording() || !m_host->IsUIEnabled())
        return;
    // Null when the simple page is missing. Area 6 then falls back to resetting the selection on
    // the project itself.
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    switch (kind) {
    case 0: // click
        if (area == 6) {
            if (simple && sample == kNoSampleButton)
                simple->SelectFocusedOnly();
            else if (simple)
                simple->OnSampleButtonClick(sample);
            else if (sample == kNoSampleButton)
                project->ResetSelectionToFocus();
        } else {
            KeyboardClick(*project, area, key, modifiers);
        }
        break;
    case 2: // double click
        // The focus test comes first because the focused zone is dereferenced just below. The
        // double click works as a toggle: a zone with room to grow on either side expands, and one
        // without room collapses to its root key.
        if (area == 5 && project->HasFocus()) {
            Project::CZone* zone = project->GetFocusedZone();
            if (CanExpandZone(*zone)) {
                project->ExpandZone(zone->GetRootKey(), true);
            } else {
                ShrinkZone(*zone);
            }
        } else if (area == 6) {
            if (simple && sample == kNoSampleButton)
                simple->SelectFocusedOnly();
            else if (simple)
                simple->ActivateSample(sample, 0);
            else if (sample == kNoSampleButton)
                project->ResetSelectionToFocus();
        }
        break;
    case 3: // context menu
        if (area == 6) {
            if (simple)
                simple->ShowSampleMenu(sample);
        } else {
            ShowZoneMenu(area, key);
        }
        break;
    case 4: // files dropped on a key
        // The key is remembered because MenuZone and the menu commands work from m_key, not from
        // the event that set it.
        m_key = key;
        if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
            import->ImportDroppedFiles(files, key, false);
        break;
    case 5: // copy to key
        m_key = key;
        project->CopySelectedZonesToKey(key);
        break;
    default:
        break;
    }
}

void CView::KeyboardClick(Project::CProject& project, int area, int key, int modifiers)
{
    // The whole value is compared, not single bits, so a value other than exactly these two is
    // handled as a plain click.
    const bool ctrl = modifiers == CModifierKeys::CTRL;
    const bool shift = modifiers == CModifierKeys::SHIFT;
    Project::CZone* zone = project.GetZoneAtKey(key);
    Project::CZone* root = project.GetZoneByRootKey(key);
    // A disabled zone rooted at the key does not count as a root here, so it cannot take the click
    // away from a zone that covers the key.
    const bool onRoot = root && ZoneEnabled(*root);

    Project::CSyncScope scope(&project);
    // This settles which zone the click means: an enabled zone rooted at the key wins over one
    // that merely covers it. If key 60 is covered by a zone rooted at 55 and is also the root of
    // an enabled zone, the latter is taken. With neither, the click only resets the selection.
    // Past this block the zone is not null.
    if (!zone) {
        if (!onRoot) {
            project.ResetSelectionToFocus();
            return;
        }
        zone = root;
    } else if (onRoot) {
        zone = root;
    }
    const bool selected = project.IsSelected(kKeyKindZones, zone->GetId());
    if (ctrl) {
        if (selected) {
            // Ctrl on a selected zone takes it out of the selection, except when it is the last
            // one, which stays selected.
            if (project.HasMultipleSelected(kKeyKindZones)) {
                if (zone->GetId() == project.GetFocusedZoneId() || onRoot) {
                    // The focus moves to another selected zone before this one is removed; the
                    // other order would leave the focus on a zone outside the selection. When no
                    // other zone is returned, the focus is left alone.
                    const int previous = project.GetPreviousSelected(kKeyKindZones, zone->GetId());
                    if (previous != zone->GetId())
                        project.FocusZone(previous);
                }
                project.RemoveFromSelection(kKeyKindZones, zone->GetId());
            }
        } else {
            // Adding comes before focusing. Off the root key the focus goes to the clicked key
            // itself, with true passed so that the extended selection is kept.
            project.AddToSelection(kKeyKindZones, zone->GetId());
            if (onRoot)
                project.FocusZone(root->GetId());
            else
                project.FocusKey(key, true);
        }
    } else if (shift) {
        // The range runs from the focused zone to the clicked one. An id of -1 means nothing is
        // focused, so there is no start for a range and the click does nothing.
        const int focused = project.GetFocusedZoneId();
        if (focused != -1)
            project.SelectRange(kKeyKindZones, focused, zone->GetId());
    } else {
        // A plain click on an already selected zone in area 2 or 5 leaves a multiple selection
        // standing; elsewhere, or on an unselected zone, it ends with the clicked zone alone. On a
        // root key the reset is done here, and off it the same decision is handed to FocusKey.
        const bool kept = selected && (area == 2 || area == 5);
        if (onRoot) {
            if (!kept)
                project.ResetSelectionToFocus();
            project.FocusZone(root->GetId());
        } else {
            project.FocusKey(key, kept);
        }
    }
}

// --- Zone context menu --------------------------------------------------------------------

Project::CZone* CView::MenuZone(Project::CProject& project) const
{
    // Unlike KeyboardClick this does not ask whether the root zone is enabled, so a disabled zone
    // can still be reached by the menu and switched on again. The result is null when no zone is
    // rooted at the key or covers it.
    if (Project::CZone* root = project.GetZoneByRootKey(m_key))
        return root;
    return project.GetZoneAtKey(m_key);
}

void CView::ShowZoneMenu(int area, int key)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // Set before anything else: MenuZone, the later menu command and the note played while the
    // menu is open all read this key.
    m_key = key;
    {
        // The inner block ends the scope before the menu is built, so the items below are chosen
        // from the finished focus and selection.
        Project::CSyncScope scope(project);
        if (Project::CZone* root = project->GetZoneByRootKey(key)) {
            // A root zone that is already selected keeps the whole selection, which lets the menu
            // act on several zones. An unselected one replaces the selection.
            if (!project->IsSelected(kKeyKindZones, root->GetId()))
                project->ResetSelectionToFocus();
            project->FocusZone(root->GetId());
        } else {
            project->ResetSelectionToFocus();
            if (Project::CZone* zone = project->GetZoneAtKey(key))
                project->FocusZone(zone->GetId());
        }
    }

    // Looked up again after the focus change. The two differ when the key lies inside a zone's
    // range but is not its root: then root is null while zone is set.
    Project::CZone* root = project->GetZoneByRootKey(key);
    Project::CZone* zone = MenuZone(*project);
    const bool several = project->HasMultipleSelected(kKeyKindZones);
    auto menu = std::make_unique<wxMenu>();
    auto addZoneGroup = [&] {
        menu->AppendCheckItem(kMenuZoneEnabled, "Zone Enabled");
        menu->AppendSeparator();
        menu->Append(kMenuCopyZone, "Copy Zone/Sample Properties");
        menu->Append(kMenuPasteProperties,
                     several ? "Paste Properties to Selected Zones" : "Paste Properties to Zone");
        menu->Append(kMenuRemoveZone, several ? "Remove Selected Samples" : "Remove Sample");
    };
    auto addKeyGroup = [&] {
        menu->Append(kMenuImportAtKey, "Import Audio File Here...");
        menu->AppendSeparator();
        menu->Append(kMenuPasteAsNewZone, "Paste as New Zone");
        menu->AppendSeparator();
    };
    switch (area) {
    case 0:
        addKeyGroup();
        menu->Append(kMenuRecordToKey, "Record To Key");
        break;
    case 1:
        if (root) {
            addZoneGroup();
            menu->AppendSeparator();
        } else {
            addKeyGroup();
        }
        menu->Append(kMenuRecordToKey, "Record To Key");
        break;
    case 2:
        addZoneGroup();
        menu->AppendSeparator();
        menu->Append(kMenuRecordToKey, "Record To Key");
        break;
    case 3:
        menu->Append(kMenuJoinLower, "Join Zones");
        menu->Append(kMenuDetachLower, "Detach Zones");
        break;
    case 4:
        menu->Append(kMenuJoinUpper, "Join Zones");
        menu->Append(kMenuDetachUpper, "Detach Zones");
        break;
    case 5:
        addZoneGroup();
        break;
    default:
        // An area without a menu also drops the previous one, so OnMenuOpen and OnMenuClose have
        // no old menu to match.
        m_zoneMenu.reset();
        return;
    }

    // What each item may do now.
    const Kestor::Product::CLimits& limits = KeyLimits();
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    const bool clip = clipboard && clipboard->HasContent();
    const auto [lowestZone, highestZone] = OuterEnabledZones(*project);
    // Which items exist depends on the area. Testing for the item first lets the rules below run
    // for every area, since wxMenu::Enable expects an id that is in the menu.
    auto enable = [&](int id, bool on) {
        if (menu->FindItem(id))
            menu->Enable(id, on);
    };
    enable(kMenuZoneEnabled, zone != nullptr);
    if (zone && menu->FindItem(kMenuZoneEnabled))
        menu->Check(kMenuZoneEnabled, project->IsZonePlayable(zone));
    enable(kMenuRemoveZone, zone != nullptr);
    // Only a zone rooted at this key blocks the import; a zone that merely covers the key does
    // not.
    enable(kMenuImportAtKey, !root && GetPageAs<IImportPage>(CTabBase::kPageImport));
    // The clipboard takes a single zone, so copying is off while several are selected.
    enable(kMenuCopyZone, zone && !several);
    enable(kMenuPasteAsNewZone, clip);
    enable(kMenuPasteProperties, zone && clip && GetPageAs<ISimplePage>(CTabBase::kPageSimple));
    // A take becomes a further stroke of the zone, so the zone needs room below the stroke limit.
    // A key without a zone can be recorded to freely.
    enable(kMenuRecordToKey, !zone || zone->GetStrokeCount() < limits.GetMaxStrokesPerZone());
    if (zone) {
        const bool on = ZoneEnabled(*zone);
        const int rootKey = zone->GetRootKey();
        const int top = ZoneValue(*zone, ZP::kTopNote);
        const int bottom = ZoneValue(*zone, ZP::kBtmNote);
        const auto [lower, upper] = project->GetZoneNeighbours(zone);
        // Joining upward is offered when there is a gap to close: the key above the top is free
        // and another enabled zone lies higher. With a top of 62 and the next zone starting at 66,
        // key 63 is free and the item is on; if the next zone starts at 63 it is off.
        enable(kMenuJoinUpper,
               on && top < limits.GetHighestKey() && zone != highestZone && !project->GetZoneAtKey(top + 1));
        enable(kMenuJoinLower, on && bottom > limits.GetLowestKey() && zone != lowestZone &&
                                   !project->GetZoneAtKey(bottom - 1));
        // These tell whether a neighbour stretches past its own root towards this zone. An upper
        // neighbour with root 67 and bottom 64 does, as 64 is below 67, so detaching is offered
        // even when this zone itself ends at its root.
        const bool upperReaches = upper && ZoneValue(*upper, ZP::kBtmNote) < upper->GetRootKey();
        const bool lowerReaches = lower && ZoneValue(*lower, ZP::kTopNote) > lower->GetRootKey();
        // The zone's own stretch counts only if it is above the root, short of the highest key,
        // and not on the outermost enabled zone, which has no partner on that side.
        enable(kMenuDetachUpper,
               on &&
                   ((top > rootKey && top < limits.GetHighestKey() && zone != highestZone) || upperReaches));
        enable(kMenuDetachLower,
               on && ((bottom < rootKey && bottom > limits.GetLowestKey() && zone != lowestZone) ||
                      lowerReaches));
    } else {
        for (int id : {kMenuJoinUpper, kMenuJoinLower, kMenuDetachUpper, kMenuDetachLower})
            enable(id, false);
    }
    // Stored before the menu is shown, because OnMenuOpen recognises the menu by comparing it with
    // m_zoneMenu. The move empties the local pointer that the lambdas above use, so they must not
    // be called after this line.
    m_zoneMenu = std::move(menu);
    Kestor::Widget::ShowPopupMenu(*this, *m_zoneMenu);
}

void CView::OnMenuCommand(wxCommandEvent& event)
{
    OnZoneMenuCommand(event.GetId());
}

void CView::OnZoneMenuCommand(int id)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // The command carries only an id, so the zone is found again from m_key. It may be null, which
    // the cases that need a zone check for themselves.
    Project::CZone* zone = MenuZone(*project);
    switch (id) {
    case kMenuZoneEnabled:
        if (zone) {
            // The clicked zone decides the new state for the whole selection; zones are not
            // flipped one by one. If the clicked zone is off and the others are on, off and off,
            // all four end up on, and the one already on is skipped.
            const bool enable = !project->IsZonePlayable(zone);
            {
                // The scope closes before UpdateUI, so the refresh comes after the edits are
                // complete.
                Project::CSyncScope scope(project);
                for (Project::CZone* z : ZoneOrSelection(*project, zone))
                    if (project->IsZonePlayable(z) != enable)
                        project->SetZoneEnabledWithStrokes(z, enable, false);
            }
            m_host->UpdateUI();
        }
        break;
    case kMenuDisableZone:
        if (zone) {
            Project::CSyncScope scope(project);
            for (Project::CZone* z : ZoneOrSelection(*project, zone))
                project->SetZoneEnabled(z, false, true);
            project->FocusKey(zone->GetRootKey(), false);
        }
        break;
    case kMenuRemoveZone:
        if (zone)
            AskRemoveZones(*project);
        break;
    case kMenuImportAtKey:
        if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport)) {
            import->ImportFileAtKey(m_key);
            project->FocusKey(m_key, false);
        }
        break;
    case kMenuExpandZone:
        if (zone) {
            Project::CSyncScope scope(project);
            for (Project::CZone* z : ZoneOrSelection(*project, zone))
                if (ZoneEnabled(*z))
                    project->ExpandZone(z->GetRootKey(), false);
        }
        break;
    case kMenuShrinkZone:
        if (zone) {
            Project::CSyncScope scope(project);
            // Disabled zones in the selection are passed over, as they are for expanding.
            for (Project::CZone* z : ZoneOrSelection(*project, zone))
                if (ZoneEnabled(*z))
                    ShrinkZone(*z);
        }
        break;
    case kMenuClearWarnings:
        if (zone)
            if (CSampleWarnings* warnings = CSampleWarnings::Get())
                for (Project::CZone* z : ZoneOrSelection(*project, zone))
                    warnings->ClearZone(z->GetRootKey());
        break;
    case kMenuJoinUpper:
    case kMenuJoinLower:
    case kMenuDetachUpper:
    case kMenuDetachLower:
        // Joining and detaching act on the menu's zone alone, even when several are selected,
        // because each works on one border between two neighbours.
        if (zone) {
            Project::CSyncScope scope(project);
            const int rootKey = zone->GetRootKey();
            if (id == kMenuJoinUpper)
                project->JoinZoneWithUpper(rootKey);
            else if (id == kMenuJoinLower)
                project->JoinZoneWithLower(rootKey);
            else if (id == kMenuDetachUpper)
                project->DetachZoneFromUpper(rootKey);
            else
                project->DetachZoneFromLower(rootKey);
        }
        break;
    case kMenuCopyZone:
        if (zone)
            if (CZoneClipboard* clipboard = CZoneClipboard::Get())
                clipboard->Copy(*zone);
        break;
    case kMenuPasteAsNewZone:
        // The target is the key the menu was opened on, not the zone found there, so this also
        // works on an empty key. The clipboard may have nothing to hand out, hence the second
        // test.
        if (CZoneClipboard* clipboard = CZoneClipboard::Get())
            if (const Project::CZone* held = clipboard->GetZoneForPaste())
                project->PasteZone(*held, m_key);
        break;
    case kMenuPasteProperties:
        PasteZoneProperties(zone);
        break;
    case kMenuRecordToKey: {
        // The key is copied first, since stopping a running take imports it and runs a good deal
        // of other code before the new take starts. Stopping with true keeps a take that is being
        // written; one that is only armed has no audio and is not imported.
        const int key = m_key;
        if (m_audio && (m_audio->IsRecordArmed() || m_audio->IsRecording()))
            StopRecording(true);
        StartRecording(key);
        break;
    }
    default:
        break;
    }
}

bool CView::CanExpandZone(const Project::CZone& zone) const
{
    const Project::CProject* project = CurrentProject();
    if (!project)
        return false;
    const Kestor::Product::CLimits& limits = KeyLimits();
    const int top = ZoneValue(zone, ZP::kTopNote);
    const int bottom = ZoneValue(zone, ZP::kBtmNote);
    const int root = zone.GetRootKey();
    // Upward growth ends at the default span above the root, while downward growth is limited only
    // by the lowest key and the next zone. With root 60 and a span of 12, say, a top of 71 may
    // still grow and a top of 72 may not.
    const bool up = top < limits.GetHighestKey() && top < root + limits.GetDefaultZoneSpan() &&
                    !project->GetZoneAtKey(top + 1);
    const bool down = bottom > limits.GetLowestKey() && !project->GetZoneAtKey(bottom - 1);
    return up || down;
}

void CView::ShrinkZone(Project::CZone& zone)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    // Both borders land on the root, so a zone from 55 to 65 with root 60 becomes 60 to 60.
    // Lowering the top last keeps the bottom at or below the top in between. OnRecordTimer uses
    // this too, to hold the growing take on its one key.
    const Project::ParamValue root = Project::ParamValue::Int32(zone.GetRootKey());
    project->SetZoneParam(&zone, ZP::kBtmNote, root);
    project->SetZoneParam(&zone, ZP::kTopNote, root);
}

void CView::PasteZoneProperties(Project::CZone* zone)
{
    Project::CProject* project = CurrentProject();
    CZoneClipboard* clipboard = CZoneClipboard::Get();
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    if (!project || !zone || !clipboard || !simple)
        return;
    const Project::CZone* held = clipboard->GetZoneForPaste();
    if (!held)
        return;
    Project::CSyncScope scope(project);
    // The targets are the selected zones; the argument only has to be non-null and receives the
    // focus afterwards. The held zone is left out by its id, so it is not pasted onto itself.
    for (Project::CZone* target : SelectedZones(*project))
        if (target->GetId() != held->GetId())
            simple->PasteZoneProperties(*held, *target);
    if (!project->HasMultipleSelected(kKeyKindZones))
        project->FocusZone(zone->GetId());
}

void CView::CopyFocusedZone()
{
    Project::CProject* project = CurrentProject();
    // The focused id is resolved first, so the focused zone is dereferenced only when it exists.
    // The refresh below runs either way.
    if (project && project->GetZone(project->GetFocusedZoneId()))
        if (CZoneClipboard* clipboard = CZoneClipboard::Get())
            clipboard->Copy(*project->GetFocusedZone());
    m_host->UpdateUI();
}

void CView::PasteFocusedZoneProperties()
{
    Project::CProject* project = CurrentProject();
    // This only needs a focused zone to start from; with several selected, the paste reaches all
    // of them.
    if (project && project->GetZone(project->GetFocusedZoneId()))
        PasteZoneProperties(project->GetFocusedZone());
    m_host->UpdateUI();
}

// --- Removal questions ----------------------------------------------------------------------

void CView::OnDelete()
{
    Project::CProject* project = CurrentProject();
    // The focus is a precondition of AskRemoveSamples, which dereferences the focused zone.
    if (!project || GetCurrentPageId() != CTabBase::kPageSimple || !project->HasFocus())
        return;
    if (!project->HasMultipleSelected(kKeyKindZones)) {
        AskRemoveSamples(*project);
        return;
    }
    // With several zones selected, the strokes decide what is being deleted. Two zones with 3 and
    // 2 strokes and all 5 selected are removed as zones; with 4 selected, only samples are
    // removed. A zone without strokes does not stand in the way of removing zones.
    bool allStrokes = true;
    for (Project::CZone* zone : SelectedZones(*project))
        for (auto it = zone->StrokesBeginConst(); it != zone->StrokesEndConst(); ++it)
            if (!project->IsSelected(kKeyKindStrokes, (*it)->GetGlobalId()))
                allStrokes = false;
    if (allStrokes)
        AskRemoveZones(*project);
    else
        AskRemoveSamples(*project);
}

void CView::AskRemoveSamples(Project::CProject& project)
{
    // A copy taken before the question, so the strokes counted in the text are the same ones
    // handed to the manager after a yes.
    const std::vector<int> strokes = project.GetSelection(kKeyKindStrokes);
    const std::vector<Project::CZone*> zones = SelectedZones(project);
    Project::CZone* focused = project.GetFocusedZone();
    const wxString label = zones.size() <= 1 ? "Zone " + Kestor::Product::NoteName(focused->GetRootKey())
                                             : wxString::Format("%d Zones", static_cast<int>(zones.size()));
    wxString text;
    if (strokes.size() > 1) {
        text = wxString::Format("Are you sure you want to remove %d selected Samples from %s?",
                                static_cast<int>(strokes.size()), label);
    } else if (focused->GetStrokeCount() < 2) {
        text = "Are you sure you want to remove " + label + " from the Project?";
    } else {
        // Positions are shown counting from 1, so the stroke at index 2 is called "Sample 3". The
        // stroke meant is the selected one, or the focused one if none is selected.
        int place = 1;
        const int strokeId = strokes.empty() ? project.GetFocusedStrokeId() : strokes.front();
        for (int i = 0; i < focused->GetStrokeCount(); ++i)
            if (focused->GetStrokeAt(static_cast<size_t>(i))->GetGlobalId() == strokeId)
                place = i + 1;
        text = "Are you sure you want to remove " + wxString::Format("Sample %d", place) + " from " + label +
               "?";
    }
    if (m_host->Ask("Remove Samples", text, wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    // The manager removes from the project it holds, so it is asked only if that is the project
    // the question was about.
    if (CProjectManager* manager = CProjectManager::Get(); manager && manager->GetProject() == &project)
        manager->RemoveSamples(strokes, 1);
}

void CView::AskRemoveZones(Project::CProject& project)
{
    const std::vector<Project::CZone*> zones = SelectedZones(project);
    wxString text;
    if (zones.size() > 1) {
        text = wxString::Format("Are you sure you want to remove %d selected Zones from the Project?",
                                static_cast<int>(zones.size()));
    } else {
        Project::CZone* zone = zones.empty() ? MenuZone(project) : zones.front();
        if (!zone)
            zone = project.GetFocusedZone();
        text = "Are you sure you want to remove Zone " + Kestor::Product::NoteName(zone->GetRootKey()) +
               " from the Project?";
    }
    if (m_host->Ask("Remove Zones", text, wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    // Root keys are gathered instead of keeping zone pointers through the loop, because each
    // removal changes the project. A key whose zone is already gone is then skipped by the lookup.
    std::vector<int> roots;
    if (zones.empty()) {
        if (Project::CZone* zone = MenuZone(project))
            roots.push_back(zone->GetRootKey());
    }
    for (Project::CZone* zone : zones)
        roots.push_back(zone->GetRootKey());
    Project::CSyncScope scope(&project);
    for (int root : roots)
        if (project.GetZoneByRootKey(root))
            project.RemoveZone(root, 1, 1, false);
}

// --- Notes from the instrument -----------------------------------------------------------------

void CView::OnMidixEvent(Kestor::Protocol::MIDIX::CMIDIXEvent& event)
{
    const int kind = event.GetKind();
    if (kind < 0 || kind > 2)
        return;
    // Once the port is closed no note-off can arrive, so keys still held would go on showing as
    // sounding.
    if (kind == Kestor::Protocol::MIDIX::CMIDIXEvent::PORT_CLOSED) {
        SetAllKeysSounding(false);
        return;
    }
    const int key = event.GetKey();
    const Kestor::Product::CLimits& limits = KeyLimits();
    if (key < limits.GetLowestKey() || key > limits.GetHighestKey())
        return;
    const bool on = kind == Kestor::Protocol::MIDIX::CMIDIXEvent::NOTE_ON;
    // Done before the checks below, so a key shows its state even without a project, without auto
    // focus or during a take.
    SetKeySounding(key, on);
    Project::CProject* project = CurrentProject();
    if (!on || !project || !project->GetSystemParam(Project::SystemParam::kAutoFocus).AsBool())
        return;
    // Playing while a take is armed or running is part of the recording and must not move the
    // focus.
    if (m_audio && (m_audio->IsRecordArmed() || m_audio->IsRecording()))
        return;
    // The skip is requested only after FocusKey returned true; asked for without a change, it
    // would stay pending for a later, unrelated edit.
    if (project->FocusKey(key, false))
        if (CUndoHistory* history = CUndoHistory::Get())
            history->SkipNextSync();
}

// --- Mouse ------------------------------------------------------------------------------------

void CView::OnMouseWheel(wxMouseEvent& event)
{
    // The position is relative to this window, so it goes through screen coordinates to become
    // relative to the window under the pointer.
    const wxPoint screen = ClientToScreen(event.GetPosition());
    wxWindow* target = wxFindWindowAtPoint(screen);
    // Passing the event to this same window would bring it straight back into this handler,
    // without end.
    if (!target || target == this)
        return;
    wxMouseEvent moved(event);
    moved.SetPosition(target->ScreenToClient(screen));
    moved.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(moved);
}

void CView::SendMouseMove(bool shift, bool ctrl, bool alt)
{
    // Builds a motion event at the pointer's present place, so the window there can react to a
    // changed modifier key although the mouse has not moved. The modifiers come from the caller,
    // not from the system state.
    const wxPoint screen = wxGetMousePosition();
    wxWindow* target = wxFindWindowAtPoint(screen);
    if (!target)
        return;
    wxMouseEvent move(wxEVT_MOTION);
    const wxPoint at = target->ScreenToClient(screen);
    move.m_x = at.x;
    move.m_y = at.y;
    // The buttons as they are: a drag goes on through the move (a motion
    // without a button held would end it, as a release made elsewhere).
    const wxMouseState buttons = wxGetMouseState();
    move.SetLeftDown(buttons.LeftIsDown());
    move.SetMiddleDown(buttons.MiddleIsDown());
    move.SetRightDown(buttons.RightIsDown());
    move.SetAux1Down(buttons.Aux1IsDown());
    move.SetAux2Down(buttons.Aux2IsDown());
    move.SetShiftDown(shift);
    move.SetControlDown(ctrl);
    move.SetAltDown(alt);
    move.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(move);
}

void CView::OnMenuOpen(wxMenuEvent& event)
{
    // The null test matters: without it a missing event menu would equal an empty m_zoneMenu and
    // play a note. While the zone menu is open its key sounds, and OnMenuClose ends it, which
    // relies on m_key staying the same in between.
    if (event.GetMenu() && event.GetMenu() == m_zoneMenu.get())
        SetKeyPlaying(m_key, true);
    // Skipping lets the event go on to other handlers.
    event.Skip();
}

void CView::OnMenuClose(wxMenuEvent& event)
{
    if (event.GetMenu() && event.GetMenu() == m_zoneMenu.get())
        SetKeyPlaying(m_key, false);
    event.Skip();
}

// --- Key commands ----------------------------------------------------------------------------

bool CView::OnKey(int code, bool down)
{
    // The cast yields null for a missing page as well, so page is valid wherever simple is. False
    // tells the caller that the key was not used here.
    wxWindow* page = GetPage(CTabBase::kPageSimple);
    auto* simple = dynamic_cast<ISimplePage*>(page);
    if (!simple || !page->IsShown())
        return false;
    return simple->OnKey(code, down);
}

void CView::OnKeyDown(bool, bool)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    if (GetCurrentPageId() == CTabBase::kPageInstrument)
        if (auto* instrument = GetPageAs<IInstrumentPage>(CTabBase::kPageInstrument)) {
            // On the instrument page the arrow moves a key, not a zone. If that page cannot be
            // obtained, the zone step below applies.
            instrument->MoveFocusKey(-1);
            return;
        }
    if (project->HasFocus())
        project->FocusNextZone(false);
}

void CView::OnKeyUp(bool, bool)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    if (GetCurrentPageId() == CTabBase::kPageInstrument)
        if (auto* instrument = GetPageAs<IInstrumentPage>(CTabBase::kPageInstrument)) {
            instrument->MoveFocusKey(+1);
            return;
        }
    if (project->HasFocus())
        project->FocusPreviousZone(false);
}

void CView::OnKeyLeft(bool ctrl, bool shift)
{
    StepKey(-1, ctrl, shift);
}

void CView::OnKeyRight(bool ctrl, bool shift)
{
    StepKey(+1, ctrl, shift);
}

void CView::StepKey(int direction, bool ctrl, bool shift)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    // Shift takes precedence over Ctrl and leaves the focus step out entirely; without a focus
    // there is nothing to extend from.
    if (shift) {
        if (project->HasFocus())
            project->ExtendStrokeSelection(direction);
        return;
    }
    Project::CSyncScope scope(project);
    // The first press without a focus only sets one; stepping begins with the next press.
    if (!project->HasFocus()) {
        project->FocusLastZone();
        return;
    }
    // Reset before the step, so a multiple selection does not survive the move. Ctrl then steps
    // from zone to zone, and without it StepFocus is used.
    project->ResetSelectionToFocus();
    if (!ctrl)
        project->StepFocus(direction, false);
    else if (direction < 0)
        project->FocusNextZone(false);
    else
        project->FocusPreviousZone(false);
}

void CView::OnEscape()
{
    Project::CProject* project = CurrentProject();
    if (project &&
        (project->HasMultipleSelected(kKeyKindZones) || project->HasMultipleSelected(kKeyKindStrokes)))
        project->ResetSelectionToFocus();
    // Independent of the selection above, so one press can do both. Passing false means the take
    // is not imported.
    if (m_audio && (m_audio->IsRecordArmed() || m_audio->IsRecording()))
        StopRecording(false);
}

void CView::OnSelectAll()
{
    const int page = GetCurrentPageId();
    if (page == CTabBase::kPageImport) {
        if (auto* import = GetPageAs<IImportPage>(CTabBase::kPageImport))
            import->SelectAllFiles();
    } else if (page == CTabBase::kPageManager) {
        if (auto* manager = GetPageAs<IManagerPage>(CTabBase::kPageManager))
            manager->SelectAll();
    } else if (page == CTabBase::kPageSimple) {
        Project::CProject* project = CurrentProject();
        if (!project)
            return;
        {
            Project::CSyncScope scope(project);
            // Select all works as a toggle. With 2 of 3 zones selected it selects everything, and
            // the next press goes back to the focus. Only zones are compared, not strokes, and a
            // project without zones takes the reset.
            bool allSelected = true;
            for (auto it = project->ZonesBegin(); it != project->ZonesEnd(); ++it)
                if (!project->IsSelected(kKeyKindZones, (*it)->GetId()))
                    allSelected = false;
            if (!allSelected && project->GetZoneCount() > 0)
                project->SelectAll();
            else
                project->ResetSelectionToFocus();
        }
        m_host->UpdateUI();
    }
}
