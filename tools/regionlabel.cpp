// regionlabel: labels a line-art picture the way the game does, for content work.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/ImageCodec.h"
#include "platform/storage/File.h"
#include "regions/RegionLabeling.h"

namespace {

// Runs as one pass from arguments to output: it parses the command line, decodes the picture,
// flips it into bottom-up rows, labels it, then prints a summary and writes the optional files.
// The flipped copy and the labels share the bottom-up order, so positions and output rows are
// turned back to top-down just before they leave the program. Bad usage ends with exit code 2,
// other failures with a message on stderr and code 1. Results go to stdout.
constexpr const char* kUsage =
    "usage: regionlabel INPUT.png MIN_REGION_SIZE [--preview OUT.png] [--labels FILE]\n"
    "\n"
    "Cuts a line-art picture into the regions a child can peel and prints how\n"
    "many there are and the smallest ones. Paintable pixels have red 255; any\n"
    "other red value is a line. Regions with fewer than MIN_REGION_SIZE pixels\n"
    "are merged as in the game.\n"
    "\n"
    "Indices are the game's: it scans the picture as a texture, from the BOTTOM\n"
    "row up, left to right. Positions printed here are in file coordinates\n"
    "(x from the left, y from the TOP).\n"
    "\n"
    "  --preview OUT.png  writes the regions in distinct colours, lines dark\n"
    "  --labels FILE      writes the region index of every pixel as a little-\n"
    "                     endian 32-bit integer, row 0 first, where row 0 is the\n"
    "                     file's TOP row (width * height * 4 bytes)\n"
    "  --smallest N       how many of the smallest regions to list (default 10)\n"
    "  --help             shows this text\n";

// Accepts the text only if the number uses up all of it: "12" gives 12, while "12px", "", " 12"
// and "+12" give nothing, as does a value too large for an int. A leading minus is allowed, so
// callers check the range themselves.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Well-spread pastel hues: consecutive indices land far apart on the wheel.
Platform::Color32 RegionColor(int region) {
    if (region == 0) return {40, 40, 48, 255};
    // The golden-ratio step keeps neighbours apart: region 1 gives 0.618 * 6 = 3.71 (sector 3,
    // blue strongest), region 2 gives 0.236 * 6 = 1.42 (sector 1, green strongest).
    const float hue = std::fmod(float(region) * 0.618034f, 1.0f) * 6.0f;
    // Saturation cycles through 0.45, 0.55 and 0.65 and brightness through 0.92 and 0.80, so
    // regions whose hues happen to come close can still differ.
    const float saturation = 0.45f + 0.2f * float((region * 7) % 3) / 2.0f;
    const float value = 0.92f - 0.12f * float((region * 5) % 2);
    const int sector = int(hue) % 6;
    // Position inside the sector, 0 to 1. As it grows, t climbs from p to value and q falls from
    // value to p, which makes the colour continuous across sector borders.
    const float f = hue - std::floor(hue);
    const float p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0:
            r = value, g = t, b = p;
            break;
        case 1:
            r = q, g = value, b = p;
            break;
        case 2:
            r = p, g = value, b = t;
            break;
        case 3:
            r = p, g = q, b = value;
            break;
        case 4:
            r = t, g = p, b = value;
            break;
        default:
            r = value, g = p, b = q;
            break;
    }
    return Platform::Color(r, g, b, 1).ToColor32();
}

