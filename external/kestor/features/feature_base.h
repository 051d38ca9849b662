// The base of the librarian features (backup and restore, bundles, replace,
// export, program conversion, bank download) and the host interface through
// which a feature tells the protocol manager's feature handler that it
// starts and ends and shows texts, errors and progress. A running feature
// receives the file manager's notifications in place of the usual listeners.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kestor::ProtocolManager {

// The backup feature's parameters.
struct SFeatureParams {
    wxString uploadFolder;
    wxString backupExtension;
    wxString backupDescription;
    wxString archiveName; // "Backup " + date + "." + extension
    // The partitions to back up: index and the flag of the partition's record.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> partitions;
};

// "Backup " followed by the date ("%Y-%m-%d"), a dot and the extension.
wxString MakeBackupArchiveName(const wxString& extension, const wxDateTime& date);

// A progress report passed from a feature to the progress sink.
struct SFeatureProgress {
    double percent = 0.0;
};

} // namespace Kestor::ProtocolManager

namespace Kestor::FileManager::Feature {

class CFeatureBase;

// What a feature calls on its host (the feature handler); each call names
// the calling feature first.
class IFeature {
public:
    virtual void OnFeatureStarted(CFeatureBase* feature) = 0;
    virtual void OnFeatureFinished(CFeatureBase* feature) = 0;
    virtual void SetStatusText(CFeatureBase* feature, const wxString& text) = 0;
    virtual void ShowError(CFeatureBase* feature, const wxString& text, const wxString& caption) = 0;
    // True when the user asked to cancel.
    virtual bool SetProgress(CFeatureBase* feature, const Kestor::ProtocolManager::SFeatureProgress& progress) = 0;
    virtual void EnableCancel(CFeatureBase* feature, bool enable) = 0;
    virtual void SetInfo(CFeatureBase* feature, std::int32_t value) = 0;
    virtual ~IFeature() = default;
};

// Base of every feature: a listener of the file manager with four
// operations of its own that the protocol manager calls.
class CFeatureBase : public CNullCallback {
public:
    CFeatureBase(ICommandEx& command, IFeature& host) : m_command(command), m_host(host) {}

    // A queue of the protocol manager ended.
    virtual void OnProtocolManagerReady() {}
    // A queue starts.
    virtual void OnProtocolManagerBusy() {}
    virtual void OnInstrumentDisconnected() {}
    // The texts of a failed queue entry.
    virtual void OnQueueError(const wxString& message, const wxString& caption, const wxString& details) {}

protected:
    ICommandEx& GetCommand() { return m_command; }
    IFeature& GetHost() { return m_host; }

private:
    ICommandEx& m_command;
    IFeature& m_host;
};

// What a feature is made with.
struct SFeatureContext {
    ICommandEx& command;
    IFeature& host;
    // The backup feature's parameters.
    Kestor::ProtocolManager::SFeatureParams backup;
    // The model has both a "Piano" and a "Samp Lib" partition (bundles).
    bool pianoAndSampLib = false;
};

using FeatureMaker = std::unique_ptr<CFeatureBase> (*)(const SFeatureContext& context);

// The features register their makers by feature bit (2, 4, ... 64); the
// protocol manager's feature handler makes those its mask asks for.
void RegisterFeatureMaker(std::int32_t bit, FeatureMaker maker);
FeatureMaker GetFeatureMaker(std::int32_t bit);

} // namespace Kestor::FileManager::Feature
