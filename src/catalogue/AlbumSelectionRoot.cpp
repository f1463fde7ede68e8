/*
 * Keeps the entry nearest to albumHighlightCenter highlighted and lets the strip settle on an
 * entry after scrolling. Scroll changes and new entries only set a flag; a routine looks at it at
 * each HighlightRefreshInterval, so a burst of scroll events costs one pass over the entries.
 * Scrolling that is neither a drag nor the centring tween also starts a wait that ends in centring
 * the closest entry.
 */
#include "catalogue/AlbumSelectionRoot.h"

#include <limits>

#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScrollRect.h"

using namespace Platform;
using Mervanta::Utilities::Collections::ChildComponentList;

namespace Tivolanti::UI {

AlbumSelectionRoot::AlbumSelectionRoot() { RegisterMessage("Recenter", &AlbumSelectionRoot::Recenter); }

// Runtime state is left out on purpose: a copied albumEntries would share the original's list, and
// a copied recenterPending of true would keep this object from starting its own wait.
AlbumSelectionRoot::AlbumSelectionRoot(const AlbumSelectionRoot& other)
    : CanvasRoot(other),
      albumEntriesContainer(other.albumEntriesContainer),
      albumHighlightCenter(other.albumHighlightCenter),
      centerOnClosestChild(other.centerOnClosestChild),
      recenterAfterScrollDelay(other.recenterAfterScrollDelay) {
    RegisterMessage("Recenter", &AlbumSelectionRoot::Recenter);
}

ChildComponentList<AlbumEntryComponent>& AlbumSelectionRoot::AlbumEntries() {
    // The list is made on first use, once the scene values are set, and stays tied to the
    // container it was given then.
    if (!albumEntries)
        albumEntries = std::make_shared<ChildComponentList<AlbumEntryComponent>>(albumEntriesContainer.Get(), false,
                                                                                 false);
    return *albumEntries;
}

void AlbumSelectionRoot::Start() {
    CanvasRoot::Start();
    // The first pass does not wait for the interval; entries added later set the flag and are
    // picked up by the routine.
    RefreshHighlightedAlbum();
    StartRoutine(RefreshHighlightedAlbumRoutine());
}

Routine AlbumSelectionRoot::RefreshHighlightedAlbumRoutine() {
    for (;;) {
        co_await Seconds{HighlightRefreshInterval};
        if (highlightedAlbumNeedsRefresh) RefreshHighlightedAlbum();
    }
}

AlbumEntryComponent* AlbumSelectionRoot::HighlightedEntry() {
    for (AlbumEntryComponent* entry : AlbumEntries().Components())
        if (entry->Highlighted()) return entry;
    return nullptr;
}

void AlbumSelectionRoot::RefreshHighlightedAlbum() {
    highlightedAlbumNeedsRefresh = false;
    Transform* centre = albumHighlightCenter.Get();
    if (!centre) return;
    const Vector3 c = centre->position();
    AlbumEntryComponent* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    const auto entries = AlbumEntries().Components();
    for (AlbumEntryComponent* entry : entries) {
        const float d = glm::length(entry->transform().position() - c);
        if (d < best) best = d, nearest = entry;  // the first of equally near entries stays
    }
    // With distances 120, 40 and 40 the second entry wins. The others are switched off in the same
    // loop, so at most one entry stays highlighted, and unchanged entries return early.
    for (AlbumEntryComponent* entry : entries) entry->SetHighlighted(entry == nearest);
}

void AlbumSelectionRoot::ScrollViewOffsetChanged(Vector2) {
    highlightedAlbumNeedsRefresh = true;
    if (recenterAfterScrollDelay <= 0) return;
    UICenterOnClosestChild* centring = centerOnClosestChild.Get();
    Platform::UI::ScrollRect* scroll = centring ? centring->ScrollRect() : nullptr;
    // Drags settle through the centring itself; its own tween must not restart it.
    if (!scroll || scroll->IsDragging()) return;
    if (centring->scrollTween && centring->scrollTween->Enabled()) return;
    // One waiting routine serves a whole series of changes, as each one moves this time on. With a
    // delay of 0.35, changes at 1.0, 1.2 and 1.3 seconds lead to centring at about 1.65.
    lastScrollTime = Time::unscaledTime();
    if (!recenterPending) {
        recenterPending = true;
        StartRoutine(RecenterWhenResting());
    }
}

Routine AlbumSelectionRoot::RecenterWhenResting() {
    co_await Until{[this] {
        return Time::unscaledTime() - lastScrollTime >= recenterAfterScrollDelay;
    }};
    // Cleared before the early exit below, so a later scroll can start a new wait even when this
    // one centres nothing.
    recenterPending = false;
    UICenterOnClosestChild* centring = centerOnClosestChild.Get();
    Platform::UI::ScrollRect* scroll = centring ? centring->ScrollRect() : nullptr;
    if (!centring || !scroll || scroll->IsDragging()) co_return;
    // Leftover scroll speed would otherwise work against the centring.
    scroll->StopMovement();
    centring->CenterOnClosestChild(false);
}

void AlbumSelectionRoot::Recenter() {
    if (auto* centring = centerOnClosestChild.Get()) centring->CenterOnClosestChild(true);
}

// A null album would match an entry that has no album, so callers test for null first.
AlbumEntryComponent* AlbumSelectionRoot::GetAlbumEntry(Drawings::Album* album) {
    for (AlbumEntryComponent* entry : AlbumEntries().Components())
        if (entry->Album() == album) return entry;
    return nullptr;
}

void AlbumSelectionRoot::CenterOnAlbum(Drawings::Album* album) {
    if (!album) return;
    UICenterOnClosestChild* centring = centerOnClosestChild.Get();
    // Albums left out of the strip have no entry, and the strip then stays where it is.
    AlbumEntryComponent* entry = GetAlbumEntry(album);
    if (!centring || !entry) return;
    centring->CenterOn(&entry->transform(), true);
    highlightedAlbumNeedsRefresh = true;
}

}  // namespace Tivolanti::UI
