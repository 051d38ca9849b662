// Typed parameter values, their descriptors and the parameter set that every
// model object keeps its values in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

namespace Project {

// Tag of a value. The numbers are part of the project file's vocabulary.
enum class ParamType : int32_t {
    kNone = 0,
    kBool = 1,
    kUInt8 = 2,
    kUInt16 = 3,
    kInt32 = 4,
    kUInt32 = 5,
    kFloat = 6,
    kDouble = 7,
    kInteger = 8,
    kString = 9,
};

// One value: every non-text value is held as a double (integers of every
// width are exact in it); a text value owns its own copy of the text.
class ParamValue {
public:
    ParamValue() = default;
    ParamValue(ParamType type, double number) : m_type(type), m_number(number) {}
    explicit ParamValue(const wxString& text);
    explicit ParamValue(const wchar_t* text);
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept = default;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept = default;
    ~ParamValue() = default;

    static ParamValue Bool(bool v) { return ParamValue(ParamType::kBool, v ? 1.0 : 0.0); }
    static ParamValue UInt8(unsigned v) { return ParamValue(ParamType::kUInt8, v); }
    static ParamValue UInt16(unsigned v) { return ParamValue(ParamType::kUInt16, v); }
    static ParamValue Int32(int32_t v) { return ParamValue(ParamType::kInt32, v); }
    static ParamValue UInt32(uint32_t v) { return ParamValue(ParamType::kUInt32, v); }
    static ParamValue Float(float v) { return ParamValue(ParamType::kFloat, v); }
    static ParamValue Double(double v) { return ParamValue(ParamType::kDouble, v); }

    ParamType GetType() const { return m_type; }
    double GetNumber() const { return m_number; }
    // The text of a text value; an empty text for every other value.
    const wxString& GetText() const;

    // Readers of the number. Integers are truncated toward zero and saturate
    // at the ends of the result type (a NaN reads as 0).
    bool AsBool() const { return m_number != 0.0; }
    int32_t AsInt() const;
    uint32_t AsUInt() const;
    int64_t AsInt64() const;
    double AsDouble() const { return m_number; }

    // Texts are compared when the left value is a text, else the numbers with
    // floating-point equality (NaN never equal, 0 == -0). Tags are not compared.
    bool operator==(const ParamValue& other) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }

private:
    ParamType m_type = ParamType::kNone;
    double m_number = 0.0;
    std::unique_ptr<wxString> m_text; // present only for ParamType::kString
};

// One parameter of a table.
struct ParamDescriptor {
    ParamDescriptor(int32_t id, const char* key, const ParamValue& minimum, const ParamValue& maximum,
                    const ParamValue& defaultValue, int32_t firstVersion, int32_t lastVersion);

    int32_t id;
    const char* key; // also the key in the project file
    ParamValue minimum;
    ParamValue maximum;
    ParamValue defaultValue; // its tag is the parameter's type
    int32_t firstVersion;
    int32_t lastVersion;
};

// A static table of descriptors, in slot order, with the slot of each id.
// Built once, never changed; every set of the table shares it.
class ParamTable {
public:
    ParamTable(const char* name, std::vector<ParamDescriptor> descriptors);
    const char* GetName() const { return m_name; }
    const ParamDescriptor* GetDescriptors() const { return m_descriptors.data(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_descriptors.size()); }
    // The slot of the descriptor with the id, or -1.
    int SlotOf(int id) const
    {
        if (id < 0 || id > m_largestId)
            return -1;
        const int slot = m_slotIndex[static_cast<size_t>(id)];
        if (slot < 0 || m_descriptors[static_cast<size_t>(slot)].id != id)
            return -1;
        return slot;
    }

private:
    const char* m_name;
    std::vector<ParamDescriptor> m_descriptors;
    std::vector<int32_t> m_slotIndex;
    int32_t m_largestId = 0;
};

enum class ParamSetResult : int32_t {
    kSet = 0,       // the value was stored
    kUnchanged = 1, // equal to the current value; nothing stored
    kInvalid = 2,   // unknown id, wrong tag or outside the range; nothing stored
};

// The shared fallbacks for unknown ids.
const ParamValue& EmptyParamValue();
const ParamDescriptor& UnknownParamDescriptor();

// The values of one object over a shared table, one per slot.
class ParamSet {
public:
    explicit ParamSet(const ParamTable& table);
    ParamSet(const ParamSet&) = default;
    ParamSet& operator=(const ParamSet&) = default;

    const char* GetName() const { return m_table->GetName(); }
    uint32_t GetCount() const { return m_table->GetCount(); }

    const ParamValue& Value(int id) const;
    const ParamDescriptor& Descriptor(int id) const;
    ParamSetResult Set(int id, const ParamValue& value);
    bool ExistsInVersion(int id, int version) const;
    // Appends, in ascending id order, every id whose value differs from the other set's.
    void Diff(const ParamSet& other, std::vector<int>& ids) const;

    // Slot access, for code that walks a table in file order.
    const ParamDescriptor& DescriptorAtSlot(uint32_t slot) const { return m_table->GetDescriptors()[slot]; }
    const ParamValue& ValueAtSlot(uint32_t slot) const { return m_values[slot]; }

private:
    int SlotOf(int id) const { return m_table->SlotOf(id); }
    const ParamDescriptor& At(int slot) const { return m_table->GetDescriptors()[slot]; }

    const ParamTable* m_table;
    std::vector<ParamValue> m_values;
};

} // namespace Project
