#pragma once
#include <memory>

#include "catalogue/AlbumEntryComponent.h"
#include "foundation/ChildComponentList.h"
#include "shell/CanvasRoot.h"
#include "shell/Foldouts.h"

namespace Tivolanti::UI {

// The album strip: the entries in a horizontal scroll view, the point whose
// nearest entry is highlighted, and the centring of the strip.
class AlbumSelectionRoot : public CanvasRoot {
public:
    // How often the highlight follows the strip after it scrolled.
    static constexpr float HighlightRefreshInterval = 0.1f;

    AlbumSelectionRoot();
    AlbumSelectionRoot(const AlbumSelectionRoot& other);

    Platform::SceneObject* AlbumEntriesContainer() const { return albumEntriesContainer.Get(); }
    Mervanta::Utilities::Collections::ChildComponentList<AlbumEntryComponent>& AlbumEntries();
    Platform::Transform* AlbumHighlightCenter() const { return albumHighlightCenter.Get(); }
    UICenterOnClosestChild* CenterOnClosestChild() const { return centerOnClosestChild.Get(); }
    bool HighlightedAlbumNeedsRefresh() const { return highlightedAlbumNeedsRefresh; }
    void SetHighlightedAlbumNeedsRefresh() { highlightedAlbumNeedsRefresh = true; }
    // The highlighted entry, none before the first refresh.
    AlbumEntryComponent* HighlightedEntry();

    void RefreshHighlightedAlbum();
    // Bound to the strip's change of scroll position.
    void ScrollViewOffsetChanged(Platform::Vector2 offset);
    // Centres the closest entry at once.
    void Recenter();
    AlbumEntryComponent* GetAlbumEntry(Drawings::Album* album);
    void CenterOnAlbum(Drawings::Album* album);

    // Scene values.
    Platform::Ref<Platform::SceneObject> albumEntriesContainer;
    Platform::Ref<Platform::Transform> albumHighlightCenter;
    Platform::Ref<UICenterOnClosestChild> centerOnClosestChild;
    // A wheel turn has no end like a drag has: the strip settles on the
    // closest entry once it has rested this long (0: never).
    float recenterAfterScrollDelay = 0.35f;

protected:
    void Start() override;

private:
    Platform::Routine RefreshHighlightedAlbumRoutine();
    Platform::Routine RecenterWhenResting();

    std::shared_ptr<Mervanta::Utilities::Collections::ChildComponentList<AlbumEntryComponent>> albumEntries;
    bool highlightedAlbumNeedsRefresh = false;
    float lastScrollTime = -1;
    bool recenterPending = false;
};

}  // namespace Tivolanti::UI
