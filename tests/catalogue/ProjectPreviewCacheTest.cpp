// The small copies of saved paintings: kept between runs under the preview
// file's modification time and size, made again when the painting changes or
// the kept copy is damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "catalogue/PreviewThumbnails.h"
#include "catalogue/ProjectLink.h"
#include "catalogue/ProjectPreviewCache.h"
#include "foundation/GraphicsUtilities.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "support/EngineFixture.h"

using namespace Platform;
namespace Sel = Tivolanti::UI;
namespace fs = std::filesystem;

namespace {

// The projects' side as the coordinator answers it: the preview file decoded, counted.
struct CountingLink : Tivolanti::Drawings::ProjectLink {
    // Goes up once for each request that reaches the projects' side, so a test can tell a decode
    // from a kept copy. It lives in the fixture and therefore keeps counting across RestartEngine.
    int loads = 0;
    std::vector<std::string> ProjectNames() override { return {}; }
    std::string DrawingNameOfProject(const std::string&) override { return {}; }
    void DeleteProjects(const std::string&) override {}
    std::string UserDrawingsFolder() override { return DefaultUserDrawingsFolder; }
    std::string UserDrawingFileName() override { return DefaultUserDrawingFileName; }
    // The count rises before the path is looked at, so even a request for a refused name or an
    // absent file would show. A name without a path gives null instead of a load.
    Texture2D* GetPreviewTexture(const std::string& project) override {
        ++loads;
        auto path = Sel::ProjectPreviewCache::PreviewPath(project);
        return path ? Mervanta::Utilities::GraphicsUtilities::LoadImage(*path) : nullptr;
    }
};

class ProjectPreviewCacheTest : public TestSupport::EngineTest {
protected:
    ProjectPreviewCacheTest() {
        // The callback hands out the address of a fixture member, so it may be called only while
        // the fixture lives. The destructor uninstalls it in its body, which runs before link is
        // destroyed.
        Tivolanti::Drawings::ProjectLink::Install([this] { return &link; });
        Sel::ProjectPreviewCache::Clear();
    }
    ~ProjectPreviewCacheTest() override {
        Sel::ProjectPreviewCache::Clear();
        Tivolanti::Drawings::ProjectLink::Install(nullptr);
    }

    // A 720 x 1024 painting of one colour with a stripe, saved as the project's preview.
    void SavePreview(const std::string& project, Color32 colour, int secondsAfterEpoch) {
        Texture2D picture(720, 1024);
        std::vector<Color32> px(720 * 1024, colour);
        // The stripe fills row 500, indexes 360000 to 360719. Pixel 0 lies far from it, so a test
        // can expect the plain colour there even after shrinking.
        for (int x = 0; x < 720; ++x) px[size_t(500) * 720 + size_t(x)] = Color32(0, 0, 0, 255);
        picture.SetPixels32(px);
        const std::string path = *Sel::ProjectPreviewCache::PreviewPath(project);
        ASSERT_TRUE(File::WriteAllBytes(path, picture.EncodeToPNG()));
        // The time is set after the write, because writing the file would replace it with the
        // current time. Fixed times let a test choose whether two saves look alike to the cache.
        fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(secondsAfterEpoch)));
    }
    // What a new run shows: nothing in memory.
    std::vector<Color32> ShownAfterRestart(const std::string& project) {
        // Without this the copy in memory would answer and the stored file would go unread. A null
        // texture becomes an empty vector, so "nothing shown" can be tested with empty().
        Sel::ProjectPreviewCache::Clear();
        Texture2D* t = Sel::ProjectPreviewCache::GetPreviewTexture(project);
        return t ? t->GetPixels32() : std::vector<Color32>{};
    }
    // Takes only names that StoredCopyPath accepts, since the optional is read without a check.
    static std::string Stored(const std::string& project) { return *Sel::ProjectPreviewCache::StoredCopyPath(project); }

    CountingLink link;
};

