#include "platform/storage/Paths.h"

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

State& PathState() {
    static State state;
    return state;
}

void EnsureConfigured() {
    if (!PathState().configured) Paths::Configure(Paths::Resolve({}, Paths::SystemEnvironment()));
}

std::optional<std::string> FlagValue(const std::vector<std::string>& args, const std::string& flag) {
    std::optional<std::string> value;
    const std::string withEquals = flag + "=";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size())
            value = args[++i];
        else if (args[i].rfind(withEquals, 0) == 0)
            value = args[i].substr(withEquals.size());
    }
    if (value && value->empty()) value.reset();
    return value;  // the last one wins, as with most programs
}

std::optional<std::string> NonEmpty(const EnvironmentLookup& env, const std::string& name) {
    if (!env) return std::nullopt;
    auto value = env(name);
    if (value && value->empty()) value.reset();
    return value;
}

// XDG base directories must be absolute; a relative one is ignored.
std::optional<std::string> XdgDir(const EnvironmentLookup& env, const std::string& name) {
    auto value = NonEmpty(env, name);
    if (value && (*value)[0] != '/') value.reset();
    return value;
}

std::string Home(const EnvironmentLookup& env) {
    if (auto home = NonEmpty(env, "HOME")) return *home;
    return ".";  // no home: keep the files beside the working directory
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, as xdg-user-dirs writes it.
std::optional<std::string> UserDirsPictures(const EnvironmentLookup& env) {
    const std::string configHome = XdgDir(env, "XDG_CONFIG_HOME").value_or(Home(env) + "/.config");
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) value = Home(env) + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return std::nullopt;
}

}  // namespace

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
std::string Locate(const std::vector<std::string>& args, const EnvironmentLookup& env, const char* flag,
                   const char* variable, const char* xdgVariable, const char* xdgSuffix,
                   const std::function<std::string()>& fallback) {
    if (auto v = FlagValue(args, flag)) return *v;
    if (auto e = NonEmpty(env, variable)) return *e;
    if (xdgVariable)
        if (auto x = XdgDir(env, xdgVariable)) return *x + xdgSuffix;
    return fallback();
}
}  // namespace

PathSettings Paths::Resolve(const std::vector<std::string>& args, const EnvironmentLookup& env) {
    PathSettings s;
    const std::string home = Home(env);
    s.dataDir = Locate(args, env, "--data-dir", "TIVOLANTI_DATA_DIR", "XDG_DATA_HOME", "/tivolanti",
                       [&] { return home + "/.local/share/tivolanti"; });
    s.cacheDir = Locate(args, env, "--cache-dir", "TIVOLANTI_CACHE_DIR", "XDG_CACHE_HOME", "/tivolanti",
                        [&] { return home + "/.cache/tivolanti"; });
    s.contentDir = Locate(args, env, "--content-dir", "TIVOLANTI_CONTENT_DIR", nullptr, "", [] {
#ifdef TIVOLANTI_DEFAULT_CONTENT_DIR
        return std::string(TIVOLANTI_DEFAULT_CONTENT_DIR);
#else
        return std::string("content");
#endif
    });
    s.picturesDir = Locate(args, env, "--pictures-dir", "TIVOLANTI_PICTURES_DIR", "XDG_PICTURES_DIR", "",
                           [&] { return UserDirsPictures(env).value_or(home + "/Pictures"); });

    s.dataDir = Normalize(s.dataDir);
    s.cacheDir = Normalize(s.cacheDir);
    s.contentDir = Normalize(s.contentDir);
    s.picturesDir = Normalize(s.picturesDir);
    return s;
}

EnvironmentLookup Paths::SystemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    };
}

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

const PathSettings& Paths::Current() {
    EnsureConfigured();
    return PathState().settings;
}

void Paths::Reset() { PathState() = State{}; }

const std::string& Paths::PersistentDataPath() { return Current().dataDir; }
const std::string& Paths::ContentPath() { return Current().contentDir; }
const std::string& Paths::CachePath() { return Current().cacheDir; }
const std::string& Paths::PicturesPath() { return Current().picturesDir; }

std::optional<std::string> Paths::SafeJoin(std::string_view base, std::string_view relative) {
    if (base.empty() || relative.empty() || relative.front() == '/') return std::nullopt;
    if (relative.find('\0') != std::string_view::npos || relative.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string joined;
    size_t at = 0;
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
    const std::string prefix = root == "/" ? "/" : root + "/";
    if (normal.compare(0, prefix.size(), prefix) != 0 || normal.size() <= prefix.size()) return std::nullopt;
    return normal;
}

}  // namespace Platform
