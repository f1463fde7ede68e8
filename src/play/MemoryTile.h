#pragma once
#include <vector>

#include "catalogue/Drawing.h"
#include "foundation/tweens/UITweener.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RawImage.h"

namespace Tivolanti::UI {

// One face pair of a card: the picture side and the back, flipped by its tweens.
class MemoryTileCard : public Platform::Component {
public:
    using Tweeners = std::vector<Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener>>;

    Platform::SceneObject* FrontFace() const { return frontFace.Get(); }
    Platform::SceneObject* BackFace() const { return backFace.Get(); }
    const Tweeners& FaceTransitionTweeners() const { return faceTransitionTweeners; }
    Platform::UI::RawImage* TileImage() const { return tileImage.Get(); }
    // The full picture the card shows (the image holds a small copy of it).
    Platform::Texture2D* PictureSource() const { return pictureSource_.Get(); }
    Drawing* Texture() const { return texture.Get(); }
    void SetTexture(Drawing* drawing);
    bool IsFrontFacing() const { return isFrontFacing; }
    void SetIsFrontFacing(bool value);
    // Without the flip, for a board that is being dealt.
    void SetIsFrontFacingImmediately(bool value);

    // The child's painting of the drawing, else its complete picture; none without a drawing.
    static Platform::Texture2D* GetPreviewTexture(Drawing* drawing);

    void FrontFaceTweenersFinished();
    void BackFaceTweenersFinished();

    // Scene values.
    Platform::Ref<Platform::SceneObject> frontFace, backFace;
    Tweeners faceTransitionTweeners;
    Platform::Ref<Platform::UI::RawImage> tileImage;

private:
    void SetupImage();
    void FinalLook();
    Platform::Vector2 pictureBox_{0, 0};
    Platform::Ref<Platform::Texture2D> pictureSource_;
    Platform::Ref<Drawing> texture;
    bool isFrontFacing = false;
};

// A card slot of the board or the selection screen.
class MemoryTile : public Platform::Component,
                   public Platform::UI::IBeginDragHandler,
                   public Platform::UI::IDragHandler,
                   public Platform::UI::IEndDragHandler,
                   public Platform::UI::IPointerEnterHandler,
                   public Platform::UI::IPointerExitHandler {
public:
    Platform::Event<MemoryTile*> Pressed;
    Platform::Event<MemoryTile*, Platform::UI::PointerEventData*> Dragged, PointerEntered, PointerExited;

    Drawing* Texture() const { return texture.Get(); }
    void SetTexture(Drawing* drawing);
    const std::vector<Platform::Ref<MemoryTileCard>>& Cards() const { return cards; }
    bool AreCardsFrontFacing() const;
    void SetAreCardsFrontFacing(bool value);
    bool IsDragged() const { return isDragged; }
    void SetIsDragged(bool value);

    void WasPressed() { Platform::Events::Notify(Pressed, this); }
    // A drag that is not mainly vertical goes to the delegates (the pool's scroll view).
    void OnBeginDrag(Platform::UI::PointerEventData& e) override;
    void OnDrag(Platform::UI::PointerEventData& e) override;
    void OnEndDrag(Platform::UI::PointerEventData& e) override;
    void OnPointerEnter(Platform::UI::PointerEventData& e) override {
        Platform::Events::Notify(PointerEntered, this, &e);
    }
    void OnPointerExit(Platform::UI::PointerEventData& e) override {
        Platform::Events::Notify(PointerExited, this, &e);
    }

    // Scene values.
    std::vector<Platform::Ref<MemoryTileCard>> cards;
    std::vector<Platform::Ref<Platform::SceneObject>> dragDelegates;

protected:
    void Start() override { SetupCards(); }

private:
    void SetupCards();
    template <class Handler, class Call>
    void ToDelegates(Call call);
    Platform::Ref<Drawing> texture;
    bool isDragged = false;
    enum class DragUse { None, Forwarded, Lifted } dragUse_ = DragUse::None;
};

}  // namespace Tivolanti::UI
