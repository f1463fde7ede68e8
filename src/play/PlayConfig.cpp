/*
 * Supplies the memory game's settings: one shared configuration, the drawings for tiles and the
 * board that suits a number of tiles.
 */
#include "play/PlayConfig.h"

#include "catalogue/AlbumCoordinator.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"

namespace Tivolanti::Play {

const char* PlayConfig::DifficultyName(DifficultyCategory d) {
    switch (d) {
        case DifficultyCategory::Easy:
            return "Easy";
        case DifficultyCategory::Average:
            return "Average";
        case DifficultyCategory::Hard:
            return "Hard";
    }
    return "Easy";
}

PlayConfig* PlayConfig::DefaultConfig() {
    if (defaultConfig) return defaultConfig.Get();
    PlayConfig* found = Mervanta::Utilities::SingletonUtility::LoadSingleton<PlayConfig>(DefaultConfigTemplateName);
    // With no template to load, a persistent object with three built-in boards takes its place.
    if (!found) {
        Platform::SceneObject& o = Platform::SceneObject::Create(DefaultConfigTemplateName);
        Platform::DontDestroyOnLoad(o);
        found = &o.AddComponent<PlayConfig>();
        found->validBoardSetups = {
            {3, DifficultyCategory::Easy, 3}, {4, DifficultyCategory::Average, 4}, {6, DifficultyCategory::Hard, 4}};
    }
    defaultConfig = found;
    return found;
}

bool PlayConfig::DefaultConfigLoaded() { return static_cast<bool>(defaultConfig); }

void PlayConfig::OnDestroy() {
    // Only the shared instance clears the reference, so destroying another copy leaves it intact.
    if (defaultConfig.Get() == this) defaultConfig = nullptr;
}

const std::vector<Drawing*>& PlayConfig::TileDrawings() {
    // The album is read once; a missing album leaves an empty list that is kept as well.
    if (!tileDrawings) {
        tileDrawings.emplace();
        if (auto* album = Drawings::AlbumCoordinator::SharedAlbumCoordinator()->GetAlbum(tileDrawingsAlbumName))
            *tileDrawings = album->Drawings();
    }
    return *tileDrawings;
}

std::vector<Drawing*> PlayConfig::SelectedDrawings() const {
    std::vector<Drawing*> out;
    for (const auto& d : selectedTileDrawings)
        if (d) out.push_back(d.Get());
    return out;
}

std::optional<BoardSetup> PlayConfig::GetBoardSetup(int numberOfTiles, bool requireExact) const {
    // The first match wins, so inexact lookups need boards in ascending order: with the built-in
    // 3, 4 and 6, asking for 5 gives 6, and 7 gives none.
    for (const BoardSetup& s : validBoardSetups)
        if (requireExact ? s.numberOfTiles == numberOfTiles : s.numberOfTiles >= numberOfTiles) return s;
    return std::nullopt;
}

}  // namespace Tivolanti::Play
