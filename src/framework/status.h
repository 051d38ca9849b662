// The status model behind the simple page's status line: it follows the
// application state events of the global progress sink, the project's syncs
// and the connected instrument, and derives one line (kind, text, percent,
// attention) from them by fixed rules.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

class CEventAppState;

namespace Project {
class CProject;
class CSyncDescriptor;
} // namespace Project

namespace Status {

struct CStatusLine {
    enum EKind { kBlank = 0, kNotice = 1, kDone = 2, kError = 3, kBusy = 4, kCancelled = 5 };

    int kind = kBlank;
    wxString text;
    int percent = 0;
    bool attention = false;

    bool operator==(const CStatusLine& other) const = default;
};

// A partition of the connected instrument as the status model reads it.
class IPartition {
public:
    virtual ~IPartition() = default;
    virtual wxString GetName() const = 0;
    // False when the partition holds no file of that name; the CRC is -1 when
    // the file's header cannot be read.
    virtual bool FindFileCrc(const wxString& name, int32_t& crc) const = 0;
    virtual uint32_t GetFreeSize() const = 0;    // in blocks
    virtual uint32_t GetDeletedSize() const = 0; // in blocks
    virtual uint32_t GetBlockSize() const = 0;   // in bytes
};

// The connected instrument's file manager as the status model reads it.
class IInstrument {
public:
    virtual ~IInstrument() = default;
    virtual bool IsReady() const = 0;
    virtual int GetPartitionCount() const = 0;
    virtual const IPartition* GetPartition(int index) const = 0;
};

// Returns the state to idle a short while after a generate that has nothing
// to transfer.
class CAppStateChanger : public wxEvtHandler {
public:
    CAppStateChanger();
    ~CAppStateChanger() override;
    // Starts the one-shot timer unless it runs.
    void Start(int milliseconds);
    void Stop();
    bool IsRunning() const { return m_timer.IsRunning(); }
    // What the timer does: the progress sink goes to idle.
    static void ReturnToIdle();

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer m_timer;

    wxDECLARE_CLASS(CAppStateChanger);
    wxDECLARE_EVENT_TABLE();
};

class CAppState {
public:
    static const char* const kSamplePartitionName; // "Samp Lib"

    CAppState();
    ~CAppState();
    CAppState(const CAppState&) = delete;
    CAppState& operator=(const CAppState&) = delete;

    const CStatusLine& GetStatusLine() const { return m_line; }
    void OnProgressEvent(const CEventAppState& event);
    // True when any observed value changed.
    bool OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor);
    // Binds the connected instrument (not owned; null: none). No evaluation.
    void SetInstrument(const IInstrument* instrument);
    void SetInstrumentReady(bool ready);
    // The instrument's files or free memory may have changed (an operation
    // on it ended): evaluated again.
    void OnInstrumentUpdated() { Evaluate(); }
    // (free + deleted blocks) x block size of the sample partition; 0 without one.
    unsigned GetSampleMemorySize() const;

    void Retain();
    void Release();
    class CBatch {
    public:
        explicit CBatch(CAppState& state) : m_state(state) { m_state.Retain(); }
        ~CBatch() { m_state.Release(); }
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;

    private:
        CAppState& m_state;
    };

    CAppStateChanger& GetChanger() { return *m_changer; }
    int GetState() const { return m_state; }

private:
    void Evaluate();
    void EvaluateIdle();
    bool IsConnected() const;
    int CompareWithInstrument() const;

    std::unique_ptr<CAppStateChanger> m_changer;
    const IInstrument* m_instrument = nullptr;
    const IPartition* m_samplePartition = nullptr;
    CStatusLine m_line;
    int m_state = 9;
    wxString m_text;
    int m_percent = 0;
    bool m_hasContent = false;
    bool m_dirty = false;
    wxString m_instrumentName;
    int32_t m_generatedCrc = -1;
    int m_syncResult = 3;
    bool m_instrumentReady = false;
    bool m_hasProjectFile = false;
    // Media files of the project whose file cannot be found.
    int m_missingMedia = 0;
    int m_mediaCount = -1;
    int m_transferPercent = 0;
    bool m_connectHintShown = false;
    // A generate completed since the project opened, or an edit was taken
    // back to the state its file holds: the line says "Saved" (or
    // "Generated") while the project is not dirty.
    bool m_generated = false;
    bool m_downloaded = false;
    int m_batchDepth = 0;
    bool m_pending = false;
};

// The loop cross-fade value shared by the simple page's loop editing.
int* CreateLoopXFadeSetting();
void DestroyLoopXFadeSetting();
int* GetLoopXFadeSetting();
int ReadLoopXFade(const int* place);
void StoreLoopXFade(int* place, int value);

} // namespace Status
