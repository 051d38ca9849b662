#include "project/zone.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kestor/product/limits.h"
#include "project/id_maps.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/stroke_editor.h"

namespace Project {

namespace {

// Makes the relative strengths of a zone's strokes distinct. In stroke order,
// a stroke that shares its value with a stroke of another global id takes the
// lowest higher value that no such stroke holds; when there is none up to
// 65535 it ends at 65535. (This is what raising the value by one and walking
// the zone again, until no other stroke holds it, comes to: that walk takes
// cubic time in the number of strokes, this one at most quadratic.) Hand
// edits are not looked at and the tops are not recomputed.
void MakeRelativeStrengthsDistinct(const CZone::StrokeList& strokes)
{
    constexpr int kHighest = 65535;
    const auto valueOf = [](const CStroke& s) { return s.GetParam(StrokeParam::kRelStrength).AsInt(); };
    const auto idValue = [](int id, int value) {
        return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32 |
                                    static_cast<uint32_t>(value));
    };
    // Strokes that hold each value; strokes of each global id; and, for ids
    // that several strokes share (a stroke never makes way for its own id),
    // those of them that hold each value.
    std::unordered_map<int, int> holders;
    std::unordered_map<int, int> idCounts;
    std::unordered_map<int64_t, int> sharedIdHolders;
    for (const auto& s : strokes) {
        ++holders[valueOf(*s)];
        ++idCounts[s->GetGlobalId()];
    }
    for (const auto& s : strokes)
        if (idCounts[s->GetGlobalId()] > 1)
            ++sharedIdHolders[idValue(s->GetGlobalId(), valueOf(*s))];

    for (const auto& s : strokes) {
        const int id = s->GetGlobalId();
        const bool sharedId = idCounts[id] > 1;
        const int current = valueOf(*s);
        const auto heldByOthers = [&](int value) {
            const auto all = holders.find(value);
            if (all == holders.end())
                return false;
            int own = value == current ? 1 : 0;
            if (sharedId) {
                const auto found = sharedIdHolders.find(idValue(id, value));
                own = found == sharedIdHolders.end() ? 0 : found->second;
            }
            return all->second > own;
        };
        int value = current;
        while (value < kHighest && heldByOthers(value))
            ++value;
        if (value == current)
            continue;
        CStrokeEditor editor(s.get());
        editor.SetParam(StrokeParam::kRelStrength, ParamValue::UInt16(static_cast<uint16_t>(value)));
        --holders[current];
        ++holders[value];
        if (sharedId) {
            --sharedIdHolders[idValue(id, current)];
            ++sharedIdHolders[idValue(id, value)];
        }
    }
}

} // namespace

CZone::CZone() : m_params(ZoneParamTable()) {}

CZone::CZone(int rootKey) : CZone()
{
    SetParam(ZoneParam::kRootKey, ParamValue::Int32(rootKey));
}

CZone::CZone(const CZone& other) : CModifiable(other), m_id(other.m_id), m_params(other.m_params)
{
    m_strokes.reserve(other.m_strokes.size());
    for (const auto& s : other.m_strokes)
        m_strokes.push_back(std::make_unique<CStroke>(*s));
}

CZone::~CZone() = default;

void CZone::SetId(int id)
{
    m_id = id;
    NoteIdChange();
}

int64_t CZone::GetModifyDate() const
{
    int64_t date = CModifiable::GetModifyDate();
    for (const auto& s : m_strokes)
        date = std::max(date, s->GetModifyDate());
    return date;
}

bool CZone::IsModified() const
{
    if (CModifiable::IsModified())
        return true;
    return std::any_of(m_strokes.begin(), m_strokes.end(), [](const auto& s) { return s->IsModified(); });
}

void CZone::SetModified(bool modified)
{
    CModifiable::SetModified(modified);
    for (const auto& s : m_strokes)
        s->CModifiable::SetModified(modified);
}

ParamSetResult CZone::SetParam(int id, const ParamValue& value)
{
    const ParamSetResult result = m_params.Set(id, value);
    if (result == ParamSetResult::kSet)
        SetModified(true);
    return result;
}

int CZone::GetRootKey() const
{
    return m_params.Value(ZoneParam::kRootKey).AsInt();
}

int CZone::GetEnabledStrokeCount() const
{
    return static_cast<int>(std::count_if(m_strokes.begin(), m_strokes.end(), [](const auto& s) {
        return s->GetParam(StrokeParam::kIsEnabled).AsBool();
    }));
}

CStroke* CZone::FindStroke(int globalId) const
{
    for (const auto& s : m_strokes)
        if (s->GetGlobalId() == globalId)
            return s.get();
    return nullptr;
}

CStroke* CZone::AddStrokeCopy(const CStroke& stroke)
{
    m_strokes.push_back(std::make_unique<CStroke>(stroke));
    NoteIdChange();
    CStroke* copy = m_strokes.back().get();
    copy->SetModified(true);
    SetModified(true);
    return copy;
}

CStroke* CZone::AdoptStroke(std::unique_ptr<CStroke> stroke)
{
    return AdoptStroke(std::move(stroke), m_strokes.size());
}

CStroke* CZone::AdoptStroke(std::unique_ptr<CStroke> stroke, size_t position)
{
    if (!stroke)
        return nullptr;
    position = std::min(position, m_strokes.size());
    CStroke* s = stroke.get();
    m_strokes.insert(m_strokes.begin() + static_cast<long>(position), std::move(stroke));
    NoteIdChange();
    return s;
}

