/*
 * Keeps the undo and redo history of the shapes panel and rebuilds the panel from it. A snapshot
 * of the live shapes goes onto the undo list, and undoing or redoing takes the newest entry off
 * one list, puts a snapshot of the present panel on the other, then clears both layers and
 * instantiates the templates again. An entry holds the state to return to, so AddCurrentStep has
 * to run before the panel is changed; called afterwards, the first undo would only restore what is
 * already there. Recording a step empties the redo list and drops the oldest entries beyond the
 * limit.
 */
#include "maker/DrawingMakerUndoController.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/Routine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Tivolanti::Drawings {

namespace {

// Marked for destruction itself or through a parent up to (not including) `root`.
bool BeingDestroyed(const SceneObject* object, const SceneObject* root) {
    for (const SceneObject* o = object; o && o != root; o = o->Parent())
        if (o->IsDestroyPending() || o->IsDestroyed()) return true;
    return false;
}

// Takes every child out of `layer` and destroys it at the end of the frame.
// Taken out and hidden first, so that nothing counts it in the meantime.
void ClearLayer(SceneObject* layer) {
    if (!layer) return;
    // Copied first, because SetParent(nullptr) below changes the child list that would otherwise
    // be walked.
    std::vector<SceneObject*> children;
    for (const auto& child : layer->Children()) children.push_back(child.get());
    for (SceneObject* child : children) {
        child->SetActive(false);
        child->SetParent(nullptr);
        Object::Destroy(child);
    }
}

void ShowWhole(UI::Image& image, Texture2D* texture) {
    // Without a recorded texture the image keeps the sprite it was copied with from the template.
    if (!texture) return;
    image.sprite =
        Sprite::Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())), Vector2(0.5f, 0.5f));
}

}  // namespace

std::vector<DrawingMakerShape*> DrawingMakerUndoController::LiveShapes(SceneObject* outlines) {
    std::vector<DrawingMakerShape*> out;
    if (!outlines) return out;
    for (DrawingMakerShape* shape : outlines->GetComponentsInChildren<DrawingMakerShape>(false))
        if (!shape->IsDestroyPending() && !BeingDestroyed(&shape->sceneObject(), outlines)) out.push_back(shape);
    return out;
}

std::optional<DrawingMakerUndoStep> DrawingMakerUndoController::GetStep() {
    SceneObject* outlines = shapesOutlinesContainer.Get();
    // No layer gives no step, while a layer without shapes gives a step with no records, which
    // when applied empties the panel.
    if (!outlines) return std::nullopt;
    DrawingMakerUndoStep step;
    for (DrawingMakerShape* shape : LiveShapes(outlines)) {
        std::vector<DrawingMakerUndoStepComponentConfig> configs;
        // The walk stops at the shape, as LiveShapes has already checked the shape and its
        // parents. The order of the levels matters: Dress matches them to the new shape's levels
        // by index.
        for (DrawingMakerShapeTexture* level : shape->ShapeTextures().Components())
            if (!BeingDestroyed(&level->sceneObject(), &shape->sceneObject()))
                configs.push_back({Ref<Texture2D>(level->Texture()), level->MaxScale()});
        step.UndoStepComponents.emplace_back(std::move(configs), shape->InteriorTexture(), shape->MinScaleValue(),
                                             shape->MaxScaleValue(), shape->transform(), shape->ScrollRect());
    }
    return step;
}

void DrawingMakerUndoController::AddCurrentStep() {
    // Without an outline layer an empty step is stored, so each call adds exactly one entry.
    steps.push_back(GetStep().value_or(DrawingMakerUndoStep{}));
    for (DrawingMakerUndoStep& s : redoSteps) s.Clear();
    redoSteps.clear();
    Trim();
}

void DrawingMakerUndoController::UndoStep() {
    if (!CanUndo()) return;
    // With steps [A, B] and the panel showing C, undo leaves steps [A] and redo [C] and shows B;
    // redo then gives steps [A, B] and shows C. The snapshot must be taken before Apply, which
    // destroys the shapes it reads.
    std::optional<DrawingMakerUndoStep> step = std::move(steps.back());
    steps.pop_back();
    redoSteps.push_back(GetStep().value_or(DrawingMakerUndoStep{}));
    Apply(step);
}

void DrawingMakerUndoController::RedoStep() {
    if (!CanRedo()) return;
    std::optional<DrawingMakerUndoStep> step = std::move(redoSteps.back());
    redoSteps.pop_back();
    // No Trim is needed: undo and redo each move one entry across, so the two lists together keep
    // their length.
    steps.push_back(GetStep().value_or(DrawingMakerUndoStep{}));
    Apply(step);
}

