// Local files compared with a simulated instrument's files before a
// download: found by name (or by name and checksum where names repeat),
// told apart by checksum or date, the replace question with each answer of
// the user, the summary of what stays, and the download that follows, which
// never replaces a file the user did not agree to.
#include "fm_fixture.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/file_compare.h"

#include <wx/defs.h>

#include <utility>

namespace FmTest {
namespace {

// Each test starts a simulated instrument, makes local files as exact uploaded copies or as files
// of the same name with other content, and passes them to the comparison functions. Those look a
// file up in the connected partition's model, and a scripted prompt stands in for the user. Start
// has to run first, because the partition indexes are -1 until then. The prompt and the log are
// shared by a whole test, so their records are emptied before a step that reads them. Tests of
// what was really stored read the simulated flash directly, past the file manager's model.
class Compare : public CFileManagerTest {
protected:
    // flags: what to change on the simulated partitions before connecting.
    void Start(const std::function<void(VeskSim::CFlashFamily&)>& flags = {})
    {
        // The base class connects first, and the indexes are looked up by name afterwards, so the
        // tests depend on no fixed partition order.
        CFileManagerTest::Start({}, flags);
        piano = Index("Piano");
        samples = Index("Samp Lib");
        program = Index("Program");
    }
    // The instrument's file uploaded into the folder: an exact local copy.
    wxString Copy(std::int32_t partition, std::int32_t bank, std::int32_t slot, const std::string& folder)
    {
        // The folder is made beforehand, so a test can name a new one for each copy or use the
        // same one again.
        std::filesystem::create_directories(scratch / folder);
        // Emptied so that the search below cannot return the path of an earlier upload; several
        // tests call this more than once.
        log.completed.clear();
        EXPECT_EQ(fm->Upload({SFileLocation(partition, bank, slot)}, 0, Wx(scratch / folder)), 0u);
        Settle();
        // Upload returning 0 means just that the work was accepted. The path the file got is known
        // from the completion entry, which Settle has waited for.
        for (const auto& r : log.completed)
            if (r.kind == CMD_UPLOAD && r.outcome == 0)
                return r.localPath;
        // Records the failure without leaving the test. The caller then goes on with an empty
        // path, so later failures of the same test may follow from this one.
        ADD_FAILURE() << "no upload";
        return wxString();
    }
    CLocalFilePtr Local(const wxString& path) { return CLocalFile::Create(path); }
    CLocalFilePtr Other(const std::string& name, const std::string& tag, std::uint32_t seed)
    {
        // The seed sets the content apart from the instrument's file. The separate folder keeps a
        // file written here from overwriting an uploaded copy of the same name.
        return Local(Wx(WriteInstrumentFile(scratch / "other", name, tag, 3000, seed, 410)));
    }
    const CPartition& Part(std::int32_t index) { return *fm->GetPartition(static_cast<std::uint32_t>(index)); }
    Bytes OnInstrument(std::int32_t partition, std::int32_t bank, std::int32_t slot)
    {
        // The bytes are copied out while the flash is accessible and compared later. A location
        // without a file gives an empty result, not a failure.
        Bytes data;
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
            if (const VeskSim::SSimFile* f = flash.FindFile(static_cast<std::uint32_t>(partition), bank, slot))
                data = f->data;
        });
        return data;
    }
    std::int32_t piano = -1, samples = -1, program = -1;
};

