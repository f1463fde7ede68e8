#pragma once
// Tween-internal: finds the component a colour or alpha tween writes.
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace Mervanta::Utilities::Deprecated::Tweens::Detail {

// The first of image, raw image, text on the object (in that order of kinds).
inline Platform::UI::Graphic* FindGraphic(const Platform::SceneObject& o, bool rawImage) {
    if (auto* g = o.GetComponent<Platform::UI::Image>()) return g;
    if (rawImage)
        if (auto* g = o.GetComponent<Platform::UI::RawImage>()) return g;
    return nullptr;
}

inline Platform::Material* RendererMaterial(const Platform::SceneObject& o) {
    auto* r = o.GetComponent<Platform::MeshRenderer>();
    return r ? r->material() : nullptr;
}

}  // namespace Mervanta::Utilities::Deprecated::Tweens::Detail
