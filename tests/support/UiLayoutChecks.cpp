/*
 * Finds UI controls in the loaded scenes and reports those whose visible part reaches beyond the
 * screen. A control's rectangle comes from its world corners and is then cut by each clipping
 * ancestor, so content scrolled out of view is not reported. Objects are named by their full path
 * from the root, which serves both the search in FindUI and the text of a failed check.
 */
#include "support/UiLayoutChecks.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/graphics/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Toggle.h"

using namespace Platform;

namespace TestSupport {

namespace {

bool Clips(const SceneObject& o) {
    auto* rect = o.GetComponent<UI::RectMask2D>();
    auto* mask = o.GetComponent<UI::Mask>();
    // A mask component that is disabled does not clip, so its presence alone is not enough.
    return (rect && rect->Enabled()) || (mask && mask->Enabled());
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give a size of zero and not a negative one: x 0..100 against
    // 150..200 starts at 150 with width max(0, 100 - 150) = 0.
    return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

template <class T>
void Collect(std::vector<const SceneObject*>& out) {
    for (T* c : SceneObject::FindObjectsOfType<T>())
        if (c->IsActiveAndEnabled()) out.push_back(&c->sceneObject());
}

std::vector<const SceneObject*> Controls() {
    std::vector<const SceneObject*> out;
    Collect<UI::Button>(out);
    Collect<UI::Toggle>(out);
    // An object with both a Button and a Toggle is collected twice. Sorting brings the equal
    // pointers together so that unique can drop one. The resulting order is by address and says
    // nothing about the hierarchy.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

Rect ScreenRectOf(const SceneObject& object) {
    const RectTransform* rt = object.rectTransform();
    if (!rt) return Rect(0, 0, 0, 0);
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // The limits start at the opposite extremes so that the first corner replaces them. Taking the
    // minimum and maximum of all four gives an upright bounding box even for a rotated or mirrored
    // widget.
    Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vector3& c : corners) {
        lo = glm::min(lo, Vector2(c));
        hi = glm::max(hi, Vector2(c));
    }
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

Vector2 ScreenCentreOf(const SceneObject& object) {
    const Rect r = ScreenRectOf(object);
    return {r.x + r.width / 2, r.y + r.height / 2};
}

Rect VisibleScreenRectOf(const SceneObject& object) {
    Rect r = ScreenRectOf(object);
    for (const SceneObject* p = object.Parent(); p; p = p->Parent())
        if (Clips(*p) && p->rectTransform()) r = Intersect(r, ScreenRectOf(*p));
    return r;
}

std::string PathOf(const SceneObject& object) {
    std::string path = object.Name();
    for (const SceneObject* p = object.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

namespace {
SceneObject* FindUIUnder(SceneObject& o, std::string_view path) {
    // Returning here skips the whole subtree, so a child of an inactive object is not found even
    // if it is active itself.
    if (!o.ActiveSelf() || o.IsDestroyed()) return nullptr;
    if (o.rectTransform()) {
        const std::string full = PathOf(o);
        // The path must match the end of the full path at a name boundary. "Card/Deny" fits
        // "Bar/Card/Deny", where the character before the match is '/', but not "BigCard/Deny",
        // where it is 'g'.
        if (full.size() >= path.size() && full.compare(full.size() - path.size(), path.size(), path) == 0 &&
            (full.size() == path.size() || full[full.size() - path.size() - 1] == '/'))
            return &o;
    }
    // An object without a RectTransform cannot match but its children are still searched. A parent
    // is tested before its children, and the first match wins.
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (SceneObject* found = FindUIUnder(*o.Child(i), path)) return found;
    return nullptr;
}
}  // namespace

SceneObject* FindUI(std::string_view path) {
    for (Scene* scene : SceneManager::AllScenes())
        for (auto& root : scene->RootObjects())
            if (SceneObject* found = FindUIUnder(*root, path)) return found;
    return nullptr;
}

std::vector<LayoutOffender> ButtonsOutsideScreen(Vector2Int screen, float tolerance) {
    std::vector<LayoutOffender> out;
    for (const SceneObject* o : Controls()) {
        const Rect r = VisibleScreenRectOf(*o);
        if (r.width <= 0 || r.height <= 0) continue;  // clipped away: reached by scrolling
        // An edge may pass the border by up to the tolerance. With a width of 1280 and a tolerance
        // of 1, a right edge at 1280.5 is accepted and one at 1282 is reported.
        if (r.xMin() < -tolerance || r.yMin() < -tolerance || r.xMax() > float(screen.x) + tolerance ||
            r.yMax() > float(screen.y) + tolerance)
            out.push_back({PathOf(*o), r});
    }
    return out;
}

std::vector<LayoutOffender> ButtonsOutsideScreen() { return ButtonsOutsideScreen(Renderer::ScreenSize()); }

// Counts active toggles as well as buttons, and an object with both once.
int CountButtons() { return int(Controls().size()); }

std::string Describe(const std::vector<LayoutOffender>& offenders) {
    std::string text;
    for (const LayoutOffender& o : offenders) {
        char line[160];
        std::snprintf(line, sizeof line, " at x %.1f..%.1f, y %.1f..%.1f\n", o.rect.xMin(), o.rect.xMax(),
                      o.rect.yMin(), o.rect.yMax());
        // The path is joined outside the fixed buffer, so a long one is not cut off.
        text += o.path + line;
    }
    return text;
}

}  // namespace TestSupport
