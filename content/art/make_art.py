#!/usr/bin/env python3
"""Draws the game's artwork: sprites 0-46 and the pixel font 0.

Python 3 standard library only; PNGs are written with zlib and struct.
Run from anywhere: `python3 content/art/make_art.py`. The output is
committed, so the build never needs Python.

Each sprite is one PNG strip, its frames side by side left to right, named
sNN_role.png in content/sprites/. content/sprites/sprites.txt lists them
with frame size, frame count and origin. The font is one strip of the 95
glyphs of ASCII 32-126 (6x8 cells, proportional glyphs drawn white from each
cell's left edge) in content/fonts/, with font0.txt giving its metrics.

Palette: a deep night-blue space, steel-grey hulls, cyan for the player's
side and shields, orange for engines and shots, green for good effects and
red for bad ones. Battle pictures face left.
"""
import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
SPRITES = os.path.join(CONTENT, "sprites")
FONTS = os.path.join(CONTENT, "fonts")

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)
NIGHT = (14, 20, 44, 255)
NAVY = (24, 36, 78, 255)
STEEL = (150, 160, 178, 255)
STEEL_D = (92, 100, 120, 255)
STEEL_L = (206, 214, 228, 255)
CYAN = (80, 220, 255, 255)
CYAN_D = (30, 130, 180, 255)
ORANGE = (255, 160, 40, 255)
YELLOW = (255, 236, 120, 255)
RED = (232, 64, 64, 255)
RED_D = (140, 30, 36, 255)
GREEN = (90, 230, 110, 255)
GREEN_D = (40, 140, 60, 255)
PURPLE = (180, 100, 255, 255)
GOLD = (236, 196, 80, 255)


def with_alpha(colour, alpha):
    return (colour[0], colour[1], colour[2], max(0, min(255, int(alpha))))


