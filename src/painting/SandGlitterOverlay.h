#pragma once
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class Material;
class MeshRenderer;
class SceneObject;
}  // namespace Platform
class TexturePaintScript;

// The moving glitter of a sand surface, drawn over its display in tiles:
// each tile is its own quad with its own glitter material, so a change of
// one tile's glitter clock redraws only that tile. The glitter maps, grain
// and tiling come from the sand display's material; the painting is bound
// once the surface has made it.
class SandGlitterOverlay : public Platform::Component {
public:
    // Tiles over a flat drawing of `width` x `height` in the parent's x-z plane
    // (texture coordinates along +x and +z, as the drawing's quads lie).
    static SandGlitterOverlay& Create(Platform::SceneObject* parent, TexturePaintScript& surface,
                                      const Platform::Material& sandMaterial, float width, float height, int columns,
                                      int rows, float heightAbove, int sortingOrder);

    const std::vector<Platform::Ref<Platform::MeshRenderer>>& Tiles() const { return tiles; }

    // Scene values.
    Platform::Ref<TexturePaintScript> surface;
    std::vector<Platform::Ref<Platform::MeshRenderer>> tiles;

protected:
    void LateUpdate() override;
};
