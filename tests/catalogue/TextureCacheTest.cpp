// Pictures by address: shared downloads, release with the last user, and
// failures that end on the placeholder with one log line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "catalogue/CachedImageComponent.h"
#include "catalogue/TextureCache.h"
#include "net/LoopbackServer.h"
#include "platform/core/Assets.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

using namespace Platform;
using Mervanta::Utilities::CachedImageComponent;
using Mervanta::Utilities::TextureCache;
using NetTestSupport::LoopbackServer;

namespace {

// Encodes a real picture of one colour and returns it as a string, the form in which the server
// takes its bodies.
std::string Png(int w, int h, Color32 colour) {
    Texture2D t(w, h);
    std::vector<Color32> px(size_t(w) * size_t(h), colour);
    t.SetPixels32(px);
    const auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class TextureCacheTest : public TestSupport::EngineTest {
protected:
    TextureCacheTest() {
        // The limits are set on the default cache, the same one the components use, and before any
        // address is requested.
        cache = TextureCache::DefaultCache();
        // Short limits so that every fault ends within a second or two.
        cache->limits.connectTimeoutMs = 2000;
        cache->limits.totalTimeoutMs = 5000;
        // Together with the next limit this gives up on a silent connection after about a second,
        // well ahead of the total limit of five.
        cache->limits.lowSpeedSeconds = 1;
        cache->limits.lowSpeedBytesPerSecond = 100;
        // The limit is 4096 pixels. The huge picture has 65 * 64 = 4160, just over it, so the test
        // pins the boundary closely, while the red one has only 512.
        cache->limits.maxPicturePixels = 64 * 64;
        cache->pollInterval = 0.05f;
        auto* placeholderTexture = AssetRegistry::Create<Texture2D>(4, 4, "Placeholder");
        placeholder = Sprite::Create(placeholderTexture, Rect(0, 0, 4, 4), {0.5f, 0.5f});
        // Pictures are registered by their short name and fetched below "/files", so this one is
        // requested as "/files/red.png".
        server.Serve("/red.png", Png(32, 16, {255, 0, 0, 255}), "image/png");
        server.Serve("/blue.png", Png(8, 8, {0, 0, 255, 255}), "image/png");
        // The type claims a picture, so the failure has to come from decoding the body.
        server.Serve("/garbage.png", "this is not a picture at all", "image/png");
        server.Serve("/huge.png", Png(65, 64, {0, 255, 0, 255}), "image/png");
    }

    // Makes a component that has its image and placeholder but no address yet, so nothing is
    // requested until the test sets one.
    CachedImageComponent& User(const std::string& name) {
        SceneObject& o = SceneObject::Create(name);
        auto& image = o.AddComponent<UI::Image>();
        auto& user = o.AddComponent<CachedImageComponent>();
        user.cachedImage = &image;
        user.defaultSprite = placeholder;
        return user;
    }
    static Sprite* Shown(const CachedImageComponent& user) { return user.CachedImage()->sprite.Get(); }

    // Frames with real time passing for the server thread; the deadline only
    // keeps a broken cache from hanging the run.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Each step advances game time by about 0.033 seconds, so two steps pass the poll
            // interval of 0.05. The short sleep gives the server thread real time to answer.
            Step(1.0f / 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asks once more, so a condition that came true in the last step before the deadline still
        // counts.
        return done();
    }
    bool Downloading(const std::string& url) const {
        // False both when the record is absent and when its download has ended. A test that needs
        // to know which must look the record up as well.
        const auto* h = cache->FindHelper(url);
        return h && h->TextureDownload;
    }

    LoopbackServer server;
    TextureCache* cache = nullptr;
    Sprite* placeholder = nullptr;
};

TEST_F(TextureCacheTest, UsersOfOneAddressShareOneDownloadAndOnePicture) {
    const std::string url = server.Url("/files/red.png");
    auto& a = User("A");
    auto& b = User("B");
    a.SetCachedTextureUrl(url);
    // Both users ask before any frame has run, so the second has to join a download that is still
    // unfinished.
    b.SetCachedTextureUrl(url);
    EXPECT_EQ(Shown(a), placeholder) << "the placeholder shows while the picture is on its way";
    ASSERT_TRUE(StepUntil([&] { return Shown(a) != placeholder && Shown(b) != placeholder; }));

    EXPECT_EQ(server.Hits(), 1);
    EXPECT_EQ(cache->DownloadsStarted(), 1u);
    EXPECT_EQ(cache->Count(), 1u);
    ASSERT_EQ(Shown(a), Shown(b));
    Sprite* sprite = Shown(a);
    ASSERT_TRUE(sprite->texture());
    EXPECT_EQ(sprite->texture()->width(), 32);
    EXPECT_EQ(sprite->texture()->height(), 16);
    // The sprite covers the whole 32 x 16 picture with its pivot in the middle, although the
    // placeholder it replaces is only 4 x 4.
    EXPECT_EQ(sprite->rect().width, 32.0f);
    EXPECT_EQ(sprite->normalizedPivot().x, 0.5f);
    EXPECT_EQ(sprite->normalizedPivot().y, 0.5f);
    EXPECT_EQ(sprite->texture()->GetPixel32(5, 5), Color32(255, 0, 0, 255));

    // A user arriving later gets the kept picture at once, without asking the server.
    auto& c = User("C");
    c.SetCachedTextureUrl(url);
    // No frame is stepped in between, so the kept picture must be set within the call itself.
    EXPECT_EQ(Shown(c), sprite);
    EXPECT_EQ(server.Hits(), 1);
    // Setting the same address again changes nothing.
    a.SetCachedTextureUrl(url);
    EXPECT_EQ(Shown(a), sprite);
    EXPECT_EQ(cache->DownloadsStarted(), 1u);
}

TEST_F(TextureCacheTest, ThePictureIsLetGoWhenItsLastUserLeaves) {
    const std::string red = server.Url("/files/red.png"), blue = server.Url("/files/blue.png");
    auto& a = User("A");
    auto& b = User("B");
    a.SetCachedTextureUrl(red);
    b.SetCachedTextureUrl(red);
    ASSERT_TRUE(StepUntil([&] { return Shown(a) != placeholder; }));
    // These references do not keep their objects alive. They turn false once the object is
    // deleted, which is how the test sees the release.
    Ref<Texture2D> texture = Shown(a)->texture();
    Ref<Sprite> sprite = Shown(a);

    // One user destroyed, one still showing: the picture stays.
    Object::DestroyImmediate(&a.sceneObject());
    EXPECT_TRUE(texture && sprite);
    ASSERT_NE(cache->FindHelper(red), nullptr);
    EXPECT_EQ(cache->FindHelper(red)->Users.size(), 1u);

    // The last user moves to another address: the red record and its picture go.
    b.SetCachedTextureUrl(blue);
    // Checked without stepping a frame: the old record goes during the change of address, not at
    // some later clean-up.
    EXPECT_EQ(cache->FindHelper(red), nullptr);
    EXPECT_FALSE(texture) << "the texture nobody shows is deleted";
    EXPECT_FALSE(sprite);
    EXPECT_EQ(Shown(b), placeholder);
    ASSERT_TRUE(StepUntil([&] { return Shown(b) != placeholder; }));
    EXPECT_EQ(Shown(b)->texture()->GetPixel32(1, 1), Color32(0, 0, 255, 255));

    // Coming back to the red address downloads it again.
    b.SetCachedTextureUrl(red);
    ASSERT_TRUE(StepUntil([&] { return Shown(b) != placeholder; }));
    // Red, blue and red again make three downloads. The count of records is still one, because
    // each move released the record before it.
    EXPECT_EQ(cache->DownloadsStarted(), 3u);
    EXPECT_EQ(cache->Count(), 1u);

    // No address: the placeholder, and nothing kept.
    b.SetCachedTextureUrl("");
    EXPECT_EQ(Shown(b), placeholder);
    EXPECT_EQ(cache->Count(), 0u);
}

TEST_F(TextureCacheTest, LeavingDuringTheDownloadCancelsItAndUnloadRestoresThePlaceholders) {
    const std::string stall = server.Url("/stall");
    auto& a = User("A");
    a.SetCachedTextureUrl(stall);
    // One frame lets the transfer begin, so that leaving cancels a running download and not one
    // that is merely queued.
    Step();
    ASSERT_TRUE(Downloading(stall));
    a.SetCachedTextureUrl("");
    EXPECT_EQ(cache->Count(), 0u);
    // The record goes at once but the transfer ends over later frames, which is why this condition
    // is waited for.
    EXPECT_TRUE(StepUntil([] { return HttpClient::Shared().ActiveCount() == 0; })) << "the transfer is cancelled";

    auto& b = User("B");
    b.SetCachedTextureUrl(server.Url("/files/blue.png"));
    ASSERT_TRUE(StepUntil([&] { return Shown(b) != placeholder; }));
    Ref<Texture2D> texture = Shown(b)->texture();
    // The user still holds its address here, so unloading must put the placeholder back itself
    // before the texture it showed is deleted.
    cache->UnloadCachedTextures();
    EXPECT_EQ(Shown(b), placeholder);
    EXPECT_EQ(cache->Count(), 0u);
    EXPECT_FALSE(texture);
}

// Every failure ends on the placeholder with one log line naming the address.
TEST_F(TextureCacheTest, FailuresEndOnThePlaceholderWithOneLogLine) {
    const struct {
        const char* what;
        std::string url;
    } cases[] = {
        {"not found", server.Url("/404")},
        {"server error", server.Url("/500")},
        {"stalled connection", server.Url("/stall")},
        {"cut body", server.Url("/truncate")},
        {"not a picture", server.Url("/files/garbage.png")},
        {"over the picture limit", server.Url("/files/huge.png")},
        {"plain http to another machine", "http://example.com/picture.png"},
        {"not http at all", "file:///etc/passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the count of lines below belongs to this address alone.
        TestSupport::LogCapture log;
        auto& user = User(c.what);
        user.SetCachedTextureUrl(c.url);
        ASSERT_TRUE(StepUntil([&] { return !Downloading(c.url); }));
        // Extra frames after the failure would bring out a retry or a repeated message, which the
        // count of one line would then reject.
        StepFrames(3);
        EXPECT_EQ(Shown(user), placeholder);
        const auto* helper = cache->FindHelper(c.url);
        // A failed record stays, without a texture, as long as somebody uses the address, and goes
        // when that user is destroyed.
        ASSERT_NE(helper, nullptr) << "the user still asks for the address";
        EXPECT_FALSE(helper->Texture);
        // Stops the test when there is no line, since the checks below read the first one.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("[TextureCache]"), std::string::npos) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find(c.url), std::string::npos) << log.Lines()[0];
        Object::DestroyImmediate(&user.sceneObject());
        EXPECT_EQ(cache->FindHelper(c.url), nullptr);
    }
    // The cache still serves a good address afterwards.
    auto& good = User("Good");
    good.SetCachedTextureUrl(server.Url("/files/blue.png"));
    EXPECT_TRUE(StepUntil([&] { return Shown(good) != placeholder; }));
}

}  // namespace
