/*
 * Filters a stroke's resampled frames through a chain of elements that is rebuilt when the values,
 * flags or output rate behind it change. ReadParams gathers the values and rebuilds only if they
 * differ from those in use; ApplyRenderSettings watches the rate and the flags. Both let the
 * source stage go first, because the rate and the frame positions come from it. Compute copies
 * frames from the source and filters them in place, carrying filter state from one call to the
 * next, so frames have to pass through the chain in order.
 */
#include "audio/vector_equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

using namespace Project;

// Clones the elements instead of sharing them, so that running one chain does not disturb the
// filter state of the other.
CElementChain::CElementChain(const CElementChain& other) : m_rate(other.m_rate)
{
    for (const auto& e : other.m_elements)
        m_elements.push_back(e->Clone());
}

void CElementChain::ResetState()
{
    for (auto& e : m_elements)
        e->ResetState();
}

// Runs one element over the whole block before the next one starts. Frames are interleaved pairs:
// with first 100 and count 3, frames 100, 101 and 102 start at frames[0], frames[2] and frames[4].
void CElementChain::Process(int first, float* frames, int count)
{
    for (auto& e : m_elements) {
        float* f = frames;
        for (int i = 0; i < count; ++i, f += 2)
            e->Process(first + i, f);
    }
}

// Elements that are not biquads count as gain 1. Two filters of magnitude 0.5 multiply to 0.25,
// about -12 dB; the floor of 1e-12 makes -240 dB the lowest answer.
double CElementChain::ResponseDb(double frequency) const
{
    double magnitude = 1.0;
    for (const auto& e : m_elements)
        if (const auto* filter = dynamic_cast<const CBiquadBase*>(e.get()))
            magnitude *= filter->MagnitudeAt(frequency);
    // A filter that shuts the frequency out entirely reads as very low, not as minus infinity.
    return 20.0 * std::log10(std::max(magnitude, 1e-12));
}

namespace {

bool On(const ParamValue& v)
{
    return v.GetNumber() > 0;
}

} // namespace

bool IsAnyEqualizerEnabled(const CZone& zone, const CInstrument& instrument)
{
    static const int kZoneFlags[] = {
        ZoneParam::kImagingEnable,    ZoneParam::kEqLowCutEnable,  ZoneParam::kEqMidEnable0,
        ZoneParam::kEqMidEnable1,     ZoneParam::kEqHiCutEnable,   ZoneParam::kEqMidDynGainEn0,
        ZoneParam::kEqMidDynGainEn1,  ZoneParam::kEqMidDynGainEn2, ZoneParam::kEqMidVarGainEn0,
        ZoneParam::kEqMidVarGainEn1,  ZoneParam::kEqMidVarGainEn2, ZoneParam::kEqDynLPEnable,
        ZoneParam::kEqTrackingEnable, ZoneParam::kEqMidEnable2,
    };
    for (int id : kZoneFlags)
        if (On(zone.GetParam(id)))
            return true;
    // Relies on the band enable ids being consecutive.
    for (int id = ZoneParam::kEqTrackingBand1Enable; id <= ZoneParam::kEqTrackingBand10Enable; ++id)
        if (On(zone.GetParam(id)))
            return true;
    return On(instrument.GetParam(InstrumentParam::kEqLowCutEnable)) ||
           On(instrument.GetParam(InstrumentParam::kEqMidEnable0)) ||
           On(instrument.GetParam(InstrumentParam::kEqMidEnable1));
}

