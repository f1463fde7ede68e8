#pragma once
#include <array>

#include "painting/colorInfluenceClass.h"
#include "platform/scene/Component.h"

class TexturePaintScript;

// The process-wide hand-over of brushes to paint surfaces: actors register
// their brush, surfaces register themselves, and a throttled sort gives every
// surface the live brushes ordered by priority (5 first, slot order within a
// priority).
class TexturePaintConnector : public Platform::Component {
public:
    static constexpr int colorActorArraySize = 128;
    static constexpr int colorSurfacesArraySize = 128;
    static constexpr const char* DynamicObjectName = "dynamiclyCreatedTexturePaintConnector";
    using ActorArray = std::array<Platform::Ref<colorInfluenceClass>, colorActorArraySize>;

    TexturePaintConnector();

    // The registry of the loaded scenes, created on a new scene object when
    // there is none.
    static TexturePaintConnector* FindOrCreate();

    // Stores the brush in the next slot and answers its id (slot + 1). Beyond
    // the 128th actor nothing is stored and the id is 128.
    int AddInfluenceActor(colorInfluenceClass* brush);
    void RemoveInfluenceActor(int actorId);
    // Throttled: at most one sort is scheduled per 0.245 s, each running
    // 0.25 s after it was asked for, so no request goes unserved.
    void SortActorArray();
    void RegisterColorSimActor(TexturePaintScript* surface);
    void GetActorArrayUpdate(TexturePaintScript* surface) const;

    int ColorSimCount() const { return colorSimCount; }
    int DynamicArrayCount() const { return dynamicArrayCount; }
    int TotalColorActorId() const { return totalColorActorId; }
    const ActorArray& ColorActorDynamicArray() const { return colorActorDynamicArray; }
    bool IsSortScheduled() const { return IsInvoking(SortMessage); }

private:
    static constexpr const char* SortMessage = "SortActorArrayNow";
    static constexpr float SortThrottle = 0.245f;
    static constexpr float SortDelay = 0.25f;

    // The sort proper; runs on the timer scheduled by SortActorArray.
    void SortActorArrayNow();

    ActorArray colorActorHistoryArray;
    ActorArray colorActorDynamicArray;
    ActorArray colorActorDynamicTempArray;
    ActorArray colorActorEmptyArray;
    std::array<Platform::Ref<TexturePaintScript>, colorSurfacesArraySize> colorSimScripts;
    int colorSimCount = 0;
    int dynamicArrayCount = 0;
    int totalColorActorId = 0;
    float lastSortTime = -1;
};