// Runs one file at a time through AskReplace and checks three things together: the result code,
// the flags that tell the caller what to do, and how many questions were put.
TEST_F(Compare, TheReplaceQuestionAndEachAnswer)
{
    Start();
    // The three possible relations to the instrument: the same content as Piano 1, the name of
    // Piano 2 with other content, and a name the partition does not hold.
    const CLocalFilePtr same = Local(Copy(piano, 0, 0, "same"));
    const CLocalFilePtr differs = Other("Piano 2.vklt", "vklt", 77);
    const CLocalFilePtr fresh = Other("Piano 9.vklt", "vklt", 78);
    struct SCase {
        const char* what;
        CLocalFilePtr file;
        std::uint32_t policy;
        std::vector<int> answers;
        std::uint32_t result;
        std::uint32_t flags;
        std::size_t questions;
    };
    // Result 0 alone does not mean that a file is to be sent: the same file also gives 0, but with
    // flags 0, so its queued Yes goes unused. Flag 2 is the download and 1 the deletion before it,
    // so a new file gives 2 and an agreed replacement 2 + 1 = 3. A No gives 2 as its result, while
    // Cancel and a box closed without an answer both give 3.
    const SCase cases[] = {
        {"differs, yes", differs, ICommand::REPLACE_ASK, {wxID_YES}, 0, 3, 1},
        {"differs, no", differs, ICommand::REPLACE_ASK, {wxID_NO}, 2, 0, 1},
        {"differs, cancel", differs, ICommand::REPLACE_ASK, {wxID_CANCEL}, 3, 0, 1},
        {"differs, closed", differs, ICommand::REPLACE_ASK, {}, 3, 0, 1},
        {"differs, all replaced", differs, ICommand::REPLACE_DIFFERING, {}, 0, 3, 0},
        {"differs, policy 0", differs, ICommand::REPLACE_KEEP, {}, 0, 3, 0},
        {"the same file", same, ICommand::REPLACE_ASK, {wxID_YES}, 0, 0, 0},
        {"a new file", fresh, ICommand::REPLACE_ASK, {wxID_YES}, 0, 2, 0},
    };
    for (const SCase& c : cases) {
        // The prompt outlives the case, so what it recorded is dropped here; otherwise the second
        // case would count two questions instead of one.
        prompt.asked.clear();
        prompt.styles.clear();
        prompt.answers = c.answers;
        // A new answer for each case, so that flags set by a replacement cannot show up in the
        // next one.
        Util::SReplaceAnswer answer;
        EXPECT_EQ(Util::AskReplace(Part(piano), c.file, "Download", c.policy, answer), c.result) << c.what;
        EXPECT_EQ(answer.flags, c.flags) << c.what;
        EXPECT_EQ(prompt.asked.size(), c.questions) << c.what;
        // Pointers are compared, so this picks the cases using that very file. Its match is
        // reported even when the user refuses, and it points at slot 1, where the instrument keeps
        // Piano 2.
        if (c.file.Get() == differs.Get()) {
            EXPECT_EQ(answer.matchFlags, SFileMatch::FOUND | SFileMatch::DIFFERS) << c.what;
            EXPECT_EQ(answer.location, SFileLocation(piano, 0, 1)) << c.what;
        }
    }
    // Only the questions are emptied here. The styles were emptied by the last case above, which
    // asks nothing, so the first style read below belongs to this question. A case that asks,
    // added at the end of the table, would break that.
    prompt.asked.clear();
    prompt.answers = {wxID_NO};
    Util::SReplaceAnswer answer;
    Util::AskReplace(Part(piano), differs, "Bank Download", ICommand::REPLACE_ASK, answer);
    // Stops the test if nothing was asked, since the next lines read the first element.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0], "[Bank Download] The piano Piano 2 does already exist in instrument, but its content "
                               "differs.\n\nDo you want to replace this file?");
    EXPECT_EQ(prompt.styles[0], wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // A caller's own question hook asks instead of the prompt.
    int hooked = 0;
    // The hook gets the caption the caller passed and its return value is taken as the user's
    // reply, so a Yes here leads to result 0 just as it does from the prompt.
    EXPECT_EQ(Util::AskReplace(Part(piano), differs, "Bundle Download", ICommand::REPLACE_ASK, answer,
                               [&](const wxString&, const wxString& caption) {
                                   ++hooked;
                                   EXPECT_EQ(Str(caption), "Bundle Download");
                                   return wxID_YES;
                               }),
              0u);
    EXPECT_EQ(hooked, 1);
    // A local file whose header cannot be read: 7 and why.
    Bytes broken = ReadBytes(Str(differs->GetFullPath()));
    // Cuts the file inside its header, which takes 44 bytes (the number the download test below
    // strips), so 30 bytes leave it incomplete.
    broken.resize(30);
    WriteBytes(scratch / "broken.vklt", broken);
    EXPECT_EQ(Util::AskReplace(Part(piano), Local(Wx(scratch / "broken.vklt")), "Download", ICommand::REPLACE_ASK,
                               answer),
              7u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the reason after the colon open.
    EXPECT_EQ(Str(answer.text).rfind("Unable to open file broken.vklt: ", 0), 0u);
    // A missing file shares code 7 with an unreadable one; the text is what tells them apart.
    EXPECT_EQ(Util::AskReplace(Part(piano), Local(Wx(scratch / "none.vklt")), "Download", ICommand::REPLACE_ASK,
                               answer),
              7u);
    EXPECT_EQ(Str(answer.text), "Local file does not exist");
}

// The same decisions for a list of files: which are to be sent, which differ, and the sentence
// about those that stay behind.
TEST_F(Compare, SortingACollectionWithTheSummaryOfWhatStays)
{
    Start();
    const CLocalFilePtr same1 = Local(Copy(piano, 0, 0, "same"));
    const CLocalFilePtr same3 = Local(Copy(piano, 0, 2, "same"));
    const CLocalFilePtr same4 = Local(Copy(piano, 0, 3, "same"));
    const CLocalFilePtr differs = Other("Piano 2.vklt", "vklt", 77);
    const CLocalFilePtr fresh = Other("Piano 9.vklt", "vklt", 78);
    // Joins the names in list order with commas, so one string comparison checks the members,
    // their order and their number.
    auto names = [](const CLocalFileCollection& files) {
        std::string out;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i)
            out += (out.empty() ? "" : ",") + Str(files.GetAt(i)->GetName());
        return out;
    };
    struct SCase {
        std::vector<CLocalFilePtr> files;
        std::uint32_t policy;
        std::vector<int> answers;
        std::uint32_t result;
        const char* download;
        const char* differing;
        const char* summary;
        bool asked;
    };
    // Result 0 means something is left to download, 2 that nothing is, and 3 that the user
    // cancelled. With No, Piano 1 (the same) and Piano 2 (refused) stay, hence "2 pianos", yet
    // Piano 2 is still listed as differing. With Yes only Piano 1 stays, and a single file is
    // named instead of counted. Cancel leaves both lists empty, even though Piano 9 needed no
    // question.
    const SCase cases[] = {
        {{same1, differs, fresh}, ICommand::REPLACE_ASK, {wxID_YES}, 0, "Piano 2,Piano 9", "Piano 2",
         "The piano \"Piano 1\" already exists in instrument and will not be downloaded.", true},
        {{same1, differs, fresh}, ICommand::REPLACE_ASK, {wxID_NO}, 0, "Piano 9", "Piano 2",
         "2 pianos already exist in instrument and will not be downloaded.", true},
        {{same1, differs, fresh}, ICommand::REPLACE_ASK, {wxID_CANCEL}, 3, "", "", "", true},
        {{same1, differs, fresh}, ICommand::REPLACE_DIFFERING, {}, 0, "Piano 2,Piano 9", "Piano 2",
         "The piano \"Piano 1\" already exists in instrument and will not be downloaded.", false},
        {{same1, same3, same4}, ICommand::REPLACE_ASK, {}, 2, "", "",
         "3 pianos already exist in instrument and will not be downloaded.", false},
        {{fresh}, ICommand::REPLACE_ASK, {}, 0, "Piano 9", "", "", false},
    };
    for (const SCase& c : cases) {
        prompt.asked.clear();
        prompt.answers = c.answers;
        // New collections for each case, so that the lists hold what this one call put there.
        CLocalFileCollection files, download, differing;
        for (const CLocalFilePtr& f : c.files)
            files.Add(f);
        Util::SCmpRes result;
        EXPECT_EQ(Util::CmpFiles(Part(piano), files, download, differing, c.policy, result), c.result) << c.summary;
        EXPECT_EQ(names(download), c.download) << c.summary;
        EXPECT_EQ(names(differing), c.differing) << c.summary;
        // After a cancel the summary is left unchecked; the two empty lists are what counts then.
        if (c.result != 3) {
            EXPECT_EQ(Str(result.text), c.summary);
        }
        // Tells whether a question was put at all, whatever the reply: true even after Cancel, and
        // false where the policy decides or nothing differs.
        EXPECT_EQ(result.asked, c.asked) << c.summary;
    }
    // A hook that does not count a match downloads that file as if it were new.
    class CNotInBankZero : public Util::ICmpFilesEx {
    public:
        // Both files below have their match in bank 0, so each match is turned down. Piano 1 is
        // then downloaded although it is an exact copy, and Piano 2 no longer counts as differing.
        bool Accept(const SFileLocation& l) override { return l.bank != 0; }
    } hook;
    CLocalFileCollection files, download, differing;
    files.Add(same1);
    files.Add(differs);
    Util::SCmpRes result;
    EXPECT_EQ(Util::CmpFilesEx(hook, Part(piano), files, download, differing, ICommand::REPLACE_DIFFERING, result), 0u);
    EXPECT_EQ(names(download), "Piano 1,Piano 2");
    EXPECT_EQ(names(differing), "");
}

