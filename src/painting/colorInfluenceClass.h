#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Transform.h"

// The brush of one influence actor. It is an Object so that the registry and
// the surfaces can hold it weakly: once its actor is destroyed every Ref to
// the brush reads as empty and the surfaces ask for a new hand-over.
class colorInfluenceClass : public Platform::Object {
public:
    static constexpr int MinActorPriority = 1;
    static constexpr int MaxActorPriority = 5;

    bool addColor = true;
    bool useColorMaskTexture = false;
    Platform::Ref<Platform::Texture2D> colorMaskTexture;
    Platform::Color colorValue = Platform::Color::White();
    float colorSize = 0.5f;  // world units
    float colorFalloff = 0.5f;
    Platform::Ref<Platform::Transform> myTransform;
    Platform::Vector3 lastFramePosition{0, 0, 0};
    float lastFrameTime = 0;
    int actorPriority = 3;  // MinActorPriority ... MaxActorPriority
    bool multiplySizeByScale = false;
};
