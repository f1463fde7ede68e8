// The real program, headless, and two drained pens: the data folder is
// preset with the game's own fill-level record (the red pen nearly empty).
// In the first run a scripted child goes from the start to the apple and
// pours until the pen is dry: the packaged clip plays, and once the popup is
// gone the pen is full again. Preset again, the next run (started on the
// drawing screen) drains it once more and the review request comes, as the
// rotation left it; the child refuses. PROMO_E2E_DIR keeps the runs
// (scripts, output, screenshots and the preset data folder) for a look.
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
    const fs::path shots = run / "shots";
    fs::create_directories(shots);
    const fs::path data = dir.Path() / "data";

    // Where the red pen and the drawing are on the drawing screen at 1280 x 800
    // once its wheels are open (as the scripted child will find them): for the
    // apple, and for the drawing the screen opens when the program starts on it.
    Tivolanti::Scenes::RegisterDrawingScene();
    auto* albums = Tivolanti::Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    ASSERT_NE(albums, nullptr);
    StepSeconds(0.1f);
    // From the top-left, as the script takes them.
    auto scripted = [](Vector3 s) { return std::to_string(int(s.x)) + " " + std::to_string(int(800 - s.y)); };
    struct Places {
        std::string red, pour1, pour2;
    };
    auto measure = [&](::Drawing* drawing) {
        albums->SetCurrentDrawing(drawing);
        SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
        StepSeconds(1.6f);
        Places p;
        auto* painter = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingRootController>();
        SceneObject* redPen = SceneObject::Find("Red");
        EXPECT_TRUE(painter && painter->texturePaint && Camera::main() && redPen);
        if (!painter || !painter->texturePaint || !Camera::main() || !redPen) return p;
        p.red = scripted(Camera::main()->WorldToScreenPoint(redPen->transform().position()));
        TexturePaintScript* surface = painter->texturePaint.Get();
        auto across = [&](float v) {
            const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
            auto at = [&](float u) {
                return scripted(Camera::main()->WorldToScreenPoint(
                    surface->transform().TransformPoint({(0.5f - u) * size.x, 0, (0.5f - v) * size.z})));
            };
            return at(0.15f) + " " + at(0.85f);
        };
        p.pour1 = across(0.45f);
        p.pour2 = across(0.6f);
        return p;
    };
    ::Drawing* apple = nullptr;
    for (auto* album : albums->Albums())
        for (auto* drawing : album->Drawings())
            if (drawing->DrawingName() == "fruit_apple") apple = drawing;
    ASSERT_NE(apple, nullptr);
    const Places onApple = measure(apple), onFirst = measure(nullptr);
    ASSERT_FALSE(onApple.red.empty());
    ASSERT_FALSE(onFirst.red.empty());

    // A fresh install, then the preset: the game's own record, red nearly empty.
    Shutdown();
    fs::remove_all(data);
    auto preset = [&] {
        Boot();
        SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.08f);
        SandFillLevelsSerializer::SharedSerializer()->Serializer().Serialize();
        Shutdown();
    };
    preset();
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
    const auto exe = fs::read_symlink("/proc/self/exe").parent_path() / "tivolanti";
    ASSERT_TRUE(fs::exists(exe));
    // One run of the program on the data folder; its output when it fails.
    auto program = [&](const std::string& name, const std::string& lines, int frames, const std::string& scene) {
        std::ofstream(run / (name + ".txt")) << lines;
        const fs::path out = run / (name + "-out.txt");
        const std::string command = "'" + exe.string() + "' --headless --frames " + std::to_string(frames) + scene +
                                    " --input-script '" + (run / (name + ".txt")).string() + "' --data-dir '" +
                                    data.string() + "' --content-dir '" + content.string() + "' --cache-dir '" +
                                    (dir.Path() / "cache").string() + "' --pictures-dir '" +
                                    (dir.Path() / "pictures").string() + "' > '" + out.string() + "' 2>&1";
        const int code = std::system(command.c_str());
        std::stringstream log;
        log << std::ifstream(out).rdbuf();
        EXPECT_EQ(code, 0) << log.str();
        return log.str();
    };
    auto shot = [&](const char* name) { return " screenshot " + (shots / name).string() + "\n"; };

    // The first run, from the start: the privacy question, Colour, the fruit
    // album, the apple; the red pen and a pour until it is dry; the clip; once
    // the popup is gone, a short pour with the pen full again.
    const std::string first =
        program("first",
                "at 30 tap 1220 45\nat 200 tap 490 503\nat 260 tap 178 355\n"
                "at 400 tap 640 440\nat 560 tap 255 305\n"
                "at 660 tap " +
                    onApple.red + "\nat 680 drag " + onApple.pour1 + " 90\n" + "at 1000" + shot("clip.png") +
                    "at 1720" + shot("back.png") + "at 1750 drag " + onApple.pour2 + " 40\nat 1830 quit\n",
                1900, "");
    Boot();
    PromoController* promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->CurrentEntryCounter(), 1) << "one drain, one popup\n" << first;
    const float afterShortPour = SandFillLevelsSerializer::SharedSerializer()->FillLevel(Category::Red);
    EXPECT_GT(afterShortPour, 0.9f) << "the pen was full again";
    EXPECT_LT(afterShortPour, 1.0f) << "and poured";
    Shutdown();

    // Much later the red pen is nearly empty again; the next run starts on the
    // drawing screen, drains it and refuses the review request that comes now.
    preset();
    const std::string second =
        program("second",
                "at 100 tap " + onFirst.red + "\nat 120 drag " + onFirst.pour1 + " 90\n" + "at 400" +
                    shot("review.png") + "at 420 tap 790 575\nat 520" + shot("after.png") + "at 540 quit\n",
                600, std::string(" --scene ") + Tivolanti::Scenes::DrawingSceneName);
    Boot();
    promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->CurrentEntryCounter(), 2) << "the rotation went on from the last run\n" << second;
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
    ASSERT_EQ(back.width, 1280);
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