// Checks that a changed date alone does not make a file different, and that the date adds a
// direction once the content differs.
TEST_F(Compare, DatesCountOnlyWhereThePartitionAndTheModelSaySo)
{
    Start();
    const CLocalFilePtr copy = Local(Copy(samples, 0, 0, "same"));
    const CFile& remote = *Part(samples).FindFile(SFileLocation(samples, 0, 0));
    // wxDateTime reads a wxLongLong as milliseconds since 1970, whereas a time_t would be read as
    // seconds, so the cast also chooses the unit.
    const wxDateTime instrumentTime(static_cast<wxLongLong>(remote.meta.GetDateTime()));
    // A cached, dated partition: a copy whose time differs is still the same file...
    const wxDateTime later = instrumentTime + wxTimeSpan::Hours(1);
    ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(copy->GetFullPath(), nullptr, &later, nullptr));
    SFileMatch match;
    ASSERT_TRUE(Part(samples).GetFile(copy, match));
    // The copy is an hour newer, but its content matches, so neither NEWER nor DIFFERS is set.
    EXPECT_EQ(match.flags, SFileMatch::FOUND);
    // Starts at a value the call must overwrite, as the expected order is 1 for a newer local
    // file.
    int order = -1;
    EXPECT_FALSE(Util::CompareDates(remote, copy, order));
    EXPECT_EQ(order, 1);
    EXPECT_TRUE(Util::IsHourShift(remote, copy));
    EXPECT_TRUE(Util::HasDateCheck(samples));
    EXPECT_FALSE(Util::HasDateCheck(piano));
    // ...while one of other content differs, and is newer.
    const CLocalFilePtr changed = Other("Sample 1.vsmp4", "vsmp", 99);
    // The hour's difference is the same as for the copy above, so the extra flags below can come
    // only from the other content.
    ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(changed->GetFullPath(), nullptr, &later, nullptr));
    SFileMatch other;
    ASSERT_TRUE(Part(samples).GetFile(changed, other));
    EXPECT_EQ(other.flags, SFileMatch::FOUND | SFileMatch::NEWER | SFileMatch::DIFFERS);
    const wxDateTime same = instrumentTime;
    ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(changed->GetFullPath(), nullptr, &same, nullptr));
    // Equal times give true and order 0. The same local file object was judged newer a moment ago,
    // so its time has to be read again after each change.
    EXPECT_TRUE(Util::CompareDates(remote, changed, order));
    EXPECT_EQ(order, 0);
    // One hour counted as an hour shift above; 90 minutes must not, so a difference of more than
    // an hour is not enough by itself.
    const wxDateTime off = instrumentTime + wxTimeSpan::Minutes(90);
    ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(changed->GetFullPath(), nullptr, &off, nullptr));
    EXPECT_FALSE(Util::IsHourShift(remote, changed));
}

