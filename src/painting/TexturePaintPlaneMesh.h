#pragma once

namespace Platform {
class Mesh;
}

// The flat mesh a paint surface lies on: a width x depth rectangle in the
// local XZ plane, facing +Y, whose texture coordinates fall from 1 to 0
// along +x and +z, as the surface's stamp mapping expects. Seen from above
// with the object turned 180 degrees about Y, the texture shows upright.
class TexturePaintPlaneMesh {
public:
    static Platform::Mesh* Create(float width = 10.0f, float depth = 10.0f);
};
