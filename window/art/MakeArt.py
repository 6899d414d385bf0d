#!/usr/bin/env python3
# Draws Kerfline's pictures and writes them as .ico and .bmp files: python3 MakeArt.py OUTDIR.
#
# cut.ico       32 x 32, 32-bit with alpha   the cut button (Image2)
# help.ico      24 x 24, 32-bit with alpha   the help button (Image4)
# busy.bmp      173 x 24, 24-bit             the busy banner (Image7)
# addnode.bmp   32 x 32, 24-bit              the add-node picture (Image_AddNode)
# Kerfline.ico  16, 32, 48, 64, 128, 8-bit   the application icon
#
# Everything is drawn from shapes with 4 x 4 supersampling; the output is the same on every run.
import math
import os
import struct
import sys

SUPER = 4

# The palette of the pictures.
NAVY = (0x1F, 0x4E, 0x79)
BLUE = (0x1F, 0x6F, 0xB5)
ORANGE = (0xF2, 0x8C, 0x28)
ORANGE_DARK = (0xB8, 0x62, 0x10)
STEEL = (0xD8, 0xDE, 0xE4)
STEEL_DARK = (0x6B, 0x77, 0x83)
WHITE = (0xFF, 0xFF, 0xFF)
GREEN = (0x2E, 0x9E, 0x44)
INK = (0x33, 0x33, 0x33)
AMBER_LIGHT = (0xFF, 0xF1, 0xC9)
AMBER_DARK = (0xB9, 0x77, 0x0E)
BROWN = (0x5A, 0x3B, 0x00)


class Canvas:
    """RGBA pixels, premultiplied floats; shapes are painted over with source-over."""

    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        if background is None:
            self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        else:
            r, g, b = (c / 255 for c in background)
            self.pixels = [[r, g, b, 1.0] for _ in range(width * height)]

    def fill(self, inside, box, color, opacity=1.0):
        """Paints color where inside(x, y) holds, x and y in pixel units, within box."""
        x0, y0, x1, y1 = box
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        r, g, b = (c / 255 for c in color)
        step = 1.0 / SUPER
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SUPER):
                    y = py + (sy + 0.5) * step
                    for sx in range(SUPER):
                        if inside(px + (sx + 0.5) * step, y):
                            hits += 1
                if hits:
                    a = opacity * hits / (SUPER * SUPER)
                    p = self.pixels[py * self.width + px]
                    p[0] = r * a + p[0] * (1 - a)
                    p[1] = g * a + p[1] * (1 - a)
                    p[2] = b * a + p[2] * (1 - a)
                    p[3] = a + p[3] * (1 - a)

    def polygon(self, points, color, opacity=1.0):
        xs, ys = [p[0] for p in points], [p[1] for p in points]

        def inside(x, y):
            crossings = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    crossings = not crossings
                j = i
            return crossings

        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color, opacity)

    def circle(self, cx, cy, radius, color, opacity=1.0):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius,
                  (cx - radius, cy - radius, cx + radius, cy + radius), color, opacity)

    def round_rect(self, x0, y0, x1, y1, radius, color):
        def inside(x, y):
            dx = max(x0 + radius - x, 0, x - (x1 - radius))
            dy = max(y0 + radius - y, 0, y - (y1 - radius))
            return x0 <= x <= x1 and y0 <= y <= y1 and dx * dx + dy * dy <= radius * radius

        self.fill(inside, (x0, y0, x1, y1), color)

    def stroke(self, points, width, color, opacity=1.0):
        """A polyline of round-capped segments, painted as one shape."""
        half = width / 2
        segments = list(zip(points, points[1:]))

        def near(x, y):
            for (ax, ay), (bx, by) in segments:
                dx, dy = bx - ax, by - ay
                length2 = dx * dx + dy * dy
                t = 0 if length2 == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / length2))
                ex, ey = ax + t * dx - x, ay + t * dy - y
                if ex * ex + ey * ey <= half * half:
                    return True
            return False

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.fill(near, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half),
                  color, opacity)

    def set_pixel(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = [c / 255 for c in color] + [1.0]

    def rgba(self):
        """Rows top to bottom of (r, g, b, a) bytes, colours no longer premultiplied."""
        rows = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                if a <= 0:
                    row.append((0, 0, 0, 0))
                else:
                    row.append(tuple(min(255, round(c / a * 255)) for c in (r, g, b))
                               + (round(a * 255),))
            rows.append(row)
        return rows


def bezier(p0, p1, p2, steps=24):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (i / steps for i in range(steps + 1))]


