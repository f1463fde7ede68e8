#pragma once
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/EventHandlers.h"

#include "painting/TexturePaintInfluenceActor.h"
#include "painting/TexturePaintScript.h"

// Sits on a paint surface's object (beside its paint script and its pointer
// hit area) and tells the drawing scene when a stroke begins, goes on and
// ends. A stroke begins only while a pen is active; it ends on any release,
// cancel or disable, whether or not a pen is still active then.
class ProjectUpdateController : public Platform::Component,
                                public Platform::UI::IPointerDownHandler,
                                public Platform::UI::IDragHandler,
                                public Platform::UI::IPointerUpHandler {
public:
    Platform::Event<ProjectUpdateController*> TextureUpdateEnabled, TextureUpdated, TextureUpdatedFinished;

    bool ClearTextureWhenInvalid() const { return clearTextureWhenInvalid; }
    std::vector<TexturePaintInfluenceActor*> Pens() const;
    bool AnyPenEnabled() const;
    float LargestPenSize() const;
    TexturePaintScript* TexturePaint() const;
    bool TexturePaintUpdateEnabled() const { return texturePaintUpdateEnabled; }
    bool SandExhausted() const { return sandExhausted; }
    void SetSandExhausted(bool value) { sandExhausted = value; }

    void OnPointerDown(Platform::UI::PointerEventData& eventData) override;
    void OnDrag(Platform::UI::PointerEventData& eventData) override;
    void OnPointerUp(Platform::UI::PointerEventData& eventData) override;
    // Ends a stroke in progress and raises TextureUpdatedFinished.
    void EndStroke();

    // Scene values.
    bool clearTextureWhenInvalid = false;
    std::vector<Platform::Ref<TexturePaintInfluenceActor>> pens;

protected:
    void Update() override;
    void OnDisable() override { EndStroke(); }

private:
    bool texturePaintUpdateEnabled = false;
    bool sandExhausted = false;
};
