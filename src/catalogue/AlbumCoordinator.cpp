/*
 * Keeps the list of albums below albumsRoot and the choices made among albums, drawings and pens.
 * The choices are held as references that can go empty, so the getters for album and drawing look
 * for a replacement and remember it. Albums that appear later publish a notification, which
 * reaches AddAlbum through a handler bound by name in the constructors. AddAlbum places the
 * newcomer by age group, marks the list for refresh and raises AlbumAdded.
 */
#include "catalogue/AlbumCoordinator.h"

#include "catalogue/Album.h"
#include "catalogue/BuiltinAlbumsReader.h"
#include "catalogue/Drawing.h"
#include "catalogue/UserAlbum.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"

namespace Tivolanti::Drawings {

AlbumCoordinator::AlbumCoordinator() {
    // The subscription names its handler by this string, so the string must be bound to the method
    // on every instance.
    RegisterMessage(AlbumCreatedNotificationHandler, &AlbumCoordinator::AlbumCreatedNotificationReceived);
}

// Copies the scene values only; the current choices, the album list and the event subscribers are
// not taken over. The handler is bound again for the new object.
AlbumCoordinator::AlbumCoordinator(const AlbumCoordinator& other)
    : Component(other),
      userDrawingsAlbum(other.userDrawingsAlbum),
      albumsRoot(other.albumsRoot),
      sandPens(other.sandPens),
      invalidDrawingsContainer(other.invalidDrawingsContainer) {
    RegisterMessage(AlbumCreatedNotificationHandler, &AlbumCoordinator::AlbumCreatedNotificationReceived);
}

AlbumCoordinator* AlbumCoordinator::SharedAlbumCoordinator() {
    if (sharedAlbumCoordinator) return sharedAlbumCoordinator.Get();
    AlbumCoordinator* found =
        Mervanta::Utilities::SingletonUtility::LoadSingleton<AlbumCoordinator>(SharedAlbumCoordinatorName);
    sharedAlbumCoordinator = found ? found : CreateDefault();
    return sharedAlbumCoordinator.Get();
}

bool AlbumCoordinator::IsSharedAlbumCoordinatorCreated() { return static_cast<bool>(sharedAlbumCoordinator); }

AlbumCoordinator* AlbumCoordinator::CreateDefault() {
    Platform::SceneObject& root = Platform::SceneObject::Create(SharedAlbumCoordinatorName);
    Platform::DontDestroyOnLoad(root);
    auto& coordinator = root.AddComponent<AlbumCoordinator>();
    Platform::SceneObject& albumsObject = Platform::SceneObject::Create("Albums", &root);
    coordinator.albumsRoot = &albumsObject;
    // Created before the built-in albums, so it precedes them below "Albums". It is its own
    // drawingsRoot: the user's drawings are direct children of this object.
    Platform::SceneObject& userObject = Platform::SceneObject::Create("UserDrawings", &albumsObject);
    auto& user = userObject.AddComponent<UserAlbum>();
    user.drawingsRoot = &userObject;
    // Stored URL-encoded. AlbumName() decodes it, so GetAlbum finds this album under "My
    // Drawings".
    user.SetAlbumName("My%20Drawings");
    coordinator.userDrawingsAlbum = &user;
    Platform::SceneObject& invalid = Platform::SceneObject::Create("InvalidDrawings", &root);
    invalid.SetActive(false);
    coordinator.invalidDrawingsContainer = &invalid;
    // If the built-in content cannot be read, the catalogue starts with the user album alone.
    if (auto content = BuiltinAlbumsReader::ReadBuiltin()) BuiltinAlbumsReader::BuildAlbums(*content, albumsObject);
    return &coordinator;
}

void AlbumCoordinator::LoadAlbums() {
    // The list is made once and keeps its identity; AddAlbum later asks it to refresh instead of
    // replacing it.
    if (albums) return;
    albums = std::make_unique<Mervanta::Utilities::Collections::ChildComponentList<Album>>(albumsRoot.Get(), false, true);
}

std::vector<Album*> AlbumCoordinator::Albums() {
    LoadAlbums();
    return albums->Components();
}

// Compares decoded names exactly. When two albums share a name, the first in the list wins.
Album* AlbumCoordinator::GetAlbum(const std::string& albumName) {
    for (Album* album : Albums())
        if (album->AlbumName() == albumName) return album;
    return nullptr;
}

// An unknown name clears the choice, and CurrentAlbum then picks a fallback.
void AlbumCoordinator::SetCurrentAlbum(const std::string& albumName) { currentAlbum = GetAlbum(albumName); }

Album* AlbumCoordinator::CurrentAlbum() {
    if (Album* album = currentAlbum.Get(); album && !album->Drawings().empty()) return album;
    if (Album* user = userDrawingsAlbum.Get(); user && !user->Drawings().empty()) {
        currentAlbum = user;
        return user;
    }
    const std::vector<Album*> list = Albums();
    // With no albums there is nothing to fall back to.
    if (list.empty()) return currentAlbum.Get();
    // With five albums this takes index 2, with two albums index 0. The pick is stored even if it
    // has no drawings, in which case the next call goes through the same steps again.
    currentAlbum = list.size() >= 3 ? list[2] : list[0];
    return currentAlbum.Get();
}

Drawing* AlbumCoordinator::CurrentDrawing() {
    // A remembered drawing wins even after another album was chosen, because SetCurrentAlbum does
    // not reset it.
    if (Drawing* d = currentDrawing.Get()) return d;
    Album* album = CurrentAlbum();
    if (!album) return nullptr;
    const auto& drawings = album->Drawings();
    if (drawings.empty()) return nullptr;
    currentDrawing = drawings.front();
    return drawings.front();
}

Drawing* AlbumCoordinator::GetDrawing(const std::string& drawingName) {
    for (Album* album : Albums()) {
        if (album->MadeByUser()) continue;
        for (Drawing* d : album->Drawings())
            if (d->DrawingName() == drawingName) return d;
    }
    return nullptr;
}

// Pens that no longer exist are left out, so positions here need not match those in sandPens.
std::vector<SandPenController*> AlbumCoordinator::SandPens() const {
    std::vector<SandPenController*> out;
    for (auto& p : sandPens)
        if (auto* pen = p.Get()) out.push_back(pen);
    return out;
}

// Null when no pen has the category; passing that on to SetCurrentSandPen clears the current pen.
SandPenController* AlbumCoordinator::GetSandPen(SandPenController::ColorCategory category) const {
    for (SandPenController* pen : SandPens())
        if (pen->GetColorCategory() == category) return pen;
    return nullptr;
}

void AlbumCoordinator::SetCurrentSandPen(SandPenController* pen) {
    if (currentSandPen.Get() == pen) return;
    // Stored before the event, so handlers read the new pen, and one that sets the same pen again
    // returns at once.
    currentSandPen = pen;
    CurrentSandPenChanged.Invoke(this);
}

void AlbumCoordinator::RegisterToAlbumCreationNotifications() {
    auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter();
    // Each loader that wakes calls this; the check keeps one album from being delivered twice.
    if (!center || center->ContainsSubscriber(this, Album::CreationNotificationName, AlbumCreatedNotificationHandler))
        return;
    center->AddSubscriber(this, Album::CreationNotificationName, AlbumCreatedNotificationHandler);
}

void AlbumCoordinator::AlbumCreatedNotificationReceived(Mervanta::Utilities::Notification* notification) {
    if (!notification) return;
    if (auto* album = dynamic_cast<Album*>(notification->Publisher())) AddAlbum(album);
}

void AlbumCoordinator::AddAlbum(Album* album) {
    if (!Platform::IsAlive(album) || !album->HasOwner()) return;
    LoadAlbums();
    for (Album* listed : albums->Components()) {
        // An album already listed can announce itself too; it is left in place and AlbumAdded is
        // not raised.
        if (listed == album) return;
        if (listed->sceneObject().Name() == album->sceneObject().Name()) {
            // Refused: a duplicate left unparented would live on unseen.
            Platform::Object::Destroy(&album->sceneObject());
            return;
        }
    }
    // Parented first, because the sibling index set below counts among the children of albumsRoot.
    album->sceneObject().SetParent(albumsRoot.Get());
    // The albums are listed by age group: a new one goes before the first album of an older group.
    for (Album* listed : albums->Components())
        if (listed != album && !listed->MadeByUser() && listed->AgeGroupIndex() > album->AgeGroupIndex() &&
            listed->sceneObject().Parent() == albumsRoot.Get()) {
            album->sceneObject().SetSiblingIndex(listed->sceneObject().SiblingIndex());
            break;
        }
    // Marked before the event, so a handler that calls Albums() gets a list with the new album.
    albums->SetNeedsRefresh();
    AlbumAdded.Invoke(this, album);
}

}  // namespace Tivolanti::Drawings
