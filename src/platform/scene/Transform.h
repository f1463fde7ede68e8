#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace Platform {

class RectTransform;

// Position, rotation and scale relative to the parent object.
class Transform : public Component {
public:
    // This transform as a RectTransform, null when it is a plain one. Layout
    // asks this of every parent on every rectangle it computes, so it is a
    // virtual call rather than a dynamic_cast.
    virtual RectTransform* AsRect() { return nullptr; }
    virtual const RectTransform* AsRect() const { return nullptr; }

    Vector3 localPosition() const { return LocalPositionValue(); }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q; }
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(Vector3 degrees);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 lossyScale() const;

    Matrix4x4 LocalMatrix() const;
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;

    Transform* parent() const;
    Vector3 right() const { return TransformDirection({1, 0, 0}); }
    Vector3 up() const { return TransformDirection({0, 1, 0}); }
    Vector3 forward() const { return TransformDirection({0, 0, 1}); }

protected:
    virtual Vector3 LocalPositionValue() const { return localPosition_; }
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
};

// A rectangle laid out inside the parent's rectangle by anchors (fractions of
// the parent), a pivot (fraction of itself), an anchored position (pivot
// offset from the anchor point) and a size delta (size beyond the anchors).
class RectTransform : public Transform {
public:
    RectTransform* AsRect() override { return this; }
    const RectTransform* AsRect() const override { return this; }

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    void SetAnchors(Vector2 min, Vector2 max) { anchorMin_ = min, anchorMax_ = max; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    float anchoredZ() const { return localPosition_.z; }

    // Stretch to fill the parent exactly.
    void StretchToParent();
    // Fixed size, anchored and pivoted at the same fraction of the parent.
    void Place(Vector2 anchorAndPivot, Vector2 anchoredPosition, Vector2 size);

    // Rectangle in local space around the pivot.
    Rect rect() const;
    // Size of the parent rectangle (the root size for a top object).
    Rect ParentRect() const;
    // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 corners[4]) const;

    // Size used for a root RectTransform (a canvas sets it to the screen).
    void SetRootSize(Vector2 size) { rootSize_ = size; }

protected:
    Vector3 LocalPositionValue() const override;

private:
    friend class Transform;
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
    Vector2 rootSize_{0, 0};
};

}  // namespace Platform
