#pragma once
#include <string>
#include <vector>

#include "catalogue/Album.h"
#include "catalogue/Drawing.h"
#include "foundation/tweens/UITweener.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace Tivolanti::UI {

// One album on the album strip: its title and a preview of one of its
// drawings (the saved painting when there is one). While highlighted it
// cycles through the album's drawings with a cross-fade.
class AlbumEntryComponent : public Platform::Component {
public:
    Platform::Event<AlbumEntryComponent*> ButtonPressed;

    AlbumEntryComponent();
    AlbumEntryComponent(const AlbumEntryComponent& other);

    Drawings::Album* Album() const { return album.Get(); }
    void SetAlbum(Drawings::Album* value);
    bool Highlighted() const { return highlighted; }
    void SetHighlighted(bool value);
    int PreviewedDrawingIndex() const { return previewedDrawingIndex; }
    // The drawing whose preview is (or is about to be) shown.
    Drawing* PreviewedDrawing() const { return previewedDrawing.Get(); }

    void SetupUI();
    void SetupTitleUI();
    void SetupPreviewUI();
    void SetupPreviewedDrawing();
    Platform::Routine SetupPreviewedDrawing(Drawing* drawing);
    static Platform::Texture2D* GetPreviewTexture(Drawing* drawing);
    void SetupSelectionUI();
    void UpdatePreviewedDrawing();
    // Bound to the end of the fading tween.
    void PreviewTweenerFinished();
    void ButtonWasPressed();

    // Scene values.
    Platform::Ref<Platform::UI::RawImage> previewImage;
    float previewAspectRatio = 1;
    Platform::Ref<Platform::UI::Text> titleText;
    // The title's plate takes one of these colours, the same for an album every time.
    Platform::Ref<Platform::UI::Image> titleBackground;
    std::vector<Platform::Color> titleColors;
    std::string myDrawingsKey;
    float previewRotationInterval = 2.5f;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> previewFadingTweener;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> selectionTweener;

protected:
    // The entry listens to the end of its fading tween itself.
    void Awake() override;

private:
    void RegisterMessages();
    Platform::Routine FadeInAtEndOfFrame();

    Platform::Ref<Drawings::Album> album;
    Platform::Ref<Drawing> previewedDrawing;
    int previewedDrawingIndex = 0;
    bool highlighted = false;
    Platform::RoutineHandle previewRoutine;
};

}  // namespace Tivolanti::UI
