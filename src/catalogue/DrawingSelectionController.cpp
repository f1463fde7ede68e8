/*
 * Builds the pages of the current album's drawings and handles what is pressed on them.
 * SetupDrawingEntries hides the old pages and starts a coroutine that removes them, creates new
 * ones from a template and fills them one drawing per frame. Entry presses arrive through the page
 * events: a normal press stores the current drawing and loads the drawing scene, a delete press
 * opens a popup whose answer leads to DeleteDrawing or to nothing. After a deletion the controller
 * either rebuilds the pages or leaves the scene.
 */
#include "catalogue/DrawingSelectionController.h"

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/ProjectLink.h"
#include "platform/core/Log.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;
using Tivolanti::Drawings::AlbumCoordinator;

namespace Tivolanti::UI {

DrawingSelectionController::DrawingSelectionController() { RegisterMessages(); }

// Only scene values are copied; build state, the pending deletion and the page count belong to
// each controller. The messages are registered anew, as their handlers must act on the copy.
DrawingSelectionController::DrawingSelectionController(const DrawingSelectionController& other)
    : CanvasRootController<DrawingSelectionRoot>(other),
      entriesPageTemplate(other.entriesPageTemplate),
      deleteDrawingAlertTitle(other.deleteDrawingAlertTitle),
      deleteDrawingAlertDescription(other.deleteDrawingAlertDescription),
      navigation(other.navigation) {
    RegisterMessages();
}

void DrawingSelectionController::RegisterMessages() {
    // These strings are the names that DeleteDrawing passes to Invoke, so both places must change
    // together.
    RegisterMessage("SetupDrawingEntries", &DrawingSelectionController::SetupDrawingEntries);
    RegisterMessage("NavigateBack", &DrawingSelectionController::NavigateBack);
}

void DrawingSelectionController::SetupDrawingEntries() {
    DrawingSelectionRoot* r = Root();
    if (!r) return;
    for (DrawingEntriesPage* page : r->Pages().Components()) page->sceneObject().SetActive(false);
    // One build at a time: a newer request replaces a build under way.
    if (setupRoutine) StopRoutine(setupRoutine);
    // Set before the routine starts, because the routine clears it on finishing, and without an
    // album it does so before its first wait.
    settingUp = true;
    setupRoutine = StartRoutine(SetupCurrentAlbumDrawingEntries());
}

Routine DrawingSelectionController::SetupCurrentAlbumDrawingEntries() {
    AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator();
    Ref<Drawings::Album> album(coordinator ? coordinator->CurrentAlbum() : nullptr);
    // Leaving before RemovePages keeps the old pages in place, though SetupDrawingEntries has
    // already hidden them.
    if (!album) {
        settingUp = false;
        co_return;
    }
    RemovePages();
    co_await NextFrame{};
    // The album is tested again because a frame has passed and it may have been destroyed since.
    if (album) co_await SetupPages(album.Get());
    co_await NextFrame{};
    if (DrawingSelectionRoot* r = Root()) r->CenterOnPage(0);
    settingUp = false;
}

void DrawingSelectionController::RemovePages() {
    DrawingSelectionRoot* r = Root();
    if (!r) return;
    for (DrawingEntriesPage* page : r->Pages().Components()) {
        page->EntryButtonPressed.Remove(this, &DrawingSelectionController::EntriesPageButtonPressed);
        page->EntryDeleteButtonPressed.Remove(this, &DrawingSelectionController::EntriesPageDeleteButtonPressed);
        // Detaching takes the page out of its parent right here, whether or not Destroy acts at
        // once.
        page->sceneObject().SetParent(nullptr);
        Object::Destroy(&page->sceneObject());
    }
    r->Pages().SetNeedsRefresh();
}

Routine DrawingSelectionController::SetupPages(Drawings::Album* selectedAlbum) {
    Ref<Drawings::Album> album(selectedAlbum);
    // The first page is made before any drawing is looked at, so an empty album still shows one
    // empty page.
    Ref<DrawingEntriesPage> page(CreateEntriesPage());
    if (!album || !page) co_return;
    // The list may change while the pages fill (a reload): walk a copy of live references.
    std::vector<Ref<Drawing>> drawings;
    for (Drawing* d : album->Drawings()) drawings.emplace_back(d);
    Drawings::ProjectLink* link = Drawings::ProjectLink::Current();
    for (auto& ref : drawings) {
        Drawing* drawing = ref.Get();
        if (!drawing) continue;
        const std::string project = link ? link->GetValidProjectName(drawing).value_or("") : "";
        // AddDrawing fails when the page is full; the same drawing is then tried on a new page.
        // With four entries per page, nine drawings fill pages of 4, 4 and 1.
        while (!page || !page->AddDrawing(drawing, project)) {
            page = CreateEntriesPage();
            // A page without a free entry would make pages for ever.
            if (!page || !page->GetAvailableEntry()) {
                LogWarning("[DrawingSelection] the page template has no free entry; the pages stop at " +
                           std::to_string(pagesCreated - 1));
                if (page) Object::Destroy(&page->sceneObject());
                if (DrawingSelectionRoot* r = Root()) r->Pages().SetNeedsRefresh();
                co_return;
            }
        }
        co_await NextFrame{};
    }
}

DrawingEntriesPage* DrawingSelectionController::CreateEntriesPage() {
    DrawingSelectionRoot* r = Root();
    if (!entriesPageTemplate || !r || !r->PageContainer()) return nullptr;
    SceneObject& copy = Instantiate(entriesPageTemplate->sceneObject(), r->PageContainer());
    copy.SetName("Page " + std::to_string(++pagesCreated));
    copy.SetActive(true);
    auto* page = copy.GetComponent<DrawingEntriesPage>();
    // The refresh is requested as soon as the container has a new child, and so also when the copy
    // turns out to have no page component.
    r->Pages().SetNeedsRefresh();
    if (!page) return nullptr;
    page->EntryButtonPressed.Add(this, &DrawingSelectionController::EntriesPageButtonPressed);
    page->EntryDeleteButtonPressed.Add(this, &DrawingSelectionController::EntriesPageDeleteButtonPressed);
    return page;
}

void DrawingSelectionController::EntriesPageButtonPressed(DrawingEntriesPage*, DrawingEntryComponent* drawingEntry) {
    if (!drawingEntry) return;
    if (AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator())
        coordinator->SetCurrentDrawing(drawingEntry->Drawing());
    LoadScene(Application::SceneCategory::DrawingScene);
}

void DrawingSelectionController::EntriesPageDeleteButtonPressed(DrawingEntriesPage*,
                                                                DrawingEntryComponent* drawingEntry) {
    DrawingSelectionRoot* r = Root();
    AlertPopupController* popup = r ? r->DeleteDrawingAlertPopup() : nullptr;
    if (!drawingEntry || !popup) return;
    // Remembered until the popup is answered; a later delete press replaces it, so the
    // confirmation applies to the entry pressed last.
    drawingEntryToDelete = drawingEntry;
    popup->SetTitle(Localization::Get(deleteDrawingAlertTitle));
    popup->SetDescription(Localization::Get(deleteDrawingAlertDescription));
    popup->SetupDescriptionText();
    EndListeningToPopup(popup);  // a second press before an answer subscribes once
    popup->ConfirmButtonPressed.Add(this, &DrawingSelectionController::DeleteDrawingAlertConfirmButtonPressed);
    popup->DenyButtonPressed.Add(this, &DrawingSelectionController::DeleteDrawingAlertDenyButtonPressed);
    popup->Open();
}

void DrawingSelectionController::EndListeningToPopup(AlertPopupController* popup) {
    if (!popup) return;
    popup->ConfirmButtonPressed.Remove(this, &DrawingSelectionController::DeleteDrawingAlertConfirmButtonPressed);
    popup->DenyButtonPressed.Remove(this, &DrawingSelectionController::DeleteDrawingAlertDenyButtonPressed);
}

void DrawingSelectionController::DeleteDrawingAlertConfirmButtonPressed(AlertPopupController* popup) {
    DeleteDrawing();
    // Unsubscribing after each answer keeps this controller from reacting when the popup is next
    // used.
    EndListeningToPopup(popup);
    if (popup) popup->Close();
}

void DrawingSelectionController::DeleteDrawingAlertDenyButtonPressed(AlertPopupController* popup) {
    EndListeningToPopup(popup);
    if (popup) popup->Close();
}

void DrawingSelectionController::DeleteDrawing() {
    DrawingEntryComponent* entry = drawingEntryToDelete.Get();
    Drawing* drawing = entry ? entry->Drawing() : nullptr;
    if (!drawing) return;
    // Cleared before the deletion, so a second confirmation finds no entry and returns above.
    drawingEntryToDelete = nullptr;
    drawing->DeleteUserData();
    DrawingSelectionRoot* r = Root();
    const int shown = r ? r->NumberOfDrawingEntries() : 0;  // the deleted one included
    // The count still includes the deleted entry, because deleting the drawing does not deactivate
    // its entry. With 1 shown nothing remains and the controller navigates back; with 2 shown one
    // remains and the pages are rebuilt.
    Invoke(shown < 2 ? "NavigateBack" : "SetupDrawingEntries", AfterDeletionDelay);
}

void DrawingSelectionController::NavigateBack() {
    if (NavigationBarController* bar = navigation.Get()) bar->LoadScene(bar->BackButtonScene());
}

}  // namespace Tivolanti::UI
