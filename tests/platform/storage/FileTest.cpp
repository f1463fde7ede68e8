/*
 * Runs Platform::File against the real file system and checks both the results and the log lines
 * that failures leave. The disk tests share a fixture whose temporary directory is built anew for
 * every test, so a listing of it shows what that one test left behind. Where log lines are
 * counted, the capture is created just before the calls that should fail, because the count is
 * compared with an exact number. The wildcard matcher table needs no directory and runs as a plain
 * test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>

#include "platform/storage/File.h"
#include "platform/storage/TestTempDir.h"

namespace fs = std::filesystem;
using Platform::File;

namespace {

class FileTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
    // Directory iteration has no set order, so the names are sorted to be compared with a fixed
    // list.
    std::vector<std::string> EntriesOf(const std::string& dir) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Touch(const std::string& name) { std::ofstream(dir / name) << name; }

    StorageTestSupport::TempDir dir;
};

TEST_F(FileTest, WriteThenReadKeepsEveryByte) {
    // More than 64 KiB, so a reader that stops after one such chunk fails. Since 31 is odd, the
    // pattern runs through all 256 byte values: 7, 38, 69 and so on, modulo 256.
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
    bytes[5] = 0;
    ASSERT_TRUE(File::WriteAllBytes(dir / "blob.bin", bytes));
    EXPECT_EQ(File::ReadAllBytes(dir / "blob.bin", File::MaxTextBytes), bytes);

    ASSERT_TRUE(File::WriteAllBytes(dir / "empty", {}));
    // An empty file must read as a value of length zero, apart from nullopt, which means that the
    // read failed.
    auto empty = File::ReadAllBytes(dir / "empty", File::MaxTextBytes);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    ASSERT_TRUE(File::WriteAllText(dir / "t.txt", "héllo\n"));
    EXPECT_EQ(File::ReadAllText(dir / "t.txt", File::MaxTextBytes), "héllo\n");
}

TEST_F(FileTest, ReplacesByRenameAndLeavesNoTemporaryBehind) {
    ASSERT_TRUE(File::WriteAllBytes(dir / "a.png", Bytes("old")));
    // A hard link to the old file keeps the old bytes: the new content went to
    // a new file that was renamed over the name, not written into the old one.
    fs::create_hard_link(dir / "a.png", dir / "old-link");
    ASSERT_TRUE(File::WriteAllBytes(dir / "a.png", Bytes("new content")));
    EXPECT_EQ(File::ReadAllText(dir / "a.png", File::MaxTextBytes), "new content");
    EXPECT_EQ(File::ReadAllText(dir / "old-link", File::MaxTextBytes), "old");
    EXPECT_EQ(EntriesOf(dir.Path()), (std::vector<std::string>{"a.png", "old-link"}));
}

TEST_F(FileTest, WriteFailuresAreReportedAndChangeNothing) {
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(File::WriteAllBytes(dir / "missing/sub/a.bin", Bytes("x")));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    fs::create_directory(dir / "adir");
    // A directory holds the target name. The write must fail without replacing it and without
    // leaving a temporary file, which the listing at the end would show.
    EXPECT_FALSE(File::WriteAllBytes(dir / "adir", Bytes("x")));
    EXPECT_TRUE(fs::is_directory(dir / "adir"));
    EXPECT_FALSE(File::WriteAllBytes("", Bytes("x")));
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_EQ(EntriesOf(dir.Path()), (std::vector<std::string>{"adir"}));
}

TEST_F(FileTest, ReadOfMissingFileOrDirectoryIsNone) {
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(File::ReadAllBytes(dir / "nope", File::MaxTextBytes).has_value());
    EXPECT_FALSE(File::ReadAllBytes(dir.Path(), File::MaxTextBytes).has_value());
    EXPECT_FALSE(File::ReadAllText(dir / "nope", File::MaxTextBytes).has_value());
    EXPECT_EQ(log.Count(), 3u);
    EXPECT_TRUE(log.Contains(dir / "nope"));
}

// A FIFO, a device or a directory must be refused without reading it: opening a
// FIFO for reading blocks until a writer comes, which would hang start-up.
TEST_F(FileTest, ReadRefusesWhatIsNotARegularFileWithoutBlocking) {
    StorageTestSupport::LogCapture log;
    const std::string fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read runs on another thread so that the test can time it. A future from std::async waits
    // for its task when destroyed, so the test cannot just return while the reader is stuck.
    auto read = std::async(std::launch::async, [&] { return File::ReadAllBytes(fifo, File::MaxPictureBytes); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Blocked in open: give it a writer so the test ends, and fail.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        read.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "reading a FIFO blocked";
    }
    EXPECT_FALSE(read.get().has_value());
    EXPECT_TRUE(log.Contains("is not a regular file"));
    // /dev/zero has no end and /dev/null would read as empty; both must give nullopt, not bytes or
    // an empty text.
    EXPECT_FALSE(File::ReadAllBytes("/dev/zero", File::MaxPictureBytes).has_value());
    EXPECT_FALSE(File::ReadAllText("/dev/null", File::MaxTextBytes).has_value());
}

TEST_F(FileTest, ReadRefusesAFileLargerThanTheCallersCap) {
    // The cap is inclusive: with a cap of 4096, a file of 4096 bytes reads and one of 4097 is
    // refused. A cap of 0 still admits an empty file.
    const struct {
        uint64_t size;
        size_t cap;
        bool reads;
    } cases[] = {
        {20ull << 30, File::MaxPictureBytes, false},  // sparse: costs no disk, would cost 20 GB of memory
        {(64u << 20) + 1, File::MaxPictureBytes, false},
        {4097, 4096, false},
        {4096, 4096, true},
        {0, 0, true},
    };
    for (const auto& c : cases) {
        StorageTestSupport::LogCapture log;
        const std::string path = dir / "big.bin";
        {
            std::ofstream(path, std::ios::trunc);
        }
        // Growing a file this way adds a hole that reads as zeros, so the first row gets its 20
        // GiB length without any data being written.
        ASSERT_EQ(::truncate(path.c_str(), off_t(c.size)), 0);
        auto bytes = File::ReadAllBytes(path, c.cap);
        EXPECT_EQ(bytes.has_value(), c.reads) << c.size << " bytes, cap " << c.cap;
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.size);
        } else {
            EXPECT_TRUE(log.Contains("allowed for it")) << c.size;
        }
        fs::remove(path);
    }
}

TEST_F(FileTest, ExistsDeleteAndCreateDirectory) {
    Touch("f");
    EXPECT_TRUE(File::Exists(dir / "f"));
    EXPECT_FALSE(File::Exists(dir.Path()));  // a directory is not a file
    EXPECT_TRUE(File::DirectoryExists(dir.Path()));
    EXPECT_FALSE(File::Exists(""));

    EXPECT_TRUE(File::CreateDirectory(dir / "a/b/c"));
    EXPECT_TRUE(File::CreateDirectory(dir / "a/b/c"));  // already there
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));

    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(File::CreateDirectory(dir / "f/sub"));  // a file is in the way
    EXPECT_TRUE(File::Delete(dir / "f"));
    EXPECT_FALSE(File::Exists(dir / "f"));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_FALSE(File::Delete(dir / "f"));  // nothing there: false, but no error
    EXPECT_EQ(log.Count(), 1u);
    // Unlike deleting the missing file above, this refusal is an error and logs a second line.
    EXPECT_FALSE(File::Delete(dir / "a"));  // not empty
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    // This removes the whole tree, while Delete refused the same folder because it still held b/c.
    EXPECT_TRUE(File::DeleteDirectory(dir / "a"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(File::DeleteDirectory(dir / "a"));  // gone is gone
}

TEST_F(FileTest, ListMatchesWildcardsSortedByName) {
    for (const char* name : {"b.png", "a.png", "a.jpg", "c.png.bak", "ab.png", "x", ".hidden.png"}) Touch(name);
    fs::create_directory(dir / "dir.png");  // directories are not listed
    // Names sort by byte value: '.' comes before 'b', which puts a.png ahead of ab.png. A star
    // also matches a leading dot, unlike in a shell, and ? stands for exactly one character, so
    // ?.png leaves out ab.png.
    const struct {
        const char* wildcard;
        std::vector<std::string> names;
    } cases[] = {
        {"*.png", {".hidden.png", "a.png", "ab.png", "b.png"}},
        {"?.png", {"a.png", "b.png"}},
        {"a*", {"a.jpg", "a.png", "ab.png"}},
        {"*", {".hidden.png", "a.jpg", "a.png", "ab.png", "b.png", "c.png.bak", "x"}},
        {"*.png*", {".hidden.png", "a.png", "ab.png", "b.png", "c.png.bak"}},
        {"x", {"x"}},
        {"*.gif", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wildcard);
        std::vector<std::string> expected;
        for (const auto& n : c.names) expected.push_back(dir / n);
        EXPECT_EQ(File::List(dir.Path(), c.wildcard), expected);
    }
    EXPECT_TRUE(File::List(dir / "missing", "*").empty());
}

TEST_F(FileTest, ListRefusesWildcardsThatLeaveTheDirectory) {
    fs::create_directory(dir / "inner");
    Touch("secret.txt");
    StorageTestSupport::LogCapture log;
    // The explicit length keeps the NUL inside the last pattern; built from a plain literal it
    // would end after the a.
    const std::string cases[] = {"../*", "../secret.txt",       "/etc/*", "sub/*", "*/..", "..", ".", "..\\*",
                                 "",     std::string("a\0b", 3)};
    for (const auto& wildcard : cases) {
        SCOPED_TRACE(wildcard);
        EXPECT_TRUE(File::List(dir / "inner", wildcard).empty());
    }
    // The inner folder is empty and would give an empty list even for a permitted pattern, so one
    // log line per pattern is what proves the refusal.
    EXPECT_EQ(log.Count(), std::size(cases));
}

