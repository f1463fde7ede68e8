/*
 * Gives the engine its vector, rotation, colour and rectangle types together with small scalar
 * helpers. Vectors, quaternions and matrices are aliases of GLM types, while colours and
 * rectangles are plain value structs defined here. The GLM macro has to stand before the GLM
 * includes, because GLM reads its settings when it is included.
 */
#pragma once
// The engine's one set of maths types: GLM underneath, engine names on top.
#include <algorithm>
#include <cmath>
#include <cstdint>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Platform {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// `t` is held to 0..1, so a `t` of 1.5 gives `b`; LerpUnclamped would go on past it.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Nearest integer, ties to even (the rounding the whole system uses).
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// Approximately equal: closer than 1e-6 times the larger magnitude.
inline bool Approximately(float a, float b) {
    // The tolerance scales with the values: 1000 and 1000.0005 match, because 0.0005 is below
    // 0.001. The equality test is needed for two zeros, where 0 < 0 fails; a nonzero value never
    // matches zero.
    return std::fabs(a - b) < 1e-6f * std::max(std::fabs(a), std::fabs(b)) || a == b;
}
}  // namespace Mathf

// Euler angles in degrees, applied Z, then X, then Y (as scene tools expect).
inline Quaternion EulerDegrees(float x, float y, float z) {
    // In a quaternion product the rightmost factor acts first, so the factors stand in reverse
    // order. With x = 90 and z = 90, the vector (1, 0, 0) first turns to (0, 1, 0) and then to (0,
    // 0, 1).
    return glm::angleAxis(y * Mathf::Deg2Rad, Vector3(0, 1, 0)) * glm::angleAxis(x * Mathf::Deg2Rad, Vector3(1, 0, 0)) *
           glm::angleAxis(z * Mathf::Deg2Rad, Vector3(0, 0, 1));
}

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(Color32 x, Color32 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};
// Guarantees that an array of pixels has no padding: width * height pixels take exactly four times
// as many bytes.
static_assert(sizeof(Color32) == 4);

// Channels may leave 0..1, as the operators do not clamp; the range is enforced only on conversion
// to bytes.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    // Grey level used everywhere: 0.299 r + 0.587 g + 0.114 b.
    constexpr float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Rounds to the nearest byte with halves going up, so 0.5 becomes 127.5 and then 128. A colour
    // made by FromColor32 converts back to the same bytes.
    Color32 ToColor32() const {
        auto q = [](float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
        return {q(r), q(g), q(b), q(a)};
    }
    static constexpr Color FromColor32(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
    friend constexpr bool operator==(Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
    // Alpha is multiplied like the other channels, so scaling a colour by 0.5 also halves its
    // opacity.
    friend constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    friend constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    // The low edges belong to the rectangle and the high edges do not, so a point on the border of
    // two adjoining rectangles falls in just one. A zero or negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    // One past the last column: x = 2 with width 3 covers columns 2 to 4 and gives 5.
    constexpr int xMax() const { return x + width; }
    constexpr int yMax() const { return y + height; }
    // Negative sizes count as empty too, so the result of an intersection that misses can be
    // tested directly.
    constexpr bool Empty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const RectInt& a, const RectInt& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

}  // namespace Platform
