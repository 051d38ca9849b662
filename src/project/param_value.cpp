/*
 * Holds typed values and checks them against a shared table of descriptors. A ParamTable turns an
 * id into a slot, and a ParamSet keeps one ParamValue for that slot, filled with the default when
 * the set is built. Writes pass through Set, which refuses unknown ids, wrong tags and numbers out
 * of range before it stores; reads with an unknown id end at shared fallback objects instead of
 * failing. A set keeps only a pointer to its table, so the table must outlive it.
 */
#include "project/param_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Project {

namespace {

// Saturates before the cast, since casting a double outside the range of T is undefined. For
// int64_t the largest value rounds up to 2^63 as a double, so the test has to be >= and not >.
// With int32_t, -2.7 gives -2 and 3e9 gives 2147483647; with uint32_t, -5 gives 0.
template <typename T> T Truncated(double number)
{
    // A NaN fails both range tests below and would reach the cast.
    if (std::isnan(number))
        return 0;
    const double t = std::trunc(number);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

ParamValue::ParamValue(const wxString& text)
    : m_type(ParamType::kString), m_text(std::make_unique<wxString>(text))
{
}

ParamValue::ParamValue(const wchar_t* text)
    : m_type(ParamType::kString), m_text(std::make_unique<wxString>(text ? text : L""))
{
}

ParamValue::ParamValue(const ParamValue& other) : m_type(other.m_type), m_number(other.m_number)
{
    if (other.m_type == ParamType::kString)
        m_text = std::make_unique<wxString>(other.GetText());
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_number = other.m_number;
    if (other.m_type == ParamType::kString)
        m_text = std::make_unique<wxString>(other.GetText());
    else
        m_text.reset();
    return *this;
}

// The shared empty text lets a reference be returned for a number, and for a text value whose text
// was moved away.
const wxString& ParamValue::GetText() const
{
    static const wxString empty;
    return m_text ? *m_text : empty;
}

int32_t ParamValue::AsInt() const
{
    return Truncated<int32_t>(m_number);
}
uint32_t ParamValue::AsUInt() const
{
    return Truncated<uint32_t>(m_number);
}
int64_t ParamValue::AsInt64() const
{
    return Truncated<int64_t>(m_number);
}

bool ParamValue::operator==(const ParamValue& other) const
{
    if (m_type == ParamType::kString) {
        const wxString& a = GetText();
        const wxString& b = other.GetText();
        return a.length() == b.length() && a.compare(b) == 0;
    }
    return m_number == other.m_number;
}

ParamDescriptor::ParamDescriptor(int32_t id_, const char* key_, const ParamValue& minimum_,
                                 const ParamValue& maximum_, const ParamValue& defaultValue_,
                                 int32_t firstVersion_, int32_t lastVersion_)
    : id(id_), key(key_), minimum(minimum_), maximum(maximum_), defaultValue(defaultValue_),
      firstVersion(firstVersion_), lastVersion(lastVersion_)
{
}

const ParamValue& EmptyParamValue()
{
    static const ParamValue empty;
    return empty;
}

const ParamDescriptor& UnknownParamDescriptor()
{
    static const ParamDescriptor unknown(0, "no_name", ParamValue::Int32(0), ParamValue::Int32(1),
                                         ParamValue::Int32(0), 10, 54);
    return unknown;
}

// Ids may have gaps: ids 2 and 5 give an index of six entries, with -1 in the four unused ones.
// When two descriptors share an id the later slot wins, and a negative id can be reached by slot
// only.
ParamTable::ParamTable(const char* name, std::vector<ParamDescriptor> descriptors)
    : m_name(name), m_descriptors(std::move(descriptors))
{
    for (const ParamDescriptor& d : m_descriptors)
        m_largestId = std::max(m_largestId, d.id);
    m_slotIndex.assign(static_cast<size_t>(m_largestId) + 1, -1);
    for (size_t slot = 0; slot < m_descriptors.size(); ++slot)
        if (m_descriptors[slot].id >= 0)
            m_slotIndex[static_cast<size_t>(m_descriptors[slot].id)] = static_cast<int32_t>(slot);
}

ParamSet::ParamSet(const ParamTable& table) : m_table(&table)
{
    const uint32_t count = table.GetCount();
    const ParamDescriptor* descriptors = table.GetDescriptors();
    m_values.reserve(count);
    for (uint32_t slot = 0; slot < count; ++slot)
        m_values.push_back(descriptors[slot].defaultValue);
}

const ParamValue& ParamSet::Value(int id) const
{
    const int slot = SlotOf(id);
    return slot < 0 ? EmptyParamValue() : m_values[static_cast<size_t>(slot)];
}

const ParamDescriptor& ParamSet::Descriptor(int id) const
{
    const int slot = SlotOf(id);
    return slot < 0 ? UnknownParamDescriptor() : At(slot);
}

ParamSetResult ParamSet::Set(int id, const ParamValue& value)
{
    const int slot = SlotOf(id);
    if (slot < 0)
        return ParamSetResult::kInvalid;
    const ParamDescriptor& d = At(slot);
    if (value.GetType() != d.defaultValue.GetType())
        return ParamSetResult::kInvalid;
    if (value.GetType() != ParamType::kString) {
        const double n = value.GetNumber();
        // Both ends are allowed. The negated form also refuses a NaN, which fails each comparison.
        if (!(d.minimum.GetNumber() <= n && n <= d.maximum.GetNumber()))
            return ParamSetResult::kInvalid;
    }
    ParamValue& current = m_values[static_cast<size_t>(slot)];
    // The tags are known to match here, so like is compared with like.
    if (current == value)
        return ParamSetResult::kUnchanged;
    current = value;
    return ParamSetResult::kSet;
}

bool ParamSet::ExistsInVersion(int id, int version) const
{
    const int slot = SlotOf(id);
    // An unknown id exists in no version; the range of UnknownParamDescriptor is not consulted.
    if (slot < 0)
        return false;
    return At(slot).firstVersion <= version && version <= At(slot).lastVersion;
}

void ParamSet::Diff(const ParamSet& other, std::vector<int>& ids) const
{
    for (int id = 0; id < static_cast<int>(GetCount()); ++id)
        if (Value(id) != other.Value(id))
            ids.push_back(id);
}

} // namespace Project
