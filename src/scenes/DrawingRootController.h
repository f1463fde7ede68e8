#pragma once
#include <string>
#include <vector>

#include "catalogue/Drawing.h"
#include "painting/CursorConfig.h"
#include "painting/DrawingPenParts.h"
#include "painting/SandPenController.h"
#include "platform/core/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Platform {
class Camera;
class Collider;
class Transform;
class SceneObject;
class AudioSource;
class AudioClip;
class MeshRenderer;
}  // namespace Platform
class TexturePaintScript;
class TexturePaintInfluenceActor;
class TexturePaintBrushSize;
class ImageRegionPicker;
namespace Tivolanti::Drawings {
class ProjectUndoController;
class PenSandReloadController;
}  // namespace Tivolanti::Drawings
namespace Tivolanti::UI {
class NavigationBarController;
class PopupController;
}  // namespace Tivolanti::UI

namespace Tivolanti::Scenes {

// Runs the drawing screen: restores the painting of the current drawing,
// turns touches on the drawing into peels (the peeler) or pouring strokes (a
// pen), and the screen's buttons into pen choices, pen sizes, undo, redo,
// suggestions and saves. Touches before the painting is restored are ignored.
class DrawingRootController : public Platform::Component {
public:
    static inline const std::string DrawingDeserializedNotificationName = "DrawingDeserialized";
    static constexpr float DeserializeDelay = 0.1f;
    // Stamps along a stroke, in brush sizes; close enough that a fast stroke looks like a slow one.
    static constexpr float StampSpacing = 0.25f;

    enum class Action { None, Home, Undo, Redo, Save, Share, Suggestion, ThinPen, ThickPen, Pen, SavedPopup };
    struct Button {
        Platform::Ref<Platform::Collider> collider;
        Action action = Action::None;
        SandPenController::ColorCategory category = SandPenController::ColorCategory::None;
    };

    Platform::Event<DrawingRootController*> DrawingDeserialized;
    // The pen reload popup opened on a drained pen, and closed again.
    Platform::Event<DrawingRootController*> PenReloadPopupOpened, PenReloadPopupClosed;
    // A drained pen fills again over about this long (the popup fills the wait).
    static constexpr float PenRefillSeconds = 14;

    DrawingRootController();

    bool Restored() const { return restored; }
    bool IsDrawing() const { return numberOfProjectsUpdating > 0; }
    int NumberOfProjectsUpdating() const { return numberOfProjectsUpdating; }
    int StrokeCount() const { return strokeCount; }
    bool ThereIsSand() const { return thereIsSand; }
    bool DrawingModifiedSinceLastSave() const { return drawingModifiedSinceLastSave; }
    float CurrentSandPenSize() const { return currentSandPenSize; }
    float CurrentSandPenDelay() const { return currentSandPenDelay; }
    float CurrentSandPenDrain() const { return 0.01f / currentSandPenDelay; }
    bool CurrentPenThinned() const { return currentPenThinned; }
    SandPenController* CurrentSandPen() const;
    int CurrentSuggestionIndex() const { return currentSuggestionIndex; }
    bool SavedPopupOpen() const;
    // While the reload popup is open the drawing takes no touch and the
    // navigation bar's buttons are off.
    bool PenReloadPopupOpen() const { return reloadPopupOpen; }
    Drawings::PenSandReloadController* PenReloadPopup() const;

    void SetupSandPenAndPicker();
    void ChoosePen(SandPenController::ColorCategory category);
    void PenSizeButtonPressed(float size, bool thinned);
    void Undo();
    void Redo();
    void Save(bool autosave);
    void NextSuggestion();
    void ClearDirtySand();
    void DeserializeProject();
    // Saves (without the popup) and opens the scene; the main menu for home.
    void LeaveTo(const std::string& sceneName);
    void SetupUndoButtons();
    // The wordless hint over the largest covered region; false when every region is peeled.
    bool ShowHint();
    // World point of a texture coordinate of the drawing.
    Platform::Vector3 WorldOfTextureCoordinate(Platform::Vector2 uv) const;

