#!/usr/bin/python3
"""Draws every picture of the game into Data/ (or the folder given).

The same bytes come out on every run: no randomness, no timestamps, no
metadata. Magenta (255, 0, 255) is the game's transparent colour, so it is
painted only where the picture is meant to let what lies below show through,
and never blended into: shapes over magenta have hard edges.
"""
import hashlib
import math
import os
import struct
import sys
import zlib

import PIL
from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/liberation/"
# What Data/ was drawn with. Another Pillow or other releases of the fonts
# draw text and curves a few pixels apart: only these give Data/ again.
DRAWN_WITH = {
    "Pillow": "9.4.0",
    "LiberationSans-Bold.ttf": "361c61b82d57",
    "LiberationSansNarrow-Bold.ttf": "f77fe6ca01c8",
}
MAGENTA = (255, 0, 255)

# Two cell colours a colour-blind player still tells apart: they differ in
# lightness as well as in hue.
AMBER = (240, 176, 48)
BLUE = (48, 100, 208)

WELL = (14, 18, 32)
GRID = (34, 42, 64)
GRID_EDGE = (58, 70, 104)
NIGHT_TOP = (40, 52, 92)
NIGHT_BOTTOM = (16, 20, 40)
PANEL = (240, 242, 248)
PANEL_EDGE = (150, 162, 196)
INK_LIGHT = (200, 210, 236)
INK_DIM = (124, 138, 178)
WHITE = (255, 255, 255)
SHADOW = (8, 10, 20)

CELL = 15
COLUMNS, ROWS = 16, 10
BOARD_X, BOARD_Y = 32, 50
SCREEN_W, SCREEN_H = 320, 240
BACKGROUND_FRAMES = 8
EMBLEM_FRAMES = 7
EMBLEM_SIZE = 40
EMBLEM_AT = (20, 20)
BAR_TOP = 22
FLOOR_Y = BOARD_Y + ROWS * CELL          # first row under the board
FLOOR_IMAGE_Y = 195                      # where the floor picture is put
BAR_LEFT, BAR_RIGHT = 12, 252
COUNTER_X = 274
PREVIEWS = ((2, 50), (2, 95))


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def lighter(colour, t):
    return mix(colour, WHITE, t)


def darker(colour, t):
    return mix(colour, (0, 0, 0), t)


def keyed(w, h):
    return Image.new("RGB", (w, h), MAGENTA)


def gradient(w, h, top, bottom):
    image = Image.new("RGB", (w, h))
    draw = ImageDraw.Draw(image)
    for y in range(h):
        draw.line([(0, y), (w - 1, y)], fill=mix(top, bottom, y / (h - 1)))
    return image


def text(draw, xy, words, face, fill, anchor="la"):
    draw.text(xy, words, font=face, fill=fill, anchor=anchor)


def shadowed_text(draw, xy, words, face, fill, anchor="la", depth=2):
    text(draw, (xy[0] + depth, xy[1] + depth), words, face, SHADOW, anchor)
    text(draw, xy, words, face, fill, anchor)


def panel(draw, box, fill=PANEL, edge=PANEL_EDGE, radius=6):
    x0, y0, x1, y1 = box
    draw.rounded_rectangle((x0 + 3, y0 + 3, x1 + 3, y1 + 3), radius, fill=SHADOW)
    draw.rounded_rectangle(box, radius, fill=fill, outline=edge)


# Cells ----------------------------------------------------------------------

def body(colour, marked, size=CELL - 1):
    """A cell's face: bevelled, corners cut; marked faces are brighter, ringed
    in white and carry a small bright cross."""
    image = keyed(size, size)
    px = image.load()
    last = size - 1
    fill = lighter(colour, 0.28) if marked else colour
    inset = 2 if marked else 0
    for y in range(size):
        for x in range(size):
            if x in (0, last) and y in (0, last):
                continue
            edge = min(x, y, last - x, last - y)
            if marked and edge == 0:
                px[x, y] = WHITE
            elif marked and edge == 1:
                px[x, y] = darker(colour, 0.45)
            elif x == inset or y == inset:
                px[x, y] = lighter(fill, 0.4)
            elif x == last - inset or y == last - inset:
                px[x, y] = darker(fill, 0.3)
            else:
                px[x, y] = fill
    if marked:
        middle = size // 2
        for dx, dy in ((0, -1), (-1, 0), (0, 0), (1, 0), (0, 1)):
            px[middle + dx, middle + dy] = WHITE
    return image