TEST_F(ProjectPreviewCacheTest, CopiesLastAcrossRunsUntilThePaintingChanges) {
    SavePreview("project_0", {200, 30, 30, 255}, 1'700'000'000);
    Texture2D* first = Sel::ProjectPreviewCache::GetPreviewTexture("project_0");
    ASSERT_NE(first, nullptr);
    EXPECT_LE(std::max(first->width(), first->height()), Sel::PreviewThumbnails::MaxSide) << "a small copy";
    EXPECT_EQ(first->height(), Sel::PreviewThumbnails::MaxSide);
    // 720 * 400 / 1024 is 281.25, which gives 281. The number is tied to a longest side of about
    // 400, so it has to change together with MaxSide.
    EXPECT_EQ(first->width(), 281) << "the proportions stay";
    // The pixels are held by value because the texture pointer is not used again once the engine
    // has restarted.
    const auto firstPixels = first->GetPixels32();
    EXPECT_EQ(link.loads, 1);
    EXPECT_TRUE(File::Exists(Stored("project_0")));
    EXPECT_EQ(Sel::ProjectPreviewCache::GetPreviewTexture("project_0"), first) << "kept in memory";

    RestartEngine();
    // Every pixel has to match, so the stored form must lose nothing; a lossy one would fail here.
    EXPECT_EQ(ShownAfterRestart("project_0"), firstPixels);
    EXPECT_EQ(link.loads, 1) << "the next run reads the kept copy instead of decoding";

    // A new save: another time and other pixels make the copy again.
    SavePreview("project_0", {30, 200, 30, 255}, 1'700'000'100);
    const auto changed = ShownAfterRestart("project_0");
    EXPECT_EQ(link.loads, 2);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed[0], Color32(30, 200, 30, 255));
    // The second restart shows that the new copy replaced the old one on disk. If only memory had
    // been updated, this call would decode a third time.
    EXPECT_EQ(ShownAfterRestart("project_0"), changed);
    EXPECT_EQ(link.loads, 2) << "the new copy was kept";

    // The same time but another size (rewritten within the clock's step) is a change too.
    Texture2D other(300, 200);
    ASSERT_TRUE(File::WriteAllBytes(*Sel::ProjectPreviewCache::PreviewPath("project_0"), other.EncodeToPNG()));
    // Puts back the time of the previous save, so the length of the file is all that can give the
    // change away.
    fs::last_write_time(*Sel::ProjectPreviewCache::PreviewPath("project_0"),
                        fs::file_time_type(std::chrono::seconds(1'700'000'100)));
    // Both sides already fit within the limit, so the picture keeps its 300 x 200 and is not
    // scaled.
    EXPECT_EQ(ShownAfterRestart("project_0").size(), 300u * 200u);
    EXPECT_EQ(link.loads, 3);

    // The painting deleted: nothing shown, and its kept copy goes too.
    File::Delete(*Sel::ProjectPreviewCache::PreviewPath("project_0"));
    EXPECT_TRUE(ShownAfterRestart("project_0").empty());
    // The stored file is removed by the request just above, not by the deletion itself, so this
    // check has to come after it.
    EXPECT_FALSE(File::Exists(Stored("project_0")));
}

TEST_F(ProjectPreviewCacheTest, DamagedOrForeignCopiesAreMadeAgain) {
    SavePreview("project_0", {200, 30, 30, 255}, 1'700'000'000);
    SavePreview("project_1", {30, 30, 200, 255}, 1'700'000'050);
    // Asking for each project once is what writes its stored file. Both files must exist before
    // their bytes are read below.
    const auto good = ShownAfterRestart("project_0");
    ShownAfterRestart("project_1");
    ASSERT_FALSE(good.empty());
    // Kept in memory as the reference, because each case overwrites the file on disk.
    const auto sound = *File::ReadAllBytes(Stored("project_0"), 1u << 20);
    const auto otherProject = *File::ReadAllBytes(Stored("project_1"), 1u << 20);

    // The bytes come from functions, so each case starts from a fresh copy of the sound file and
    // no damage carries over to the next.
    const struct {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    } cases[] = {
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"cut short", [&] { return std::vector<uint8_t>(sound.begin(), sound.end() - 7); }},
        {"a pixel changed",
         [&] {
             auto b = sound;
             // Flips a single bit and leaves the length alone, so a check of the length cannot
             // notice it; the content itself has to be verified.
             b[b.size() / 2] ^= 0x40;
             return b;
         }},
        {"another format",
         [&] {
             auto b = sound;
             b[7] = '9';
             return b;
         }},
        {"the copy of another painting", [&] { return otherProject; }},
        {"a huge size in the header",
         [&] {
             auto b = sound;
             // 60000 * 60000 is 3.6 billion pixels, and at four bytes each 14.4 billion bytes,
             // which no longer fits in 32 bits. A size worked out in 32 bits would wrap to a
             // smaller number.
             const uint32_t side = 60000;
             std::memcpy(b.data() + 24, &side, 4);
             std::memcpy(b.data() + 28, &side, 4);
             return b;
         }},
        {"bytes past the pixels",
         [&] {
             auto b = sound;
             // A reader that only asks for enough bytes would accept this one, so the length has
             // to match exactly.
             b.push_back(0);
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(File::WriteAllBytes(Stored("project_0"), c.bytes()));
        // The count is already 2 from the two first requests and grows by one per case, so each
        // case compares with its own start.
        const int before = link.loads;
        EXPECT_EQ(ShownAfterRestart("project_0"), good);
        EXPECT_EQ(link.loads, before + 1) << "decoded again";
        // Compares whole files, so storing the same painting at the same time and size must
        // produce the same bytes again.
        EXPECT_EQ(*File::ReadAllBytes(Stored("project_0"), 1u << 20), sound) << "and kept soundly again";
    }
}

TEST_F(ProjectPreviewCacheTest, UnsafeProjectNamesReachNoFile) {
    EXPECT_FALSE(Sel::ProjectPreviewCache::StoredCopyPath("../../etc/passwd").has_value());
    EXPECT_FALSE(Sel::ProjectPreviewCache::StoredCopyPath("").has_value());
    EXPECT_EQ(Sel::ProjectPreviewCache::GetPreviewTexture("../outside"), nullptr);
    // The link counts every call, so zero means the name was turned down before the projects' side
    // was asked.
    EXPECT_EQ(link.loads, 0);
}

}  // namespace
