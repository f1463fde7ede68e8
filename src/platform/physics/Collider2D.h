#pragma once
#include <string_view>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform {

class Rigidbody2D;

// A 2D shape in the XY plane of the world. Once per frame, after Update,
// every pair of overlapping colliders of which at least one is a trigger
// sends "OnTriggerEnter2D" (when the overlap begins), "OnTriggerStay2D" (on
// later frames) and "OnTriggerExit2D" (when it ends) to the components of
// both objects, with the other collider (Collider2D*) as argument. No
// Rigidbody2D is needed for that; colliders of one object never meet. A
// pair that ends because one side was destroyed sends no exit.
class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger = false;
    Vector2 offset{0, 0};  // centre in the object's local space

    // The shape in world space: a circle, or a box rotated about Z.
    struct WorldShape {
        bool circle = false;
        Vector2 center{0, 0};
        float radius = 0;                  // circle
        Vector2 halfSize{0, 0};            // box
        Vector2 axisX{1, 0}, axisY{0, 1};  // box axes (unit)
    };
    virtual WorldShape Shape() const = 0;

    bool OverlapPoint(Vector2 point) const;
    // Whether the two shapes overlap now.
    bool Overlaps(const Collider2D& other) const;
    Rigidbody2D* attachedRigidbody() const;
    bool CompareTag(std::string_view tag) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Platform
