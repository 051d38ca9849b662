// Stream settings records and their storage in the user's configuration:
// the groups "/Audio/Common/" (rate, buffer size), "/Audio/In/" and
// "/Audio/Out/" (one set of keys per direction and index, e.g. Name_00).
// GUI thread only.
#pragma once

#include "kestor/audio/audio_types.h"

#include <wx/string.h>

#include <memory>
#include <vector>

class wxConfigBase;

namespace Kestor::Audio {

// One direction of a stream. The last five fields are the library's stream
// parameters.
struct SStreamParams {
    int output = 0; // 0 input, 1 output: selects the configuration group
    int device = kNoDevice;
    int channels = 1;
    unsigned long sampleFormat = kFormatInt16;
    double suggestedLatency = 0.1;
    void* hostApiSpecificStreamInfo = nullptr;

    // Loads the direction stored at `index`, resolving the stored device and
    // host API names against the present devices (no match: device -1).
    // `config` null: the application's configuration.
    void Load(int index, const wxConfigBase* config = nullptr);
    void Save(int index, wxConfigBase* config = nullptr) const;

    // "<no device>" when the device is -1 or not present.
    wxString GetDeviceName() const;
    // kNoHostApi when there is no device.
    int GetHostApi() const;
    // "---" when there is no device.
    wxString GetHostApiName() const;
    // The device's default high (or low) latency for this direction.
    void SetDefaultLatency(bool high);
};

class CStreamSpecBase {
public:
    virtual ~CStreamSpecBase() = default;
    // The rate and frames per buffer, in "/Audio/Common/".
    virtual void Load(const wxConfigBase* config = nullptr);
    virtual void Save(wxConfigBase* config = nullptr) const;

    double sampleRate = 44100.0;
    int framesPerBuffer = 0; // 0: the library chooses
};

// A single (input) direction at index 0.
class CStreamSpec : public CStreamSpecBase {
public:
    void Load(const wxConfigBase* config = nullptr) override;
    void Save(wxConfigBase* config = nullptr) const override;

    SStreamParams params;
};

class CStreamDuplexSpec : public CStreamSpecBase {
public:
    CStreamDuplexSpec() { out.output = 1; }
    // The base, then the input and the output, each at index 0.
    void Load(const wxConfigBase* config = nullptr) override;
    void Save(wxConfigBase* config = nullptr) const override;

    const SStreamParams& Params(int direction) const { return direction == kDirOutput ? out : in; }
    SStreamParams& Params(int direction) { return direction == kDirOutput ? out : in; }

    SStreamParams in;  // output flag 0
    SStreamParams out; // output flag 1
};

// The stored device choices: the list's rate applies to every item.
class CStreamDuplexSpecList : public CStreamSpecBase {
public:
    CStreamDuplexSpecList() = default;
    CStreamDuplexSpecList(const CStreamDuplexSpecList& other);
    CStreamDuplexSpecList& operator=(const CStreamDuplexSpecList& other);

    // Replaces the list with the stored one: one duplex item when "InCnt" and
    // "OutCnt" are both 1, else the input-only items followed by the
    // output-only items.
    void Load(const wxConfigBase* config = nullptr) override;
    // Writes the counts and every item's directions that have channels.
    void Save(wxConfigBase* config = nullptr) const override;

    void Add(const CStreamDuplexSpec& spec);
    void Clear();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CStreamDuplexSpec& Item(int index) { return *m_items.at(index); }
    const CStreamDuplexSpec& Item(int index) const { return *m_items.at(index); }

private:
    std::vector<std::unique_ptr<CStreamDuplexSpec>> m_items;
};

} // namespace Kestor::Audio
