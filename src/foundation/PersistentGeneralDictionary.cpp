/*
 * Makes the shared dictionary on first use, on a scene object of its own that is kept across scene
 * loads.
 */
#include "foundation/PersistentGeneralDictionary.h"

namespace Mervanta::Utilities {

PersistentGeneralDictionary* PersistentGeneralDictionary::Shared() {
    if (!shared) {
        Platform::SceneObject& object = Platform::SceneObject::Create(SharedObjectName);
        shared = &object.AddComponent<PersistentGeneralDictionary>();
        Platform::DontDestroyOnLoad(object);
    }
    return shared.Get();
}

}  // namespace Mervanta::Utilities
