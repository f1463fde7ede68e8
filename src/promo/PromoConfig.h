#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tivolanti::Promo {

// The promotion document fetched at start. It is outside input: Parse takes
// only what passes its checks and never throws.
struct PromoConfig {
    struct EntryUrls {
        std::string en, it;
    };
    struct Entry {
        std::string id;
        EntryUrls urls, audioUrls;
    };

    static constexpr size_t MaxDocumentBytes = 64 * 1024;
    static constexpr size_t MaxVideos = 64;
    static constexpr size_t MaxFlowIds = 64;
    static constexpr size_t MaxIdLength = 64;
    static constexpr size_t MaxUrlLength = 2048;

    std::optional<std::vector<Entry>> promoVideos;  // none: the key was absent
    std::optional<std::vector<std::string>> videoFlow;

    // None (with the reason) for text that is not such a document: not a JSON
    // object, too big, or "promoVideos" / "videoFlow" of the wrong type.
    // Elements that fail their checks (wrong types, bad ids, addresses with
    // another scheme or host) are left out and named in `problems`.
    // `allowedHosts` empty: any host that passes the scheme check.
    static std::optional<PromoConfig> Parse(std::string_view text, std::string* error,
                                            const std::vector<std::string>& allowedHosts = {},
                                            std::string* problems = nullptr);

    // https, or plain http to this machine; and, when hosts are given, one of them.
    static bool IsAllowedMediaUrl(std::string_view url, const std::vector<std::string>& allowedHosts);
    // Lower-case host of an http(s) address, empty when there is none.
    static std::string HostOf(std::string_view url);
};

}  // namespace Tivolanti::Promo
