// The promotion document comes from a web server: any bytes must give none
// or a document within its bounds whose every kept id is a plain name and
// every kept address is https (or http to this machine) on an allowed host.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>
#include <string_view>

#include "promo/PromoConfig.h"

using Tivolanti::Promo::PromoConfig;

namespace {
const std::vector<std::string> Hosts = {"promo.tivolanti.example", "127.0.0.1"};

void CheckId(const std::string& id) {
    if (id.empty() || id.size() > PromoConfig::MaxIdLength) std::abort();
    for (char c : id)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '\\') std::abort();
}

void CheckUrl(const std::string& url) {
    if (url.empty()) return;
    if (!PromoConfig::IsAllowedMediaUrl(url, Hosts)) std::abort();
    // The host the transfer would contact is one of the allowed ones.
    const std::string host = PromoConfig::HostOf(url);
    if (std::find(Hosts.begin(), Hosts.end(), host) == Hosts.end()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error, problems;
    auto config = PromoConfig::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error, Hosts,
                                     &problems);
    if (!config) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (size > PromoConfig::MaxDocumentBytes) std::abort();
    if (config->promoVideos) {
        if (config->promoVideos->size() > PromoConfig::MaxVideos) std::abort();
        for (const auto& e : *config->promoVideos) {
            CheckId(e.id);
            for (const std::string* u : {&e.urls.en, &e.urls.it, &e.audioUrls.en, &e.audioUrls.it}) CheckUrl(*u);
        }
    }
    if (config->videoFlow) {
        if (config->videoFlow->size() > PromoConfig::MaxFlowIds) std::abort();
        for (const auto& id : *config->videoFlow) CheckId(id);
    }
    return 0;
}

#ifdef TIVOLANTI_FUZZ_STANDALONE
// Built alone (docs/fuzzing.md): the address check lives in the HTTP client,
// whose frame hook and picture decoding the parser never reaches.
#include "platform/Engine.h"
#include "platform/graphics/ImageCodec.h"
namespace Platform {
Engine* Engine::Current() { return nullptr; }
uint64_t Engine::AddHook(Phase, std::function<void()>) { return 0; }
void Engine::RemoveHook(uint64_t) {}
std::optional<Image> DecodeImage(const uint8_t*, size_t, std::string*, uint64_t) { return std::nullopt; }
}  // namespace Platform
#endif