// Here the question speaks of the file's age instead of its content, so both directions are tried.
TEST_F(Compare, ADatedPartitionThatKeepsNoCopiesAsksNewerOrOlder)
{
    Start([](VeskSim::CFlashFamily& flash) {
        // Set before the connection is made, so that the file manager already meets the partition
        // in this state.
        VeskSim::SetFlagByte(flash.Partitions()[VeskSim::FindSimPartition(flash, "Samp Lib")], 12, false);
    });
    const CLocalFilePtr changed = Other("Sample 2.vsmp4", "vsmp", 99);
    const CFile& remote = *Part(samples).FindFile(SFileLocation(samples, 0, 1));
    const wxDateTime instrumentTime(static_cast<wxLongLong>(remote.meta.GetDateTime()));
    // Two hours either way from the instrument's time give "older" for -2 and "newer" for 2, the
    // one word in which the two expected questions differ.
    for (const int hours : {-2, 2}) {
        const wxDateTime when = instrumentTime + wxTimeSpan::Hours(hours);
        ASSERT_TRUE(Kestor::FileSystem::SetFileTimes(changed->GetFullPath(), nullptr, &when, nullptr));
        prompt.asked.clear();
        prompt.answers = {wxID_NO};
        Util::SReplaceAnswer answer;
        // The refusal gives 2, as it does for a file that differs by content.
        EXPECT_EQ(Util::AskReplace(Part(samples), changed, "Download", ICommand::REPLACE_ASK, answer), 2u);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0], std::string("[Download] The sample Sample 2 does already exist in instrument. The "
                                               "file you are downloading is ") +
                                       (hours < 0 ? "older" : "newer") +
                                       " than the one in the instrument.\n\nDo you want to replace this file?");
    }
}