def dashes(points, on, off):
    """Splits a polyline into dashes of length on with gaps of length off."""
    result, current, position, drawing = [], [points[0]], 0.0, True
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        length = math.hypot(bx - ax, by - ay)
        start = 0.0
        while length - start > 1e-9:
            left = (on if drawing else off) - position
            take = min(left, length - start)
            start += take
            position += take
            point = (ax + (bx - ax) * start / length, ay + (by - ay) * start / length)
            if drawing:
                current.append(point)
            if position >= (on if drawing else off) - 1e-9:
                if drawing:
                    result.append(current)
                drawing, position, current = not drawing, 0.0, [point]
    if drawing and len(current) > 1:
        result.append(current)
    return result


def draw_blade(canvas, scale, dx=0.0, dy=0.0, line=NAVY, line_width=0.07):
    """The Kerfline motif in a unit square: a knife holder whose blade cuts along a line."""
    def p(x, y):
        return (dx + x * scale, dy + y * scale)

    tip = (0.50, 0.66)
    cut = bezier(p(0.08, 0.86), p(0.22, 0.50), p(*tip))
    canvas.stroke(cut, line_width * scale, line)
    ahead = bezier(p(*tip), p(0.74, 0.86), p(0.94, 0.80))
    for dash in dashes(ahead, 0.08 * scale, 0.06 * scale):
        canvas.stroke(dash, line_width * 0.8 * scale, line, 0.8)
    # The holder: a rounded barrel from the upper right down to the blade.
    canvas.stroke([p(0.88, 0.12), p(0.66, 0.42)], 0.22 * scale, ORANGE_DARK)
    canvas.stroke([p(0.88, 0.12), p(0.66, 0.42)], 0.15 * scale, ORANGE)
    # The blade: a steel wedge from the barrel's end to the tip.
    canvas.polygon([p(0.58, 0.38), p(0.72, 0.48), p(*tip)], STEEL_DARK)
    canvas.polygon([p(0.60, 0.41), p(0.69, 0.47), p(0.52, 0.62)], STEEL)


def cut_icon():
    canvas = Canvas(32, 32)
    draw_blade(canvas, 32, line_width=0.08)
    return canvas


def help_icon():
    canvas = Canvas(24, 24)
    canvas.circle(12, 12, 11.3, NAVY)
    canvas.circle(12, 12, 10.2, BLUE)
    arc = [(12 + 3.6 * math.cos(math.radians(a)), 9.4 - 3.6 * math.sin(math.radians(a)))
           for a in range(160, -91, -10)]
    canvas.stroke(arc + [(12, 14.2)], 2.6, WHITE)
    canvas.circle(12, 17.9, 1.55, WHITE)
    return canvas


def add_node_bitmap():
    canvas = Canvas(32, 32, WHITE)
    curve = bezier((3, 28), (10, 2), (29, 14), 32)
    canvas.stroke(curve, 1.6, INK)
    for t in (0.0, 0.5, 1.0):
        x, y = curve[round(t * 32)]
        canvas.polygon([(x - 2.5, y - 2.5), (x + 2.5, y - 2.5), (x + 2.5, y + 2.5),
                        (x - 2.5, y + 2.5)], INK)
        canvas.polygon([(x - 1.5, y - 1.5), (x + 1.5, y - 1.5), (x + 1.5, y + 1.5),
                        (x - 1.5, y + 1.5)], WHITE)
    for t in (0.25, 0.75):
        x, y = curve[round(t * 32)]
        canvas.polygon([(x - 2.5, y - 2.5), (x + 2.5, y - 2.5), (x + 2.5, y + 2.5),
                        (x - 2.5, y + 2.5)], GREEN)
    canvas.stroke([(22, 25), (30, 25)], 2.4, GREEN)
    canvas.stroke([(26, 21), (26, 29)], 2.4, GREEN)
    return canvas


