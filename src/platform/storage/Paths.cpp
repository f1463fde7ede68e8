/*
 * Works out the four folders the program uses, keeps them in one process-wide state and joins
 * untrusted relative names below them. Resolve only computes settings from flags, environment and
 * home directory; Configure stores them and creates the data and cache folders. The getters go
 * through Current, which resolves and configures on first use if nobody has done so. Nothing here
 * takes a lock around the shared state.
 */
#include "platform/storage/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {

struct State {
    PathSettings settings;
    bool configured = false;
};

// A function-local static is built on the first call, so the state is ready even when another
// file's static initialiser asks for a path.
State& PathState() {
    static State state;
    return state;
}

// Configure sets the configured flag even when it cannot create a folder, so this resolves once
// and stays quiet until Reset. The user id in the fallback name keeps the folders of two users of
// one temporary directory apart.
void EnsureConfigured() {
    if (PathState().configured) return;
    std::string error;
    if (auto resolved = Paths::Resolve({}, Paths::SystemEnvironment(), &error)) {
        Paths::Configure(*resolved);
        return;
    }
    // Nowhere to keep files: say so, and keep them in a private temporary folder
    // rather than in whatever the working directory happens to be.
    const std::string fallback = (fs::temp_directory_path() / ("tivolanti-" + std::to_string(::getuid()))).string();
    LogError("Paths: " + error + "; using '" + fallback + "' for this run");
    Paths::Configure({fallback + "/data", fallback + "/content", fallback + "/cache", fallback + "/pictures"});
}

// A variable set to nothing counts as unset, so the search moves on to the next source. An empty
// lookup function finds nothing instead of throwing when called.
std::optional<std::string> NonEmpty(const EnvironmentLookup& env, const std::string& name) {
    if (!env) return std::nullopt;
    auto value = env(name);
    if (value && value->empty()) value.reset();
    return value;
}

// XDG base directories must be absolute; a relative one is ignored.
std::optional<std::string> XdgDir(const EnvironmentLookup& env, const std::string& name) {
    auto value = NonEmpty(env, name);
    // NonEmpty has already dropped empty values, so there is a first character to read.
    if (value && (*value)[0] != '/') value.reset();
    return value;
}

// $HOME, else the user database's home; none when neither gives an absolute path.
std::optional<std::string> Home(const EnvironmentLookup& env, const HomeLookup& userHome) {
    if (auto home = NonEmpty(env, "HOME")) return *home;
    if (userHome)
        if (auto home = userHome(); home && !home->empty() && (*home)[0] == '/') return home;
    return std::nullopt;
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, as xdg-user-dirs writes it.
std::optional<std::string> UserDirsPictures(const EnvironmentLookup& env, const std::optional<std::string>& home) {
    auto configHome = XdgDir(env, "XDG_CONFIG_HOME");
    if (!configHome && home) configHome = *home + "/.config";
    if (!configHome) return std::nullopt;
    std::ifstream in(*configHome + "/user-dirs.dirs");
    std::string line;
    // The first usable line wins. The key must start the line, so commented-out and indented
    // entries are passed over, and a value that is still not absolute after expansion lets the
    // search continue.
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With a home of /home/u, the value $HOME/Bilder loses its first five characters and
        // becomes /home/u/Bilder.
        if (value.rfind("$HOME", 0) == 0) {
            if (!home) continue;
            value = *home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') return value;
    }
    return std::nullopt;
}

}  // namespace

