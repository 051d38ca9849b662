// The simple page's actions on samples and zones as a whole: the sample
// buttons of the focused zone, the active sample of a zone, one loop action
// on every selected sample, pasting a copied zone's properties, re-detecting
// a sample's root key, the loop-decay flags and the sound-category presets.
#include "tab_simple.h"

#include <algorithm>
#include <cmath>

#include <wx/menu.h>

#include "audio/stroke_edit.h"
#include "audio/thumbnails.h"
#include "framework/status.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "loop_edit.h"
#include "param_number.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "widgets/gui_style.h"

namespace SP = Project::StrokeParam;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;
namespace PP = Project::PresetParam;

namespace {

// The hook is one for the whole program, not one for each page, since it lives at file scope.
// While it holds a function, ShowMessage hands the text to it and opens no box.
CTabSimple::MessageHook g_messageHook;

// What a paste of zone properties copies.
constexpr int kPastedZoneParams[] = {ZP::kZoneMode, ZP::kZonePlayback, ZP::kIsOneShot};
// These values are copied as they stand. The loop's switch, start, length and cross-fade are left
// out because PasteZoneProperties carries them through a CLoopEdit, measured from the target's own
// start. The loop-decay flag is copied here but worked out again afterwards by
// UpdateStrokeLoopDecay.
constexpr int kPastedStrokeParams[] = {SP::kLoopDecay,   SP::kLoopDecayEnabled, SP::kRelease,
                                       SP::kFadeInEnable, SP::kFadeInLength,     SP::kFadeOutLength,
                                       SP::kFadeOutRef,   SP::kFadeOutMode,      SP::kFadeOutEnable,
                                       SP::kLoopDetune,   SP::kStrength,         SP::kGain,
                                       SP::kDetune,       SP::kAttackLen};

// The preset of a sound category: filter slope, filter key tracking,
// velocity timbre, velocity amplitude, decay, release.
struct SCategoryPreset {
    // The values stand in the order of kPresetParams, and ApplyCategoryDefaults pairs the two by
    // index. A change of order or length there has to be made here, in the rows of PresetOf and in
    // both loops of ApplyCategoryDefaults.
    int32_t values[6];
};
constexpr int kPresetParams[6] = {PP::kFltSlope, PP::kFltKBT, PP::kVelTimbre, PP::kVelAmpl, PP::kDecay, PP::kRelease};

// Returns false without touching the preset when the category has no row for the subcategory, so
// the caller's values stay in force. That happens for category 9 with a subcategory other than 1,
// 2 or 3. Numbers without a case of their own, such as 2 or 4, take the default row and return
// true.
bool PresetOf(int category, int subcategory, SCategoryPreset& preset)
{
    switch (category) {
    case 1: preset = {{0, 1, 2, 2, 5, 23}}; return true;  // Bass
    case 3: preset = {{0, 0, 0, 2, 5, 23}}; return true;  // Accordion/Harm
    case 5: preset = {{0, 1, 2, 2, 5, 30}}; return true;  // Guitar/Plucked
    case 6: preset = {{0, 2, 0, 1, 5, 30}}; return true;  // Organ
    case 7: preset = {{0, 2, 1, 3, 5, 40}}; return true;  // Percussion
    case 8: preset = {{0, 2, 3, 3, 5, 35}}; return true;  // Piano
    case 9:                                               // Strings
        if (subcategory == 1)
            preset = {{0, 2, 1, 2, 5, 23}};
        else if (subcategory == 2)
            preset = {{0, 2, 0, 2, 5, 35}};
        else if (subcategory == 3)
            preset = {{0, 0, 0, 1, 5, 30}};
        else
            return false; // the defaults
        return true;
    case 10: preset = {{1, 1, 2, 1, 5, 30}}; return true; // Synth
    case 11: preset = {{0, 3, 0, 2, 5, 35}}; return true; // Choir
    // Subcategory 1 differs from the others in the last value alone, a release of 23 in place of
    // 30. Category 18 follows the same pattern.
    case 12: preset = subcategory == 1 ? SCategoryPreset{{0, 2, 3, 1, 5, 23}} : SCategoryPreset{{0, 2, 3, 1, 5, 30}};
        return true; // Brass
    case 13: preset = {{0, 2, 1, 2, 5, 35}}; return true; // Orchestral
    case 18: preset = subcategory == 1 ? SCategoryPreset{{0, 2, 0, 2, 5, 23}} : SCategoryPreset{{0, 2, 0, 2, 5, 30}};
        return true; // Wind
    default: preset = {{0, 1, 1, 1, 5, 30}}; return true;
    }
}

} // namespace

// Replaces the hook set before; an empty function brings the program's own box back.
void CTabSimple::SetMessageHook(MessageHook hook)
{
    g_messageHook = std::move(hook);
}

