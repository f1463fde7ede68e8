"""Simple drawings for the youngest children, written here as small coloured SVG cartoons with
thick, closed outlines: few, big areas, dark dots for eyes. They go through the same pipeline as
the clip-art (lineart.py), so the line art and the coloured picture share one geometry.

A drawing is a list of SVG elements painted in order; every filled element is outlined.
Coordinates are free (the pipeline crops to the drawing and fits it to the page); all drawings
here are about 400 units wide or tall so that one stroke width gives lines of similar weight."""

STROKE = 5.5
INK = "#232326"

# Palette (clear, light colours: the child colours over the hint anyway).
RED, ORANGE, YELLOW = "#ef5b4c", "#f9a03f", "#ffd84a"
GREEN, LEAF, TEAL = "#7cc464", "#4fa85a", "#56c7c0"
BLUE, SKY, PURPLE = "#4f8fe0", "#a9d8f5", "#a678d0"
PINK, ROSE, BROWN = "#f7a8c8", "#f07aa6", "#b77b50"
TAN, CREAM, GREY = "#e2b888", "#fbeec9", "#b9bcc4"
WHITE = "#ffffff"


def c(cx, cy, r, fill):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"/>'


def e(cx, cy, rx, ry, fill, rot=0):
    t = f' transform="rotate({rot} {cx} {cy})"' if rot else ""
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}"{t}/>'


def p(d, fill):
    return f'<path d="{d}" fill="{fill}"/>'


def r(x, y, w, h, fill, rx=0):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}"/>'


def line(d):
    """An open stroke only (mouths, strings): never closes an area by itself."""
    return f'<path d="{d}" fill="none"/>'


def dot(cx, cy, rr=8):
    """A dark dot (eyes, noses): becomes part of the line."""
    return c(cx, cy, rr, INK)


def mirror(x, cx=200):
    return 2 * cx - x


# --- animals -----------------------------------------------------------------------------

CAT = [
    p("M92 150 L104 36 L182 100 Z", ORANGE), p("M308 150 L296 36 L218 100 Z", ORANGE),
    e(200, 180, 128, 104, ORANGE),
    e(200, 236, 54, 36, CREAM),
    dot(150, 160, 11), dot(250, 160, 11), p("M186 214 L214 214 L200 230 Z", INK),
    line("M200 230 Q190 250 172 244 M200 230 Q210 250 228 244"),
    line("M140 214 L96 206 M140 226 L98 234 M260 214 L304 206 M260 226 L302 234"),
]

BEAR = [
    c(104, 86, 50, BROWN), c(296, 86, 50, BROWN), c(104, 86, 26, TAN), c(296, 86, 26, TAN),
    c(200, 180, 132, BROWN),
    e(200, 230, 66, 50, TAN),
    dot(150, 156, 11), dot(250, 156, 11), e(200, 206, 20, 14, INK),
    line("M200 220 L200 236 M166 238 Q200 270 234 238"),
]

PIG = [
    p("M98 118 L96 30 L170 78 Z", ROSE), p("M302 118 L304 30 L230 78 Z", ROSE),
    e(200, 170, 136, 116, PINK),
    e(200, 200, 58, 40, ROSE),
    dot(178, 200, 9), dot(222, 200, 9), dot(140, 130, 11), dot(260, 130, 11),
    line("M156 258 Q200 282 244 258"),
]

DUCK = [
    p("M40 200 Q40 300 190 300 Q330 300 340 210 Q300 230 250 200 Q150 150 40 200 Z", YELLOW),
    c(280, 120, 70, YELLOW),
    p("M340 110 Q400 120 398 140 Q380 160 336 148 Z", ORANGE),
    p("M110 220 Q180 196 230 236 Q180 270 110 220 Z", ORANGE),
    dot(298, 100, 10),
]

SNAIL = [
    p("M30 300 Q40 250 120 250 L300 250 Q330 250 340 200 L360 200 Q370 280 330 300 Z", GREEN),
    c(200, 170, 100, ORANGE),
    line("M200 170 m-14 0 a14 14 0 1 1 28 0 a30 30 0 1 1 -58 0 a46 46 0 1 1 92 0 a60 60 0 1 1 -122 4"),
    line("M340 204 L330 130 M356 204 L376 134"), dot(330, 126, 10), dot(378, 130, 10),
]