def cell(colour, marked):
    """A 15 x 15 cell; its top row and left column stay transparent so the
    grid line under it shows between neighbours."""
    image = keyed(CELL, CELL)
    image.paste(body(colour, marked), (1, 1))
    return image


def mask_of(image):
    """Everything but magenta, as a paste mask."""
    mask = Image.new("L", image.size, 0)
    src, dst = image.load(), mask.load()
    for y in range(image.height):
        for x in range(image.width):
            if src[x, y] != MAGENTA:
                dst[x, y] = 255
    return mask


def stamp(target, image, xy):
    target.paste(image, xy, mask_of(image))


# Board pieces ---------------------------------------------------------------

def rejilla():
    w, h = COLUMNS * CELL + 1, ROWS * CELL + 1
    image = Image.new("RGB", (w, h), WELL)
    px = image.load()
    for y in range(h):
        for x in range(w):
            border = x in (0, w - 1) or y in (0, h - 1)
            if border:
                px[x, y] = GRID_EDGE
            elif x % CELL == 0 and y % CELL == 0:
                px[x, y] = lighter(GRID, 0.12)
            elif x % CELL == 0 or y % CELL == 0:
                px[x, y] = GRID
    return image


def barraaba():
    """The floor: its top five rows lie under the bottom cells and stay
    transparent; ticks mark where each column starts."""
    w = COLUMNS * CELL + 1
    hidden = FLOOR_Y - FLOOR_IMAGE_Y
    image = keyed(w, hidden + 8)
    draw = ImageDraw.Draw(image)
    metal = (150, 164, 200)
    draw.rectangle((0, hidden, w - 1, hidden + 7), fill=metal)
    draw.line([(0, hidden), (w - 1, hidden)], fill=lighter(metal, 0.55))
    draw.line([(0, hidden + 1), (w - 1, hidden + 1)], fill=lighter(metal, 0.25))
    draw.line([(0, hidden + 7), (w - 1, hidden + 7)], fill=darker(metal, 0.55))
    for x in range(0, w, CELL):
        draw.line([(x, hidden + 3), (x, hidden + 5)], fill=darker(metal, 0.4))
    return image


def barra():
    """The sweep bar: a white core edged in dark, so it shows over light and
    dark cells alike, hanging from a handle that rides the rail."""
    w, h = 7, FLOOR_Y + 12 - BAR_TOP
    image = keyed(w, h)
    draw = ImageDraw.Draw(image)
    outline = (16, 20, 36)
    draw.rectangle((0, 0, w - 1, 6), fill=outline)
    draw.rectangle((1, 1, w - 2, 5), fill=(255, 228, 120))
    draw.line([(1, 1), (w - 2, 1)], fill=(255, 248, 210))
    draw.rectangle((1, 7, w - 2, h - 2), fill=outline)
    draw.line([(2, h - 1), (w - 3, h - 1)], fill=outline)
    draw.rectangle((2, 6, w - 3, h - 2), fill=(190, 240, 255))
    draw.line([(3, 6), (3, h - 2)], fill=WHITE)
    for corner in ((0, 0), (w - 1, 0)):
        image.putpixel(corner, MAGENTA)
    return image


def cuad():
    """A light tab fixed to the board's right side; the number starts at its
    left edge, so that edge is left open."""
    w, h = SCREEN_W - COUNTER_X, 20
    image = keyed(w, h)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((-6, 0, w - 1, h - 1), 5, fill=PANEL, outline=lighter(PANEL_EDGE, 0.3))
    draw.line([(0, h - 2), (w - 3, h - 2)], fill=(214, 220, 236))
    return image


