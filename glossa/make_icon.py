# Draws the sender's icon (one 76 x 128 image, 32 bits per pixel) and writes it as an .ico file.
"""Usage: make_icon.py OUTPUT.ico

The artwork is ours: a cutter's blade above a sheet of vinyl, cutting a curved
line. Every pixel is computed here, anti-aliased by 4 x 4 supersampling, so the
output is the same bytes on every run.
"""
import math
import struct
import sys

WIDTH, HEIGHT, SAMPLES = 76, 128, 4


def rounded_rect(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies inside the rectangle with rounded corners."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and left <= x <= right and top <= y <= bottom


def in_polygon(x, y, points):
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def cut_path_y(x):
    """The curve the blade has cut so far across the sheet."""
    return 98.0 + 9.0 * math.sin((x - 8.0) / 60.0 * 2.0 * math.pi)


# The blade: a slim holder coming down from the top, ending in a sharp tip on the cut line.
TIP = (52.0, cut_path_y(52.0))
HOLDER = [(40.0, 4.0), (60.0, 4.0), (60.0, 58.0), (40.0, 58.0)]
BLADE = [(43.0, 58.0), (57.0, 58.0), TIP, (49.0, 72.0)]


def sample(x, y):
    """The colour (r, g, b, a) of one sub-pixel, straight alpha."""
    if in_polygon(x, y, HOLDER):
        shade = 1.0 - abs(x - 50.0) / 14.0
        return (int(40 + 60 * shade), int(60 + 70 * shade), int(90 + 80 * shade), 255)
    if in_polygon(x, y, BLADE):
        shade = (x - 43.0) / 14.0
        return (int(200 - 70 * shade), int(205 - 70 * shade), int(215 - 70 * shade), 255)
    if rounded_rect(x, y, 3.0, 66.0, 73.0, 124.0, 8.0):
        if x <= TIP[0] and abs(y - cut_path_y(x)) <= 1.6:
            return (230, 40, 40, 255)  # the cut
        if x > TIP[0] and abs(y - cut_path_y(x)) <= 0.8 and int(x) % 6 < 3:
            return (240, 170, 170, 255)  # the line still to cut
        shade = (y - 66.0) / 58.0
        return (int(20 + 30 * shade), int(120 + 60 * shade), int(140 + 50 * shade), 255)
    return (0, 0, 0, 0)


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            cr, cg, cb, ca = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
    if a == 0:
        return (0, 0, 0, 0)
    return (r // a, g // a, b // a, a // (SAMPLES * SAMPLES))


def icon_bytes():
    rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    colour = bytearray()
    for row in reversed(rows):  # bitmaps run bottom-up
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = (WIDTH + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", WIDTH, HEIGHT, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())


if __name__ == "__main__":
    main()
