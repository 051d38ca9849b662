// The page base: the preview stroke follows the focus, and on a page with
// its own render settings every change of how the stroke sounds; the value
// operations move check box and spin control values into the instrument,
// the selected zones and the selected strokes in one change each.
#include "view_fixture.h"

#include <wx/checkbox.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_cache.h"
#include "audio_fixture.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"
#include "project/sync_scope.h"
#include "tab/tab_base.h"
#include "tab/wave_view_base.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"

namespace ViewTest {
namespace {

using AudioTest::Sine;
namespace ZP = Project::ZoneParam;
namespace SP = Project::StrokeParam;
namespace IP = Project::InstrumentParam;

// A page with one control of each kind the value operations know, bound to
// zone and instrument parameters, and render settings of its own when asked.
class CValuePage : public CTabBase {
public:
    // The page is always the equalizer page; only ownSettings varies, and it decides what
    // GetPlayerOptions answers. The page window has to exist before the controls, which take it as
    // their parent and are destroyed with it, so the member pointers own nothing.
    CValuePage(wxWindow* parent, bool ownSettings) : CTabBase(kPageEqualizer, "Equalizer"), m_own(ownSettings)
    {
        Create(parent, wxID_ANY);
        box = new wxCheckBox(this, wxID_ANY, "on");
        freq = new CSpinCtrlFreq(this, wxID_ANY);
        dB = new CSpinCtrldB(this, wxID_ANY);
        // The range has to hold every value the tests put in this control: -12.5, 0 and 6.
        dB->SetMin(-24);
        dB->SetMax(24);
        number = new CSpinCtrlDouble(this, wxID_ANY);
        plain = new CSpinCtrl(this, wxID_ANY);
    }
    // One flag set away from the default is enough to make these settings the page's own; without
    // it the page has the standard ones.
    VAudio::SRenderSettings GetPlayerOptions() const override
    {
        VAudio::SRenderSettings settings;
        if (m_own)
            settings.noEqualizer = 1;
        return settings;
    }
    // The value operations find a control by asking the page for it by parameter id, so a
    // parameter without a case here has no control to read or fill.
    wxWindow* GetZoneParamControl(int id) override
    {
        switch (id) {
        case ZP::kEqLowCutEnable: return box;
        case ZP::kEqLowCutFreq: return freq;
        case ZP::kEqMidGain0: return dB;
        case ZP::kEqMidQ0: return number;
        case ZP::kRootKey: return plain; // a control the operations do not know
        default: return nullptr;
        }
    }
    // The same dB and check box controls also serve zone parameters. The value set in the control
    // goes to the zones or to the instrument depending on which Apply method is called.
    wxWindow* GetInstrumentParamControl(int id) override
    {
        if (id == IP::kEqMidGain0)
            return dB;
        return id == IP::kEqLowCutEnable ? box : nullptr;
    }
    // Counts the sync and then passes it on; the base call has to stay, as it is what refreshes
    // the preview stroke.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override
    {
        ++syncs;
        CTabBase::OnSync(project, descriptor);
    }

