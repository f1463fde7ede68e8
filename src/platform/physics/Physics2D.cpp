/*
 * Steps the 2D bodies and turns trigger overlaps into messages by comparing the pairs found now
 * with those kept from the step before. That memory, and the engine the frame hook was added to,
 * sit in one static state that is reset when a new engine is met. Point queries read the collider
 * registry directly and need no step.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/Engine.h"
#include "platform/core/Assets.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsRegistry.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/scene/SceneObject.h"

namespace Platform {

namespace {

// Lives in the asset registry, which the engine empties when it shuts down.
class InstallMarker : public Object {};

// The key holds both instance ids, smaller first, so a pair matches itself across steps even if
// the colliders were enabled in another order since.
struct Contact {
    std::pair<uint64_t, uint64_t> key;
    Ref<Collider2D> a, b;
};

struct WorldState {
    const Engine* engine = nullptr;
    Ref<Object> marker;
    std::vector<Contact> contacts;  // overlapping trigger pairs of the last step
};
WorldState& World() {
    static WorldState s;
    return s;
}

bool OnLayer(const Collider2D& c, int mask) {
    const int layer = c.sceneObject().Layer();
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

void Send(const Ref<Collider2D>& to, const char* message, const Ref<Collider2D>& other) {
    Collider2D* receiver = to.Get();
    Collider2D* arg = other.Get();
    // sceneObject() dereferences the owner unchecked, so a collider without one has to stop here.
    if (!receiver || !arg || !receiver->HasOwner()) return;
    receiver->sceneObject().SendMessage(message, MessageArg(arg));
}

}  // namespace

void Physics2D::EnsureInstalled() {
    auto& w = World();
    Engine* engine = Engine::Current();
    // The pointer alone is not enough: a later engine could be created at the same address. The
    // marker is gone by then, so the hook is added again.
    if (!engine || (w.engine == engine && w.marker)) return;
    Object* marker = AssetRegistry::Create<InstallMarker>();
    AssetRegistry::SetPinned(marker, true);
    w.marker = marker;
    w.engine = engine;
    w.contacts.clear();
    engine->AddHook(Engine::Phase::EndOfFrame, [] { Simulate(Time::deltaTime()); });
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    auto& list = Detail::EnabledColliders2D();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->IsActiveAndEnabled() && OnLayer(**it, layerMask) && (*it)->OverlapPoint(point)) return *it;
    return nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    std::vector<Collider2D*> out;
    auto& list = Detail::EnabledColliders2D();
    // Same order as OverlapPoint, so the first element is the collider that call would return.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->IsActiveAndEnabled() && OnLayer(**it, layerMask) && (*it)->OverlapPoint(point)) out.push_back(*it);
    return out;
}

void Physics2D::Simulate(float seconds) {
    // Holds Refs in a copy, so a change to the registry while bodies move cannot break the loop.
    std::vector<Ref<Rigidbody2D>> bodies(Detail::EnabledRigidbodies2D().begin(), Detail::EnabledRigidbodies2D().end());
    for (auto& b : bodies)
        if (Rigidbody2D* body = b.Get(); body && body->IsActiveAndEnabled()) body->Integrate(seconds);

    std::vector<Collider2D*> colliders;
    for (Collider2D* c : Detail::EnabledColliders2D())
        if (c->IsActiveAndEnabled()) colliders.push_back(c);

    std::vector<Contact> now;
    // Starting j after i visits each pair once and never a collider with itself: 4 colliders give
    // 6 pairs. The cheap rejections come before the shape test.
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t j = i + 1; j < colliders.size(); ++j) {
            Collider2D* a = colliders[i];
            Collider2D* b = colliders[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (&a->sceneObject() == &b->sceneObject()) continue;
            if (!a->Overlaps(*b)) continue;
            const uint64_t ia = a->InstanceId(), ib = b->InstanceId();
            now.push_back({{std::min(ia, ib), std::max(ia, ib)}, a, b});
        }

    auto& w = World();
    std::set<std::pair<uint64_t, uint64_t>> before, after;
    for (auto& c : w.contacts) before.insert(c.key);
    for (auto& c : now) after.insert(c.key);
    std::vector<Contact> previous = std::move(w.contacts);
    // Stored before any message goes out, and the loops below walk local lists, so a handler that
    // triggers another step cannot disturb them.
    w.contacts = now;

    // Handlers may move, disable or destroy objects; each send checks its Refs.
    for (auto& c : now) {
        // A pair overlapping in steps 1 and 2 but not in 3 gets Enter, Stay, then Exit.
        const char* message = before.count(c.key) ? "OnTriggerStay2D" : "OnTriggerEnter2D";
        Send(c.a, message, c.b);
        Send(c.b, message, c.a);
    }
    // A collider that was merely disabled is missing from now as well, so its pairs end here.
    for (auto& c : previous) {
        if (after.count(c.key)) continue;
        Send(c.a, "OnTriggerExit2D", c.b);
        Send(c.b, "OnTriggerExit2D", c.a);
    }
}

}  // namespace Platform
