/*
 * Keeps a shape's scale, visible outline level and interior image in step, and passes pointer
 * input on. Each Update first limits the scale, then chooses a level if the scale differs from the
 * last frame, then moves the interior, so the later steps see the limited value. The level list is
 * built on demand and kept, so code that changes the children must call RefreshShapeTextures
 * before the levels are read again. Drags go to the scroll view and, when steep enough, to
 * listeners as well.
 */
#include "maker/DrawingMakerShape.h"

#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

// The level list is left out because it refers to the original's children. The events are not
// copied either, so listeners must subscribe to the copy itself. A new field has to be added here
// by hand or copies will start with its default.
DrawingMakerShape::DrawingMakerShape(const DrawingMakerShape& other)
    : Component(other),
      currentShapeTexture(other.currentShapeTexture),
      interiorTexture(other.interiorTexture),
      interiorSceneObject(other.interiorSceneObject),
      maxScaleValue(other.maxScaleValue),
      minScaleValue(other.minScaleValue),
      previousScale(other.previousScale),
      scrollRect(other.scrollRect) {}

DrawingMakerShape::LevelList& DrawingMakerShape::ShapeTextures() {
    // Levels anywhere below the shape, sorted by name.
    if (!shapeTextures) shapeTextures.emplace(HasOwner() ? &sceneObject() : nullptr, false, false);
    return *shapeTextures;
}

void DrawingMakerShape::RefreshShapeTextures() { shapeTextures.reset(); }

void DrawingMakerShape::Awake() {
    CheckTexturesMaxScales();
    // Starting from the present scale means the first Update chooses no level unless the limits
    // change the scale; until then the level set earlier stays.
    previousScale = transform().localScale();
}

void DrawingMakerShape::Update() {
    CheckScaleLimits();
    const Vector3 scale = transform().localScale();
    if (scale != previousScale) SetShapeTextureByScale();
    // Read again after the level change, so the next frame compares with the scale as this one
    // left it.
    previousScale = transform().localScale();
    SetInterior();
}

void DrawingMakerShape::CheckTexturesMaxScales() {
    for (DrawingMakerShapeTexture* level : ShapeTextures().Components())
        level->ClampScaleValue(minScaleValue, maxScaleValue);
}

void DrawingMakerShape::CheckScaleLimits() {
    // Only x is looked at; y follows it and z is reset only when a limit applies.
    const float s = transform().localScale().x;
    // With the default limits an x of 2.5 becomes (2, 2, 1) and an x of 0.5 becomes (0.75, 0.75,
    // 1).
    if (s > maxScaleValue)
        transform().SetLocalScale({maxScaleValue, maxScaleValue, 1});
    else if (s < minScaleValue)
        transform().SetLocalScale({minScaleValue, minScaleValue, 1});
}

bool DrawingMakerShape::IsScaleIntoShapeTextureRange(DrawingMakerShapeTexture* shapeTexture) {
    if (!shapeTexture) return false;
    const std::vector<DrawingMakerShapeTexture*> levels = ShapeTextures().Components();
    const float s = transform().localScale().x;
    for (size_t k = 0; k < levels.size(); ++k) {
        if (levels[k] != shapeTexture) continue;
        // A level starts where the one before it ends, and that border belongs to the lower level.
        // With a minimum of 0.75 and level limits of 1 and 2, a scale of 1 picks the first level
        // and 1.2 the second; only the first level includes its lower end.
        const float low = k == 0 ? minScaleValue : levels[k - 1]->MaxScale();
        return k == 0 ? (low <= s && s <= shapeTexture->MaxScale()) : (low < s && s <= shapeTexture->MaxScale());
    }
    return false;
}

void DrawingMakerShape::SetShapeTextureByScale() {
    const std::vector<DrawingMakerShapeTexture*> levels = ShapeTextures().Components();
    if (levels.empty()) return;
    DrawingMakerShapeTexture* chosen = levels.front();
    for (DrawingMakerShapeTexture* level : levels) {
        level->sceneObject().SetActive(false);
        if (IsScaleIntoShapeTextureRange(level)) chosen = level;
    }
    // Switched on only after the loop, because the loop hides every level, including the first one
    // that serves as the fallback.
    chosen->sceneObject().SetActive(true);
    currentShapeTexture = chosen;
}

void DrawingMakerShape::SetInterior() {
    UI::Image* interior = interiorSceneObject.Get();
    if (!interior || !interior->HasOwner()) return;
    Transform& t = interior->transform();
    // Position and rotation are copied in world space but the scale is local, so the sizes agree
    // only while the parents of the shape and of the interior are scaled alike.
    t.SetPosition(transform().position());
    t.SetRotation(transform().rotation());
    t.SetLocalScale(transform().localScale());
}

void DrawingMakerShape::ButtonPressed() { Events::Notify(ButtonPressedEvent, this); }

void DrawingMakerShape::OnPointerEnter(UI::PointerEventData&) { Events::Notify(PointerEntered, this); }
void DrawingMakerShape::OnPointerExit(UI::PointerEventData&) { Events::Notify(PointerExited, this); }

// Gives null for a missing or inactive list, so the drag handlers skip the forwarding; OnDrag can
// still raise DraggedEvent then.
UI::ScrollRect* DrawingMakerShape::ActiveScrollRect() const {
    UI::ScrollRect* list = scrollRect.Get();
    return list && list->IsActiveAndEnabled() ? list : nullptr;
}

void DrawingMakerShape::OnInitializePotentialDrag(UI::PointerEventData& eventData) {
    if (auto* list = ActiveScrollRect()) list->OnInitializePotentialDrag(eventData);
}
void DrawingMakerShape::OnBeginDrag(UI::PointerEventData& eventData) {
    if (auto* list = ActiveScrollRect()) list->OnBeginDrag(eventData);
}
void DrawingMakerShape::OnDrag(UI::PointerEventData& eventData) {
    // The list gets every drag, including those that also raise the event below. A delta of (3,
    // -5) raises it, (4, 4) does not; the sign plays no part.
    if (auto* list = ActiveScrollRect()) list->OnDrag(eventData);
    // Strictly more vertical than horizontal; 45 degrees is left to the list.
    if (std::fabs(eventData.delta.y) > std::fabs(eventData.delta.x)) Events::Notify(DraggedEvent, this, &eventData);
}
void DrawingMakerShape::OnEndDrag(UI::PointerEventData& eventData) {
    if (auto* list = ActiveScrollRect()) list->OnEndDrag(eventData);
}
