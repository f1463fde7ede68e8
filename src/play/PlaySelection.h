/*
 * Declares the tile selection screen as a view and its controller. The view turns tile presses,
 * pointer moves, the proceed button and the end of the transition into events that carry the view
 * as first argument. The controller declares one private handler for each of the view's six
 * events, and further handlers for pool tiles that take the pointer data directly. State that
 * outlives a single event, such as the dragged tile, the hover count and the load and proceed
 * flags, is kept in the controller and not in the view.
 */
#pragma once
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "play/MemoryTile.h"
#include "play/PlayConfig.h"
#include "play/PlayMemory.h"
#include "shell/CanvasRootController.h"

namespace Tivolanti::UI {

// The tile selection view: the scrolling pool, the slots, proceed and the difficulty labels.
class PlayRoot : public CanvasRoot {
public:
    Platform::Event<PlayRoot*, MemoryTile*> SelectedTilePressed, PoolTileSelected, TilePointerEntered,
        TilePointerExited;
    Platform::Event<PlayRoot*> ProceedButtonPressed, TransitionFinished;

    // A null tile raises nothing, so a listener reached through here can use the tile without
    // testing it.
    void PoolTileWasPressed(MemoryTile* tile) {
        if (tile) Platform::Events::Notify(PoolTileSelected, this, tile);
    }
    void ProceedButtonWasPressed() { Platform::Events::Notify(ProceedButtonPressed, this); }
    void TransitionTweenersFinished() { Platform::Events::Notify(TransitionFinished, this); }

    // Scene values.
    Platform::Ref<Platform::RectTransform> selectedTilesDropTarget;
    std::vector<Platform::Ref<MemoryTile>> selectedTiles;
    Platform::Ref<Platform::UI::ScrollRect> tilePoolScrollRect;
    Platform::Ref<Platform::SceneObject> tilePoolTransform;
    Platform::Ref<Platform::UI::Button> proceedButton;
    Platform::Ref<Platform::UI::Text> easyText, averageText, hardText;
    Tweeners transitionTweeners;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SlotPressed(MemoryTile* tile);
    void SlotEntered(MemoryTile* tile, Platform::UI::PointerEventData*);
    void SlotExited(MemoryTile* tile, Platform::UI::PointerEventData*);
};

// Builds the pool, lifts dragged tiles into the slots and sends each pick to be painted.
class PlayController : public CanvasRootController<PlayRoot> {
public:
    Play::PlayConfig* PlayConfig();
    int MaxNumberOfTiles() const { return maxNumberOfTiles; }
    MemoryTile* DraggedPoolTile() const { return draggedPoolTile.Get(); }
    void SetDraggedPoolTile(MemoryTile* tile);
    Platform::SceneObject* DraggedTileSceneObject() const { return draggedTileSceneObject.Get(); }
    // The list is returned by value, so a caller that keeps it does not see tiles added to the
    // pool later.
    std::vector<MemoryTile*> PoolTiles() const;
    bool LoadPending() const { return loadPending_; }
    // Proceed is possible: an exact setup that the memory board can deal in full.
    bool CanProceed();

    // Scene values.
    int maxNumberOfTiles = 6;
    // The default is twice maxNumberOfTiles, 2 * 6 = 12. The two are separate scene values, so
    // changing one does not adjust the other.
    int memoryBoardSlots = 12;
    Platform::Ref<MemoryTile> poolTileTemplate;
    Play::CursorConfig openHandCursor, closedHandCursor;

protected:
    void Start() override;
    void Update() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void AddPoolTile(Drawing* drawing);
    void RefreshSlots();
    void RefreshCursor();
    void Pick(MemoryTile* tile);
    void RootSelectedTilePressed(PlayRoot*, MemoryTile* tile);
    // A pool tile picked through the view's event goes to Pick as it is; the view argument is not
    // needed.
    void RootPoolTileSelected(PlayRoot*, MemoryTile* tile) { Pick(tile); }
    void RootTilePointerEntered(PlayRoot*, MemoryTile*);
    void RootTilePointerExited(PlayRoot*, MemoryTile*);
    void RootProceedButtonPressed(PlayRoot*);
    void RootTransitionFinished(PlayRoot*);
    void PoolTileDragged(MemoryTile* tile, Platform::UI::PointerEventData* e);
    void PoolTileEntered(MemoryTile*, Platform::UI::PointerEventData*);
    void PoolTileExited(MemoryTile*, Platform::UI::PointerEventData*);

    Platform::Ref<Play::PlayConfig> playConfig;
    Platform::Ref<Platform::SceneObject> draggedTileSceneObject;
    Platform::Vector2 prevMousePos{0, 0};
    Platform::Ref<MemoryTile> draggedPoolTile;
    int numberOfHoveredTiles = 0;
    bool loadPending_ = false;
    bool proceeding_ = false;
};

}  // namespace Tivolanti::UI
