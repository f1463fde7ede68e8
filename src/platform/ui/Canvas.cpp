/*
 * Keeps the enabled canvases in a registry, fits root canvases to the screen, runs layout, and
 * walks each sorted canvas' tree to draw or hit-test its graphics. Walker carries alpha, clip and
 * raycast blocking down the tree, so drawing, recording and raycasting share one order and one set
 * of rules. For the screen, CollectDamage records what the graphics draw and compares it with the
 * previous collection; DrawClipped then replays that recording inside the given clips, so it has
 * to follow CollectDamage in the same frame. EnsureUIInstalled hooks both into the renderer, and
 * layout into the engine's render phase.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>

#include "platform/Engine.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/LayoutController.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScaledCopies.h"
#include "platform/ui/UISystem.h"

namespace Platform::UI {

namespace {
// Holds canvases from OnEnable to OnDisable. nextOrder starts at 1 because an order_ of 0 means
// that the canvas has no number yet. overlayAdded is never reset, so the overlay pass is added
// once per process.
struct CanvasRegistry {
    std::vector<Ref<Canvas>> canvases;
    uint64_t nextOrder = 1;
    bool overlayAdded = false;
};
CanvasRegistry& Registry() {
    static CanvasRegistry registry;
    return registry;
}

// Remembers which engine has the layout hook. The hook's lambda keeps the token alive, so an
// expired token means the hook is gone, even if a new engine happens to sit at the old one's
// address.
struct UIInstallation {
    Engine* engine = nullptr;
    std::weak_ptr<int> token;
};
UIInstallation& Installation() {
    static UIInstallation installation;
    return installation;
}

template <class T>
T* EnabledComponent(const SceneObject& o) {
    std::vector<T*> all;
    o.GetComponents(all);
    for (auto* c : all)
        if (c->Enabled()) return c;
    return nullptr;
}

// Alpha and clip from the objects above `o` (for canvases that start inside a tree).
void InheritedState(const SceneObject& o, float& alpha, std::optional<RectInt>& clip) {
    // Both steps start at the parent: the canvas object's own groups and masks are applied by
    // Walk, and would count twice here.
    alpha = o.Parent() ? CanvasGroup::EffectiveAlpha(*o.Parent()) : 1.0f;
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) {
        if (!EnabledComponent<RectMask2D>(*p) && !EnabledComponent<Mask>(*p)) continue;
        if (auto* rt = p->rectTransform())
            clip = Detail::Intersect(clip,
                                     Detail::ToPixelRect(Detail::ScreenBounds(rt->LocalToWorldMatrix(), rt->rect())));
    }
}

// What a component is to the walk, found once per dynamic type: the walk
// meets every component of the interface every frame, and a chain of
// failing dynamic casts per component was most of its time.
enum ComponentKind : uint8_t {
    KindCanvas = 1,
    KindGroup = 2,
    KindMask = 4,
    KindRectMask = 8,
    KindGraphic = 16,
    KindLayout = 32,
};
uint8_t KindOf(Component* c) {
    // Types are matched by the address of their type_info. A type met under a second address would
    // merely get a second entry with the same kinds.
    static std::vector<std::pair<const std::type_info*, uint8_t>> kinds;
    const std::type_info* type = &typeid(*c);
    for (auto& [t, k] : kinds)
        if (t == type) return k;
    uint8_t k = 0;
    if (dynamic_cast<Canvas*>(c)) k |= KindCanvas;
    if (dynamic_cast<CanvasGroup*>(c)) k |= KindGroup;
    if (dynamic_cast<Mask*>(c)) k |= KindMask;
    if (dynamic_cast<RectMask2D*>(c)) k |= KindRectMask;
    if (dynamic_cast<Graphic*>(c)) k |= KindGraphic;
    if (dynamic_cast<ILayoutController*>(c)) k |= KindLayout;
    kinds.emplace_back(type, k);
    return k;
}

// Goes depth first, an object before its children and children in index order, so later visits lie
// on top. The context is passed by value: what an object changes reaches its subtree but not its
// siblings.
struct Walker {
    // One list of components per depth of the tree, reused by every object at that depth.
    using Pool = std::vector<std::vector<Component*>>;

    // Visits the drawable graphics of a canvas tree in draw order.
    template <class Visit>
    static void Walk(SceneObject& o, const Matrix4x4& parentMatrix, UIDrawContext ctx, bool blocks, bool root,
                     Visit& visit, Pool& pool, size_t depth) {
        if (!o.ActiveSelf() || o.IsDestroyed()) return;
        if (pool.size() <= depth) pool.resize(depth + 1);
        // A deeper Walk may resize the pool and move its lists, which leaves this reference
        // dangling, so it must not be used after the recursion into the children.
        std::vector<Component*>& components = pool[depth];
        components.clear();
        o.GetComponents(components);
        Mask* mask = nullptr;
        bool rectMask = false;
        bool graphics = false;
        for (Component* c : components) {
            const uint8_t kind = KindOf(c);
            graphics |= (kind & KindGraphic) != 0;
            if (kind & KindCanvas) {
                // root marks the object where the walk started. Without that test an overriding
                // canvas would skip itself in its own turn.
                auto* canvas = static_cast<Canvas*>(c);
                // A nested canvas that sorts on its own draws in its own turn.
                if (!root && canvas->Enabled() && canvas->overrideSorting && !canvas->isRootCanvas()) return;
            } else if (kind & KindGroup) {
                // With an inherited alpha of 0.5 and an own alpha of 0.8 the result is 0.4, or 0.8
                // with ignoreParentGroups.
                auto* g = static_cast<CanvasGroup*>(c);
                if (!g->Enabled()) continue;
                if (g->ignoreParentGroups)
                    ctx.alpha = Mathf::Clamp01(g->alpha), blocks = g->blocksRaycasts;
                else
                    ctx.alpha *= Mathf::Clamp01(g->alpha), blocks = blocks && g->blocksRaycasts;
            } else if (kind & KindMask) {
                if (!mask && c->Enabled()) mask = static_cast<Mask*>(c);
            } else if (kind & KindRectMask) {
                rectMask |= c->Enabled();
            }
        }
        const Matrix4x4 m = parentMatrix * o.transform().LocalMatrix();
        // Graphics wait for this second pass so that groups and masks of the same object affect
        // them wherever they stand in the component list.
        for (Component* c : components) {
            if (!graphics) break;
            if (!(KindOf(c) & KindGraphic)) continue;
            auto* g = static_cast<Graphic*>(c);
            if (!g->Enabled()) continue;
            if (mask && !mask->showMaskGraphic) continue;
            visit(*g, ctx, m, blocks);
        }
        // The clip narrows only after the object's own graphics were visited, so a mask cuts its
        // children but not itself.
        if (mask || rectMask)
            if (auto* rt = o.rectTransform())
                ctx.clip = Detail::Intersect(ctx.clip, Detail::ToPixelRect(Detail::ScreenBounds(m, rt->rect())));
        for (size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), m, ctx, blocks, false, visit, pool, depth + 1);
    }

    template <class Visit>
    static void WalkCanvas(Canvas& canvas, UIDrawContext ctx, Visit& visit) {
        SceneObject& o = canvas.sceneObject();
        Matrix4x4 parent(1.0f);
        bool blocks = true;
        // A canvas inside a tree starts with its parent's world matrix and inherited state, as if
        // the walk had come down to it.
        if (o.Parent()) {
            parent = o.Parent()->transform().LocalToWorldMatrix();
            InheritedState(o, ctx.alpha, ctx.clip);
            blocks = CanvasGroup::EffectiveBlocksRaycasts(*o.Parent());
        }
        Pool pool;
        Walk(o, parent, ctx, blocks, true, visit, pool, 0);
    }
};

// Works from the top down, so a parent's controllers have run before those of its children. Lower
// LayoutPriority goes first, and the stable sort keeps component order among equals.
void LayoutTree(SceneObject& o) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    std::vector<ILayoutController*> controllers;
    for (auto& c : o.Components())
        if (KindOf(c.get()) & KindLayout)
            if (auto* lc = dynamic_cast<ILayoutController*>(c.get()); lc && c->Enabled()) controllers.push_back(lc);
    std::stable_sort(controllers.begin(), controllers.end(),
                     [](auto* a, auto* b) { return a->LayoutPriority() < b->LayoutPriority(); });
    for (auto* lc : controllers) lc->SetLayout();
    for (size_t i = 0; i < o.ChildCount(); ++i) LayoutTree(*o.Child(i));
}

}  // namespace

// Zero, negative and NaN scales become 1, since ApplyScreen divides by the stored value.
void Canvas::SetScaleFactor(float scale) { scaleFactor_ = scale > 0 ? scale : 1.0f; }

// Only enabled canvases above count, so disabling the outer canvas turns the inner one into a
// root.
bool Canvas::isRootCanvas() const {
    for (const SceneObject* p = sceneObject().Parent(); p; p = p->Parent())
        if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) return false;
    return true;
}

// Each match on the way up replaces the last, which leaves the topmost enabled canvas, or this one
// if none is above.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (const SceneObject* p = sceneObject().Parent(); p; p = p->Parent())
        if (auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) root = c;
    return root;
}

Vector2 Canvas::size() const {
    if (auto* rt = sceneObject().rectTransform()) {
        Rect r = rt->rect();
        return {r.width, r.height};
    }
    return {0, 0};
}

void Canvas::OnEnable() {
    Detail::EnsureUIInstalled();
    auto& reg = Registry();
    std::erase_if(reg.canvases, [&](const Ref<Canvas>& c) { return !c || c.Get() == this; });
    // The number is given once and survives disabling, so a canvas switched off and on returns to
    // its old place among equals.
    if (order_ == 0) order_ = reg.nextOrder++;
    reg.canvases.emplace_back(this);
}

void Canvas::OnDisable() {
    std::erase_if(Registry().canvases, [&](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

// Places a root canvas with its lower-left corner at the origin. The scaler has to run first
// because the size in units depends on its result: 1920x1080 pixels at scale 2 give 960x540 units,
// which the local scale of 2 turns back into pixels.
void Canvas::ApplyScreen(Vector2 screen) {
    if (!isRootCanvas()) return;
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
        SetScaleFactor(scaler->ScaleFor(screen));
    RectTransform* rt = sceneObject().rectTransform();
    if (!rt) return;
    const Vector2 units = screen / scaleFactor_;
    rt->SetRootSize(units);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({0, 0});
    rt->SetSizeDelta(units);
    rt->SetLocalRotation(Quaternion(1, 0, 0, 0));
    rt->SetLocalScale({scaleFactor_, scaleFactor_, 1});
}

std::vector<Canvas*> Canvas::SortedCanvases() {
    auto& reg = Registry();
    // Refs to destroyed canvases must go first, because the loop below uses Get() without a check.
    std::erase_if(reg.canvases, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> out;
    for (auto& ref : reg.canvases) {
        Canvas* c = ref.Get();
        if (!c->IsActiveAndEnabled()) continue;
        if (c->isRootCanvas() || c->overrideSorting) out.push_back(c);
    }
    // Among equal sortingOrder the canvas that was first enabled draws first, underneath the
    // others.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order_ < b->order_;
    });
    return out;
}

Vector2 Canvas::ScreenSize() {
    Vector2Int s = Renderer::ScreenSize();
    return Vector2(float(s.x), float(s.y));
}

void Canvas::ForceUpdateCanvases() { UpdateCanvases(ScreenSize()); }

void Canvas::UpdateCanvases(Vector2 screen) {
    for (Canvas* c : SortedCanvases()) {
        // Canvases inside a tree need no turn here: LayoutTree reaches them from their root.
        if (!c->isRootCanvas()) continue;
        c->ApplyScreen(screen);
        LayoutTree(c->sceneObject());
    }
}

void Canvas::DrawAll(RenderTexture& target) {
    if (!target.IsCreated() && !target.Create()) return;
    // The canvases stay laid out for this target's size until the next update.
    UpdateCanvases(Vector2(float(target.width()), float(target.height())));
    for (Canvas* c : SortedCanvases()) c->Draw(target);
    target.MarkModified();
}

void Canvas::Draw(RenderTexture& target) {
    if (!target.IsCreated()) return;
    UIDrawContext ctx;
    ctx.target.pixels = target.Pixels().data();
    ctx.target.width = target.width();
    ctx.target.height = target.height();
    ctx.target.stride = target.width();
    // The scale comes from the root because ApplyScreen sets it on root canvases only.
    ctx.canvasScale = rootCanvas()->scaleFactor();
    auto visit = [](Graphic& g, const UIDrawContext& c, const Matrix4x4& m, bool) {
        if (c.alpha > 0) g.Draw(c, m);
    };
    Walker::WalkCanvas(*this, ctx, visit);
}

namespace {
// What the graphics drew at the last collection; each graphic keeps where.
// `order` is the walk of that collection: the recorded graphics in draw order
// with their canvas' conditions, so the clipped draw of the same frame
// replays it instead of walking the tree again.
struct RecordedGraphic {
    Ref<Graphic> graphic;
    UIDrawContext context;  // without target (the screen's is set when drawing)
    Matrix4x4 localToScreen;
};
// State kept between collections. A graphic whose drawn_.collection equals `collection` drew
// something in the latest one; DrawClipped relies on that match.
struct UIFrameRecords {
    std::vector<DrawRecord> records;
    std::vector<RecordedGraphic> order;
    uint64_t collection = 0;
};
UIFrameRecords& LastRecords() {
    static UIFrameRecords records;
    return records;
}

UIDrawContext ContextFor(Canvas& canvas, RenderTexture& target) {
    UIDrawContext ctx;
    ctx.target.pixels = target.Pixels().data();
    ctx.target.width = target.width();
    ctx.target.height = target.height();
    ctx.target.stride = target.width();
    ctx.canvasScale = canvas.rootCanvas()->scaleFactor();
    return ctx;
}
}  // namespace

// Runs each visible graphic's Draw with a recorder and turns what it notes into a DrawRecord under
// the graphic's instance id. Graphics that are fully transparent or drew nothing leave no record.
// Layout is updated first, so the records hold final positions.
void Canvas::CollectDamage(DamageRegion& damage, const std::function<RectInt(const Texture*)>& pending) {
    RenderTexture& target = Renderer::ScreenTarget();
    if (!target.IsCreated() && !target.Create()) return;
    UpdateCanvases(Vector2(float(target.width()), float(target.height())));
    UIFrameRecords& last = LastRecords();
    const uint64_t collection = last.collection + 1;
    ScaledCopies::BeginFrame(collection);
    std::vector<DrawRecord> now;
    now.reserve(last.records.size());
    std::vector<RecordedGraphic> order;
    order.reserve(last.order.size());
    UIDrawRecorder recorder;
    for (Canvas* c : SortedCanvases()) {
        UIDrawContext ctx = ContextFor(*c, target);
        // Recording draws nothing: a graphic that wrote pixels past its context would show it.
        ctx.target = {};
        auto visit = [&](Graphic& g, const UIDrawContext& gc, const Matrix4x4& m, bool) {
            if (gc.alpha <= 0) return;
            // One recorder serves all graphics, so leftovers from the previous one would get into
            // this one's hash and bounds.
            recorder.hash = {};
            recorder.bounds = {};
            recorder.textures.clear();
            recorder.noted.clear();
            recorder.drew = false;
            UIDrawContext rc = gc;
            rc.recorder = &recorder;
            Detail::ActiveRecorder() = &recorder;
            g.Draw(rc, m);
            Detail::ActiveRecorder() = nullptr;
            if (!recorder.drew || recorder.bounds.Empty()) return;
            DrawRecord& r = now.emplace_back();
            r.key = g.InstanceId();
            r.hash = recorder.hash.value;
            r.bounds = recorder.bounds;
            r.textures = recorder.textures;
            g.drawn_.bounds = r.bounds;
            g.drawn_.collection = collection;
            RecordedGraphic& o = order.emplace_back(RecordedGraphic{Ref<Graphic>(&g), gc, m});
            // The recorder is a local of this function, so the context that is kept must not point
            // to it.
            o.context.recorder = nullptr;
        };
        Walker::WalkCanvas(*c, ctx, visit);
    }
    // Diff needs both the old and the new list, so it has to run before the moves below.
    Damage::Diff(last.records, now, damage, pending);
    last.records = std::move(now);
    last.order = std::move(order);
    last.collection = collection;
}

void Canvas::DrawClipped(RenderTexture& target, const std::vector<RectInt>& clips) {
    if (!target.IsCreated() || clips.empty()) return;
    const UIFrameRecords& last = LastRecords();
    const uint64_t collection = last.collection;
    if (&target == &Renderer::ScreenTarget()) {
        // The graphics recorded this frame, in the order they were met: nothing
        // moves between the collection and this draw, so a second walk of the
        // tree would only find them again. The clips are disjoint: every graphic
        // into each of them in turn keeps the draw order of every pixel.
        RasterTarget screen;
        screen.pixels = target.Pixels().data();
        screen.width = target.width();
        screen.height = target.height();
        screen.stride = target.width();
        for (const RecordedGraphic& o : last.order) {
            Graphic* g = o.graphic.Get();
            if (!g || g->drawn_.collection != collection) continue;
            for (const RectInt& clip : clips) {
                if (!Damage::Overlaps(g->drawn_.bounds, clip)) continue;
                UIDrawContext cc = o.context;
                cc.target = screen;
                // The graphic's own clip still holds: one spanning x 0 to 100 and a damage clip
                // from 80 to 150 leave 80 to 100.
                cc.clip = Detail::Intersect(o.context.clip, clip);
                g->Draw(cc, o.localToScreen);
            }
        }
        return;
    }
    // For a target other than the screen the tree is walked again, but graphics that drew nothing
    // in the last collection are still skipped.
    for (Canvas* c : SortedCanvases()) {
        UIDrawContext ctx = ContextFor(*c, target);
        // The clips are disjoint: every graphic into each of them in turn
        // keeps the draw order of every pixel.
        auto visit = [&](Graphic& g, const UIDrawContext& gc, const Matrix4x4& m, bool) {
            if (gc.alpha <= 0 || g.drawn_.collection != collection) return;
            for (const RectInt& clip : clips) {
                if (!Damage::Overlaps(g.drawn_.bounds, clip)) continue;
                UIDrawContext cc = gc;
                cc.clip = Detail::Intersect(gc.clip, clip);
                g.Draw(cc, m);
            }
        };
        Walker::WalkCanvas(*c, ctx, visit);
    }
}

// Returns the hits from front to back. depth counts the visited graphics across all canvases in
// draw order, before any test, so a larger depth lies on top.
std::vector<Detail::GraphicHit> Detail::RaycastGraphics(Vector2 p) {
    std::vector<GraphicHit> hits;
    int depth = 0;
    for (Canvas* canvas : Canvas::SortedCanvases()) {
        // Only a disabled raycaster takes a canvas out; one without any is still tested.
        if (auto* caster = canvas->GetComponent<GraphicRaycaster>(); caster && !caster->Enabled()) continue;
        UIDrawContext ctx;
        auto visit = [&](Graphic& g, const UIDrawContext& c, const Matrix4x4&, bool blocks) {
            ++depth;
            if (!blocks || !g.raycastTarget) return;
            if (c.clip) {
                const RectInt& r = *c.clip;
                // The upper edges are exclusive: with x 10 and xMax() 30, a p.x of 29.5 passes and
                // 30 does not.
                if (p.x < float(r.x) || p.y < float(r.y) || p.x >= float(r.xMax()) || p.y >= float(r.yMax())) return;
            }
            if (g.Raycast(p)) hits.push_back({&g, canvas->sortingOrder, depth});
        };
        Walker::WalkCanvas(*canvas, ctx, visit);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const GraphicHit& a, const GraphicHit& b) { return a.depth > b.depth; });
    return hits;
}

void Detail::EnsureUIInstalled() {
    Engine* engine = Engine::Current();
    auto& inst = Installation();
    // Without a current engine nothing is recorded, so the next canvas to be enabled tries again.
    if (!engine || (inst.engine == engine && !inst.token.expired())) return;
    auto token = std::make_shared<int>(0);
    inst.engine = engine;
    inst.token = token;
    if (!Registry().overlayAdded) {
        // The pass list outlives engines: one pass serves them all.
        Registry().overlayAdded = true;
        Renderer::AddOverlayPass(Renderer::TrackedOverlay{
            [](DamageRegion& damage, const std::function<RectInt(const Texture*)>& pending) {
                Canvas::CollectDamage(damage, pending);
            },
            [](RenderTexture& screen, const std::vector<RectInt>& clips) { Canvas::DrawClipped(screen, clips); }});
    }
    // Layout is settled once per frame before anything draws, so positions
    // read after a frame are those on screen.
    engine->AddHook(Engine::Phase::Render, [token] { Canvas::ForceUpdateCanvases(); });
}

}  // namespace Platform::UI