TEST(FileWildcard, MatcherTable) {
    // For abcbd against a*b?, an empty star lets b? take bc and leaves bd over, so the star has to
    // grow to bc before b? can take the final bd. The long row of a's has no b to end on, which
    // costs a matcher that tries every split of the stars exponential time.
    const struct {
        const char* name;
        const char* wildcard;
        bool match;
    } cases[] = {
        {"", "", true},
        {"", "*", true},
        {"a", "", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "*c", true},
        {"abc", "*b", false},
        {"abcbd", "a*b?", true},
        {"aXbYc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"A.PNG", "*.png", false},  // names are case-sensitive
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.wildcard);
        EXPECT_EQ(File::MatchesWildcard(c.name, c.wildcard), c.match);
    }
}

TEST_F(FileTest, LastWriteTime) {
    Touch("f");
    // Two days back, far from the moment the file was made, so a creation time or the current time
    // cannot pass for it.
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(49);
    fs::last_write_time(dir / "f", std::chrono::file_clock::from_sys(when));
    auto read = File::LastWriteTime(dir / "f");
    ASSERT_TRUE(read.has_value());
    EXPECT_LT(std::chrono::abs(*read - when), std::chrono::milliseconds(1));

    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(File::LastWriteTime(dir / "missing").has_value());
    EXPECT_EQ(log.Count(), 1u);
}

}  // namespace