    wxCheckBox* box;
    CSpinCtrlFreq* freq;
    CSpinCtrldB* dB;
    CSpinCtrlDouble* number;
    CSpinCtrl* plain;
    int syncs = 0;

private:
    bool m_own;
};

class TabBase : public CViewTest {
protected:
    // Both strokes are short tones on different keys. The focus is put on the first explicitly and
    // the pending work pumped, so each test starts from the same focus.
    void SetUp() override
    {
        CViewTest::SetUp();
        m_first = AddStroke("a.wav", 48000, 1, Sine(4800, 1, 48000, 440, 0.5), 60);
        m_second = AddStroke("b.wav", 48000, 1, Sine(4800, 1, 48000, 660, 0.5), 64);
        Project().FocusStroke(m_first->GetGlobalId(), true);
        Pump();
    }
    Project::CStroke* m_first = nullptr;
    Project::CStroke* m_second = nullptr;
};

// Each case builds a new page, gives it a full sync and then one descriptor with a single record.
// The page is not added to the project as a view here, so the test hands it each sync itself. A
// changed handle means the preview was rebuilt.
TEST_F(TabBase, ThePreviewStrokeFollowsTheFocusAndOnAPageOfItsOwnSettingsEveryChangeOfTheSound)
{
    struct SCase {
        const char* what;
        bool own;
        Project::CChangeRecord record;
        bool rebuilt;
    };
    const int id = 0;
    const SCase cases[] = {
        {"focus, standard", false, Project::CChangeRecord::FocusParam(Project::FocusParam::kStrokeID), true},
        {"focus, own", true, Project::CChangeRecord::FocusParam(Project::FocusParam::kStrokeID), true},
        {"end, standard", false, Project::CChangeRecord::StrokeParam(id, SP::kEnd), false},
        {"end, own", true, Project::CChangeRecord::StrokeParam(id, SP::kEnd), true},
        {"root key, own", true, Project::CChangeRecord::ZoneParam(id, ZP::kRootKey), true},
        {"short cycles, own", true, Project::CChangeRecord::StrokeParam(id, SP::kLoopCyclesShort), false},
        {"fade-out mode, own", true, Project::CChangeRecord::StrokeParam(id, SP::kFadeOutMode), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CValuePage page(m_frame, c.own);
        Project::CSyncDescriptor all(Project::ESync::kAll);
        page.OnSync(&Project(), all);
        // A copy, not a reference, so that it still names the old preview after the page has
        // replaced its own.
        const auto before = page.GetPreviewStroke();
        ASSERT_NE(before, nullptr);
        // A focus record comes with the focus on the other stroke.
        const bool focusMoves = c.record.GetType() == Project::kFocus;
        Project::CStroke* focused = focusMoves ? m_second : m_first;
        // The focus moves before the record is delivered, so a rebuilt preview has to be of the
        // newly focused stroke.
        Project().FocusStroke(focused->GetGlobalId(), true);
        Project::CSyncDescriptor d;
        d.AddRecord(c.record);
        if (c.record.GetType() == Project::kStroke || c.record.GetType() == Project::kZone)
            d.MarkSomeChanged(c.record.GetType());
        page.OnSync(&Project(), d);
        // The focus goes back for the next case. The page gets no sync for this, so its preview
        // stays as the record left it.
        Project().FocusStroke(m_first->GetGlobalId(), true);
        EXPECT_EQ(c.rebuilt, page.GetPreviewStroke() != before);
        // After a focus record the preview is of the second stroke, although the focus is on the
        // first again by now; in the other cases it is of the first, rebuilt or not.
        EXPECT_EQ(c.rebuilt ? focused->GetGlobalId() : m_first->GetGlobalId(),
                  page.GetPreviewStroke()->GetStrokeId());
        // Standard settings share the cache's handle; others have a copy.
        VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance();
        const bool shared = page.GetPreviewStroke() == cache->FindStroke(page.GetPreviewStroke()->GetStrokeId());
        EXPECT_EQ(!c.own, shared);
        EXPECT_EQ(page.GetPlayerOptions(), page.GetPreviewStroke()->GetRenderSettings());
    }
}

// A cleared focus keeps the last preview even when the sync reports everything as changed; only
// closing the project lets it go.
TEST_F(TabBase, WithoutACompleteFocusNothingIsRebuiltAndClosingTheProjectReleasesThePreview)
{
    CValuePage page(m_frame, true);
    page.OnSync(&Project(), Project::CSyncDescriptor(Project::ESync::kAll));
    const auto kept = page.GetPreviewStroke();
    ASSERT_NE(kept, nullptr);
    Project().ClearFocus();
    page.OnSync(&Project(), Project::CSyncDescriptor(Project::ESync::kAll));
    EXPECT_EQ(kept, page.GetPreviewStroke());
    page.OnProjectClosed(&Project());
    EXPECT_EQ(nullptr, page.GetPreviewStroke());
}

TEST_F(TabBase, ControlValuesGoToTheSelectedZonesAndTheInstrumentInOneChangeEach)
{
    CValuePage page(m_frame, false);
    Project::CProject& p = Project();
    Project::CZone* zoneA = p.GetZoneOfStroke(m_first->GetGlobalId());
    Project::CZone* zoneB = p.GetZoneOfStroke(m_second->GetGlobalId());
    // The selection's first argument tells the kind: 0 goes with a zone id here, 1 with a stroke
    // id in the test of added stroke values.
    p.AddToSelection(0, zoneB->GetId());
    // As a view the page receives the project's own syncs, which the counter below relies on. It
    // lives on the stack, so it has to be removed before the test ends.
    p.AddView(&page);
    Pump();

    struct SCase {
        int id;
        std::function<void()> set;
        double expected;
    };
    const SCase cases[] = {
        {ZP::kEqLowCutEnable, [&] { page.box->SetValue(true); }, 1.0},
        {ZP::kEqLowCutFreq, [&] { page.freq->SetValue(250); }, 250.0},
        {ZP::kEqMidGain0, [&] { page.dB->SetValue(-12.5); }, -12.5},
        {ZP::kEqMidQ0, [&] { page.number->SetValue(2.5); }, 2.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        c.set();
        // Read after the control is set and just before the value is applied, so the difference is
        // the apply alone: two zones change, yet the count rises by one.
        const int syncs = page.syncs;
        page.ApplyZoneParamControl(c.id, p);
        Pump();
        EXPECT_EQ(syncs + 1, page.syncs);
        EXPECT_DOUBLE_EQ(c.expected, zoneA->GetParam(c.id).GetNumber());
        EXPECT_DOUBLE_EQ(c.expected, zoneB->GetParam(c.id).GetNumber());
        // And back: the zone's value shown in a control set otherwise.
        page.freq->SetValue(1000);
        // Each control now differs from the expected value, for example 0 against -12.5 dB, so a
        // match after the update can only have come from the zone.
        page.box->SetValue(false);
        page.dB->SetValue(0);
        page.number->SetValue(1);
        page.UpdateZoneParamControl(p, c.id);
        Project::ParamValue shown;
        ASSERT_TRUE(CTabBase::GetControlValue(page.GetZoneParamControl(c.id), shown));
        EXPECT_DOUBLE_EQ(c.expected, shown.GetNumber());
    }
    // A control the operations do not know changes nothing.
    const int root = zoneA->GetParam(ZP::kRootKey).AsInt();
    // The lookup does return this control, so it is the control's type that keeps the root key
    // unchanged, not a missing control.
    page.plain->SetValue(70);
    page.ApplyZoneParamControl(ZP::kRootKey, p);
    EXPECT_EQ(root, zoneA->GetParam(ZP::kRootKey).AsInt());

    // The loop left this control at 0, so the 6 found in the instrument comes from this step.
    page.dB->SetValue(6);
    page.ApplyInstrumentParamControl(IP::kEqMidGain0, p);
    EXPECT_DOUBLE_EQ(6.0, p.GetInstrumentParam(IP::kEqMidGain0).GetNumber());
    p.RemoveView(&page);
}

TEST_F(TabBase, WithoutACompleteFocusTheValueOperationsChangeNothing)
{
    CValuePage page(m_frame, false);
    Project::CProject& p = Project();
    p.ClearFocus();
    // The box is ticked so that a value wrongly applied would show as a switched-on low cut in a
    // zone or in the instrument.
    page.box->SetValue(true);
    page.ApplyZoneParamControl(ZP::kEqLowCutEnable, p);
    page.ApplyInstrumentParamControl(IP::kEqLowCutEnable, p);
    page.AddToStrokeParam(SP::kStop, -100, 0);
    for (auto it = p.ZonesBegin(); it != p.ZonesEnd(); ++it)
        EXPECT_FALSE((*it)->GetParam(ZP::kEqLowCutEnable).AsBool());
    EXPECT_FALSE(p.GetInstrumentParam(IP::kEqLowCutEnable).AsBool());
}

TEST_F(TabBase, AddingToAStrokeValueStartsFromTheFocusedStrokeForEverySelectedStroke)
{
    CValuePage page(m_frame, false);
    Project::CProject& p = Project();
    {
        Project::CSyncScope scope(&p);
        // The two lengths differ on purpose: 350 - 100 gives 250 for both strokes, while adding to
        // each stroke's own value would leave the second at 800.
        p.SetStrokeParamAs(m_first, SP::kFadeInLength, Project::ParamValue::Double(350), 0);
        p.SetStrokeParamAs(m_second, SP::kFadeInLength, Project::ParamValue::Double(900), 0);
    }
    p.AddToSelection(1, m_second->GetGlobalId());
    Pump();
    page.AddToStrokeParam(SP::kFadeInLength, -100, 0);
    Pump();
    EXPECT_DOUBLE_EQ(250, m_first->GetParam(SP::kFadeInLength).GetNumber());
    EXPECT_DOUBLE_EQ(250, m_second->GetParam(SP::kFadeInLength).GetNumber());
    // The sum has to keep the parameter's type as well as its value.
    EXPECT_EQ(m_first->GetParam(SP::kFadeInLength).GetType(), Project::ParamType::kDouble);
}

} // namespace
} // namespace ViewTest

// Times as the waveform pages write and read them.
TEST(WaveViewTimes, TypedTimesAreReadInSecondsOrMillisecondsAndWrittenByTheirSize)
{
    struct Case {
        const char* text;
        bool read;
        double seconds;
    };
    // Spaces around number and unit are ignored, a comma works as the decimal point and a negative
    // time is accepted: "-20ms" is -20 / 1000 = -0.02. A unit without a number, text left over
    // after the number and a number too large for a double are refused.
    const Case cases[] = {
        {"1.5", true, 1.5},      {"1500ms", true, 1.5}, {"1.5 s", true, 1.5}, {"500 ms", true, 0.5},
        {" 0,25s ", true, 0.25}, {"-20ms", true, -0.02}, {"", false, 0},     {"ms", false, 0},
        {"s", false, 0},         {"abc", false, 0},     {"1.2.3", false, 0}, {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        // A marker value: a refused text has to leave the caller's variable at 7.
        double seconds = 7.0;
        EXPECT_EQ(CWaveViewBase::ParseTime(c.text, seconds), c.read) << c.text;
        EXPECT_DOUBLE_EQ(seconds, c.read ? c.seconds : 7.0) << c.text;
    }
    double seconds = 0;
    EXPECT_TRUE(CWaveViewBase::ParseSeconds("2 s", seconds));
    EXPECT_DOUBLE_EQ(seconds, 2.0);

    // Below one second the time is written in milliseconds with two decimals, from exactly 1.0 on
    // in seconds with five. The sign is kept, so -0.5 is -500.00ms.
    EXPECT_EQ(CWaveViewBase::FormatTime(0.25), "250.00ms");
    EXPECT_EQ(CWaveViewBase::FormatTime(0.999), "999.00ms");
    EXPECT_EQ(CWaveViewBase::FormatTime(1.0), "1.00000s");
    EXPECT_EQ(CWaveViewBase::FormatTime(2.0), "2.00000s");
    EXPECT_EQ(CWaveViewBase::FormatTime(-0.5), "-500.00ms");
}
