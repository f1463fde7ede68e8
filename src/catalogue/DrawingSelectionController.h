#pragma once
#include <string>

#include "catalogue/DrawingEntriesPage.h"
#include "catalogue/DrawingSelectionRoot.h"
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"

#include "catalogue/Album.h"

namespace Tivolanti::UI {

// The drawing pages of the current album, filled one drawing per frame; a
// tapped drawing becomes current and the drawing scene opens; a delete button
// asks first, then removes the saved painting (and the child's own pictures).
class DrawingSelectionController : public CanvasRootController<DrawingSelectionRoot> {
public:
    // After a deletion the pages are rebuilt (or the screen left) this much later.
    static constexpr float AfterDeletionDelay = 0.2f;

    DrawingSelectionController();
    DrawingSelectionController(const DrawingSelectionController& other);

    DrawingEntriesPage* EntriesPageTemplate() const { return entriesPageTemplate.Get(); }
    const std::string& DeleteDrawingAlertTitle() const { return deleteDrawingAlertTitle; }
    const std::string& DeleteDrawingAlertDescription() const { return deleteDrawingAlertDescription; }
    NavigationBarController* Navigation() const { return navigation.Get(); }
    DrawingEntryComponent* DrawingEntryToDelete() const { return drawingEntryToDelete.Get(); }
    // True while pages are being built.
    bool SettingUp() const { return settingUp; }

    void SetupDrawingEntries();
    Platform::Routine SetupCurrentAlbumDrawingEntries();
    void RemovePages();
    Platform::Routine SetupPages(Drawings::Album* selectedAlbum);
    DrawingEntriesPage* CreateEntriesPage();
    void EntriesPageButtonPressed(DrawingEntriesPage* entriesPage, DrawingEntryComponent* drawingEntry);
    void EntriesPageDeleteButtonPressed(DrawingEntriesPage* entriesPage, DrawingEntryComponent* drawingEntry);
    void DeleteDrawingAlertConfirmButtonPressed(AlertPopupController* popup);
    void DeleteDrawingAlertDenyButtonPressed(AlertPopupController* popup);
    void DeleteDrawing();
    void NavigateBack();

    // Scene values.
    Platform::Ref<DrawingEntriesPage> entriesPageTemplate;
    std::string deleteDrawingAlertTitle;
    std::string deleteDrawingAlertDescription;
    Platform::Ref<NavigationBarController> navigation;

protected:
    void Start() override { SetupDrawingEntries(); }

private:
    void RegisterMessages();
    void EndListeningToPopup(AlertPopupController* popup);

    Platform::Ref<DrawingEntryComponent> drawingEntryToDelete;
    Platform::RoutineHandle setupRoutine;
    bool settingUp = false;
    int pagesCreated = 0;
};

}  // namespace Tivolanti::UI
