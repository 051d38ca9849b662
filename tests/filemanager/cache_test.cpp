// The local file cache: what it takes, finds and serves, its database, the
// size limit with the least recently used files going first (also when two
// instruments' file managers share the folder), broken copies that are
// never served, names that never leave the folder, the move to another
// folder, and the copy on the worker thread.
#include "fm_fixture.h"

#include <wx/xml/xml.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace FmTest {
namespace {

// Runs CFileCache on real files in a scratch folder and checks its result codes against what is
// then on disk. A test writes source files with Local, opens a cache with Make, passes the files
// through Add, IsCached, Fetch or FetchAsync, and looks at the Data subfolder through Cached.
// Cached files lie in Data, and their times of last use in cache_db.xml beside it, which a cache
// loads when it is made and saves when it is destroyed. A test that plants its own database must
// therefore write it before Make, and one that reads the saved database must first let the cache
// go. Timers are fired by hand, so an asynchronous copy ends where the test says.
constexpr std::uint32_t KiB = 1024;

class CCopyListener : public ICacheCopy {
public:
    void OnCacheCopyDone(bool ok) override
    {
        done = true;
        succeeded = ok;
    }
    // Kept apart from succeeded, because a false succeeded is also the starting value: only done
    // tells a reported failure from a report that never came.
    bool done = false;
    bool succeeded = false;
};

class FileCache : public ::testing::Test {
protected:
    // Two calls with the same folder give two independent caches over one directory, which is how
    // the sharing test gets its instruments. The default limit lies far above the sizes used here,
    // so nothing is evicted unless a test asks for a smaller one.
    std::unique_ptr<CFileCache> Make(std::uint32_t limitMB = 1024, const std::string& folder = "cache")
    {
        return std::make_unique<CFileCache>(Wx(dir / folder), limitMB, timers.Factory());
    }
    // A sample-library file in the download folder; the local file of it.
    CLocalFilePtr Local(const std::string& name, std::size_t size, std::uint32_t seed = 1)
    {
        // The same name, size and seed give the same contents again; another seed gives a file
        // with another checksum under the same name.
        return CLocalFile::Create(Wx(WriteInstrumentFile(dir / "local", name, "vsmp", size, seed, 400)));
    }
    std::uint32_t CrcOf(const CLocalFilePtr& file) { return file->GetMetaData()->GetCRC(); }
    std::filesystem::path Data(const std::string& folder = "cache") { return dir / folder / "Data"; }
    // A Data folder that does not exist yet counts as empty. The names are sorted because a
    // directory iterator promises no order, and the tests compare whole lists.
    std::vector<std::string> Cached(const std::string& folder = "cache")
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(Data(folder)))
            for (const auto& e : std::filesystem::directory_iterator(Data(folder)))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Waits for the worker's copy and fires the hand-over timer.
    void FinishCopy(CFileCache& cache)
    {
        // The timer starts running once the worker's end has reached this thread as an event, so
        // events are pumped between the short sleeps. The count bounds the wait: a copy that never
        // ends fails the assertion below instead of hanging. The timer looked at is the one
        // created last, so the cache passed in must be the last one made.
        for (int i = 0; i < 5000 && timers.timers.back()->running == false; ++i) {
            VeskTest::PumpPendingEvents();
            if (!timers.timers.back()->running)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(timers.timers.back()->Fire());
        EXPECT_FALSE(cache.IsCopying());
    }
    // The body goes into the file as it stands and must be well-formed XML. The stream is a
    // temporary, so the file is closed and complete when the function returns.
    void WriteDatabase(const std::string& folder, const std::string& body, const char* version = "1")
    {
        std::filesystem::create_directories(dir / folder);
        std::ofstream(dir / folder / "cache_db.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root version=\"" << version << "\">\n"
            << body << "</root>\n";
    }

    // A cache that is a local of a test is destroyed before these members, so the folder is still
    // there when it saves its database.
    VeskTest::CScratchDir dir;
    Kestor::CManualTimers timers;
};

TEST_F(FileCache, TakesOnlyPianoAndSampleLibraryFiles)
{
    auto cache = Make();
    const auto pipe = WriteInstrumentFile(dir / "local", "Organ.vpip", "vpip", 100);
    EXPECT_EQ(cache->Add(CLocalFile::Create(Wx(pipe))), 1u);
    EXPECT_EQ(cache->Add(CLocalFile::Create(Wx(dir / "local" / "missing.vsmp"))), 1u);
    // Neither the capitals nor the digit after the extension matter, and the cached copy keeps the
    // name as written.
    const auto upper = WriteInstrumentFile(dir / "local", "A.VSMP3", "vsmp", 100, 2, 300);
    EXPECT_EQ(cache->Add(CLocalFile::Create(Wx(upper))), 0u);
    EXPECT_EQ(Cached(), (std::vector<std::string>{"A.VSMP3"}));
}

TEST_F(FileCache, FindsAFileByNameAndCrcAndServesItsBytes)
{
    auto cache = Make();
    CLocalFilePtr strings = Local("Strings.vsmp4", 20 * KiB);
    const std::uint32_t crc = CrcOf(strings);
    ASSERT_EQ(cache->Add(strings), 0u);
    bool hit = false;
    // The return value says that the question could be answered, not that the file is there: a
    // miss also returns 0 and shows only in hit. Flipping one bit of the checksum is enough for a
    // miss, since name and checksum must both match.
    EXPECT_EQ(cache->IsCached({"Strings.vsmp4", crc}, hit), 0u);
    EXPECT_TRUE(hit);
    EXPECT_EQ(cache->IsCached({"Strings.vsmp4", crc ^ 1}, hit), 0u);
    EXPECT_FALSE(hit);
    EXPECT_EQ(cache->IsCached({"Choir.vsmp4", crc}, hit), 0u);
    EXPECT_FALSE(hit);
    const auto target = dir / "out" / "Strings.vsmp4";
    std::filesystem::create_directories(target.parent_path());
    EXPECT_EQ(cache->Fetch({"Strings.vsmp4", crc ^ 1}, CLocalFile::Create(Wx(target))), 1u);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(cache->Fetch({"Strings.vsmp4", crc}, CLocalFile::Create(Wx(target))), 0u);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Str(strings->GetFullPath())));
}

