// The one instrument of a project: name, identity, category and global
// equaliser values, the key map's gain and detune, eight macro gain anchors
// from which a gain for every key is derived, the per-key notes and the
// embedded preset, program and style.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/embedded_blocks.h"
#include "project/modifiable.h"
#include "project/note.h"
#include "project/param_value.h"

namespace Project {

class CInstrument : public CModifiable {
public:
    using NoteList = std::vector<std::unique_ptr<CNote>>;
    static constexpr int kKeyCount = 128;

    // Defaults, and one note for every key of the key-range limits.
    CInstrument();
    // A copy whose marks (its own, the embedded blocks' and the notes') are cleared.
    CInstrument(const CInstrument& other);
    CInstrument& operator=(const CInstrument&) = delete;
    ~CInstrument() override;

    int64_t GetModifyDate() const override;
    bool IsModified() const override;
    void SetModified(bool modified) override;

    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }
    // True when the value changed; a changed macro anchor recomputes the key gains.
    bool SetParam(int id, const ParamValue& value);
    bool ResetParam(int id) { return SetParam(id, m_params.Descriptor(id).defaultValue); }
    void Diff(const CInstrument& other, std::vector<int>& ids) const { m_params.Diff(other.m_params, ids); }

    const NoteList& GetNotes() const { return m_notes; }
    void ClearNotes() { m_notes.clear(); }
    // Appends a note (the file reader rebuilds the list this way).
    CNote* AddNote(std::unique_ptr<CNote> note);
    // Key 126 gives the first note; otherwise the first with that key; null when none.
    CNote* GetNote(int keyNumber) const;

    // The per-key macro gain (1.0 for a key outside 0 .. 127).
    double GetKeyMacroGain(int keyNumber) const;
    // The macro gain times the key's note gain, held within the gain limits.
    double GetKeyGain(int keyNumber) const;
    void UpdateKeyGains();

    CEmbeddedPreset& GetPreset() { return *m_preset; }
    const CEmbeddedPreset& GetPreset() const { return *m_preset; }
    CEmbeddedProgram& GetProgram() { return *m_program; }
    const CEmbeddedProgram& GetProgram() const { return *m_program; }
    CEmbeddedStyle& GetStyle() { return *m_style; }
    const CEmbeddedStyle& GetStyle() const { return *m_style; }

private:
    ParamSet m_params;
    NoteList m_notes;
    double m_keyGains[kKeyCount];
    std::unique_ptr<CEmbeddedProgram> m_program;
    std::unique_ptr<CEmbeddedStyle> m_style;
    std::unique_ptr<CEmbeddedPreset> m_preset;
};

} // namespace Project
