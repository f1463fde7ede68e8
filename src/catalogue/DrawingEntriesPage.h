#pragma once
#include <string>
#include <vector>

#include "catalogue/DrawingEntryComponent.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

class Drawing;

namespace Tivolanti::UI {

// One page of drawing entries. An entry is free while it is inactive; adding
// a drawing takes the first free entry.
class DrawingEntriesPage : public Platform::Component {
public:
    Platform::Event<DrawingEntriesPage*, DrawingEntryComponent*> EntryButtonPressed, EntryDeleteButtonPressed;

    DrawingEntriesPage() = default;
    DrawingEntriesPage(const DrawingEntriesPage& other) : Component(other), drawingEntries(other.drawingEntries) {}

    std::vector<DrawingEntryComponent*> DrawingEntries() const;
    // Entries in use (set active by AddDrawing).
    int NumberOfDrawingEntries() const;
    DrawingEntryComponent* GetAvailableEntry() const;
    bool AddDrawing(::Drawing* drawing, const std::string& projectName);
    void SetupDrawingEntry(DrawingEntryComponent* drawingEntry, ::Drawing* drawing, const std::string& projectName);

    // Scene value: the page's entries, all inactive in a fresh page.
    std::vector<Platform::Ref<DrawingEntryComponent>> drawingEntries;

private:
    void DrawingEntryButtonPressed(DrawingEntryComponent* entry);
    void DrawingEntryDeleteButtonPressed(DrawingEntryComponent* entry);
};

}  // namespace Tivolanti::UI
