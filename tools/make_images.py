#!/usr/bin/env python3
"""Draws Tarvik's pictures and writes them into res/.

Standard library only. The outputs are committed; the build does not run this script.
Run it again after changing a drawing:

    python3 tools/make_images.py               # writes res/*.ico, res/*.cur, res/*.png
    python3 tools/make_images.py --preview x.png   # also a contact sheet to look at

Shapes are described by signed distance functions in pixel units and antialiased by
their distance at each pixel centre, so one drawing serves every size.
"""

import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(os.path.dirname(HERE), "res")


# --------------------------------------------------------------------------------------
# Colours and canvas


def hex_colour(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, alpha)


NAVY = hex_colour("1F3A5F")
BLUE = hex_colour("2F7FD8")
SKY = hex_colour("BFE3FF")
LIGHT_BLUE = hex_colour("4FB8FF")
WHITE = hex_colour("FFFFFF")
PAPER = hex_colour("F7F9FC")
GREY = hex_colour("A9B4C2")
ORANGE = hex_colour("E8892B")
GREEN = hex_colour("3DB36B")
RED = hex_colour("E0533D")
YELLOW = hex_colour("F2C230")


class Canvas:
    """Premultiplied RGBA floats, row after row from the top."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, sdf, colour, box=None, clip=None):
        """Composites colour over the canvas where sdf(x, y) < 0, antialiased.

        clip, when given, is a second distance function the shape is cut to."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0 = max(0, int(math.floor(x0)) - 1)
        y0 = max(0, int(math.floor(y0)) - 1)
        x1 = min(self.width, int(math.ceil(x1)) + 1)
        y1 = min(self.height, int(math.ceil(y1)) + 1)
        r, g, b, a = colour
        for y in range(y0, y1):
            cy = y + 0.5
            for x in range(x0, x1):
                cx = x + 0.5
                d = sdf(cx, cy)
                if clip is not None:
                    d = max(d, clip(cx, cy))
                cover = 0.5 - d
                if cover <= 0.0:
                    continue
                if cover > 1.0:
                    cover = 1.0
                k = a * cover
                p = self.px[y * self.width + x]
                p[0] = r * k + p[0] * (1.0 - k)
                p[1] = g * k + p[1] * (1.0 - k)
                p[2] = b * k + p[2] * (1.0 - k)
                p[3] = k + p[3] * (1.0 - k)

    def set_pixel(self, x, y, colour):
        r, g, b, a = colour
        self.px[y * self.width + x] = [r * a, g * a, b * a, a]

    def rgba8(self):
        """Straight-alpha 8-bit pixels: list of (r, g, b, a)."""
        out = []
        for p in self.px:
            a = p[3]
            if a <= 0.0:
                out.append((0, 0, 0, 0))
                continue
            out.append(tuple(min(255, int(round(c / a * 255.0))) for c in p[:3]) +
                        (min(255, int(round(a * 255.0))),))
        return out


# --------------------------------------------------------------------------------------
# Distance functions (pixel units)


