// Third stage of a stroke's chain: runs the resampled frames through the
// filter elements built from the equaliser and stereo-imaging values of the
// stroke's zone and of the instrument. Its secondary cache serves the loop
// cross-fade of the fade stage.
#pragma once

#include <memory>
#include <vector>

#include "audio/filter_elements.h"
#include "audio/vector_base.h"

namespace Project {
class CZone;
class CInstrument;
} // namespace Project

namespace VAudio {

class CElementChain {
public:
    CElementChain() = default;
    explicit CElementChain(double rate) : m_rate(rate) {}
    CElementChain(const CElementChain& other);
    CElementChain& operator=(const CElementChain&) = delete;

    void Add(std::unique_ptr<CElement> element) { m_elements.push_back(std::move(element)); }
    double GetRate() const { return m_rate; }
    size_t GetCount() const { return m_elements.size(); }
    const CElement* GetElement(size_t i) const { return m_elements[i].get(); }
    void ResetState();
    // Every element in order over the frames, frame number first + index.
    void Process(int first, float* frames, int count);
    // The chain's gain at the frequency in dB: the product of its filters'
    // magnitudes (a time-varying band at its full gain); 0 dB without filters.
    double ResponseDb(double frequency) const;

    // Adds the elements of the zone's and the instrument's equaliser values
    // (zone values by zone parameter id, instrument values by instrument id).
    void AddElements(const std::vector<double>& zone, const std::vector<double>& instrument);

private:
    std::vector<std::unique_ptr<CElement>> m_elements;
    double m_rate = 0.0;
};

// Whether any equaliser or imaging value of the zone or the instrument is on.
bool IsAnyEqualizerEnabled(const Project::CZone& zone, const Project::CInstrument& instrument);

class CVectorEqualizer : public CVectorBase {
public:
    CVectorEqualizer(CVectorBase* resampler, const char* owner);
    CVectorEqualizer(const CVectorEqualizer& other);

    int ApplyRenderSettings(const SRenderSettings& settings) override;
    int ReadParams(const Project::CProject& project, const Project::CSyncDescriptor& changes,
                   int strokeId) override;
    bool Reserve(const int range[2]) override;
    // The cross-fade partner frames: the primary frames of the range, copied.
    void FillSecondary(const int range[2]) override;

    bool IsEqualizerActive() const { return m_active; }
    bool IsChainAlways() const { return m_chainAlways; }
    bool IsAnyEnabled() const { return m_anyEnabled; }
    const CElementChain* GetChain() const { return m_chain.get(); }

protected:
    void Compute(CFrameCache& cache, int c, int d) override;

private:
    // What the chain is built from, as the project holds it now.
    struct SChainInputs {
        bool anyEnabled = false;
        std::vector<double> zoneValues;
        std::vector<double> instrumentValues;
        int home = 0;
    };
    SChainInputs ReadInputs(const Project::CProject& project, int strokeId) const;
    // The chain would come out as it is: every equaliser value the same.
    bool SameChain(const SChainInputs& inputs) const;
    // The zone's and the instrument's equaliser values (parameter id ranges).
    static const int kFirstZoneValue;
    static const int kLastZoneValue;
    static const int kFirstInstrumentValue;
    static const int kLastInstrumentValue;
    void Rebuild(const SChainInputs& inputs);
    // Builds the chain from the stored values at the current output rate.
    void BuildChain();
    void UpdateFlags();

    SRenderSettings m_settings;
    std::unique_ptr<CElementChain> m_chain;
    bool m_chainAlways = false;
    bool m_active = false;
    bool m_anyEnabled = false;
    // The zone's and the instrument's values the chain was built from, so
    // that a new output rate gets elements of its own rate.
    std::vector<double> m_zoneValues;
    std::vector<double> m_instrumentValues;
    int m_home = 0;
};

} // namespace VAudio
