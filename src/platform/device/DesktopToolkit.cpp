/*
 * Connects the program to the desktop: it opens addresses and files, composes mail, shows alerts,
 * describes the device, shares pictures and reports window focus. DesktopToolkit keeps one opener
 * and one alert presenter in static slots, filled on first use unless a caller has set its own.
 * The spawning opener checks an address or file first and then starts a helper process, while the
 * recording variants only note what was asked. SharePicture copies a picture into the pictures
 * folder and hands the copy to the current opener.
 */
#include "platform/device/DesktopToolkit.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Paths.h"

extern char** environ;

namespace Platform {
namespace {

// An empty slot means nothing has been chosen yet; Opener() then fills it with the default.
std::unique_ptr<UrlOpener>& OpenerSlot() {
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}

std::unique_ptr<AlertPresenter>& AlertSlot() {
    static std::unique_ptr<AlertPresenter> alerts;
    return alerts;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Value of KEY= in os-release text, without quotes.
std::string OsReleaseValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The match must sit at the start of the line and include the '=', so asking for NAME does
        // not pick up PRETTY_NAME=. The first matching line wins.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string v = line.substr(key.size() + 1);
        // The length check keeps a value that is a single quote character from being taken as both
        // opening and closing quote.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

// The description's separators may not appear inside a value.
std::string Clean(std::string v) {
    for (char& c : v)
        if (c == ';' || c == '=' || static_cast<unsigned char>(c) < 0x20) c = ' ';
    return v;
}

}  // namespace

bool UrlOpener::IsAcceptedUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    if (StartsWith(url, "https://")) return url.size() > 8 && url[8] != '/';
    if (StartsWith(url, "http://")) return url.size() > 7 && url[7] != '/';
    if (StartsWith(url, "mailto:")) return url.size() > 7;
    return false;
}

// Does not wait: helpers still running are left to finish by themselves.
SpawnUrlOpener::~SpawnUrlOpener() { Reap(false); }

// Collects finished children so they do not stay behind as zombies. Without wait, waitpid returns
// 0 for a child still running and its pid stays in the list. ECHILD means there is nothing left to
// collect for that pid, so it is dropped too.
void SpawnUrlOpener::Reap(bool wait) {
    std::erase_if(children_, [&](int pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, wait ? 0 : WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// True means the helper was started, not that it succeeded; its exit status is never looked at.
// Earlier children are collected here, so the list does not grow with each call.
bool SpawnUrlOpener::Spawn(const std::vector<std::string>& args) {
    Reap(false);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn call; the list must end
    // with a null.
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No shell is involved, so each argument arrives as written. The error comes back as the
    // return value, not in errno.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        LogWarning(std::string("[Device] cannot start ") + args[0] + ": " + std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    return true;
}

bool SpawnUrlOpener::Open(const std::string& url) {
    if (!IsAcceptedUrl(url)) {
        LogWarning("[Device] address refused (only http, https and mailto are opened)");
        return false;
    }
    return Spawn({"xdg-open", url});
}

bool SpawnUrlOpener::ComposeEmail(const std::string& subject, const std::string& body, const std::string& attachment) {
    std::vector<std::string> args{"xdg-email", "--utf8", "--subject", subject, "--body", body};
    if (!attachment.empty()) args.insert(args.end(), {"--attach", attachment});
    return Spawn(args);
}

// Only absolute paths of at most 4096 bytes without control characters pass. The error_code form
// makes a missing or unreadable path return false instead of throwing.
bool UrlOpener::IsAcceptedFile(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > 4096) return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

// The path starts with '/', so xdg-open can never take it for an option.
bool SpawnUrlOpener::OpenFile(const std::string& path) {
    if (!IsAcceptedFile(path)) {
        LogWarning("[Device] file refused: " + path);
        return false;
    }
    return Spawn({"xdg-open", path});
}

bool RecordingUrlOpener::OpenFile(const std::string& path) {
    if (!IsAcceptedFile(path)) {
        refused.push_back(path);
        return false;
    }
    files.push_back(path);
    return true;
}

bool RecordingUrlOpener::Open(const std::string& url) {
    if (!IsAcceptedUrl(url)) {
        refused.push_back(url);
        return false;
    }
    opened.push_back(url);
    return true;
}

// Keeps the subject only and always reports success.
bool RecordingUrlOpener::ComposeEmail(const std::string& subject, const std::string&, const std::string&) {
    emails.push_back(subject);
    return true;
}

// Returns the index of the pressed button, or -1 when the box could not be shown. The button texts
// point into the caller's strings, which must live until the call returns.
int SdlAlertPresenter::Show(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = int(i);
        b.text = buttons[i].c_str();
        // Escape picks the first button and Return the last; a single button gets both flags.
        if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        if (i + 1 == buttons.size()) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = SDL_GetKeyboardFocus();
    box.title = title.c_str();
    box.message = message.c_str();
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        LogWarning(std::string("[Device] alert not shown: ") + SDL_GetError());
        return -1;
    }
    return pressed;
}

int RecordingAlertPresenter::Show(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons) {
    shown.push_back({title, message, buttons});
    // The preset answer is capped to the last button: answer 5 with two buttons gives 1.
    return buttons.empty() ? -1 : std::min(answer, int(buttons.size()) - 1);
}

// The reference is valid until SetOpener or Reset replaces or drops the opener, so fetch it again
// rather than keeping it.
UrlOpener& DesktopToolkit::Opener() {
    auto& slot = OpenerSlot();
    if (!slot) slot = std::make_unique<SpawnUrlOpener>();
    return *slot;
}

// Destroys the previous opener. Passing null brings back the default on the next Opener() call.
void DesktopToolkit::SetOpener(std::unique_ptr<UrlOpener> opener) { OpenerSlot() = std::move(opener); }

AlertPresenter& DesktopToolkit::Alerts() {
    auto& slot = AlertSlot();
    if (!slot) {
        // The choice is made on the first call and then kept: if SDL video is not running by then,
        // alerts are recorded until SetAlerts or Reset, even when video starts later.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            slot = std::make_unique<SdlAlertPresenter>();
        else
            slot = std::make_unique<RecordingAlertPresenter>();
    }
    return *slot;
}

void DesktopToolkit::SetAlerts(std::unique_ptr<AlertPresenter> alerts) { AlertSlot() = std::move(alerts); }

void DesktopToolkit::Reset() {
    OpenerSlot().reset();
    AlertSlot().reset();
}

std::string DesktopToolkit::DeviceDescription(const std::string& sysname, const std::string& machine,
                                              const std::string& release, const std::string& osRelease) {
    const std::string name = OsReleaseValue(osRelease, "NAME");
    const std::string pretty = OsReleaseValue(osRelease, "PRETTY_NAME");
    const std::string id = OsReleaseValue(osRelease, "ID");
    std::string out;
    auto add = [&](const char* key, const std::string& value) {
        // Empty values leave out the whole entry. Sysname "Linux" with release "6.1" gives
        // "Model=Linux 6.1;".
        if (!value.empty()) out += std::string(key) + "=" + Clean(value) + ";";
    };
    add("Model", sysname + (release.empty() ? "" : " " + release));
    add("Manufacturer", name);
    add("Product", pretty.empty() ? name : pretty);
    add("Brand", id);
    add("Cpu_abi", machine);
    add("Hardware", machine);
    return out;
}

std::string DesktopToolkit::DeviceDescription() {
    utsname u{};
    std::string sysname, machine, release;
    if (uname(&u) == 0) sysname = u.sysname, machine = u.machine, release = u.release;
    std::string osRelease;
    // The first file that opens wins; the second is a fallback. At most 64 KiB of the text is
    // kept.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in) continue;
        std::ostringstream s;
        s << in.rdbuf();
        osRelease = s.str().substr(0, 64 * 1024);
        break;
    }
    return DeviceDescription(sysname, machine, release, osRelease);
}

// Trailing slashes are cut so that callers can append "/" and a name; a bare "/" stays.
std::string DesktopToolkit::PicturesFolder() {
    std::string p = Paths::PicturesPath();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

namespace {

// A write may take only part of the data, so the loop continues from the bytes already done and
// retries after a signal. The fsync makes a late disk error count as failure too.
bool WriteWhole(int fd, const std::vector<char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return fsync(fd) == 0;
}

// Moves `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a missing rename flag or system call leads to the fallback. Other errors return with
    // errno untouched, because the caller tells a taken name from a real failure by it.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // Filesystems without the flag: a hard link fails just the same on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Both names now refer to the same file, so removing the old one completes the move.
    unlink(from.c_str());
    return true;
}

}  // namespace

std::optional<std::string> DesktopToolkit::SharePicture(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string folder = PicturesFolder();
    if (folder.empty()) {
        LogError("[Device] no pictures folder to share into");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("[Device] cannot read the picture " + path);
        return std::nullopt;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failure here is not checked, as mkstemp below fails if the folder cannot be used.
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The copy is written whole under a temporary name, then given a free name.
    std::string temp = folder + "/.tivolanti-share-XXXXXX";
    // Fills in the X characters of temp in place. The file lies in the target folder, so the later
    // move stays within one directory.
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        LogError("[Device] cannot write into the pictures folder " + folder + ": " + std::strerror(errno));
        return std::nullopt;
    }
    const bool written = WriteWhole(fd, bytes);
    close(fd);
    if (!written) {
        LogError("[Device] cannot write the picture into " + folder);
        unlink(temp.c_str());
        return std::nullopt;
    }
    // mkstemp creates the file readable by its owner alone; this lets other users read it.
    chmod(temp.c_str(), 0644);
    const fs::path source(path);
    const std::string stem = source.stem().string(), extension = source.extension().string();
    for (int n = 1; n <= 9999; ++n) {
        // For cat.png the names tried are cat.png, cat_2.png, cat_3.png and so on.
        const std::string name = folder + "/" + stem + (n == 1 ? "" : "_" + std::to_string(n)) + extension;
        if (MoveWithoutReplacing(temp, name)) {
            // If opening fails, the result is empty but the copy stays in the folder.
            if (!Opener().OpenFile(name)) {
                LogError("[Device] the picture is at " + name + " but could not be opened");
                return std::nullopt;
            }
            return name;
        }
        // Only a taken name is worth another try.
        if (errno != EEXIST) break;
    }
    LogError("[Device] no free name for the picture in " + folder);
    unlink(temp.c_str());
    return std::nullopt;
}

// Listeners hear changes only. Focus is assumed at the start, so a first report of true is silent
// and a first false is passed on.
void DesktopToolkit::ReportFocus(bool focused) {
    static bool known = true;
    if (focused == known) return;
    known = focused;
    focusChanged.Invoke(focused);
}

void DesktopToolkit::WatchFocus(Engine& engine) {
    static Engine* watched = nullptr;
    // Calling again with the engine already watched adds no second hook.
    if (watched == &engine) return;
    watched = &engine;
    engine.AddHook(Engine::Phase::Input, [] {
        // Without video there is no focused window, which would otherwise be reported as lost
        // focus.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
        ReportFocus(SDL_GetKeyboardFocus() != nullptr);
    });
}

}  // namespace Platform
