#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tivolanti::Application {

// The values a deployer sets for a build (content/settings.json). Every
// value has a safe default: an empty address hides the button that would
// open it, an empty sandbox code switches the hidden sandbox field off.
struct AppSettings {
    // Outside pages, each behind the parental gate.
    std::string websiteUrl;
    std::string videosUrl;
    std::string socialPageUrl;
    std::string privacyPolicyUrl;
    // Help page; "{language}" and "{chapter}" are filled in.
    std::string helpUrl;
    std::string storeReviewUrl;
    std::string appleStoreReviewUrl;
    // Seven lower-case letters and digits, or empty for no sandbox switch.
    std::string sandboxCode;
    int32_t buildCode = 1;
    // Addresses used by content delivery and promotions.
    std::string contentUrl;
    std::string contentSandboxUrl;
    std::string promoUrl;
    std::string promoSandboxUrl;
    // Start-up timing.
    float mainMenuLoadDelay = 0.5f;
    int32_t introVideoReplayCooldownDays = 7;

    static constexpr const char* FileName = "settings.json";
    static constexpr size_t MaxFileBytes = 256 * 1024;

    // The settings of the content directory, read on first use. A missing or
    // malformed file gives one log line and the defaults; a bad value gives
    // one log line and that value's default.
    static const AppSettings& Current();
    // Reads the file again on next use (tests change the content directory).
    static void Reset();
    static void SetCurrent(const AppSettings& settings);

    // None with the reason for text that is not a JSON object; otherwise the
    // settings, with `problems` naming every value that was ignored.
    static std::optional<AppSettings> Parse(std::string_view json, std::string* error, std::string* problems = nullptr);
};

}  // namespace Tivolanti::Application