// The instrument's file of an exact local copy, listed not in order (its
// status word 1 over its first half, or 2 over whole bytes) or with its
// first half only and the whole file's checksum (as an instrument that gives
// no status word lists a file half-written): never the same file, where the
// partition has a name index and where names repeat (found by name and
// checksum, so the first half with its own checksum is not found there). One
// whose status word says it is not whole is replaced without a question; one
// that is only shorter differs, and is asked about.
TEST_F(Compare, AFileTheInstrumentDoesNotHoldWholeIsNeverTheSame)
{
    // Only "Samp Lib" is changed. The piano partition keeps its name index, so one run covers both
    // ways of finding a file.
    Start([](VeskSim::CFlashFamily& flash) {
        VeskSim::SSimPartition& repeating = flash.Partitions()[VeskSim::FindSimPartition(flash, "Samp Lib")];
        VeskSim::SetFlagByte(repeating, 7, true);
        VeskSim::SetFlagByte(repeating, 9, false);
    });
    struct SCase {
        const char* what;
        std::function<void(VeskSim::SSimFile&)> change;
        bool found; // where names repeat
        std::uint32_t flags;
        std::size_t questions;
    };
    // Where names repeat, the checksum decides whether the file is found. The first case loses the
    // whole file's checksum and is not found there; the other two keep it and are. The third
    // reports no bad status, so it is the one case that needs the user's consent.
    const SCase cases[] = {
        {"its first half, status 1",
         [](VeskSim::SSimFile& f) {
             f.data.resize(f.data.size() / 2);
             f.checksumKept = false;
             f.status = 1;
         },
         false, SFileMatch::FOUND | SFileMatch::DIFFERS | SFileMatch::NOT_WHOLE, 0},
        {"whole, status 2", [](VeskSim::SSimFile& f) { f.status = 2; }, true,
         SFileMatch::FOUND | SFileMatch::DIFFERS | SFileMatch::NOT_WHOLE, 0},
        {"its first half with the whole file's checksum, status 0",
         [](VeskSim::SSimFile& f) {
             // The checksum has to be taken before the data is halved; afterwards it would be that
             // of the half, and the case would no longer be found where names repeat.
             f.checksum = VeskSim::FileChecksum(f.data);
             f.checksumKept = true;
             f.data.resize(f.data.size() / 2);
         },
         true, SFileMatch::FOUND | SFileMatch::DIFFERS, 1},
    };
    // The piano's partition has a name index; names repeat in "Samp Lib" (set above).
    for (const auto& [place, nameIndex] : {std::pair{piano, true}, std::pair{samples, false}}) {
        // A structured binding cannot be captured by a lambda before C++20, and the lambda below
        // needs the index, hence the plain copy.
        const std::int32_t partition = place;
        // Uploaded before any case damages the instrument's file, so the local copy is whole
        // throughout. The index in the folder name keeps the two partitions' copies apart.
        const CLocalFilePtr copy = Local(Copy(partition, 0, 0, "copy " + std::to_string(partition)));
        std::vector<VeskSim::SSimPartition> listed;
        // A snapshot of the undamaged partitions, put back before each case. Without it the
        // changes would add up, and the third case would halve a file already halved by the first.
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) { listed = flash.Partitions(); });
        for (const SCase& c : cases) {
            SCOPED_TRACE(Str(Part(partition).GetName()) + ": " + c.what);
            Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
                flash.Partitions() = listed;
                c.change(*flash.FindFile(static_cast<std::uint32_t>(partition), 0, 0));
            });
            // The flash was changed behind the file manager's back, so its model must be read
            // again before the comparison.
            ASSERT_EQ(fm->RefreshPartition(partition), 0u);
            Settle();
            ASSERT_EQ(Part(partition).HasNameIndex(), nameIndex);
            // With a name index the name alone is enough, so the table's column matters only for
            // the other partition.
            const bool found = nameIndex || c.found;
            SFileMatch match;
            ASSERT_TRUE(Part(partition).GetFile(copy, match));
            // GetFile returns true even when nothing matches; a file that was not found shows only
            // in flags of 0.
            EXPECT_EQ(match.flags, found ? c.flags : 0u);
            if (found)
                EXPECT_EQ(match.location, SFileLocation(partition, 0, 0));
            prompt.asked.clear();
            // The Yes is queued for each case but used by just one. The count of questions below
            // shows whether the replacement was asked about or simply went ahead.
            prompt.answers = {wxID_YES};
            Util::SReplaceAnswer answer;
            EXPECT_EQ(Util::AskReplace(Part(partition), copy, "Download", ICommand::REPLACE_ASK, answer), 0u);
            // A match is deleted first, to make room for the whole file; without a match there is
            // nothing to delete and the file goes in as a new one.
            EXPECT_EQ(answer.flags, found
                                        ? Util::SReplaceAnswer::DOWNLOAD | Util::SReplaceAnswer::DELETE_FIRST
                                        : Util::SReplaceAnswer::DOWNLOAD);
            EXPECT_EQ(prompt.asked.size(), found ? c.questions : 0u);
        }
    }
}