void CTabSimple::ShowMessage(const wxString& text, const wxString& caption)
{
    // The hook takes the text first and the caption second, while the UI's call below takes them
    // the other way round. With neither a hook nor a current UI the message is dropped.
    if (g_messageHook) {
        g_messageHook(text, caption);
        return;
    }
    // The program's box, which waits for the boxes before it.
    if (IProjectUI* ui = CProjectManager::CurrentUI())
        ui->ShowMessage(caption, text, EMessageIcon::kNone);
}

void CTabSimple::LoadLoopXFadeFromStroke(const Project::CStroke& stroke)
{
    Status::StoreLoopXFade(Status::GetLoopXFadeSetting(), TabSimple::XFadePercentOf(stroke));
}

// --- The sample buttons --------------------------------------------------------------------

void CTabSimple::OnSampleButtonClick(int index)
{
    // GetButtonStrokeId turns the button's index into a stroke id of the focused zone and refuses
    // an index past its last sample, so the id can be used below.
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    if (!project || !GetButtonStrokeId(index, strokeId))
        return;
    const CModifierKeys keys = CModifierKeys::FromKeyboard();
    if (keys.IsCtrl(true)) {
        ToggleStrokeSelection(strokeId);
    } else if (keys.IsShift(true)) {
        // The range runs from the focused sample to the clicked one. In the selection calls kind 1
        // stands for samples and kind 0 for zones.
        project->SelectRange(1, project->GetFocusedStrokeId(), strokeId);
    } else {
        // Mode 1 moves the focus and leaves the enabled flags alone, so a plain click does not
        // change which sample sounds.
        ActivateSample(index, 1);
    }
}

// With mode 1 the sample is just focused. With another mode the call works as a switch: it makes
// the sample the one enabled sample of its zone, or silences the zone if the sample and the zone
// are both enabled already.
void CTabSimple::ActivateSample(int index, int mode)
{
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    if (!project || !GetButtonStrokeId(index, strokeId))
        return;
    Project::CSyncScope scope(project);
    Project::CZone* zone = project->GetFocusedZone();
    // Read before the focus moves, so that the lambda judges by the selection as it was at the
    // call: a sample that was part of it keeps a multiple selection, while another one replaces
    // it.
    const bool selected = project->IsSelected(1, strokeId);
    auto focus = [&] {
        project->FocusStroke(strokeId, true);
        if (!selected)
            project->ResetSelectionToFocus();
    };
    if (mode == 1) {
        focus();
        return;
    }
    const Project::ParamTable& table = Project::StrokeParamTable();
    const Project::CStroke* chosen = project->GetStroke(strokeId);
    // The chosen sample keeps its own enabled flag here while the others lose theirs. The next
    // call therefore finds the sample enabled in a disabled zone, passes this test by and switches
    // the zone on again with the same sample.
    if (chosen->GetParam(SP::kIsEnabled).AsBool() && zone->IsEnabled()) {
        // The zone's active sample again: the zone goes silent.
        project->SetZoneEnabled(zone, false, false);
        for (const auto& stroke : zone->GetStrokes())
            if (stroke->GetGlobalId() != strokeId)
                project->SetStrokeParamAs(stroke.get(), SP::kIsEnabled, Pages::ClampedParam(table, SP::kIsEnabled, 0),
                                          0);
        return;
    }
    // The comparison itself is the value written, so the matching sample gets 1 and the others 0
    // in one pass.
    for (const auto& stroke : zone->GetStrokes())
        project->SetStrokeParamAs(stroke.get(), SP::kIsEnabled,
                                  Pages::ClampedParam(table, SP::kIsEnabled, stroke->GetGlobalId() == strokeId), 0);
    focus();
    if (!zone->IsEnabled())
        project->SetZoneEnabled(zone, true, false);
}

void CTabSimple::ShowSampleMenu(int index)
{
    int strokeId = -1;
    Project::CProject* project = CurrentProject();
    if (!project || !GetButtonStrokeId(index, strokeId))
        return;
    {
        Project::CSyncScope scope(project, 1);
        if (!project->IsSelected(1, strokeId))
            project->ResetSelectionToFocus();
        project->FocusStroke(strokeId, true);
    }
    // The menu's events carry no sample. Handlers such as OnMenuActivateSample find it again from
    // this index through GetButtonStrokeId.
    m_menuSampleIndex = index;
    const Project::CStroke* stroke = project->GetStroke(strokeId);
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kMenuActivateSample, "Activate Sample")->Enable(!stroke || !stroke->GetParam(SP::kIsEnabled).AsBool());
    menu->Append(kMenuRemoveSamples,
                 project->HasMultipleSelected(1) ? "Remove Selected Sample" : "Remove Sample");
    // Samples whose audio file went: found again, or removed, as the user chooses.
    const CProjectManager* manager = CProjectManager::Get();
    // The two entries appear when some media is missing at all; locating also needs the clicked
    // sample's own file to be among the missing.
    if (manager && !manager->GetMissingMedia().empty()) {
        menu->AppendSeparator();
        menu->Append(kMenuLocateMissing, "Locate Missing File...")->Enable(stroke && IsFileMissing(*stroke));
        menu->Append(kMenuRemoveMissing, "Remove Samples Of Missing Files");
    }
    ShowPopup(std::move(menu), ScreenToClient(wxGetMousePosition()));
}