void DrawingMakerUndoController::Apply(const std::optional<DrawingMakerUndoStep>& step) {
    if (!step) return;
    SceneObject* outlines = shapesOutlinesContainer.Get();
    DrawingMakerShape* original = shapeTemplate.Get();
    // Tested before anything is cleared, so that a missing layer or template leaves the present
    // shapes standing. The interior layer is optional: without it the outlines alone are rebuilt.
    if (!outlines || !original) {
        LogWarning("[DrawingMaker] undo step not applied: no outline layer or no shape template");
        return;
    }
    SceneObject* interiors = shapesInteriorsContainer.Get();
    ClearLayer(outlines);
    ClearLayer(interiors);

    DrawingMakerShape* last = nullptr;
    const auto& records = step->UndoStepComponents;
    for (size_t k = 0; k < records.size(); ++k) {
        const DrawingMakerUndoStepComponent& record = records[k];
        DrawingMakerShape& shape = Instantiate(*original, outlines);
        shape.sceneObject().SetName("Shape" + std::to_string(k));
        Transform& t = shape.transform();
        t.SetLocalPosition(record.Position);
        t.SetLocalRotation(record.Rotation);
        t.SetLocalScale(record.Scale);
        Dress(shape, record);
        // Which level shows depends on the shape's scale and each level's MaxScale, so this comes
        // after both are set.
        shape.SetShapeTextureByScale();
        if (UI::Image* interiorOriginal = shapeInteriorTemplate.Get(); interiorOriginal && interiors) {
            UI::Image& interior = Instantiate(*interiorOriginal, interiors);
            interior.sceneObject().SetName("ShapeInterior" + std::to_string(k));
            ShowWhole(interior, record.InteriorTexture.Get());
            shape.SetInteriorSceneObject(&interior);
            shape.SetInterior();
        }
        last = &shape;
    }
    // Sent for an empty step too, with a null shape; otherwise with the last one rebuilt.
    Events::Notify(StepApplied, this, last);
}

void DrawingMakerUndoController::Dress(DrawingMakerShape& shape, const DrawingMakerUndoStepComponent& record) {
    shape.SetInteriorTexture(record.InteriorTexture.Get());
    shape.SetMinScaleValue(record.MinScale);
    shape.SetMaxScaleValue(record.MaxScale);
    shape.SetScrollRect(record.ScrollRect.Get());
    const auto& configs = record.ShapeTextureConfigs;
    for (size_t k = 0; k < configs.size(); ++k) {
        // Read again each round, since a level added in the previous round has to count. With two
        // template levels and four recorded ones, rounds 0 and 1 reuse the template's, round 2
        // copies the second and round 3 copies the copy.
        std::vector<DrawingMakerShapeTexture*> levels = shape.ShapeTextures().Components();
        DrawingMakerShapeTexture* level = nullptr;
        if (k < levels.size()) {
            level = levels[k];
        } else {
            SceneObject* added;
            if (!levels.empty()) {
                added = &Instantiate(levels.back()->sceneObject(), &shape.sceneObject());
            } else {
                // A template without any level has none to copy: make a plain one.
                added = &SceneObject::CreateUI("TextureLvl", &shape.sceneObject());
                added->AddComponent<UI::Image>();
                added->AddComponent<DrawingMakerShapeTexture>();
            }
            added->SetName("TextureLvl" + std::to_string(shape.sceneObject().ChildCount()));
            level = added->GetComponent<DrawingMakerShapeTexture>();
            shape.RefreshShapeTextures();
        }
        if (!level) continue;
        level->SetTexture(configs[k].Texture.Get());
        level->SetMaxScale(configs[k].MaxScale);
        // Any SetupImage run by Awake came before this texture was assigned, so the image must be
        // set up again.
        level->SetupImage();
    }
    // Exactly the recorded levels: the template's extra ones go at once.
    std::vector<DrawingMakerShapeTexture*> levels = shape.ShapeTextures().Components();
    // Immediate, so that the refresh below no longer finds them; `levels` is a copy, so its
    // indices hold while objects go.
    for (size_t k = configs.size(); k < levels.size(); ++k) Object::DestroyImmediate(&levels[k]->sceneObject());
    shape.RefreshShapeTextures();
}

void DrawingMakerUndoController::Trim() {
    // A negative limit counts as 0 and keeps nothing. With a limit of 20 and 21 steps, one is
    // dropped from the front, where the oldest is.
    const size_t keep = size_t(std::max(0, maxNumberOfSteps));
    if (steps.size() <= keep) return;
    const size_t drop = steps.size() - keep;
    for (size_t i = 0; i < drop; ++i) steps[i].Clear();
    steps.erase(steps.begin(), steps.begin() + std::ptrdiff_t(drop));
    UnloadUnusedAssets();
}

void DrawingMakerUndoController::UnloadUnusedAssets() {
    // One unload at a time: a request made while another runs is dropped, not queued.
    if (unloadingUnusedAssets) return;
    unloadingUnusedAssets = true;
    auto operation = SceneManager::UnloadUnusedAssets();
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame, whereas captures would die with the temporary lambda at the
    // first suspension.
    StartRoutine([](DrawingMakerUndoController* self, std::shared_ptr<AsyncOperation> op) -> Routine {
        while (op && !op->IsDone()) co_await NextFrame{};
        self->unloadingUnusedAssets = false;
    }(this, operation));
}

}  // namespace Tivolanti::Drawings
