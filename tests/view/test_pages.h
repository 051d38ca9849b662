// Pages for the view's tests: page objects of the notebook's kinds that note
// what the view asks of them and the events it sends them, so a test sees
// the relays without the real pages.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/sync_descriptor.h"
#include "tab/page_interfaces.h"
#include "tab/tab_base.h"

namespace ViewTest {

// What every test page notes: calls by name, the syncs it was given.
class CTestPage : public CTabBase {
public:
    CTestPage(wxWindow* parent, int pageId, const wxString& name);
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override { Note("opened"); }
    void OnProjectClosed(Project::CProject* project) override { Note("closed"); }
    void InitPage() override { Note("InitPage"); }

    // Called and Count compare the whole text, arguments included: after SetPlaying(true),
    // Called("SetPlaying") is false and Called("SetPlaying(1)") is true.
    void Note(const std::string& call) { calls.push_back(call); }
    bool Called(const std::string& call) const;
    int Count(const std::string& call) const;

    std::vector<std::string> calls;
    // Copies of the descriptors in the order they came. OnSync appends here and a "sync" to calls
    // together, so Count("sync") equals the size unless a test clears one of them.
    std::vector<Project::CSyncDescriptor> syncs;
};

// Implements both page interfaces on one object, so it can be used through either. What it answers
// comes from the public fields below, which a test may set at any time; of the calls it receives,
// only those about the instrument being ready or disconnected change a field, namely ready.
class CTestSimplePage : public CTestPage, public ISimplePage, public IWaveGraphPage {
public:
    explicit CTestSimplePage(wxWindow* parent);

    void SetPlaying(bool playing) override { Note(playing ? "SetPlaying(1)" : "SetPlaying(0)"); }
    void ApplyCategoryDefaults() override { Note("ApplyCategoryDefaults"); }
    // Leaves no note, so asking repeatedly does not disturb the counts in calls.
    bool IsInstrumentReady() const override { return ready; }
    void LockKeyboard(bool lock) override { Note(lock ? "LockKeyboard(1)" : "LockKeyboard(0)"); }
    void OnRecordData() override { Note("OnRecordData"); }
    void ToggleRecord() override { Note("ToggleRecord"); }
    void StartRecording() override { Note("StartRecording"); }
    void StopRecording() override { Note("StopRecording"); }
    void ZoomIn() override { Note("ZoomIn"); }
    void ZoomOut() override { Note("ZoomOut"); }
    bool OnKey(int code, bool down) override;
    void SelectFocusedOnly() override { Note("SelectFocusedOnly"); }
    void OnSampleButtonClick(int index) override
    {
        Note("OnSampleButtonClick(" + std::to_string(index) + ")");
    }
    // The mode is left out of the note: ActivateSample(2, 0) and ActivateSample(2, 1) both read
    // "ActivateSample(2)".
    void ActivateSample(int index, int mode) override
    {
        Note("ActivateSample(" + std::to_string(index) + ")");
    }
    void ShowSampleMenu(int index) override { Note("ShowSampleMenu(" + std::to_string(index) + ")"); }
    void PasteZoneProperties(const Project::CZone& source, Project::CZone& target) override;
    bool GetAudioSelection(int& start, int& end) const override;
    void OnInstrumentChanged(Kestor::FileManager::ICommandEx*) override { Note("OnInstrumentChanged"); }
    // ready takes the argument, while the note does not show it; a test that cares about false has
    // to look at ready.
    void OnInstrumentReady(bool r) override
    {
        ready = r;
        Note("OnInstrumentReady");
    }
    // Only noted: ready keeps its value here, whereas a disconnect sets it to false.
    void OnInstrumentNotReady() override { Note("OnInstrumentNotReady"); }
    void OnInstrumentDisconnected() override
    {
        ready = false;
        Note("OnInstrumentDisconnected");
    }
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return graph; }

    bool ready = false;
    // What OnKey returns. The key is noted either way, so with false a test can still see that the
    // page was asked first.
    bool usesKeys = true;
    // Not owned: GetRealTimeNotify hands out this pointer as it is, so the test keeps the object
    // alive for as long as it may be used.
    VAudio::IRealTimeNotify* graph = nullptr;
    // EVT_RECORD_STATE (id, int) in order; the recorder's and the player's levels.
    std::vector<std::pair<int, int>> recordStates;
    // Index 0 of a row is the channel count and 1 to 4 are the levels; the rows of playLevels have
    // no count, so their levels are at 0 to 3.
    std::vector<std::vector<float>> recordLevels;
    std::vector<std::vector<float>> playLevels;
    std::vector<std::pair<int, int>> pasted; // source zone id, target zone id
};

