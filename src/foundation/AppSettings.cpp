/*
 * Loads the deployer's settings once and keeps them for the whole process. Current returns the
 * stored value or, when there is none, reads the file, passes its text to Parse and stores the
 * outcome. Parse starts from the defaults and replaces a value only after checking its type and
 * range, so one bad entry does not cost the others. Reset and SetCurrent act on the same stored
 * value.
 */
#include "foundation/AppSettings.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Tivolanti::Application {
namespace {

// An empty optional means that nothing has been loaded yet, which is different from loaded
// defaults.
std::optional<AppSettings>& Slot() {
    static std::optional<AppSettings> settings;
    return settings;
}

bool IsAddress(const std::string& s) {
    if (s.empty()) return true;
    if (s.size() > 2048) return false;
    // Rejects spaces, control characters and DEL. The unsigned cast matters where char is signed:
    // bytes from 0x80 up would otherwise be negative and be refused as well.
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0 || s.rfind("mailto:", 0) == 0;
}

bool IsSandboxCode(const std::string& s) {
    if (s.empty()) return true;
    if (s.size() != 7) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

std::optional<AppSettings> AppSettings::Parse(std::string_view text, std::string* error, std::string* problems) {
    // With exceptions switched off, broken text gives a discarded value, which is tested next.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    AppSettings s;
    std::string bad;
    auto note = [&](const char* key) { bad += (bad.empty() ? "" : ", ") + std::string(key); };
    // A missing key keeps the default silently, while a wrong type or a refused address is noted.
    // If websiteUrl and helpUrl are both bad, the list reads "websiteUrl, helpUrl".
    auto address = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end()) return;
        if (!it->is_string() || !IsAddress(it->get<std::string>())) return note(key);
        out = it->get<std::string>();
    };
    address("websiteUrl", s.websiteUrl);
    address("videosUrl", s.videosUrl);
    address("socialPageUrl", s.socialPageUrl);
    address("privacyPolicyUrl", s.privacyPolicyUrl);
    address("helpUrl", s.helpUrl);
    address("storeReviewUrl", s.storeReviewUrl);
    address("appleStoreReviewUrl", s.appleStoreReviewUrl);
    address("contentUrl", s.contentUrl);
    address("contentSandboxUrl", s.contentSandboxUrl);
    address("promoUrl", s.promoUrl);
    address("promoSandboxUrl", s.promoSandboxUrl);
    if (auto it = json.find("sandboxCode"); it != json.end()) {
        if (it->is_string() && IsSandboxCode(it->get<std::string>()))
            s.sandboxCode = it->get<std::string>();
        else
            note("sandboxCode");
    }
    if (auto it = json.find("buildCode"); it != json.end()) {
        // The type is tested first because get would throw on a string. A value written as 3.0
        // counts as floating point and is refused. The range is checked in 64 bits, before the
        // narrowing cast.
        if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= INT32_MAX)
            s.buildCode = int32_t(it->get<int64_t>());
        else
            note("buildCode");
    }
    if (auto it = json.find("mainMenuLoadDelay"); it != json.end()) {
        if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 10)
            s.mainMenuLoadDelay = float(it->get<double>());
        else
            note("mainMenuLoadDelay");
    }
    if (auto it = json.find("introVideoReplayCooldownDays"); it != json.end()) {
        if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() <= 3650)
            s.introVideoReplayCooldownDays = int32_t(it->get<int64_t>());
        else
            note("introVideoReplayCooldownDays");
    }
    if (problems) *problems = bad;
    return s;
}

// Each path below fills the slot, failures included, so the file is read and its warning logged
// once until Reset. A returned reference must not be used after Reset.
const AppSettings& AppSettings::Current() {
    auto& slot = Slot();
    if (slot) return *slot;
    const std::string path = Platform::Paths::ContentPath() + "/" + FileName;
    const bool exists = Platform::File::Exists(path);
    // Existence is tested separately so that a missing file can be told from one that is
    // unreadable or too large.
    auto bytes = exists ? Platform::File::ReadAllBytes(path, MaxFileBytes) : std::nullopt;
    if (!exists) {
        Platform::Log("[Settings] " + path + " not found: using the defaults");
        slot = AppSettings{};
    } else if (!bytes) {
        Platform::LogWarning("[Settings] " + path + " cannot be read or is larger than 256 KiB: using the defaults");
        slot = AppSettings{};
    } else {
        std::string error, problems;
        auto parsed =
            Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &error, &problems);
        if (!parsed) {
            Platform::LogWarning("[Settings] " + path + " is malformed (" + error + "): using the defaults");
            slot = AppSettings{};
        } else {
            if (!problems.empty()) Platform::LogWarning("[Settings] " + path + ": ignored bad values of " + problems);
            slot = *parsed;
        }
    }
    return *slot;
}

void AppSettings::Reset() { Slot().reset(); }
void AppSettings::SetCurrent(const AppSettings& settings) { Slot() = settings; }

}  // namespace Tivolanti::Application
