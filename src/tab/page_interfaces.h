// What the view asks of the pages in its notebook, one small interface per
// page kind, and how a generate run reports back to the view (IEncode).
//
// A page class implements the interface of its kind beside its page base;
// the view finds the page object in the notebook and reaches it through the
// interface, so a page that does not exist (yet) is simply not asked. Every
// operation runs on the GUI thread.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace Codec {
class EncodeOutputFiles;
}
namespace Kestor::Codec {
struct SFormat;
}
namespace Kestor::FileManager {
class ICommandEx;
}
namespace Kestor::ProtocolManager {
class IProgress;
}
namespace Project {
class CMediaFile;
class CProject;
class CZone;
} // namespace Project
namespace VAudio {
class IRealTimeNotify;
}

// What a run that wrote its library made it from and how large it is.
struct SEncodeMade {
    // The state of the project the run took as it started, which the
    // project may have left while it ran (an edit made meanwhile); null:
    // the project as it is.
    const Project::CProject* state = nullptr;
    // The library's size in bytes; -1: none known.
    int64_t size = -1;
};

// The start and the end of a generate run, told to whoever started it.
class IEncode {
public:
    virtual ~IEncode() = default;
    // Before the codec input is built.
    virtual void OnEncodeStart() = 0;
    // The run has ended: result 0 is success; file is the library file the
    // run was to write (it may not exist after a failure); made, after a
    // success, what it was made from.
    virtual void OnEncodeDone(int result, const wxString& file, const SEncodeMade& made) = 0;
    // True when the user has been told already that these audio files are
    // missing (by the box of the save the run follows): the run that finds
    // them says so on the status line only.
    virtual bool WasToldMissing(const std::vector<const Project::CMediaFile*>& files) = 0;
};

// A page with a waveform graph: the graph's play-position interface, given to
// the audio handler while the page is the current page.
class IWaveGraphPage {
public:
    virtual ~IWaveGraphPage() = default;
    virtual VAudio::IRealTimeNotify* GetRealTimeNotify() = 0;
};

// The simple page (id 7).
class ISimplePage {
public:
    virtual ~ISimplePage() = default;
    virtual void SetPlaying(bool playing) = 0;
    virtual void ApplyCategoryDefaults() = 0;
    // The page's instrument-ready flag (set by OnInstrumentReady, cleared by
    // OnInstrumentDisconnected).
    virtual bool IsInstrumentReady() const = 0;
    virtual void LockKeyboard(bool lock) = 0;
    virtual void OnRecordData() = 0;
    // The record handler's states; they come back as record requests.
    virtual void ToggleRecord() = 0;
    virtual void StartRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    // True when the page used the key.
    virtual bool OnKey(int code, bool down) = 0;
    virtual void SelectFocusedOnly() = 0;
    virtual void OnSampleButtonClick(int index) = 0;
    virtual void ActivateSample(int index, int mode) = 0;
    virtual void ShowSampleMenu(int index) = 0;
    // Start, loop and fade settings of the source zone's strokes onto the target's.
    virtual void PasteZoneProperties(const Project::CZone& source, Project::CZone& target) = 0;
    // The selected sample range of the page's graph; false when none.
    virtual bool GetAudioSelection(int& start, int& end) const = 0;
    // A new instrument, reached through its file manager (null: none).
    virtual void OnInstrumentChanged(Kestor::FileManager::ICommandEx* fileManager) = 0;
    // The protocol manager is idle again: ready false when its last operation failed.
    virtual void OnInstrumentReady(bool ready) = 0;
    virtual void OnInstrumentNotReady() = 0;
    virtual void OnInstrumentDisconnected() = 0;
};

// The import page (id 0). The import commands take one flag: ask the user
// (the view passes true in simple mode).
class IImportPage {
public:
    virtual ~IImportPage() = default;
    virtual void OnImportSmart(bool ask) = 0;
    virtual void OnImportFolder(bool ask) = 0;
    virtual void ImportFilesDialog(bool ask) = 0;
    virtual void OnImportMulti(bool ask) = 0;
    virtual void OnImportSingle(bool ask) = 0;
    virtual void ImportSelection(int start, int end) = 0;
    virtual bool AddFilesAtKey(int key, const wxArrayString& files, bool loopEnabled) = 0;
    virtual bool ImportCollection(const wxArrayString& paths, bool twoMakeMulti) = 0;
    virtual bool ImportDroppedFiles(const wxArrayString& files, int key, bool twoMakeMulti) = 0;
    virtual void ImportFileAtKey(int key) = 0;
    virtual void SelectAllFiles() = 0;
    virtual bool HasSelection() const = 0;
    virtual int GetSelectionStart() const = 0;
    virtual int GetSelectionEnd() const = 0;
    virtual bool HasPlayCursor() const = 0;
    virtual int GetPlayCursor() const = 0;
};

// The second-start page (id 3).
class ISecondStartPage {
public:
    virtual ~ISecondStartPage() = default;
    // The second-start position of the focused stroke, 0 without one.
    virtual int GetSecondStart() const = 0;
};

// The instrument page (id 4).
class IInstrumentPage {
public:
    virtual ~IInstrumentPage() = default;
    virtual void MoveFocusKey(int direction) = 0;
    virtual void FocusZone(int number) = 0;
    virtual void OnNormalizeStrokeGain() = 0;
    virtual void OnResetStrokeGain() = 0;
};

// The manager page (id 8).
class IManagerPage {
public:
    virtual ~IManagerPage() = default;
    // The instrument was reported: the partition controls of its sample
    // partition, on the protocol manager's command interface, reporting to
    // the message sink.
    virtual void BuildPartitionControls(Kestor::FileManager::ICommandEx* fileManager,
                                        Kestor::ProtocolManager::IProgress* sink) = 0;
    virtual void EnableTransfer() = 0;
    virtual void DisableTransfer() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnClean() = 0;
    virtual void OnFormat() = 0;
    virtual void OnUpload() = 0;
    virtual void OnDownload() = 0;
    virtual void OnDelete() = 0;
    virtual void OnRefresh() = 0;
    virtual void SetOrganizeMode(bool on) = 0;
    virtual void SetLoadOnArrowKeys(bool on) = 0;
    // Its first partition control, or null.
    virtual class wxWindow* GetPartitionCtrl() = 0;
    virtual void SelectAll() = 0;
};

// The encode page (id 9) and its downloader of generated files.
class IEncodePage {
public:
    virtual ~IEncodePage() = default;
    // Starts a run; calls encode->OnEncodeStart before it builds the codec
    // input and encode->OnEncodeDone at its end. Whether the run began (a
    // run refused or failed at its start has said why).
    virtual bool Generate(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output,
                          bool transfer, IEncode* encode) = 0;
    virtual void BrowseSamples() = 0;
    virtual void SetInstrument(Kestor::FileManager::ICommandEx* fileManager,
                               Kestor::ProtocolManager::IProgress* progress) = 0;
    // The downloader's view of the connection.
    virtual void OnTransferConnected(bool connected) = 0;
    // The result of the protocol manager's last queue: 0 success, 1 failed,
    // 2 cancelled.
    virtual void OnTransferReady(int result) = 0;
    virtual void OnTransferNotReady() = 0;
    virtual void OnTransferDisconnected() = 0;
};
