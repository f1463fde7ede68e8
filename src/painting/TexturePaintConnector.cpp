/*
 * Collects brushes in fixed slots and copies a compact, priority-ordered list of them into the
 * registered paint surfaces. Adding or removing a brush only requests a sort; a timer runs it a
 * quarter of a second later and then pushes the result. Surfaces stamp from their own copy of the
 * list, so a new brush shows up only after that sort.
 */
#include "painting/TexturePaintConnector.h"

#include <algorithm>

#include "painting/TexturePaintScript.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

TexturePaintConnector::TexturePaintConnector() {
    // Invoke finds the sort by this name, so it has to be registered before the first request.
    RegisterMessage(SortMessage, &TexturePaintConnector::SortActorArrayNow);
}

TexturePaintConnector* TexturePaintConnector::FindOrCreate() {
    if (auto* found = SceneObject::FindObjectOfType<TexturePaintConnector>()) return found;
    SceneObject& holder = SceneObject::Create(DynamicObjectName);
    return &holder.AddComponent<TexturePaintConnector>();
}

int TexturePaintConnector::AddInfluenceActor(colorInfluenceClass* brush) {
    if (totalColorActorId < colorActorArraySize) {
        // Slots count from 0 and ids from 1: the first brush goes into slot 0 and gets id 1. The
        // counter does not fall on removal, so slots are not reused.
        colorActorHistoryArray[static_cast<size_t>(totalColorActorId)] = brush;
        SortActorArray();
    }
    ++totalColorActorId;
    if (totalColorActorId > colorActorArraySize)
        LogError(
            "TexturePaintConnector tried to assign an Influence Actor but the array is full.  Texture Paint defaults "
            "to "
            "a maximum of 128 actors cached in the array.  If you need to use more than 128 actors, change the "
            "TexturePaintConnector script variable colorActorArraySize to a larger value.");
    return std::clamp(totalColorActorId, 0, colorActorArraySize);
}

void TexturePaintConnector::RemoveInfluenceActor(int actorId) {
    if (actorId < 1 || actorId > colorActorArraySize) return;
    colorActorHistoryArray[static_cast<size_t>(actorId - 1)] = nullptr;
    SortActorArray();
}

void TexturePaintConnector::SortActorArray() {
    const float now = static_cast<float>(Time::time());
    // A request at 10.00 s runs at 10.25 s; one at 10.10 s is dropped, because the pending sort
    // will see its change too. Starting at -1 lets a request at time 0 through.
    if (now - lastSortTime > SortThrottle) {
        Invoke(SortMessage, SortDelay);
        lastSortTime = now;
    }
}

void TexturePaintConnector::SortActorArrayNow() {
    colorActorDynamicTempArray = colorActorEmptyArray;
    int live = 0;
    // Closes the gaps left by removed brushes: slots A, null, B become A, B.
    for (auto& brush : colorActorHistoryArray)
        if (brush) colorActorDynamicTempArray[static_cast<size_t>(live++)] = brush;
    colorActorDynamicArray = colorActorEmptyArray;
    dynamicArrayCount = 0;
    // A priority set outside 1 ... 5 in the scene counts as the nearest end
    // rather than keeping the brush out of the list.
    for (int priority = colorInfluenceClass::MaxActorPriority; priority >= colorInfluenceClass::MinActorPriority;
         --priority)
        for (int k = 0; k < live; ++k) {
            colorInfluenceClass* brush = colorActorDynamicTempArray[static_cast<size_t>(k)].Get();
            if (!brush) continue;
            const int p = std::clamp(brush->actorPriority, colorInfluenceClass::MinActorPriority,
                                     colorInfluenceClass::MaxActorPriority);
            // One walk over the list per priority keeps slot order among equals: priorities 3, 5,
            // 3 in slots 0 to 2 come out as slots 1, 0, 2.
            if (p == priority) colorActorDynamicArray[static_cast<size_t>(dynamicArrayCount++)] = brush;
        }
    for (int s = 0; s < colorSimCount; ++s) GetActorArrayUpdate(colorSimScripts[static_cast<size_t>(s)].Get());
}

void TexturePaintConnector::RegisterColorSimActor(TexturePaintScript* surface) {
    if (!surface) return;
    if (colorSimCount >= colorSurfacesArraySize) {
        LogError(
            "TexturePaintConnector tried to assign a TexturePaint surface but the array is full.  Texture Paint "
            "defaults to a maximum of 128 surfaces cached in the array.  If you need to use more than 128 surfaces, "
            "change the TexturePaintConnector script variable colorSurfacesArraySize to a larger value.");
        return;
    }
    colorSimScripts[static_cast<size_t>(colorSimCount++)] = surface;
    // A surface that arrives after the last sort starts with its result.
    GetActorArrayUpdate(surface);
}

void TexturePaintConnector::GetActorArrayUpdate(TexturePaintScript* surface) const {
    if (!surface) return;
    surface->colorActorDynamicArray = colorActorDynamicArray;
    surface->dynamicInputArrayLength = dynamicArrayCount;
}
