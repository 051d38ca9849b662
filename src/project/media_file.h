// One audio file used by the project: a small record of parameters (id,
// path, sample rate, enabled). Strokes refer to it by its id.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "project/modifiable.h"
#include "project/param_value.h"

namespace Project {

class CMediaFile : public CModifiable {
public:
    // Every parameter at its default (path "default", id and rate -1).
    CMediaFile();
    // Sets the path and reads the sample rate from the file.
    explicit CMediaFile(const wxString& fullPath);
    // Sets the path and the given rate; the file is not opened.
    CMediaFile(const wxString& fullPath, int sampleRate);
    CMediaFile(const CMediaFile& other) = default;
    CMediaFile& operator=(const CMediaFile&) = delete;

    int GetId() const;
    wxString GetFullName() const;
    // The last path element (either separator counts); "Name Unknown" for an empty path.
    wxString GetDisplayName() const;
    // The path before the last path element ("/" for a file at the root);
    // empty for a path of one element.
    wxString GetFolder() const;
    wxString GetSizeText() const { return "0 KB"; }
    // The rate in Hz; read from the file first while it is still unknown (-1).
    int GetSampleRate();
    const ParamValue& GetParam(int id) const { return m_params.Value(id); }
    const ParamSet& GetParams() const { return m_params; }
    // For the file readers, which store values as the file holds them: writes
    // through it mark nothing modified, record nothing and clamp nothing.
    ParamSet& GetStoredParams() { return m_params; }
    void Diff(const CMediaFile& other, std::vector<int>& ids) const { m_params.Diff(other.m_params, ids); }

    // Each marks the media file modified when a value changed.
    ParamSetResult SetParam(int id, const ParamValue& value);
    void SetFullName(const wxString& fullPath);
    // Marks the media file modified in any case.
    void SetId(int id);
    // Reads the rate from the file when it exists and can be read.
    void UpdateSampleRate();
    // The frames the file holds, read from its header; -1 when it does not
    // exist or cannot be read.
    int64_t ReadFrameCount() const;

private:
    ParamSet m_params;
};

} // namespace Project
