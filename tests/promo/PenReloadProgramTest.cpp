// The real program, headless, from its start to two drained pens: the data
// folder is preset with the game's own fill-level record (the red pen nearly
// empty), a scripted child opens the apple and pours; the first drain plays
// the packaged clip, the pen refills, the child pours on until the pen is dry
// again and refuses the review request that comes then. PROMO_E2E_DIR keeps
// the run (screenshots, the preset data folder and the script) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "foundation/PrefsSerializer.h"
#include "painting/TexturePaintScript.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/scene/Transform.h"
#include "platform/storage/File.h"
#include "projects/SandFillLevelsSerializer.h"
#include "promo/PromoController.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "shell/ShellTestSupport.h"

using namespace Platform;
namespace fs = std::filesystem;
using Category = SandPenController::ColorCategory;
using Tivolanti::Drawings::SandFillLevelsSerializer;
using Tivolanti::Promo::PromoController;

namespace {

// The share of pixels in the box (from the top-left) that pass the test.
template <class Test>
double Share(const Image& image, int x0, int y0, int x1, int y1, Test test) {
    long hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            hits += test(image.pixels[size_t(y) * size_t(image.width) + size_t(x)]);
            ++all;
        }
    return all ? double(hits) / double(all) : 0;
}
bool White(Color32 c) { return c.r > 235 && c.g > 235 && c.b > 235; }
// The clip's sandy backdrop.
bool Warm(Color32 c) { return int(c.r) - int(c.b) > 30; }
// The screen behind a popup is dimmed.
bool Dark(Color32 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b < 170; }

class PenReloadProgramTest : public ShellTest::ShellFixture {};