// The order of the Add calls is the order of processing: the zone's imaging, low cut, bands and
// high cut, then the instrument's filters.
void CElementChain::AddElements(const std::vector<double>& zone, const std::vector<double>& inst)
{
    // An id past the end of the table reads as 0, so an empty vector leaves all its filters off.
    auto z = [&zone](int id) { return static_cast<size_t>(id) < zone.size() ? zone[id] : 0.0; };
    auto in = [&inst](int id) { return static_cast<size_t>(id) < inst.size() ? inst[id] : 0.0; };
    const double rate = m_rate;
    if (z(ZoneParam::kImagingEnable) != 0)
        Add(std::make_unique<CStereoImaging>(z(ZoneParam::kImagingL), z(ZoneParam::kImagingR2L),
                                             z(ZoneParam::kImagingL2R), z(ZoneParam::kImagingR)));
    if (z(ZoneParam::kEqLowCutEnable) != 0) {
        // The same filter twice in series doubles its attenuation in dB: where one gives -3 dB,
        // the pair gives -6 dB. The instrument's low cut below is a single one.
        Add(std::make_unique<CLowCut>(rate, z(ZoneParam::kEqLowCutFreq)));
        Add(std::make_unique<CLowCut>(rate, z(ZoneParam::kEqLowCutFreq)));
    }
    // Holds parameter ids, not values; z looks the values up.
    struct SBand {
        int enable, varGain, freq, gain, q, attack, decay;
    };
    static const SBand kBands[3] = {
        {ZoneParam::kEqMidEnable0, ZoneParam::kEqMidVarGainEn0, ZoneParam::kEqMidFreq0,
         ZoneParam::kEqMidGain0, ZoneParam::kEqMidQ0, ZoneParam::kEqMidVarGainAtcTime0,
         ZoneParam::kEqMidVarGainDcyTime0},
        {ZoneParam::kEqMidEnable1, ZoneParam::kEqMidVarGainEn1, ZoneParam::kEqMidFreq1,
         ZoneParam::kEqMidGain1, ZoneParam::kEqMidQ1, ZoneParam::kEqMidVarGainAtcTime1,
         ZoneParam::kEqMidVarGainDcyTime1},
        {ZoneParam::kEqMidEnable2, ZoneParam::kEqMidVarGainEn2, ZoneParam::kEqMidFreq2,
         ZoneParam::kEqMidGain2, ZoneParam::kEqMidQ2, ZoneParam::kEqMidVarGainAtcTime2,
         ZoneParam::kEqMidVarGainDcyTime2},
    };
    for (const SBand& b : kBands) {
        if (z(b.enable) == 0)
            continue;
        // Attack and decay count only for the time-varying band; the fixed one ignores them.
        if (z(b.varGain) != 0)
            Add(std::make_unique<CBandTimeVaryingGain>(rate, z(b.freq), z(b.gain), z(b.q), z(b.attack),
                                                       z(b.decay)));
        else
            Add(std::make_unique<CBand>(rate, z(b.freq), z(b.gain), z(b.q)));
    }
    if (z(ZoneParam::kEqHiCutEnable) != 0) {
        Add(std::make_unique<CLowpass>(rate, z(ZoneParam::kEqHiCutFreq)));
        Add(std::make_unique<CLowpass>(rate, z(ZoneParam::kEqHiCutFreq)));
    }
    if (in(InstrumentParam::kEqLowCutEnable) != 0)
        Add(std::make_unique<CLowCut>(rate, in(InstrumentParam::kEqLowCutFreq)));
    if (in(InstrumentParam::kEqMidEnable0) != 0)
        Add(std::make_unique<CBand>(rate, in(InstrumentParam::kEqMidFreq0), in(InstrumentParam::kEqMidGain0),
                                    in(InstrumentParam::kEqMidQ0)));
    if (in(InstrumentParam::kEqMidEnable1) != 0)
        Add(std::make_unique<CBand>(rate, in(InstrumentParam::kEqMidFreq1), in(InstrumentParam::kEqMidGain1),
                                    in(InstrumentParam::kEqMidQ1)));
}

// ---------------------------------------------------------------------------

const int CVectorEqualizer::kFirstZoneValue = ZoneParam::kImagingEnable;
// Both ends of each id range are inclusive. A parameter that AddElements reads has to lie within
// its range, or a change to it alone would leave the old chain in place.
const int CVectorEqualizer::kLastZoneValue = ZoneParam::kEqTrackingBand10Enable;
const int CVectorEqualizer::kFirstInstrumentValue = InstrumentParam::kEqLowCutFreq;
const int CVectorEqualizer::kLastInstrumentValue = InstrumentParam::kEqMidEnable1;

CVectorEqualizer::CVectorEqualizer(CVectorBase* resampler, const char* owner)
    : CVectorBase(kCacheContinue2, owner)
{
    SetSource(resampler);
}

