/*
 * Runs the screen on which tiles are picked for the memory game. PlayRoot relays events from
 * filled slots, and PlayController moves drawings between the pool and the picks, which live in
 * the shared PlayConfig and so outlast the screen. Dropping a pool tile on the target picks it and
 * loads the drawing scene; the proceed button plays the exit transition and then loads the memory
 * game. The flags loadPending_ and proceeding_ block further picks, removals and proceeding once
 * either has begun. After a change to the picks, RefreshSlots has to run to bring slots, button
 * and labels in line.
 */
#include "play/PlaySelection.h"

#include <algorithm>

#include "catalogue/AlbumCoordinator.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Tivolanti::UI {

using Tweens = Mervanta::Utilities::Deprecated::Tweens::UITweener;

void PlayRoot::Awake() {
    for (auto& s : selectedTiles)
        if (MemoryTile* t = s.Get()) {
            t->Pressed.Add(this, &PlayRoot::SlotPressed);
            t->PointerEntered.Add(this, &PlayRoot::SlotEntered);
            t->PointerExited.Add(this, &PlayRoot::SlotExited);
        }
}

// Mirrors Awake; a handler added there has to be removed here too.
void PlayRoot::OnDestroy() {
    for (auto& s : selectedTiles)
        if (MemoryTile* t = s.Get()) {
            t->Pressed.Remove(this, &PlayRoot::SlotPressed);
            t->PointerEntered.Remove(this, &PlayRoot::SlotEntered);
            t->PointerExited.Remove(this, &PlayRoot::SlotExited);
        }
}

// An empty slot has no texture and raises nothing, so the controller hears only of slots that hold
// a drawing. The two hover relays below follow the same rule.
void PlayRoot::SlotPressed(MemoryTile* t) {
    if (t && t->Texture()) Platform::Events::Notify(SelectedTilePressed, this, t);
}
void PlayRoot::SlotEntered(MemoryTile* t, Platform::UI::PointerEventData*) {
    if (t && t->Texture()) Platform::Events::Notify(TilePointerEntered, this, t);
}
void PlayRoot::SlotExited(MemoryTile* t, Platform::UI::PointerEventData*) {
    if (t && t->Texture()) Platform::Events::Notify(TilePointerExited, this, t);
}

Play::PlayConfig* PlayController::PlayConfig() {
    if (!playConfig) playConfig = Play::PlayConfig::DefaultConfig();
    return playConfig.Get();
}

// Keeps the mark on at most one tile: the previous one is unmarked before the new one is set. Null
// simply ends the drag.
void PlayController::SetDraggedPoolTile(MemoryTile* tile) {
    if (auto* previous = draggedPoolTile.Get()) previous->SetIsDragged(false);
    draggedPoolTile = tile;
    if (tile) tile->SetIsDragged(true);
}

std::vector<MemoryTile*> PlayController::PoolTiles() const {
    std::vector<MemoryTile*> out;
    // A destroyed tile can still be listed among the children, so it is filtered out here.
    if (auto* r = Root(); r && r->tilePoolTransform)
        for (auto& c : r->tilePoolTransform->Children())
            if (auto* t = c->GetComponent<MemoryTile>(); t && !c->IsDestroyed()) out.push_back(t);
    return out;
}

void PlayController::BeginListeningToUIEvents() {
    PlayRoot* r = Root();
    if (!r) return;
    r->SelectedTilePressed.Add(this, &PlayController::RootSelectedTilePressed);
    r->PoolTileSelected.Add(this, &PlayController::RootPoolTileSelected);
    r->TilePointerEntered.Add(this, &PlayController::RootTilePointerEntered);
    r->TilePointerExited.Add(this, &PlayController::RootTilePointerExited);
    r->ProceedButtonPressed.Add(this, &PlayController::RootProceedButtonPressed);
    r->TransitionFinished.Add(this, &PlayController::RootTransitionFinished);
}

