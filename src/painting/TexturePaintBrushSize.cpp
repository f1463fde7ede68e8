/*
 * Copies the attribute's value into the neighbouring actor's brush, if there is one.
 */
#include "painting/TexturePaintBrushSize.h"

#include "painting/TexturePaintInfluenceActor.h"
#include "platform/scene/SceneObject.h"

void TexturePaintBrushSize::ApplySize() {
    if (auto* actor = GetComponent<TexturePaintInfluenceActor>()) actor->colorDetails.colorSize = size.Value();
}
