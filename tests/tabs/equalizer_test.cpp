// The equaliser page in the real view: its controls, driven by the events a
// user's typing and clicks raise, set the zone and instrument parameters;
// the focused stroke's render chain then runs exactly the filters those
// values define (coefficients checked against the filter formulas), the
// page draws that chain's response, and the sound card plays it. Band
// switches enable their controls, "Apply On All" copies one band in one
// change, the time buttons stay within 0 to 1 s, and without a focus every
// control is disabled.
#include "tab_fixture.h"

#include <cmath>
#include <complex>
#include <numbers>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "audio/audio_handler.h"
#include "audio/player_stroke.h"
#include "audio/stroke_fader.h"
#include "audio/playback_element.h"
#include "audio/audio_stroke.h"
#include "audio/filter_elements.h"
#include "audio/vector_equalizer.h"
#include "audio_fixture.h"
#include "framework/progress.h"
#include "keyboard/top_panel.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_equalizer.h"
#include "widgets/progress.h"
#include "tab/tab_equalizer_graph.h"
#include "widgets/spin_ctrl.h"
#include "widgets/spin_ctrl_db.h"
#include "widgets/spin_ctrl_ex.h"

namespace TabTest {
namespace {

using AudioTest::Sine;
namespace ZP = Project::ZoneParam;
namespace IP = Project::InstrumentParam;

// --- The filters as the formulas give them -----------------------------------------------

struct SBiquad {
    // The denominator's leading coefficient is 1 and isn't stored: both makers divide by it. The
    // signs follow 1 + a1/z + a2/z², the form MagnitudeDb evaluates, and SameFilter holds the
    // element's own coefficients to the same convention.
    double b0, b1, b2, a1, a2;
};

// The peaking filter of a band (gain in dB at the centre, width by Q).
SBiquad Peaking(double rate, double frequency, double gainDb, double q)
{
    // The angle is rounded to float before the double arithmetic goes on, so the coefficients
    // carry float precision at this point. For 1000 Hz at a rate of 44100 it is about 0.1425
    // radians.
    const double w0 = static_cast<float>(2 * std::numbers::pi * frequency / static_cast<float>(rate));
    // Half the gain, as a factor: 12 dB gives 10^0.3, about 1.995. At the centre the response is a
    // squared, 3.98, which is the 12 dB again. At 0 dB it is 1, numerator and denominator agree
    // and the filter is flat.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double alpha = std::sin(w0) / (2 * q);
    const double n = 1 + alpha / a;
    return {(1 + alpha * a) / n, -2 * std::cos(w0) / n, (1 - alpha * a) / n, -2 * std::cos(w0) / n,
            (1 - alpha / a) / n};
}

// The second-order high-pass (low cut) and low-pass (high cut), Q 0.5.
SBiquad Cut(double rate, double frequency, bool highPass)
{
    const double w0 = static_cast<float>(2 * std::numbers::pi * frequency / static_cast<float>(rate));
    // The sign picks the side. With 1 the numerator sums to zero at 0 Hz, so nothing passes there;
    // with -1 numerator and denominator sum to the same value at 0 Hz, so the gain there is 1.
    const double s = highPass ? 1 : -1;
    // A Q of 0.5 makes the divisor 2 * Q equal to 1, so the sine stands alone. Changing the Q
    // means bringing that divisor back, as in Peaking.
    const double alpha = std::sin(w0);
    const double n = 1 + alpha;
    return {(1 + s * std::cos(w0)) / (2 * n), -s * (1 + s * std::cos(w0)) / n, (1 + s * std::cos(w0)) / (2 * n),
            -2 * std::cos(w0) / n, (1 - alpha) / n};
}

// The gain of one filter at one frequency, from its transfer function on the unit circle. A
// high-pass at 0 Hz has a zero numerator and gives minus infinity, so callers ask for frequencies
// above zero.
double MagnitudeDb(const SBiquad& f, double rate, double frequency)
{
    // A delay of one sample is a turn by a negative angle; its square is the delay of two samples.
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
    const std::complex<double> z2 = z1 * z1;
    return 20 * std::log10(std::abs((f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2)));
}

::testing::AssertionResult SameFilter(const SBiquad& expected, const VAudio::CElement* element)
{
    // The cast gives null for an element of another type and for a null element, so both end in
    // the same failure text.
    const auto* biquad = dynamic_cast<const VAudio::CBiquadBase*>(element);
    if (!biquad)
        return ::testing::AssertionFailure() << "not a biquad";
    // Both arrays keep one order, b0, b1, b2, a1, a2, which is what the index in the failure text
    // counts: coefficient 3 is a1.
    const double got[5] = {biquad->B0(), biquad->B1(), biquad->B2(), biquad->A1(), biquad->A2()};
    const double want[5] = {expected.b0, expected.b1, expected.b2, expected.a1, expected.a2};
    for (int i = 0; i < 5; ++i)
        if (std::abs(got[i] - want[i]) > 1e-6)
            return ::testing::AssertionFailure() << "coefficient " << i << ": " << got[i] << " for " << want[i];
    return ::testing::AssertionSuccess();
}

// The level in raw sample units with all channels taken together, useful as a ratio between two
// recordings. The start must lie below the number of samples, otherwise the mean divides by zero.
double Rms(const std::vector<int16_t>& samples, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

// Two strokes on different keys, with the page working on the zone of m_stroke. The helpers raise
// the control's event and then pump, so that a test can read the project and the render chain
// straight afterwards.
class EqualizerPage : public CTabTest {
protected:
    void SetUp() override
    {
        CTabTest::SetUp();
        // The notebook never shows the equaliser page: it joins the view's pages here.
        m_page = dynamic_cast<CTabEqualizer*>(CreateChildByClassName(&View(), "CTabEqualizer"));
        // A fatal failure here ends SetUp before the null page is handed to the view, and the test
        // body is then not run.
        ASSERT_NE(m_page, nullptr);
        View().SetPage(CTabBase::kPageEqualizer, m_page);
        // The order matters: the tests type into the page without choosing a stroke and expect the
        // zone of m_stroke to change, so it has to be added last. A test that adds a further
        // stroke must focus m_stroke again.
        m_other = AddStroke("b.wav", 44100, 2, Sine(44100, 2, 44100, 500, 0.1), 48);
        m_stroke = AddStroke("a.wav", 44100, 2, Sine(2 * 44100, 2, 44100, 1000, 0.1), 60);
        ShowPage(CTabBase::kPageEqualizer);
    }
    Project::CZone& Zone() { return *Project().GetZoneOfStroke(m_stroke->GetGlobalId()); }
    Project::CZone& OtherZone() { return *Project().GetZoneOfStroke(m_other->GetGlobalId()); }
    const VAudio::CElementChain& Chain()
    {
        // Looked up on each call, so a test that changes a parameter between two calls reads the
        // chain of that moment. It needs a page that has a preview stroke.
        return *m_page->GetPreviewStroke()->GetEqualizerStage().GetChain();
    }
    // The formulas take the rate the chain runs at, not the 44100 of the recordings, since the
    // coefficients depend on it.
    double Rate() { return Chain().GetRate(); }
    // The spin controls wrap a text field, and typing has to go to that inner field. An unknown id
    // or a control of another type gives null, which TypeInto reports.
    wxTextCtrl* Field(const char* id)
    {
        wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(id));
        if (auto* freq = dynamic_cast<CSpinCtrlFreq*>(control))
            return freq->GetTextCtrl();
        if (auto* dB = dynamic_cast<CSpinCtrldB*>(control))
            return dB->GetTextCtrl();
        if (auto* number = dynamic_cast<CSpinCtrlDouble*>(control))
            return number->GetTextCtrl();
        return nullptr;
    }
    void TypeInto(const char* id, const wxString& text)
    {
        wxTextCtrl* field = Field(id);
        // A fatal failure in a helper leaves only the helper; the test that called it goes on and
        // fails at its own expectations too.
        ASSERT_NE(field, nullptr) << id;
        Enter(field, text);
        Pump();
    }
    // Presses a decimal spin control's up arrow.
    void StepUp(const char* id, int times)
    {
        auto* spin = Control<CSpinCtrlDouble>(m_page, id);
        ASSERT_NE(spin, nullptr) << id;
        // All the clicks are raised first and pumped once afterwards, so each step has to build on
        // the one before without waiting for the queue.
        for (int i = 0; i < times; ++i)
            Spin(spin->GetArrows(), true);
        Pump();
    }
    void Check(const char* id, bool on)
    {
        auto* box = Control<wxCheckBox>(m_page, id);
        ASSERT_NE(box, nullptr) << id;
        Click(box, on);
        Pump();
    }

    CTabEqualizer* m_page = nullptr;
    Project::CStroke* m_stroke = nullptr;
    Project::CStroke* m_other = nullptr;
};

TEST_F(EqualizerPage, EveryControlSetsItsParameterAndTheRenderChainRunsExactlyThoseFilters)
{
    EXPECT_NE(m_page->GetTopPanel(), nullptr);
    // Bands and cuts that are switched off have no element at all, rather than a flat one; the
    // count after each switch relies on that.
    EXPECT_TRUE(Chain().GetCount() == 0);
    // The zone's bands, cuts and the instrument's bands, each through its controls.
    TypeInto("ID_SPIN_ZONEEQ_BAND1_FREQ", "1000");
    TypeInto("ID_SPIN_ZONEEQ_BAND1_GAIN", "12");
    TypeInto("ID_SPIN_ZONEEQ_BAND1_Q", "2");
    Check("ID_CHECKBOX_ZONEEQ_BAND1_ENABLE", true);
    EXPECT_DOUBLE_EQ(1000, Zone().GetParam(ZP::kEqMidFreq0).GetNumber());
    EXPECT_DOUBLE_EQ(12, Zone().GetParam(ZP::kEqMidGain0).GetNumber());
    EXPECT_DOUBLE_EQ(2, Zone().GetParam(ZP::kEqMidQ0).GetNumber());
    ASSERT_EQ(1u, Chain().GetCount());
    EXPECT_TRUE(SameFilter(Peaking(Rate(), 1000, 12, 2), Chain().GetElement(0)));

    TypeInto("ID_SPIN_ZONEEQ_LOWCUT_FREQ", "200");
    Check("ID_CHECKBOX_ZONEEQ_LOWCUT_ENABLE", true);
    TypeInto("ID_SPIN_ZONEEQ_HICUT_FREQ", "8000");
    Check("ID_CHECKBOX_ZONEEQ_HICUT_ENABLE", true);
    TypeInto("ID_SPIN_ZONEEQ_BAND2_FREQ", "3000");
    TypeInto("ID_SPIN_ZONEEQ_BAND2_GAIN", "-6");
    Check("ID_CHECKBOX_ZONEEQ_BAND2_ENABLE", true);
    // Here the switch comes before the values, the reverse of the zone's bands, so the chain has
    // to follow edits of a band that already runs.
    Check("ID_CHECKBOX_DOCEQ_BAND1_ENABLE", true);
    TypeInto("ID_SPIN_DOCEQ_BAND1_FREQ", "400");
    TypeInto("ID_SPIN_DOCEQ_BAND1_GAIN", "4.5");
    StepUp("ID_SPIN_DOCEQ_BAND1_Q", 4); // 0.5 in steps of 0.25
    EXPECT_DOUBLE_EQ(4.5, Project().GetInstrumentParam(IP::kEqMidGain0).GetNumber());
    EXPECT_DOUBLE_EQ(1.5, Project().GetInstrumentParam(IP::kEqMidQ0).GetNumber());
    EXPECT_DOUBLE_EQ(400, Project().GetInstrumentParam(IP::kEqMidFreq0).GetNumber());

    // The chain in its order: low cut twice (24 dB), the bands, high cut twice, the global band.
    const double r = Rate();
    // Each cut of Q 0.5 is 6 dB down at its own frequency, so the pair is 12 dB down at 200 Hz.
    // The Q of band 2 was never typed, so it is read from the zone.
    const SBiquad expected[] = {Cut(r, 200, true),  Cut(r, 200, true),  Peaking(r, 1000, 12, 2),
                                Peaking(r, 3000, -6, Zone().GetParam(ZP::kEqMidQ1).GetNumber()),
                                Cut(r, 8000, false), Cut(r, 8000, false),
                                Peaking(r, 400, 4.5, 1.5)};
    // Fatal, because the loop below indexes the chain by the expected length and would run past
    // the end of a shorter one.
    ASSERT_EQ(std::size(expected), Chain().GetCount());
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(SameFilter(expected[i], Chain().GetElement(i))) << "element " << i;

    // The page draws that chain: the response of the formulas at every frequency...
    CEqResponseGraph* graph = m_page->GetResponseGraph();
    ASSERT_NE(graph, nullptr);
    for (double f : {50.0, 200.0, 400.0, 1000.0, 3000.0, 8000.0, 12000.0}) {
        // Filters in a row multiply their gains, so their decibels add up.
        double sum = 0;
        for (const SBiquad& filter : expected)
            sum += MagnitudeDb(filter, r, f);
        EXPECT_NEAR(sum, graph->ResponseDbAt(f), 0.01) << f << " Hz";
    }
    // ...and the pixels of the curve lie where the response puts them.
    const wxSize size(600, 200);
    wxBitmap bitmap(size);
    {
        // The inner block ends the drawing context, which releases the bitmap; it must not be
        // selected into a context while it is converted to an image.
        wxMemoryDC dc(bitmap);
        graph->Draw(dc, size);
    }
    const wxImage image = bitmap.ConvertToImage();
    const wxRect area = graph->PlotArea(size);
    const double top = graph->GetTopFrequency();
    EXPECT_NEAR(r / 2, top, 1);
    for (double f : {100.0, 1000.0, 3000.0, 10000.0}) {
        const int x = graph->XOf(f, area.width);
        // The height is taken at the frequency of the whole pixel column, not at f itself:
        // rounding to a column shifts the frequency a little, and on a steep slope that could move
        // the curve by a pixel. Both coordinates count from the plot area, hence the offsets
        // below.
        const int y = graph->YOf(graph->ResponseDbAt(graph->FrequencyAt(x, area.width)), area.height);
        const wxColour curve = CEqResponseGraph::CurveColour();
        EXPECT_EQ(curve.Red(), image.GetRed(area.x + x, area.y + y)) << f << " Hz";
        EXPECT_EQ(curve.Green(), image.GetGreen(area.x + x, area.y + y)) << f << " Hz";
    }
}

TEST_F(EqualizerPage, ABandSwitchedOnIsHeardAtTheSoundCardAsTheGraphDrawsIt)
{
    ASSERT_NE(Player(), nullptr);
    View().Play(false, 0);
    ASSERT_TRUE(View().GetAudioHandler()->IsPlaying());
    // The level before any change, which the later one is measured against; it has to be taken
    // before the first value is typed.
    const std::vector<int16_t> flat = PumpAudio(40);
    TypeInto("ID_SPIN_ZONEEQ_BAND1_FREQ", "1000");
    TypeInto("ID_SPIN_ZONEEQ_BAND1_GAIN", "12");
    Check("ID_CHECKBOX_ZONEEQ_BAND1_ENABLE", true);
    // The change cross-fades in; the fader's timer starts the waiting one
    // (each change of the three is a new sound), which the test runs.
    for (int step = 0; step < 3; ++step) {
        // One round for each of the three changes: audio runs through the fade, then its end is
        // signalled so that the next waiting sound can start.
        PumpAudio(20);
        Player()->GetFader().OnFadeDone();
    }
    const std::vector<int16_t> lifted = PumpAudio(40);
    View().Stop();
    // After the cross-fade, the 1 kHz tone plays 12 dB louder: the gain drawn at 1 kHz.
    const double heardDb = 20 * std::log10(Rms(lifted, lifted.size() / 2) / Rms(flat, flat.size() / 2));
    EXPECT_NEAR(12.0, heardDb, 0.3);
    EXPECT_NEAR(m_page->GetResponseGraph()->ResponseDbAt(1000), heardDb, 0.3);
}

TEST_F(EqualizerPage, ABandsSwitchEnablesItsControlsAndStaysUsableItself)
{
    auto* gain = Control<wxWindow>(m_page, "ID_SPIN_ZONEEQ_BAND2_GAIN");
    auto* freq = Control<wxWindow>(m_page, "ID_SPIN_ZONEEQ_BAND2_FREQ");
    auto* q = Control<wxWindow>(m_page, "ID_SPIN_ZONEEQ_BAND2_Q");
    auto* box = Control<wxCheckBox>(m_page, "ID_CHECKBOX_ZONEEQ_BAND2_ENABLE");
    ASSERT_TRUE(gain && freq && q && box);
    // On first and then off, so both directions are seen. The switch itself must stay usable when
    // off, or the band could not be switched on again.
    for (bool on : {true, false}) {
        Check("ID_CHECKBOX_ZONEEQ_BAND2_ENABLE", on);
        EXPECT_EQ(on, Zone().GetParam(ZP::kEqMidEnable1).AsBool());
        EXPECT_EQ(on, Usable(gain));
        EXPECT_EQ(on, Usable(freq));
        EXPECT_EQ(on, Usable(q));
        EXPECT_TRUE(Usable(box));
    }
    // The global band the same, by the instrument's switch.
    Check("ID_CHECKBOX_DOCEQ_BAND2_ENABLE", true);
    EXPECT_TRUE(Usable(Control<wxWindow>(m_page, "ID_SPIN_DOCEQ_BAND2_GAIN")));
    Check("ID_CHECKBOX_DOCEQ_BAND2_ENABLE", false);
    EXPECT_FALSE(Usable(Control<wxWindow>(m_page, "ID_SPIN_DOCEQ_BAND2_GAIN")));
}

TEST_F(EqualizerPage, ControlsKeepTheirRanges)
{
    struct SCase {
        const char* id;
        const char* typed;
        int param;
        double stored;
    };
    // The cases share one zone and are not reset between them: the second gain starts from the -24
    // the first one stored. Values out of range mostly move to the nearest limit, such as 30 to 24
    // or 10 to 25. The bands stay off throughout, and their values are stored all the same.
    const SCase cases[] = {
        {"ID_SPIN_ZONEEQ_BAND1_GAIN", "-24", ZP::kEqMidGain0, -24},
        {"ID_SPIN_ZONEEQ_BAND1_GAIN", "30", ZP::kEqMidGain0, 24},
        {"ID_SPIN_ZONEEQ_HICUT_FREQ", "1000", ZP::kEqHiCutFreq, 2000},
        {"ID_SPIN_ZONEEQ_LOWCUT_FREQ", "5000", ZP::kEqLowCutFreq, 1000},
        {"ID_SPIN_ZONEEQ_BAND3_FREQ", "10", ZP::kEqMidFreq2, 25},
        {"ID_SPIN_ZONEEQ_BAND1_Q", "0", ZP::kEqMidQ0, 0.5}, // below the range: refused
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.typed);
        TypeInto(c.id, c.typed);
        EXPECT_DOUBLE_EQ(c.stored, Zone().GetParam(c.param).GetNumber());
    }
}

TEST_F(EqualizerPage, ApplyOnAllCopiesOneBandToTheOtherEnabledZonesInOneChange)
{
    Project::CStroke* third = AddStroke("c.wav", 44100, 1, Sine(4410, 1, 44100, 300, 0.1), 72);
    Project::CZone& disabled = *Project().GetZoneOfStroke(third->GetGlobalId());
    // A disabled zone shows that the copy passes over it: its band stays off and its frequency
    // stays at 1000 instead of taking the 2500.
    Project().SetZoneEnabled(&disabled, false, false);
    // The stroke just added is not the one to edit, so the focus goes back before anything is
    // typed.
    Project().FocusStroke(m_stroke->GetGlobalId(), false);
    Pump();
    TypeInto("ID_SPIN_ZONEEQ_BAND1_FREQ", "2500");
    TypeInto("ID_SPIN_ZONEEQ_BAND1_GAIN", "-9");
    Check("ID_CHECKBOX_ZONEEQ_BAND1_ENABLE", true);
    Check("ID_CHECKBOX_ZONEEQ_LOWCUT_ENABLE", true);
    {
        Project::CSyncScope scope(&Project());
        // This value comes from the project rather than from typing, and the copy has to carry it
        // along with the band's other parameters.
        Project().SetZoneParam(&Zone(), ZP::kEqMidVarGainAtcTime0, Project::ParamValue::Double(0.3));
    }
    Pump();
    m_log.reports.clear();
    // Created after the edits above are pumped, so it counts the button's change alone. Seven
    // parameters are compared below, yet a single sync is expected.
    CSyncCounter counter(Project());
    Press(Control<wxButton>(m_page, "ID_BUTTON_APPLY_ZONE_BAND1_ON_ALL"));
    Pump();
    for (int id : {ZP::kEqMidGain0, ZP::kEqMidFreq0, ZP::kEqMidQ0, ZP::kEqMidEnable0, ZP::kEqMidVarGainEn0,
                   ZP::kEqMidVarGainAtcTime0, ZP::kEqMidVarGainDcyTime0})
        EXPECT_EQ(Zone().GetParam(id), OtherZone().GetParam(id)) << id;
    EXPECT_FALSE(OtherZone().GetParam(ZP::kEqLowCutEnable).AsBool()); // the low cut stays
    EXPECT_FALSE(disabled.GetParam(ZP::kEqMidEnable0).AsBool());
    EXPECT_DOUBLE_EQ(1000, disabled.GetParam(ZP::kEqMidFreq0).GetNumber());
    EXPECT_EQ(1, counter.syncs);
    EXPECT_TRUE(m_log.HasText("Applying Zone EQ  to all samples..."));
    EXPECT_TRUE(m_log.HasText("Apply all completed."));
}

TEST_F(EqualizerPage, TheTimeButtonsStepWithinASecondAndTheTextShowsMilliseconds)
{
    struct SCase {
        const char* button;
        bool up;
        double from;
        double to;
    };
    // The results fit steps of 0.05 for the transport button and 0.005 for the other: 0.98 + 0.05
    // would be 1.03 and stops at 1, 0.002 - 0.005 would be negative and stops at 0. The last case
    // must end at 0.25, since the text checked after the loop shows it.
    const SCase cases[] = {
        {"ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK_TRANSPORT", true, 0.98, 1.0},
        {"ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK", false, 0.002, 0.0},
        {"ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK", true, 0.245, 0.25},
        {"ID_SPINBUTTON_ZONEEQ_BAND1_VARGAIN_ATTACK_TRANSPORT", false, 0.3, 0.25},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.button);
        {
            Project::CSyncScope scope(&Project());
            Project().SetZoneParam(&Zone(), ZP::kEqMidVarGainAtcTime0, Project::ParamValue::Double(c.from));
        }
        Pump();
        Spin(Control<wxSpinButton>(m_page, c.button), c.up);
        Pump();
        // Decimal steps such as 0.005 have no exact binary form, so the comparison leaves room for
        // rounding.
        EXPECT_NEAR(c.to, Zone().GetParam(ZP::kEqMidVarGainAtcTime0).GetNumber(), 1e-12);
    }
    EXPECT_EQ("250ms", Control<wxTextCtrl>(m_page, "ID_TEXTCTRL_ZONEEQ_BAND1_VARGAIN_ATTACK")->GetValue());
}

