#pragma once
#include "platform/scene/Component.h"

// Turns a brush steadily about its three axes, so that its stamps vary.
class TexturePaintActorRotator : public Platform::Component {
public:
    bool alwaysUpdateRotation = false;
    float rotationSpeed = 0;  // degrees per second

protected:
    void Update() override;
};