TURTLE = [
    c(340, 200, 44, GREEN), dot(352, 190, 8),
    e(110, 272, 34, 26, GREEN), e(260, 272, 34, 26, GREEN),
    p("M40 250 Q50 80 190 80 Q320 80 330 250 Z", LEAF),
    p("M130 250 L150 170 L230 170 L250 250 Z", YELLOW),
    line("M150 170 L120 110 M230 170 L260 110"),
]

WHALE = [
    p("M40 200 Q40 90 180 90 Q300 90 330 190 Q360 150 400 120 Q380 190 400 260 Q350 240 320 230"
      " Q260 300 160 300 Q40 300 40 200 Z", BLUE),
    p("M60 230 Q150 290 290 240 Q240 290 160 292 Q80 290 60 230 Z", SKY),
    dot(110, 170, 11), line("M80 205 Q100 220 124 212"),
    line("M160 80 Q150 40 120 30 M170 80 Q170 34 170 14 M180 80 Q194 40 222 30"),
]

MOUSE = [
    c(120, 90, 62, GREY), c(260, 90, 62, GREY), c(120, 90, 36, PINK), c(260, 90, 36, PINK),
    p("M60 250 Q60 140 190 140 Q300 140 340 230 Q340 280 190 280 Q60 280 60 250 Z", GREY),
    dot(260, 200, 10), c(344, 236, 14, ROSE),
    line("M60 250 Q10 240 20 190 Q30 150 10 120"),
]

CHICK = [
    c(200, 100, 74, YELLOW),
    p("M270 90 L320 106 L270 122 Z", ORANGE),
    p("M80 200 Q80 140 200 150 Q320 140 320 200 L320 240 L60 240 Z", YELLOW),
    p("M50 220 L90 196 L130 226 L170 196 L210 226 L250 196 L290 226 L340 196 L350 240"
      " Q340 320 200 320 Q60 320 50 240 Z", CREAM),
    p("M120 180 Q150 168 180 190 Q150 214 120 180 Z", ORANGE),
    dot(226, 86, 10),
]

FROG = [
    c(130, 90, 52, GREEN), c(270, 90, 52, GREEN),
    e(200, 190, 160, 100, GREEN),
    c(130, 90, 32, WHITE), c(270, 90, 32, WHITE), dot(134, 94, 13), dot(266, 94, 13),
    line("M100 200 Q200 280 300 200"),
    e(90, 220, 22, 14, ROSE), e(310, 220, 22, 14, ROSE),
]

LADYBIRD = [
    c(200, 70, 56, INK),
    e(200, 190, 150, 130, RED),
    line("M200 62 L200 318"),
    c(130, 150, 24, INK), c(270, 150, 24, INK), c(140, 240, 22, INK), c(260, 240, 22, INK),
    line("M176 30 Q160 0 140 -4 M224 30 Q240 0 260 -4"),
]

# --- toys and faces ----------------------------------------------------------------------

BALL = [
    c(200, 200, 160, WHITE),
    p("M200 40 Q120 120 140 200 Q150 290 200 360 Q300 320 330 260 Q260 200 200 40 Z", RED),
    p("M200 40 Q300 60 350 170 Q300 200 240 150 Q210 110 200 40 Z", YELLOW),
    p("M48 240 Q90 190 140 200 Q150 290 200 360 Q90 340 48 240 Z", BLUE),
    c(200, 200, 26, WHITE),
]

BALLOONS = [
    line("M110 230 Q120 300 190 380 M200 210 Q200 300 190 380 M290 230 Q280 300 190 380"),
    e(110, 150, 70, 86, RED), p("M100 236 L120 236 L110 222 Z", RED),
    e(290, 150, 70, 86, BLUE), p("M280 236 L300 236 L290 222 Z", BLUE),
    e(200, 118, 74, 92, YELLOW), p("M190 210 L210 210 L200 196 Z", YELLOW),
]

KITE = [
    p("M200 20 L320 150 L200 330 L80 150 Z", RED),
    line("M200 20 L200 330 M80 150 L320 150"),
    line("M200 330 Q160 380 200 420 Q240 460 200 500"),
    p("M200 400 L160 380 L160 420 Z", YELLOW), p("M200 400 L240 380 L240 420 Z", YELLOW),
    p("M200 480 L160 460 L160 500 Z", BLUE), p("M200 480 L240 460 L240 500 Z", BLUE),
]

