// The unit that flows from a project conversion into an encode run: one
// stroke's information and its sample stream. Input i belongs to layer i of
// the instrument's key map.
#pragma once

#include "kestor/codec/instrument.h"
#include "kestor/codec/smp_stream.h"

#include <memory>
#include <vector>

namespace Kestor::Codec::Util {

struct SStrokeInput {
    SStrokeInfo* info = nullptr;
    CSmpStream* stream = nullptr;
    bool owned = false; // the list deletes both when set
};

// An ordered list of stroke inputs that frees the owned ones.
class CStrokeInputList {
public:
    CStrokeInputList() = default;
    ~CStrokeInputList() { Clear(); }
    CStrokeInputList(const CStrokeInputList&) = delete;
    CStrokeInputList& operator=(const CStrokeInputList&) = delete;

    void Add(std::unique_ptr<SStrokeInfo> info, std::unique_ptr<CSmpStream> stream)
    {
        m_inputs.push_back({info.release(), stream.release(), true});
    }
    void AddBorrowed(SStrokeInfo* info, CSmpStream* stream) { m_inputs.push_back({info, stream, false}); }
    void Reserve(std::size_t n) { m_inputs.reserve(n); }
    void Clear()
    {
        for (SStrokeInput& input : m_inputs) {
            if (input.owned) {
                delete input.stream;
                delete input.info;
            }
        }
        m_inputs.clear();
    }
    std::size_t Size() const { return m_inputs.size(); }
    bool Empty() const { return m_inputs.empty(); }
    const SStrokeInput& operator[](std::size_t i) const { return m_inputs[i]; }
    auto begin() const { return m_inputs.begin(); }
    auto end() const { return m_inputs.end(); }

private:
    std::vector<SStrokeInput> m_inputs;
};

} // namespace Kestor::Codec::Util