// Must list the same handlers as BeginListeningToUIEvents, or one would remain attached or be
// called twice after listening begins again.
void PlayController::EndListeningToUIEvents() {
    PlayRoot* r = Root();
    if (!r) return;
    r->SelectedTilePressed.Remove(this, &PlayController::RootSelectedTilePressed);
    r->PoolTileSelected.Remove(this, &PlayController::RootPoolTileSelected);
    r->TilePointerEntered.Remove(this, &PlayController::RootTilePointerEntered);
    r->TilePointerExited.Remove(this, &PlayController::RootTilePointerExited);
    r->ProceedButtonPressed.Remove(this, &PlayController::RootProceedButtonPressed);
    r->TransitionFinished.Remove(this, &PlayController::RootTransitionFinished);
}

void PlayController::Start() {
    PlayRoot* r = Root();
    if (!r) return;
    auto* config = PlayConfig();
    // Setups the memory board cannot deal in full are never offered.
    for (const auto& s : config->ValidBoardSetups())
        if (s.numberOfTiles * 2 > memoryBoardSlots)
            Platform::LogWarning("[Play] The board setup for " + std::to_string(s.numberOfTiles) +
                                 " tiles needs more than the board's " + std::to_string(memoryBoardSlots) + " cards");
    if (config->TileDrawings().empty()) Platform::LogWarning("[Play] No tiles: the tile album is missing or empty");
    // Picks of drawings that have gone are dropped.
    auto& picked = config->SelectedTileDrawings();
    // Dead references would still count towards the limit in Pick, which looks at the raw list.
    std::erase_if(picked, [](const Platform::Ref<Drawing>& d) { return !d; });
    // Only drawings not yet picked go to the pool, so each one is offered either there or in a
    // slot.
    for (Drawing* d : config->TileDrawings())
        if (d && std::none_of(picked.begin(), picked.end(), [d](auto& p) { return p.Get() == d; })) AddPoolTile(d);
    RefreshSlots();
}

// Makes one pool tile from the template, face up at once without a turn. Used for the first
// filling and when a pick is taken back; without a root, template or pool nothing is added.
void PlayController::AddPoolTile(Drawing* drawing) {
    PlayRoot* r = Root();
    MemoryTile* original = poolTileTemplate.Get();
    if (!r || !original || !r->tilePoolTransform) return;
    Platform::SceneObject& copy = Platform::Instantiate(original->sceneObject(), r->tilePoolTransform.Get());
    copy.SetActive(true);
    auto* tile = copy.GetComponent<MemoryTile>();
    if (!tile) return;
    tile->SetTexture(drawing);
    for (auto& c : tile->Cards())
        if (c) c->SetIsFrontFacingImmediately(true);
    tile->Dragged.Add(this, &PlayController::PoolTileDragged);
    tile->PointerEntered.Add(this, &PlayController::PoolTileEntered);
    tile->PointerExited.Add(this, &PlayController::PoolTileExited);
    if (r->tilePoolScrollRect) tile->dragDelegates.push_back(&r->tilePoolScrollRect->sceneObject());
}

// Needs a setup for exactly this number of picks and room for two cards of each. With 20 board
// slots, 10 picks fit, while 11 would need 22 cards.
bool PlayController::CanProceed() {
    auto* config = PlayConfig();
    const int n = int(config->SelectedDrawings().size());
    auto setup = config->GetBoardSetup(n, true);
    return setup && n * 2 <= memoryBoardSlots;
}

void PlayController::RefreshSlots() {
    PlayRoot* r = Root();
    if (!r) return;
    auto picked = PlayConfig()->SelectedDrawings();
    for (size_t i = 0; i < r->selectedTiles.size(); ++i)
        if (MemoryTile* slot = r->selectedTiles[i].Get()) {
            // Slots follow the pick order, and those beyond the last pick are emptied.
            slot->SetTexture(i < picked.size() ? picked[i] : nullptr);
            for (auto& c : slot->Cards())
                if (c) c->SetIsFrontFacingImmediately(true);
        }
    if (auto* b = r->proceedButton.Get()) b->interactable = CanProceed() && !loadPending_;
    // The exact match is not required here, so a difficulty can be shown for a number of picks
    // that cannot proceed. When no setup is found the labels stay as they were.
    auto setup = PlayConfig()->GetBoardSetup(int(picked.size()), false);
    if (setup && r->easyText && r->averageText && r->hardText) {
        r->easyText->sceneObject().SetActive(setup->difficulty == Play::DifficultyCategory::Easy);
        r->averageText->sceneObject().SetActive(setup->difficulty == Play::DifficultyCategory::Average);
        r->hardText->sceneObject().SetActive(setup->difficulty == Play::DifficultyCategory::Hard);
    }
}