TEST_F(FileCache, TheSameFileAgainIsNotCopiedAnotherReplacesIt)
{
    auto cache = Make();
    ASSERT_EQ(cache->Add(Local("Pad.vsmp4", 10 * KiB, 1)), 0u);
    const auto cached = Data() / "Pad.vsmp4";
    // The epoch serves as a mark: writing the file again would give it the present time, so
    // finding the mark after the second Add proves that nothing was copied.
    std::filesystem::last_write_time(cached, std::filesystem::file_time_type{});
    ASSERT_EQ(cache->Add(Local("Pad.vsmp4", 10 * KiB, 1)), 0u);
    EXPECT_EQ(std::filesystem::last_write_time(cached), std::filesystem::file_time_type{});
    CLocalFilePtr other = Local("Pad.vsmp4", 12 * KiB, 2);
    ASSERT_EQ(cache->Add(other), 0u);
    EXPECT_EQ(ReadBytes(cached), ReadBytes(Str(other->GetFullPath())));
}

TEST_F(FileCache, ACopyWhoseBytesNoLongerMatchItsCrcIsDroppedNotServed)
{
    auto cache = Make();
    CLocalFilePtr file = Local("Grand.vsmp4", 30 * KiB);
    const std::uint32_t crc = CrcOf(file);
    ASSERT_EQ(cache->Add(file), 0u);
    bool hit = false;
    // The cache has now confirmed the copy once, so the failure expected further down can come
    // only from a check made while fetching, not from this earlier answer.
    ASSERT_EQ(cache->IsCached({"Grand.vsmp4", crc}, hit), 0u);
    ASSERT_TRUE(hit);
    // Served once whole and checked...
    ASSERT_EQ(cache->Fetch({"Grand.vsmp4", crc}, CLocalFile::Create(Wx(dir / "first.vsmp4"))), 0u);
    // ...then the disk changed the copy after the cache looked at it.
    Bytes bytes = ReadBytes(Data() / "Grand.vsmp4");
    // Exclusive-or with a value other than zero is sure to change the byte, while name and length
    // stay the same, so the damage shows in the contents alone.
    bytes[bytes.size() / 2] ^= 0x5A;
    WriteBytes(Data() / "Grand.vsmp4", bytes);
    const auto target = dir / "Grand.vsmp4";
    // Code 4 is a copy that was found but proved broken, unlike the 1 for a file not held. The
    // half-made target, the cached copy and its database entry must all be gone, or the next
    // lookup would find the bad copy again.
    EXPECT_EQ(cache->Fetch({"Grand.vsmp4", crc}, CLocalFile::Create(Wx(target))), 4u);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(Cached().empty());
    EXPECT_FALSE(cache->GetDatabase().Has("Grand.vsmp4"));
    // A healthy copy later is taken again.
    ASSERT_EQ(cache->Add(file), 0u);
    EXPECT_EQ(cache->Fetch({"Grand.vsmp4", crc}, CLocalFile::Create(Wx(target))), 0u);
}

