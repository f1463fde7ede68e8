/*
 * Turns the text of a promotion document into a PromoConfig, dropping single elements that fail
 * their checks and refusing the whole text only when its size or outer shape is wrong. Parse tests
 * ids with IsValidId and addresses with IsAllowedMediaUrl, which in turn compares the result of
 * HostOf with a host list. The reason for a refusal goes into `error`, while Note gathers the
 * left-out parts into one text. No state is kept between calls.
 */
#include "promo/PromoConfig.h"

#include <algorithm>
#include <curl/curl.h>

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/net/Http.h"

namespace Tivolanti::Promo {

namespace {

// The cap is tested before the append, so the text can pass 2048 by one message and then stops
// growing. A null `problems` means the caller does not want the list.
void Note(std::string* problems, const std::string& what) {
    if (!problems || problems->size() > 2048) return;
    if (!problems->empty()) *problems += "; ";
    *problems += what;
}

bool IsValidId(const std::string& id) {
    if (id.empty() || id.size() > PromoConfig::MaxIdLength) return false;
    // The id names a scene object: printable ASCII, no path separators.
    return std::all_of(id.begin(), id.end(), [](char c) {
        // Bytes from 128 up fail on either kind of char: when signed they are negative and fail
        // the first test, when unsigned they fail the second.
        return c > ' ' && c < 127 && c != '/' && c != '\\';
    });
}

}  // namespace

std::string PromoConfig::HostOf(std::string_view url) {
    // The same URL parser as the transfer itself, so the host checked here is
    // the host that would be contacted.
    if (url.empty() || url.size() > MaxUrlLength) return {};
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string host;
    const std::string text(url);
    // Without flags curl does not guess a missing scheme, so text such as "example.com/a.mp4"
    // fails here and gives an empty host.
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* h = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
            const std::string s = scheme;
            if (s == "https" || s == "http") host = h;
        }
        // curl_url_get hands over strings the caller must free. Either may still be null here,
        // which curl_free accepts.
        curl_free(scheme);
        curl_free(h);
    }
    curl_url_cleanup(parsed);
    // curl gives an IPv6 host with its brackets: "[::1]" becomes "::1" here, so a host list has to
    // name such addresses bare.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

bool PromoConfig::IsAllowedMediaUrl(std::string_view url, const std::vector<std::string>& allowedHosts) {
    if (url.empty() || url.size() > MaxUrlLength) return false;
    if (Platform::HttpClient::CheckUrl(url)) return false;
    if (allowedHosts.empty()) return true;
    // HostOf gives lower case without a port and find compares exactly, so an entry of the list
    // matches only when it is written the same way.
    const std::string host = HostOf(url);
    return !host.empty() && std::find(allowedHosts.begin(), allowedHosts.end(), host) != allowedHosts.end();
}

std::optional<PromoConfig> PromoConfig::Parse(std::string_view text, std::string* error,
                                              const std::vector<std::string>& allowedHosts,
                                              std::string* problems) {
    auto fail = [&](const char* why) -> std::optional<PromoConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (text.size() > MaxDocumentBytes) return fail("the document is larger than its cap");
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next line tests.
    auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail("not a JSON object");

    PromoConfig config;
    if (auto it = json.find("promoVideos"); it != json.end()) {
        if (!it->is_array()) return fail("\"promoVideos\" is not an array");
        // Engaged even for an empty array, so a caller can tell an empty list from an absent key.
        config.promoVideos.emplace();
        for (auto& element : *it) {
            // Counts accepted entries, not elements: of 70 elements whose first 10 are refused,
            // the other 60 still fit.
            if (config.promoVideos->size() >= MaxVideos) {
                Note(problems, "more than " + std::to_string(MaxVideos) + " videos: the rest left out");
                break;
            }
            if (!element.is_object()) {
                Note(problems, "a video that is not an object");
                continue;
            }
            auto id = element.find("id");
            // The type test must come before get, which throws for a value that is not a string.
            if (id == element.end() || !id->is_string() || !IsValidId(id->get<std::string>())) {
                Note(problems, "a video without a usable id");
                continue;
            }
            Entry entry;
            entry.id = id->get<std::string>();
            auto readUrls = [&](const char* key, EntryUrls& out) {
                auto urls = element.find(key);
                if (urls == element.end()) return;
                if (!urls->is_object()) {
                    Note(problems, entry.id + ": \"" + key + "\" is not an object");
                    return;
                }
                auto one = [&](const char* language, std::string& value) {
                    auto v = urls->find(language);
                    // A missing, null or empty address is a normal case: the field stays empty and
                    // no problem is noted.
                    if (v == urls->end() || v->is_null()) return;
                    if (!v->is_string()) {
                        Note(problems, entry.id + ": " + key + "." + language + " is not text");
                        return;
                    }
                    std::string url = v->get<std::string>();
                    if (url.empty()) return;
                    if (!IsAllowedMediaUrl(url, allowedHosts)) {
                        Note(problems, entry.id + ": " + key + "." + language + " is not an allowed address");
                        return;
                    }
                    value = std::move(url);
                };
                one("en", out.en);
                one("it", out.it);
            };
            readUrls("urls", entry.urls);
            readUrls("audioUrls", entry.audioUrls);
            // An entry is kept even when none of its addresses was accepted. Ids are not compared
            // with earlier ones, so a repeated id gives a second entry.
            config.promoVideos->push_back(std::move(entry));
        }
    }
    if (auto it = json.find("videoFlow"); it != json.end()) {
        if (!it->is_array()) return fail("\"videoFlow\" is not an array");
        config.videoFlow.emplace();
        for (auto& id : *it) {
            if (config.videoFlow->size() >= MaxFlowIds) {
                Note(problems, "more than " + std::to_string(MaxFlowIds) + " flow ids: the rest left out");
                break;
            }
            if (!id.is_string() || !IsValidId(id.get<std::string>())) {
                Note(problems, "a flow id that is not a usable id");
                continue;
            }
            // Order and repeats are kept, and the id need not occur in promoVideos.
            config.videoFlow->push_back(id.get<std::string>());
        }
    }
    return config;
}

}  // namespace Tivolanti::Promo