// With neither the name nor the checksum to go by, even an exact copy of the instrument's file
// counts as new: it is put up for download and no question is asked.
TEST_F(Compare, WhereNamesRepeatAndChecksumsAreNotComparedEveryFileIsNew)
{
    Start([](VeskSim::CFlashFamily& flash) {
        VeskSim::SetFlagByte(flash.Partitions()[VeskSim::FindSimPartition(flash, "Program")], 7, true);
    });
    const CLocalFilePtr copy = Local(Copy(program, 0, 0, "same"));
    CLocalFileCollection files, download, differing;
    files.Add(copy);
    Util::SCmpRes result;
    EXPECT_EQ(Util::CmpFiles(Part(program), files, download, differing, ICommand::REPLACE_ASK, result), 0u);
    EXPECT_EQ(download.GetCount(), 1u);
    EXPECT_TRUE(prompt.asked.empty());
}

// Joins comparison and transfer: the download gets only the list the comparison left, and the
// instrument's own bytes show whether the file was replaced.
TEST_F(Compare, ADownloadReplacesOnlyWhatTheUserAgreedTo)
{
    Start();
    const Bytes before = OnInstrument(piano, 0, 1);
    // Yes comes last because it changes the instrument; the two refusals before it are compared
    // with the original content.
    for (const int reply : {wxID_NO, wxID_CANCEL, wxID_YES}) {
        const CLocalFilePtr differs = Other("Piano 2.vklt", "vklt", 77);
        prompt.answers = {reply};
        prompt.asked.clear();
        CLocalFileCollection files, download, differing;
        files.Add(differs);
        Util::SCmpRes result;
        const std::uint32_t code =
            Util::CmpFiles(Part(piano), files, download, differing, ICommand::REPLACE_ASK, result);
        // Only Yes gives 0 here. With a single file, No leaves nothing to download (2) and Cancel
        // gives 3, so neither reaches the transfer. The replace policy is passed because the user
        // has already agreed.
        if (code == 0)
            ASSERT_EQ(fm->Download(SDownloadTarget(SFileLocation(piano, -1, -1)), download,
                                   ICommand::REPLACE_EXISTING),
                      0u);
        Settle();
        ASSERT_TRUE(fm->IsIdle());
        if (reply != wxID_YES) {
            EXPECT_EQ(OnInstrument(piano, 0, 1), before);
            continue;
        }
        Bytes expected = ReadBytes(Str(differs->GetFullPath()));
        // The local file carries a 44-byte header that the instrument does not store with the
        // data, so it is dropped before comparing.
        expected.erase(expected.begin(), expected.begin() + 44);
        EXPECT_EQ(OnInstrument(piano, 0, 1), expected);
    }
    // Without the replace policy a file of the same name is refused, and
    // nothing is sent.
    ClearTranscript();
    CLocalFileCollection files;
    files.Add(Other("Piano 3.vklt", "vklt", 5));
    // REPLACE_ASK is refused like the others: Download puts no question itself, so callers have to
    // compare first and then pass REPLACE_EXISTING.
    for (const std::uint32_t policy : {ICommand::REPLACE_KEEP, ICommand::REPLACE_DIFFERING, ICommand::REPLACE_ASK}) {
        EXPECT_EQ(fm->Download(SDownloadTarget(SFileLocation(piano, -1, -1)), files, policy), 6u);
        EXPECT_EQ(Str(fm->GetErrorText()), "File \"Piano 3.vklt\" does already exist.");
    }
    // Gives anything wrongly queued the chance to be sent; without it an empty transcript would
    // prove little.
    Settle();
    EXPECT_TRUE(Transcript().empty());
    EXPECT_EQ(RecordFiles(piano), VeskSim::ListFiles(*instrument.flash, piano));
}

} // namespace
} // namespace FmTest