TEST_F(PenReloadProgramTest, TheRealProgramPlaysTheClipOnTheFirstDrainAndAsksForAReviewOnTheNext) {
    const char* keep = std::getenv("PROMO_E2E_DIR");
    const fs::path run = keep ? fs::path(keep) : dir.Path() / "run";
    fs::create_directories(run / "shots");
    const fs::path data = dir.Path() / "data";

    // Where the red pen and the drawing are on the apple's screen at 1280 x 800,
    // once its wheels are open (as the scripted child will find them).
    Tivolanti::Scenes::RegisterDrawingScene();
    auto* albums = Tivolanti::Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    ASSERT_NE(albums, nullptr);
    StepSeconds(0.1f);
    for (auto* album : albums->Albums())
        for (auto* drawing : album->Drawings())
            if (drawing->DrawingName() == "fruit_apple") {
                albums->SetCurrentAlbum(album);
                albums->SetCurrentDrawing(drawing);
            }
    ASSERT_NE(albums->CurrentDrawing(), nullptr);
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    StepSeconds(1.6f);
    auto* painter = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingRootController>();
    ASSERT_TRUE(painter && painter->texturePaint && Camera::main());
    // From the top-left, as the script takes them.
    auto scripted = [](Vector3 s) { return std::to_string(int(s.x)) + " " + std::to_string(int(800 - s.y)); };
    SceneObject* redPen = SceneObject::Find("Red");
    ASSERT_NE(redPen, nullptr);
    const std::string red = scripted(Camera::main()->WorldToScreenPoint(redPen->transform().position()));
    TexturePaintScript* surface = painter->texturePaint.Get();
    auto across = [&](float v) {
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        auto at = [&](float u) {
            return scripted(Camera::main()->WorldToScreenPoint(
                surface->transform().TransformPoint({(0.5f - u) * size.x, 0, (0.5f - v) * size.z})));
        };
        return at(0.15f) + " " + at(0.85f);
    };
    const std::string pour1 = across(0.45f), pour2 = across(0.55f), pour3 = across(0.65f);
    // A fresh install for the run, then the preset: the game's own record, red nearly empty.
    Shutdown();
    fs::remove_all(data);
    Boot();
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.08f);
    SandFillLevelsSerializer::SharedSerializer()->Serializer().Serialize();
    Shutdown();
    if (keep) {
        fs::remove_all(run / "preset-data");
        fs::copy(data, run / "preset-data", fs::copy_options::recursive);
    }

    // The project's content with a store page, so the review request can come.
    const fs::path content = dir.Path() / "content";
    fs::create_directories(content);
    for (const auto& entry : fs::directory_iterator(ShellTest::RealContent()))
        if (entry.path().filename() != "settings.json")
            fs::create_directory_symlink(entry.path(), content / entry.path().filename());
    {
        std::ifstream in(fs::path(ShellTest::RealContent()) / "settings.json");
        nlohmann::json settings = nlohmann::json::parse(in);
        settings["storeReviewUrl"] = "https://store.tivolanti.example/review";
        std::ofstream(content / "settings.json") << settings.dump(2);
    }

    // The child: the start, the privacy question, Colour, the fruit album, the
    // apple; the red pen and a pour until it is dry; once the clip is over and
    // the popup gone, a short pour, then a long one until the pen is dry again;
    // "Not now" on the review request.
    const fs::path shots = run / "shots";
    std::ofstream script(run / "input.txt");
    script << "at 30 tap 1220 45\nat 200 tap 490 503\nat 260 tap 178 355\nat 400 tap 640 440\nat 560 tap 255 305\n"
           << "at 660 tap " << red << "\n"
           << "at 680 drag " << pour1 << " 90\n"
           << "at 1000 screenshot " << (shots / "clip.png").string() << "\n"
           << "at 1720 screenshot " << (shots / "back.png").string() << "\n"
           << "at 1750 drag " << pour2 << " 40\n"
           << "at 1800 drag " << pour3 << " 1500\n"
           << "at 3400 screenshot " << (shots / "review.png").string() << "\n"
           << "at 3420 tap 790 575\n"
           << "at 3520 screenshot " << (shots / "after.png").string() << "\n"
           << "at 3540 quit\n";
    script.close();
    const auto exe = fs::read_symlink("/proc/self/exe").parent_path() / "tivolanti";
    ASSERT_TRUE(fs::exists(exe));
    const fs::path out = run / "out.txt";
    const std::string command = "'" + exe.string() + "' --headless --frames 3600 --input-script '" +
                                (run / "input.txt").string() + "' --data-dir '" + data.string() + "' --content-dir '" +
                                content.string() + "' --cache-dir '" + (dir.Path() / "cache").string() +
                                "' --pictures-dir '" + (dir.Path() / "pictures").string() + "' --screenshot '" +
                                (shots / "last.png").string() + "' > '" + out.string() + "' 2>&1";
    const int code = std::system(command.c_str());
    std::stringstream log;
    log << std::ifstream(out).rdbuf();
    ASSERT_EQ(code, 0) << log.str();

    // What the run left in the preference store, read by the game's own code.
    Boot();
    PromoController* promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->CurrentEntryCounter(), 2) << "two drains, two popups\n" << log.str();
    EXPECT_GT(promo->ReviewDeniedDate().year, 2000) << "the review request was shown and refused";
    EXPECT_FALSE(promo->IsReviewGiven());

    // The pictures: the clip on the card, the drawing back, the review card.
    auto load = [&](const char* name) {
        auto bytes = File::ReadAllBytes((shots / name).string(), 64u << 20);
        std::optional<Image> image = bytes ? DecodeImage(*bytes) : std::nullopt;
        EXPECT_TRUE(image) << name;
        return image ? *image : Image{};
    };
    const Image clip = load("clip.png"), back = load("back.png"), review = load("review.png");
    ASSERT_EQ(clip.width, 1280);
    ASSERT_EQ(review.width, 1280);
    // The clip on the card over the dimmed drawing; the drawing alone; the review card.
    const int card[4] = {300, 170, 980, 560}, beside[4] = {150, 650, 200, 750};
    auto share = [&](const Image& image, const int* box, auto test) {
        return Share(image, box[0], box[1], box[2], box[3], test);
    };
    EXPECT_GT(share(clip, card, Warm), 0.3) << "the clip's picture shows";
    EXPECT_LT(share(review, card, Warm), 0.05);
    EXPECT_GT(share(review, card, White), 0.6) << "the review card shows";
    EXPECT_LT(share(back, card, White), 0.1) << "no card over the drawing";
    EXPECT_GT(share(clip, beside, Dark), 0.9) << "the drawing is dimmed under the popup";
    EXPECT_GT(share(review, beside, Dark), 0.9);
    EXPECT_LT(share(back, beside, Dark), 0.1);
}

}  // namespace
