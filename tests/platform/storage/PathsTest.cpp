/*
 * Checks how the folder settings come out of command-line values, environment variables and a home
 * directory, and how a relative name is joined to a base. The environment and the user database
 * are passed in as functions, so the cases can run on made-up values. Resolve returns settings;
 * Configure takes such settings, creates folders and serves the paths through static getters,
 * which is why the test that calls it ends with Reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/storage/Paths.h"
#include "platform/storage/TestTempDir.h"

using Platform::Paths;
using Platform::PathSettings;

namespace {

Platform::EnvironmentLookup EnvOf(std::map<std::string, std::string> vars) {
    // The lookup owns its map, so it stays valid after the caller's map is gone. A variable that
    // is set but empty gives an empty string and not nullopt, so the tests can tell the two apart.
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// No user database home: what the fallbacks see when they must not use one.
const Platform::HomeLookup NoUserHome = [] { return std::optional<std::string>(); };

PathSettings Resolved(const PathSettings& given, const Platform::EnvironmentLookup& env) {
    std::string error;
    auto s = Paths::Resolve(given, env, &error, NoUserHome);
    // ASSERT_TRUE cannot be used in a function that returns a value. On failure the caller gets
    // empty settings, so its comparisons fail too.
    EXPECT_TRUE(s) << error;
    return s.value_or(PathSettings{});
}

struct ResolveCase {
    const char* name;
    // An empty string means that the flag was not given.
    PathSettings given;  // data, content, cache, pictures as from the command line
    std::map<std::string, std::string> env;
    std::string data, cache, pictures;
};

TEST(PathsResolve, PrecedenceOfFlagsEnvironmentXdgAndHome) {
    // XDG data and cache folders get the program's name appended, while flags and program
    // variables are taken as they are: /x/data becomes /x/data/tivolanti, /t/data stays. An empty
    // variable counts as unset, so an empty TIVOLANTI_DATA_DIR falls through to the relative XDG
    // value, which is passed over too, and the result is /h/.local/share/tivolanti.
    const ResolveCase cases[] = {
        {"home defaults",
         {},
         {{"HOME", "/home/kid"}},
         "/home/kid/.local/share/tivolanti",
         "/home/kid/.cache/tivolanti",
         "/home/kid/Pictures"},
        {"xdg",
         {},
         {{"HOME", "/home/kid"},
          {"XDG_DATA_HOME", "/x/data"},
          {"XDG_CACHE_HOME", "/x/cache"},
          {"XDG_PICTURES_DIR", "/x/pics"}},
         "/x/data/tivolanti",
         "/x/cache/tivolanti",
         "/x/pics"},
        {"program variables beat xdg",
         {},
         {{"HOME", "/h"},
          {"XDG_DATA_HOME", "/x/data"},
          {"TIVOLANTI_DATA_DIR", "/t/data"},
          {"XDG_CACHE_HOME", "/x/cache"},
          {"TIVOLANTI_CACHE_DIR", "/t/cache"},
          {"TIVOLANTI_PICTURES_DIR", "/t/pics"}},
         "/t/data",
         "/t/cache",
         "/t/pics"},
        {"flags beat everything",
         {"/f/data", "", "/f/cache", "/f/pics"},
         {{"HOME", "/h"}, {"TIVOLANTI_DATA_DIR", "/t/data"}, {"TIVOLANTI_CACHE_DIR", "/t/cache"}},
         "/f/data",
         "/f/cache",
         "/f/pics"},
        {"relative and empty xdg values are ignored",
         {},
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "rel/data"}, {"XDG_CACHE_HOME", ""}, {"TIVOLANTI_DATA_DIR", ""}},
         "/h/.local/share/tivolanti",
         "/h/.cache/tivolanti",
         "/h/Pictures"},
        {"paths are normalised",
         {"/a/b/../c/", "", "/a//d/./", ""},
         {{"HOME", "/h"}},
         "/a/c",
         "/a/d",
         "/h/Pictures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PathSettings s = Resolved(c.given, EnvOf(c.env));
        EXPECT_EQ(s.dataDir, c.data);
        EXPECT_EQ(s.cacheDir, c.cache);
        EXPECT_EQ(s.picturesDir, c.pictures);
    }
}

TEST(PathsResolve, ContentDirectoryFromFlagThenEnvironmentThenDefault) {
    const auto env = EnvOf({{"HOME", "/h"}, {"TIVOLANTI_CONTENT_DIR", "/e/content"}});
    EXPECT_EQ(Resolved({"", "/f/content", "", ""}, env).contentDir, "/f/content");
    EXPECT_EQ(Resolved({}, env).contentDir, "/e/content");
    // With neither flag nor variable the default depends on the build: a folder fixed by the
    // macro, or content below the current directory.
    const std::string fallback = Resolved({}, EnvOf({{"HOME", "/h"}})).contentDir;
#ifdef TIVOLANTI_DEFAULT_CONTENT_DIR
    EXPECT_EQ(fallback, Paths::Normalize(TIVOLANTI_DEFAULT_CONTENT_DIR));
#else
    EXPECT_EQ(fallback, (std::filesystem::current_path() / "content").string());
#endif
}

TEST(PathsResolve, PicturesFromUserDirsFile) {
    StorageTestSupport::TempDir home;
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                   << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                   << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // Bilder differs from the default Pictures, so this passes only if the file was read and $HOME
    // in it was replaced by the looked-up home.
    EXPECT_EQ(Resolved({}, EnvOf({{"HOME", home.Path()}})).picturesDir, home / "Bilder");
}

// Without HOME the files must not land in ./.local/share of wherever the
// program was started: the user database's home is used, and without one the
// program refuses with a reason, unless every folder that needs a home is given.
TEST(PathsResolve, WithoutHomeTheUserDatabaseHomeOrAClearFailure) {
    const auto fromDatabase = [] { return std::optional<std::string>("/var/lib/kid"); };
    // An unset and an empty HOME must behave alike.
    for (const auto& env : {EnvOf({}), EnvOf({{"HOME", ""}})}) {
        std::string error;
        auto s = Paths::Resolve({}, env, &error, fromDatabase);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->dataDir, "/var/lib/kid/.local/share/tivolanti");
        EXPECT_EQ(s->cacheDir, "/var/lib/kid/.cache/tivolanti");
        EXPECT_EQ(s->picturesDir, "/var/lib/kid/Pictures");

        EXPECT_FALSE(Paths::Resolve({}, env, &error, NoUserHome));
        EXPECT_NE(error.find("no home directory"), std::string::npos) << error;
        EXPECT_NE(error.find("--data-dir"), std::string::npos) << error;
        // A relative home from the database is no home either.
        EXPECT_FALSE(Paths::Resolve({}, env, &error, [] { return std::optional<std::string>("kid"); }));
    }
    std::string error;
    // Content needs no home, so with data and cache given the pictures folder alone is unresolved,
    // and the message must name its flag.
    EXPECT_FALSE(Paths::Resolve({"/d", "", "/c", ""}, EnvOf({}), &error, NoUserHome));
    EXPECT_NE(error.find("--pictures-dir"), std::string::npos) << error;
    auto given = Paths::Resolve({"/d", "", "/c", "/p"}, EnvOf({}), &error, NoUserHome);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->dataDir, "/d");
    // Three absolute XDG folders also do without a home.
    auto xdg = Paths::Resolve({}, EnvOf({{"XDG_DATA_HOME", "/x"}, {"XDG_CACHE_HOME", "/y"}, {"XDG_PICTURES_DIR", "/z"}}),
                              &error, NoUserHome);
    ASSERT_TRUE(xdg) << error;
    EXPECT_EQ(xdg->dataDir, "/x/tivolanti");
    // The real user database has an entry for whoever runs the tests.
    EXPECT_TRUE(Paths::SystemUserHome()());
}

TEST(PathsConfigure, CreatesDataAndCacheButNotPictures) {
    StorageTestSupport::TempDir root;
    // The fields are data, content, cache and pictures, in this order. The data folder is two
    // levels deep, so its parent must be created as well.
    PathSettings s{root / "data/deep", root / "content", root / "cache", root / "pictures"};
    EXPECT_TRUE(Paths::Configure(s));
    EXPECT_TRUE(std::filesystem::is_directory(root / "data/deep"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "cache"));
    EXPECT_FALSE(std::filesystem::exists(root / "pictures"));
    EXPECT_EQ(Paths::PersistentDataPath(), root / "data/deep");
    EXPECT_EQ(Paths::CachePath(), root / "cache");
    EXPECT_EQ(Paths::ContentPath(), root / "content");
    EXPECT_EQ(Paths::PicturesPath(), root / "pictures");

    // A file where the data directory should be: reported, not thrown.
    std::ofstream(root / "blocked") << "x";
    StorageTestSupport::LogCapture log;
    // The cache folder already exists from the first call, so the blocked data folder is the one
    // thing left to report.
    EXPECT_FALSE(Paths::Configure({root / "blocked", root / "content", root / "cache", root / "pictures"}));
    EXPECT_EQ(log.Count(), 1u);
    // The settings outlive the test's own objects and point into its temporary directory, so they
    // are reset for the tests that follow.
    Paths::Reset();
}

TEST(PathsSafeJoin, AcceptsNamesInsideBase) {
    // Empty and single-dot parts are dropped, a trailing slash goes, and ~ stays a plain name
    // instead of becoming a home directory.
    const struct {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"a.png", "/base/a.png"},
        {"dir/a.png", "/base/dir/a.png"},
        {"./dir//a.png", "/base/dir/a.png"},
        {"dir/./sub/", "/base/dir/sub"},
        {"..a", "/base/..a"},  // only a whole ".." part climbs
        {"a..b/c", "/base/a..b/c"},
        {"...", "/base/..."},
        {"~", "/base/~"},
        {"name with spaces", "/base/name with spaces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        auto joined = Paths::SafeJoin("/base", c.relative);
        ASSERT_TRUE(joined.has_value());
        EXPECT_EQ(*joined, c.expected);
    }
    EXPECT_EQ(Paths::SafeJoin("/base/", "a").value_or(""), "/base/a");
    EXPECT_EQ(Paths::SafeJoin("/", "etc").value_or(""), "/etc");
}

TEST(PathsSafeJoin, RejectsEverythingThatCouldLeaveBase) {
    // The parts are judged one by one and not by where the path ends up, so a/../b is refused.
    // Names for the base itself, such as . and ./, are refused as well. The lengths 12 and 11 keep
    // what follows the NUL; as plain literals those two strings would be just a and ok.png, which
    // are acceptable names.
    const std::string cases[] = {
        "",
        "/etc/passwd",
        "//etc/passwd",
        "..",
        "../x",
        "a/../../x",
        "a/..",
        "a/../b",  // even when it would stay inside: ".." is never needed
        "./..",
        ".",
        "./",
        "..\\x",
        "a\\..\\..\\x",
        "C:\\Windows",
        std::string("a\0/../../etc", 12),
        std::string("ok.png\0.txt", 11),
    };
    for (const auto& relative : cases) {
        SCOPED_TRACE(relative);
        EXPECT_FALSE(Paths::SafeJoin("/base", relative).has_value());
    }
    // Without a base, a join could yield a path at the root or one relative to the current
    // directory.
    EXPECT_FALSE(Paths::SafeJoin("", "a").has_value());
}

}  // namespace
