#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

namespace Tivolanti::UI {

// The one scene change under way. While one is pending (its delay runs or
// its load has not completed) further requests are ignored, so a double tap
// cannot stack two loads.
class SceneChange {
public:
    static bool Pending();
    // Claims the change for `owner`; false (with a log line) when one is pending.
    static bool Begin(Platform::Component* owner, const std::string& sceneName);
    // The load was started: pending until it completes.
    static void Started(std::shared_ptr<Platform::SceneLoadOperation> operation);
    static void Cancel(Platform::Component* owner);
    // Checks a requested name: none or empty, or a scene the program does not
    // have, gives a log line and false.
    static bool IsLoadable(const std::optional<std::string>& sceneName, const std::string& requester);
};

}  // namespace Tivolanti::UI
