#pragma once

namespace Tivolanti::Scenes {

inline constexpr const char* AlbumSelectionSceneName = "AlbumSelection";
inline constexpr const char* DrawingSelectionSceneName = "DrawingSelection";
inline constexpr const char* AlbumEntryTemplateName = "AlbumSelection/AlbumEntry";
inline constexpr const char* DrawingEntriesPageTemplateName = "DrawingSelection/Page";

// The strip of albums (the child's own first).
void RegisterAlbumSelectionScene();
// The pages of drawings of the current album.
void RegisterDrawingSelectionScene();

}  // namespace Tivolanti::Scenes
