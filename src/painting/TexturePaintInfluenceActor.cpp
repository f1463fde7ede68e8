/*
 * Fills in the brush's run-time fields at start, finds or creates the connector and registers the
 * brush there; a later priority change asks that connector for a new order.
 */
#include "painting/TexturePaintInfluenceActor.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

void TexturePaintInfluenceActor::Start() {
    // Needed for stamping: a surface skips a brush without a transform and asks for a re-sort.
    colorDetails.myTransform = &transform();
    colorDetails.lastFramePosition = transform().position();
    colorDetails.lastFrameTime = static_cast<float>(Time::time());
    TexturePaintConnector* connector = TexturePaintConnector::FindOrCreate();
    colorConnectorObject = connector ? &connector->sceneObject() : nullptr;
    if (!colorConnectorObject) {
        LogError(
            "TexturePaintInfluenceActor failed to find or create a TexturePaintConnector object.  Make sure the "
            "TexturePaintConnector script exists and can by found by the TexturePaintInfluenceActor.");
        return;
    }
    colorConnectorScript = connector;
    if (!colorConnectorScript) {
        LogError(
            "TexturePaintInfluenceActor failed to find or create a TexturePaintConnector script.  Make sure the "
            "TexturePaintConnector script exists and can by found by the TexturePaintInfluenceActor.");
        return;
    }
    // Passes the address of this component's own member, so later changes of colour or size reach
    // the surfaces without registering again.
    colorActorId = connector->AddInfluenceActor(&colorDetails);
}

void TexturePaintInfluenceActor::ChangeActorPriority(int value) {
    colorDetails.actorPriority =
        std::clamp(value, colorInfluenceClass::MinActorPriority, colorInfluenceClass::MaxActorPriority);
    // Before Start there is no connector; the stored value then counts in the sort that
    // registration requests.
    if (TexturePaintConnector* connector = colorConnectorScript.Get()) connector->SortActorArray();
}
