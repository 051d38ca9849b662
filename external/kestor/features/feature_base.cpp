/*
 * Holds what the features share: the percent arithmetic for jobs of several steps, the fallback
 * user interface and the table of feature makers. A job adds its steps first and then asks for
 * totals, because the first total fixes the shares until Reset. A question goes to the feature's
 * own interface, else to the installed default, else to one that answers like a closed window, so
 * callers need no null check.
 */
#include "kestor/features/feature_base.h"

#include "kestor/features/feature_ui.h"
#include "kestor/filemanager/prompt.h"

namespace Kestor::FileManager::Feature {

wxString MakeBackupArchiveName(const wxString& extension, const wxDateTime& date)
{
    return "Backup " + date.Format("%Y-%m-%d") + "." + extension;
}

// ---- step progress ----------------------------------------------------------------

void CStepProgress::Reset()
{
    m_count = 0;
    m_current = 0;
    m_computed = false;
    m_weights.fill(0);
    m_starts.fill(0.0);
    m_shares.fill(0.0);
}

void CStepProgress::AddStep(std::uint32_t weight)
{
    if (m_count >= STEPS)
        return; // callers never add more; a bound costs nothing
    m_weights[m_count++] = weight;
}

void CStepProgress::NextStep()
{
    // Stops at the last array index, not at the last added step; an index beyond the added steps
    // finds share and start 0.
    if (m_current + 1 < STEPS)
        ++m_current;
}

double CStepProgress::GetTotal(double percentInStep)
{
    if (!m_computed) {
        double sum = 0;
        for (std::uint32_t i = 0; i < m_count; ++i)
            sum += m_weights[i];
        for (std::uint32_t i = 0; i < m_count; ++i) {
            // Weights 1 and 3 give shares 25 and 75 and starts 0 and 25, so 50 percent of the
            // second step reads 62.5. If all weights are zero, every share is 0 and nothing is
            // divided by zero.
            m_shares[i] = sum > 0 ? m_weights[i] * (100.0 / sum) : 0.0;
            m_starts[i] = i == 0 ? 0.0 : m_starts[i - 1] + m_shares[i - 1];
        }
        m_computed = true;
    }
    return percentInStep / 100.0 * m_shares[m_current] + m_starts[m_current];
}

// ---- feature base -----------------------------------------------------------------

CFeatureBase::CFeatureBase(ICommandEx* command, IFeature* host)
    : m_command(command), m_host(host), m_steps(std::make_unique<CStepProgress>())
{
}

CFeatureBase::~CFeatureBase() = default;

IFeatureUI& CFeatureBase::GetUI() const
{
    return m_ui ? *m_ui : GetDefaultFeatureUI();
}

// ---- the default user interface ---------------------------------------------------

int ClosedAnswer(long style)
{
    return Kestor::FileManager::Util::ClosedAnswer(style);
}

namespace {

class CNoUI : public IFeatureUI {
public:
    int ShowMessage(const wxString&, const wxString&, long style) override { return ClosedAnswer(style); }
    bool ChooseFile(const SFileChoice&, wxString&) override { return false; }
    int ShowBackupContents(const wxString&, const wxString&) override { return wxID_CANCEL; }
    int ShowBundleDownload(const SBundleDownloadDialog&, SBundleDownloadChoice&) override { return wxID_CANCEL; }
};

CNoUI s_noUI;
IFeatureUI* s_defaultUI = nullptr;

// Indexed by bit position; slot 0 stays empty because bit 1 stands for no feature.
FeatureMaker s_makers[7] = {};

int SlotOf(std::int32_t bit)
{
    // Only an exact single bit matches: 16 gives slot 4, while 1, 6 or 128 give -1.
    for (int slot = 1; slot < 7; ++slot)
        if (bit == (1 << slot))
            return slot;
    return -1;
}

} // namespace

void SetDefaultFeatureUI(IFeatureUI* ui)
{
    s_defaultUI = ui;
}

IFeatureUI& GetDefaultFeatureUI()
{
    return s_defaultUI ? *s_defaultUI : s_noUI;
}

// ---- makers -----------------------------------------------------------------------

void RegisterFeatureMaker(std::int32_t bit, FeatureMaker maker)
{
    if (const int slot = SlotOf(bit); slot > 0)
        s_makers[slot] = maker;
}

FeatureMaker GetFeatureMaker(std::int32_t bit)
{
    const int slot = SlotOf(bit);
    return slot > 0 ? s_makers[slot] : nullptr;
}

} // namespace Kestor::FileManager::Feature
