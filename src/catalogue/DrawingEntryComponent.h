#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"

#include "catalogue/Drawing.h"
#include "platform/graphics/Texture2D.h"

namespace Tivolanti::UI {

// One drawing on a page: its preview (the saved painting when it has a valid
// project, else its own picture) in the portrait or the landscape frame, and
// a delete button for the child's own drawings and saved paintings.
class DrawingEntryComponent : public Platform::Component {
public:
    Platform::Event<DrawingEntryComponent*> ButtonPressed, DeleteButtonPressed;

    DrawingEntryComponent() = default;
    DrawingEntryComponent(const DrawingEntryComponent& other);

    ::Drawing* Drawing() const { return drawing.Get(); }
    const std::string& ProjectName() const { return projectName; }
    void SetDrawing(::Drawing* value, std::string project);
    // True once the preview is in place (or known to be missing).
    bool PreviewReady() const { return previewReady; }
    bool DeleteButtonsShown() const;

    void SetupUI();
    Platform::Routine SetupPreviewImage();
    Platform::Texture2D* PreviewTexture() const;
    void ButtonWasPressed();
    void DeleteButtonWasPressed();

    // Scene values.
    Platform::Ref<Platform::Transform> portraitContainer;
    Platform::Ref<Platform::Transform> landscapeContainer;
    std::vector<Platform::Ref<Platform::UI::RawImage>> previewImages;
    std::vector<Platform::Ref<Platform::UI::Button>> deleteButtons;

private:
    Platform::Ref<::Drawing> drawing;
    std::string projectName;
    bool previewReady = false;
    Platform::RoutineHandle previewRoutine;
};

}  // namespace Tivolanti::UI
