#include "scenes/DrawingEffects.h"

#include <algorithm>
#include <cmath>

#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenColor.h"
#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/TweenScale.h"
#include "painting/DrawingGlitterAnimator.h"
#include "painting/PeeledRegionAnimator.h"
#include "painting/SandGlitterOverlay.h"
#include "painting/SandPourParticles.h"
#include "painting/TexturePaintScript.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "regions/ImageRegionPicker.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingSceneParts.h"

using namespace Platform;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace Tivolanti::Scenes {

namespace {

constexpr float PeelSeconds = 0.6f;
constexpr float WipeSeconds = 0.45f;

template <class T>
T& Tween(SceneObject& o, float seconds, Tweens::UITweener::Method method) {
    auto& t = o.AddComponent<T>();
    t.duration = seconds;
    t.method = method;
    t.SetEnabled(false);
    return t;
}

void AddGlitter(MeshRenderer& sand, TexturePaintScript& surface, const DrawingEffectsParts& p) {
    Material* display = sand.sharedMaterial();
    if (!display) return;
    // The glitter moves over the sand in 4 x 4 tiles, two neighbours a frame
    // (each tile moves 7.5 times a second at 60 frames a second), instead of
    // the display drawing still grains. Neighbours redraw as one rectangle;
    // smaller or scattered tiles cost more (the redraw rounds rectangles to
    // 32-pixel blocks).
    SandGlitterOverlay& overlay =
        SandGlitterOverlay::Create(p.drawing, surface, *display, p.width, p.height, 4, 4, 0.025f, 3);
    display->SetFloat("_Glitter", 0);
    auto& glitter = sand.sceneObject().AddComponent<DrawingGlitterAnimator>();
    glitter.renderers = overlay.Tiles();
    glitter.renderersPerFrame = 2;
    glitter.accelerationDamping = 0.5f;
    glitter.timeScaleAngularFactor = 30;
    glitter.maxTimeScaleFactor = 4;
    // After three quiet seconds the sand holds still and the screen goes idle.
    glitter.restAfterSeconds = 3;
}

Texture2D* GrainTexture() {
    constexpr int S = 16;
    auto* t = AssetRegistry::Create<Texture2D>(S, S, "PouringGrain");
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float d = std::hypot(x + 0.5f - S / 2.0f, y + 0.5f - S / 2.0f) / (S / 2.0f);
            const float shade = d < 0.45f ? 1.0f : 1.0f - 0.35f * (d - 0.45f) / 0.55f;
            const float alpha = std::clamp((1.0f - d) * 6.0f, 0.0f, 1.0f);
            t->SetPixel(x, y, Color(shade, shade, shade, alpha));
        }
    t->filterMode = FilterMode::Bilinear;
    t->Apply();
    return t;
}

SandPourParticles& AddGrains() {
    SceneObject& o = SceneObject::Create("SandParticles");
    // Forward points down at the drawing, as the camera looks.
    o.transform().SetRotation(EulerDegrees(90, 0, 0));
    auto& system = o.AddComponent<ParticleSystem>();
    system.main.playOnAwake = false;
    system.main.loop = true;
    system.main.duration = 1;
    system.main.startLifetime = 0.32f;
    system.main.startSpeed = 2.6f;
    system.main.startSize = 0.07f;
    system.main.gravityModifier = 0.15f;
    system.main.maxParticles = 200;
    system.main.simulationSpace = ParticleSystemSimulationSpace::World;
    system.emission.rateOverTime = 170;
    system.shape.angle = 32;
    system.shape.radius = 0.1f;
    system.sortingOrder = 25;
    system.randomSeed = 17;
    // A round grain, tinted with the pen's colour, its rim darker so that pale
    // grains still show over the cream paper.
    auto* material = AssetRegistry::Create<Material>(Shader::Find("Particles/Unlit"));
    material->SetMainTexture(GrainTexture());
    system.material = material;
    auto& grains = o.AddComponent<SandPourParticles>();
    grains.particles = &system;
    grains.dropHeight = 0.9f;
    return grains;
}

void AddPeel(const DrawingEffectsParts& p) {
    if (!p.drawing || !p.picker || !p.lastPeeledMask) return;
    SceneObject& pivot = SceneObject::Create("PeeledRegion", p.drawing);
    pivot.transform().SetLocalPosition({0, 0.012f, 0});
    // Over the paper and under the sand and the lines, starting exactly over the film it was.
    SceneObject& piece =
        DrawingParts::MakeQuad("PeeledPiece", &pivot, p.width, p.height, 0.0f,
                               DrawingParts::MakeMaterial("UI/Default", p.lastPeeledMask, p.filmColor), 1);
    auto& grow = Tween<Tweens::TweenScale>(pivot, PeelSeconds, Tweens::UITweener::Method::EaseOut);
    grow.from = {1, 1, 1};
    grow.to = {1.1f, 1, 1.1f};
    Tween<Tweens::TweenPosition>(pivot, PeelSeconds, Tweens::UITweener::Method::EaseOut);
    // The lifted film catches the light (paler) as it fades.
    auto& fade = Tween<Tweens::TweenColor>(piece, PeelSeconds, Tweens::UITweener::Method::EaseIn);
    fade.from = p.filmColor;
    fade.to = Color::Lerp(p.filmColor, Color::White(), 0.6f);
    fade.to.a = 0;
    auto& animator = pivot.AddComponent<PeeledRegionAnimator>();
    animator.picker = p.picker;
    animator.piece = &piece;
    animator.drawingSize = {p.width, p.height};
}

void AddWipe(DrawingRootController& root, const DrawingEffectsParts& p) {
    if (!p.looseSand) return;
    SceneObject& sand = *p.looseSand;
    const Vector3 at = sand.transform().localPosition();
    // The sweep ends a little before the fade, whose end clears the surface.
    auto& sweep = Tween<Tweens::TweenPosition>(sand, WipeSeconds * 0.9f, Tweens::UITweener::Method::EaseIn);
    sweep.from = at;
    sweep.to = at + Vector3(p.width * 0.12f, 0, -p.height * 0.04f);
    auto& fade = Tween<Tweens::TweenAlpha>(sand, WipeSeconds, Tweens::UITweener::Method::EaseIn);
    fade.from = p.looseSandAlpha;
    fade.to = 0;
    Ref<DrawingRootController> rootRef = &root;
    fade.AddOnFinished([rootRef] {
        if (rootRef) rootRef->DirtySandTweenerFinished();
    });
    root.dirtySandTransform = &sand.transform();
}

}  // namespace

void AddDrawingEffects(DrawingRootController& root, const DrawingEffectsParts& parts) {
    if (parts.sand)
        if (auto* surface = parts.sand->GetComponent<TexturePaintScript>()) AddGlitter(*parts.sand, *surface, parts);
    root.sandParticles = &AddGrains();
    AddPeel(parts);
    AddWipe(root, parts);
}

}  // namespace Tivolanti::Scenes