def rounded_box(cx, cy, hw, hh, radius=0.0):
    def sdf(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return sdf


def rect(x0, y0, x1, y1, radius=0.0):
    return rounded_box((x0 + x1) / 2.0, (y0 + y1) / 2.0, (x1 - x0) / 2.0, (y1 - y0) / 2.0, radius)


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def ring(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - width / 2.0


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def sdf(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2 if length2 else 0.0
        t = min(1.0, max(0.0, t))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2.0
    return sdf


def polygon(points):
    """Convex or concave polygon; exact distance to its edges, sign by crossing count."""
    n = len(points)

    def sdf(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(1.0, max(0.0, t))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -best if inside else best
    return sdf


def outline(sdf, width):
    return lambda x, y: abs(sdf(x, y) + width / 2.0) - width / 2.0


# --------------------------------------------------------------------------------------
# Drawings


def pixel_snap(size):
    """Small pictures put straight edges on pixel boundaries, or they come out blurred."""
    if size <= 64:
        return lambda v: float(max(1, int(round(v)))) if 0 < v < 1 else float(round(v))
    return lambda v: v


def draw_program_icon(size):
    """A window with a magnifying glass over its lower right: the inspector."""
    c = Canvas(size, size)
    s = size / 256.0
    snap = pixel_snap(size)
    line = snap(max(8.0 * s, 1.0))
    # The window.
    wx0, wy0, wx1, wy1 = snap(14 * s), snap(26 * s), snap(204 * s), snap(196 * s)
    corner = max(14 * s, 1.5)
    frame = rect(wx0, wy0, wx1, wy1, corner)
    c.paint(frame, WHITE)
    title_bottom = wy0 + snap(max(40 * s, 4.0))
    c.paint(rect(wx0, wy0, wx1, title_bottom), BLUE, clip=frame)
    if size >= 32:
        # Content rows in the window body.
        row_h = snap(max(10 * s, 1.0))
        for i, right in enumerate((150, 120, 140)):
            top = snap(title_bottom + (22 + 28 * i) * s)
            c.paint(rect(snap(wx0 + 24 * s), top, snap(wx0 + (right - 24) * s), top + row_h, row_h / 2), GREY)
        # Caption buttons.
        bh = (title_bottom - wy0) / 2.0
        for i in range(3):
            cx = wx1 - (22 + 26 * i) * s
            c.paint(circle(cx, (wy0 + title_bottom) / 2.0, bh * 0.42), WHITE)
    c.paint(outline(frame, line), NAVY)
    c.paint(rect(wx0, title_bottom, wx1, title_bottom + line), NAVY, clip=frame)

    # The magnifying glass.
    gx, gy, gr = 160 * s, 158 * s, 58 * s
    ring_w = max(16 * s, 1.6)
    hx0, hy0 = gx + (gr + ring_w * 0.3) * 0.7071, gy + (gr + ring_w * 0.3) * 0.7071
    hx1, hy1 = 238 * s, 238 * s
    c.paint(segment(hx0, hy0, hx1, hy1, max(30 * s, 3.2)), NAVY)
    c.paint(segment(hx0 + 6 * s, hy0 + 6 * s, hx1 - 2 * s, hy1 - 2 * s, max(18 * s, 1.8)), ORANGE)
    c.paint(circle(gx, gy, gr), (SKY[0], SKY[1], SKY[2], 0.9))
    if size >= 24:
        # A sight in the glass.
        cross_w = max(5 * s, 1.0)
        arm = gr * 0.62
        c.paint(segment(gx - arm, gy, gx - arm * 0.3, gy, cross_w), BLUE)
        c.paint(segment(gx + arm * 0.3, gy, gx + arm, gy, cross_w), BLUE)
        c.paint(segment(gx, gy - arm, gx, gy - arm * 0.3, cross_w), BLUE)
        c.paint(segment(gx, gy + arm * 0.3, gx, gy + arm, cross_w), BLUE)
        c.paint(circle(gx, gy, max(6 * s, 0.8)), BLUE)
    if size >= 48:
        # A glint on the glass.
        c.paint(ring(gx, gy, gr * 0.72, max(6 * s, 1.0)), (1, 1, 1, 0.75),
                clip=lambda x, y: max(x - (gx - gr * 0.2), y - (gy - gr * 0.2)))
    c.paint(ring(gx, gy, gr, ring_w), NAVY)
    return c


def draw_process_manager_icon(size):
    """A window holding a list of processes, each row with a coloured mark."""
    c = Canvas(size, size)
    s = size / 128.0
    snap = pixel_snap(size)
    line = snap(max(5 * s, 1.0))
    wx0, wy0, wx1, wy1 = snap(6 * s), snap(12 * s), snap(122 * s), snap(116 * s)
    frame = rect(wx0, wy0, wx1, wy1, max(8 * s, 1.5))
    c.paint(frame, WHITE)
    title_bottom = wy0 + snap(max(20 * s, 5.0))
    c.paint(rect(wx0, wy0, wx1, title_bottom), BLUE, clip=frame)
    if size >= 48:
        bh = (title_bottom - wy0) / 2.0
        for i in range(3):
            c.paint(circle(wx1 - (12 + 14 * i) * s, (wy0 + title_bottom) / 2.0, bh * 0.42), WHITE)
    rows = 4 if size >= 48 else 3
    marks = (GREEN, ORANGE, RED, GREEN)
    inner_top = title_bottom + line
    inner_bottom = wy1 - line
    pitch = (inner_bottom - inner_top) / rows
    for i in range(rows):
        top = inner_top + pitch * i
        mid = top + pitch / 2.0
        mark = snap(max(pitch * 0.55, 2.0))
        mx = snap(wx0 + line + max(9 * s, 2.0))
        m0 = snap(mid - mark / 2)
        c.paint(rect(mx, m0, mx + mark, m0 + mark, mark * 0.2), marks[i])
        bar_h = snap(max(pitch * 0.28, 1.0))
        b0 = snap(mid - bar_h / 2)
        right = snap(wx1 - line - max((10 + 14 * (i % 2)) * s, 2.0))
        c.paint(rect(mx + mark + snap(max(7 * s, 2.0)), b0, right, b0 + bar_h, bar_h / 2), GREY)
        if i > 0 and size >= 48:
            c.paint(rect(wx0, top - 0.5 * s, wx1, top + 0.5 * s), hex_colour("DCE3EC"), clip=frame)
    c.paint(outline(frame, line), NAVY)
    c.paint(rect(wx0, title_bottom, wx1, title_bottom + line), NAVY, clip=frame)
    return c


def draw_magnifier_small():
    """16 x 16: looking a process up by its name."""
    c = Canvas(16, 16)
    gx, gy, gr = 6.5, 6.5, 4.4
    c.paint(segment(9.8, 9.8, 14.0, 14.0, 3.0), NAVY)
    c.paint(segment(10.4, 10.4, 13.8, 13.8, 1.6), ORANGE)
    c.paint(circle(gx, gy, gr), (SKY[0], SKY[1], SKY[2], 0.9))
    c.paint(ring(gx, gy, 2.6, 1.1), (1, 1, 1, 0.9),
            clip=lambda x, y: max(x - gx + 0.3, y - gy + 0.3))
    c.paint(ring(gx, gy, gr, 1.6), NAVY)
    return c


def draw_title_pencil():
    """16 x 14: changing a window's title."""
    c = Canvas(16, 14)
    # The line being written.
    c.paint(rect(1, 12, 15, 13), NAVY)
    # The pencil, tip at the lower left.
    tip = (2.0, 10.5)
    axis = (math.cos(math.radians(-40)), math.sin(math.radians(-40)))
    normal = (-axis[1], axis[0])
    half = 1.9

    def along(t, n):
        return (tip[0] + axis[0] * t + normal[0] * n, tip[1] + axis[1] * t + normal[1] * n)
    body = polygon([along(3.2, -half), along(12.5, -half), along(12.5, half), along(3.2, half)])
    point = polygon([along(0, 0), along(3.2, -half), along(3.2, half)])
    eraser = polygon([along(12.5, -half), along(14.6, -half), along(14.6, half), along(12.5, half)])
    c.paint(body, YELLOW)
    c.paint(eraser, RED)
    c.paint(point, hex_colour("F3D9B1"))
    c.paint(polygon([along(0, 0), along(1.2, -0.75), along(1.2, 0.75)]), NAVY)
    c.paint(outline(polygon([along(0, 0), along(3.2, -half), along(14.6, -half), along(14.6, half),
                             along(3.2, half)]), 0.9), NAVY)
    return c


def draw_application_page():
    """29 x 32: the picture shown before a process's own icon is known."""
    c = Canvas(29, 32)
    fold = 8.0
    l, t, r, b = 2.0, 1.0, 27.0, 31.0
    page = polygon([(l, t), (r - fold, t), (r, t + fold), (r, b), (l, b)])
    c.paint(page, PAPER)
    c.paint(polygon([(r - fold, t), (r, t + fold), (r - fold, t + fold)]), hex_colour("DCE3EC"))
    c.paint(outline(page, 1.0), NAVY)
    c.paint(segment(r - fold + 0.5, t, r - fold + 0.5, t + fold - 0.5, 1.0), NAVY)
    c.paint(segment(r - fold + 0.5, t + fold - 0.5, r, t + fold - 0.5, 1.0), NAVY)
    # A small program window on the page.
    win = rect(7, 14, 22, 26, 1.2)
    c.paint(win, WHITE)
    c.paint(rect(7, 14, 22, 17.5), BLUE, clip=win)
    c.paint(rect(9.5, 20, 19.5, 21.2), GREY)
    c.paint(rect(9.5, 22.8, 16.5, 24), GREY)
    c.paint(outline(win, 1.0), NAVY)
    return c


def window_handle_pixels():
    """16 x 16 palette picture: finding a window by its handle. Pixel art, one index each."""
    art = [
        "................",
        ".##############.",
        ".#bbbbbbbbbbww#.",
        ".#bbbbbbbbbbbb#.",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwLwwLwwww#.",
        ".#wwwwLwwLwwww#.",
        ".#wwLLLLLLLLww#.",
        ".#wwwLwwLwwwww#.",
        ".#wwwLwwLwwwww#.",
        ".#wLLLLLLLLwww#.",
        ".#wwLwwLwwwwww#.",
        ".#wwLwwLwwwwww#.",
        ".##############.",
        "................",
    ]
    palette = {
        ".": (0, 0, 0, 0),
        "#": (0x1F, 0x3A, 0x5F, 255),
        "b": (0x2F, 0x7F, 0xD8, 255),
        "w": (255, 255, 255, 255),
        "l": (0x4F, 0xB8, 0xFF, 255),
        "L": (0x1E, 0x6F, 0xB8, 255),
    }
    return art, palette


def detector_cursor_indices():
    """32 x 32 indices of the probe's sight, centred on the hot spot (16, 16)."""
    size = 32
    idx = [[0] * size for _ in range(size)]  # 0: transparent
    cx = cy = 16
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - cx, y - cy)
            if abs(d - 8.0) < 0.5:
                idx[y][x] = 1  # the ring, 17 pixels across
    for t in range(-5, 6):
        if abs(t) >= 2:
            idx[cy][cx + t] = 1
            idx[cy + t][cx] = 1
    idx[cy][cx] = 1
    for t in range(11, 14):  # tick marks outside the ring
        idx[cy][cx + t] = 1
        idx[cy][cx - t] = 1
        idx[cy + t][cx] = 1
        idx[cy - t][cx] = 1
    # A dark rim around every stroke keeps the sight visible on light backgrounds.
    rim = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if idx[y][x] != 0:
                continue
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    if abs(dx) + abs(dy) == 1 and 0 <= y + dy < size and 0 <= x + dx < size:
                        if idx[y + dy][x + dx] == 1:
                            rim[y][x] = True
    for y in range(size):
        for x in range(size):
            if rim[y][x]:
                idx[y][x] = 2
    return idx


# --------------------------------------------------------------------------------------
# File formats


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_rows(rows, bpp):
    """Each row with the filter that gives the smallest sum of signed deltas."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        candidates = []
        for kind in range(5):
            f = bytearray()
            for i, v in enumerate(row):
                left = row[i - bpp] if i >= bpp else 0
                up = previous[i]
                up_left = previous[i - bpp] if i >= bpp else 0
                pred = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
                f.append((v - pred) & 0xFF)
            score = sum(b if b < 128 else 256 - b for b in f)
            candidates.append((score, kind, f))
        score, kind, f = min(candidates, key=lambda t: (t[0], t[1]))
        out.append(kind)
        out += f
        previous = row
    return bytes(out)


def png_rgba(width, height, pixels):
    rows = [bytes(v for p in pixels[y * width:(y + 1) * width] for v in p) for y in range(height)]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(filter_rows(rows, 4), 9)) + png_chunk(b"IEND", b""))


def png_palette(width, height, indices, colours, depth):
    per_byte = 8 // depth
    rows = []
    for y in range(height):
        row = bytearray()
        for x0 in range(0, width, per_byte):
            v = 0
            for k in range(per_byte):
                x = x0 + k
                v = (v << depth) | (indices[y][x] if x < width else 0)
            row.append(v)
        rows.append(b"\x00" + bytes(row))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0)
    plte = b"".join(bytes(c[:3]) for c in colours)
    alphas = bytes(c[3] for c in colours)
    while alphas and alphas[-1] == 255:
        alphas = alphas[:-1]
    chunks = png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", plte)
    if alphas:
        chunks += png_chunk(b"tRNS", alphas)
    return (b"\x89PNG\r\n\x1a\n" + chunks + png_chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            png_chunk(b"IEND", b""))


def and_mask(width, height, transparent):
    """1-bit mask rows, bottom-up, 1 where the pixel is transparent."""
    stride = ((width + 31) // 32) * 4
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if transparent(x, y):
                row[x >> 3] |= 0x80 >> (x & 7)
        out += row
    return bytes(out)


def dib_32(width, height, pixels):
    """An icon image: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for y in reversed(range(height)):
        for x in range(width):
            r, g, b, a = pixels[y * width + x]
            colour += bytes((b, g, r, a))
    mask = and_mask(width, height, lambda x, y: pixels[y * width + x][3] == 0)
    return header + bytes(colour) + mask


def dib_8(width, height, indices, palette, transparent_index):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 8, 0, 0, 0, 0, 0, 0)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    stride = ((width * 8 + 31) // 32) * 4
    colour = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            row[x] = indices[y][x]
        colour += row
    mask = and_mask(width, height, lambda x, y: indices[y][x] == transparent_index)
    return header + table + bytes(colour) + mask


def icon_file(images, kind=1, hot_spots=None):
    """images: list of (width, height, bit count, data). kind 1: ICO, 2: CUR."""
    head = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for i, (w, h, bits, data) in enumerate(images):
        if kind == 1:
            field1, field2 = 1, bits
        else:
            field1, field2 = hot_spots[i]
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, field1, field2, len(data), offset)
        blobs += data
        offset += len(data)
    return head + entries + blobs


def icon_32(canvas):
    return icon_file([(canvas.width, canvas.height, 32, dib_32(canvas.width, canvas.height, canvas.rgba8()))])


# --------------------------------------------------------------------------------------
# Preview


def contact_sheet(items, path):
    """items: list of (width, height, rgba pixels). Each shown 4x over a checkerboard."""
    zoom = 4
    gap = 12
    width = gap + sum(min(w * zoom, 512) + gap for w, _, _ in items)
    height = gap * 2 + max(min(h * zoom, 512) for _, h, _ in items)
    sheet = [[(235, 235, 235)] * width for _ in range(height)]
    left = gap
    for w, h, pixels in items:
        z = zoom if w * zoom <= 512 else max(1, 512 // w)
        for y in range(h * z):
            for x in range(w * z):
                r, g, b, a = pixels[(y // z) * w + (x // z)]
                check = 255 if ((x // 8 + y // 8) % 2 == 0) else 200
                k = a / 255.0
                sheet[gap + y][left + x] = tuple(int(round(c * k + check * (1 - k))) for c in (r, g, b))
        left += w * z + gap
    rows = [b"\x00" + bytes(v for p in row for v in p) for row in sheet]
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
                png_chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + png_chunk(b"IEND", b""))


# --------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", help="also write a contact sheet PNG to this path")
    parser.add_argument("--out", default=RES, help="directory for the pictures (default res/)")
    args = parser.parse_args()
    out = args.out
    preview = []

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    # The program icon: nine sizes, the largest PNG-compressed.
    images = []
    for size in (256, 128, 96, 72, 64, 48, 32, 24, 16):
        canvas = draw_program_icon(size)
        pixels = canvas.rgba8()
        preview.append((size, size, pixels))
        data = png_rgba(size, size, pixels) if size == 256 else dib_32(size, size, pixels)
        images.append((size, size, 32, data))
    write("tarvik.ico", icon_file(images))

    # The process manager window's icon and the picture that opens that window.
    for name, size in (("process_manager.ico", 128), ("pic_process_manager.ico", 32)):
        canvas = draw_process_manager_icon(size)
        preview.append((size, size, canvas.rgba8()))
        write(name, icon_32(canvas))

    for name, canvas in (("pic_process_name.ico", draw_magnifier_small()),
                         ("pic_modify_title.ico", draw_title_pencil()),
                         ("pic_process_icon.ico", draw_application_page())):
        preview.append((canvas.width, canvas.height, canvas.rgba8()))
        write(name, icon_32(canvas))

    # The handle lookup picture: a 4-bit palette PNG.
    art, colours = window_handle_pixels()
    keys = list(colours)
    indices = [[keys.index(ch) for ch in row] for row in art]
    palette = [colours[k] for k in keys]
    write("pic_window_handle.png", png_palette(16, 16, indices, palette, 4))
    preview.append((16, 16, [palette[i] for row in indices for i in row]))

    # The probe cursor: 8 bits per pixel, a full 256-colour palette.
    cursor = detector_cursor_indices()
    cursor_palette = [(0, 0, 0)] * 256
    cursor_palette[1] = (0x6C, 0xC8, 0xFF)  # light blue
    cursor_palette[2] = (0x1E, 0x5A, 0x96)  # its rim
    cursor_data = dib_8(32, 32, cursor, cursor_palette, 0)
    write("220.cur", icon_file([(32, 32, 8, cursor_data)], kind=2, hot_spots=[(16, 16)]))
    preview.append((32, 32, [(0, 0, 0, 0) if i == 0 else cursor_palette[i] + (255,)
                             for row in cursor for i in row]))

    if args.preview:
        contact_sheet(preview, args.preview)


if __name__ == "__main__":
    main()