TEDDY = [
    c(120, 60, 36, BROWN), c(280, 60, 36, BROWN),
    e(96, 230, 40, 64, BROWN, -30), e(304, 230, 40, 64, BROWN, 30),
    e(136, 360, 52, 44, BROWN), e(264, 360, 52, 44, BROWN),
    e(200, 270, 100, 110, BROWN),
    e(200, 280, 60, 66, TAN),
    c(200, 110, 92, BROWN),
    e(200, 140, 44, 32, TAN),
    dot(164, 92, 9), dot(236, 92, 9), e(200, 128, 13, 9, INK), line("M180 150 Q200 166 220 150"),
]

SUN = [
    p("M200 0 L230 70 L170 70 Z M200 400 L230 330 L170 330 Z M0 200 L70 170 L70 230 Z"
      " M400 200 L330 170 L330 230 Z", ORANGE),
    p("M58 58 L128 88 L88 128 Z M342 58 L272 88 L312 128 Z M58 342 L88 272 L128 312 Z"
      " M342 342 L312 272 L272 312 Z", ORANGE),
    c(200, 200, 130, YELLOW),
    dot(156, 170, 12), dot(244, 170, 12), line("M150 236 Q200 282 250 236"),
    e(122, 214, 22, 15, ROSE), e(278, 214, 22, 15, ROSE),
]

GIRL = [
    e(84, 230, 44, 70, BROWN, 20), e(316, 230, 44, 70, BROWN, -20),
    c(200, 200, 130, CREAM),
    p("M70 190 Q70 60 200 60 Q330 60 330 190 Q280 170 250 120 Q200 170 70 190 Z", BROWN),
    p("M60 130 L20 110 L26 170 Z", PINK), p("M340 130 L380 110 L374 170 Z", PINK),
    dot(160, 210, 12), dot(240, 210, 12), line("M160 262 Q200 296 240 262"),
    e(130, 250, 18, 12, ROSE), e(270, 250, 18, 12, ROSE),
]

HOUSE = [
    r(250, 30, 40, 90, RED),
    r(70, 150, 260, 200, YELLOW),
    p("M40 160 L200 30 L360 160 Z", RED),
    r(165, 240, 70, 110, BROWN, 6), dot(220, 300, 7),
    r(95, 190, 50, 50, SKY, 4), r(255, 190, 50, 50, SKY, 4),
]

CASTLE = [
    p("M20 380 L20 110 L40 110 L40 80 L70 80 L70 110 L100 110 L100 80 L130 80 L130 110 L150 110"
      " L150 380 Z", GREY),
    p("M250 380 L250 110 L270 110 L270 80 L300 80 L300 110 L330 110 L330 80 L360 80 L360 110"
      " L380 110 L380 380 Z", GREY),
    r(150, 180, 100, 200, CREAM),
    p("M160 380 L160 300 Q200 250 240 300 L240 380 Z", BROWN),
    line("M85 80 L85 0"), p("M85 0 L150 24 L85 48 Z", RED),
    line("M315 80 L315 0"), p("M315 0 L380 24 L315 48 Z", BLUE),
]

DRUM = [
    line("M90 60 L180 150 M310 60 L220 150"), c(84, 54, 16, RED), c(316, 54, 16, RED),
    p("M60 170 L60 330 Q200 400 340 330 L340 170 Z", RED),
    p("M60 180 L130 240 L200 190 L270 240 L340 180 L340 230 L270 290 L200 240 L130 290 L60 230 Z", YELLOW),
    e(200, 170, 140, 40, CREAM),
]

# --- things that go ----------------------------------------------------------------------

CAR = [
    p("M20 250 L20 180 Q20 160 50 156 L110 150 L150 90 Q160 76 180 76 L280 76 Q300 76 312 96"
      " L340 150 L370 156 Q390 160 390 190 L390 250 Z", RED),
    p("M130 150 L166 100 L220 100 L220 150 Z", SKY), p("M240 150 L240 100 L292 100 L318 150 Z", SKY),
    c(100, 254, 46, GREY), c(310, 254, 46, GREY), c(100, 254, 18, WHITE), c(310, 254, 18, WHITE),
    e(372, 186, 12, 14, YELLOW),
]

