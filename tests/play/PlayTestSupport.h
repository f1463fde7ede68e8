#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/AlbumCoordinator.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/storage/File.h"
#include "play/PlayConfig.h"
#include "play/PlayMemory.h"
#include "scenes/PlayScenes.h"
#include "shell/ShellTestSupport.h"

namespace PlayTest {

// The shell's screens plus the mini-games, on the project's content, with a seeded random source.
class PlayFixture : public ShellTest::ShellFixture {
protected:
    PlayFixture() {
        Tivolanti::Play::SeedPlayRandom(1234);
        Tivolanti::Scenes::RegisterPlayScenes();
        if (std::getenv("PLAY_SHOTS")) Platform::Renderer::Install(*engine);
    }
    Tivolanti::Play::PlayConfig& Config() { return *Tivolanti::Play::PlayConfig::DefaultConfig(); }
    // Picks the first n tiles of the tile album.
    void Pick(size_t n) {
        auto& config = Config();
        const auto& tiles = config.TileDrawings();
        ASSERT_GE(tiles.size(), n);
        config.SelectedTileDrawings().clear();
        for (size_t i = 0; i < n; ++i) config.SelectedTileDrawings().emplace_back(tiles[i]);
    }
    bool Load(const std::string& scene) {
        Platform::SceneManager::LoadScene(scene);
        return RunUntilScene(scene, 2);
    }
    // Where the frame goes when PLAY_SHOTS names a folder (for looking at the screens).
    void Shot(const std::string& name) {
        const char* dir = std::getenv("PLAY_SHOTS");
        if (!dir) return;
        Platform::RenderTexture& screen = Platform::Renderer::ScreenTarget();
        if (!screen.IsCreated()) return;
        Platform::Image image;
        image.width = screen.width();
        image.height = screen.height();
        image.pixels.resize(size_t(image.width) * size_t(image.height));
        auto pixels = screen.Pixels();
        for (int y = 0; y < image.height; ++y)
            std::copy_n(pixels.begin() + long(size_t(image.height - 1 - y) * size_t(image.width)), image.width,
                        image.pixels.begin() + long(size_t(y) * size_t(image.width)));
        Platform::File::WriteAllBytes((std::filesystem::path(dir) / (name + ".png")).string(),
                                      Platform::EncodePng(image));
    }
    // Fingers down on every point in one frame, up in the next.
    void TapAll(const std::vector<Platform::Vector2>& points) {
        for (size_t i = 0; i < points.size(); ++i)
            Platform::InputSystem::InjectTouch(int(i), Platform::TouchPhase::Began, points[i]);
        engine->Step(1.0f / 60);
        for (size_t i = 0; i < points.size(); ++i)
            Platform::InputSystem::InjectTouch(int(i), Platform::TouchPhase::Ended, points[i]);
        engine->Step(1.0f / 60);
    }
};

}  // namespace PlayTest
