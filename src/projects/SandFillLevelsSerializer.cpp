/*
 * Keeps pen settings and fill levels in one PrefsSerializer, created and read when Serializer() is
 * first called. The pen size and thin pen setters write the record out at once, while SetFillLevel
 * changes only the entry in memory, so a new level outlasts the run only if Serialize is called
 * afterwards.
 */
#include "projects/SandFillLevelsSerializer.h"

#include <algorithm>
#include <cmath>

#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"

namespace Tivolanti::Drawings {

SandFillLevelsSerializer* SandFillLevelsSerializer::SharedSerializer() {
    if (sharedSerializer) return sharedSerializer.Get();
    auto* found =
        Mervanta::Utilities::SingletonUtility::LoadOrCreateSingleton<SandFillLevelsSerializer>(SharedSerializerName);
    sharedSerializer = found;
    return found;
}

bool SandFillLevelsSerializer::IsSharedSerializerCreated() { return static_cast<bool>(sharedSerializer); }

PrefsSerializer& SandFillLevelsSerializer::Serializer() {
    if (!serializer) {
        serializer = std::make_unique<PrefsSerializer>();
        // The key goes first: Deserialize takes no argument, so the key must already say which
        // record to read.
        serializer->SetKey(FillLevelSerializerKey);
        serializer->Deserialize();
    }
    return *serializer;
}

float SandFillLevelsSerializer::PenSize() {
    float value = 0;
    Serializer().GetValue(PenSizeKey, value);
    return value;
}

void SandFillLevelsSerializer::SetPenSize(float value) {
    Serializer().AddEntry(PenSizeKey, PrefsSerializer::ToText(value));
    Serializer().Serialize();
}

bool SandFillLevelsSerializer::PenIsThinned() {
    bool value = false;
    Serializer().GetValue(PenIsThinnedKey, value);
    return value;
}

void SandFillLevelsSerializer::SetPenIsThinned(bool value) {
    Serializer().AddEntry(PenIsThinnedKey, PrefsSerializer::ToText(value));
    Serializer().Serialize();
}

float SandFillLevelsSerializer::FillLevel(SandPenController::ColorCategory category) {
    float value = 1;
    // Non-finite values are caught here because std::clamp would pass a NaN through. A stored 1.3
    // comes back as 1 and -0.2 as 0.
    if (!Serializer().GetValue(SandPenController::ColorCategoryName(category), value) || !std::isfinite(value)) return 1;
    return std::clamp(value, 0.0f, 1.0f);
}

void SandFillLevelsSerializer::SetFillLevel(SandPenController::ColorCategory category, float level) {
    Serializer().AddEntry(SandPenController::ColorCategoryName(category), PrefsSerializer::ToText(level));
}

}  // namespace Tivolanti::Drawings