TEST_F(FileCache, TheLeastRecentlyUsedFilesGoPastTheLimit)
{
    // Three files of 400 KiB with their times of last use, and a limit of 1 MiB.
    std::filesystem::create_directories(Data());
    // Copied straight into Data, past Add, so that the times of last use are those planted in the
    // database and not the present.
    for (const char* name : {"Old.vsmp4", "Mid.vsmp4", "New.vsmp4"})
        std::filesystem::copy_file(Str(Local(name, 400 * KiB)->GetFullPath()), Data() / name);
    WriteDatabase("cache", "<entry date=\"2020-01-01\" time=\"10:00:00\" name=\"Old.vsmp4\"/>\n"
                           "<entry date=\"2021-01-01\" time=\"10:00:00\" name=\"Mid.vsmp4\"/>\n"
                           "<entry date=\"2022-01-01\" time=\"10:00:00\" name=\"New.vsmp4\"/>\n");
    auto cache = Make(1);
    EXPECT_EQ(cache->GetUsedMB(), 1u);
    // Adding makes 1.6 MiB: the oldest two go, the new one stays.
    ASSERT_EQ(cache->Add(Local("Fresh.vsmp4", 400 * KiB, 9)), 0u);
    // Four files of 400 KiB are 1600 KiB. Dropping Old leaves 1200, still over the 1024 allowed;
    // dropping Mid as well leaves 800, and there it stops.
    EXPECT_EQ(Cached(), (std::vector<std::string>{"Fresh.vsmp4", "New.vsmp4"}));
    EXPECT_LE(cache->GetUsedBytes(), 1u << 20);
    EXPECT_FALSE(cache->GetDatabase().Has("Old.vsmp4"));
    // At exactly the limit nothing goes.
    EXPECT_EQ(cache->SetLimit(0), 0u);
    // Lowering the limit evicts at once, without waiting for the next Add; with a limit of 0 no
    // file can stay, not even the newest.
    EXPECT_TRUE(Cached().empty());
}

TEST_F(FileCache, LimitsAreBounded)
{
    // The two ways in treat a value that is too large differently: the constructor cuts 20000 down
    // to 10240, while SetLimit refuses 10241 with 2 and keeps the old limit.
    EXPECT_EQ(Make(20000)->GetLimit(), 10240u);
    auto cache = Make(5);
    EXPECT_EQ(cache->SetLimit(10241), 2u);
    EXPECT_EQ(cache->GetLimit(), 5u);
    EXPECT_EQ(cache->SetLimit(10240), 0u);
    EXPECT_EQ(cache->GetLimit(), 10240u);
}

TEST_F(FileCache, TheLimitHoldsWhenTwoInstrumentsShareTheFolder)
{
    // Two connected instruments, each file manager with its cache on the
    // same folder, downloading in turns.
    auto first = Make(1);
    auto second = Make(1);
    auto third = Make(1); // caches nothing itself
    for (int i = 0; i < 6; ++i) {
        CFileCache& cache = i % 2 ? *second : *first;
        ASSERT_EQ(cache.Add(Local("S" + std::to_string(i) + ".vsmp4", 300 * KiB, 10 + i)), 0u);
        // Both caches are asked after every Add, because each must count the files the other
        // brought. Counting only its own, each could keep three files of 300 KiB, 1800 KiB
        // together in a folder limited to 1024.
        EXPECT_LE(first->GetUsedBytes(), 1u << 20) << i;
        EXPECT_LE(second->GetUsedBytes(), 1u << 20) << i;
    }
    // The least recently used went first, whichever cache brought it.
    const auto kept = Cached();
    // Three files take 900 KiB and a fourth would make 1200, so three of the six remain.
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "S0.vsmp4"), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "S5.vsmp4"), 1);
    // The third holds a lower limit over the others' files.
    EXPECT_EQ(third->SetLimit(0), 0u);
    EXPECT_TRUE(Cached().empty());
}

