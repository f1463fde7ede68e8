/*
 * Small two-colour pictures, drawn as text or filled by formula, are thinned and the surviving
 * cells compared with written-out results or with ThinningOracle. Picture is the common form
 * between them: a byte grid that the fixture paints into a texture and reads back, so the texture
 * entry point and the in-place grid entry point can be held to the same reference. Both work on
 * copies, which leaves the source picture free for the oracle. Textures made on the way are
 * collected by the fixture and destroyed with it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ThinningOracle.h"
#include "maker/ImageThinning.h"
#include "platform/core/Assets.h"

using namespace Platform;

namespace {

// White is the background ToTexture paints, and FromTexture accepts no colours but these two.
constexpr Color32 Black{0, 0, 0, 255}, White{255, 255, 255, 255};

// Pictures drawn as text, top row first as they read; '#' is line.
struct Picture {
    // Cell (x, y) lies at y * cols + x, the layout the oracle uses too, so the cell vectors
    // compare directly.
    int cols = 0, rows = 0;
    std::vector<uint8_t> cells;  // row 0 = bottom row
    static Picture FromText(const std::vector<std::string>& lines) {
        Picture p;
        p.rows = int(lines.size());
        p.cols = int(lines[0].size());
        p.cells.resize(size_t(p.rows) * p.cols);
        for (int r = 0; r < p.rows; ++r)
            for (int x = 0; x < p.cols; ++x) p.cells[size_t(p.rows - 1 - r) * p.cols + x] = lines[r][x] == '#';
        return p;
    }
    // Walks from the top row down to undo the flip of FromText, so a picture of '#' and '.' comes
    // back as it was written.
    std::vector<std::string> Text() const {
        std::vector<std::string> lines;
        for (int r = rows - 1; r >= 0; --r) {
            std::string line;
            for (int x = 0; x < cols; ++x) line += cells[size_t(r) * cols + x] ? '#' : '.';
            lines.push_back(line);
        }
        return lines;
    }
};

class ImageThinningTest : public ::testing::Test {
protected:
    // The base is plain testing::Test, so the textures have to be released here.
    ~ImageThinningTest() override {
        for (Object* o : owned) Object::DestroyImmediate(o);
    }
    // Hands its argument back so a creation can be wrapped in place. A texture must be passed once
    // only, since the destructor destroys every entry.
    Texture2D* Own(Texture2D* t) {
        owned.push_back(t);
        return t;
    }
    // The line colour can be varied to test what counts as line; the background stays opaque
    // white.
    Texture2D* ToTexture(const Picture& p, Color32 line = Black) {
        auto* t = Own(AssetRegistry::Create<Texture2D>(p.cols, p.rows));
        for (int y = 0; y < p.rows; ++y)
            for (int x = 0; x < p.cols; ++x) t->SetPixel32(x, y, p.cells[size_t(y) * p.cols + x] ? line : White);
        return t;
    }
    // Every pixel must be exactly opaque black or opaque white.
    Picture FromTexture(const Texture2D& t) {
        Picture p;
        p.cols = t.width(), p.rows = t.height();
        p.cells.resize(size_t(p.cols) * p.rows);
        for (int y = 0; y < p.rows; ++y)
            for (int x = 0; x < p.cols; ++x) {
                Color32 c = t.GetPixel32(x, y);
                EXPECT_TRUE(c == Black || c == White) << x << "," << y;
                // The check above does not stop the test: a pixel of some third colour is reported
                // and then read as empty.
                p.cells[size_t(y) * p.cols + x] = c == Black;
            }
        return p;
    }
    Picture ThinTexture(const Picture& p) { return FromTexture(*Own(ImageThinning::ZhangSuenThinning(*ToTexture(p)))); }
    std::vector<Object*> owned;
};

// By the oracle's rules the first sub-iteration removes 13 cells: the top row, both bottom corners
// and the right end of the middle row. The second removes the 8 left in the bottom row and both
// ends of the middle row, which leaves columns 3 to 9.
TEST_F(ImageThinningTest, BarThinsToItsMiddleRowInTwoPasses) {
    const Picture bar = Picture::FromText({
        "..............",
        "..............",
        "..##########..",
        "..##########..",
        "..##########..",
        "..............",
        "..............",
    });
    const std::vector<std::string> expected = {
        "..............", "..............", "..............", "...#######....",
        "..............", "..............", "..............",
    };
    EXPECT_EQ(ThinTexture(bar).Text(), expected);
    // Thin changes the grid it is given, and the oracle still needs the untouched bar below.
    Picture grid = bar;
    ImageThinning::Stats stats = ImageThinning::Thin(grid.cells, grid.cols, grid.rows);
    EXPECT_EQ(grid.Text(), expected);
    // The first pass leaves the line, the second finds nothing more to remove.
    EXPECT_EQ(stats.passes, 2);
    EXPECT_EQ(stats.removed, 30 - 7);
    EXPECT_EQ(ThinningOracle::Thin(bar.cells, bar.cols, bar.rows).passes, 2);
}

// The rules need 2 to 6 neighbours and a single step from white to black around the cell. A lone
// pixel has 0 neighbours and a line's end 1, so both stay; a cell of the 2x2 square has 3 and
// goes. Border cells are never visited, which is why a frame survives and why a picture two
// columns wide has nothing to thin.
TEST_F(ImageThinningTest, SmallFiguresFollowTheRules) {
    const struct {
        const char* what;
        std::vector<std::string> in, out;
    } cases[] = {
        {"2x2 square vanishes", {"....", ".##.", ".##.", "...."}, {"....", "....", "....", "...."}},
        {"single pixel stays", {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        {"one-pixel line keeps its ends", {".......", ".#####.", "......."}, {".......", ".#####.", "......."}},
        {"all black stays all black", {"####", "####", "####", "####"}, {"####", "####", "####", "####"}},
        {"black with a hole ends as a one-pixel frame",
         {"########", "########", "########", "###..###", "###..###", "########", "########", "########"},
         {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"}},
        // Around a one-pixel hole every cell has seven true neighbours: nothing goes.
        {"black with a one-pixel hole stays",
         {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"},
         {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"}},
        {"ring keeps its hole",
         {"..........", ".########.", ".########.", ".##....##.", ".##....##.", ".##....##.", ".########.",
          ".########.", ".........."},
         {}},
        {"narrower than 3 is left as it is", {"##", "##", "##", "##"}, {"##", "##", "##", "##"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture in = Picture::FromText(c.in);
        const Picture out = ThinTexture(in);
        const auto oracle = ThinningOracle::Thin(in.cells, in.cols, in.rows);
        EXPECT_EQ(out.cells, oracle.grid);
        // An empty expected picture, as for the ring, leaves the oracle as the only judge.
        if (!c.out.empty()) {
            EXPECT_EQ(out.Text(), c.out);
        }
    }
}

TEST_F(ImageThinningTest, RingKeepsItsHoleAsAClosedOnePixelLoop) {
    Picture ring;
    // The ring is centred between pixels at (19.5, 14.5) with radii 12 and 6. It covers columns 8
    // to 31 and rows 3 to 26, clear of the border cells that thinning skips.
    ring.cols = 40, ring.rows = 30;
    ring.cells.assign(size_t(ring.cols) * ring.rows, 0);
    for (int y = 0; y < ring.rows; ++y)
        for (int x = 0; x < ring.cols; ++x) {
            // Pixel (19, 14) gives 0.5, below 36, so it is hole; pixel (27, 14) gives 56.5 and is
            // line.
            const float dx = x - 19.5f, dy = y - 14.5f, d2 = dx * dx + dy * dy;
            ring.cells[size_t(y) * ring.cols + x] = d2 <= 12.0f * 12.0f && d2 >= 6.0f * 6.0f;
        }
    const Picture out = ThinTexture(ring);
    EXPECT_EQ(out.cells, ThinningOracle::Thin(ring.cells, ring.cols, ring.rows).grid);
    // The hole is still white and still enclosed: a flood from it through side
    // neighbours never reaches the picture's edge.
    EXPECT_FALSE(out.cells[size_t(14) * out.cols + 19]);
    std::vector<uint8_t> seen(out.cells.size(), 0);
    std::vector<int> stack{14 * out.cols + 19};
    bool escaped = false;
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        // A cell may be pushed by several neighbours before it is popped, so it is marked and
        // tested here.
        if (seen[i] || out.cells[i]) continue;
        seen[i] = 1;
        int x = i % out.cols, y = i / out.cols;
        if (x == 0 || y == 0 || x == out.cols - 1 || y == out.rows - 1) escaped = true;
        // The column tests keep the flood from wrapping into the next row. Diagonal steps are left
        // out on purpose: a one-pixel loop may be joined only at corners, and a diagonal flood
        // would slip through it.
        if (x > 0) stack.push_back(i - 1);
        if (x < out.cols - 1) stack.push_back(i + 1);
        if (y > 0) stack.push_back(i - out.cols);
        if (y < out.rows - 1) stack.push_back(i + out.cols);
    }
    EXPECT_FALSE(escaped);
    int line = 0;
    // FromTexture stores 0 or 1, so the sum is the number of line cells.
    for (uint8_t c : out.cells) line += c;
    EXPECT_GT(line, 30);
}

TEST_F(ImageThinningTest, AnythingButOpaqueWhiteIsLineAndTheInputStaysAsItWas) {
    Picture square = Picture::FromText({"......", ".####.", ".####.", ".####.", ".####.", "......"});
    // Almost white, transparent white and a colour are all line.
    const Color32 lines[] = {{254, 255, 255, 255}, {255, 255, 255, 0}, {0, 0, 255, 255}};
    for (Color32 line : lines) {
        Texture2D* in = ToTexture(square, line);
        // Taken before thinning, to show that the result goes into a texture of its own.
        const std::vector<Color32> before = in->GetPixels32();
        Texture2D* out = Own(ImageThinning::ZhangSuenThinning(*in));
        EXPECT_EQ(in->GetPixels32(), before);
        EXPECT_EQ(FromTexture(*out).cells, ThinningOracle::Thin(square.cells, 6, 6).grid);
        EXPECT_EQ(out->width(), 6);
        EXPECT_EQ(out->height(), 6);
    }
}

// Random pictures of many sizes (word edges at 64 columns included) against the plain transcription.
TEST_F(ImageThinningTest, MatchesThePlainIterationOnRandomPictures) {
    // The fixed seed repeats the same pictures on a given standard library. One generator serves
    // all cases, so changing a size or density changes every picture after it.
    std::mt19937 rng(1234);
    // The sizes 1x10 and 10x1 have no inner cells: one pass that removes nothing is the right
    // answer.
    const struct {
        int cols, rows;
    } sizes[] = {{3, 3}, {5, 4}, {17, 9}, {63, 20}, {64, 21}, {65, 22}, {130, 40}, {200, 70}, {1, 10}, {10, 1}};
    for (const auto& size : sizes)
        for (int density : {20, 50, 80, 95}) {
            SCOPED_TRACE(testing::Message() << size.cols << "x" << size.rows << " at " << density << "%");
            Picture p;
            p.cols = size.cols, p.rows = size.rows;
            p.cells.resize(size_t(p.cols) * p.rows);
            std::uniform_int_distribution<int> d(0, 99);
            // Draws run from 0 to 99, so a density of 20 blackens about 20 cells in 100.
            for (auto& c : p.cells) c = d(rng) < density;
            // Blobs too, so that thick parts need many passes.
            for (int k = 0; k < 3; ++k) {
                // Radii run from 2 to 13. Centres never pass 99, so in the 200-column picture the
                // columns beyond 112 hold noise only.
                int cx = d(rng) % p.cols, cy = d(rng) % p.rows, r = 2 + d(rng) % 12;
                for (int y = 0; y < p.rows; ++y)
                    for (int x = 0; x < p.cols; ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) p.cells[size_t(y) * p.cols + x] = 1;
            }
            const auto oracle = ThinningOracle::Thin(p.cells, p.cols, p.rows);
            // Thinned in place, while p stays whole for the texture run below.
            Picture grid = p;
            const auto stats = ImageThinning::Thin(grid.cells, grid.cols, grid.rows);
            EXPECT_EQ(grid.cells, oracle.grid);
            EXPECT_EQ(stats.passes, oracle.passes);
            EXPECT_EQ(ThinTexture(p).cells, oracle.grid);
        }
}

}  // namespace