class Canvas:
    def __init__(self, w, h, fill=CLEAR):
        self.w = w
        self.h = h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        x = int(x)
        y = int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def blend(self, x, y, c):
        """Source-over blend, so soft effects layer over what is there."""
        x = int(x)
        y = int(y)
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        d = self.px[y][x]
        sa = c[3] / 255.0
        da = d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            self.px[y][x] = CLEAR
            return
        mix = [int(round((c[i] * sa + d[i] * da * (1 - sa)) / oa)) for i in range(3)]
        self.px[y][x] = (mix[0], mix[1], mix[2], int(round(oa * 255)))

    def rect(self, x0, y0, x1, y1, c):
        for y in range(int(y0), int(y1) + 1):
            for x in range(int(x0), int(x1) + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(int(x0), int(x1) + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(int(y0), int(y1) + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx = abs(x1 - x0)
        dy = -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c, soft=False):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    if soft:
                        self.blend(x, y, with_alpha(c, c[3] * (1 - d / (r + 0.01)) ** 0.6))
                    else:
                        self.set(x, y, c)

    def ring(self, cx, cy, r, width, c):
        for y in range(int(cy - r - 2), int(cy + r + 3)):
            for x in range(int(cx - r - 2), int(cx + r + 3)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width <= d <= r:
                    self.blend(x, y, c)

    def poly(self, pts, c):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x][3]:
                    self.set(ox + x, oy + y, other.px[y][x])

    def mirrored(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            out.px[y] = list(reversed(self.px[y]))
        return out

    def rotated(self, quarter_turns):
        out = self
        for _ in range(quarter_turns % 4):
            nxt = Canvas(out.h, out.w)
            for y in range(out.h):
                for x in range(out.w):
                    nxt.px[x][out.h - 1 - y] = out.px[y][x]
            out = nxt
        return out


def inside(pts, x, y):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def write_png(path, canvas):
    raw = bytearray()
    for row in canvas.px:
        raw.append(0)
        for c in row:
            raw.extend(bytes(c))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + \
        chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def strip(frames):
    w = frames[0].w
    out = Canvas(w * len(frames), frames[0].h)
    for i, f in enumerate(frames):
        out.blit(f, i * w, 0)
    return out


# ---------------------------------------------------------------------------
# Panels

def panel(w, h, full_w, full_h, border=CYAN, body=with_alpha(NIGHT, 235)):
    """A rounded panel of size w x h, centred at the bottom of a full_w x
    full_h frame (the text box grows up and out from its origin)."""
    c = Canvas(full_w, full_h)
    x0 = (full_w - w) // 2
    y0 = full_h - h
    x1 = x0 + w - 1
    y1 = full_h - 1
    if w < 4 or h < 4:
        c.rect(x0, y0, x1, y1, border)
        return c
    c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, body)
    c.line(x0 + 2, y0, x1 - 2, y0, border)
    c.line(x0 + 2, y1, x1 - 2, y1, border)
    c.line(x0, y0 + 2, x0, y1 - 2, border)
    c.line(x1, y0 + 2, x1, y1 - 2, border)
    for (x, y) in ((x0 + 1, y0 + 1), (x1 - 1, y0 + 1), (x0 + 1, y1 - 1), (x1 - 1, y1 - 1)):
        c.set(x, y, border)
    if h >= 12 and w >= 24:
        c.line(x0 + 3, y0 + 2, x1 - 3, y0 + 2, with_alpha(border, 90))
    return c


def text_box():
    frames = []
    for k in range(6):
        t = (k + 1) / 6.0
        w = max(8, int(round(304 * (0.25 + 0.75 * t))))
        h = max(4, int(round(60 * t)))
        f = panel(w, h, 304, 60)
        if k == 5:
            # The name plate behind the speaker's name at (+14, +16).
            f.rect(10, 10, 120, 22, with_alpha(NAVY, 255))
            f.frame(10, 10, 120, 22, CYAN_D)
            f.line(14, 25, 289, 25, with_alpha(CYAN_D, 160))
        frames.append(f)
    return frames


def announcement_box():
    return [panel(28 * (k + 1), 16, 112, 16, border=ORANGE, body=with_alpha(NIGHT, 230)) for k in range(4)]


def wall():
    c = Canvas(16, 16, STEEL_D)
    c.rect(1, 1, 14, 14, (70, 78, 100, 255))
    c.frame(0, 0, 15, 15, (48, 54, 72, 255))
    c.line(1, 1, 14, 1, STEEL)
    c.line(1, 1, 1, 14, STEEL)
    c.line(2, 8, 13, 8, (56, 62, 82, 255))
    for (x, y) in ((3, 3), (12, 3), (3, 12), (12, 12)):
        c.set(x, y, STEEL_L)
        c.set(x + 1, y + 1, (40, 44, 60, 255))
    return [c]


def solid_mask(w, h, colour):
    c = Canvas(w, h, colour)
    return [c]


# ---------------------------------------------------------------------------
# Menu pieces and icons

def bar_frame():
    c = Canvas(63, 6)
    c.frame(0, 0, 62, 5, STEEL_L)
    c.rect(1, 1, 61, 4, with_alpha(NIGHT, 255))
    return [c]


def slider_knob():
    c = Canvas(5, 9)
    c.rect(0, 1, 4, 7, STEEL_L)
    c.line(2, 0, 2, 8, WHITE)
    c.frame(0, 1, 4, 7, STEEL_D)
    return [c]


def option_cursor():
    left = Canvas(8, 16)
    left.poly([(1, 3), (7, 8), (1, 13)], CYAN)
    left.line(1, 3, 1, 12, WHITE)
    return [left, left.mirrored()]


def page_cursor():
    top = Canvas(16, 16)
    top.poly([(2, 11), (8, 3), (14, 11)], CYAN)
    top.line(4, 13, 12, 13, CYAN_D)
    bottom = Canvas(16, 16)
    for y in range(16):
        bottom.px[y] = list(top.px[15 - y])
    return [top, bottom]


def target_marker():
    c = Canvas(40, 32)
    for (x, y, dx, dy) in ((1, 1, 1, 1), (38, 1, -1, 1), (1, 30, 1, -1), (38, 30, -1, -1)):
        for i in range(7):
            c.set(x + dx * i, y, RED)
            c.set(x, y + dy * i, RED)
            c.set(x + dx * i, y + dy, RED_D)
            c.set(x + dx, y + dy * i, RED_D)
    c.poly([(17, 26), (23, 26), (20, 31)], RED)
    return [c]


def projectile():
    c = Canvas(8, 4)
    c.line(0, 1, 7, 1, ORANGE)
    c.line(1, 2, 6, 2, ORANGE)
    c.line(0, 1, 3, 1, YELLOW)
    c.line(0, 2, 2, 2, YELLOW)
    return [c]


def shield_pips():
    empty = Canvas(4, 5)
    empty.frame(0, 0, 3, 4, CYAN_D)
    full = Canvas(4, 5, CYAN)
    full.line(0, 0, 3, 0, WHITE)
    return [empty, full]


def icon(draw):
    c = Canvas(8, 8)
    draw(c)
    return c


def icons():
    def shield(c):
        c.poly([(1, 0), (7, 0), (7, 4), (4, 8), (1, 4)], CYAN)
        c.line(4, 1, 4, 5, WHITE)

    def energy(c):
        c.poly([(4, 0), (1, 4), (4, 4), (3, 8), (7, 3), (4, 3), (6, 0)], YELLOW)

    def crew(c):
        c.disc(4, 2.5, 2, GREEN)
        c.rect(1, 5, 6, 7, GREEN)

    def unused(c):
        c.frame(1, 1, 6, 6, STEEL_D)

    def party_side(c):
        c.poly([(0, 4), (7, 0), (7, 7)], CYAN)

    def enemy_side(c):
        c.poly([(7, 4), (0, 0), (0, 7)], RED)

    def above(c):
        c.frame(0, 0, 7, 7, STEEL)

    def selected(c):
        c.frame(0, 0, 7, 7, WHITE)
        c.rect(2, 2, 5, 5, CYAN)

    def cursor(c):
        c.poly([(1, 0), (7, 4), (1, 8)], WHITE)

    def queued(c):
        c.disc(4, 4, 3, ORANGE)
        c.set(4, 4, WHITE)

    def open_empty(c):
        c.frame(1, 1, 6, 6, STEEL_L)

    def open_queued(c):
        c.frame(1, 1, 6, 6, ORANGE)
        c.rect(3, 3, 4, 4, ORANGE)

    return [icon(f) for f in (shield, energy, crew, unused, party_side, enemy_side, above, selected, cursor,
                              queued, open_empty, open_queued)]


def status_icons():
    def evasion(c):
        c.line(1, 6, 6, 1, CYAN)
        c.line(3, 1, 6, 1, CYAN)
        c.line(6, 1, 6, 4, CYAN)

    def flanked(c):
        c.poly([(0, 0), (4, 4), (0, 8)], RED)
        c.poly([(8, 0), (4, 4), (8, 8)], RED)

    def cover(c):
        c.poly([(0, 1), (7, 1), (7, 4), (4, 7), (0, 4)], GREEN)

    def covered(c):
        c.frame(0, 1, 7, 6, GREEN)
        c.rect(2, 3, 5, 4, GREEN_D)

    def no_shield(c):
        c.poly([(1, 0), (7, 0), (7, 4), (4, 8), (1, 4)], CYAN_D)
        c.line(0, 7, 7, 0, RED)

    def no_projectile(c):
        c.line(1, 4, 6, 4, ORANGE)
        c.line(0, 7, 7, 0, RED)

    return [icon(f) for f in (evasion, flanked, cover, covered, no_shield, no_projectile)]


def badges():
    colours = [CYAN, GREEN, YELLOW, PURPLE, RED, ORANGE, STEEL_L, GOLD]
    out = []
    for i, col in enumerate(colours):
        c = Canvas(8, 8)
        c.disc(4, 4, 3.6, col)
        # Pips for the position, so the badge reads without colour too.
        for p in range(i % 4 + 1):
            c.set(2 + p, 4 if i < 4 else 3, BLACK)
        out.append(c)
    return out


# ---------------------------------------------------------------------------
# Ships. Pictures face left: the nose is at small x. Origin (16, 20).

def hull(points, body, trim, cockpit, engine_y):
    c = Canvas(32, 24)
    c.poly(points, body)
    # Lit top edge and a trim stripe.
    for x in range(32):
        for y in range(24):
            if c.px[y][x][3] and (y == 0 or not c.px[y - 1][x][3]):
                c.set(x, y, STEEL_L)
    for ey in engine_y:
        c.rect(27, ey, 29, ey + 1, ORANGE)
        c.set(30, ey, YELLOW)
    c.blend(0, 0, CLEAR)
    return c, trim, cockpit


def ship(kind, variant):
    body = STEEL if variant == 0 else (170, 150, 130, 255)
    trim = CYAN if variant == 0 else GOLD
    if kind == "fighter":
        pts = [(2, 14), (12, 10), (22, 4), (26, 4), (24, 11), (29, 12), (29, 16), (24, 17), (26, 22), (22, 22),
               (12, 18)]
        c, _, _ = hull(pts, body, trim, CYAN, [13])
        c.line(8, 14, 24, 14, trim)
        c.rect(10, 12, 13, 13, CYAN_D if variant == 0 else RED_D)
        if variant:
            c.line(20, 6, 23, 6, trim)
            c.line(20, 20, 23, 20, trim)
    elif kind == "corvette":
        pts = [(1, 15), (6, 11), (26, 10), (29, 8), (30, 19), (26, 18), (6, 18)]
        c, _, _ = hull(pts, body, trim, CYAN, [12, 15])
        c.poly([(16, 10), (22, 4), (25, 4), (24, 10)], STEEL_D)
        c.poly([(16, 18), (22, 22), (25, 22), (24, 18)], STEEL_D)
        c.line(6, 14, 26, 14, trim)
        c.rect(6, 12, 9, 13, CYAN_D)
        if variant:
            c.rect(12, 16, 20, 16, trim)
    elif kind == "freighter":
        c = Canvas(32, 24)
        c.poly([(1, 14), (5, 9), (9, 9), (9, 19), (5, 19)], body)
        c.rect(9, 11, 27, 17, STEEL_D)
        for i, x in enumerate(range(10, 26, 5)):
            col = (ORANGE, GREEN_D, CYAN_D, RED_D)[(i + variant) % 4]
            c.rect(x, 7, x + 3, 10, col)
            c.rect(x, 18, x + 3, 21, col)
        c.rect(27, 10, 29, 18, body)
        c.rect(30, 12, 30, 16, ORANGE)
        c.rect(3, 12, 5, 13, CYAN)
        c.line(9, 14, 27, 14, trim)
    elif kind == "medi":
        c = Canvas(32, 24)
        c.ring(16, 13, 9.5, 3, with_alpha(body, 255))
        c.disc(16, 13, 4.5, STEEL_L)
        c.rect(15, 10, 17, 16, RED if variant == 0 else GREEN)
        c.rect(13, 12, 19, 14, RED if variant == 0 else GREEN)
        c.line(2, 13, 6, 13, trim)
        c.line(26, 13, 30, 13, trim)
        c.rect(28, 11, 29, 15, ORANGE)
    elif kind == "explorer":
        pts = [(1, 14), (8, 11), (27, 11), (30, 13), (30, 16), (27, 18), (8, 17)]
        c, _, _ = hull(pts, body, trim, CYAN, [14])
        c.ring(9, 7, 5, 2, with_alpha(STEEL_L, 255))
        c.line(9, 7, 11, 11, STEEL_L)
        c.set(9, 7, trim)
        c.line(8, 14, 26, 14, trim)
        if variant:
            c.rect(18, 18, 24, 19, STEEL_D)
    elif kind == "carrier":
        pts = [(0, 13), (4, 8), (30, 7), (31, 20), (4, 20)]
        c, _, _ = hull(pts, body, trim, CYAN, [10, 16])
        c.rect(6, 12, 25, 15, with_alpha(NIGHT, 255))
        for x in range(7, 25, 3):
            c.set(x, 13, YELLOW if variant == 0 else GREEN)
        c.rect(18, 3, 23, 7, STEEL_D)
        c.line(4, 19, 29, 19, trim)
    else:  # assault pod
        pts = [(2, 14), (10, 7), (26, 8), (28, 14), (26, 20), (10, 21)]
        c, _, _ = hull(pts, body, trim, CYAN, [13])
        for (x, y) in ((6, 9), (6, 19), (14, 6), (14, 22)):
            c.line(x, y, x - 3, y + (-2 if y < 14 else 2), STEEL_L)
        c.rect(8, 13, 12, 15, RED if variant == 0 else ORANGE)
        c.line(12, 14, 26, 14, trim)
    return [c]


def default_battle_picture():
    pts = [(2, 14), (10, 10), (28, 10), (30, 14), (28, 18), (10, 18)]
    c, _, _ = hull(pts, STEEL_D, STEEL, CYAN, [13])
    c.line(6, 14, 26, 14, STEEL_L)
    return [c]


def map_ship():
    right = Canvas(16, 16)
    right.poly([(15, 8), (4, 2), (6, 8), (4, 14)], STEEL)
    right.line(4, 2, 15, 8, STEEL_L)
    right.rect(8, 7, 10, 9, CYAN)
    right.rect(1, 6, 3, 7, ORANGE)
    right.rect(1, 9, 3, 10, ORANGE)
    left = right.mirrored()
    up = right.rotated(3)
    down = right.rotated(1)
    return [right, left, up, down]


def railgun():
    c = Canvas(10, 2)
    c.line(0, 0, 9, 0, CYAN)
    c.line(0, 1, 9, 1, WHITE)
    return [c]


# ---------------------------------------------------------------------------
# Effects (32 x 32 unless stated)

def burst(n, size, colours, ring=True, seed=1):
    rng = random.Random(seed)
    frames = []
    sparks = [(rng.uniform(0, 2 * math.pi), rng.uniform(0.5, 1.0)) for _ in range(10)]
    for k in range(n):
        t = (k + 1) / n
        c = Canvas(size, size)
        cx = cy = size / 2
        r = size / 2 * (0.25 + 0.7 * t)
        core = colours[min(len(colours) - 1, int(t * len(colours)))]
        c.disc(cx, cy, r * (1 - t * 0.6), with_alpha(core, 255 * (1 - t * 0.7)), soft=True)
        if ring:
            c.ring(cx, cy, r, max(1, size / 16), with_alpha(colours[0], 255 * (1 - t)))
        for ang, sp in sparks:
            d = r * sp
            c.set(cx + math.cos(ang) * d, cy + math.sin(ang) * d, with_alpha(YELLOW, 255 * (1 - t * 0.8)))
        frames.append(c)
    return frames


def generic_effect():
    return burst(4, 16, [WHITE, CYAN], seed=3)


def shield_hit():
    frames = []
    for k in range(6):
        t = (k + 1) / 6
        c = Canvas(32, 32)
        for a in range(-60, 61, 3):
            ang = math.radians(a + 180)
            r = 8 + 6 * t
            c.blend(16 + math.cos(ang) * r, 16 + math.sin(ang) * r, with_alpha(CYAN, 255 * (1 - t * 0.8)))
            c.blend(16 + math.cos(ang) * (r - 1), 16 + math.sin(ang) * (r - 1), with_alpha(WHITE, 200 * (1 - t)))
        frames.append(c)
    return frames


def arrows(n, colour, up):
    frames = []
    for k in range(n):
        t = k / (n - 1)
        c = Canvas(32, 32)
        for (x, phase) in ((9, 0.0), (16, 0.35), (23, 0.7)):
            p = (t + phase) % 1.0
            y = 24 - 16 * p if up else 8 + 16 * p
            a = 255 * math.sin(math.pi * p)
            col = with_alpha(colour, a)
            s = 1 if up else -1
            c.line(x, y, x, y - 6 * s, col)
            c.line(x - 2, y - 4 * s, x, y - 6 * s, col)
            c.line(x + 2, y - 4 * s, x, y - 6 * s, col)
        frames.append(c)
    return frames


def heal():
    frames = []
    for k in range(7):
        t = k / 6
        c = Canvas(32, 32)
        a = 255 * math.sin(math.pi * min(1, t + 0.15))
        col = with_alpha(GREEN, a)
        s = 3 + 3 * t
        c.rect(16 - 1, 16 - s, 16 + 1, 16 + s, col)
        c.rect(16 - s, 16 - 1, 16 + s, 16 + 1, col)
        for i in range(6):
            ang = i * math.pi / 3 + t
            c.blend(16 + math.cos(ang) * (6 + 8 * t), 16 + math.sin(ang) * (6 + 8 * t), with_alpha(WHITE, a))
        frames.append(c)
    return frames


def cast():
    frames = []
    for k in range(8):
        t = k / 7
        c = Canvas(32, 32)
        c.ring(16, 16, 4 + 10 * t, 2, with_alpha(PURPLE, 255 * (1 - t * 0.8)))
        c.ring(16, 16, 2 + 6 * t, 1, with_alpha(WHITE, 200 * (1 - t)))
        frames.append(c)
    return frames


def dispel():
    frames = []
    for k in range(6):
        t = (k + 1) / 6
        c = Canvas(32, 32)
        for i in range(8):
            ang = i * math.pi / 4
            r0 = 3 + 9 * t
            c.line(16 + math.cos(ang) * r0, 16 + math.sin(ang) * r0, 16 + math.cos(ang) * (r0 + 4),
                   16 + math.sin(ang) * (r0 + 4), with_alpha(WHITE, 255 * (1 - t * 0.7)))
        frames.append(c)
    return frames


def emit():
    frames = []
    for k in range(7):
        t = k / 6
        c = Canvas(32, 32)
        c.disc(16, 16, 3 + 2 * math.sin(math.pi * t), with_alpha(YELLOW, 230), soft=True)
        for i in range(12):
            ang = i * math.pi / 6 + t * 0.5
            r = 6 + 9 * t
            c.blend(16 + math.cos(ang) * r, 16 + math.sin(ang) * r, with_alpha(YELLOW, 255 * (1 - t)))
        frames.append(c)
    return frames


def crew_kill():
    frames = []
    for k in range(6):
        t = k / 5
        c = Canvas(32, 32)
        a = 255 * (1 - abs(t - 0.4))
        col = with_alpha(RED, a)
        s = 4 + 4 * t
        c.line(16 - s, 16 - s, 16 + s, 16 + s, col)
        c.line(16 - s, 16 + s, 16 + s, 16 - s, col)
        c.line(17 - s, 16 - s, 17 + s, 16 + s, col)
        c.line(17 - s, 16 + s, 17 + s, 16 - s, col)
        frames.append(c)
    return frames


def beam_caps():
    frames = []
    for k in range(4):
        c = Canvas(8, 8)
        r = 2.2 + 0.6 * (k % 2) + 0.3 * k
        c.disc(4, 4, min(3.9, r), with_alpha(CYAN, 255), soft=True)
        c.disc(4, 4, 1.2, WHITE)
        frames.append(c)
    return frames


# ---------------------------------------------------------------------------
# Backdrops

def starfield():
    rng = random.Random(44)
    stars = [(rng.randrange(128), rng.randrange(128), rng.choice((1, 1, 1, 2)), rng.random()) for _ in range(70)]
    frames = []
    for k in range(8):
        c = Canvas(128, 128)
        for (x, y, size, phase) in stars:
            a = 140 + 115 * math.cos(2 * math.pi * (k / 8 + phase))
            col = with_alpha(WHITE if phase > 0.3 else CYAN, a)
            c.set(x, y, col)
            if size == 2:
                for (dx, dy) in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    c.set((x + dx) % 128, (y + dy) % 128, with_alpha(col, a / 3))
        frames.append(c)
    return frames


def map_background():
    rng = random.Random(45)
    dots = [(rng.randrange(128), rng.randrange(128), rng.random()) for _ in range(40)]
    frames = []
    for k in range(8):
        c = Canvas(128, 128)
        for i in range(0, 128, 16):
            for j in range(0, 128, 4):
                c.set(i, j, with_alpha(CYAN_D, 120))
                c.set(j, i, with_alpha(CYAN_D, 120))
        for (x, y, phase) in dots:
            a = 128 + 127 * math.sin(2 * math.pi * (k / 8 + phase))
            c.set(x, y, with_alpha(WHITE, a))
        frames.append(c)
    return frames


def panel_edge():
    c = Canvas(32, 32)
    for y in range(32):
        # A saw-tooth edge every 8 px with a notch line before the body.
        edge = 14 + abs((y % 8) - 4) * 2
        for x in range(edge, 32):
            c.set(x, y, WHITE)
        c.set(edge - 4, y, with_alpha(WHITE, 160) if y % 4 < 2 else CLEAR)
    return [c]


# ---------------------------------------------------------------------------
# The table: index, file stem, frames, origin.

def sprite_table():
    ships = ["fighter", "corvette", "freighter", "medi", "explorer", "carrier", "pod"]
    # Sprite pairs 16/17 .. 28/29: Fighter, Corvette, Freighter, Medi-station,
    # Explorer, Carrier, Assault Pod.
    table = [
        (0, "textbox", text_box(), (152, 60)),
        (1, "announce", announcement_box(), (56, 8)),
        (2, "wall", wall(), (0, 0)),
        (3, "cellmask", solid_mask(16, 16, with_alpha(CYAN_D, 255)), (0, 0)),
        (4, "ship_default", default_battle_picture(), (16, 20)),
        (5, "bar", bar_frame(), (0, 0)),
        (6, "knob", slider_knob(), (2, 0)),
        (7, "option_cursor", option_cursor(), (0, 0)),
        (8, "page_cursor", page_cursor(), (8, 0)),
        (9, "shipmask", solid_mask(32, 24, with_alpha(STEEL_D, 255)), (16, 20)),
        (10, "target", target_marker(), (20, 24)),
        (11, "projectile", projectile(), (4, 2)),
        (12, "shield_pip", shield_pips(), (0, 0)),
        (13, "icons", icons(), (0, 0)),
        (14, "status", status_icons(), (0, 0)),
        (15, "badge", badges(), (0, 0)),
    ]
    for i, kind in enumerate(ships):
        for v in range(2):
            table.append((16 + 2 * i + v, "ship_%s_%d" % (kind, v), ship(kind, v), (16, 20)))
    table += [
        (30, "mapship", map_ship(), (7, 14)),
        (31, "railgun", railgun(), (5, 1)),
        (32, "vfx", generic_effect(), (8, 8)),
        (33, "explosion", burst(8, 32, [WHITE, YELLOW, ORANGE, RED, STEEL_D], seed=33), (16, 16)),
        (34, "wreck", burst(16, 48, [WHITE, YELLOW, ORANGE, RED, RED_D, STEEL_D], seed=34), (24, 24)),
        (35, "shield_hit", shield_hit(), (16, 16)),
        (36, "buff", arrows(6, GREEN, True), (16, 16)),
        (37, "heal", heal(), (16, 16)),
        (38, "cast", cast(), (16, 16)),
        (39, "dispel", dispel(), (16, 16)),
        (40, "debuff", arrows(6, RED, False), (16, 16)),
        (41, "emit", emit(), (16, 16)),
        (42, "crewkill", crew_kill(), (16, 16)),
        (43, "beamcap", beam_caps(), (4, 4)),
        (44, "starfield", starfield(), (0, 0)),
        (45, "mapbg", map_background(), (0, 0)),
        (46, "panel_edge", panel_edge(), (0, 0)),
    ]
    table.sort(key=lambda e: e[0])
    return table


# ---------------------------------------------------------------------------
# Font 0: proportional glyphs 1 to 5 pixels wide on 7 rows of an 8-row cell,
# drawn from the cell's left edge. Capitals and digits stand on rows 0-5,
# small letters on rows 2-5 with ascenders from row 0; descenders use row 6.
# The writer cuts each glyph to its inked columns and sets glyphs SPACING
# apart; the space advances SPACE_ADVANCE. Narrow enough that a stat row's
# label and its widest value ("Shields", "100/100") share the 64 pixels the
# menu gives them, and a module's name fits the slot highlight of a party
# of four.
GLYPHS = {
    " ": "...|...|...|...|...|...|...",
    "!": "#|#|#|#|.|#|.",
    '"': "#.#|#.#|...|...|...|...|...",
    "#": ".....|.#.#.|#####|.#.#.|#####|.#.#.|.....",
    "$": ".#.|.##|#..|.#.|..#|##.|.#.",
    "%": "#.#|..#|.#.|.#.|#..|#.#|...",
    "&": ".#..|#.#.|.#..|#.##|#..#|.##.|....",
    "'": "#|#|.|.|.|.|.",
    "(": ".#|#.|#.|#.|#.|.#|..",
    ")": "#.|.#|.#|.#|.#|#.|..",
    "*": "...|#.#|.#.|#.#|...|...|...",
    "+": "...|...|.#.|###|.#.|...|...",
    ",": "..|..|..|..|..|.#|#.",
    "-": "...|...|...|###|...|...|...",
    ".": ".|.|.|.|.|#|.",
    "/": "..#|..#|.#.|.#.|#..|#..|...",
    "0": ".#.|#.#|#.#|#.#|#.#|.#.|...",
    "1": ".#.|##.|.#.|.#.|.#.|###|...",
    "2": "##.|..#|..#|.#.|#..|###|...",
    "3": "##.|..#|.#.|..#|..#|##.|...",
    "4": "#.#|#.#|#.#|###|..#|..#|...",
    "5": "###|#..|##.|..#|..#|##.|...",
    "6": ".##|#..|##.|#.#|#.#|.#.|...",
    "7": "###|..#|..#|.#.|.#.|.#.|...",
    "8": ".#.|#.#|.#.|#.#|#.#|.#.|...",
    "9": ".#.|#.#|#.#|.##|..#|##.|...",
    ":": ".|.|#|.|.|#|.",
    ";": "..|..|.#|..|..|.#|#.",
    "<": "...|..#|.#.|#..|.#.|..#|...",
    "=": "...|...|###|...|###|...|...",
    ">": "...|#..|.#.|..#|.#.|#..|...",
    "?": "##.|..#|.#.|.#.|...|.#.|...",
    "@": ".##.|#..#|#.##|#.##|#...|.##.|....",
    "A": ".##.|#..#|#..#|####|#..#|#..#|....",
    "B": "###.|#..#|###.|#..#|#..#|###.|....",
    "C": ".##.|#..#|#...|#...|#..#|.##.|....",
    "D": "###.|#..#|#..#|#..#|#..#|###.|....",
    "E": "###|#..|##.|#..|#..|###|...",
    "F": "###|#..|##.|#..|#..|#..|...",
    "G": ".##.|#...|#.##|#..#|#..#|.###|....",
    "H": "#..#|#..#|####|#..#|#..#|#..#|....",
    "I": "###|.#.|.#.|.#.|.#.|###|...",
    "J": "..#|..#|..#|..#|#.#|.#.|...",
    "K": "#..#|#.#.|##..|#.#.|#..#|#..#|....",
    "L": "#..|#..|#..|#..|#..|###|...",
    "M": "#...#|##.##|#.#.#|#...#|#...#|#...#|.....",
    "N": "#..#|##.#|#.##|#..#|#..#|#..#|....",
    "O": ".##.|#..#|#..#|#..#|#..#|.##.|....",
    "P": "###.|#..#|#..#|###.|#...|#...|....",
    "Q": ".##.|#..#|#..#|#..#|#.#.|.#.#|....",
    "R": "###.|#..#|#..#|###.|#.#.|#..#|....",
    "S": ".###|#...|.##.|...#|...#|###.|....",
    "T": "###|.#.|.#.|.#.|.#.|.#.|...",
    "U": "#..#|#..#|#..#|#..#|#..#|.##.|....",
    "V": "#.#|#.#|#.#|#.#|#.#|.#.|...",
    "W": "#...#|#...#|#...#|#.#.#|##.##|#...#|.....",
    "X": "#.#|#.#|.#.|.#.|#.#|#.#|...",
    "Y": "#.#|#.#|#.#|.#.|.#.|.#.|...",
    "Z": "###|..#|.#.|#..|#..|###|...",
    "[": "##|#.|#.|#.|#.|##|..",
    "\\": "#..|#..|.#.|.#.|..#|..#|...",
    "]": "##|.#|.#|.#|.#|##|..",
    "^": ".#.|#.#|...|...|...|...|...",
    "_": "...|...|...|...|...|...|###",
    "`": "#.|.#|..|..|..|..|..",
    "a": "...|...|.##|#.#|#.#|.##|...",
    "b": "#..|#..|##.|#.#|#.#|##.|...",
    "c": "...|...|.##|#..|#..|.##|...",
    "d": "..#|..#|.##|#.#|#.#|.##|...",
    "e": "...|...|.#.|###|#..|.##|...",
    "f": ".##|.#.|###|.#.|.#.|.#.|...",
    "g": "...|...|.##|#.#|#.#|.##|##.",
    "h": "#..|#..|##.|#.#|#.#|#.#|...",
    "i": "#|.|#|#|#|#|.",
    "j": ".#|..|.#|.#|.#|.#|#.",
    "k": "#..|#..|#.#|##.|#.#|#.#|...",
    "l": "#.|#.|#.|#.|#.|.#|..",
    "m": ".....|.....|##.#.|#.#.#|#.#.#|#.#.#|.....",
    "n": "...|...|##.|#.#|#.#|#.#|...",
    "o": "...|...|.#.|#.#|#.#|.#.|...",
    "p": "...|...|##.|#.#|#.#|##.|#..",
    "q": "...|...|.##|#.#|#.#|.##|..#",
    "r": "...|...|#.#|##.|#..|#..|...",
    "s": "...|...|.##|##.|..#|##.|...",
    "t": ".#.|.#.|###|.#.|.#.|..#|...",
    "u": "...|...|#.#|#.#|#.#|.##|...",
    "v": "...|...|#.#|#.#|#.#|.#.|...",
    "w": ".....|.....|#...#|#...#|#.#.#|.#.#.|.....",
    "x": "...|...|#.#|.#.|.#.|#.#|...",
    "y": "...|...|#.#|#.#|#.#|.##|##.",
    "z": "...|...|###|.#.|#..|###|...",
    "{": ".##|.#.|#..|.#.|.#.|.##|...",
    "|": "#|#|#|#|#|#|#",
    "}": "##.|.#.|..#|.#.|.#.|##.|...",
    "~": "....|....|.#.#|#.#.|....|....|....",
}

CELL_W = 6
CELL_H = 8
SPACING = 1
SPACE_ADVANCE = 3


def font_strip():
    chars = [chr(c) for c in range(32, 127)]
    c = Canvas(CELL_W * len(chars), CELL_H)
    for i, ch in enumerate(chars):
        rows = GLYPHS[ch].split("|")
        assert len(rows) == 7 and 1 <= len(rows[0]) < CELL_W, ch
        assert all(len(r) == len(rows[0]) for r in rows), ch
        for y, row in enumerate(rows):
            for x, bit in enumerate(row):
                if bit == "#":
                    c.set(i * CELL_W + x, y, WHITE)
    return c


def main():
    os.makedirs(SPRITES, exist_ok=True)
    os.makedirs(FONTS, exist_ok=True)
    lines = ["; index file frames frame_width frame_height origin_x origin_y (written by content/art/make_art.py)"]
    for index, stem, frames, (ox, oy) in sprite_table():
        name = "s%02d_%s.png" % (index, stem)
        write_png(os.path.join(SPRITES, name), strip(frames))
        lines.append("%d %s %d %d %d %d %d" % (index, name, len(frames), frames[0].w, frames[0].h, ox, oy))
    with open(os.path.join(SPRITES, "sprites.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    write_png(os.path.join(FONTS, "font0.png"), font_strip())
    with open(os.path.join(FONTS, "font0.txt"), "w") as f:
        f.write("; font 0: glyph strip font0.png, ASCII first..last, one cell per glyph left to right;\n")
        f.write("; proportional: each glyph is as wide as its ink, spacing apart; advance is the space's\n")
        f.write("first 32\nlast 126\ncell_width %d\ncell_height %d\nproportional 1\nspacing %d\nadvance %d\n"
                "line_height %d\n" % (CELL_W, CELL_H, SPACING, SPACE_ADVANCE, CELL_H))


if __name__ == "__main__":
    main()