// The chain is cloned, so each copy has filter state of its own. The base copy keeps the source
// pointer: the new stage reads from the same resampler until SetSource gives it another.
CVectorEqualizer::CVectorEqualizer(const CVectorEqualizer& other)
    : CVectorBase(other), m_settings(other.m_settings),
      m_chain(other.m_chain ? std::make_unique<CElementChain>(*other.m_chain) : nullptr),
      m_chainAlways(other.m_chainAlways), m_active(other.m_active), m_anyEnabled(other.m_anyEnabled),
      m_zoneValues(other.m_zoneValues), m_instrumentValues(other.m_instrumentValues), m_home(other.m_home)
{
}

// Derives both flags from the settings and m_anyEnabled, so it has to run after either changes.
// With noEqualizer set and skipDcRemover 0, the chain runs with the start-DC remover alone.
void CVectorEqualizer::UpdateFlags()
{
    m_chainAlways = m_settings.skipDcRemover == 0;
    m_active = m_anyEnabled && m_settings.noEqualizer == 0;
}

int CVectorEqualizer::ApplyRenderSettings(const SRenderSettings& settings)
{
    const int r = m_source ? m_source->ApplyRenderSettings(settings) : 0;
    // Coefficients belong to one rate: a chain made for another output rate is made again.
    const bool rateChanged = m_chain && m_chain->GetRate() != GetOutputRate();
    // Nothing this stage depends on has changed: chain and cached frames stay, and the source's
    // result is passed on.
    if (r != 1 && !rateChanged && settings.noEqualizer == m_settings.noEqualizer &&
        settings.skipDcRemover == m_settings.skipDcRemover)
        return r;
    // The order matters: UpdateFlags reads m_settings, and BuildChain reads the flags.
    m_settings = settings;
    UpdateFlags();
    // The elements follow the new rate and the new flags at once (a start-DC
    // remover or equaliser switched on here must not wait for a project change).
    if (m_chain)
        BuildChain();
    // BuildChain empties the caches too; this call also covers a stage for which ReadParams has
    // not built a chain yet.
    Reset();
    return 1;
}

int CVectorEqualizer::ReadParams(const CProject& project, const CSyncDescriptor& changes, int strokeId)
{
    const int r = m_source ? m_source->ReadParams(project, changes, strokeId) : 0;
    // The change list can spare the work only if the source is unchanged and a chain exists; the
    // first call always builds one.
    if (r != 1 && m_chain) {
        bool relevant = changes.IsStrokeParamChanged(StrokeParam::kStart);
        for (int id = kFirstZoneValue; !relevant && id <= kLastZoneValue; ++id)
            relevant = changes.IsZoneParamChanged(id);
        for (int id = kFirstInstrumentValue; !relevant && id <= kLastInstrumentValue; ++id)
            relevant = changes.IsInstrumentParamChanged(id);
        if (!relevant)
            return r;
    }
    SChainInputs inputs = ReadInputs(project, strokeId);
    // A change that leaves every value the chain is built from as it was (a
    // refresh of everything, a value set to what it held) keeps the frames.
    if (r != 1 && m_chain && SameChain(inputs))
        return r;
    Rebuild(inputs);
    return 1;
}

// The output rate is not compared here; ApplyRenderSettings watches it.
bool CVectorEqualizer::SameChain(const SChainInputs& inputs) const
{
    auto same = [](const std::vector<double>& a, const std::vector<double>& b, int first, int last) {
        for (int id = first; id <= last; ++id) {
            const auto i = static_cast<size_t>(id);
            // A missing index or a NaN counts as different, which costs a rebuild but never keeps
            // an outdated chain.
            if (i >= a.size() || i >= b.size() || !(a[i] == b[i]))
                return false;
        }
        return true;
    };
    return inputs.anyEnabled == m_anyEnabled && inputs.home == m_home &&
           same(inputs.zoneValues, m_zoneValues, kFirstZoneValue, kLastZoneValue) &&
           same(inputs.instrumentValues, m_instrumentValues, kFirstInstrumentValue, kLastInstrumentValue);
}

