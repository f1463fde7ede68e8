#pragma once
#include <map>
#include <string>

// A float built from a base value, named offsets and named factors:
// (base + every offset) x every factor, recomputed after each change.
class FloatLinearAttribute {
public:
    FloatLinearAttribute() = default;
    explicit FloatLinearAttribute(float baseValue) : baseValue_(baseValue), value_(baseValue) {}

    float BaseValue() const { return baseValue_; }
    void SetBaseValue(float value);
    float Value() const { return value_; }

    // Setting a name again replaces its value.
    void SetOffset(const std::string& name, float offset);
    void RemoveOffset(const std::string& name);
    void SetFactor(const std::string& name, float factor);
    void RemoveFactor(const std::string& name);
    bool HasOffset(const std::string& name) const { return offsets_.count(name) != 0; }
    bool HasFactor(const std::string& name) const { return factors_.count(name) != 0; }
    void Clear();

private:
    void Recompute();

    float baseValue_ = 0;
    std::map<std::string, float> offsets_;
    std::map<std::string, float> factors_;
    float value_ = 0;
};
