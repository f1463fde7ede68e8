/*
 * Works out the group settings in force for an object by visiting its own groups and those above
 * it through ForGroups.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/Math.h"
#include "platform/scene/SceneObject.h"

namespace Platform::UI {

namespace {
template <class F>
void ForGroups(const SceneObject& object, F&& f) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        std::vector<CanvasGroup*> groups;
        o->GetComponents(groups);
        bool stop = false;
        for (auto* g : groups) {
            if (!g->IsActiveAndEnabled()) continue;
            f(*g);
            // The climb stops only after this object's other groups were visited, so
            // ignoreParentGroups shuts out the objects above but not groups beside it.
            stop |= g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float a = 1.0f;
    // Two groups at 0.5 give 0.25.
    ForGroups(object, [&](const CanvasGroup& g) { a *= Mathf::Clamp01(g.alpha); });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const SceneObject& object) {
    bool on = true;
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
    bool on = true;
    ForGroups(object, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

}  // namespace Platform::UI
