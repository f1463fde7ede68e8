/*
 * Casts rays at mesh and box colliders and compares each hit record with values worked out by
 * hand. The camera tests first turn screen points into rays, while the others build rays directly
 * in world space. No frame is stepped between a change and the next cast, so new transforms,
 * layers, meshes and enabled states must take effect at once.
 */
#include <gtest/gtest.h>

#include "platform/graphics/RenderFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"

using namespace Platform;
using namespace GraphicsTest;

namespace {

class RaycastTest : public RenderTest {
protected:
    // A 4 x 4 quad at the origin facing the camera, with a mesh collider.
    SceneObject& Surface(const std::string& name = "Surface") {
        SceneObject& o = MakeQuad(name, {0, 0, 0}, {4, 4}, MakeMaterial("Unlit/Texture"));
        // The collider gets no mesh of its own here, so it uses the one in the quad's MeshFilter.
        o.AddComponent<MeshCollider>();
        return o;
    }
};

// For a miss, uv and triangle are placeholders; the loop goes on to the next case before reading
// them.
struct ScreenCase {
    Vector2 screen;
    bool hit;
    Vector2 uv;
    int triangle;
};

// Orthographic, 10 pixels per unit: the quad covers pixels 30..70. Its first
// triangle is below the diagonal from the upper left to the lower right.
TEST_F(RaycastTest, ScreenPointsHitTheRightTriangleAndTextureCoordinate) {
    Camera& cam = MakeCamera(Target(100, 100), true);
    SceneObject& surface = Surface();
    // The expected coordinate is (pixel - 30) / 40, so pixel 62 gives 0.8. Points with u + v below
    // 1 lie in triangle 0: 0.025 + 0.75 does, 0.975 + 0.25 does not.
    const ScreenCase cases[] = {
        {{45, 45}, true, {0.375f, 0.375f}, 0},
        {{62, 58}, true, {0.8f, 0.7f}, 1},
        {{31, 60}, true, {0.025f, 0.75f}, 0},
        {{69, 40}, true, {0.975f, 0.25f}, 1},
        {{30.5f, 30.5f}, true, {0.0125f, 0.0125f}, 0},
        {{75, 50}, false, {}, -1},
        {{50, 71}, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "," << c.screen.y);
        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(cam.ScreenPointToRay(c.screen), hit), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(hit.collider, surface.GetComponent<MeshCollider>());
        EXPECT_EQ(hit.triangleIndex, c.triangle);
        EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-5);
        EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-5);
        // The ray starts on the near plane, not at the camera, which stands 10 units from the
        // quad.
        EXPECT_NEAR(hit.distance, 10 - cam.nearClipPlane, 1e-4);
        EXPECT_NEAR(hit.point.z, 0, 1e-5);
        EXPECT_NEAR(hit.normal.z, -1, 1e-5) << "facing the ray";
        const Vector3 b = hit.barycentricCoordinate;
        EXPECT_NEAR(b.x + b.y + b.z, 1, 1e-5);
    }
}

// Perspective camera, plane tilted and moved: cast through the screen image
// of known points of the plane and get those points' UVs back.
TEST_F(RaycastTest, PerspectiveRaysThroughATiltedPlane) {
    Camera& cam = MakeCamera(Target(200, 100), false);
    cam.fieldOfView = 60;
    SceneObject& plane = Surface("Plane");
    plane.transform().SetPosition({0.5f, -0.25f, 2});
    plane.transform().SetLocalRotation(EulerDegrees(70, 10, 0));
    plane.transform().SetLocalScale({2, 1, 1});
    for (Vector2 local : {Vector2(0, 0), Vector2(1, 1.5f), Vector2(-1.9f, -1.2f), Vector2(1.7f, -1.8f)}) {
        SCOPED_TRACE(::testing::Message() << local.x << "," << local.y);
        // The local points are taken before the object's scale, within the mesh's range of -2 to
        // 2. The stretch along x therefore leaves the texture coordinate at (local + 2) / 4: local
        // (1, 1.5) gives (0.75, 0.875).
        const Vector3 world = plane.transform().TransformPoint({local, 0});
        const Vector3 screen = cam.WorldToScreenPoint(world);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(cam.ScreenPointToRay(screen), hit));
        EXPECT_NEAR(hit.textureCoord.x, (local.x + 2) / 4, 1e-4);
        EXPECT_NEAR(hit.textureCoord.y, (local.y + 2) / 4, 1e-4);
        EXPECT_NEAR(glm::length(hit.point - world), 0, 1e-3);
        // Distance counts from the ray's own origin, so that is used here and not the camera
        // position.
        EXPECT_NEAR(hit.distance, glm::length(world - cam.ScreenPointToRay(screen).origin), 1e-3);
    }
}