# Screens --------------------------------------------------------------------

def night(w=SCREEN_W, h=SCREEN_H):
    return gradient(w, h, NIGHT_TOP, NIGHT_BOTTOM)


def stripes(image, phase, strength):
    """Soft diagonal stripes, eight pixels apart, shifted by `phase` pixels."""
    px = image.load()
    for y in range(image.height):
        for x in range(image.width):
            wave = math.sin(2 * math.pi * ((x + y - phase) % 8) / 8)
            r, g, b = px[x, y]
            lift = strength * (wave + 1) / 2
            px[x, y] = (round(r + lift * 0.6), round(g + lift * 0.8), round(b + lift))


def mini_well(draw, x, y, columns, rows):
    w, h = columns * CELL, rows * CELL
    draw.rectangle((x - 1, y - 1, x + w + 1, y + h + 1), fill=SHADOW)
    draw.rectangle((x, y, x + w, y + h), fill=WELL)
    for i in range(columns + 1):
        draw.line([(x + i * CELL, y), (x + i * CELL, y + h)], fill=GRID)
    for j in range(rows + 1):
        draw.line([(x, y + j * CELL), (x + w, y + j * CELL)], fill=GRID)


def background_frame(phase):
    image = night()
    stripes(image, phase, 10)
    draw = ImageDraw.Draw(image)
    small = font("LiberationSansNarrow-Bold.ttf", 10)
    title = font("LiberationSans-Bold.ttf", 14)

    # The board's well, dark around the grid picture that covers it.
    bw, bh = COLUMNS * CELL, ROWS * CELL
    draw.rectangle((BOARD_X - 2, BOARD_Y - 2, BOARD_X + bw + 1, FLOOR_Y + 9), fill=SHADOW)
    draw.rectangle((BOARD_X, BOARD_Y, BOARD_X + bw, BOARD_Y + bh), fill=WELL)

    # The rail the sweep bar's handle hangs from.
    rail(draw, BAR_TOP - 2, BAR_LEFT - 1, BAR_RIGHT + 7)

    for x, y in PREVIEWS:
        mini_well(draw, x, y, 2, 2)
    text(draw, (3, 36), "NEXT", small, INK_LIGHT)

    text(draw, (COUNTER_X + 2, 87), "SCORE", small, INK_LIGHT)
    text(draw, (COUNTER_X + 2, 118), "PIECES", small, INK_LIGHT)
    text(draw, (SCREEN_W - 4, 2), "korvel", title, INK_LIGHT, anchor="ra")

    help_face = font("LiberationSansNarrow-Bold.ttf", 10)
    text(draw, (SCREEN_W // 2, 226), "\u2190 \u2192 move     \u2193 drop     B turn     START quit",
         help_face, INK_DIM, anchor="mm")
    return image


def fondoa():
    strip = Image.new("RGB", (SCREEN_W, SCREEN_H * BACKGROUND_FRAMES))
    for frame in range(BACKGROUND_FRAMES):
        strip.paste(background_frame(frame), (0, frame * SCREEN_H))
    return screen_depth(strip)


def pantalla():
    """Game over: a card over the last board, which stays visible around it."""
    image = keyed(SCREEN_W, SCREEN_H)
    draw = ImageDraw.Draw(image)
    box = (40, 78, 280, 134)
    x0, y0, x1, y1 = box
    draw.rectangle((x0 + 3, y0 + 3, x1 + 3, y1 + 3), fill=SHADOW)
    draw.rectangle(box, fill=(250, 240, 224), outline=(40, 46, 72))
    draw.rectangle((x0 + 1, y0 + 1, x1 - 1, y0 + 3), fill=(232, 96, 72))
    # A piece that came apart, on the right of the words.
    for (x, y), colour in (((206, 96), AMBER), ((224, 90), BLUE),
                           ((214, 113), BLUE), ((236, 110), AMBER), ((252, 104), BLUE)):
        stamp(image, body(colour, False), (x, y))
    return image


def piece(size):
    """The four cells of a piece, as one keyed picture of `size` pixels."""
    half = size // 2
    image = keyed(size, size)
    for (i, j), colour in (((0, 0), AMBER), ((1, 0), BLUE), ((0, 1), BLUE), ((1, 1), AMBER)):
        image.paste(body(colour, False, half - 1), (i * half, j * half))
    return image


# The intro's pile, one column a string, bottom cell first: a for amber, b for
# blue.
PILE = ("ab", "bab", "aabb", "baa", "abb", "ba", "b", "ab", "aba", "bba", "bbab",
        "abb", "ba", "aab", "bab", "ab", "aabb", "aa", "ba", "bab", "ab", "b", "ba")


def stack(image):
    """Cells piled on the bottom of a picture, the way a board fills up, its
    one-colour squares marked as the game marks them."""
    pile = [[AMBER if c == "a" else BLUE for c in column] for column in PILE]
    marked = set()
    for column in range(len(pile) - 1):
        for level in range(min(len(pile[column]), len(pile[column + 1])) - 1):
            square = [(column + i, level + j) for i in (0, 1) for j in (0, 1)]
            if len({pile[c][l] for c, l in square}) == 1:
                marked.update(square)
    for column, cells in enumerate(pile):
        for level, colour in enumerate(cells):
            stamp(image, cell(colour, (column, level) in marked),
                  (column * CELL - 4, SCREEN_H - (level + 1) * CELL))


def rail(draw, y, left, right):
    draw.rectangle((left - 1, y - 1, right + 1, y + 1), fill=SHADOW)
    draw.line([(left, y), (right, y)], fill=INK_DIM)


def intro():
    image = night()
    stripes(image, 0, 8)
    draw = ImageDraw.Draw(image)
    stack(image)
    # The sweep bar, coming down on the pile.
    rail(draw, 168, 0, SCREEN_W - 1)
    bar = barra()
    stamp(image, bar.crop((0, 0, bar.width, SCREEN_H - 170)), (222, 170))
    name = font("LiberationSans-Bold.ttf", 64)
    shadowed_text(draw, (SCREEN_W // 2, 80), "korvel", name, WHITE, anchor="mm", depth=3)
    draw.rectangle((104, 116, 216, 119), fill=AMBER)
    draw.rectangle((104, 120, 216, 121), fill=darker(AMBER, 0.4))
    tag = font("LiberationSansNarrow-Bold.ttf", 13)
    text(draw, (SCREEN_W // 2, 138), "sweep the squares", tag, INK_LIGHT, anchor="mm")
    return image


def menu_screen(title, title_x):
    image = night()
    stripes(image, 0, 6)
    draw = ImageDraw.Draw(image)
    shadowed_text(draw, (title_x, 40), title, font("LiberationSans-Bold.ttf", 28), WHITE,
                  anchor="lm")
    panel(draw, (36, 62, 304, 160))
    hint = font("LiberationSansNarrow-Bold.ttf", 11)
    text(draw, (SCREEN_W // 2, 214), "\u2191 \u2193 choose        B confirm", hint, INK_LIGHT,
         anchor="mm")
    return image, draw


def menu():
    image, draw = menu_screen("korvel", 70)
    # The emblem's first frame, so the notices, drawn without it, keep it too.
    stamp(image, anima1().crop((0, 0, EMBLEM_SIZE, EMBLEM_SIZE)), EMBLEM_AT)
    # Between the modes and the last two entries.
    draw.line([(58, 120), (180, 120)], fill=(208, 214, 230))
    # A marked square in the corner, clear of the notices written at y 85.
    for (i, j), colour in (((0, 1), BLUE), ((1, 0), AMBER), ((1, 1), AMBER),
                           ((2, 0), AMBER), ((2, 1), AMBER), ((3, 1), BLUE)):
        stamp(image, cell(colour, i in (1, 2)), (236 + i * CELL, 124 + j * CELL))
    return image


def challenges():
    image, draw = menu_screen("CHALLENGE", 22)
    # Slots with no mode yet: the cursor can rest there, so show they are empty.
    for y in (85, 95, 105, 135):
        for x in range(62, 122, 6):
            draw.rectangle((x, y, x + 2, y + 1), fill=(196, 204, 224))
    return image


def selector():
    """The cursor; drawn at alpha 100, so it is darker than the panel and
    keeps the black label under it readable."""
    w, h = 130, 10
    image = keyed(w, h)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), 4, fill=(40, 84, 208))
    draw.polygon([(3, 2), (7, 4), (7, 5), (3, 7)], fill=(8, 16, 64))
    return image


def anima1():
    """A piece on a round badge, with a ring of lights turning around it."""
    size, scale = EMBLEM_SIZE, 4
    dots = 14
    strip = keyed(size, size * EMBLEM_FRAMES)
    centre = (size - 1) / 2
    radius = size / 2 - 0.5
    badge = (26, 32, 58)
    for frame in range(EMBLEM_FRAMES):
        big = Image.new("RGB", (size * scale, size * scale), badge)
        draw = ImageDraw.Draw(big)
        turn = frame / EMBLEM_FRAMES * (2 * math.pi / dots)
        for i in range(dots):
            angle = turn + i * 2 * math.pi / dots
            cx = (centre + 0.5 + 15.5 * math.cos(angle)) * scale
            cy = (centre + 0.5 + 15.5 * math.sin(angle)) * scale
            r = 1.3 * scale
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(255, 236, 170))
        small = big.resize((size, size), Image.BOX)
        stamp(small, piece(20), (10, 10))
        px = small.load()
        for y in range(size):
            for x in range(size):
                if math.hypot(x - centre, y - centre) > radius:
                    px[x, y] = MAGENTA
                elif math.hypot(x - centre, y - centre) > radius - 1:
                    px[x, y] = (90, 104, 150)
        strip.paste(small, (0, frame * size))
    return strip


# The desktop's menu icon ----------------------------------------------------

ICON_SIZE = 64   # a hicolor theme size


def icon():
    """A piece, as in the menu's emblem, on a night tile with rounded corners,
    transparent around them, the sweep bar coming down its right side."""
    size = ICON_SIZE
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    tile = night(size, size).convert("RGBA")
    shape = Image.new("L", (size, size), 0)
    ImageDraw.Draw(shape).rounded_rectangle((0, 0, size - 1, size - 1), 12, fill=255)
    image.paste(tile, (0, 0), shape)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, size - 1, size - 1), 12, outline=GRID_EDGE + (255,))
    cell_size = 21
    for (i, j), colour in (((0, 0), AMBER), ((1, 0), BLUE), ((0, 1), BLUE), ((1, 1), AMBER)):
        stamp(image, body(colour, False, cell_size), (8 + i * cell_size, 13 + j * cell_size))
    bar = barra()
    stamp(image, bar.crop((0, 0, bar.width, size - 12)), (size - 14, 6))
    return image


PICTURES = {
    "casilla.png": lambda: cell(AMBER, False),
    "casilla1.png": lambda: cell(BLUE, False),
    "full1.png": lambda: cell(AMBER, True),
    "full2.png": lambda: cell(BLUE, True),
    "rejilla.png": rejilla,
    "barraaba.png": barraaba,
    "barra.png": barra,
    "cuad.png": cuad,
    "fondoa.png": fondoa,
    "pantalla.png": pantalla,
    "intro.bmp": intro,
    "menu.bmp": menu,
    "challenges.bmp": challenges,
    "selector.bmp": selector,
    "anima1.png": anima1,
}


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_TRUECOLOUR = 2
PNG_PALETTE = 3
PNG_NO_FILTER = b"\0"
DEFLATE_SMALLEST = 9
PALETTE_SIZE = 256


def png_chunk(kind, body):
    crc = zlib.crc32(kind + body)
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def screen_depth(image):
    """The picture as the 16-bit screen shows it: each colour takes the most
    common colour of those the screen cannot tell from it (5 bits of red and
    blue, 6 of green), so that every pixel drawn stays the same while the
    file needs far fewer colours."""
    def shown(colour):
        r, g, b = colour
        return r >> 3, g >> 2, b >> 3
    standing = {}
    for count, colour in sorted(image.getcolors(1 << 24), key=lambda c: (-c[0], c[1])):
        standing.setdefault(shown(colour), colour)
    table = {colour: standing[shown(colour)] for _, colour in image.getcolors(1 << 24)}
    reduced = Image.new("RGB", image.size)
    reduced.putdata([table[colour] for colour in image.getdata()])
    return reduced


def palette_of(image):
    """The picture's colours, magenta among them so that the transparent
    colour is found exactly, or None when they do not fit a palette."""
    colours = image.getcolors(PALETTE_SIZE)
    if colours is None:
        return None
    palette = sorted(colour for _, colour in colours)
    if MAGENTA not in palette:
        palette.append(MAGENTA)
    if len(palette) > PALETTE_SIZE:
        return None
    # A full palette spares the decoder its check of every index against it;
    # the spare entries repeat the first colour, so only one is the key.
    return palette + palette[:1] * (PALETTE_SIZE - len(palette))


def png_rows(raw, stride, h):
    return b"".join(PNG_NO_FILTER + raw[y * stride:(y + 1) * stride] for y in range(h))


def save_png(image, path):
    """Rows left unfiltered, as a palette wherever the colours fit one: a
    third of the bytes to inflate and check, and one lookup a pixel to
    convert. The same pixels as any PNG of them."""
    image = image.convert("RGB")
    w, h = image.size
    palette = palette_of(image)
    if palette is None:
        header = struct.pack(">IIBBBBB", w, h, 8, PNG_TRUECOLOUR, 0, 0, 0)
        chunks = [(b"IHDR", header), (b"IDAT", zlib.compress(png_rows(image.tobytes(), 3 * w, h), DEFLATE_SMALLEST))]
    else:
        index = {colour: i for i, colour in enumerate(palette)}
        indices = bytes(index[colour] for colour in image.getdata())
        header = struct.pack(">IIBBBBB", w, h, 8, PNG_PALETTE, 0, 0, 0)
        chunks = [(b"IHDR", header), (b"PLTE", b"".join(bytes(colour) for colour in palette)),
                  (b"IDAT", zlib.compress(png_rows(indices, w, h), DEFLATE_SMALLEST))]
    with open(path, "wb") as out:
        out.write(PNG_SIGNATURE + b"".join(png_chunk(kind, body) for kind, body in chunks) +
                  png_chunk(b"IEND", b""))


def save(image, path):
    if image.mode == "RGBA":
        image.save(path, "PNG", optimize=True)   # the package's icon keeps its transparency
    elif path.endswith(".png"):
        save_png(image, path)
    else:
        image.save(path, "BMP")


def toolset():
    found = {"Pillow": PIL.__version__}
    for name in DRAWN_WITH:
        if name.endswith(".ttf"):
            with open(FONTS + name, "rb") as face:
                found[name] = hashlib.sha256(face.read()).hexdigest()[:12]
    return found


def main():
    if sys.argv[1:] == ["--drawn-with-this"]:
        found = toolset()
        for name in DRAWN_WITH:
            if found[name] != DRAWN_WITH[name]:
                print(f"{name}: {found[name]}, not {DRAWN_WITH[name]}")
        sys.exit(0 if found == DRAWN_WITH else 1)
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "Data")
    # The icon is the package's, not the game's: beside the pictures only
    # when they are drawn into a folder of the caller's.
    icon_folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "packaging")
    os.makedirs(folder, exist_ok=True)
    for name, draw in PICTURES.items():
        save(draw(), os.path.join(folder, name))
    save(icon(), os.path.join(icon_folder, "korvel.png"))


if __name__ == "__main__":
    main()