std::unique_ptr<CStroke> CZone::ReleaseStroke(int globalId)
{
    for (auto it = m_strokes.begin(); it != m_strokes.end(); ++it) {
        if ((*it)->GetGlobalId() == globalId) {
            std::unique_ptr<CStroke> s = std::move(*it);
            m_strokes.erase(it);
            NoteIdChange();
            return s;
        }
    }
    return nullptr;
}

bool CZone::RemoveStroke(int globalId)
{
    return ReleaseStroke(globalId) != nullptr;
}

uint16_t CZone::ScaleStrength(int lowest, int highest, int strength)
{
    if (strength < lowest)
        return 0;
    if (strength > highest)
        return 32768;
    if (highest == lowest)
        return 1;
    // In 64 bits: the difference of two 32-bit strengths times 32766 does not fit 32.
    const int64_t scaled = (int64_t(strength) - lowest) * 32766 / (int64_t(highest) - lowest);
    return static_cast<uint16_t>(1 + scaled);
}

int CZone::GetBottomKey() const
{
    return std::clamp(m_params.Value(ZoneParam::kBtmNote).AsInt(), -kFarKey, kFarKey);
}
int CZone::GetTopKey() const
{
    return std::clamp(m_params.Value(ZoneParam::kTopNote).AsInt(), -kFarKey, kFarKey);
}
bool CZone::IsEnabled() const
{
    return m_params.Value(ZoneParam::kIsEnabled).AsBool();
}

int CZone::ClampBottomEdge(const CZone* lower, int value) const
{
    const int floor = lower ? lower->GetRootKey() + 1 : ModelLimits().GetLowestKey();
    if (value < floor)
        return floor;
    return std::min(value, GetRootKey());
}

int CZone::ClampTopEdge(const CZone* upper, int value) const
{
    const Kestor::Product::CLimits& limits = ModelLimits();
    const int root = GetRootKey();
    const int span = root + limits.GetDefaultZoneSpan();
    int ceiling;
    if (upper)
        ceiling = span < upper->GetRootKey() - 1 ? span : upper->GetRootKey() - 1;
    else
        ceiling = span < limits.GetHighestKey() ? span : limits.GetHighestKey();
    if (value < root)
        return root;
    return std::min(value, ceiling);
}

bool CZone::HigherRootKey(const CZone* a, const CZone* b)
{
    return a->GetRootKey() > b->GetRootKey();
}

void CZone::SortStrokes()
{
    NoteIdChange();
    std::stable_sort(m_strokes.begin(), m_strokes.end(), [](const auto& a, const auto& b) {
        return CStroke::LessByFileAndStart(a.get(), b.get());
    });

    // A stroke whose derived values end as they were has not changed, and
    // keeps its modified flag and date: sorting a sorted zone again (every
    // open and many edits do) takes values down to the scaled strengths and
    // back up to the distinct ones.
    struct SBefore {
        int relStrength;
        int relStrengthTop;
        bool modified;
        int64_t modifyDate;
    };
    std::vector<SBefore> before;
    before.reserve(m_strokes.size());
    for (const auto& s : m_strokes)
        before.push_back({s->GetParam(StrokeParam::kRelStrength).AsInt(),
                          s->GetParam(StrokeParam::kRelStrengthTop).AsInt(), s->IsModified(),
                          s->GetModifyDate()});

    int lowest = 16777215;
    int highest = -16777215;
    for (const auto& s : m_strokes) {
        const int strength = s->GetParam(StrokeParam::kStrength).AsInt();
        lowest = std::min(lowest, strength);
        highest = std::max(highest, strength);
    }

    uint16_t previous[3] = {32767, 32767, 32767};
    for (const auto& s : m_strokes) {
        CStrokeEditor editor(s.get());
        const uint16_t scaled = ScaleStrength(lowest, highest, s->GetParam(StrokeParam::kStrength).AsInt());
        if (s->GetParam(StrokeParam::kRelStrength).AsInt() != scaled &&
            !s->GetParam(StrokeParam::kRelStrengthEdited).AsBool())
            editor.SetParam(StrokeParam::kRelStrength, ParamValue::UInt16(scaled));
        const int type = s->GetParam(StrokeParam::kStrokeType).AsInt();
        if (type < 0 || type > 2)
            continue;
        const int r = s->GetParam(StrokeParam::kRelStrength).AsInt();
        const int q = previous[type];
        const uint16_t top = static_cast<uint16_t>(static_cast<int>(r + (q - r) * 0.5));
        if (s->GetParam(StrokeParam::kRelStrengthTop).AsInt() != top &&
            !s->GetParam(StrokeParam::kRelStrengthTopEdited).AsBool())
            editor.SetParam(StrokeParam::kRelStrengthTop, ParamValue::UInt16(top));
        previous[type] = static_cast<uint16_t>(r);
    }

    MakeRelativeStrengthsDistinct(m_strokes);

    for (size_t i = 0; i < m_strokes.size(); ++i) {
        CStroke& s = *m_strokes[i];
        if (s.GetParam(StrokeParam::kRelStrength).AsInt() == before[i].relStrength &&
            s.GetParam(StrokeParam::kRelStrengthTop).AsInt() == before[i].relStrengthTop) {
            s.SetModified(before[i].modified);
            s.SetModifyDate(before[i].modifyDate);
        }
    }
}

} // namespace Project
