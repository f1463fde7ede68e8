#pragma once
#include <functional>

#include "painting/SandPenController.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/core/Object.h"

namespace Platform {
class SceneObject;

class AudioSource;
}  // namespace Platform

// Marks a pen button on the wheel; it has no state of its own.
class DrawingPenButton : public Platform::Component {
public:
    SandPenController::ColorCategory category = SandPenController::ColorCategory::None;
};

// The glow of one pen-size button: shown only while its size and thinness are the chosen ones.
class PenSizeSelectionGlow : public Platform::Component {
public:
    float Size() const { return size; }
    bool Thin() const { return thin; }
    static bool Matches(float size, bool thin, float currentSize, bool currentThin);
    void SetupUI(float currentPenSize, bool currentPenThin);

    // Scene values.
    float size = 0.5f;
    bool thin = false;
};

// The current pen on screen: its gauge (a bar whose length is the level,
// tinted with the pen colour) and its container, shown only while a pen is current.
class DrawingPenComponent : public Platform::Component {
public:
    SandPenController* CurrentSandPen() const { return currentSandPen.Get(); }
    void SetCurrentSandPen(SandPenController* pen);
    void SetupUI();
    void SetupSandColorUI();
    // 0 ... 1, the length of the gauge.
    void SetGaugeLevel(float level);
    float GaugeLevel() const { return gaugeLevel; }

    // Scene values.
    Platform::Ref<Platform::SceneObject> container;
    // The gauge bar: scaled along x from its left end, tinted with the pen colour.
    Platform::Ref<Platform::SceneObject> sandColorBar;
    float sandColorBarLength = 1;
    Platform::Ref<Platform::AudioSource> sandAudio;

private:
    Platform::Ref<SandPenController> currentSandPen;
    float gaugeLevel = 1;
};

// Drains the current pen while the child pours and fills it again,
// smoothly, once it ran dry. Levels live in a store of pen name -> level
// that is written once pouring stops or a refill ends.
class DrawingSandPenFiller : public Platform::Component {
public:
    static constexpr float MinSandFillLevel = 0.05f;
    static constexpr float MaxSandFillLevel = 1.0f;

    // The fill levels store: read (1 when absent), write (memory only) and save.
    struct Store {
        std::function<float(SandPenController::ColorCategory)> read;
        std::function<void(SandPenController::ColorCategory, float)> write;
        std::function<void()> save;
    };

    Platform::Event<DrawingSandPenFiller*> PenDrained;

    float FillAmount() const;
    void SetFillAmount(float value);
    float DrainPerSecond() const { return sandbox ? sandboxDrainPerSecond : drainPerSecond; }
    void UpdateFillAmount(float deltaTime);
    float GetUpdatedFillAmount(float deltaTime);
    void Refill(float time);
    bool Refilling() const { return refillTime >= 0; }
    bool NeedsSerialization() const { return needsSerialization; }
    // Called when a pen button was pressed (the peeler included).
    void PenButtonPressed();
    // One smooth-damp step of a value towards 1.
    static float SmoothDampToFull(float current, float& velocity, float time, float dt);

    // Scene values.
    Platform::Ref<DrawingPenComponent> drawingPen;
    float drainPerSecond = 1.0f;
    float sandboxDrainPerSecond = 0.25f;
    bool sandbox = false;
    Store store;
    // Whether the child is pouring, and the drain factor of the pen size.
    std::function<bool()> isDrawing;
    std::function<float()> currentSandPenDrain;

protected:
    void Update() override;
    void LateUpdate() override;

private:
    bool needsSerialization = false;
    float refillTime = -1;  // < 0 while no refill runs
    float refillVelocity = 0;
};