// Looks for the stroke's media object in the manager's list by address. A stroke whose file id
// finds no media counts as not missing.
bool CTabSimple::IsFileMissing(const Project::CStroke& stroke) const
{
    Project::CProject* project = CurrentProject();
    const CProjectManager* manager = CProjectManager::Get();
    if (!project || !manager)
        return false;
    const Project::CMediaFile* media = project->GetMedia(stroke.GetParam(SP::kFileID).AsInt());
    const std::vector<const Project::CMediaFile*> missing = manager->GetMissingMedia();
    return media && std::find(missing.begin(), missing.end(), media) != missing.end();
}

// --- One action on every selected stroke ---------------------------------------------------

void CTabSimple::ApplyToSelectedStrokes(IAction& action)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CSyncScope scope(project);
    // The ids are a copy, so an action may change the selection without disturbing the loop. An id
    // that no longer has a stroke is skipped.
    const std::vector<int> ids = project->GetSelection(1);
    for (int id : ids) {
        Project::CStroke* stroke = project->GetStroke(id);
        if (!stroke)
            continue;
        TabSimple::CLoopEdit edit(project, stroke, ThumbOf(*project, *stroke), false);
        action.Apply(*this, edit);
    }
    // Runs once after the last stroke, and also when nothing was selected, so an action can do its
    // project-wide work here.
    action.Finish(*this);
    if (ids.size() > 1)
        project->RefreshGraph();
}

// --- Loop decay -------------------------------------------------------------------------------

void CTabSimple::UpdateStrokeLoopDecay(Project::CStroke& stroke)
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    // The flag follows from two others: it is set when the stroke has both its fade-out and its
    // loop enabled, and cleared otherwise. Code that changes either of the two has to call this
    // afterwards.
    const bool on = stroke.GetParam(SP::kFadeOutEnable).AsBool() && stroke.GetParam(SP::kLoopEnabled).AsBool();
    project->SetStrokeParamAs(&stroke, SP::kLoopDecayEnabled, Pages::ClampedStrokeParam(stroke, SP::kLoopDecayEnabled, on),
                              0);
}

void CTabSimple::UpdateLoopDecayFlags()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    const std::vector<int> ids = project->GetSelection(1);
    for (int id : ids)
        if (Project::CStroke* stroke = project->GetStroke(id))
            UpdateStrokeLoopDecay(*stroke);
}

// One stroke in the project with both its fade-out and its loop enabled is enough to set the
// instrument's flag. The two source parameters are read rather than the strokes' own decay flags,
// so it does not matter whether those are up to date.
void CTabSimple::UpdateInstrumentLoopDecay()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    bool some = false;
    for (auto zone = project->ZonesBegin(); zone != project->ZonesEnd() && !some; ++zone)
        for (const auto& stroke : (*zone)->GetStrokes())
            if (stroke->GetParam(SP::kFadeOutEnable).AsBool() && stroke->GetParam(SP::kLoopEnabled).AsBool()) {
                some = true;
                break;
            }
    project->SetInstrumentParam(IP::kLoopDecayEnabled,
                                Pages::ClampedParam(Project::InstrumentParamTable(), IP::kLoopDecayEnabled, some));
}

// --- Pasting a zone's properties ---------------------------------------------------------------