// Plays the import page without reading a file: paths are stored as given and need not exist.
// Selection and cursor are plain fields the test sets, and the queries for them leave no note.
class CTestImportPage : public CTestPage, public IImportPage, public IWaveGraphPage {
public:
    explicit CTestImportPage(wxWindow* parent);

    void OnImportSmart(bool ask) override { Note(ask ? "OnImportSmart(1)" : "OnImportSmart(0)"); }
    void OnImportFolder(bool ask) override { Note(ask ? "OnImportFolder(1)" : "OnImportFolder(0)"); }
    void ImportFilesDialog(bool ask) override { Note(ask ? "ImportFilesDialog(1)" : "ImportFilesDialog(0)"); }
    void OnImportMulti(bool ask) override { Note(ask ? "OnImportMulti(1)" : "OnImportMulti(0)"); }
    void OnImportSingle(bool ask) override { Note(ask ? "OnImportSingle(1)" : "OnImportSingle(0)"); }
    void ImportSelection(int start, int end) override;
    bool AddFilesAtKey(int key, const wxArrayString& files, bool loopEnabled) override;
    bool ImportCollection(const wxArrayString& paths, bool twoMakeMulti) override;
    bool ImportDroppedFiles(const wxArrayString& files, int key, bool twoMakeMulti) override;
    void ImportFileAtKey(int key) override { Note("ImportFileAtKey(" + std::to_string(key) + ")"); }
    void SelectAllFiles() override { Note("SelectAllFiles"); }
    // Strictly greater, so equal ends are no selection: the initial 0 and 0 give false, 100 and
    // 101 give true, and reversed ends give false.
    bool HasSelection() const override { return selectionEnd > selectionStart; }
    int GetSelectionStart() const override { return selectionStart; }
    int GetSelectionEnd() const override { return selectionEnd; }
    // Position 0 counts as a cursor at the very start; a negative value such as the initial -1
    // means none.
    bool HasPlayCursor() const override { return playCursor >= 0; }
    int GetPlayCursor() const override { return playCursor; }
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return graph; }

    int selectionStart = 0, selectionEnd = 0, playCursor = -1;
    // Returned by the three imports that give a bool, after they have noted the call and stored
    // the files, so a refused import still shows up in imported.
    bool accept = true;
    VAudio::IRealTimeNotify* graph = nullptr;
    std::vector<wxArrayString> imported; // the files of each import call
};

// The encode page: notes the runs it is asked for and ends each one with the
// result and file the test gives (run: the test's own encode, may be empty).
class CTestEncodePage : public CTestPage, public IEncodePage {
public:
    // Values copied out of the arguments of Generate, so a test can read them after the format and
    // output objects are gone. The path is the one asked for; whether a file exists there depends
    // on run.
    struct SRun {
        int formatKind = 0;
        int formatVariant = 0;
        wxString path;
        bool transfer = false;
    };
    explicit CTestEncodePage(wxWindow* parent);

    bool Generate(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output, bool transfer,
                  IEncode* encode) override;
    void BrowseSamples() override { Note("BrowseSamples"); }
    void SetInstrument(Kestor::FileManager::ICommandEx*, Kestor::ProtocolManager::IProgress*) override
    {
        Note("SetInstrument");
    }
    void OnTransferConnected(bool c) override
    {
        Note(c ? "OnTransferConnected(1)" : "OnTransferConnected(0)");
    }
    // The int is reduced to 0 or 1 in the note: 2 also reads "OnTransferReady(1)".
    void OnTransferReady(int r) override { Note(r ? "OnTransferReady(1)" : "OnTransferReady(0)"); }
    void OnTransferNotReady() override { Note("OnTransferNotReady"); }
    void OnTransferDisconnected() override { Note("OnTransferDisconnected"); }

    std::vector<SRun> runs;
    // Does the run's work between the start and the end (result: 0 success).
    std::function<int(const Kestor::Codec::SFormat&, const Codec::EncodeOutputFiles&, bool)> run;
};

} // namespace ViewTest
