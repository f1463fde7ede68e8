#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class Material;
class MeshRenderer;
class SceneObject;
class Texture;
}  // namespace Platform
class TexturePaintScript;

// The moving glitter of a sand surface, drawn over its display in tiles:
// each tile is its own quad with its own glitter material, so a change of
// one tile's glitter clock redraws only that tile, and a tile without sand
// is not drawn at all (its glitter would show nothing and still cost a
// redraw). The glitter maps, grain and tiling come from the sand display's
// material; the painting is bound once the surface has made it.
class SandGlitterOverlay : public Platform::Component {
public:
    // Tiles over a flat drawing of `width` x `height` in the parent's x-z plane
    // (texture coordinates along +x and +z, as the drawing's quads lie).
    static SandGlitterOverlay& Create(Platform::SceneObject* parent, TexturePaintScript& surface,
                                      const Platform::Material& sandMaterial, float width, float height, int columns,
                                      int rows, float heightAbove, int sortingOrder);

    const std::vector<Platform::Ref<Platform::MeshRenderer>>& Tiles() const { return tiles; }
    // Whether tile i shows sand (and so is drawn).
    bool TileHasSand(size_t i) const { return i < hasSand.size() && hasSand[i]; }

    // Scene values.
    Platform::Ref<TexturePaintScript> surface;
    std::vector<Platform::Ref<Platform::MeshRenderer>> tiles;
    int columns = 1, rows = 1;  // tiles[r * columns + c] covers column c, row r of the texture

protected:
    void LateUpdate() override;

private:
    // Looks for sand in `rect` (texels) of the tiles that have none yet; `all` looks everywhere again.
    void FindSand(const Platform::Texture& painting, Platform::RectInt rect, bool all);

    std::vector<bool> hasSand;
    Platform::Ref<Platform::Texture> seenPainting;
    uint64_t seenVersion = 0;
};
