#pragma once
#include <memory>

#include "foundation/ChildComponentList.h"
#include "painting/TexturePaintProxy.h"
#include "projects/TextureRenderer.h"

#include "projects/Project.h"

namespace Tivolanti::Drawings {

// Composes the project's paint surfaces into the preview picture saved with
// the project, at the size of the drawing's processing image.
class ProjectTextureRenderer : public Tivolanti::Graphics::TextureRenderer {
public:
    Tivolanti::Drawings::Project* Project() const { return project.Get(); }
    std::vector<TexturePaintProxy*> Proxies();

    Platform::Texture2D* ReferenceTexture() override;
    bool IsReferenceTextureRotated() override { return false; }
    void SetupAspectRatio() override;
    void SetupTexturesIfNeeded() override;

    // Scene value.
    Platform::Ref<Tivolanti::Drawings::Project> project;

private:
    std::shared_ptr<Mervanta::Utilities::Collections::ChildComponentList<TexturePaintProxy>> proxies;
};

}  // namespace Tivolanti::Drawings
