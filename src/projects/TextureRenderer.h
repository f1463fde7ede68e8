#pragma once
#include <string>

#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace Tivolanti::Graphics {

// Base of the off-screen renderers: a camera draws a hidden arrangement (the
// direct children of this object) into a target sized after a reference
// texture. Renders once after it is created, when NeedsRefresh is set, when
// its target was lost, and on every SaveImage.
class TextureRenderer : public Platform::Component {
public:
    Platform::Camera* TextureCamera() const { return textureCamera.Get(); }
    Platform::Transform* AspectRatioTransform() const { return aspectRatioTransform.Get(); }
    bool NeedsRefresh() const { return needsRefresh; }
    void SetNeedsRefresh(bool value) { needsRefresh = value; }

    virtual Platform::Texture2D* ReferenceTexture() = 0;
    virtual bool IsReferenceTextureRotated() = 0;
    virtual void SetupAspectRatio() = 0;
    virtual void SetupTexturesIfNeeded() = 0;

    void RefreshIfNeeded();
    bool IsRenderTextureValid() const;
    void Render();
    void SetupRenderTextureIfNeeded();
    Platform::RenderTexture* CreateRenderTexture();
    void SetChildSceneObjectsActive(bool active);
    // Renders, writes the target as a PNG file and returns a readable copy;
    // none when there is nothing to render or the file could not be written.
    Platform::Texture2D* SaveImage(const std::string& path);

    // Scene values.
    Platform::Ref<Platform::Camera> textureCamera;
    Platform::Ref<Platform::Transform> aspectRatioTransform;

protected:
    void Awake() override { needsRefresh = true; }
    void LateUpdate() override;

private:
    bool needsRefresh = true;
};

}  // namespace Tivolanti::Graphics