TEST_F(FileCache, NamesNeverLeaveTheCacheFolder)
{
    auto cache = Make();
    CLocalFilePtr file = Local("Pad.vsmp4", KiB);
    ASSERT_EQ(cache->Add(file), 0u);
    const std::uint32_t crc = CrcOf(file);
    // Exactly where ../Pad.vsmp4 leads from Data, and with the right checksum, so a cache that
    // followed the name would report a hit.
    const auto outside = dir / "cache" / "Pad.vsmp4";
    std::filesystem::copy_file(Data() / "Pad.vsmp4", outside);
    for (const char* name : {"../Pad.vsmp4", "..", "a/b.vsmp4", "x\x01.vsmp4", ""}) {
        // Starts as true, so the test also proves that a refused name sets the answer to false
        // instead of leaving it untouched.
        bool hit = true;
        EXPECT_EQ(cache->IsCached({name, crc}, hit), 0u) << name;
        EXPECT_FALSE(hit) << name;
        EXPECT_EQ(cache->Fetch({name, crc}, CLocalFile::Create(Wx(dir / "got.vsmp4"))), 1u) << name;
    }
    // A database naming files outside the folder never has them deleted.
    cache.reset();
    // The first cache had to be destroyed before this write, since it saves its own database at
    // its end and would have replaced these entries. Their early dates would make them the first
    // to be evicted.
    WriteDatabase("cache", "<entry date=\"2000-01-01\" time=\"00:00:00\" name=\"../Pad.vsmp4\"/>\n"
                           "<entry date=\"2000-01-01\" time=\"00:00:00\" name=\"../../local/Pad.vsmp4\"/>\n");
    cache = Make(0);
    cache->SetLimit(0);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(dir / "local" / "Pad.vsmp4"));
    EXPECT_FALSE(cache->GetDatabase().Has("../Pad.vsmp4"));
}

TEST_F(FileCache, TheDatabaseSkipsWhatItCannotUseAndEntersEveryCachedFile)
{
    std::filesystem::create_directories(Data());
    WriteBytes(Data() / "Loose.vklt", Bytes{1});
    const std::string long129(129, 'n');
    WriteDatabase("cache", "<entry date=\"2020-01-01\" time=\"10:00:00\" name=\"" + long129 +
                               "\"/>\n"
                               "<entry date=\"2020-01-01\" name=\"NoTime.vsmp\"/>\n"
                               "<entry date=\"2020-02-30x\" time=\"10:00:00\" name=\"BadDate.vsmp\"/>\n"
                               "<entry date=\"2020-01-01\" time=\"10:00:00\" name=\"Twice.vsmp\"/>\n"
                               "<other date=\"2021-01-01\" time=\"10:00:00\" name=\"Twice.vsmp\"/>\n");
    {
        auto cache = Make();
        const auto& entries = cache->GetDatabase().GetEntries();
        // The two are Twice.vsmp, kept although Data holds no such file, and Loose.vklt, entered
        // because it lies in Data without an entry. The name of 129 characters, the missing time
        // and the malformed date are skipped, and the later element does not replace the 2020
        // entry.
        EXPECT_EQ(entries.size(), 2u);
        ASSERT_TRUE(cache->GetDatabase().Has("Twice.vsmp"));
        EXPECT_EQ(entries.at("Twice.vsmp").GetYear(), 2020);
        EXPECT_TRUE(cache->GetDatabase().Has("Loose.vklt"));
    }
    // Saved at the end in the same form.
    wxXmlDocument saved(Wx(dir / "cache" / "cache_db.xml"));
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(Str(saved.GetRoot()->GetName()), "root");
    EXPECT_EQ(Str(saved.GetRoot()->GetAttribute("version")), "1");
    // Entries are saved in the order of their names, so Loose.vklt comes first and the node after
    // it is Twice.vsmp with its date and time unchanged.
    const wxXmlNode* first = saved.GetRoot()->GetChildren();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Str(first->GetName()), "entry");
    EXPECT_EQ(Str(first->GetAttribute("name")), "Loose.vklt");
    EXPECT_EQ(Str(first->GetNext()->GetAttribute("date")), "2020-01-01");
    EXPECT_EQ(Str(first->GetNext()->GetAttribute("time")), "10:00:00");
}

TEST_F(FileCache, ADatabaseOfAnotherVersionLoadsEmpty)
{
    std::filesystem::create_directories(Data());
    WriteBytes(Data() / "Kept.vsmp", Bytes{1});
    WriteDatabase("cache", "<entry date=\"2020-01-01\" time=\"10:00:00\" name=\"Gone.vsmp\"/>\n", "2");
    CCacheDB db(Wx(dir / "cache" / "cache_db.xml"));
    EXPECT_EQ(db.Load(), CCacheDB::DB_VERSION);
    auto cache = Make();
    EXPECT_FALSE(cache->GetDatabase().Has("Gone.vsmp"));
    // Losing the entries does not lose the files: the cache still enters what it finds in Data.
    EXPECT_TRUE(cache->GetDatabase().Has("Kept.vsmp"));
    CCacheDB none(Wx(dir / "nowhere.xml"));
    EXPECT_EQ(none.Load(), CCacheDB::DB_MISSING);
}

