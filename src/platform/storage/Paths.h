#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Where the program keeps its files. All four are absolute and normalised.
struct PathSettings {
    std::string dataDir;      // saved projects, user drawings, the preference database
    std::string contentDir;   // built-in resources (read only)
    std::string cacheDir;     // downloaded content bundles
    std::string picturesDir;  // where shared pictures are offered to the user
};

// Reads one environment variable; none when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The user's home directory from the user database; none when it has none.
using HomeLookup = std::function<std::optional<std::string>()>;

class Paths {
public:
    // Each location, in order of precedence:
    //   data:     --data-dir DIR, TIVOLANTI_DATA_DIR, $XDG_DATA_HOME/tivolanti, ~/.local/share/tivolanti
    //   cache:    --cache-dir DIR, TIVOLANTI_CACHE_DIR, $XDG_CACHE_HOME/tivolanti, ~/.cache/tivolanti
    //   content:  --content-dir DIR, TIVOLANTI_CONTENT_DIR, the build's default, ./content
    //   pictures: --pictures-dir DIR, TIVOLANTI_PICTURES_DIR, XDG_PICTURES_DIR (environment, then
    //             user-dirs.dirs), ~/Pictures
    // `given` holds the directories from the command line (empty: not given).
    // Empty and relative XDG values are ignored, as the XDG rules ask. ~ is
    // $HOME, else the home directory of the user database; when a location
    // needs a home and there is none, none is returned with the reason in `error`.
    static std::optional<PathSettings> Resolve(const PathSettings& given, const EnvironmentLookup& env,
                                               std::string* error = nullptr,
                                               const HomeLookup& userHome = SystemUserHome());
    static EnvironmentLookup SystemEnvironment();
    static HomeLookup SystemUserHome();

    // Makes these the current locations and creates the data and cache
    // directories. False (with a log line) when one cannot be created; the
    // locations are set all the same.
    static bool Configure(const PathSettings& settings);
    static const PathSettings& Current();
    // Forgets the configuration: the next use resolves from the environment again.
    static void Reset();

    // The current locations; resolved from the process environment on first
    // use when Configure was never called.
    static const std::string& PersistentDataPath();
    static const std::string& ContentPath();
    static const std::string& CachePath();
    static const std::string& PicturesPath();

    // base + "/" + relative for names that come from outside (bundles, saved
    // records, resource paths). None when `relative` is empty, absolute,
    // contains "..", a backslash, a NUL byte, or would otherwise leave base.
    // "." parts and repeated slashes are dropped.
    static std::optional<std::string> SafeJoin(std::string_view base, std::string_view relative);

    // Absolute, normalised, without a trailing slash.
    static std::string Normalize(std::string_view path);
};

}  // namespace Platform
