// The base of the librarian features (backup and restore, bundles, replace,
// export, program conversion, bank download), the host interface through
// which a feature tells the protocol manager's feature handler that it starts
// and ends and shows texts, errors and progress, and the weighted progress of
// a job's steps. A running feature receives the file manager's notifications
// in place of the usual listeners; it commands the instrument only through
// the command interface.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kestor::FileManager::Feature {

class CFeatureBase;
class IFeatureUI;

// Feature types: one bit each; the feature handler keeps one feature per bit.
enum EFeatureType : std::int32_t {
    FEATURE_NONE = 1, // no feature is made for this bit
    FEATURE_BACKUP = 2,
    FEATURE_BUNDLE = 4,
    FEATURE_REPLACE = 8,
    FEATURE_EXPORT = 16,
    FEATURE_PROGRAM_CONVERT = 32,
    FEATURE_BANK = 64,
};

// The progress record of the file manager. Features read and replace only
// the overall percent (the queue's, or the job's once a feature has mapped
// it) and pass the other members on; a record a feature makes itself has
// every other member zero.
using SProgressInfo = Queue::SProgressInfo;
inline double& PercentOf(SProgressInfo& record)
{
    return record.overall;
}
inline double PercentOf(const SProgressInfo& record)
{
    return record.overall;
}
inline SProgressInfo MakeProgress(double percent)
{
    SProgressInfo record;
    record.overall = percent;
    return record;
}

// The texts of a failed queue entry: the message first.
struct SErrorRecord {
    wxString message;
    wxString caption;
    wxString details;
};

// What a feature calls on its host (the feature handler); each call names the
// calling feature first.
class IFeature {
public:
    // The host tells the protocol manager that a feature starts (the main
    // window gets busy), then routes the librarian's notifications to it.
    virtual void OnStarted(CFeatureBase* feature) = 0;
    // The job has ended, whatever its outcome.
    virtual void OnFinished(CFeatureBase* feature) = 0;
    virtual void SetStatusText(CFeatureBase* feature, const wxString& text) = 0;
    // A modal error box; nothing when the message or the caption is empty.
    virtual void ShowError(CFeatureBase* feature, const wxString& message, const wxString& caption) = 0;
    // Shows the record's percent; true when the user pressed cancel since the
    // cancel button was last enabled or disabled.
    virtual bool SetProgress(CFeatureBase* feature, const SProgressInfo& progress) = 0;
    // Enables or disables the cancel button; either clears a cancel request.
    virtual void EnableCancel(CFeatureBase* feature, bool enable) = 0;
    // The instrument files a job changed.
    virtual void ReportFiles(CFeatureBase* feature, const LocationList& locations) = 0;
    virtual ~IFeature() = default;
};

// Turns the percent of one step of a job into the percent of the whole job,
// each step weighing its share. At most STEPS steps.
class CStepProgress {
public:
    static constexpr std::uint32_t STEPS = 128;

    CStepProgress() { Reset(); }
    void Reset();
    void AddStep(std::uint32_t weight);
    void NextStep();
    // The overall percent of a percent inside the current step; the shares
    // are worked out at the first call after Reset (later steps do not count
    // until the next Reset). A step past the last one reads 0.
    double GetTotal(double percentInStep);
    std::uint32_t GetStepCount() const { return m_count; }
    std::uint32_t GetCurrentStep() const { return m_current; }

private:
    std::uint32_t m_count = 0;
    std::uint32_t m_current = 0;
    std::array<std::uint32_t, STEPS> m_weights{};
    std::array<double, STEPS> m_starts{};
    std::array<double, STEPS> m_shares{};
    bool m_computed = false;
};

// Base of every feature: a listener of the file manager with four
// operations of its own that the protocol manager calls.
class CFeatureBase : public ICallback {
public:
    CFeatureBase(ICommandEx* command, IFeature* host);
    ~CFeatureBase() override;
    CFeatureBase(const CFeatureBase&) = delete;
    CFeatureBase& operator=(const CFeatureBase&) = delete;

    // The protocol manager's request queue has run empty: every command the
    // feature queued has finished; the feature moves on.
    virtual void OnProtocolManagerReady() = 0;
    // A new batch of requests starts.
    virtual void OnProtocolManagerBusy() = 0;
    // The instrument is gone; the host deletes the feature right afterwards.
    virtual void OnProductDisconnected() = 0;
    // The request queue reported an error.
    virtual void OnProtocolManagerError(const SErrorRecord& error) = 0;

    // The user interface the feature asks its questions through.
    void SetUI(IFeatureUI* ui) { m_ui = ui; }
    IFeatureUI& GetUI() const;

    // While a feature waits for the user or reads an archive, the event loop
    // runs, and the instrument may go. The handler then must not delete a
    // feature that is inside such a call (IsBusy): it marks it gone and
    // deletes it later; the feature ends its call without touching anything.
    bool IsBusy() const { return m_busy > 0; }
    bool IsGone() const { return m_gone; }
    void SetGone() { m_gone = true; }

protected:
    // Marks the feature busy for the life of the scope.
    class CBusyScope {
    public:
        explicit CBusyScope(CFeatureBase& feature) : m_feature(feature) { ++m_feature.m_busy; }
        ~CBusyScope() { --m_feature.m_busy; }
        CBusyScope(const CBusyScope&) = delete;
        CBusyScope& operator=(const CBusyScope&) = delete;

    private:
        CFeatureBase& m_feature;
    };

    ICommandEx& GetCommand() const { return *m_command; }
    IFeature& GetHost() const { return *m_host; }
    CStepProgress& GetSteps() const { return *m_steps; }

    ICommandEx* m_command;
    IFeature* m_host;
    std::unique_ptr<CStepProgress> m_steps;

private:
    IFeatureUI* m_ui = nullptr;
    int m_busy = 0;
    bool m_gone = false;
};

// The backup feature's parameters, made by the feature handler.
struct SBackupParams {
    struct SPartitionEntry {
        std::uint32_t index = 0;
        std::uint32_t whole = 1; // transferred completely, never matched by name
    };
    wxString defaultFolder;
    wxString extension;   // without the dot
    wxString description; // of the backup file type
    wxString defaultName; // "Backup " + date + "." + extension
    std::vector<SPartitionEntry> partitions;
};

// "Backup " followed by the date ("%Y-%m-%d"), a dot and the extension.
wxString MakeBackupArchiveName(const wxString& extension, const wxDateTime& date);

// The program's version times 100 and its build, written into the meta
// files; the application sets them at start-up (default 430 and 0).
void SetProgramVersion(std::int32_t version, std::int32_t build);
std::int32_t GetProgramVersion();
std::int32_t GetProgramBuild();

// What a feature is made with.
struct SFeatureContext {
    ICommandEx* command = nullptr;
    IFeature* host = nullptr;
    SBackupParams backup;
    // The model has both a "Piano" and a "Samp Lib" partition (bundles).
    bool pianoAndSampLib = false;
    // Null: the default user interface.
    IFeatureUI* ui = nullptr;
};

using FeatureMaker = std::unique_ptr<CFeatureBase> (*)(const SFeatureContext& context);

// The features register their makers by feature bit (2, 4, ... 64); the
// protocol manager's feature handler makes those its mask asks for.
void RegisterFeatureMaker(std::int32_t bit, FeatureMaker maker);
FeatureMaker GetFeatureMaker(std::int32_t bit);
// Registers the makers of the features this library holds, for the bits
// that have none yet.
void RegisterLibrarianFeatures();

} // namespace Kestor::FileManager::Feature
