#pragma once
#include <string>
#include <vector>

#include "catalogue/Drawing.h"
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
class SandPourParticles;
class TexturePaintBrushSize;
class ImageRegionPicker;
namespace Tivolanti::Drawings {
class ProjectUndoController;
class AlbumCoordinator;
}  // namespace Tivolanti::Drawings
namespace Mervanta::Utilities::Deprecated::Tweens {
class UITweener;
}

namespace Tivolanti::Scenes {

class DrawingCanvasController;
class DrawingCanvasRoot;

// Runs the drawing screen: restores the painting of the current drawing and
// turns touches on the drawing into peels (the peeler) or pouring strokes (a
// pen); the canvas controller's events into undo, redo, pen sizes, the
// suggestion overlay, saves and sharing. Touches before the painting is
// restored, and while a popup covers the drawing, are ignored.
class DrawingRootController : public Platform::Component {
public:
    static inline const std::string DrawingDeserializedNotificationName = "DrawingDeserialized";
    static constexpr float DeserializeDelay = 0.1f;
    // After the restore: the wheels fan out a second after the screen opens, then the hint points at them.
    static constexpr float FirstVisitHintDelay = 1.3f;
    // Stamps along a stroke, in brush sizes; close enough that a fast stroke looks like a slow one.
    static constexpr float StampSpacing = 0.25f;

    Platform::Event<DrawingRootController*> DrawingDeserialized;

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
    DrawingCanvasRoot* CanvasRoot() const;
    // A popup or the saved card covers the drawing: touches do nothing there.
    bool DrawingBlocked() const;

    void SetupSandPenAndPicker();
    void PenSizeButtonPressed(float size, bool thinned);
    // The drawing shown this many times its size when the screen was built
    // (the window changed): the brush keeps its size on the drawing.
    void SetDrawingScale(float scale);
    float DrawingScale() const { return drawingScale; }
    void Undo();
    void Redo();
    void Save(bool autosave);
    // Wipes the loose sand: plays every tween on dirtySandTransform (cleared at
    // once without one); DirtySandTweenerFinished, at the wipe's end, clears the surface.
    void ClearDirtySand();
    void DirtySandTweenerFinished();
    bool WipingDirtySand() const;
    // With more than one suggestion and the last one showing, hides it and answers true.
    bool DidPreventRegionPick();
    void DeserializeProject();
    void ShowFirstVisitHint();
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
    Platform::Ref<DrawingCanvasController> canvasController;
    Platform::Ref<::Drawing> drawing;
    Platform::Ref<DrawingSandPenFiller> filler;
    Platform::Ref<Platform::MeshRenderer> suggestionRenderer;
    Platform::Ref<class DrawingHintAnimator> hint;
    // Covers the drawing while a popup is open.
    Platform::Ref<Platform::SceneObject> drawingBlockingSceneObject;
    // Falling grains under the finger while pouring, in the pen's colour.
    Platform::Ref<SandPourParticles> sandParticles;
    // Carries the loose sand's wipe (its tweens).
    Platform::Ref<Platform::Transform> dirtySandTransform;
    Platform::Ref<Platform::AudioSource> audio;  // one-shot sounds
    Platform::Ref<Platform::AudioClip> peelClip, saveClip;
    float normalPaintDelay = 0.066f;
    float thinPaintDelay = 0.133f;

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BeginListeningToCanvasEvents();
    void EndListeningToCanvasEvents();
    void CanvasUndoButtonPressed(DrawingCanvasController*) { Undo(); }
    void CanvasRedoButtonPressed(DrawingCanvasController*) { Redo(); }
    void CanvasPenSizeButtonPressed(DrawingCanvasController*, float size, bool thinned) { PenSizeButtonPressed(size, thinned); }
    void CanvasSaveButtonPressed(DrawingCanvasController*, bool autosave) { Save(autosave); }
    void CanvasShareButtonPressed(DrawingCanvasController*);
    void CanvasCurrentSuggestionChanged(DrawingCanvasController*);
    void CanvasPenReloadPopupOpened(DrawingCanvasController*);
    void CanvasPenReloadPopupClosed(DrawingCanvasController*);
    void AlbumCoordinatorCurrentSandPenChanged(Drawings::AlbumCoordinator*) { SetupSandPenAndPicker(); }
    void PressAt(Platform::Vector2 screen);
    bool SurfacePoint(Platform::Vector2 screen, Platform::Vector3& world, Platform::Vector2& uv) const;
    void BeginStroke(Platform::Vector3 at, Platform::Vector2 uv);
    void ContinueStroke(Platform::Vector3 at, Platform::Vector2 uv, float dt);
    bool Peeled(Platform::Vector2 uv) const;
    void EndStroke();
    void StampAt(Platform::Vector3 at);
    void ShowSandStream(bool shown, Platform::Vector3 at);
    // The wipe's tweens: on dirtySandTransform's object and below it.
    std::vector<Mervanta::Utilities::Deprecated::Tweens::UITweener*> DirtySandTweens() const;

    bool restored = false;
    bool leaving = false;
    bool listening = false;
    bool pressOnButton = false;  // the press began on a control: no pouring until release
    bool stroking = false;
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
    float drawingScale = 1;
};

// The same screen inside the play games: the same behaviour and defaults.
class PlayDrawingRootController : public DrawingRootController {};

}  // namespace Tivolanti::Scenes