// Adds the tile's drawing to the picks, then opens it for drawing. Nothing happens at the maximum
// number of tiles or when the drawing is already picked.
void PlayController::Pick(MemoryTile* tile) {
    PlayRoot* r = Root();
    // One pick at a time: a second pick before the drawing scene has loaded would start a second load.
    if (!r || !tile || !tile->Texture() || loadPending_ || proceeding_) return;
    auto* config = PlayConfig();
    auto& picked = config->SelectedTileDrawings();
    Drawing* drawing = tile->Texture();
    if (int(picked.size()) >= maxNumberOfTiles) return;
    if (std::any_of(picked.begin(), picked.end(), [drawing](auto& p) { return p.Get() == drawing; })) return;
    picked.emplace_back(drawing);
    RefreshSlots();
    auto* albums = Drawings::AlbumCoordinator::SharedAlbumCoordinator();
    // The current drawing and album are set before the load, so they are in place when the next
    // scene starts.
    albums->SetCurrentDrawing(drawing);
    albums->SetCurrentAlbum(drawing->Album());
    loadPending_ = LoadScene(Application::SceneCategory::PlayDrawing, 0);
    if (tile == draggedPoolTile.Get()) SetDraggedPoolTile(nullptr);
    Destroy(&tile->sceneObject());
    // Repeated because loadPending_ has changed since the first call; this one turns the proceed
    // button off.
    RefreshSlots();
}

// Starts a drag by making a copy to move, while the original stays in the pool, marked as dragged.
// A drag already under way blocks another.
void PlayController::PoolTileDragged(MemoryTile* tile, Platform::UI::PointerEventData*) {
    PlayRoot* r = Root();
    if (!tile || draggedPoolTile || !r) return;
    // The list must not scroll while a tile is being carried; Update enables it again on release.
    if (r->tilePoolScrollRect) r->tilePoolScrollRect->SetEnabled(false);
    SetDraggedPoolTile(tile);
    Platform::SceneObject* parent =
        r->selectedTilesDropTarget ? &r->selectedTilesDropTarget->sceneObject() : &r->sceneObject();
    const Platform::Vector3 at = tile->transform().position();
    Platform::SceneObject& copy = Platform::Instantiate(tile->sceneObject(), parent);
    copy.SetActive(true);
    if (auto* c = copy.GetComponent<MemoryTile>()) {
        // The original was marked before it was copied, so the mark is taken off the copy.
        c->SetIsDragged(false);
        c->dragDelegates.clear();
    }
    // The copy follows the finger above everything and takes no touches itself.
    copy.transform().SetPosition(at);
    draggedTileSceneObject = &copy;
    // Movement is measured from here; an older position would make the copy jump on the first
    // frame.
    prevMousePos = Platform::Input::mousePosition();
    RefreshCursor();
}

void PlayController::Update() {
    if (Platform::Input::GetMouseButton(0)) {
        const Platform::Vector2 v = Platform::Input::mousePosition();
        if (auto* copy = draggedTileSceneObject.Get(); copy && (v.x != 0 || v.y != 0)) {
            Platform::Vector3 p = copy->transform().position();
            // Moves by the pointer's change, which keeps the grip point: from (100, 50) to (130,
            // 60) shifts the copy by (30, 10). A position of exactly (0, 0) moves nothing.
            copy->transform().SetPosition(p + Platform::Vector3(v - prevMousePos, 0));
        }
        prevMousePos = v;
    }
    if (Platform::SceneObject* copy = draggedTileSceneObject.Get(); copy && Platform::Input::GetMouseButtonUp(0)) {
        PlayRoot* r = Root();
        MemoryTile* tile = draggedPoolTile.Get();
        bool inside = false;
        if (r && r->selectedTilesDropTarget) {
            Platform::Vector3 c[4];
            r->selectedTilesDropTarget->GetWorldCorners(c);
            const Platform::Vector3 p = copy->transform().position();
            // Tests the position of the copy, not of the pointer, against two opposite corners,
            // edges included. Without a drop target the tile counts as dropped outside and stays
            // in the pool.
            inside = p.x >= c[0].x && p.x <= c[2].x && p.y >= c[0].y && p.y <= c[2].y;
        }
        Destroy(copy);
        draggedTileSceneObject = nullptr;
        if (tile) tile->SetIsDragged(false);
        // The drag is fully cleared before Pick, which may destroy the tile and start a load.
        draggedPoolTile = nullptr;
        if (r && r->tilePoolScrollRect) r->tilePoolScrollRect->SetEnabled(true);
        if (inside) Pick(tile);
        RefreshCursor();
    }
}