TEST_F(EqualizerPage, WithoutAFocusEveryEqualiserControlIsDisabledAndNothingChanges)
{
    // Switched on while there is still a focus, so that the band's controls found disabled below
    // are so for want of a focus and not because the band is off.
    Check("ID_CHECKBOX_ZONEEQ_BAND3_ENABLE", true);
    Project().ClearFocus();
    Pump();
    // The instrument's controls are in the list too: they need a focused stroke like the zone's,
    // although their values belong to the whole project.
    for (const char* id : {"ID_SPIN_ZONEEQ_LOWCUT_FREQ", "ID_CHECKBOX_ZONEEQ_LOWCUT_ENABLE", "ID_SPIN_ZONEEQ_BAND3_GAIN",
                           "ID_SPIN_ZONEEQ_BAND3_FREQ", "ID_CHECKBOX_ZONEEQ_BAND3_ENABLE", "ID_SPIN_ZONEEQ_BAND3_Q",
                           "ID_CHECKBOX_ZONEEQ_HICUT_ENABLE", "ID_CHECKBOX_DOCEQ_LOWCUT_ENABLE",
                           "ID_SPIN_DOCEQ_BAND1_GAIN", "ID_CHECKBOX_DOCEQ_BAND2_ENABLE"})
        EXPECT_FALSE(Usable(Control<wxWindow>(m_page, id))) << id;
    EXPECT_EQ("Frequency: - Hz", Control<wxStaticText>(m_page, "ID_STATIC_TEXT_STROKE_FREQ")->GetLabel());
    // "Apply On All" shows its first text and stops.
    m_log.reports.clear();
    // The texts are read without pumping, so they have to be reported while the click is handled.
    // The single 0 among the percents shows that the run went no further than its first report.
    Press(Control<wxButton>(m_page, "ID_BUTTON_APPLY_ZONE_BAND1_ON_ALL"));
    EXPECT_TRUE(m_log.HasText("Applying Zone EQ  to all samples..."));
    EXPECT_FALSE(m_log.HasText("Apply all completed."));
    EXPECT_EQ(std::vector<int>{0}, m_log.Percents());
    // The hidden groups exist and stay hidden.
    for (const char* id : {"ID_PANEL_STROKE_FREQ", "ID_PANEL_STEREO_IMAGING", "ID_PANEL_EQ_BAND1_TIME"})
        EXPECT_FALSE(Control<wxWindow>(m_page, id)->IsShown()) << id;
}

} // namespace
} // namespace TabTest
