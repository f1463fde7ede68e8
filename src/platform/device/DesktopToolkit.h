#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Event.h"

namespace Platform {

class Engine;

// Hands outside addresses to the desktop. Only http, https and mailto
// addresses are accepted; anything else is refused with a log line.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the address was refused or the opener could not be started.
    virtual bool Open(const std::string& url) = 0;
    virtual bool ComposeEmail(const std::string& subject, const std::string& body, const std::string& attachment) = 0;
    // Opens a local file with the desktop's viewer; false when refused or not started.
    virtual bool OpenFile(const std::string& path) = 0;

    // An absolute path of an existing regular file, without control characters.
    static bool IsAcceptedFile(std::string_view path);
    // http://, https:// (with a host) or mailto: (with an address), no
    // whitespace or control characters, at most 2048 bytes.
    static bool IsAcceptedUrl(std::string_view url);
};

// Starts xdg-open / xdg-email with an argument vector (posix_spawnp, no
// shell), so an address can never become a command. Children are reaped
// without blocking.
class SpawnUrlOpener : public UrlOpener {
public:
    ~SpawnUrlOpener() override;
    bool Open(const std::string& url) override;
    bool ComposeEmail(const std::string& subject, const std::string& body, const std::string& attachment) override;
    bool OpenFile(const std::string& path) override;
    // Waits for the started openers to end (tests; the game never waits).
    void WaitForChildren() { Reap(true); }

private:
    bool Spawn(const std::vector<std::string>& argv);
    void Reap(bool wait);
    std::vector<int> children_;
};

// Remembers what it was asked to open (tests, headless runs that must not
// start a browser).
class RecordingUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override;
    bool ComposeEmail(const std::string& subject, const std::string& body, const std::string& attachment) override;
    bool OpenFile(const std::string& path) override;
    std::vector<std::string> opened;  // accepted addresses, in order
    std::vector<std::string> files;   // accepted files, in order
    std::vector<std::string> refused;
    std::vector<std::string> emails;  // subjects
};

// Native alerts: a modal box with buttons; the index of the pressed one.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // -1 when the box could not be shown or was closed without a button.
    virtual int Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) = 0;
};

// SDL's message box over the game's window.
class SdlAlertPresenter : public AlertPresenter {
public:
    int Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) override;
};

// Records alerts and answers with `answer` (headless runs and tests).
class RecordingAlertPresenter : public AlertPresenter {
public:
    struct Alert {
        std::string title, message;
        std::vector<std::string> buttons;
    };
    int Show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) override;
    std::vector<Alert> shown;
    int answer = 0;
};

// The desktop's side of the device services the game asks for: alerts,
// a description of the machine, the pictures folder, links and e-mail, and
// focus changes of the window. Parts are replaceable for tests.
class DesktopToolkit {
public:
    // The opener: spawning xdg-open by default.
    static UrlOpener& Opener();
    static void SetOpener(std::unique_ptr<UrlOpener> opener);
    // The alert presenter: SDL's message box while SDL video runs, else a recording one.
    static AlertPresenter& Alerts();
    static void SetAlerts(std::unique_ptr<AlertPresenter> alerts);
    // Restores the defaults.
    static void Reset();

    // "Model=...;Manufacturer=...;..." from uname and /etc/os-release.
    static std::string DeviceDescription();
    // The same from given texts (tests): uname fields and os-release content.
    static std::string DeviceDescription(const std::string& sysname, const std::string& machine,
                                         const std::string& release, const std::string& osRelease);
    // The XDG pictures folder, without a trailing separator.
    static std::string PicturesFolder();
    // Copies the picture into the pictures folder (created if missing) under
    // a name no other file has, written whole or not at all, and opens the
    // copy. The copy's path; none (with a log line) when either step failed.
    static std::optional<std::string> SharePicture(const std::string& path);

    // Raised with false when the window loses input focus, true when it gets
    // it back (watched once per frame while Watch is installed).
    static inline Event<bool> focusChanged;
    // Installs the per-frame focus watch on the engine (once per engine).
    static void WatchFocus(Engine& engine);
    // Feeds a focus state as the watch would (the watch and tests).
    static void ReportFocus(bool focused);
};

}  // namespace Platform
