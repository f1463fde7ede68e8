/*
 * Runs HTTP requests over libcurl's multi interface. Start checks the address, sets up an easy
 * handle and files it in the core; Poll then moves the transfers forward, follows redirects hop by
 * hop, sorts the results into data or errors and completes the requests. The core maps handles to
 * weak references while each request holds the core strongly, so callers alone keep a request
 * alive, and the core outlasts a client whose requests are still held. Transfers advance only
 * while something calls Poll or Wait.
 */
#include "platform/net/Http.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/File.h"

namespace Platform {

// The curl state shared by a client and its requests. An easy handle must leave the multi handle
// before it is freed, and the multi handle goes last.
struct HttpClientCore {
    CURLM* multi = nullptr;
    // Running transfers; requests remove themselves when they are destroyed.
    std::map<CURL*, std::weak_ptr<HttpRequest>> running;
    HttpClientCore() {
        // A function-local static, so curl's global setup runs once per process and before the
        // first multi handle is made.
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        multi = curl_multi_init();
    }
    ~HttpClientCore() {
        for (auto& [easy, weak] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            if (auto request = weak.lock()) request->easy_ = nullptr;
        }
        curl_multi_cleanup(multi);
    }
};

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Names are not looked up: apart from localhost, only a literal address can count as loopback.
bool IsLoopbackHost(std::string host) {
    host = Lower(host);
    if (host == "localhost" || host == "localhost.") return true;
    // An IPv6 host comes in brackets, which inet_pton does not accept: "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

// Owns a curl URL handle. Part returns a copy, so curl's own string can be freed at once.
struct UrlHandle {
    CURLU* h = curl_url();
    ~UrlHandle() { curl_url_cleanup(h); }
    std::optional<std::string> Part(CURLUPart part) const {
        char* value = nullptr;
        if (curl_url_get(h, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    }
};

}  // namespace

std::optional<std::string> HttpClient::CheckUrl(std::string_view url) {
    // c_str() is read only up to the first NUL, so the address checked would be shorter than the
    // one given.
    if (url.find('\0') != std::string_view::npos) return "the address holds a NUL byte";
    UrlHandle u;
    // With no flags set curl does not guess a scheme, so an address that lacks one is refused
    // here.
    if (!u.h || curl_url_set(u.h, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return "not a valid address";
    auto scheme = u.Part(CURLUPART_SCHEME);
    if (!scheme) return "not a valid address";
    std::string s = Lower(*scheme);
    if (s != "https" && s != "http") return "the protocol '" + s + "' is not allowed (https only)";
    auto host = u.Part(CURLUPART_HOST);
    if (!host || host->empty()) return "not a valid address";
    if (s == "https") return std::nullopt;
    if (IsLoopbackHost(*host)) return std::nullopt;
    return "plain http is allowed only to this machine (loopback addresses)";
}

std::optional<std::string> HttpClient::ResolveUrl(std::string_view base, std::string_view relative) {
    UrlHandle u;
    if (!u.h || curl_url_set(u.h, CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Setting a URL on a handle that already holds one resolves it against the old one: "b.json"
    // on a base path "/x/a.json" gives "/x/b.json", while an absolute address replaces the base.
    // The result has not been through CheckUrl; Start does that.
    if (curl_url_set(u.h, CURLUPART_URL, std::string(relative).c_str(), 0) != CURLUE_OK) return std::nullopt;
    return u.Part(CURLUPART_URL);
}

// --- requests ---------------------------------------------------------------

HttpRequest::~HttpRequest() {
    // easy_ is set only while a transfer runs; whoever frees the handle earlier clears it, so it
    // is not freed twice. Leaving the multi handle here also stops curl from calling back into a
    // dead request.
    if (easy_ && core_) {
        auto* easy = static_cast<CURL*>(easy_);
        curl_multi_remove_handle(core_->multi, easy);
        core_->running.erase(easy);
        curl_easy_cleanup(easy);
    }
    if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

void HttpRequest::Cancel() {
    // A request that is already done keeps its result.
    if (IsDone()) return;
    if (easy_ && core_) {
        auto* easy = static_cast<CURL*>(easy_);
        curl_multi_remove_handle(core_->multi, easy);
        core_->running.erase(easy);
        curl_easy_cleanup(easy);
        easy_ = nullptr;
    }
    networkError_ = true;
    error_ = url_ + ": cancelled";
    // Comes last, so whoever is woken by it sees the final error and no running transfer.
    Complete();
}

// Body and progress callbacks reach the request's private state through this.
struct HttpRequest::Transfer {
    static size_t Body(char* data, size_t size, size_t count, void* user) {
        auto* r = static_cast<HttpRequest*>(user);
        size_t n = size * count;
        // A chunk that would pass the cap is dropped whole: with a cap of 100 and 90 received, a
        // chunk of 20 makes 110 and is refused. body_ therefore never grows beyond maxBytes.
        if (r->received_ + n > r->limits_.maxBytes) {
            r->overCap_ = true;
            return 0;  // aborts the transfer with a write error
        }
        r->body_.insert(r->body_.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
        r->received_ += n;
        return n;
    }
    static int Progress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
        auto* r = static_cast<HttpRequest*>(user);
        // curl reports 0 while the size is unknown; total_ then stays -1 and the progress is left
        // alone. With 50 of 200 bytes received the progress is 0.25.
        if (total > 0) {
            r->total_ = total;
            r->SetProgress(std::min(1.0f, float(double(r->received_) / double(total))));
        }
        return 0;
    }
    // Used for the first address and again, on the same handle, for each redirect.
    static bool Configure(HttpRequest& r, CURL* easy, const std::string& url, bool loopback) {
        // curl copies string options, so url need not outlive this call.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
        // Keeps curl from using signals for its timeouts, which would not suit a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked here, hop by hop
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r.limits_.connectTimeoutMs);
        // Counted per transfer, and each redirect hop is a new one: with the default 5 redirects
        // and 120 s, a request can take up to 6 times 120 s.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r.limits_.totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, r.limits_.lowSpeedBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, r.limits_.lowSpeedSeconds);
        // Refused from the header when Content-Length already says too much; the
        // body callback enforces the cap when it lies or is missing.
        if (r.method_ == Method::Get) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.limits_.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Body);
        // curl keeps the bare address of r, so the handle must be detached before r goes away.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
        // The progress callback is called only when this option is 0.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tivolanti");
        if (r.method_ == Method::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // A proxy must not stand between the program and a server on this machine.
        if (loopback) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        return true;
    }
    // Records the reason and marks it as a network error, but does not complete the request; the
    // caller does that once the handle is dealt with.
    static void Fail(HttpRequest& r, std::string reason) {
        r.networkError_ = true;
        r.error_ = r.url_ + ": " + reason;
    }
};

// --- client ---------------------------------------------------------------

HttpClient::HttpClient(Engine* engine) : core_(std::make_shared<HttpClientCore>()), engine_(engine) {
    // Without an engine no hook is made and the owner has to call Poll or Wait. The hook captures
    // this, which is why the destructor removes it first.
    if (engine_) hook_ = engine_->AddHook(Engine::Phase::Input, [this] { Poll(); });
}

HttpClient::~HttpClient() {
    if (engine_ && hook_) engine_->RemoveHook(hook_);
    // Requests still held elsewhere keep the core; their transfers stop here.
    for (auto& [easy, weak] : core_->running) {
        curl_multi_remove_handle(core_->multi, easy);
        curl_easy_cleanup(easy);
        if (auto r = weak.lock()) {
            // Cleared before Complete, so that neither Cancel nor the request's destructor touches
            // the freed handle.
            r->easy_ = nullptr;
            HttpRequest::Transfer::Fail(*r, "cancelled");
            r->Complete();
        }
    }
    core_->running.clear();
}

HttpClient& HttpClient::Shared() {
    // Never destroyed: at exit its requests' callbacks could reach objects already gone.
    static HttpClient& client = *new HttpClient();
    // Hooked into whichever engine runs now; the token dies with an engine's
    // hook list, so a new engine at the same address is hooked again.
    static std::weak_ptr<int> alive;
    static Engine* hooked = nullptr;
    Engine* current = Engine::Current();
    // With no engine running the client is returned unhooked; a later call that finds an engine
    // hooks it.
    if (current && (current != hooked || alive.expired())) {
        auto token = std::make_shared<int>(0);
        alive = token;
        hooked = current;
        // The hook holds the only lasting reference to the token, so alive expires when the hook
        // is dropped.
        current->AddHook(Engine::Phase::Input, [token] { client.Poll(); });
    }
    return client;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const HttpLimits& limits) {
    return Start(url, HttpRequest::Method::Get, HttpRequest::Kind::Bytes, limits);
}

std::shared_ptr<HttpRequest> HttpClient::Head(const std::string& url, const HttpLimits& limits) {
    return Start(url, HttpRequest::Method::Head, HttpRequest::Kind::Bytes, limits);
}

std::shared_ptr<HttpRequest> HttpClient::GetPicture(const std::string& url, HttpLimits limits) {
    // The smaller cap wins: a caller can lower the picture limit but not raise it.
    limits.maxBytes = std::min<uint64_t>(limits.maxBytes, File::MaxPictureBytes);
    return Start(url, HttpRequest::Method::Get, HttpRequest::Kind::Picture, limits);
}

std::shared_ptr<HttpRequest> HttpClient::Start(const std::string& url, HttpRequest::Method method,
                                               HttpRequest::Kind kind, const HttpLimits& limits) {
    // The constructor is private, so make_shared cannot reach it; this class can, as a friend.
    std::shared_ptr<HttpRequest> r(new HttpRequest());
    r->url_ = url;
    r->effectiveUrl_ = url;
    r->method_ = method;
    r->kind_ = kind;
    r->limits_ = limits;
    r->core_ = core_;
    // A refused address still gives a request, already completed with its error, so callers handle
    // refusals like other failures and need no null check.
    if (auto why = CheckUrl(url)) {
        HttpRequest::Transfer::Fail(*r, "refused: " + *why);
        r->Complete();
        return r;
    }
    CURL* easy = curl_easy_init();
    UrlHandle u;
    curl_url_set(u.h, CURLUPART_URL, url.c_str(), 0);
    HttpRequest::Transfer::Configure(*r, easy, url, IsLoopbackHost(u.Part(CURLUPART_HOST).value_or("")));
    r->easy_ = easy;
    // Converts to a weak reference: the returned pointer is the only owner, and dropping it ends
    // the transfer.
    core_->running[easy] = r;
    // This only queues the transfer; the next Poll or Wait starts it.
    curl_multi_add_handle(core_->multi, easy);
    return r;
}

// A redirected request keeps its handle and so counts once.
size_t HttpClient::ActiveCount() const { return core_->running.size(); }

void HttpClient::Wait(int timeoutMs) {
    // New transfers have no socket until curl has run once; poll would sleep the whole timeout.
    int running = 0;
    curl_multi_perform(core_->multi, &running);
    curl_multi_poll(core_->multi, nullptr, 0, timeoutMs, nullptr);
    Poll();
}

void HttpClient::Poll() {
    int stillRunning = 0;
    curl_multi_perform(core_->multi, &stillRunning);
    // Strong references, so that the requests live until their Complete calls after the loop.
    std::vector<std::shared_ptr<HttpRequest>> finished;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(core_->multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Handle and result are copied first, because msg is no longer valid once the handle is
        // removed from the multi handle.
        CURL* easy = msg->easy_handle;
        CURLcode code = msg->data.result;
        auto it = core_->running.find(easy);
        std::shared_ptr<HttpRequest> r = it == core_->running.end() ? nullptr : it->second.lock();
        if (!r) continue;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r->status_ = status;
        bool redirected = false;
        // A 3xx answer without a target, such as 304, falls through and ends as an HTTP error.
        if (code == CURLE_OK && status >= 300 && status < 400) {
            char* location = nullptr;
            // curl gives the target as an absolute address even when the server sent a relative
            // one, so CheckUrl can judge it directly.
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
            if (location) {
                std::string next = location;
                // With a maximum of 5, five hops are followed and the sixth redirect fails, as
                // redirects_ is then 5.
                if (r->redirects_ >= r->limits_.maxRedirects) {
                    HttpRequest::Transfer::Fail(*r, "too many redirects (more than " +
                                                        std::to_string(r->limits_.maxRedirects) + ")");
                } else if (auto why = CheckUrl(next)) {
                    HttpRequest::Transfer::Fail(*r, "redirect to " + next + " refused: " + *why);
                } else {
                    // Same handle, next hop: the body so far belonged to the redirect answer.
                    ++r->redirects_;
                    // A finished handle runs again only after being removed and added back, with
                    // its options changed in between.
                    curl_multi_remove_handle(core_->multi, easy);
                    r->body_.clear();
                    // Reset together with the body, so the size cap applies to each answer by
                    // itself.
                    r->received_ = 0;
                    r->total_ = -1;
                    r->effectiveUrl_ = next;
                    UrlHandle u;
                    curl_url_set(u.h, CURLUPART_URL, next.c_str(), 0);
                    HttpRequest::Transfer::Configure(*r, easy, next,
                                                     IsLoopbackHost(u.Part(CURLUPART_HOST).value_or("")));
                    curl_multi_add_handle(core_->multi, easy);
                    redirected = true;
                }
            }
        }
        // The request stays in running and is not completed; its next hop moves on with a later
        // Poll.
        if (redirected) continue;
        // Already filled when a redirect was refused; that reason is kept rather than replaced by
        // "HTTP 302".
        if (r->error_.empty()) {
            if (code != CURLE_OK) {
                // A body cut off by the callback arrives as a plain write error, so overCap_ tells
                // it apart; the other code is curl's own refusal from the announced size.
                if (r->overCap_ || code == CURLE_FILESIZE_EXCEEDED)
                    HttpRequest::Transfer::Fail(*r, "the answer is larger than the cap of " +
                                                        std::to_string(r->limits_.maxBytes) + " bytes");
                else if (code == CURLE_OPERATION_TIMEDOUT)
                    HttpRequest::Transfer::Fail(*r, std::string("timed out or stalled (") + curl_easy_strerror(code) + ")");
                else
                    HttpRequest::Transfer::Fail(*r, curl_easy_strerror(code));
            } else if (status < 200 || status >= 300) {
                // Set directly instead of through Fail: an answer did arrive, so networkError_
                // stays false and the body can still be read.
                r->error_ = r->url_ + ": HTTP " + std::to_string(status);
            } else if (r->kind_ == HttpRequest::Kind::Picture) {
                std::string why;
                // Decoding happens inside Poll. If it fails only error_ is set, so the request
                // counts neither as a network error nor as an HTTP error.
                r->picture_ = DecodeImage(r->body_.data(), r->body_.size(), &why, r->limits_.maxPicturePixels);
                if (!r->picture_) r->error_ = r->url_ + ": not a usable picture (" + why + ")";
            }
        }
        curl_multi_remove_handle(core_->multi, easy);
        curl_easy_cleanup(easy);
        core_->running.erase(easy);
        r->easy_ = nullptr;
        finished.push_back(std::move(r));
    }
    // Completion callbacks run last: they may start or drop other requests.
    for (auto& r : finished) r->Complete();
}

}  // namespace Platform
