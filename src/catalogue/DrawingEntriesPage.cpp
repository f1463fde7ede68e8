/*
 * Manages a fixed set of entries whose active flag doubles as the mark for being in use.
 * AddDrawing looks for an inactive entry and SetupDrawingEntry activates it, fills it and
 * subscribes to its buttons. Presses then travel up through the page's own events, with the page
 * added as sender.
 */
#include "catalogue/DrawingEntriesPage.h"

#include "catalogue/Drawing.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Tivolanti::UI {

// Empty references are left out, so the callers here can use each pointer without a null test.
std::vector<DrawingEntryComponent*> DrawingEntriesPage::DrawingEntries() const {
    std::vector<DrawingEntryComponent*> out;
    for (auto& e : drawingEntries)
        if (auto* entry = e.Get()) out.push_back(entry);
    return out;
}

int DrawingEntriesPage::NumberOfDrawingEntries() const {
    int n = 0;
    for (DrawingEntryComponent* entry : DrawingEntries())
        if (entry->sceneObject().ActiveSelf()) ++n;
    return n;
}

DrawingEntryComponent* DrawingEntriesPage::GetAvailableEntry() const {
    for (DrawingEntryComponent* entry : DrawingEntries())
        if (!entry->sceneObject().ActiveSelf()) return entry;
    return nullptr;
}

bool DrawingEntriesPage::AddDrawing(::Drawing* drawing, const std::string& projectName) {
    if (!drawing) return false;
    DrawingEntryComponent* entry = GetAvailableEntry();
    // False with a valid drawing means that the page is full; DrawingSelectionController then
    // moves on to a new page.
    if (!entry) return false;
    SetupDrawingEntry(entry, drawing, projectName);
    return true;
}

void DrawingEntriesPage::SetupDrawingEntry(DrawingEntryComponent* drawingEntry, ::Drawing* drawing,
                                           const std::string& projectName) {
    if (!drawingEntry) return;
    // Activation is what takes the entry; without it GetAvailableEntry would hand out the same one
    // again.
    drawingEntry->sceneObject().SetActive(true);
    drawingEntry->SetDrawing(drawing, projectName);
    // Once per entry, however often the entry is filled.
    drawingEntry->ButtonPressed.Remove(this, &DrawingEntriesPage::DrawingEntryButtonPressed);
    drawingEntry->DeleteButtonPressed.Remove(this, &DrawingEntriesPage::DrawingEntryDeleteButtonPressed);
    drawingEntry->ButtonPressed.Add(this, &DrawingEntriesPage::DrawingEntryButtonPressed);
    drawingEntry->DeleteButtonPressed.Add(this, &DrawingEntriesPage::DrawingEntryDeleteButtonPressed);
}

void DrawingEntriesPage::DrawingEntryButtonPressed(DrawingEntryComponent* entry) {
    Events::Notify(EntryButtonPressed, this, entry);
}

void DrawingEntriesPage::DrawingEntryDeleteButtonPressed(DrawingEntryComponent* entry) {
    Events::Notify(EntryDeleteButtonPressed, this, entry);
}

}  // namespace Tivolanti::UI
