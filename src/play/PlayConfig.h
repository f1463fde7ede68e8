#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalogue/Drawing.h"
#include "platform/scene/Component.h"

namespace Tivolanti::Play {

// What the two memory screens share for the whole run: the pickable tiles,
// the picked ones (never written to disk) and the board sizes.
class PlayConfig : public Platform::Component {
public:
    enum class DifficultyCategory : int32_t { Easy = 0, Average = 1, Hard = 2 };
    static const char* DifficultyName(DifficultyCategory d);

    struct BoardSetup {
        int32_t numberOfTiles = 0;
        DifficultyCategory difficulty = DifficultyCategory::Easy;
        int32_t numberOfColumns = 1;
        int32_t NumberOfTiles() const { return numberOfTiles; }
        DifficultyCategory Difficulty() const { return difficulty; }
        int32_t NumberOfColumns() const { return numberOfColumns; }
    };

    static inline const std::string DefaultConfigTemplateName = "PlayConfig";
    // An existing "PlayConfig" object or template, else a persistent one with the default settings.
    static PlayConfig* DefaultConfig();
    static bool DefaultConfigLoaded();

    const std::string& TileDrawingsAlbumName() const { return tileDrawingsAlbumName; }
    // Loaded once from the album coordinator; empty without the album.
    const std::vector<Drawing*>& TileDrawings();
    std::vector<Platform::Ref<Drawing>>& SelectedTileDrawings() { return selectedTileDrawings; }
    // The picked drawings that still exist, in pick order.
    std::vector<Drawing*> SelectedDrawings() const;
    const std::vector<BoardSetup>& ValidBoardSetups() const { return validBoardSetups; }
    std::optional<BoardSetup> GetBoardSetup(int numberOfTiles, bool requireExact) const;

    // Scene values.
    std::string tileDrawingsAlbumName = "Memory Tiles";
    std::vector<BoardSetup> validBoardSetups;

protected:
    void OnDestroy() override;

private:
    static inline Platform::Ref<PlayConfig> defaultConfig;
    std::optional<std::vector<Drawing*>> tileDrawings;
    std::vector<Platform::Ref<Drawing>> selectedTileDrawings;
};

using BoardSetup = PlayConfig::BoardSetup;
using DifficultyCategory = PlayConfig::DifficultyCategory;

}  // namespace Tivolanti::Play
