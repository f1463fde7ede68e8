/*
 * Puts a randomly picked brush texture into the actor's brush.
 */
#include "painting/TexturePaintBrushRandomizer.h"

#include "painting/TexturePaintInfluenceActor.h"

void TexturePaintBrushRandomizer::RandomizeBrush() {
    TexturePaintInfluenceActor* target = actor.Get();
    if (!target || brushTextures.empty()) return;
    // Bounds are inclusive; the empty check keeps size() - 1 from wrapping.
    std::uniform_int_distribution<size_t> pick(0, brushTextures.size() - 1);
    target->colorDetails.colorMaskTexture = brushTextures[pick(random_)];
}
