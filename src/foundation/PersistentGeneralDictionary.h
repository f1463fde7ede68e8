/*
 * Holds key-value pairs in memory, in one map for each value type, behind a shared component.
 * Save() picks the map by the type of its argument, and the Load and Clean methods of the same
 * type must be used to reach the value again. So saving 1 and 1.5f under the same key keeps both.
 * A load returns the caller's default only when the key is absent from that map.
 */
#pragma once
#include <string>
#include <unordered_map>

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities {

// Typed values that live for the whole run and survive scene changes, but are
// never written to storage. The five kinds are independent.
class PersistentGeneralDictionary : public Platform::Component {
public:
    static inline const std::string SharedObjectName = "PersistentGeneralDictionary";
    // Created on first use and kept across scene loads.
    static PersistentGeneralDictionary* Shared();

    void Save(const std::string& key, bool value) { boolDictionary[key] = value; }
    void Save(const std::string& key, int value) { intDictionary[key] = value; }
    void Save(const std::string& key, float value) { floatDictionary[key] = value; }
    void Save(const std::string& key, const std::string& value) { stringDictionary[key] = value; }
    // Without this overload a string literal would go to the bool one, since pointer-to-bool beats
    // a conversion to std::string. Null is stored as empty text.
    void Save(const std::string& key, const char* value) { stringDictionary[key] = value ? value : ""; }
    void Save(const std::string& key, Platform::SceneObject* value) { sceneObjectDictionary[key] = value; }

    bool LoadBool(const std::string& key, bool defaultValue) const { return Find(boolDictionary, key, defaultValue); }
    int LoadInt(const std::string& key, int defaultValue) const { return Find(intDictionary, key, defaultValue); }
    float LoadFloat(const std::string& key, float defaultValue) const {
        return Find(floatDictionary, key, defaultValue);
    }
    std::string LoadString(const std::string& key, const std::string& defaultValue) const {
        return Find(stringDictionary, key, defaultValue);
    }
    Platform::SceneObject* LoadSceneObject(const std::string& key, Platform::SceneObject* defaultValue) const {
        auto it = sceneObjectDictionary.find(key);
        // The default stands in only for a missing key; if the key is there, whatever its Ref
        // gives is returned, null included.
        return it == sceneObjectDictionary.end() ? defaultValue : it->second.Get();
    }

    // Erasing a key that is not there does nothing.
    void CleanBool(const std::string& key) { boolDictionary.erase(key); }
    void CleanInt(const std::string& key) { intDictionary.erase(key); }
    void CleanFloat(const std::string& key) { floatDictionary.erase(key); }
    void CleanString(const std::string& key) { stringDictionary.erase(key); }
    void CleanSceneObject(const std::string& key) { sceneObjectDictionary.erase(key); }
    void CleanAll() {
        boolDictionary = {};
        intDictionary = {};
        floatDictionary = {};
        stringDictionary = {};
        sceneObjectDictionary = {};
    }

private:
    // Returns by value, so the result does not depend on later changes to the map. A stored false
    // or 0 wins over the default.
    template <class M, class V>
    static V Find(const M& map, const std::string& key, const V& defaultValue) {
        auto it = map.find(key);
        return it == map.end() ? defaultValue : it->second;
    }
    static inline Platform::Ref<PersistentGeneralDictionary> shared;
    std::unordered_map<std::string, bool> boolDictionary;
    std::unordered_map<std::string, int> intDictionary;
    std::unordered_map<std::string, float> floatDictionary;
    std::unordered_map<std::string, std::string> stringDictionary;
    std::unordered_map<std::string, Platform::Ref<Platform::SceneObject>> sceneObjectDictionary;
};

}  // namespace Mervanta::Utilities
