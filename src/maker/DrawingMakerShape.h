#pragma once
#include <optional>

#include "foundation/ChildComponentList.h"
#include "maker/DrawingMakerShapeTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"

// One shape of the drawing maker, in the shape list or placed on the panel.
// Its outline is shown by exactly one of its levels (children with a
// DrawingMakerShapeTexture, in natural name order), chosen by the shape's
// scale; its interior is a separate image in the panel's interior layer that
// follows it. Every frame the scale is kept within [minScaleValue,
// maxScaleValue], the level follows a scale change and the interior follows
// the shape.
//
// The shape receives the pointer: enter and exit are raised as events, a
// mainly vertical drag raises DraggedEvent (the maker drags the shape out of
// the list), and every drag is handed on to the shape list's scroll view so
// the list still scrolls sideways under a finger that starts on a shape.
class DrawingMakerShape : public Platform::Component,
                          public Platform::UI::IPointerEnterHandler,
                          public Platform::UI::IPointerExitHandler,
                          public Platform::UI::IInitializePotentialDragHandler,
                          public Platform::UI::IBeginDragHandler,
                          public Platform::UI::IDragHandler,
                          public Platform::UI::IEndDragHandler {
public:
    using LevelList = Mervanta::Utilities::Collections::ChildComponentList<DrawingMakerShapeTexture>;

    Platform::Event<DrawingMakerShape*> ButtonPressedEvent;
    Platform::Event<DrawingMakerShape*, Platform::UI::PointerEventData*> DraggedEvent;
    Platform::Event<DrawingMakerShape*> PointerEntered;
    Platform::Event<DrawingMakerShape*> PointerExited;

    // The levels, built on first read.
    LevelList& ShapeTextures();
    DrawingMakerShapeTexture* CurrentShapeTexture() const { return currentShapeTexture.Get(); }
    Platform::Texture2D* InteriorTexture() const { return interiorTexture.Get(); }
    void SetInteriorTexture(Platform::Texture2D* value) { interiorTexture = value; }
    Platform::UI::Image* InteriorSceneObject() const { return interiorSceneObject.Get(); }
    void SetInteriorSceneObject(Platform::UI::Image* value) { interiorSceneObject = value; }
    float MaxScaleValue() const { return maxScaleValue; }
    void SetMaxScaleValue(float value) { maxScaleValue = value; }
    float MinScaleValue() const { return minScaleValue; }
    void SetMinScaleValue(float value) { minScaleValue = value; }
    Platform::UI::ScrollRect* ScrollRect() const { return scrollRect.Get(); }
    void SetScrollRect(Platform::UI::ScrollRect* value) { scrollRect = value; }

    // Bound to the shape's button in the list.
    void ButtonPressed();
    // Shows the level whose range holds the current x scale (the first level
    // when none does); every other level is hidden. Nothing without levels.
    void SetShapeTextureByScale();
    // The interior image takes the shape's world position and rotation and its local scale.
    void SetInterior();
    // Forgets the level list; the next read builds it again.
    void RefreshShapeTextures();

    void CheckTexturesMaxScales();
    void CheckScaleLimits();
    bool IsScaleIntoShapeTextureRange(DrawingMakerShapeTexture* shapeTexture);

    void OnPointerEnter(Platform::UI::PointerEventData& eventData) override;
    void OnPointerExit(Platform::UI::PointerEventData& eventData) override;
    void OnInitializePotentialDrag(Platform::UI::PointerEventData& eventData) override;
    void OnBeginDrag(Platform::UI::PointerEventData& eventData) override;
    void OnDrag(Platform::UI::PointerEventData& eventData) override;
    void OnEndDrag(Platform::UI::PointerEventData& eventData) override;

    // A copy (Instantiate) starts with no level list of its own.
    DrawingMakerShape() = default;
    DrawingMakerShape(const DrawingMakerShape& other);

    Platform::Ref<DrawingMakerShapeTexture> currentShapeTexture;
    Platform::Ref<Platform::Texture2D> interiorTexture;
    Platform::Ref<Platform::UI::Image> interiorSceneObject;
    float maxScaleValue = 2.0f;
    float minScaleValue = 0.75f;
    Platform::Vector3 previousScale{0, 0, 0};
    Platform::Ref<Platform::UI::ScrollRect> scrollRect;

protected:
    void Awake() override;
    void Update() override;

private:
    Platform::UI::ScrollRect* ActiveScrollRect() const;
    std::optional<LevelList> shapeTextures;
};
