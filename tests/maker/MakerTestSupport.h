/*
 * Sets up a small drawing panel inside the test engine and repeats on it the steps of dropping a
 * shape. The drawing and the undo controller are given the same two containers, so both see
 * whatever Place puts there. A test makes its list shapes with MakeShape, calls UseTemplates, and
 * only then calls Place, which copies the interior template that UseTemplates stored in the undo
 * controller.
 */
#pragma once
#include <string>
#include <vector>

#include "maker/DrawingMakerDrawing.h"
#include "maker/DrawingMakerShape.h"
#include "maker/DrawingMakerUndoController.h"
#include "platform/core/Assets.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "support/EngineFixture.h"

// A maker panel with its two layers, an undo controller, the generic shape
// and interior templates, and list shapes made to order.
class MakerTest : public TestSupport::EngineTest {
protected:
    using Shape = DrawingMakerShape;
    using Drawing = Tivolanti::Drawings::DrawingMakerDrawing;
    using Undo = Tivolanti::Drawings::DrawingMakerUndoController;

    // The undo controller sits on an object of its own, outside the panel whose contents it
    // handles.
    MakerTest() {
        Platform::ConstructionScope scope;
        Platform::SceneObject& panel = Platform::SceneObject::CreateUI("Drawing");
        interiors = &Platform::SceneObject::CreateUI("Interiors", &panel);
        outlines = &Platform::SceneObject::CreateUI("Outlines", &panel);
        drawing = &panel.AddComponent<Drawing>();
        drawing->shapesOutlinesContainer = outlines;
        drawing->shapesInteriorsContainer = interiors;
        undo = &Platform::SceneObject::Create("Undo").AddComponent<Undo>();
        undo->shapesOutlinesContainer = outlines;
        undo->shapesInteriorsContainer = interiors;
        undo->maxNumberOfSteps = 10;
    }

    // Callers derive the name from the shape, so "Star" with two levels owns "Star_interior",
    // "Star_lvl0" and "Star_lvl1".
    Platform::Texture2D* NewTexture(const std::string& name, int w = 8, int h = 8) {
        auto* t = Platform::AssetRegistry::Create<Platform::Texture2D>(w, h, name);
        Platform::AssetRegistry::SetPinned(t, true);
        return t;
    }

    // A shape with levels of these maxScale values, named "TextureLvl0".. below `parent`.
    Shape& MakeShape(const std::string& name, std::vector<float> levels, Platform::SceneObject* parent = nullptr,
                     float minScale = 0.75f, float maxScale = 2.0f) {
        Platform::ConstructionScope scope;
        Platform::SceneObject& object = Platform::SceneObject::CreateUI(name, parent);
        BuildShape(object, name, levels, minScale, maxScale);
        return *object.GetComponent<Shape>();
    }
    // Fills an object the caller has already made, so that MakeShape and the template builder
    // share one recipe.
    void BuildShape(Platform::SceneObject& object, const std::string& name, const std::vector<float>& levels,
                    float minScale = 0.75f, float maxScale = 2.0f) {
        Shape& shape = object.AddComponent<Shape>();
        shape.minScaleValue = minScale;
        shape.maxScaleValue = maxScale;
        shape.interiorTexture = NewTexture(name + "_interior");
        // Levels become children in the order given, without sorting; an empty list leaves a shape
        // with no level children.
        for (size_t k = 0; k < levels.size(); ++k) {
            Platform::SceneObject& level = Platform::SceneObject::CreateUI("TextureLvl" + std::to_string(k), &object);
            level.AddComponent<Platform::UI::Image>();
            auto& lvl = level.AddComponent<DrawingMakerShapeTexture>();
            lvl.texture = NewTexture(name + "_lvl" + std::to_string(k));
            lvl.maxScale = levels[k];
        }
    }
    // The generic shape template has `levels` levels.
    void UseTemplates(int levels) {
        // The count is part of the name, so templates with different numbers of levels do not
        // replace one another.
        const std::string name = "GenericShape" + std::to_string(levels);
        // Registered again by every test: the builder uses this fixture.
        Platform::Templates::Register(name, [this, levels](Platform::SceneObject& root) {
            std::vector<float> scales;
            // Three levels get the largest scales 1.0, 1.25 and 1.5.
            for (int k = 0; k < levels; ++k) scales.push_back(1.0f + 0.25f * k);
            BuildShape(root, "generic", scales);
        });
        Platform::Templates::Register("ShapeInterior",
                                      [](Platform::SceneObject& root) { root.AddComponent<Platform::UI::Image>(); });
        // Both templates must be registered before they are looked up here, as the results are
        // used without a null check.
        undo->shapeTemplate = Platform::Templates::Find(name)->GetComponent<Shape>();
        undo->shapeInteriorTemplate = Platform::Templates::Find("ShapeInterior")->GetComponent<Platform::UI::Image>();
    }

    // What the maker does on a drop: record, copy the list shape into the panel, give it an interior.
    Shape& Place(Shape& source, Platform::Vector3 position, float scale = 1.0f) {
        // Recorded before anything is created, so the step holds the panel without the new shape.
        undo->AddCurrentStep();
        // Counted before the copy is made, and shared by both names: with 2 shapes placed, "Star"
        // becomes "Star2" and its interior "ShapeInterior2".
        const int n = drawing->NumberOfPlacedShapes();
        Shape& shape = Platform::Instantiate(source, outlines);
        shape.sceneObject().SetName(source.sceneObject().Name() + std::to_string(n));
        shape.transform().SetLocalPosition(position);
        shape.transform().SetLocalScale({scale, scale, 1});
        // Dereferences the template, so UseTemplates must have run by now.
        auto& interior = Platform::Instantiate(*undo->shapeInteriorTemplate.Get(), interiors);
        interior.sceneObject().SetName("ShapeInterior" + std::to_string(n));
        // The interior is attached, and the scale set, before the two calls below that bring the
        // shape's pictures up to date.
        shape.SetInteriorSceneObject(&interior);
        shape.SetShapeTextureByScale();
        shape.SetInterior();
        // A new drop starts a new branch of history, so steps undone earlier can no longer be
        // redone.
        undo->RedoSteps().clear();
        return shape;
    }

    // Shapes on the panel now, names in order.
    std::vector<std::string> PanelNames() {
        // Asks the undo controller which shapes are live instead of walking the children, so tests
        // see the panel as undo does.
        std::vector<std::string> names;
        for (Shape* s : Undo::LiveShapes(outlines)) names.push_back(s->sceneObject().Name());
        return names;
    }

    // Set by the constructor and not deleted by the fixture; they point at scene objects and their
    // components.
    Platform::SceneObject* outlines = nullptr;
    Platform::SceneObject* interiors = nullptr;
    Drawing* drawing = nullptr;
    Undo* undo = nullptr;
};
