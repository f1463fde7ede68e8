/*
 * Exercises the preference store through its static front, PlayerPrefs, and checks the file behind
 * it by other means: a second SQLite connection, the raw bytes and the names in the directory. One
 * store is current in the process, so a test opens it on a path, sets values in memory, writes
 * them with Save or Close and opens it again to see what reached the disk. Further tests hand it
 * damaged, locked, empty or unreachable files and count log lines. Tests outside the fixture close
 * the store themselves and, where they shorten the lock timeout, set it back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/storage/File.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/TestTempDir.h"

namespace fs = std::filesystem;
using Platform::PlayerPrefs;
using Platform::PreferenceStore;

namespace {

// A second, independent connection: what is really in the file.
class RawDb {
public:
    // Without SQLITE_OPEN_CREATE a missing file stays missing. Even a failed open can leave a
    // handle, which the destructor closes; closing a null handle does nothing.
    explicit RawDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~RawDb() { sqlite3_close(db_); }
    // The handle has one owner; a copy would close it twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    int Count() {
        sqlite3_stmt* stmt = nullptr;
        // Stays -1 when the table is missing or the file is locked, so neither passes for an empty
        // table.
        int n = -1;
        if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int(stmt, 0);
        // Finalizing ends the read and gives up its shared lock, which could otherwise keep the
        // store from committing. sqlite3_close also refuses while a statement is open.
        sqlite3_finalize(stmt);
        return n;
    }
    std::optional<std::string> Text(const std::string& key) {
        sqlite3_stmt* stmt = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            // The key is bound with its length and not up to a NUL, and SQLITE_TRANSIENT makes
            // SQLite take its own copy.
            sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                    size_t(sqlite3_column_bytes(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// The database's file change counter (header bytes 24..27) goes up once per
// committed write transaction.
uint32_t ChangeCounter(const std::string& path) {
    auto bytes = Platform::File::ReadAllBytes(path, Platform::File::MaxDatabaseBytes);
    // A missing or short file counts as 0.
    if (!bytes || bytes->size() < 28) return 0;
    const auto& b = *bytes;
    // Big-endian, as SQLite stores it: bytes 0, 0, 1, 2 give 258. The casts come before the shifts
    // because a byte of 128 or more moved up by 24 would not fit a signed int.
    return uint32_t(b[24]) << 24 | uint32_t(b[25]) << 16 | uint32_t(b[26]) << 8 | uint32_t(b[27]);
}

std::vector<std::string> BadFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".bad-") != std::string::npos) found.push_back(e.path().string());
    // Directory order is not fixed; sorted, a name comes before longer names that begin with it,
    // which matters to a caller that looks at the first entry.
    std::sort(found.begin(), found.end());
    return found;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Some tests wait out this timeout on purpose, so it is kept short.
        PreferenceStore::SetLockTimeout(std::chrono::milliseconds(50));
        PreferenceStore::Open(path);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the store lets go of the file while its
        // directory object is still alive. The timeout is shared by the whole process and is set
        // again for later tests.
        PreferenceStore::Close();
        PreferenceStore::SetLockTimeout(std::chrono::milliseconds(1000));
    }
    void Reopen() {
        // Close writes pending changes and Open starts from the file, so reads after this show
        // what was stored and not what was in memory.
        PreferenceStore::Close();
        PreferenceStore::Open(path);
    }

    StorageTestSupport::TempDir dir;
    std::string path = dir / "preferences.db";
};

TEST_F(PreferenceStoreTest, ValuesOfEachKindSurviveCloseAndReopen) {
    const std::string longText(100000, 'x');
    PlayerPrefs::SetString("name", "Ada Lovelace");
    PlayerPrefs::SetString("unicode", "Grüße, 日本, 😀");
    PlayerPrefs::SetString("empty", "");
    PlayerPrefs::SetString("long", longText);
    // Seven bytes with a NUL in the middle. The later check that nul is absent shows that the key
    // was not cut there.
    PlayerPrefs::SetString(std::string("nul\0key", 7), std::string("a\0b", 3));
    PlayerPrefs::SetInt("min", std::numeric_limits<int32_t>::min());
    PlayerPrefs::SetInt("max", std::numeric_limits<int32_t>::max());
    PlayerPrefs::SetFloat("third", 1.0f / 3.0f);
    // This value and the next are easily lost: the smallest denormal can round to zero, and -0.0
    // == 0.0 holds, so the sign bit is tested instead. The default of 1.0 used there has no sign
    // bit, so a missing key fails as well.
    PlayerPrefs::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    PlayerPrefs::SetFloat("negzero", -0.0f);
    Reopen();  // Close saves
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Ada Lovelace");
    EXPECT_EQ(PlayerPrefs::GetString("unicode"), "Grüße, 日本, 😀");
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    // The default is passed to show that an empty value was stored; a missing key would return it.
    EXPECT_EQ(PlayerPrefs::GetString("empty", "default"), "");
    EXPECT_EQ(PlayerPrefs::GetString("long"), longText);
    EXPECT_EQ(PlayerPrefs::GetString(std::string("nul\0key", 7)), std::string("a\0b", 3));
    EXPECT_FALSE(PlayerPrefs::HasKey("nul"));
    EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(PlayerPrefs::GetFloat("third"), 1.0f / 3.0f);  // bit-exact
    EXPECT_EQ(PlayerPrefs::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_TRUE(std::signbit(PlayerPrefs::GetFloat("negzero", 1.0f)));
}

TEST_F(PreferenceStoreTest, AKeyOfAnotherKindReadsAsTheDefault) {
    // All three hold twelve in some form, so a conversion between kinds would show as 12 instead
    // of the default.
    PlayerPrefs::SetString("s", "12");
    PlayerPrefs::SetInt("i", 12);
    PlayerPrefs::SetFloat("f", 12.0f);
    for (int pass = 0; pass < 2; ++pass) {  // in memory, then from the file
        SCOPED_TRACE(pass);
        EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("absent", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("absent"), 0);
        EXPECT_EQ(PlayerPrefs::GetFloat("absent"), 0.0f);
        Reopen();
    }
    // Setting another kind replaces the value and its kind.
    PlayerPrefs::SetInt("s", 5);
    EXPECT_EQ(PlayerPrefs::GetInt("s"), 5);
    EXPECT_EQ(PlayerPrefs::GetString("s", "gone"), "gone");
}

TEST_F(PreferenceStoreTest, SetsStayInMemoryUntilSaveWritesThemInOneTransaction) {
    // One save is done first so that setting up the file is not counted below.
    PlayerPrefs::SetInt("warmup", 1);
    ASSERT_TRUE(PlayerPrefs::Save());
    RawDb raw(path);
    const uint32_t before = ChangeCounter(path);
    for (int i = 0; i < 50; ++i) PlayerPrefs::SetString("k" + std::to_string(i), std::to_string(i));
    PlayerPrefs::DeleteKey("warmup");
    EXPECT_EQ(PlayerPrefs::GetString("k7"), "7");  // visible at once
    EXPECT_EQ(raw.Count(), 1);                     // but not yet in the file
    // Fifty sets and one delete. Once saved, the table goes from 1 row to 1 + 50 - 1 = 50, and the
    // counter rises by 1 where a commit per change would have added 51.
    EXPECT_EQ(PreferenceStore::Current().PendingChanges(), 51u);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(raw.Count(), 50);
    EXPECT_EQ(raw.Text("k49"), "49");
    EXPECT_EQ(ChangeCounter(path), before + 1);
    EXPECT_EQ(PreferenceStore::Current().PendingChanges(), 0u);
    ASSERT_TRUE(PlayerPrefs::Save());  // nothing pending: no transaction
    EXPECT_EQ(ChangeCounter(path), before + 1);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllReachTheFile) {
    PlayerPrefs::SetString("a", "1");
    PlayerPrefs::SetString("b", "2");
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(PlayerPrefs::HasKey("b"));

    PlayerPrefs::DeleteAll();
    // The order must hold in the save too: clearing the table after writing this key would lose
    // it.
    PlayerPrefs::SetString("after", "kept");  // set after DeleteAll survives it
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetString("after"), "kept");
    EXPECT_EQ(PreferenceStore::Current().Count(), 1u);
}

TEST_F(PreferenceStoreTest, KeysAndValuesNeverChangeWhatSqlDoes) {
    // Each text serves as both key and value. Bound as data, the seven and the plain key stay
    // eight separate rows; spliced into SQL, or matched as a pattern like %_*, they could drop
    // rows or find the wrong one.
    const std::string nasty[] = {
        "a'; DROP TABLE prefs; --",      "\"; DELETE FROM prefs; --", "' OR '1'='1", "?1", ":key", "%_*",
        "Robert'); DROP TABLE prefs;--",
    };
    for (const auto& text : nasty) PlayerPrefs::SetString(text, text);
    PlayerPrefs::SetString("plain", "v");
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    for (const auto& text : nasty) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PlayerPrefs::GetString(text), text);
    }
    EXPECT_EQ(PlayerPrefs::GetString("plain"), "v");
    RawDb raw(path);
    EXPECT_EQ(raw.Count(), int(std::size(nasty)) + 1);
}

TEST_F(PreferenceStoreTest, AFailedSaveKeepsTheChangesForTheNextOne) {
    PlayerPrefs::SetString("k", "v");
    {
        RawDb other(path);
        // An exclusive transaction keeps the store's connection from writing, so Save waits out
        // the timeout and fails.
        ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
        StorageTestSupport::LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(PreferenceStore::Current().PendingChanges(), 1u);
        other.Exec("ROLLBACK");
    }
    // The failed save kept the change, so this one needs no new SetString.
    EXPECT_TRUE(PlayerPrefs::Save());
    RawDb raw(path);
    EXPECT_EQ(raw.Text("k"), "v");
}

// Makes a valid database of several pages to cut down.
std::vector<uint8_t> MultiPageDatabase(const std::string& path) {
    // This replaces the current store and leaves it closed, so call it only when no open store is
    // still needed. The 400 values of 100 bytes make 40000 bytes, which is at least ten pages of
    // 4096 bytes.
    PreferenceStore::Open(path);
    for (int i = 0; i < 400; ++i)
        PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, char('a' + i % 26)));
    PreferenceStore::Close();
    return *Platform::File::ReadAllBytes(path, Platform::File::MaxDatabaseBytes);
}

struct BadFileCase {
    const char* name;
    // Puts a damaged file at path and stores the same bytes in expectedBytes, to be compared with
    // the file that was moved aside.
    std::function<void(const std::string& path, std::vector<uint8_t>& expectedBytes)> make;
};

TEST(PreferenceStoreBadFile, MovedAsideWithOneLineAndTheStoreStartsEmpty) {
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(50));
    auto writeText = [](const char* text) {
        return [text](const std::string& path, std::vector<uint8_t>& expected) {
            expected.assign(text, text + std::strlen(text));
            Platform::File::WriteAllBytes(path, expected);
        };
    };
    auto truncated = [](double fraction, int extra) {
        return [fraction, extra](const std::string& path, std::vector<uint8_t>& expected) {
            auto full = MultiPageDatabase(path);
            // The cut is a share of the size plus a fixed number: (0.0, 60) keeps 60 bytes, less
            // than the 100-byte header; (0.0, 4096 + 100) keeps one page and a bit; (1.0, 0) gives
            // the full size, which the min below lowers by one byte.
            const size_t cut = size_t(double(full.size()) * fraction) + size_t(extra);
            expected.assign(full.begin(), full.begin() + std::min(cut, full.size() - 1));
            Platform::File::WriteAllBytes(path, expected);
        };
    };
    const BadFileCase cases[] = {
        {"plain text", writeText("these are not the preferences you are looking for\n")},
        {"a png", writeText("\x89PNG\r\n\x1a\n\0\0\0\rIHDR")},
        {"sqlite header only", writeText("SQLite format 3")},
        {"cut inside the header", truncated(0.0, 60)},
        {"cut after the first page", truncated(0.0, 4096 + 100)},
        {"cut in the middle", truncated(0.5, 0)},
        {"cut one byte short", truncated(1.0, 0)},
        {"a damaged page",
         [](const std::string& path, std::vector<uint8_t>& expected) {
             expected = MultiPageDatabase(path);
             // Overwrites 64 bytes from offset 8192, the start of the third page when pages are
             // 4096 bytes. The file size and the header stay as they were, so the damage shows
             // only when the page itself is examined.
             for (size_t i = 4096 * 2; i < 4096 * 2 + 64 && i < expected.size(); ++i) expected[i] = 0xA5;
             Platform::File::WriteAllBytes(path, expected);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageTestSupport::TempDir dir;
        const std::string path = dir / "preferences.db";
        std::vector<uint8_t> expected;
        // Runs before the stale journal is written, because some cases build their database by
        // opening the store at this very path.
        c.make(path, expected);
        // A leftover journal must not stay beside the new file (SQLite would
        // replay it there); SQLite itself may discard one that is not valid.
        Platform::File::WriteAllText(path + "-journal", "stale journal");

        {
            StorageTestSupport::LogCapture log;
            PreferenceStore& store = PreferenceStore::Open(path);
            // Moving the file aside and starting afresh must add up to one line. ASSERT stops here
            // because the next check reads the first entry.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Lines()[0].level, Platform::LogLevel::Error);
            EXPECT_TRUE(log.Contains(path));
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_EQ(store.Count(), 0u);
        }
        const auto bad = BadFiles(dir.Path());
        ASSERT_GE(bad.size(), 1u);
        EXPECT_EQ(bad[0].substr(0, path.size() + 5), path + ".bad-");
        EXPECT_EQ(Platform::File::ReadAllBytes(bad[0], Platform::File::MaxDatabaseBytes), expected);  // moved, not changed
        if (fs::exists(path + "-journal")) {
            EXPECT_NE(Platform::File::ReadAllText(path + "-journal", Platform::File::MaxDatabaseBytes), "stale journal");
        }
        // The fresh store works and persists.
        PlayerPrefs::SetString("fresh", "yes");
        // Close commits the new value, and the second Open must load it without logging anything:
        // the replacement is an ordinary database.
        PreferenceStore::Close();
        StorageTestSupport::LogCapture quiet;
        PreferenceStore::Open(path);
        EXPECT_EQ(PlayerPrefs::GetString("fresh"), "yes");
        EXPECT_EQ(quiet.Count(), 0u);
        PreferenceStore::Close();
    }
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(1000));
}

// Another copy writing holds the file locked: that is no damage. The file stays
// where it is, untouched; changes wait in memory and reach it once it is free,
// without losing what it held.
TEST(PreferenceStoreLocked, ALockedFileIsNeverMovedAndGetsTheChangesOnceFree) {
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(20));
    StorageTestSupport::TempDir dir;
    const std::string path = dir / "preferences.db";
    PreferenceStore::Open(path);
    PlayerPrefs::SetString("kept", "from before");
    PlayerPrefs::SetInt("changed", 1);
    PreferenceStore::Close();
    const auto before = Platform::File::ReadAllBytes(path, Platform::File::MaxDatabaseBytes);

    // Held by pointer so that the lock can be let go in the middle of the test.
    auto holder = std::make_unique<RawDb>(path);
    ASSERT_TRUE(holder->Exec("BEGIN EXCLUSIVE"));
    {
        StorageTestSupport::LogCapture log;
        // Open still returns a store, though it could not read the file. The sets below are noted
        // as changes on top of contents not yet known.
        PreferenceStore& store = PreferenceStore::Open(path);
        EXPECT_TRUE(store.WaitingForLock());
        PlayerPrefs::SetInt("changed", 2);
        PlayerPrefs::SetString("new", "while locked");
        EXPECT_FALSE(PlayerPrefs::Save());
        EXPECT_FALSE(PlayerPrefs::Save());
        ASSERT_EQ(log.Count(), 1u);  // one line, not one per save
        EXPECT_TRUE(log.Contains("locked"));
        EXPECT_TRUE(log.Contains(path));
        EXPECT_EQ(store.PendingChanges(), 2u);
    }
    EXPECT_TRUE(BadFiles(dir.Path()).empty());
    holder->Exec("ROLLBACK");
    holder.reset();
    // Compared before the next Save, to show that the locked spell wrote nothing. The read also
    // comes after the rollback: on POSIX, closing a descriptor drops the process's locks on that
    // file, so a raw read during the transaction could free it.
    EXPECT_EQ(Platform::File::ReadAllBytes(path, Platform::File::MaxDatabaseBytes), before);

    StorageTestSupport::LogCapture quiet;
    // This save must combine the file with the two waiting changes: kept stays, changed goes from
    // 1 to 2 and new is added.
    EXPECT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(PreferenceStore::Current().WaitingForLock());
    EXPECT_EQ(PlayerPrefs::GetString("kept"), "from before");  // read from the file once it was free
    EXPECT_EQ(PlayerPrefs::GetInt("changed"), 2);               // the change made meanwhile wins
    PreferenceStore::Close();
    PreferenceStore::Open(path);
    EXPECT_EQ(PlayerPrefs::GetString("kept"), "from before");
    EXPECT_EQ(PlayerPrefs::GetInt("changed"), 2);
    EXPECT_EQ(PlayerPrefs::GetString("new"), "while locked");
    PreferenceStore::Close();
    EXPECT_EQ(quiet.Count(), 0u);
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(1000));
}

// A save that meets a lock says so once per spell of locking.
TEST(PreferenceStoreLocked, SavesMeetingALockLogOnceAndKeepTheChanges) {
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(20));
    StorageTestSupport::TempDir dir;
    const std::string path = dir / "preferences.db";
    PreferenceStore::Open(path);
    {
        RawDb other(path);
        ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
        StorageTestSupport::LogCapture log;
        // Each round adds a key and fails to save it, so three changes pile up under one log line
        // and are written by a single Save once the lock is gone.
        for (int i = 0; i < 3; ++i) {
            PlayerPrefs::SetInt("n" + std::to_string(i), i);
            EXPECT_FALSE(PlayerPrefs::Save());
        }
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(PreferenceStore::Current().PendingChanges(), 3u);
        other.Exec("ROLLBACK");
    }
    EXPECT_TRUE(PlayerPrefs::Save());
    RawDb raw(path);
    EXPECT_EQ(raw.Count(), 3);
    PreferenceStore::Close();
    EXPECT_TRUE(BadFiles(dir.Path()).empty());
    PreferenceStore::SetLockTimeout(std::chrono::milliseconds(1000));
}

TEST(PreferenceStoreBadFile, AnEmptyFileIsAnEmptyDatabase) {
    StorageTestSupport::TempDir dir;
    const std::string path = dir / "preferences.db";
    // SQLite takes a file of zero bytes for a new database, so this is no damage and nothing is
    // moved aside.
    Platform::File::WriteAllBytes(path, {});
    StorageTestSupport::LogCapture log;
    PreferenceStore::Open(path);
    PlayerPrefs::SetInt("n", 3);
    PreferenceStore::Close();
    PreferenceStore::Open(path);
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 3);
    PreferenceStore::Close();
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(BadFiles(dir.Path()).empty());
}

TEST(PreferenceStoreBadFile, AnUnusableDirectoryLeavesAMemoryOnlyStore) {
    StorageTestSupport::TempDir dir;
    // A plain file stands where the directory should be, so no database can be created below it.
    Platform::File::WriteAllText(dir / "file", "x");
    StorageTestSupport::LogCapture log;
    PreferenceStore& store = PreferenceStore::Open(dir / "file/preferences.db");
    EXPECT_FALSE(store.IsPersistent());
    PlayerPrefs::SetInt("n", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("n"), 3);
    // The value can be read from memory, yet Save returns false, so a caller can tell that it was
    // not stored.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_FALSE(PlayerPrefs::Save());
    PreferenceStore::Close();
    EXPECT_EQ(log.Count(), 1u);  // when opening; not again for each save
}

}  // namespace