    // Scene values.
    Platform::Ref<Platform::Camera> camera;
    Platform::Ref<TexturePaintScript> texturePaint;
    Platform::Ref<TexturePaintScript> dirtyTexturePaint;
    Platform::Ref<Platform::Collider> surfaceCollider;
    Platform::Ref<TexturePaintInfluenceActor> sandPen;
    Platform::Ref<TexturePaintBrushSize> sandPenSize;
    Platform::Ref<ImageRegionPicker> picker;
    Platform::Ref<Drawings::ProjectUndoController> undoController;
    Platform::Ref<::Drawing> drawing;
    Platform::Ref<DrawingSandPenFiller> filler;
    Platform::Ref<DrawingPenComponent> penComponent;
    std::vector<Platform::Ref<SandPenController>> pens;
    std::vector<Button> buttons;
    std::vector<Platform::Ref<PenSizeSelectionGlow>> penSizeGlows;
    Platform::Ref<Platform::Transform> selectionRing;
    std::vector<Platform::Ref<Platform::Transform>> penTransforms;  // same order as pens
    Platform::Ref<Platform::SceneObject> undoButton, redoButton;
    Platform::Ref<Platform::MeshRenderer> suggestionRenderer;
    Platform::Ref<class DrawingHintAnimator> hint;
    // Falling grains under the finger while pouring, in the pen's colour.
    Platform::Ref<Platform::SceneObject> sandStream;
    Platform::Ref<Platform::SceneObject> savedPopup;
    // Where the reload popup opens, and the bar whose buttons it turns off (none yet).
    Platform::Ref<Platform::SceneObject> popupContainer;
    Platform::Ref<UI::NavigationBarController> navigationBarController;
    Platform::Ref<Platform::AudioSource> audio;      // one-shot sounds
    Platform::Ref<Platform::AudioSource> sandAudio;  // the pouring loop
    Platform::Ref<Platform::AudioClip> peelClip, penPickClip, saveClip;
    // Pointers for pouring (tinted with the pen) and peeling, where a mouse is present.
    CursorConfig drawingCursor = CursorConfig::Pouring();
    CursorConfig peelingCursor = CursorConfig::Peeling();
    std::string homeSceneName = "MainMenu";
    std::string shareSceneName = "SharingHub";
    float normalPaintDelay = 0.066f;
    float thinPaintDelay = 0.133f;
    float normalPenSize = 0.5f;
    float thinPenSize = 0.3f;
    float savedPopupSeconds = 1.6f;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void PressAt(Platform::Vector2 screen);
    bool SurfacePoint(Platform::Vector2 screen, Platform::Vector3& world, Platform::Vector2& uv) const;
    void BeginStroke(Platform::Vector3 at, Platform::Vector2 uv);
    void ContinueStroke(Platform::Vector3 at, Platform::Vector2 uv, float dt);
    bool Peeled(Platform::Vector2 uv) const;
    void EndStroke();
    void StampAt(Platform::Vector3 at);
    void ShowSandStream(bool shown, Platform::Vector3 at);
    void StepAdded(Drawings::ProjectUndoController*);
    void FillerPenDrained(DrawingSandPenFiller*);
    void ReloadPopupWillClose(UI::PopupController*);
    void ReloadPopupClosed();

    bool restored = false;
    bool cursorSet = false;
    bool leaving = false;
    bool pressOnButton = false;  // the press began on a button: no pouring until release
    bool stroking = false;
    bool reloadPopupOpen = false;
    Platform::Ref<Drawings::PenSandReloadController> reloadPopup;
    Platform::Ref<DrawingSandPenFiller> subscribedFiller;
    bool strokeTouchedPeeled = false;
    Platform::Vector3 lastStamp{0, 0, 0};
    float carry = 0, idleStampTime = 0;
    int numberOfProjectsUpdating = 0;
    int strokeCount = 0;
    bool thereIsSand = false;
    bool drawingModifiedSinceLastSave = false;
    float currentSandPenSize = 0.5f;
    float currentSandPenDelay = 0.066f;
    bool currentPenThinned = false;
    int currentSuggestionIndex = 0;
    float savedPopupLeft = 0;
    float ringTime = 0;
    float streamTurn = 0;
};

// The same screen inside the play games: the same behaviour and defaults;
// home leads back to the games.
class PlayDrawingRootController : public DrawingRootController {
public:
    PlayDrawingRootController() { homeSceneName = "Play"; }
};

}  // namespace Tivolanti::Scenes