TEST_F(RaycastTest, NearestColliderWinsAndBlocksTheSurface) {
    Surface();
    SceneObject& blocker = SceneObject::Create("Blocker");
    blocker.transform().SetPosition({1, 0, -3});
    auto& box = blocker.AddComponent<BoxCollider>();
    // With a depth of 2 around z = -3 the front face is at z = -4, 6 units from the ray's start.
    // The quad behind it is at 10.
    box.size = {1, 1, 2};
    const Ray ray({1, 0, -10}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_NEAR(hit.distance, 6, 1e-5);
    EXPECT_NEAR(glm::length(hit.normal - Vector3(0, 0, -1)), 0, 1e-5);
    EXPECT_EQ(hit.triangleIndex, -1);

    // The checks below rely on the hits being ordered from near to far.
    const auto all = Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, &box);
    EXPECT_NEAR(all[1].distance, 10, 1e-5);

    EXPECT_FALSE(Physics::Raycast(ray, hit, 5.5f)) << "beyond maxDistance";
    blocker.SetLayer(4);
    // The mask has one bit per layer. Clearing bit 4 lets the ray pass the blocker and reach the
    // quad.
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, ~(1 << 4)));
    EXPECT_NE(hit.collider, &box) << "its layer is masked out";
    blocker.SetLayer(2);
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NE(hit.collider, &box) << "Ignore Raycast is not in the default mask";
}

TEST_F(RaycastTest, DisabledInactiveAndMeshlessCollidersAreNotHit) {
    SceneObject& s = Surface();
    const Ray ray({0.5f, 0.5f, -5}, {0, 0, 1});
    EXPECT_TRUE(Physics::Raycast(ray));
    s.GetComponent<MeshCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(ray));
    // Each cause is undone before the next is tried, so every miss has a single reason.
    s.GetComponent<MeshCollider>()->SetEnabled(true);
    s.SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray));
    s.SetActive(true);
    s.GetComponent<MeshFilter>()->mesh = nullptr;
    EXPECT_FALSE(Physics::Raycast(ray));
    // Its own mesh, when given, is used instead of the filter's.
    s.GetComponent<MeshCollider>()->sharedMesh = Mesh::Quad(2, 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-5);
}

TEST_F(RaycastTest, ScaledRotatedBoxReportsWorldDistances) {
    SceneObject& o = SceneObject::Create("Box");
    o.transform().SetPosition({0, 0, 5});
    o.transform().SetLocalScale({2, 2, 4});
    o.transform().SetLocalRotation(EulerDegrees(0, 90, 0));  // local z lies along world x
    auto& box = o.AddComponent<BoxCollider>();
    RaycastHit hit;
    // World extent: x +-2 (local z x 4 / 2), z 5 +- 1.
    ASSERT_TRUE(Physics::Raycast(Ray({-10, 0, 5}, {1, 0, 0}), hit));
    // From x = -10 to the face at x = -2. A length left in the box's local space would be shorter
    // by the scale of 4 and read 2.
    EXPECT_NEAR(hit.distance, 8, 1e-4);
    EXPECT_NEAR(glm::length(hit.normal - Vector3(-1, 0, 0)), 0, 1e-4);
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    // The box lies behind this ray, and a hit at negative distance does not count.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1})));
    EXPECT_NEAR(box.bounds().size().x, 4, 1e-4);
}

}  // namespace
