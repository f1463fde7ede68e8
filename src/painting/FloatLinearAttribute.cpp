/*
 * Each edit changes the stored parts and rebuilds the cached value from all of them, so removing
 * an entry leaves no rounding error behind and Value stays a plain read.
 */
#include "painting/FloatLinearAttribute.h"

void FloatLinearAttribute::SetBaseValue(float value) {
    baseValue_ = value;
    Recompute();
}

void FloatLinearAttribute::SetOffset(const std::string& name, float offset) {
    offsets_[name] = offset;
    Recompute();
}

void FloatLinearAttribute::RemoveOffset(const std::string& name) {
    offsets_.erase(name);
    Recompute();
}

void FloatLinearAttribute::SetFactor(const std::string& name, float factor) {
    factors_[name] = factor;
    Recompute();
}

void FloatLinearAttribute::RemoveFactor(const std::string& name) {
    factors_.erase(name);
    Recompute();
}

void FloatLinearAttribute::Clear() {
    offsets_.clear();
    factors_.clear();
    Recompute();
}

void FloatLinearAttribute::Recompute() {
    float sum = baseValue_;
    for (const auto& [name, offset] : offsets_) sum += offset;
    // Factors scale the offsets too: base 2 with offsets 1 and 3 and factor 0.5 gives 3.
    for (const auto& [name, factor] : factors_) sum *= factor;
    value_ = sum;
}
