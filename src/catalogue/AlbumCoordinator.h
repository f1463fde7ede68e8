#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/ChildComponentList.h"
#include "foundation/Notification.h"
#include "painting/SandPenController.h"
#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

#include "catalogue/Album.h"
#include "catalogue/Drawing.h"

namespace Tivolanti::Drawings {

// Owns the catalogue and the choices that travel between scenes: albums,
// current album and drawing, sand pens and the current pen, and the photo
// the maker's capture scene hands over. Lives for the whole run.
class AlbumCoordinator : public Platform::Component {
public:
    static inline const std::string SharedAlbumCoordinatorName = "AlbumCoordinator";
    static inline const std::string AlbumCreatedNotificationHandler = "AlbumCreatedNotificationReceived";

    Platform::Event<AlbumCoordinator*> CurrentSandPenChanged;
    // An album joined the catalogue after the start (one from the content server).
    Platform::Event<AlbumCoordinator*, Album*> AlbumAdded;

    AlbumCoordinator();

    // The scene object or template "AlbumCoordinator"; without either, a
    // persistent coordinator with the built-in albums and an empty user album.
    static AlbumCoordinator* SharedAlbumCoordinator();
    static bool IsSharedAlbumCoordinatorCreated();

    Album* UserDrawingsAlbum() const { return userDrawingsAlbum.Get(); }
    std::vector<Album*> Albums();
    void LoadAlbums();
    Album* GetAlbum(const std::string& albumName);
    void SetCurrentAlbum(const std::string& albumName);

    // The chosen album while it has drawings; else the user album when it has
    // some; else the third album (or the first when there are fewer than
    // three). None when there are no albums.
    Album* CurrentAlbum();
    void SetCurrentAlbum(Album* album) { currentAlbum = album; }
    // The chosen drawing, else the first of CurrentAlbum.
    Drawing* CurrentDrawing();
    void SetCurrentDrawing(Drawing* drawing) { currentDrawing = drawing; }
    // In albums not made by the user only.
    Drawing* GetDrawing(const std::string& drawingName);

    std::vector<SandPenController*> SandPens() const;
    SandPenController* GetSandPen(SandPenController::ColorCategory category) const;
    SandPenController* CurrentSandPen() const { return currentSandPen.Get(); }
    // Raises CurrentSandPenChanged when the pen differs from the current one.
    void SetCurrentSandPen(SandPenController* pen);
    void SetCurrentSandPen(SandPenController::ColorCategory category) { SetCurrentSandPen(GetSandPen(category)); }

    Platform::Texture2D* BackgroundTexture() const { return backgroundTexture.Get(); }
    void SetBackgroundTexture(Platform::Texture2D* t) { backgroundTexture = t; }
    Platform::Vector3 BackgroundTextureAdjustment() const { return backgroundTextureAdjustment; }
    void SetBackgroundTextureAdjustment(Platform::Vector3 v) { backgroundTextureAdjustment = v; }
    Platform::Quaternion BackgroundTextureRotation() const { return backgroundTextureRotation; }
    void SetBackgroundTextureRotation(Platform::Quaternion q) { backgroundTextureRotation = q; }
    int MakerCameraIndex() const { return makerCameraIndex; }
    void SetMakerCameraIndex(int i) { makerCameraIndex = i; }
    Platform::SceneObject* InvalidDrawingsContainer() const { return invalidDrawingsContainer.Get(); }

    void RegisterToAlbumCreationNotifications();
    void AlbumCreatedNotificationReceived(Mervanta::Utilities::Notification* notification);
    // Parents a new album under albumsRoot. An album whose object name is
    // already listed is refused and destroyed.
    void AddAlbum(Album* album);

    // Scene values.
    Platform::Ref<Album> userDrawingsAlbum;
    Platform::Ref<Platform::SceneObject> albumsRoot;
    std::vector<Platform::Ref<SandPenController>> sandPens;
    Platform::Ref<Platform::SceneObject> invalidDrawingsContainer;

protected:
    void Start() override { LoadAlbums(); }

private:
    static AlbumCoordinator* CreateDefault();

    static inline Platform::Ref<AlbumCoordinator> sharedAlbumCoordinator;
    Platform::Ref<Album> currentAlbum;
    std::unique_ptr<Mervanta::Utilities::Collections::ChildComponentList<Album>> albums;
    Platform::Ref<Drawing> currentDrawing;
    Platform::Ref<SandPenController> currentSandPen;
    Platform::Ref<Platform::Texture2D> backgroundTexture;
    Platform::Vector3 backgroundTextureAdjustment{1, 1, 1};
    Platform::Quaternion backgroundTextureRotation{1, 0, 0, 0};
    int makerCameraIndex = 0;

public:
    AlbumCoordinator(const AlbumCoordinator& other);
};

}  // namespace Tivolanti::Drawings