// Leaves the members alone, so that ReadParams can compare the new inputs with the old ones before
// Rebuild stores them.
CVectorEqualizer::SChainInputs CVectorEqualizer::ReadInputs(const CProject& project, int strokeId) const
{
    SChainInputs inputs;
    // What is heard and encoded follows the stroke's own zone, never the zone
    // that happens to have the focus.
    const CZone* zone = project.GetZoneOfStroke(strokeId);
    const CInstrument* instrument = project.GetInstrument();
    inputs.anyEnabled = zone && instrument && IsAnyEqualizerEnabled(*zone, *instrument);
    // Full tables of zeros: without a zone or an instrument, its filters read as off.
    inputs.zoneValues.assign(ZoneParam::kCount, 0.0);
    inputs.instrumentValues.assign(InstrumentParam::kCount, 0.0);
    if (zone)
        for (int id = 0; id < ZoneParam::kCount; ++id)
            inputs.zoneValues[id] = zone->GetParam(id).GetNumber();
    if (instrument)
        for (int id = 0; id < InstrumentParam::kCount; ++id)
            inputs.instrumentValues[id] = instrument->GetParam(id).GetNumber();
    const CStroke* stroke = project.GetStroke(strokeId);
    const bool active = inputs.anyEnabled && m_settings.noEqualizer == 0;
    // Home follows the stroke's begin only while the equaliser runs; otherwise it stays 0, the
    // home BuildChain uses in that case.
    if (active && stroke)
        inputs.home = ToFrame(stroke->GetParam(StrokeParam::kBegin).GetNumber());
    return inputs;
}

void CVectorEqualizer::Rebuild(const SChainInputs& inputs)
{
    m_anyEnabled = inputs.anyEnabled;
    UpdateFlags();
    m_zoneValues = inputs.zoneValues;
    m_instrumentValues = inputs.instrumentValues;
    m_home = inputs.home;
    BuildChain();
}

void CVectorEqualizer::BuildChain()
{
    m_chain = std::make_unique<CElementChain>(GetOutputRate());
    if (m_active)
        m_chain->AddElements(m_zoneValues, m_instrumentValues);
    // Added last, so it works on the equalised signal; with the equaliser off it is the only
    // element.
    if (m_chainAlways)
        m_chain->Add(std::make_unique<CStartDCRemover>());
    m_primary.SetHome(m_active ? m_home : 0);
    m_secondary.SetHome(m_active ? m_home : 0);
    // The cached frames went through the previous chain and must not be served as output of the
    // new one.
    Reset();
}

bool CVectorEqualizer::Reserve(const int range[2])
{
    // The base call below stands left of the ||, so this stage's caches grow even when the source
    // has already reported growth.
    bool grew = m_source ? m_source->Reserve(range) : false;
    return CVectorBase::Reserve(range) || grew;
}

void CVectorEqualizer::FillSecondary(const int range[2])
{
    // Partner frames are the frames the stroke plays there, filtered in
    // order by the one element chain: run through the chain out of order, the
    // filter state (and so the sound) would depend on what was read before.
    if (range[1] <= range[0] || m_secondary.Holds(range[0], range[1]))
        return;
    FillCache(m_primary, range);
    int c = 0;
    int d = 0;
    m_secondary.Plan(m_kind, range[0], range[1], c, d);
    // The secondary cache is planned for [c, d) before its frames are there. If the primary cannot
    // supply them, it is emptied so that unwritten frames are not taken for held ones.
    if (d > c && !m_primary.Holds(c, d)) {
        m_secondary.Reset();
        return;
    }
    if (d > c)
        std::memcpy(m_secondary.At(c), m_primary.At(c), sizeof(float) * 2 * static_cast<size_t>(d - c));
}

void CVectorEqualizer::Compute(CFrameCache& cache, int c, int d)
{
    const int range[2] = {c, d};
    m_source->Fill(range);
    // The source could not deliver the range: the frames become silence, and the early return
    // leaves the filter state as it was.
    if (!m_source->GetPrimary().Holds(c, d)) {
        std::fill(cache.At(c), cache.At(c) + 2 * static_cast<int64_t>(d - c), 0.0f);
        return;
    }
    // Filtering works in place, so it gets a copy; the source's cache keeps its unfiltered frames
    // for later requests.
    std::memcpy(cache.At(c), m_source->PrimaryFrame(c), sizeof(float) * 2 * static_cast<size_t>(d - c));
    if ((m_chainAlways || m_active) && m_chain) {
        // True when the block contains frame 0, where the filters start afresh. A block [0, 4096)
        // resets them; a following [4096, 8192) continues with the state that frame 4095 left
        // behind.
        if (c <= 0 && d >= 1)
            m_chain->ResetState();
        // Passes c as the first frame number, so that elements see positions in the stroke and not
        // in the block.
        m_chain->Process(c, cache.At(c), d - c);
    }
}

} // namespace VAudio
