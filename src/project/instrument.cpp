/*
 * Holds the values, notes and embedded blocks of an instrument and works out how loud each key
 * plays. SetParam stores a value and, when a macro anchor changed, has UpdateKeyGains refill the
 * table of key gains; GetKeyGain multiplies an entry of that table by the note's own gain and
 * limits the product. The modified mark and the modify date are gathered from the instrument, its
 * blocks and its notes.
 */
#include "project/instrument.h"

#include <algorithm>
#include <cmath>

#include "kestor/product/limits.h"
#include "project/model_limits.h"
#include "project/param_tables.h"

namespace Project {

namespace {

// The anchors lie 12 keys apart, and UpdateKeyGains relies on that spacing.
constexpr int kAnchorKeys[8] = {24, 36, 48, 60, 72, 84, 96, 108};

// The eight anchor ids must be consecutive; UpdateKeyGains also reaches them by adding 0 to 7 to
// the first.
bool IsMacroAnchor(int id)
{
    return id >= InstrumentParam::kMacroSpinCtrlVal0 && id <= InstrumentParam::kMacroSpinCtrlVal7;
}

} // namespace

CInstrument::CInstrument()
    : m_params(InstrumentParamTable()), m_program(std::make_unique<CEmbeddedProgram>()),
      m_style(std::make_unique<CEmbeddedStyle>()), m_preset(std::make_unique<CEmbeddedPreset>())
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    for (int key = limits.GetLowestKey(); key <= limits.GetHighestKey(); ++key)
        m_notes.push_back(std::make_unique<CNote>(key));
    std::fill(std::begin(m_keyGains), std::end(m_keyGains), 1.0);
}

// Blocks and notes are cloned, so the copy shares none of them with the source.
CInstrument::CInstrument(const CInstrument& other)
    : CModifiable(other), m_params(other.m_params),
      m_program(std::make_unique<CEmbeddedProgram>(*other.m_program)),
      m_style(std::make_unique<CEmbeddedStyle>(*other.m_style)),
      m_preset(std::make_unique<CEmbeddedPreset>(*other.m_preset))
{
    m_notes.reserve(other.m_notes.size());
    for (const auto& n : other.m_notes)
        m_notes.push_back(std::make_unique<CNote>(*n));
    std::copy(std::begin(other.m_keyGains), std::end(other.m_keyGains), std::begin(m_keyGains));
    // Comes last because it passes the cleared mark on to the blocks and notes, which must exist
    // by then.
    SetModified(false);
}

CInstrument::~CInstrument() = default;

int64_t CInstrument::GetModifyDate() const
{
    int64_t date = std::max({CModifiable::GetModifyDate(), m_program->GetModifyDate(),
                             m_style->GetModifyDate(), m_preset->GetModifyDate()});
    for (const auto& n : m_notes)
        date = std::max(date, n->GetModifyDate());
    return date;
}

bool CInstrument::IsModified() const
{
    if (m_program->IsModified() || m_style->IsModified() || m_preset->IsModified())
        return true;
    for (const auto& n : m_notes)
        if (n->IsModified())
            return true;
    return CModifiable::IsModified();
}

void CInstrument::SetModified(bool modified)
{
    CModifiable::SetModified(modified);
    m_program->SetModified(modified);
    m_style->SetModified(modified);
    m_preset->SetModified(modified);
    for (const auto& n : m_notes)
        n->SetModified(modified);
}

bool CInstrument::SetParam(int id, const ParamValue& value)
{
    if (m_params.Set(id, value) != ParamSetResult::kSet)
        return false;
    // The base version marks the instrument alone; the override would mark every block and note as
    // well.
    CModifiable::SetModified(true);
    if (IsMacroAnchor(id))
        UpdateKeyGains();
    return true;
}

// Takes ownership and sets no modified mark. A second note for the same key is accepted, but
// GetNote finds the earlier one.
CNote* CInstrument::AddNote(std::unique_ptr<CNote> note)
{
    if (!note)
        return nullptr;
    m_notes.push_back(std::move(note));
    return m_notes.back().get();
}

CNote* CInstrument::GetNote(int keyNumber) const
{
    if (keyNumber == 126)
        return m_notes.empty() ? nullptr : m_notes.front().get();
    for (const auto& n : m_notes)
        if (n->GetNo() == keyNumber)
            return n.get();
    return nullptr;
}

double CInstrument::GetKeyMacroGain(int keyNumber) const
{
    return keyNumber >= 0 && keyNumber < kKeyCount ? m_keyGains[keyNumber] : 1.0;
}

double CInstrument::GetKeyGain(int keyNumber) const
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    // A key without a note plays with the note gain unchanged.
    const CNote* note = GetNote(keyNumber);
    const double noteGain = note ? note->GetParam(NoteParam::kGain).GetNumber() : 1.0;
    const double gain = GetKeyMacroGain(keyNumber) * noteGain;
    if (gain > limits.GetMaxGainLinear())
        return limits.GetMaxGainLinear();
    if (gain < limits.GetMinGainLinear())
        return limits.GetMinGainLinear();
    return gain;
}

// Anchors written through GetStoredParams do not reach the key gains until this is called.
void CInstrument::UpdateKeyGains()
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    double levels[8];
    for (int i = 0; i < 8; ++i) {
        double anchor = m_params.Value(InstrumentParam::kMacroSpinCtrlVal0 + i).GetNumber();
        // The anchors accept any number; one of 0 or less has no level in dB
        // and is taken as the lowest gain the limits allow.
        if (!(anchor > 0.0))
            anchor = limits.GetMinGainLinear();
        levels[i] = 20.0 * std::log10(anchor);
    }
    double db[kKeyCount] = {};
    // Interpolates in dB between neighbouring anchors. With 1.0 at key 24 and 0.5 at key 36, key
    // 30 has j = 6 and gets half of -6.02 dB, a gain of about 0.71 and not 0.75. The loops end at
    // key 107, so the last anchor is set on its own.
    for (int i = 1; i <= 7; ++i)
        for (int j = 0; j < 12; ++j)
            db[kAnchorKeys[0] + 12 * (i - 1) + j] = (1.0 - j / 12.0) * levels[i - 1] + (j / 12.0) * levels[i];
    db[kAnchorKeys[7]] = levels[7];
    const int highest = std::min(limits.GetHighestKey(), kKeyCount - 1);
    // Keys beyond the outer anchors take the nearest anchor's level, copied outwards key by key.
    // Keys outside both the anchors and the limits stay at 0 dB, a gain of 1.0.
    for (int k = kAnchorKeys[7] + 1; k <= highest; ++k)
        db[k] = db[k - 1];
    const int lowest = std::max(limits.GetLowestKey(), 0);
    for (int k = kAnchorKeys[0] - 1; k >= lowest; --k)
        db[k] = db[k + 1];
    for (int k = 0; k < kKeyCount; ++k)
        m_keyGains[k] = std::pow(10.0, db[k] / 20.0);
}

} // namespace Project
