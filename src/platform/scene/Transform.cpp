/*
 * Computes local and world poses for scene nodes and lays out rectangles inside their parents.
 * World values are not stored: every query walks the parent chain again, so setters have nothing
 * to invalidate and the cost grows with depth. World setters convert to the parent's space and
 * store local values. A RectTransform joins in through LocalPositionValue, which derives x and y
 * from the parent's rectangle, so the same matrix code serves both kinds.
 */
#include "platform/scene/Transform.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace Platform {

Transform* Transform::parent() const {
    if (!HasOwner()) return nullptr;
    SceneObject* p = sceneObject().Parent();
    return p ? &p->transform() : nullptr;
}

// For a RectTransform x and y are derived, so the call solves for the anchored position instead.
// With a current local x of 30 and an anchored x of 10 the reference is 20; asking for 50 stores
// 30. Only z goes into localPosition_.
void Transform::SetLocalPosition(Vector3 p) {
    if (auto* rt = AsRect()) {
        // Keep the layout's reference point; move the anchored position.
        Vector3 reference = rt->LocalPositionValue() - Vector3(rt->anchoredPosition_, localPosition_.z);
        rt->anchoredPosition_ = Vector2(p) - Vector2(reference);
        localPosition_.z = p.z;
        return;
    }
    localPosition_ = p;
}

Vector3 Transform::localEulerAngles() const {
    // Inverse of EulerDegrees (Z, then X, then Y).
    glm::mat4 m = glm::mat4_cast(localRotation_);
    float x, y, z;
    glm::extractEulerAngleYXZ(m, y, x, z);
    // The extracted angles can be negative; a full turn is added to those, so -90 reads back as
    // 270 and may differ from the number that was set.
    auto wrap = [](float deg) { return deg < 0 ? deg + 360.0f : deg; };
    return {wrap(x * Mathf::Rad2Deg), wrap(y * Mathf::Rad2Deg), wrap(z * Mathf::Rad2Deg)};
}

void Transform::SetLocalEulerAngles(Vector3 degrees) { localRotation_ = EulerDegrees(degrees.x, degrees.y, degrees.z); }

Matrix4x4 Transform::LocalMatrix() const {
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), LocalPositionValue());
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 m = LocalMatrix();
    // Each parent multiplies from the left, so a point passes through the nearest matrix first and
    // the root's last.
    for (Transform* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::position() const { return Vector3(LocalToWorldMatrix()[3]); }

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    // Going through SetLocalPosition lets a RectTransform turn the result into an anchored
    // position.
    SetLocalPosition(p ? Vector3(p->WorldToLocalMatrix() * Vector4(world, 1)) : world);
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation_ * q;
    return q;
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = parent();
    // Undoes the parent's part of rotation(), which is parent times local, so that reading it back
    // yields the requested value.
    localRotation_ = p ? glm::inverse(p->rotation()) * world : world;
}

// A plain product per axis that ignores rotations, so the skew a rotated child gets under an
// unevenly scaled parent is not in it.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale_;
    return s;
}

Vector3 Transform::TransformPoint(Vector3 local) const { return Vector3(LocalToWorldMatrix() * Vector4(local, 1)); }

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1));
}

// Uses rotation alone: position and scale have no effect on the result.
Vector3 Transform::TransformDirection(Vector3 local) const { return rotation() * local; }

// ---- rect transform --------------------------------------------------------

Rect RectTransform::ParentRect() const {
    // rect() and ParentRect() call each other up the tree until a parent is absent or is a plain
    // Transform; there rootSize_ ends the recursion.
    if (Transform* p = parent())
        if (auto* prt = p->AsRect()) return prt->rect();
    // Centred on the origin: a root size of 800 by 600 starts at (-400, -300).
    return Rect(-rootSize_.x * 0.5f, -rootSize_.y * 0.5f, rootSize_.x, rootSize_.y);
}

Rect RectTransform::rect() const {
    Rect pr = ParentRect();
    // Equal anchors leave just the size delta. Anchors 0 and 1 in a parent 800 wide with a delta
    // of -20 give 780.
    Vector2 size = (anchorMax_ - anchorMin_) * Vector2(pr.width, pr.height) + sizeDelta_;
    return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

Vector3 RectTransform::LocalPositionValue() const {
    Transform* p = parent();
    auto* prt = p ? p->AsRect() : nullptr;
    // Without a parent rectangle there are no anchor points to measure from, so the anchored
    // position is the local position.
    if (!prt) return Vector3(anchoredPosition_, localPosition_.z);
    Rect pr = prt->rect();
    Vector2 min(pr.x, pr.y), size(pr.width, pr.height);
    Vector2 refMin = min + anchorMin_ * size;
    Vector2 refMax = min + anchorMax_ * size;
    // The pivot picks the point between the two anchors. For a parent spanning -100 to 100,
    // anchors 0.5 and 1 give 0 and 100; pivot 0.5 gives 50, and an anchored x of 10 ends at 60.
    Vector2 pos = refMin + (refMax - refMin) * pivot_ + anchoredPosition_;
    return Vector3(pos, localPosition_.z);
}

// The pivot may stay as it is: with no offset and no extra size the edges meet the parent's for
// any pivot.
void RectTransform::StretchToParent() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPosition_ = {0, 0};
}

void RectTransform::Place(Vector2 anchorAndPivot, Vector2 anchoredPosition, Vector2 size) {
    anchorMin_ = anchorMax_ = pivot_ = anchorAndPivot;
    anchoredPosition_ = anchoredPosition;
    sizeDelta_ = size;
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    Rect r = rect();
    Matrix4x4 m = LocalToWorldMatrix();
    corners[0] = Vector3(m * Vector4(r.x, r.y, 0, 1));
    corners[1] = Vector3(m * Vector4(r.x, r.yMax(), 0, 1));
    corners[2] = Vector3(m * Vector4(r.xMax(), r.yMax(), 0, 1));
    corners[3] = Vector3(m * Vector4(r.xMax(), r.y, 0, 1));
}

}  // namespace Platform
