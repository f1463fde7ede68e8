#pragma once
#include "painting/TexturePaintConnector.h"
#include "painting/colorInfluenceClass.h"
#include "platform/scene/Component.h"

// A brush in the scene: carries a colour, a size and a brush texture, and
// registers its brush with the paint registry when it starts. Deactivating
// it does not unregister it; whether it paints depends on when the surfaces
// update.
class TexturePaintInfluenceActor : public Platform::Component {
public:
    // Authoring flags without effect at run time.
    bool useGPUfeatures = true;
    bool showGizmos = true;
    bool colorFoldout = true;

    colorInfluenceClass colorDetails;
    Platform::Ref<Platform::SceneObject> colorConnectorObject;
    Platform::Ref<TexturePaintConnector> colorConnectorScript;
    int colorActorId = 0;
    bool tempAddColor = false;
    bool hasBeenDisabled = false;

    // Clamped to 1 ... 5; asks the registry for a re-sort.
    void ChangeActorPriority(int value);

protected:
    void Start() override;
};
