// Substitute and relink: programs name the sounds (pianos, samples) they use.
// Substitute replaces a sound by a new file from the computer: the old sound
// is deleted, the new one downloaded into its place and every program that
// used the old sound is relinked to the new one. Relink points programs at
// another sound already in the instrument: every program that uses one sound
// (relink of a sound), or one dependency of one program.
//
// Links that point at a place are moved to the new sound's place (or turned
// into links by name when the file manager chooses the place), so a relink
// never leaves a program on a sound that is not there; and when a job ends
// with programs whose sound is missing anyway (a failed download after the
// delete), the user is told which.
#pragma once

#include "kestor/features/feature_base.h"
#include "kestor/filemanager/local_file.h"

#include <memory>
#include <set>

namespace Kestor::FileManager::Feature {

struct SReplaceDialog;
struct SReplaceResult;

class CReplace : public CFeatureBase {
public:
    enum EState : std::int32_t {
        STATE_IDLE = 0,
        STATE_DIALOG = 1,   // a replace dialog is open
        STATE_QUEUED = 2,   // waiting for the delete (or the queue's end)
        STATE_DELETED = 3,  // waiting for the download
        STATE_RELINKING = 6 // waiting for the set-dependency results
    };
    enum EMode : std::int32_t { MODE_SUBSTITUTE = 0, MODE_RELINK = 1 };

    static const wxString SUBSTITUTE;
    static const wxString RELINK;

    // The plan of one substitute or relink of a sound.
    struct SJob {
        wxString oldName;
        wxString newName;
        std::uint32_t partition = 0;
        bool download = false;
        CLocalFilePtr localFile;
        bool deleteFirst = false;
        LocationList deletes;
        // The new sound's place when it is known before the job runs (a file
        // of the instrument, or a download into a given bank and slot).
        SFileLocation newLocation;
        // A file of the new sound's name that the download replaces: its
        // users are relinked to the new sound too.
        SFileLocation replacedLocation;
    };

    CReplace(ICommandEx* command, IFeature* host);
    static std::unique_ptr<CFeatureBase> Make(const SFeatureContext& context);

    void Relink(const SFileLocation& location);
    void RelinkTo(const LocationList& programs, std::int32_t dependency);
    void SubstituteNone(const SFileLocation& sound);
    void Substitute(const SFileLocation& sound, const CLocalFilePtr& file);

    std::int32_t GetState() const { return m_state; }
    const wxString& GetName() const { return m_name; }

    // ICallback.
    void OnMessage(std::int32_t partition, std::uint32_t kind, const wxString& text) override;
    void OnProgress(std::int32_t partition, std::uint32_t commandKind, const wxString& text) override;
    bool QueryCancel(std::int32_t partition, std::uint32_t commandKind, const SProgressInfo& progress) override;
    void OnCommandCompleted(const SCommandResult& result) override;
    void OnPartitionUpdate(std::int32_t, std::uint32_t, const SPartitionInfo&, const CFileMap&, const wxString&,
                           bool) override
    {
    }
    void OnFile(std::int32_t, CFile&) override {}

    // CFeatureBase.
    void OnProtocolManagerReady() override;
    void OnProtocolManagerBusy() override;
    void OnProductDisconnected() override;
    void OnProtocolManagerError(const SErrorRecord& error) override;

private:
    // A program whose links the job changes.
    struct SUser {
        SFileLocation location;
        wxString name;
        std::vector<std::size_t> changed; // indexes of the changed links
        bool relinked = false;            // the instrument confirmed the new links
    };

    // Shows the replace dialog; true when the user confirmed (and the
    // instrument is still there).
    bool ShowDialog(const SReplaceDialog& dialog, SReplaceResult& result);
    void Start(const SFileLocation& location, const CLocalFilePtr& file, std::int32_t mode);
    std::uint32_t Prepare(std::int32_t mode, const SFileLocation& location, const CLocalFilePtr& file, SJob& job);
    std::uint32_t AskSubstitute(const CLocalFilePtr& file, std::uint32_t partition, bool& download, bool& replace,
                                SFileLocation& replaceLocation);
    bool GetFileName(const SFileLocation& location, wxString& name);
    void LimitTargetPartitions(std::vector<std::uint32_t>& targets, std::uint32_t slot);
    // The refusal after the lock: the partitions go back, then Fail.
    void Refuse(const wxString& text);
    void Fail(const wxString& text);
    void NotCompleted(const wxString& text);
    // A command the user cancelled ends not completed, any other failure failed.
    void EndWithFailure(const SCommandResult& result);
    void End(const wxString& message, const wxString& caption);
    // What the user must know about programs left on a missing sound.
    wxString DescribeBrokenLinks(bool finished) const;
    wxString PartitionNoun(std::int32_t partition, bool users) const;

    std::int32_t m_state = STATE_IDLE;
    std::int32_t m_pending = 0;
    wxString m_name;
    LocationList m_downloaded;
    bool m_dialogOpen = false;
    // What the running job did to the instrument so far.
    std::vector<SUser> m_users;
    wxString m_oldName;
    wxString m_newName;
    std::int32_t m_soundPartition = -1; // of the old and the new sound
    bool m_deletesOld = false; // the job deletes the substituted sound
    bool m_deleted = false;    // ... and the instrument did
    bool m_downloads = false;
    bool m_arrived = false;    // the new sound was downloaded
};

} // namespace Kestor::FileManager::Feature