// Works on the text alone, so symbolic links are not followed: from /work, "a/../b/" gives
// "/work/b". The loop that strips slashes stops at one character to keep the root "/" intact.
std::string Paths::Normalize(std::string_view path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

namespace {
// A location: its flag, else its variable, else the XDG base (plus our folder), else the fallback.
std::optional<std::string> Locate(const std::string& given, const EnvironmentLookup& env, const char* variable,
                                  const char* xdgVariable, const char* xdgSuffix,
                                  const std::function<std::optional<std::string>()>& fallback) {
    // Returned as given, even if relative; Resolve normalises the result at the end. The fallback
    // is a function so that its work, such as reading user-dirs.dirs, happens only when the
    // earlier sources have nothing.
    if (!given.empty()) return given;
    if (auto e = NonEmpty(env, variable)) return *e;
    if (xdgVariable)
        if (auto x = XdgDir(env, xdgVariable)) return *x + xdgSuffix;
    return fallback();
}
}  // namespace

std::optional<PathSettings> Paths::Resolve(const PathSettings& given, const EnvironmentLookup& env,
                                           std::string* error, const HomeLookup& userHome) {
    const std::optional<std::string> home = Home(env, userHome);
    auto underHome = [&](const char* rest) -> std::optional<std::string> {
        if (!home) return std::nullopt;
        return *home + rest;
    };
    std::string missing;
    // Remembers the first flag that found no folder, for the error message. The empty string it
    // returns in that case never leaves Resolve, which gives up before normalising.
    auto need = [&](std::optional<std::string> found, const char* flag) {
        if (!found && missing.empty()) missing = flag;
        return found.value_or("");
    };
    PathSettings s;
    s.dataDir = need(Locate(given.dataDir, env, "TIVOLANTI_DATA_DIR", "XDG_DATA_HOME", "/tivolanti",
                            [&] { return underHome("/.local/share/tivolanti"); }),
                     "--data-dir");
    s.cacheDir = need(Locate(given.cacheDir, env, "TIVOLANTI_CACHE_DIR", "XDG_CACHE_HOME", "/tivolanti",
                             [&] { return underHome("/.cache/tivolanti"); }),
                      "--cache-dir");
    // Dereferenced without a check because both forms of the fallback return a value; the content
    // folder never depends on a home directory.
    s.contentDir = *Locate(given.contentDir, env, "TIVOLANTI_CONTENT_DIR", nullptr, "", [] {
#ifdef TIVOLANTI_DEFAULT_CONTENT_DIR
        return std::optional<std::string>(TIVOLANTI_DEFAULT_CONTENT_DIR);
#else
        return std::optional<std::string>("content");
#endif
    });
    // The suffix is empty because this variable names the pictures folder itself, not a base that
    // needs a subfolder.
    s.picturesDir = need(Locate(given.picturesDir, env, "TIVOLANTI_PICTURES_DIR", "XDG_PICTURES_DIR", "",
                                [&]() -> std::optional<std::string> {
                                    if (auto pictures = UserDirsPictures(env, home)) return pictures;
                                    return underHome("/Pictures");
                                }),
                         "--pictures-dir");
    if (!missing.empty()) {
        if (error)
            *error = "there is no home directory (HOME is not set and the user database names none): set HOME, or "
                     "give " + missing + " and the other folders";
        return std::nullopt;
    }
    s.dataDir = Normalize(s.dataDir);
    s.cacheDir = Normalize(s.cacheDir);
    s.contentDir = Normalize(s.contentDir);
    s.picturesDir = Normalize(s.picturesDir);
    return s;
}

// sysconf may answer -1 for "no fixed limit", hence the 16384 byte default. A user without an
// entry gives a zero result with `found` null, so both are tested. The name points into the local
// buffer and must be copied before that goes away.
HomeLookup Paths::SystemUserHome() {
    return []() -> std::optional<std::string> {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size_t(size > 0 ? size : 16384));
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
            return std::nullopt;
        return std::string(found->pw_dir);
    };
}

EnvironmentLookup Paths::SystemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        // Copied at once, since a later change to the environment may invalidate the pointer from
        // getenv.
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    };
}

// Normalises again because callers may pass settings that did not come from Resolve. The state is
// complete before any folder is made, so a failure still leaves usable paths, and one failing
// folder does not stop the other from being tried.
bool Paths::Configure(const PathSettings& settings) {
    State& state = PathState();
    state.settings = settings;
    state.settings.dataDir = Normalize(settings.dataDir);
    state.settings.cacheDir = Normalize(settings.cacheDir);
    state.settings.contentDir = Normalize(settings.contentDir);
    state.settings.picturesDir = Normalize(settings.picturesDir);
    state.configured = true;
    bool ok = true;
    // The pictures folder is the user's own; it is made only when a picture is shared.
    for (const std::string* dir : {&state.settings.dataDir, &state.settings.cacheDir}) {
        std::error_code ec;
        fs::create_directories(*dir, ec);
        if (ec || !fs::is_directory(*dir)) {
            LogError("Paths: cannot create directory '" + *dir + "': " + ec.message());
            ok = false;
        }
    }
    return ok;
}

// The reference points into the shared state: a later Configure or Reset changes what it shows, so
// copy a path that must outlive either.
const PathSettings& Paths::Current() {
    EnsureConfigured();
    return PathState().settings;
}

void Paths::Reset() { PathState() = State{}; }

const std::string& Paths::PersistentDataPath() { return Current().dataDir; }
const std::string& Paths::ContentPath() { return Current().contentDir; }
const std::string& Paths::CachePath() { return Current().cacheDir; }
const std::string& Paths::PicturesPath() { return Current().picturesDir; }

// Rebuilds the name part by part instead of cleaning it afterwards: under /srv, "a//./b" keeps
// only "a" and "b" and gives "/srv/a/b", while "a/../b" is refused although it would stay inside.
// The check is textual and does not look at symbolic links on disk.
std::optional<std::string> Paths::SafeJoin(std::string_view base, std::string_view relative) {
    if (base.empty() || relative.empty() || relative.front() == '/') return std::nullopt;
    if (relative.find('\0') != std::string_view::npos || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string joined;
    size_t at = 0;
    // `<=` allows one last round for a trailing slash: for "a/" it starts at 2, finds an empty
    // part and skips it. After the last part `at` is size + 1, which ends the loop.
    while (at <= relative.size()) {
        size_t slash = relative.find('/', at);
        if (slash == std::string_view::npos) slash = relative.size();
        const std::string_view part = relative.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    if (joined.empty()) return std::nullopt;  // "." or "/./": names base itself
    std::string root = Normalize(base);
    std::string result = root == "/" ? "/" + joined : root + "/" + joined;
    // Belt and braces: the normalised result must still lie below base.
    const std::string normal = fs::path(result).lexically_normal().string();
    // The closing slash matters: without it, base /data would also accept /database. The root
    // already ends in one, so it gets no second.
    const std::string prefix = root == "/" ? "/" : root + "/";
    if (normal.compare(0, prefix.size(), prefix) != 0 || normal.size() <= prefix.size()) return std::nullopt;
    return normal;
}

}  // namespace Platform
