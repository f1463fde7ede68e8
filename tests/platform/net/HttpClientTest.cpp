/*
 * Runs the HTTP client against a real server in the same process, so that success, faults, caps
 * and cancelling go through actual sockets. A request is a shared object: Get, Head or GetPicture
 * starts it, polling the client moves it on, and once IsDone() is true its result or its error can
 * be read. The plain tests poll by hand through Wait(), and the engine tests let the frames do it.
 * The address checks need no server, as refusal comes before any transfer.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/net/LoopbackServer.h"
#include "platform/net/Http.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Platform;
using NetTestSupport::LoopbackServer;

namespace {

// Short limits so that every fault ends within a second or two.
HttpLimits TestLimits() {
    HttpLimits l;
    l.connectTimeoutMs = 2000;
    l.totalTimeoutMs = 5000;
    // Less than 100 bytes a second for one second counts as a stall, well before the five-second
    // total limit, so the two faults can be told apart by their errors.
    l.lowSpeedSeconds = 1;
    l.lowSpeedBytesPerSecond = 100;
    l.maxBytes = 1u << 20;
    return l;
}

// Drives the client off the frame loop; the deadline only keeps a broken
// client from hanging the test run.
void WaitDone(HttpClient& client, const std::shared_ptr<HttpRequest>& r) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!r->IsDone() && std::chrono::steady_clock::now() < deadline) client.Wait(20);
    // A failed assertion leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(r->IsDone()) << r->Url() << " never completed";
}

class HttpClientTest : public ::testing::Test {
protected:
    std::shared_ptr<HttpRequest> Fetch(const std::string& path, const HttpLimits& limits = TestLimits()) {
        auto r = client.Get(server.Url(path), limits);
        WaitDone(client, r);
        return r;
    }
    // Members are destroyed in reverse order, so the client and its transfers go before the server
    // stops.
    LoopbackServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetTextAndHeadAnswerWithStatusAndSizes) {
    auto r = Fetch("/ok");
    EXPECT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_EQ(r->Status(), 200);
    EXPECT_EQ(r->Text(), "hello");
    EXPECT_EQ(r->BytesReceived(), 5u);
    EXPECT_EQ(r->BytesTotal(), 5);
    EXPECT_FLOAT_EQ(r->Progress(), 1.0f);

    auto head = client.Head(server.Url("/ok"), TestLimits());
    WaitDone(client, head);
    EXPECT_TRUE(head->Succeeded()) << head->Error();
    EXPECT_EQ(head->Status(), 200);
    EXPECT_TRUE(head->Bytes().empty());
    EXPECT_EQ(client.ActiveCount(), 0u);
}

// Every fault ends in exactly one error that says what went wrong.
struct FaultCase {
    const char* path;
    bool networkError;
    long status;
    const char* errorPart;
};

TEST_F(HttpClientTest, EveryFaultEndsInOneClearError) {
    const FaultCase cases[] = {
        {"/404", false, 404, "HTTP 404"},
        {"/500", false, 500, "HTTP 500"},
        {"/loop", true, 302, "too many redirects"},
        {"/hop/6", true, 302, "too many redirects"},
        {"/away", true, 302, "plain http is allowed only to this machine"},
        {"/file", true, 302, "not allowed"},
        {"/stall", true, 200, "stalled"},
        {"/truncate", true, 200, "Transferred a partial file"},
        {"/big", true, 200, "larger than the cap"},
        {"/big-chunked", true, 200, "larger than the cap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = Fetch(c.path);
        EXPECT_FALSE(r->Succeeded());
        // Exactly one kind is set: an answer with an error status is an HTTP error, while a
        // transfer that broke off or was refused is a network error, even if a 200 or a 302 came
        // first.
        EXPECT_EQ(r->IsNetworkError(), c.networkError);
        EXPECT_EQ(r->IsHttpError(), !c.networkError);
        if (!c.networkError) {
            EXPECT_EQ(r->Status(), c.status);
        }
        EXPECT_NE(r->Error().find(c.errorPart), std::string::npos) << r->Error();
        EXPECT_NE(r->Error().find(r->Url()), std::string::npos) << "the error names the address";
        EXPECT_LE(r->BytesReceived(), TestLimits().maxBytes);
    }
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimit) {
    // Five redirects lead from /hop/5 to /hop/0, which the default limit still permits, as
    // TestLimits() does not set one; /hop/6 needs a sixth and is a fault above. With a limit of
    // zero, one redirect is already too many.
    auto r = Fetch("/hop/5");
    EXPECT_TRUE(r->Succeeded()) << r->Error();
    EXPECT_EQ(r->Text(), "arrived");
    EXPECT_NE(r->EffectiveUrl().find("/hop/0"), std::string::npos);
    HttpLimits none = TestLimits();
    none.maxRedirects = 0;
    EXPECT_FALSE(Fetch("/hop/1", none)->Succeeded());
}

TEST_F(HttpClientTest, ALyingContentLengthGivesNoMoreThanItSaid) {
    // The rest of the body never reaches the caller; a bundle's hash catches the cut.
    auto r = Fetch("/lie-small");
    EXPECT_EQ(r->Bytes().size(), 100u);
    HttpLimits small = TestLimits();
    // 50 is below the 100 bytes announced, so here the cap wins over the declared length and the
    // request fails instead of being cut.
    small.maxBytes = 50;
    auto capped = Fetch("/lie-small", small);
    EXPECT_FALSE(capped->Succeeded());
    EXPECT_NE(capped->Error().find("larger than the cap"), std::string::npos) << capped->Error();
}

TEST_F(HttpClientTest, TotalTimeoutEndsAStalledAnswer) {
    HttpLimits l = TestLimits();
    // The stall rule is moved out of the way, to 30 seconds, so that the 500 ms total limit ends
    // this transfer and gives its own message.
    l.lowSpeedSeconds = 30;
    l.totalTimeoutMs = 500;
    auto r = Fetch("/stall", l);
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_NE(r->Error().find("timed out"), std::string::npos) << r->Error();
}

TEST_F(HttpClientTest, AClosedPortFailsAtOnce) {
    int port = server.Port();
    server.Stop();
    auto r = client.Get("http://127.0.0.1:" + std::to_string(port) + "/ok", TestLimits());
    WaitDone(client, r);
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_FALSE(r->Error().empty());
}

TEST_F(HttpClientTest, PicturesDecodeWithinTheCap) {
    Image image{4, 3, std::vector<Color32>(12, Color32{10, 20, 30, 255})};
    auto png = EncodePng(image);
    server.Serve("/pic.png", std::string(png.begin(), png.end()), "image/png");
    server.Serve("/text.png", "not a picture", "image/png");

    auto good = client.GetPicture(server.Url("/files/pic.png"), TestLimits());
    WaitDone(client, good);
    ASSERT_TRUE(good->Succeeded()) << good->Error();
    ASSERT_TRUE(good->Picture());
    EXPECT_EQ(good->Picture()->width, 4);
    EXPECT_EQ(good->Picture()->height, 3);

    HttpLimits tiny = TestLimits();
    // The picture has 4 x 3 = 12 pixels, one more than this limit. The other case fails under the
    // normal limits because its bytes are not an image, whatever the declared type says.
    tiny.maxPicturePixels = 11;
    for (auto [path, limits] : {std::pair{"/files/text.png", TestLimits()}, std::pair{"/files/pic.png", tiny}}) {
        auto bad = client.GetPicture(server.Url(path), limits);
        WaitDone(client, bad);
        EXPECT_FALSE(bad->Succeeded()) << path;
        EXPECT_FALSE(bad->Picture());
        EXPECT_NE(bad->Error().find("not a usable picture"), std::string::npos) << bad->Error();
    }
}

TEST_F(HttpClientTest, DroppingARequestCancelsItsTransfer) {
    auto r = client.Get(server.Url("/stall"), TestLimits());
    for (int i = 0; i < 5; ++i) client.Wait(20);
    EXPECT_EQ(client.ActiveCount(), 1u);
    // This is the last reference. The client keeps none of its own that would hold the request
    // alive, and the count falls at once, without another Wait().
    r.reset();
    EXPECT_EQ(client.ActiveCount(), 0u);

    auto c = client.Get(server.Url("/stall"), TestLimits());
    c->Cancel();
    EXPECT_TRUE(c->IsDone());
    EXPECT_NE(c->Error().find("cancelled"), std::string::npos);
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST(HttpUrlTest, OnlyHttpsAndLoopbackHttpAreAllowed) {
    const std::pair<const char*, bool> cases[] = {
        {"https://content.example.org/albums/collection.json", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.45.6.7/x", true},
        {"http://localhost:9/x", true},
        {"HTTP://LOCALHOST/x", true},
        {"http://[::1]:8000/x", true},
        {"http://example.com/x", false},
        {"http://10.0.0.1/x", false},
        {"http://192.168.1.1/x", false},
        {"http://128.0.0.1/x", false},
        {"http://127.0.0.1.example.com/x", false},
        {"http://[::ffff:10.0.0.1]/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"gopher://127.0.0.1/", false},
        {"", false},
        {"not a url", false},
    };
    for (auto [url, allowed] : cases) EXPECT_EQ(!HttpClient::CheckUrl(url).has_value(), allowed) << url;
}

TEST(HttpUrlTest, RefusedAddressesFailBeforeAnyConnection) {
    HttpClient client;
    auto r = client.Get("http://192.0.2.1/bundle", TestLimits());
    EXPECT_TRUE(r->IsDone()) << "refused at once, no transfer started";
    EXPECT_TRUE(r->IsNetworkError());
    EXPECT_NE(r->Error().find("refused"), std::string::npos);
    EXPECT_EQ(client.ActiveCount(), 0u);
}

TEST(HttpUrlTest, RelativeAddressesResolveAgainstTheirBase) {
    // The last path segment goes together with the query: collection.json?t=1 is replaced as a
    // whole by party.bundle.
    EXPECT_EQ(HttpClient::ResolveUrl("https://a.org/albums/collection.json?t=1", "party.bundle"),
              "https://a.org/albums/party.bundle");
    EXPECT_EQ(HttpClient::ResolveUrl("https://a.org/albums/collection.json", "https://b.org/x.bundle"),
              "https://b.org/x.bundle");
}

// In the game the engine polls the client each frame and a routine awaits it.
class Fetcher : public Component {
public:
    std::string text;
    bool finished = false;
    // Taking the pointer by value keeps the request alive across the suspension; dropping the last
    // reference would cancel it.
    Routine Fetch(std::shared_ptr<HttpRequest> r) {
        auto done = co_await r;
        text = done->Succeeded() ? done->Text() : done->Error();
        finished = true;
    }
};

class HttpEngineTest : public TestSupport::EngineTest {};

TEST_F(HttpEngineTest, ARoutineAwaitsARequestPolledByTheFrameHook) {
    LoopbackServer server;
    // Given the engine, the client is polled as frames run, so no Wait() is called here.
    HttpClient client(&engine());
    auto& f = SceneObject::Create("Fetcher").AddComponent<Fetcher>();
    f.StartRoutine(f.Fetch(client.Get(server.Url("/hop/2"), TestLimits())));
    for (int i = 0; i < 2000 && !f.finished; ++i) {
        Step();
        // The sleep leaves the server thread time to answer; 2000 turns of at least 2 ms allow
        // four seconds or more before the loop gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(f.finished);
    EXPECT_EQ(f.text, "arrived");
}

TEST_F(HttpEngineTest, TheSharedClientPollsInTheRunningEngine) {
    LoopbackServer server;
    // No engine is passed in: stepping the running one is enough to move a request of the shared
    // client on.
    auto r = HttpClient::Shared().Get(server.Url("/ok"), TestLimits());
    for (int i = 0; i < 2000 && !r->IsDone(); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(r->Succeeded()) << r->Error();
}

}  // namespace
