#pragma once
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/AlbumEntryComponent.h"
#include "catalogue/AlbumSelectionRoot.h"
#include "shell/CanvasRootController.h"

namespace Tivolanti::UI {

// The album strip's controller: one entry per album that has drawings (tile
// albums left out), the child's own album first; a tapped entry becomes the
// current album and the drawing selection opens.
class AlbumSelectionController : public CanvasRootController<AlbumSelectionRoot> {
public:
    // The strip is centred on the current album this long after the start.
    static constexpr float CenterOnCurrentAlbumDelay = 0.1f;

    AlbumEntryComponent* AlbumEntryTemplate() const { return albumEntryTemplate.Get(); }

    void SetupAlbumEntries();
    void SetupAlbumEntry(Drawings::Album* album, Platform::SceneObject* container);
    Platform::Routine CenterOnCurrentAlbum();
    void AlbumEntryButtonPressed(AlbumEntryComponent* albumEntry);

    // Scene value.
    Platform::Ref<AlbumEntryComponent> albumEntryTemplate;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // An album that arrives while the strip is shown joins it at its end.
    void CoordinatorAlbumAdded(Drawings::AlbumCoordinator*, Drawings::Album* album);
    bool listening = false;
};

}  // namespace Tivolanti::UI