TRAIN = [
    r(230, 60, 130, 150, BLUE, 8),
    r(256, 86, 80, 60, SKY, 6),
    r(40, 130, 200, 120, RED, 8),
    r(70, 60, 44, 70, INK),
    p("M20 250 L360 250 L380 290 L0 290 Z", YELLOW),
    c(90, 300, 40, GREY), c(200, 300, 40, GREY), c(310, 300, 40, GREY),
    c(90, 300, 14, INK), c(200, 300, 14, INK), c(310, 300, 14, INK),
]

BOAT = [
    p("M40 260 L360 260 L310 340 L90 340 Z", RED),
    line("M200 260 L200 30"),
    p("M208 40 L208 240 L340 240 Z", WHITE), p("M192 70 L192 240 L80 240 Z", YELLOW),
    p("M200 30 L260 48 L200 66 Z", BLUE),
    line("M20 370 Q60 350 100 370 Q140 390 180 370 Q220 350 260 370 Q300 390 340 370 Q360 360 380 370"),
]

PLANE = [
    p("M130 200 L250 200 L180 330 L130 330 Z", BLUE),
    p("M30 180 Q30 140 90 140 L320 140 Q390 150 390 180 Q390 210 320 220 L90 220 Q30 220 30 180 Z", WHITE),
    p("M40 150 L20 70 L70 70 L120 140 Z", RED),
    p("M130 160 L250 160 L180 40 L130 40 Z", BLUE),
    p("M330 144 Q370 150 380 170 L330 170 Z", SKY),
    c(270, 180, 14, SKY), c(220, 180, 14, SKY), c(170, 180, 14, SKY),
]

TRACTOR = [
    r(220, 60, 120, 130, GREEN, 6), r(240, 80, 80, 70, SKY, 4),
    p("M20 150 L220 150 L220 230 L20 230 Z", GREEN),
    r(60, 90, 22, 60, GREY), 
    c(280, 250, 76, INK), c(280, 250, 40, YELLOW),
    c(70, 270, 48, INK), c(70, 270, 22, YELLOW),
]

ROCKET = [
    p("M130 300 L70 380 L130 360 Z M270 300 L330 380 L270 360 Z", RED),
    p("M200 20 Q300 120 280 340 L120 340 Q100 120 200 20 Z", WHITE),
    p("M200 20 Q250 60 270 120 L130 120 Q150 60 200 20 Z", RED),
    c(200, 200, 40, SKY),
    p("M150 340 L250 340 L230 380 Q200 440 170 380 Z", ORANGE),
]

# --- fruit and sweets --------------------------------------------------------------------

CHERRIES = [
    line("M130 250 Q150 120 230 40 M280 260 Q260 130 230 40"),
    p("M230 40 Q290 0 340 50 Q280 80 230 40 Z", LEAF),
    c(120, 290, 80, RED), c(290, 300, 80, RED),
]

CUPCAKE = [
    p("M70 200 L330 200 L290 380 L110 380 Z", BLUE),
    line("M135 200 L155 380 M200 200 L200 380 M265 200 L245 380"),
    p("M50 210 Q30 150 100 140 Q110 70 200 80 Q290 70 300 140 Q370 150 350 210 Z", PINK),
    c(200, 66, 34, RED),
]

DONUT = [
    c(200, 200, 170, TAN),
    p("M60 200 Q40 80 200 50 Q360 60 350 180 Q340 240 300 220 Q280 290 220 270 Q160 300 130 250"
      " Q60 280 60 200 Z", PINK),
    c(200, 190, 50, WHITE),
    line("M120 130 L136 116 M260 110 L276 126 M300 170 L312 190 M110 210 L126 196 M180 100 L200 96"
         " M230 250 L250 244"),
]

# --- a little more detail, for 5 to 6 -------------------------------------------------------

FIRE_ENGINE = [
    r(20, 120, 250, 150, RED, 8),
    r(270, 80, 120, 190, RED, 10),
    r(290, 100, 80, 70, SKY, 6),
    r(40, 90, 210, 16, GREY, 4),
    line("M60 90 L60 120 M230 90 L230 120"),
    r(50, 150, 60, 50, SKY, 4), r(130, 150, 60, 50, SKY, 4),
    r(210, 150, 40, 80, YELLOW, 4),
    r(300, 40, 40, 40, BLUE, 8),
    r(380, 200, 24, 30, YELLOW, 4),
    c(90, 280, 44, GREY), c(320, 280, 44, GREY), c(90, 280, 18, WHITE), c(320, 280, 18, WHITE),
    line("M20 230 L270 230"),
]