TEST_F(FileCache, AReadOnlyDatabaseIsNeverOverwritten)
{
    WriteDatabase("cache", "");
    const auto path = dir / "cache" / "cache_db.xml";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    const Bytes before = ReadBytes(path);
    {
        // The inner scope makes the cache go through its final save before the bytes are compared.
        auto cache = Make();
        ASSERT_EQ(cache->Add(Local("Pad.vsmp4", KiB)), 0u);
    }
    EXPECT_EQ(ReadBytes(path), before);
    // Write permission comes back before the scratch folder is removed, as some platforms refuse
    // to delete a read-only file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST_F(FileCache, MovesWithItsDatabaseToAnotherFolder)
{
    auto cache = Make();
    CLocalFilePtr file = Local("Pad.vsmp4", 4 * KiB);
    ASSERT_EQ(cache->Add(file), 0u);
    // Moving to the folder already in use succeeds and must leave the files alone; the checks
    // after the real move would miss Pad.vsmp4 otherwise.
    EXPECT_EQ(cache->SetFolder(Wx(dir / "cache")), 0u);
    ASSERT_EQ(cache->SetFolder(Wx(dir / "moved")), 0u);
    EXPECT_EQ(Cached("moved"), (std::vector<std::string>{"Pad.vsmp4"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "moved" / "cache_db.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cache"));
    bool hit = false;
    cache->IsCached({"Pad.vsmp4", CrcOf(file)}, hit);
    EXPECT_TRUE(hit);
}

TEST_F(FileCache, CopiesOnTheWorkerAndReportsFromTheTimer)
{
    auto cache = Make();
    CLocalFilePtr file = Local("Pad.vsmp4", 64 * KiB);
    ASSERT_EQ(cache->Add(file), 0u);
    CCopyListener listener;
    const auto target = dir / "up" / ".entry_3.temp";
    std::filesystem::create_directories(target.parent_path());
    ASSERT_EQ(cache->FetchAsync({"Pad.vsmp4", CrcOf(file)}, CLocalFile::Create(Wx(target)), &listener), 0u);
    // No event has been pumped and no timer fired, so the copy still counts as running however
    // quick the worker was. The refusal with 6 below relies on this.
    EXPECT_TRUE(cache->IsCopying());
    // One fetch at a time.
    EXPECT_EQ(cache->FetchAsync({"Pad.vsmp4", CrcOf(file)}, CLocalFile::Create(Wx(target)), &listener), 6u);
    FinishCopy(*cache);
    EXPECT_TRUE(listener.done);
    EXPECT_TRUE(listener.succeeded);
    EXPECT_EQ(ReadBytes(target), ReadBytes(Data() / "Pad.vsmp4"));
    // A copy that cannot be written is reported as failed.
    CCopyListener failed;
    ASSERT_EQ(cache->FetchAsync({"Pad.vsmp4", CrcOf(file)},
                                CLocalFile::Create(Wx(dir / "no" / "folder" / "x")), &failed),
              0u);
    // The target's folder does not exist, but that comes out only on the worker: starting the copy
    // returned 0, and the failure arrives through the listener.
    FinishCopy(*cache);
    EXPECT_TRUE(failed.done);
    EXPECT_FALSE(failed.succeeded);
}

TEST_F(FileCache, ANewCacheMakesNothingUntilItIsUsed)
{
    // The default place is left alone until a file is cached.
    auto cache = std::make_unique<CFileCache>(wxString(), 1024, timers.Factory());
    EXPECT_EQ(Str(cache->GetFolder()), Str(CFileCache::GetDefaultFolder()));
    EXPECT_EQ(Str(wxFileName(cache->GetFolder()).GetFullName()), "Cache");
    // A folder asked for by name is created at once, its Data subfolder not before a file is
    // cached.
    auto requested = Make(1024, "wanted/deeper");
    EXPECT_TRUE(std::filesystem::exists(dir / "wanted" / "deeper"));
    EXPECT_FALSE(std::filesystem::exists(dir / "wanted" / "deeper" / "Data"));
}

} // namespace
} // namespace FmTest
