#pragma once
#include "platform/core/Object.h"
#include "platform/graphics/Mesh.h"
#include "platform/scene/Component.h"

namespace Platform {

// Hands a mesh to the MeshRenderer and MeshCollider of its object.
class MeshFilter : public Component {
public:
    Ref<Mesh> mesh;
};

}  // namespace Platform
