#pragma once
#include <string>

#include "foundation/PrefsSerializer.h"
#include "painting/SandPenController.h"
#include "platform/scene/Component.h"

namespace Tivolanti::Drawings {

// How full each sand pen is, the chosen pen size and whether the thin pen is
// on, kept in the "FillLevels" record across runs.
class SandFillLevelsSerializer : public Platform::Component {
public:
    static inline const std::string SharedSerializerName = "SandFillLevelsSerializer";
    static inline const std::string FillLevelSerializerKey = "FillLevels";
    static inline const std::string PenSizeKey = "PenSize";
    static inline const std::string PenIsThinnedKey = "PenIsThinned";

    static SandFillLevelsSerializer* SharedSerializer();
    static bool IsSharedSerializerCreated();

    // Created and read on first use; the pen filler writes fill levels through it.
    PrefsSerializer& Serializer();

    // 0 when absent or unreadable (the canvas then uses its default size).
    float PenSize();
    void SetPenSize(float value);
    bool PenIsThinned();
    void SetPenIsThinned(bool value);

    // The fill level of a pen colour: 1 (full) when absent or unreadable.
    float FillLevel(SandPenController::ColorCategory category);
    // In memory only; the filler serializes once painting stops.
    void SetFillLevel(SandPenController::ColorCategory category, float level);

private:
    static inline Platform::Ref<SandFillLevelsSerializer> sharedSerializer;
    std::unique_ptr<PrefsSerializer> serializer;

public:
    SandFillLevelsSerializer() = default;
    SandFillLevelsSerializer(const SandFillLevelsSerializer& other) : Component(other) {}
};

}  // namespace Tivolanti::Drawings
