/*
 * Finds or builds the shared list of age groups on first request, caches it, and looks groups up
 * by index with a fallback to the first.
 */
#include "catalogue/AgeGroupList.h"

#include "catalogue/BuiltinAlbumsReader.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"

AgeGroupList* AgeGroupList::DefaultList() {
    if (defaultList) return defaultList.Get();
    AgeGroupList* list = Mervanta::Utilities::SingletonUtility::LoadSingleton<AgeGroupList>(DefaultListName);
    if (!list) {
        Platform::SceneObject& object = Platform::SceneObject::Create(DefaultListName);
        Platform::DontDestroyOnLoad(object);
        list = &object.AddComponent<AgeGroupList>();
        // If the built-in content cannot be read, the empty list is still cached and GetAgeGroup
        // returns null.
        if (auto content = Tivolanti::Drawings::BuiltinAlbumsReader::ReadBuiltin()) list->ageGroups = content->ageGroups;
    }
    defaultList = list;
    return list;
}

bool AgeGroupList::DefaultListCreated() { return static_cast<bool>(defaultList); }

const AgeGroup* AgeGroupList::GetAgeGroup(int index) const {
    if (ageGroups.empty()) return nullptr;
    // With three groups, both -1 and 3 give group 0.
    if (index < 0 || index >= static_cast<int>(ageGroups.size())) return &ageGroups.front();
    return &ageGroups[static_cast<size_t>(index)];
}
