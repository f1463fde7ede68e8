#pragma once
#include <vector>

#include "foundation/SceneObjectLink.h"
#include "platform/scene/Component.h"

namespace Mervanta::Utilities {

// Switches linked objects on or off, also objects that appear later: a
// search routine keeps resolving missing links and gives each found object
// the state applied last.
class SceneObjectActivator : public Platform::Component {
public:
    std::vector<SceneObjectLink>& Links() { return links; }
    bool DefaultLinkActivation() const { return defaultLinkActivation; }

    void ActivateObjects() { SetObjectsActive(&links, true); }
    void DeactivateObjects() { SetObjectsActive(&links, false); }
    void SetObjectsActive(bool active) { SetObjectsActive(&links, active); }
    void SetObjectsActive(std::vector<SceneObjectLink>* objectLinks, bool active);
    void SetObjectActive(SceneObjectLink* objectLink, bool active);
    void LinkSceneObjectFound(SceneObjectLink* link, Platform::SceneObject* foundSceneObject);
    bool LinksActive() const { return linksActive; }

    // Scene values.
    std::vector<SceneObjectLink> links;
    bool defaultLinkActivation = true;

protected:
    void Awake() override;
    void Start() override { SetObjectsActive(&links, defaultLinkActivation); }
    void OnDestroy() override;

private:
    Platform::Routine SearchLinks();
    bool linksActive = false;
};

}  // namespace Mervanta::Utilities
