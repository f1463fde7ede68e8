/*
 * Shows the current pen with its gauge and keeps that pen's sand level as it is used up and
 * refilled. While the child draws, Update drains the level through the store callbacks and passes
 * the result to the pen's gauge. PenDrained reports a level that has run low, and a call to Refill
 * then lets LateUpdate raise it step by step. Both paths mark the levels as changed, and Update
 * saves them on a frame without drawing.
 */
#include "painting/DrawingPenParts.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

using namespace Platform;

bool PenSizeSelectionGlow::Matches(float size, bool thin, float currentSize, bool currentThin) {
    // The tolerance follows the larger size, and the tiny constant lets two sizes of 0 match,
    // since the strict comparison would fail against a tolerance of 0.
    const float scale = std::max(std::fabs(size), std::fabs(currentSize));
    return std::fabs(size - currentSize) < scale * 1e-6f + 1e-12f && thin == currentThin;
}

void PenSizeSelectionGlow::SetupUI(float currentPenSize, bool currentPenThin) {
    sceneObject().SetActive(Matches(size, thin, currentPenSize, currentPenThin));
}

void DrawingPenComponent::SetCurrentSandPen(SandPenController* pen) {
    currentSandPen = pen;
    SetupUI();
}

void DrawingPenComponent::SetupUI() {
    SandPenController* pen = currentSandPen.Get();
    const bool shown = pen && pen->Category() != SandPenController::ColorCategory::None;
    if (SceneObject* c = container.Get()) c->SetActive(shown);
    SetupSandColorUI();
}

void DrawingPenComponent::SetupSandColorUI() {
    SandPenController* pen = currentSandPen.Get();
    SceneObject* bar = sandColorBar.Get();
    if (!pen || !bar) return;
    if (auto* r = bar->GetComponent<MeshRenderer>())
        if (Material* m = r->sharedMaterial(); m && m->HasProperty("_Color")) m->SetColor(pen->GetColor());
}

void DrawingPenComponent::SetGaugeLevel(float level) {
    level = std::clamp(level, 0.0f, 1.0f);
    if (level == gaugeLevel) return;
    gaugeLevel = level;
    if (SceneObject* bar = sandColorBar.Get()) {
        // The bar grows from its left end: keep that end where it is.
        Transform& t = bar->transform();
        Vector3 s = t.localScale();
        // The scale stops at 0.001, so an empty gauge does not flatten the bar to zero width.
        s.x = std::max(0.001f, level);
        t.SetLocalScale(s);
        Vector3 p = t.localPosition();
        // At length 1 and level 0.5 the centre moves to -0.25 and the half width is 0.25, so the
        // left end stays at -0.5 as it was at full level.
        p.x = -sandColorBarLength * (1 - s.x) / 2;
        t.SetLocalPosition(p);
    }
}

float DrawingSandPenFiller::FillAmount() const {
    DrawingPenComponent* pen = drawingPen.Get();
    SandPenController* current = pen ? pen->CurrentSandPen() : nullptr;
    if (!current || current->Category() == SandPenController::ColorCategory::None || !store.read) return 0;
    return store.read(current->Category());
}

void DrawingSandPenFiller::SetFillAmount(float value) {
    DrawingPenComponent* pen = drawingPen.Get();
    SandPenController* current = pen ? pen->CurrentSandPen() : nullptr;
    if (!current || current->Category() == SandPenController::ColorCategory::None || !store.write) return;
    store.write(current->Category(), value);
}

void DrawingSandPenFiller::UpdateFillAmount(float deltaTime) {
    DrawingPenComponent* pen = drawingPen.Get();
    // Without this check the peeler would read as level 0 and raise PenDrained although no pen ran
    // dry.
    if (!pen || !pen->CurrentSandPen() || pen->CurrentSandPen()->Category() == SandPenController::ColorCategory::None)
        return;
    pen->SetGaugeLevel(std::clamp(GetUpdatedFillAmount(deltaTime), 0.0f, 1.0f));
}

float DrawingSandPenFiller::GetUpdatedFillAmount(float deltaTime) {
    const float drain = currentSandPenDrain ? currentSandPenDrain() : 0.01f / 0.066f;
    // Time counts in units of 0.033 s: with a drain per second of 1 and a drain factor of 0.1, a
    // frame of 0.033 s takes 0.1 off the level.
    const float level = FillAmount() - (deltaTime / 0.033f) * DrainPerSecond() * drain;
    SetFillAmount(level);
    // A running refill silences the event, which would otherwise be raised again on each draining
    // frame below the minimum.
    if (level <= MinSandFillLevel && !Refilling()) Platform::Events::Notify(PenDrained, this);
    if (deltaTime > 0) needsSerialization = true;
    return level;
}

void DrawingSandPenFiller::Refill(float time) {
    refillTime = std::max(0.0f, time);
    refillVelocity = 0;
}

// A step of zero time drains nothing and asks for no save, but it brings the gauge to the level of
// the chosen pen and reports a pen that is already dry.
void DrawingSandPenFiller::PenButtonPressed() { UpdateFillAmount(0); }

float DrawingSandPenFiller::SmoothDampToFull(float current, float& velocity, float time, float dt) {
    const float s = std::max(0.0001f, time);
    const float omega = 2 / s;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - 1;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = 1 + (change + temp) * e;
    // A step that would pass 1 ends exactly there and drops its velocity, so the level does not
    // swing back.
    if (current < 1 && output > 1) {
        output = 1;
        velocity = 0;
    }
    return output;
}

void DrawingSandPenFiller::Update() {
    if (isDrawing && isDrawing()) {
        UpdateFillAmount(Time::deltaTime());
    } else if (needsSerialization) {
        // One store write per stroke or refill, on the first frame without pouring.
        needsSerialization = false;
        if (store.save) store.save();
    }
}

void DrawingSandPenFiller::LateUpdate() {
    if (!Refilling()) return;
    DrawingPenComponent* pen = drawingPen.Get();
    const bool penCurrent =
        pen && pen->CurrentSandPen() && pen->CurrentSandPen()->Category() != SandPenController::ColorCategory::None;
    if (!penCurrent) return;  // the peeler: wait for a pen
    const float level = FillAmount();
    if (level >= MaxSandFillLevel) {
        refillTime = -1;
        needsSerialization = true;
        return;
    }
    const float next = SmoothDampToFull(level, refillVelocity, refillTime, Time::deltaTime());
    SetFillAmount(next);
    pen->SetGaugeLevel(next);
    // The time left shrinks with the refill, so the steps get stiffer towards the end. It stops at
    // 0 because a negative value means that no refill runs, which would end the filling before the
    // level is full.
    refillTime = std::max(0.0f, refillTime - Time::deltaTime());
}
