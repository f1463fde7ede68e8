#pragma once
// Pictures for region tests and benchmarks: hand-written pictures, noise, and
// line art drawn in code (closed shapes with anti-aliased edges, as content
// drawings have), plus the hard cases of a labeller.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace LineArt {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // row 0 first, 4 bytes per pixel

    Picture() = default;
    Picture(int w, int h, uint8_t red = 255) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 255) {
        if (red != 255) Fill(red);
    }
    const uint8_t* Data() const { return rgba.data(); }
    uint8_t Red(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    bool Paintable(int x, int y) const { return Red(x, y) == 255; }
    void Set(int x, int y, uint8_t red, uint8_t green = 0, uint8_t blue = 0) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = red;
        p[1] = green;
        p[2] = blue;
        p[3] = 255;
    }
    void Fill(uint8_t red) {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = red;
            rgba[i + 1] = red;
            rgba[i + 2] = red;
            rgba[i + 3] = 255;
        }
    }
    // Darkens towards a line pixel without ever lightening one.
    void Ink(int x, int y, uint8_t red) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        if (Red(x, y) > red) Set(x, y, red, red, red);
    }
};

// '.' paintable white; '#' black line; 'g' grey line (red 254); 'r' pure red
// (255, 0, 0) which is paintable since only red counts. Row 0 is the first text.
inline Picture FromText(const std::vector<std::string>& rows) {
    Picture p(int(rows.empty() ? 0 : rows[0].size()), int(rows.size()));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const char c = rows[size_t(y)][size_t(x)];
            if (c == '#')
                p.Set(x, y, 0, 0, 0);
            else if (c == 'g')
                p.Set(x, y, 254, 254, 254);
            else if (c == 'r')
                p.Set(x, y, 255, 0, 0);
        }
    return p;
}

// Independent pixels, each a line pixel with the given probability.
inline Picture Noise(int w, int h, double lineProbability, uint32_t seed) {
    Picture p(w, h);
    std::mt19937 rng(seed);
    std::bernoulli_distribution line(lineProbability);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (line(rng)) p.Set(x, y, uint8_t(rng() % 200), 255, 255);
    return p;
}

// A disc-shaped pen with a soft edge: inside radius r full ink, a ring of
// grey (anti-aliased) pixels around it.
inline void Stamp(Picture& p, float cx, float cy, float r) {
    const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
    const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(float(x) - cx, float(y) - cy);
            if (d <= r)
                p.Ink(x, y, 20);
            else if (d <= r + 1)
                p.Ink(x, y, uint8_t(20 + (d - r) * 230));
        }
}

inline void Segment(Picture& p, float ax, float ay, float bx, float by, float r) {
    const float len = std::hypot(bx - ax, by - ay);
    const int steps = std::max(1, int(len / std::max(0.5f, r * 0.5f)));
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        Stamp(p, ax + (bx - ax) * t, ay + (by - ay) * t, r);
    }
}

inline void Ellipse(Picture& p, float cx, float cy, float rx, float ry, float angle, float r) {
    const float perimeter = 6.2832f * std::max(rx, ry);
    const int steps = std::max(16, int(perimeter / std::max(0.5f, r * 0.5f)));
    const float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < steps; ++i) {
        const float t = 6.2832f * float(i) / float(steps);
        const float ex = rx * std::cos(t), ey = ry * std::sin(t);
        Stamp(p, cx + ex * c - ey * s, cy + ex * s + ey * c, r);
    }
}

inline void Polygon(Picture& p, float cx, float cy, float radius, int corners, float angle, float r) {
    for (int i = 0; i < corners; ++i) {
        const float a0 = angle + 6.2832f * float(i) / float(corners);
        const float a1 = angle + 6.2832f * float(i + 1) / float(corners);
        Segment(p, cx + radius * std::cos(a0), cy + radius * std::sin(a0), cx + radius * std::cos(a1),
                cy + radius * std::sin(a1), r);
    }
}

// A colouring-book page: overlapping circles, ellipses and polygons drawn with
// pens of one to three pixels, with anti-aliased edges.
inline Picture Drawing(int w, int h, int shapes, uint32_t seed) {
    Picture p(w, h);
    std::mt19937 rng(seed);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float scale = float(std::min(w, h));
    for (int i = 0; i < shapes; ++i) {
        const float cx = uni(0, float(w)), cy = uni(0, float(h));
        const float size = uni(0.02f, 0.25f) * scale;
        const float pen = uni(0.5f, 2.5f);
        switch (rng() % 3) {
            case 0:
                Ellipse(p, cx, cy, size, size, 0, pen);
                break;
            case 1:
                Ellipse(p, cx, cy, size, size * uni(0.3f, 1.0f), uni(0, 3.1416f), pen);
                break;
            default:
                Polygon(p, cx, cy, size, 3 + int(rng() % 6), uni(0, 3.1416f), pen);
                break;
        }
    }
    return p;
}

// One-pixel lines every `spacing` pixels in both directions.
inline Picture Grid(int w, int h, int spacing) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x % spacing == 0 || y % spacing == 0) p.Set(x, y, 0);
    return p;
}

// A square spiral wall of one-pixel lines with the given gap: the white part
// is one long corridor winding to the centre.
inline Picture Spiral(int w, int h, int gap) {
    Picture p(w, h);
    const int step = gap + 1;
    auto hline = [&](int y, int xa, int xb) {
        for (int x = xa; x <= xb; ++x) p.Set(x, y, 0);
    };
    auto vline = [&](int x, int ya, int yb) {
        for (int y = ya; y <= yb; ++y) p.Set(x, y, 0);
    };
    int left = 0, top = 0, right = w - 1, bottom = h - 1;
    for (bool first = true;; first = false) {
        hline(top, first ? left : left - step, right);
        vline(right, top, bottom);
        if (bottom - top < 2 * step || right - left < 2 * step) break;
        hline(bottom, left, right);
        vline(left, top + step, bottom);
        left += step;
        top += step;
        right -= step;
        bottom -= step;
    }
    return p;
}

// Thousands of specks: tiny white islands on black, the case of many small
// regions that the minimum region size merges away.
inline Picture Specks(int w, int h, int count, uint32_t seed) {
    Picture p(w, h, 0);
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        const int x = int(rng() % uint32_t(w)), y = int(rng() % uint32_t(h));
        const int sw = 1 + int(rng() % 4), sh = 1 + int(rng() % 4);
        for (int dy = 0; dy < sh; ++dy)
            for (int dx = 0; dx < sw; ++dx) p.Set(x + dx, y + dy, 255, 255, 255);
    }
    return p;
}

}  // namespace LineArt
