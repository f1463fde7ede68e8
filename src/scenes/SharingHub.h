#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Component.h"

namespace Platform {
class Texture2D;
}
class DrawingFrameController;

namespace Tivolanti::Scenes {

inline constexpr const char* SharingHubSceneName = "SharingHub";

// The framed painting: white paper, the painting's preview, the line art
// multiplied over it, the frame laid over everything. Landscape frames turn
// for a portrait drawing, so the picture keeps the drawing's orientation.
class SharingTextureRenderer {
public:
    // The longer side of the picture.
    static constexpr int LongSide = 1024;
    // Width and height for a drawing of this size (landscape 1024 x 720 stays, portrait swaps).
    static std::pair<int, int> SizeFor(int drawingWidth, int drawingHeight);
    // Any input may be missing (white paper is drawn instead); none when the drawing size is not positive.
    static Platform::Texture2D* Render(int drawingWidth, int drawingHeight, const Platform::Texture2D* painting,
                                       const Platform::Texture2D* lines, const Platform::Texture2D* frame);
};

// The sharing screen's model: the project and frame to share, writing the
// picture and offering it. The picture is offered only after a right answer
// to the parental gate and only when it was written; otherwise the child sees why.
class SharingHubController : public Platform::Component {
public:
    static inline const std::string SharingFileSuffix = "_sharing.jpg";

    // "<project>_sharing.jpg" in the projects folder; none for an empty or unsafe project name.
    static std::optional<std::string> SharingPath(const std::string& projectName);
    // The project's saved sand surface; none (and one log line) when missing or damaged.
    static Platform::Texture2D* LoadPainting(const std::string& projectName);
    // Renders with the chosen frame and writes the JPEG; the path written, none when nothing was written.
    std::optional<std::string> WriteSharingImage();
    // After the gate: write, then offer; false (and the info callback) when the picture could not be written or offered.
    bool GateAnswered(bool correct);
    // A frame was chosen: only its page dot shows, and the picture takes a copy of its image's picture.
    void DrawingFrameSelected(DrawingFrameController* frame);
    // The picture the painting is framed with: the chosen frame's, else frames[currentFrame].
    Platform::Texture2D* CurrentFrameTexture() const;

    // Scene values.
    std::string projectName;
    int drawingWidth = 1024, drawingHeight = 720;
    Platform::Ref<Platform::Texture2D> painting, lines;
    std::vector<Platform::Ref<Platform::Texture2D>> frames;
    int currentFrame = 0;
    // The frame widgets, in the order of `frames`.
    std::vector<Platform::Ref<DrawingFrameController>> drawingFrames;
    // Called after a frame was chosen (the screen shows the new picture).
    std::function<void()> frameChanged;
    int jpegQuality = 90;
    // Offers the written picture (the desktop toolkit's shareImage by default); false when it could not.
    std::function<bool(const std::string& path)> opener;
    // Tells the child the picture could not be made (an info popup in the scene).
    std::function<void()> showFailure;
    Platform::Ref<Platform::Texture2D> lastRendered;

private:
    Platform::Ref<Platform::Texture2D> selectedFrameTexture;
};

void BuildSharingHubScene();
void RegisterSharingHubScene();

}  // namespace Tivolanti::Scenes
