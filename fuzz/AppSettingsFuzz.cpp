// The deployer's settings file is outside input: any bytes must give none
// or settings whose every address is empty or http(s)/mailto without
// whitespace, and a sandbox code that is empty or seven letters and digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/AppSettings.h"

namespace {
bool SafeAddress(const std::string& s) {
    if (s.empty()) return true;
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20) return false;
    return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0 || s.rfind("mailto:", 0) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error, problems;
    auto s = Tivolanti::Application::AppSettings::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                                        &error, &problems);
    if (!s) return 0;
    for (const std::string* a :
         {&s->websiteUrl, &s->videosUrl, &s->socialPageUrl, &s->privacyPolicyUrl, &s->helpUrl, &s->storeReviewUrl,
          &s->appleStoreReviewUrl, &s->contentUrl, &s->contentSandboxUrl, &s->promoUrl, &s->promoSandboxUrl})
        if (!SafeAddress(*a)) std::abort();
    if (!s->sandboxCode.empty() && s->sandboxCode.size() != 7) std::abort();
    if (s->mainMenuLoadDelay < 0 || s->mainMenuLoadDelay > 10) std::abort();
    return 0;
}