void PlayController::PoolTileEntered(MemoryTile*, Platform::UI::PointerEventData*) {
    // A count rather than a flag, because the next tile may be entered before the last one is
    // left: 1, 2, 1 keeps the hand on.
    ++numberOfHoveredTiles;
    RefreshCursor();
}
void PlayController::PoolTileExited(MemoryTile*, Platform::UI::PointerEventData*) {
    // Held at 0, so an exit whose entry was not counted cannot hide the hand later.
    numberOfHoveredTiles = std::max(0, numberOfHoveredTiles - 1);
    RefreshCursor();
}
// Filled slots share the count with the pool tiles, so the hand works the same over both.
void PlayController::RootTilePointerEntered(PlayRoot*, MemoryTile* t) { PoolTileEntered(t, nullptr); }
void PlayController::RootTilePointerExited(PlayRoot*, MemoryTile* t) { PoolTileExited(t, nullptr); }

// A drag takes precedence over hovering, and the reset first covers the case where neither
// applies.
void PlayController::RefreshCursor() {
    Play::CursorConfig::Reset();
    if (draggedTileSceneObject)
        closedHandCursor.Apply();
    else if (numberOfHoveredTiles > 0)
        openHandCursor.Apply();
}

// Takes a pick back: its drawing leaves the list and returns to the pool as a new tile.
void PlayController::RootSelectedTilePressed(PlayRoot* r, MemoryTile* tile) {
    if (!r || !tile || !tile->Texture() || loadPending_ || proceeding_) return;
    auto& picked = PlayConfig()->SelectedTileDrawings();
    Drawing* drawing = tile->Texture();
    auto it = std::find_if(picked.begin(), picked.end(), [drawing](auto& p) { return p.Get() == drawing; });
    if (it == picked.end()) return;
    // A slot that has been emptied relays no exit, so the hover is counted down here.
    if (numberOfHoveredTiles > 0) {
        --numberOfHoveredTiles;
        RefreshCursor();
    }
    // The picks behind it move up one place, which RefreshSlots then shows.
    picked.erase(it);
    AddPoolTile(drawing);
    RefreshSlots();
}

void PlayController::RootProceedButtonPressed(PlayRoot* r) {
    if (!r || !CanProceed() || loadPending_ || proceeding_) return;
    proceeding_ = true;
    if (auto* b = r->proceedButton.Get()) b->interactable = false;
    for (auto& t : r->transitionTweeners)
        if (auto* tween = t.Get(); tween && tween->duration < 0.7f)
            tween->delay = Play::RandomRange(0, 1) * (0.7f - tween->duration);
    // Without tweens no transition will report its end, so the finish is called directly.
    if (r->transitionTweeners.empty()) {
        RootTransitionFinished(r);
        return;
    }
    Tweens::Play(r->transitionTweeners, true, true);
}

// Loads the memory game once the last tween is done; a call while another is still enabled returns
// and leaves it to a later one.
void PlayController::RootTransitionFinished(PlayRoot* r) {
    if (!proceeding_ || loadPending_) return;
    if (r)
        for (auto& t : r->transitionTweeners)
            if (t && t->Enabled()) return;  // the transition has not ended everywhere yet
    loadPending_ = LoadScene(Application::SceneCategory::PlayMemory, 0);
    // If the load did not start, picking and taking back work again.
    if (!loadPending_) proceeding_ = false;
}

}  // namespace Tivolanti::UI