# A 5-column pixel font: rows top to bottom, the baseline under row 6, descenders below it.
GLYPHS = {
    'S': [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'n': [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'd': ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    'i': ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    'g': [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "#...#", ".###."],
    't': [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'c': [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    'r': [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    '.': [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    ' ': [],
}


def busy_banner():
    canvas = Canvas(173, 24, AMBER_LIGHT)
    for x in range(173):
        canvas.set_pixel(x, 0, AMBER_DARK)
        canvas.set_pixel(x, 23, AMBER_DARK)
    for y in range(24):
        canvas.set_pixel(0, y, AMBER_DARK)
        canvas.set_pixel(172, y, AMBER_DARK)
    draw_blade(canvas, 20, 4, 2, line=BROWN, line_width=0.09)
    x = 30
    for letter in "Sending to cutter...":
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit == '#':
                    canvas.set_pixel(x + column, 6 + row, BROWN)
        x += 6
    return canvas


def app_icon(size):
    canvas = Canvas(size, size)
    inset = max(0.5, size * 0.03)
    canvas.round_rect(inset, inset, size - inset, size - inset, size * 0.2, NAVY)
    draw_blade(canvas, size * 0.84, size * 0.08, size * 0.08, line=WHITE,
               line_width=0.09 if size > 24 else 0.12)
    return canvas


def rows_bottom_up(rows):
    return list(reversed(rows))


def and_mask(rows):
    """1 = transparent, bottom-up rows of 1 bit a pixel, each row padded to 4 bytes."""
    data = bytearray()
    for row in rows_bottom_up(rows):
        bits = bytearray((len(row) + 31) // 32 * 4)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bits
    return bytes(data)


def icon_image_32(canvas):
    rows = canvas.rgba()
    xor = bytearray()
    for row in rows_bottom_up(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = and_mask(rows)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + mask, 32, 0


def median_cut(colors, count):
    """At most count colours standing for the weighted colours given as {rgb: weight}."""
    boxes = [list(colors.items())]
    while len(boxes) < count:
        best = None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            span = max(spans)
            if span > 0 and (best is None or span > best[0]):
                best = (span, index, spans.index(span))
        if best is None:
            break
        _, index, channel = best
        box = sorted(boxes.pop(index), key=lambda c: c[0][channel])
        total = sum(w for _, w in box)
        running, cut = 0, 1
        for i, (_, w) in enumerate(box):
            running += w
            if running * 2 >= total:
                cut = min(max(i + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(w for _, w in box)
        palette.append(tuple(round(sum(c[k] * w for c, w in box) / total) for k in range(3)))
    return palette


def icon_image_8(canvas):
    rows = canvas.rgba()
    colors = {}
    for row in rows:
        for r, g, b, a in row:
            if a >= 128:
                colors[(r, g, b)] = colors.get((r, g, b), 0) + 1
    # Index 0 stays black, so that transparent pixels leave the screen as it is.
    palette = [(0, 0, 0)] + median_cut(colors, 255)
    palette += [(0, 0, 0)] * (256 - len(palette))
    cache = {}

    def nearest(rgb):
        if rgb not in cache:
            cache[rgb] = min(range(1, 256), key=lambda i: sum(
                (palette[i][k] - rgb[k]) ** 2 for k in range(3)))
        return cache[rgb]

    xor = bytearray()
    for row in rows_bottom_up(rows):
        line = bytearray(nearest(p[:3]) if p[3] >= 128 else 0 for p in row)
        line += bytes((-len(line)) % 4)
        xor += line
    mask = and_mask(rows)
    colour_table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height * 2, 1, 8, 0,
                         len(xor) + len(mask), 0, 0, 256, 0)
    return header + colour_table + bytes(xor) + mask, 8, 0


def write_icon(path, images):
    """images: (canvas, encoder) pairs, written as one icon file."""
    encoded = [(canvas, *encoder(canvas)) for canvas, encoder in images]
    offset = 6 + 16 * len(encoded)
    directory = struct.pack('<HHH', 0, 1, len(encoded))
    body = b''
    for canvas, data, bits, colours in encoded:
        directory += struct.pack('<BBBBHHII', canvas.width % 256, canvas.height % 256, colours, 0,
                                 1, bits, len(data), offset + len(body))
        body += data
    with open(path, 'wb') as out:
        out.write(directory + body)


def write_bitmap(path, canvas):
    rows = canvas.rgba()
    data = bytearray()
    for row in rows_bottom_up(rows):
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        line += bytes((-len(line)) % 4)
        data += line
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height, 1, 24, 0, len(data),
                       3780, 3780, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, 'wb') as out:
        out.write(header + info + data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: MakeArt.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_icon(os.path.join(out, 'cut.ico'), [(cut_icon(), icon_image_32)])
    write_icon(os.path.join(out, 'help.ico'), [(help_icon(), icon_image_32)])
    write_bitmap(os.path.join(out, 'busy.bmp'), busy_banner())
    write_bitmap(os.path.join(out, 'addnode.bmp'), add_node_bitmap())
    write_icon(os.path.join(out, 'Kerfline.ico'),
               [(app_icon(size), icon_image_8) for size in (16, 32, 48, 64, 128)])


if __name__ == '__main__':
    main()
