/*
 * Finds the linked scene objects over time and gives them one shared active state. Awake
 * subscribes to the links and starts the polling routine; resolving a link there raises its found
 * event, whose handler applies linksActive.
 */
#include "foundation/SceneObjectActivator.h"

namespace Mervanta::Utilities {

void SceneObjectActivator::Awake() {
    for (auto& link : links) link.SceneObjectFound.Add(this, &SceneObjectActivator::LinkSceneObjectFound);
    StartRoutine(SearchLinks());
}

void SceneObjectActivator::OnDestroy() {
    for (auto& link : links) link.SceneObjectFound.Remove(this, &SceneObjectActivator::LinkSceneObjectFound);
}

Platform::Routine SceneObjectActivator::SearchLinks() {
    for (;;) {
        bool missing = false;
        for (size_t i = 0; i < links.size(); ++i) {
            SceneObjectLink& link = links[i];
            // The call itself does the lookup and raises the event. With three links missing, a
            // pass waits 3 * 0.25 + 0.5 = 1.25 seconds.
            if (!link.LinkedSceneObject()) {
                missing = true;
                co_await Platform::Seconds{0.25};
            }
        }
        co_await Platform::Seconds{missing ? 0.5 : 2.0};
    }
}

void SceneObjectActivator::SetObjectsActive(std::vector<SceneObjectLink>* objectLinks, bool active) {
    if (!objectLinks) return;
    // Stored before the loop, because resolving a link below can run the found handler, which
    // reads it.
    linksActive = active;
    for (auto& link : *objectLinks) SetObjectActive(&link, active);
}

void SceneObjectActivator::SetObjectActive(SceneObjectLink* objectLink, bool active) {
    if (!objectLink) return;
    if (auto* o = objectLink->LinkedSceneObject()) o->SetActive(active);
}

void SceneObjectActivator::LinkSceneObjectFound(SceneObjectLink* link, Platform::SceneObject* foundSceneObject) {
    // Links are matched by address, so an equal copy elsewhere is ignored.
    for (auto& own : links)
        if (&own == link) {
            if (foundSceneObject) foundSceneObject->SetActive(linksActive);
            return;
        }
}

}  // namespace Mervanta::Utilities