// Returns the exit code so that main can print and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "regionlabel: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string previewPath, labelsPath;
    int smallest = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--preview" || arg == "--labels" || arg == "--smallest") {
            if (i + 1 >= argc) return Fail(std::string(arg) + " needs a value");
            // Takes the next argument as it is, even if it starts with a dash, and steps past it.
            // A repeated option overwrites the earlier value.
            const std::string value = argv[++i];
            if (arg == "--preview")
                previewPath = value;
            else if (arg == "--labels")
                labelsPath = value;
            else if (auto n = ParseInt(value); n && *n >= 0)
                smallest = *n;
            else
                return Fail("--smallest needs a whole number, got '" + value + "'");
        } else if (arg.size() > 1 && arg[0] == '-' && !ParseInt(arg)) {
            return Fail("unknown option " + std::string(arg) + " (see --help)");
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& inputPath = positional[0];
    const std::optional<int> minRegionSize = ParseInt(positional[1]);
    if (!minRegionSize) return Fail("MIN_REGION_SIZE must be a whole number, got '" + positional[1] + "'");

    const auto bytes = Platform::File::ReadAllBytes(inputPath, Platform::File::MaxPictureBytes);
    if (!bytes) return Fail("cannot read " + inputPath);
    const std::optional<Platform::Image> image = Platform::DecodeImage(*bytes);
    if (!image) return Fail(inputPath + " is not a readable PNG or JPEG picture");
    const int w = image->width, h = image->height;

    // The game's texture order: the file's bottom row is row 0.
    std::vector<Platform::Color32> texture(size_t(w) * size_t(h));
    // Output row y comes from file row h - 1 - y: with h = 3, row 0 is copied from file row 2. The
    // same formula undoes the flip further down.
    for (int y = 0; y < h; ++y)
        std::copy_n(image->pixels.begin() + ptrdiff_t(size_t(h - 1 - y) * size_t(w)), w,
                    texture.begin() + ptrdiff_t(size_t(y) * size_t(w)));

    RegionLabeling labeling;
    // The clock covers labelling alone, not reading, decoding or flipping.
    const auto start = std::chrono::steady_clock::now();
    if (!labeling.Label(reinterpret_cast<const uint8_t*>(texture.data()), w, h, *minRegionSize))
        return Fail("cannot label a picture of " + std::to_string(w) + " x " + std::to_string(h));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    struct Region {
        int index, size, first;
    };
    std::vector<Region> regions;
    // Starts at 1 because index 0 holds the line pixels. Indices with no pixels are skipped, so
    // the printed region count can be lower than the highest index.
    for (int r = 1; r <= labeling.LastRegionIndex(); ++r)
        if (labeling.RegionSize(r) > 0) regions.push_back({r, labeling.RegionSize(r), labeling.FirstPixel(r)});
    // Stable, so regions of equal size stay in index order and the list is the same on every run.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.size < b.size; });

    std::printf("%s: %d x %d, minimum region size %d\n", inputPath.c_str(), w, h, *minRegionSize);
    std::printf("regions: %zu (border pixels: %d, highest index %d, labelled in %.2f ms)\n", regions.size(),
                labeling.RegionSize(0), labeling.LastRegionIndex(), ms);
    // With --smallest 0, or no regions at all, the heading is left out too.
    const size_t listed = std::min(regions.size(), size_t(smallest));
    if (listed > 0) std::printf("smallest regions (index: pixels at x,y of its first pixel):\n");
    for (size_t i = 0; i < listed; ++i) {
        const Region& r = regions[i];
        // Turns a bottom-up pixel index into file coordinates: with w = 4 and h = 3, pixel 9 is
        // column 1 of texture row 2, printed as 1,0.
        std::printf("  %d: %d at %d,%d\n", r.index, r.size, r.first % w, h - 1 - r.first / w);
    }

    auto labels = labeling.PixelRegions();
    if (!previewPath.empty()) {
        Platform::Image preview;
        preview.width = w;
        preview.height = h;
        preview.pixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                preview.pixels[size_t(y) * size_t(w) + size_t(x)] =
                    RegionColor(labels[size_t(h - 1 - y) * size_t(w) + size_t(x)]);
        const std::vector<uint8_t> png = Platform::EncodePng(preview);
        // An empty result from the encoder counts as a failed write. Leaving here also means the
        // labels file is not written.
        if (png.empty() || !Platform::File::WriteAllBytes(previewPath, png)) return Fail("cannot write " + previewPath);
        std::printf("preview: %s\n", previewPath.c_str());
    }
    if (!labelsPath.empty()) {
        std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
        size_t o = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Unsigned, and split by shifts, so the byte order does not depend on the machine:
                // index 300 is written as 44, 1, 0, 0.
                const uint32_t v = uint32_t(labels[size_t(h - 1 - y) * size_t(w) + size_t(x)]);
                out[o++] = uint8_t(v);
                out[o++] = uint8_t(v >> 8);
                out[o++] = uint8_t(v >> 16);
                out[o++] = uint8_t(v >> 24);
            }
        if (!Platform::File::WriteAllBytes(labelsPath, out)) return Fail("cannot write " + labelsPath);
        std::printf("labels: %s\n", labelsPath.c_str());
    }
    return 0;
}