void CTabSimple::PasteZoneProperties(const Project::CZone& source, Project::CZone& target)
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    for (int id : kPastedZoneParams)
        project->SetZoneParam(&target, id, source.GetParam(id));
    // The model is the source's first enabled sample, or its first sample if none is enabled. A
    // source without samples passes on its zone parameters alone.
    const Project::CStroke* from = nullptr;
    for (const auto& stroke : source.GetStrokes())
        if (stroke->GetParam(SP::kIsEnabled).AsBool()) {
            from = stroke.get();
            break;
        }
    if (!from && source.GetStrokeCount() > 0)
        from = source.GetStrokeAt(0);
    if (from) {
        LoadLoopXFadeFromStroke(*from);
        const TabSimple::SLoopValues values(*from);
        // The loop start travels as a distance from the sample start, since the two samples may
        // begin at different positions. With a source start of 1000 and a loop start of 5000 the
        // offset is 4000, and a target that starts at 200 is asked to loop from 4200.
        const double offset = values.GetLoopStart() - values.GetStart();
        std::vector<Project::CStroke*> targets;
        for (const auto& stroke : target.GetStrokes())
            if (project->IsSelected(1, stroke->GetGlobalId()))
                targets.push_back(stroke.get());
        for (Project::CStroke* stroke : targets) {
            for (int id : kPastedStrokeParams)
                project->SetStrokeParamAs(stroke, id, from->GetParam(id), 0);
            {
                // The inner block ends this edit before UpdateStrokeLoopDecay, which reads the
                // loop flag from the stroke and not from the edit. The stop is measured from the
                // loop start the edit holds by then, so the start has to be set first.
                TabSimple::CLoopEdit edit(project, stroke, ThumbOf(*project, *stroke), false);
                edit.SetLoopEnabled(values.IsLoopEnabled());
                edit.SetLoopStart(edit.GetStart() + offset);
                edit.SetStop(edit.GetLoopStart() + values.GetLoopLength());
                edit.SetXFade(values.GetXFade());
            }
            UpdateStrokeLoopDecay(*stroke);
        }
    }
    UpdateInstrumentLoopDecay();
    project->RefreshGraph();
}

// --- The root key ---------------------------------------------------------------------------

void CTabSimple::OnBtnReanalyze(wxCommandEvent&)
{
    ReanalyzeRootKey();
}

void CTabSimple::ReanalyzeRootKey()
{
    Project::CProject* project = CurrentProject();
    if (!project || !project->HasFocus())
        return;
    Project::CStroke* focused = project->GetFocusedStroke();
    const int root = project->GetFocusedZone()->GetRootKey();
    wxString text = "Unable to detected Root Key. Please adjust Sample range and try again.";
    wxString caption = "Reanalyze Root Key Failed";
    {
        const CStrokeEdit edit(project, focused);
        const double pitch = edit.GetEstimatedPitch();
        // Below a clarity of 0.85 the estimate is not used, the samples stay where they are and
        // the failure text stands. TuneLoop applies the same limit.
        if (edit.GetPitchClarity() >= 0.85f) {
            // Key 69 is the A of 440 Hz, with twelve keys to the octave: 220 Hz gives 69 - 12 =
            // 57, and 445 Hz gives about 69.2, rounded to 69. A pitch of zero or less has no
            // usable logarithm and becomes key 0.
            const int key = pitch <= 0 ? 0 : static_cast<int>(std::lround(69.0 + 12.0 * std::log2(pitch / 440.0)));
            const Kestor::Product::CLimits* limits = Kestor::Product::CLimits::Get();
            const Kestor::Product::CLimits standard;
            if (!limits)
                limits = &standard;
            // A key equal to the present root or outside the limits moves nothing, yet the message
            // still names it.
            if (key != root && key >= limits->GetLowestKey() && key <= limits->GetHighestKey()) {
                if (CSampleWarnings* warnings = CSampleWarnings::Get())
                    warnings->ClearStroke(focused->GetGlobalId());
                project->MoveSelectedStrokesToKey(key, true);
            }
            text = "Sample Root Key detected: " + Kestor::Product::NoteName(key);
            caption = "Reanalyze Root Key";
        }
    }
    ShowMessage(text, caption);
}

// --- Category presets -------------------------------------------------------------------------

void CTabSimple::ApplyCategoryDefaults()
{
    Project::CProject* project = CurrentProject();
    if (!project)
        return;
    Project::CSyncScope scope(project);
    const Project::ParamTable& table = Project::PresetParamTable();
    SCategoryPreset preset{};
    // The table's defaults go in first, with 0 for a parameter the table does not know. PresetOf
    // then overwrites them or leaves them, which is why its result needs no test.
    for (int i = 0; i < 6; ++i) {
        const int slot = table.SlotOf(kPresetParams[i]);
        preset.values[i] = slot < 0 ? 0 : table.GetDescriptors()[slot].defaultValue.AsInt();
    }
    const int category = project->GetInstrumentParam(IP::kCategoryCategory).AsInt();
    // Just the low byte counts, as in OnComboCategory, which masks the value before writing it:
    // 0x102 would read as 2.
    const int subcategory = project->GetInstrumentParam(IP::kCategorySubCategory).AsInt() & 0xFF;
    PresetOf(category, subcategory, preset);
    for (int i = 0; i < 6; ++i)
        project->SetPresetParam(kPresetParams[i], Pages::ClampedParam(table, kPresetParams[i], preset.values[i]));
}
