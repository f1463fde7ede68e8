#pragma once
#include <string>
#include <vector>

#include "catalogue/AgeGroup.h"
#include "platform/scene/Component.h"

// The shared list of age groups the albums refer to by index.
class AgeGroupList : public Platform::Component {
public:
    static inline const std::string DefaultListName = "Age Groups";

    // The scene object or template "Age Groups"; without either, a persistent
    // list read from the built-in albums file.
    static AgeGroupList* DefaultList();
    static bool DefaultListCreated();

    const std::vector<AgeGroup>& AgeGroups() const { return ageGroups; }
    // None for an empty list; the first group for an index out of range.
    const AgeGroup* GetAgeGroup(int index) const;

    // Scene value.
    std::vector<AgeGroup> ageGroups;

private:
    static inline Platform::Ref<AgeGroupList> defaultList;
};
