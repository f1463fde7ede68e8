/*
 * Builds the strip's entries from the coordinator's albums and acts on taps. Start makes the first
 * entries and then subscribes to AlbumAdded; later albums pass through the same SetupAlbumEntry.
 * AlbumSelectionRoot owns the entry list and the highlight, and is told here when either is out of
 * date.
 */
#include "catalogue/AlbumSelectionController.h"

#include <algorithm>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;
using Tivolanti::Drawings::AlbumCoordinator;

namespace Tivolanti::UI {

void AlbumSelectionController::Start() {
    SetupAlbumEntries();
    if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator()) {
        coordinator->AlbumAdded.Add(this, &AlbumSelectionController::CoordinatorAlbumAdded);
        listening = true;
    }
}

void AlbumSelectionController::OnDestroy() {
    // The coordinator is asked for only if one exists, so teardown has no need to bring one up
    // just to unsubscribe.
    if (listening && AlbumCoordinator::IsSharedAlbumCoordinatorCreated())
        if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
            coordinator->AlbumAdded.Remove(this, &AlbumSelectionController::CoordinatorAlbumAdded);
    listening = false;
}

void AlbumSelectionController::CoordinatorAlbumAdded(AlbumCoordinator*, Drawings::Album* album) {
    AlbumSelectionRoot* r = Root();
    if (!r || !album) return;
    if (r->GetAlbumEntry(album)) return;
    SceneObject* container = r->AlbumEntriesContainer();
    // SetupAlbumEntry may skip an album without saying so, and the child count shows it: 4 before
    // and 4 after means nothing was added, so there is nothing to move.
    const size_t before = container ? container->ChildCount() : 0;
    SetupAlbumEntry(album, container);
    if (!container || container->ChildCount() == before) return;
    // In the catalogue's order: before the first entry of an album listed after it.
    SceneObject* entry = container->Children().back().get();
    const auto listed = AlbumCoordinator::SharedAlbumCoordinator()->Albums();
    // An album that is not listed gets the list's size, which sorts it after the listed ones.
    auto order = [&](Drawings::Album* a) { return std::find(listed.begin(), listed.end(), a) - listed.begin(); };
    for (const auto& child : container->Children()) {
        auto* other = child->GetComponent<AlbumEntryComponent>();
        if (child.get() == entry || !other || !other->Album() || other->Album()->MadeByUser()) continue;
        // With entries at catalogue positions 0, 1, 3 and 4, a new album at position 2 takes the
        // place of the entry at 3. The loop ends right after the move because the move rearranges
        // the children being walked. If no later album is found, the entry stays last.
        if (order(other->Album()) > order(album)) {
            entry->SetSiblingIndex(child->SiblingIndex());
            break;
        }
    }
    // The move came after SetupAlbumEntry had marked the list, so it is marked once more.
    r->AlbumEntries().SetNeedsRefresh();
}

void AlbumSelectionController::SetupAlbumEntries() {
    AlbumSelectionRoot* r = Root();
    SceneObject* container = r ? r->AlbumEntriesContainer() : nullptr;
    AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator();
    if (!r || !container || !albumEntryTemplate || !coordinator) return;
    for (Drawings::Album* album : coordinator->Albums()) SetupAlbumEntry(album, container);
    StartRoutine(CenterOnCurrentAlbum());
}

void AlbumSelectionController::SetupAlbumEntry(Drawings::Album* album, SceneObject* container) {
    if (!album || !container || !albumEntryTemplate) return;
    if (album->ContainsTiles() || album->Drawings().empty()) return;
    SceneObject& copy = Instantiate(albumEntryTemplate->sceneObject(), container);
    copy.SetName(albumEntryTemplate->sceneObject().Name());
    // The copy is switched on explicitly, so the template itself can stay inactive in the scene.
    copy.SetActive(true);
    auto* entry = copy.GetComponent<AlbumEntryComponent>();
    if (!entry) return;
    entry->SetAlbum(album);
    entry->ButtonPressed.Add(this, &AlbumSelectionController::AlbumEntryButtonPressed);
    if (album->MadeByUser()) copy.SetAsFirstSibling();
    if (AlbumSelectionRoot* r = Root()) {
        // The cached list lacks the new entry, and the new entry may now be the one nearest the
        // highlight centre.
        r->AlbumEntries().SetNeedsRefresh();
        r->SetHighlightedAlbumNeedsRefresh();
    }
}

Routine AlbumSelectionController::CenterOnCurrentAlbum() {
    co_await Seconds{CenterOnCurrentAlbumDelay};
    // Coordinator and root are looked up after the wait, not before, since either may have gone
    // meanwhile.
    AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator();
    if (AlbumSelectionRoot* r = Root(); r && coordinator) r->CenterOnAlbum(coordinator->CurrentAlbum());
}

void AlbumSelectionController::AlbumEntryButtonPressed(AlbumEntryComponent* albumEntry) {
    if (!albumEntry) return;
    // The current album is set before the scene change, so the next scene can already read it.
    if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
        coordinator->SetCurrentAlbum(albumEntry->Album());
    LoadScene(Application::SceneCategory::DrawingSelection);
}

}  // namespace Tivolanti::UI
