#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/scene/AsyncOperation.h"

namespace Platform {

class Engine;
class HttpClient;

// Per-request limits. Everything from a server is untrusted: a body past
// maxBytes is cut off and the request fails, whatever Content-Length said.
struct HttpLimits {
    uint64_t maxBytes = 64u << 20;
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 120'000;
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds is a
    // stalled connection and fails.
    long lowSpeedBytesPerSecond = 256;
    long lowSpeedSeconds = 20;
    int maxRedirects = 5;
    // Pictures (GetPicture) decode with at most this many pixels.
    uint64_t maxPicturePixels = MaxContentPicturePixels;
};

// One request. Routines co_await it; it completes in the frame hook's poll.
// Dropping the last reference cancels the transfer.
class HttpRequest : public AsyncOperation {
public:
    enum class Method { Get, Head };
    enum class Kind { Bytes, Picture };
    ~HttpRequest() override;

    const std::string& Url() const { return url_; }
    // The address after redirects.
    const std::string& EffectiveUrl() const { return effectiveUrl_; }

    // Done with a 2xx answer (and, for pictures, a picture that decoded).
    bool Succeeded() const { return IsDone() && error_.empty(); }
    // No answer at all: refused address, timeout, cut connection, size cap.
    bool IsNetworkError() const { return networkError_; }
    // An answer whose status is not 2xx.
    bool IsHttpError() const { return IsDone() && !networkError_ && (status_ < 200 || status_ >= 300); }
    // Empty on success; otherwise one sentence naming the address.
    const std::string& Error() const { return error_; }
    long Status() const { return status_; }

    const std::vector<uint8_t>& Bytes() const { return body_; }
    std::string Text() const { return std::string(body_.begin(), body_.end()); }
    // GetPicture only: the decoded picture.
    const std::optional<Image>& Picture() const { return picture_; }

    uint64_t BytesReceived() const { return received_; }
    // From Content-Length; -1 when the server did not say.
    int64_t BytesTotal() const { return total_; }

    // Stops the transfer; the request completes with the error "cancelled".
    void Cancel();

private:
    friend class HttpClient;
    friend struct HttpClientCore;
    struct Transfer;
    HttpRequest() = default;

    std::string url_;
    std::string effectiveUrl_;
    Method method_ = Method::Get;
    Kind kind_ = Kind::Bytes;
    HttpLimits limits_;
    std::string error_;
    bool networkError_ = false;
    long status_ = 0;
    std::vector<uint8_t> body_;
    std::optional<Image> picture_;
    uint64_t received_ = 0;
    int64_t total_ = -1;
    int redirects_ = 0;
    bool overCap_ = false;
    std::shared_ptr<struct HttpClientCore> core_;
    void* easy_ = nullptr;  // CURL*, owned while a transfer runs
    void* headers_ = nullptr;
};

// The engine's HTTP service: libcurl's multi interface, never blocking the
// frame. Only https is spoken, and plain http to loopback hosts (127.0.0.0/8,
// ::1, localhost) for local servers and tests; anything else is refused before
// a connection is made, redirects included.
class HttpClient {
public:
    // With an engine, polls once per frame from its input hook.
    explicit HttpClient(Engine* engine = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One client for the running engine (hooked into Engine::Current()).
    static HttpClient& Shared();

    std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpLimits& limits = {});
    std::shared_ptr<HttpRequest> Head(const std::string& url, const HttpLimits& limits = {});
    // Caps the body at File::MaxPictureBytes unless the limits are lower.
    std::shared_ptr<HttpRequest> GetPicture(const std::string& url, HttpLimits limits = {});

    // Drives every transfer without blocking; completed requests complete here.
    void Poll();
    // For tools and tests off the frame loop: waits up to timeoutMs for
    // network activity, then polls.
    void Wait(int timeoutMs);
    size_t ActiveCount() const;

    // Why a URL would be refused, or none when it may be fetched.
    static std::optional<std::string> CheckUrl(std::string_view url);
    // `relative` resolved against `base` (for redirects and collection entries).
    static std::optional<std::string> ResolveUrl(std::string_view base, std::string_view relative);

private:
    std::shared_ptr<HttpRequest> Start(const std::string& url, HttpRequest::Method method,
                                       HttpRequest::Kind kind, const HttpLimits& limits);
    std::shared_ptr<struct HttpClientCore> core_;
    Engine* engine_ = nullptr;
    uint64_t hook_ = 0;
};

}  // namespace Platform
