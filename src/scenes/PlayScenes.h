#pragma once
#include "platform/scene/SceneObject.h"

namespace Tivolanti::UI {
class MemoryTile;
}

namespace Tivolanti::Scenes {

inline constexpr const char* PlaySceneName = "Play";
inline constexpr const char* PlayMemorySceneName = "PlayMemory";
inline constexpr const char* ChallengeSceneName = "Challenge";
// Cards on the largest memory board.
inline constexpr int MemoryBoardSlots = 12;

void RegisterPlayMemoryScene();
void RegisterPlayScene();
void RegisterChallengeScene();
// The memory scenes and the challenge.
void RegisterPlayScenes();

// A card slot: a pressable tile with one card that flips between its back and the picture.
UI::MemoryTile& MemoryCard(Platform::SceneObject& parent, const std::string& name, Platform::Vector2 size);

}  // namespace Tivolanti::Scenes
