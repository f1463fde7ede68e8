/*
 * Hands the filler's target texture to the texture-stamp material of each listed surface as its
 * sticky mask, in a delayed call that Start schedules under the name registered in the
 * constructor.
 */
#include "painting/TexturePaintStickyMaskController.h"

#include "painting/TexturePaintScript.h"
#include "regions/ImageRegionFiller.h"

TexturePaintStickyMaskController::TexturePaintStickyMaskController() {
    RegisterMessage("SetupTexturePaint", &TexturePaintStickyMaskController::SetupTexturePaint);
}

void TexturePaintStickyMaskController::Start() { Invoke("SetupTexturePaint", SetupDelay); }

void TexturePaintStickyMaskController::SetupTexturePaint() {
    Platform::Texture2D* mask = filler ? filler->TargetTexture() : nullptr;
    // Without a mask nothing is wired: a cleared sticky mask would let sand stick everywhere.
    if (!mask) return;
    // Surfaces that are gone or have no material yet are skipped, and nothing here retries them.
    for (auto& script : texturePaintScripts)
        if (TexturePaintScript* surface = script.Get())
            if (Platform::Material* material = surface->impulseLocationTexMat.Get())
                material->SetTexture("stickyMask", mask);
}
