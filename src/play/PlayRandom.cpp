#include <cstdlib>
#include <string>

#include "play/PlayMemory.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/graphics/Texture2D.h"
#include "platform/input/Cursor.h"
#include "platform/input/Input.h"
#include "platform/storage/File.h"
#include "platform/storage/Resources.h"

namespace Tivolanti::Play {

std::mt19937& PlayRandom() {
    static std::mt19937 engine = [] {
        if (const char* s = std::getenv("TIVOLANTI_RANDOM_SEED"); s && *s) {
            char* end = nullptr;
            unsigned long v = std::strtoul(s, &end, 10);
            if (end && *end == 0) return std::mt19937(uint32_t(v));
        }
        return std::mt19937(std::random_device{}());
    }();
    return engine;
}

void SeedPlayRandom(uint32_t seed) { PlayRandom().seed(seed); }

float RandomRange(float min, float max) {
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(PlayRandom());
}

int RandomInt(int minInclusive, int maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(PlayRandom());
}

void CursorConfig::Reset() {
    if (Platform::Input::mousePresent()) Platform::Cursor::SetCursor(nullptr, {0, 0});
}
void CursorConfig::Apply() const {
    if (Platform::Input::mousePresent() && texture) Platform::Cursor::SetCursor(texture.Get(), hotSpot);
}

CursorConfig CursorConfig::FromContent(std::initializer_list<const char*> names) {
    CursorConfig c;
    auto text = Platform::Resources::LoadText("ui/ui.json", Platform::File::MaxTextBytes);
    if (!text) return c;
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("cursors") || !doc["cursors"].is_object()) return c;
    const auto& cursors = doc["cursors"];
    for (const char* name : names) {
        auto it = cursors.find(name);
        if (it == cursors.end() || !it->is_object()) continue;
        auto file = it->find("file");
        if (file == it->end() || !file->is_string()) continue;
        std::string path = file->get<std::string>();
        if (path.find("..") != std::string::npos) continue;
        if (auto dot = path.rfind('.'); dot != std::string::npos) path.erase(dot);
        auto* texture = Platform::Resources::Load<Platform::Texture2D>("ui/" + path);
        if (!texture) continue;
        c.texture = texture;
        if (auto at = it->find("pixelOffset"); at != it->end() && at->is_array() && at->size() == 2 &&
                                               (*at)[0].is_number() && (*at)[1].is_number())
            c.hotSpot = {std::clamp((*at)[0].get<float>(), 0.0f, float(texture->width())),
                         std::clamp((*at)[1].get<float>(), 0.0f, float(texture->height()))};
        return c;
    }
    Platform::LogWarning("[Play] No cursor picture for " + std::string(*names.begin()));
    return c;
}

}  // namespace Tivolanti::Play