HELICOPTER = [
    line("M200 60 L200 90"),
    r(40, 40, 320, 20, GREY, 10),
    p("M280 170 L400 150 L400 190 L300 210 Z", ORANGE),
    r(384, 110, 16, 70, GREY, 6),
    e(200, 170, 110, 80, ORANGE),
    p("M200 100 Q290 110 300 170 L200 170 Z", SKY),
    c(150, 170, 24, SKY),
    line("M130 250 L120 290 M270 250 L280 290"),
    r(80, 286, 240, 16, GREY, 8),
]

ELEPHANT = [
    r(140, 230, 50, 110, "#7fb0e6", 14), r(200, 240, 50, 100, "#7fb0e6", 14),
    r(290, 240, 50, 100, "#7fb0e6", 14), r(340, 230, 46, 110, "#7fb0e6", 14),
    line("M388 190 Q420 210 410 250"),
    e(250, 200, 140, 100, "#7fb0e6"),
    e(120, 150, 80, 80, "#7fb0e6"),
    p("M90 190 Q60 260 80 320 Q90 340 110 320 Q100 270 130 210 Z", "#7fb0e6"),
    e(160, 140, 50, 62, PINK),
    dot(96, 130, 9),
    p("M66 196 L24 214 L70 222 Z", WHITE),
]

GIRAFFE = [
    r(130, 300, 30, 110, YELLOW, 10), r(180, 300, 30, 110, YELLOW, 10),
    r(270, 300, 30, 110, YELLOW, 10), r(320, 300, 30, 110, YELLOW, 10),
    e(240, 290, 130, 60, YELLOW),
    p("M130 270 L90 60 L140 60 L190 260 Z", YELLOW),
    e(100, 60, 60, 36, YELLOW),
    line("M80 30 L70 0 M110 28 L116 -2"), dot(70, -2, 9), dot(116, -4, 9),
    dot(92, 52, 8), e(50, 70, 14, 10, ORANGE),
    c(230, 280, 22, ORANGE), c(290, 300, 18, ORANGE), c(180, 300, 16, ORANGE), c(140, 170, 14, ORANGE),
    c(130, 110, 12, ORANGE), c(320, 270, 16, ORANGE),
    line("M370 290 Q400 320 390 360"),
]

# (name, parts). Names are the texture-name prefixes; catalog.py places them in albums.
DRAWINGS = {
    "pets_cat": CAT, "pets_bear": BEAR, "pets_pig": PIG, "pets_duck": DUCK, "pets_snail": SNAIL,
    "pets_turtle": TURTLE, "pets_whale": WHALE, "pets_mouse": MOUSE, "pets_chick": CHICK,
    "pets_frog": FROG, "pets_ladybird": LADYBIRD,
    "toys_ball": BALL, "toys_balloons": BALLOONS, "toys_kite": KITE, "toys_teddy": TEDDY,
    "toys_sun": SUN, "toys_girl": GIRL, "toys_house": HOUSE, "toys_castle": CASTLE, "toys_drum": DRUM,
    "rides_car": CAR, "rides_train": TRAIN, "rides_boat": BOAT, "rides_plane": PLANE,
    "rides_tractor": TRACTOR, "rides_rocket": ROCKET,
    "fruit_cherries": CHERRIES, "sweets_cupcake": CUPCAKE, "sweets_donut": DONUT,
    "vehicles_fireengine": FIRE_ENGINE, "vehicles_helicopter": HELICOPTER,
    "animals_elephant": ELEPHANT, "animals_giraffe": GIRAFFE,
}


def svg(name):
    """The drawing as SVG bytes."""
    parts = DRAWINGS[name]
    body = "\n".join(parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="480" height="560" viewBox="-40 -40 480 560">'
            f'<g stroke="{INK}" stroke-width="{STROKE}" stroke-linejoin="round" stroke-linecap="round">'
            f"\n{body}\n</g></svg>").encode()
