#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
"""Draws the program icon: three bars, one per counted state, on a frame.

Writes beside this script tavrix_statistics.ico (32x32 in 2 colours, 32x32
and 16x16 in 16 colours, the window's own icon) and, for desktop menus, docks
and software centres, the hicolor theme's sizes under icons/: a PNG at 16, 32,
48, 64, 128 and 256 pixels and the same drawing as SVG. Run it again after
changing the drawing; every output is committed.
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent

# The 16-colour palette of the classic VGA, as (r, g, b).
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]
BLACK, NAVY, GREY, RED, GREEN, YELLOW, WHITE = 0, 4, 8, 9, 10, 11, 15


def shapes(colours):
    """The drawing on a 32-unit square: (left, top, right, bottom, colour), back to front."""
    background, frame, bars, baseline = colours
    rects = [(0, 0, 32, 32, background),
             (0, 0, 32, 2, frame), (0, 30, 32, 32, frame), (0, 0, 2, 32, frame), (30, 0, 32, 32, frame)]
    # Inactive, active and acknowledged: short, tall and middle bars.
    for (left, top), colour in zip(((6, 16), (13, 6), (20, 11)), bars):
        rects.append((left, top, left + 6, 25, colour))
    rects.append((4, 25, 28, 27, baseline))
    return rects


def draw(size, colours):
    """Pixel rows (top first) of palette indexes for one image."""
    unit = size / 32
    image = [[None] * size for _ in range(size)]
    for x0, y0, x1, y1, colour in shapes(colours):
        for y in range(round(y0 * unit), round(y1 * unit)):
            for x in range(round(x0 * unit), round(x1 * unit)):
                image[y][x] = colour
    return image


def svg(colours, palette):
    """The drawing as scalable vector graphics, edges kept sharp as in the bitmaps."""
    rects = "".join(
        f'  <rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="#{"".join(f"{c:02x}" for c in palette[colour])}"/>\n'
        for x0, y0, x1, y1, colour in shapes(colours))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32" '
            'shape-rendering="crispEdges">\n' + rects + "</svg>\n")


def dib(image, bits, palette):
    """The image as an icon DIB: header, palette, colour rows, then the mask."""
    size = len(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, len(palette), 0)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    per_byte = 8 // bits
    row_bytes = (size * bits + 31) // 32 * 4
    pixels = b""
    for row in reversed(image):
        packed = bytearray(row_bytes)
        for x, index in enumerate(row):
            packed[x // per_byte] |= index << (8 - bits * (x % per_byte + 1))
        pixels += bytes(packed)
    mask = bytes((size + 31) // 32 * 4 * size)  # every pixel opaque
    return header + colours + pixels + mask


def ico(images):
    """An .ico file from (width, colour count, bit count, dib) tuples."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for width, count, bits, body in images:
        entries += struct.pack("<BBBBHHII", width, width, count, 0, 1, bits, len(body), offset + len(data))
        data += body
    return out + entries + data


def png(image, palette):
    """A plain RGB PNG of the image."""
    raw = b"".join(b"\0" + b"".join(bytes(palette[i]) for i in row) for row in image)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    size = len(image)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    colour = (NAVY, GREY, (RED, GREEN, YELLOW), WHITE)
    mono = (1, 0, (0, 0, 0), 0)  # black drawing on white
    large = draw(32, colour)
    images = [
        (32, 2, 1, dib(draw(32, mono), 1, [(0, 0, 0), (255, 255, 255)])),
        (32, 16, 4, dib(large, 4, VGA)),
        (16, 16, 4, dib(draw(16, colour), 4, VGA)),
    ]
    (HERE / "tavrix_statistics.ico").write_bytes(ico(images))
    theme = HERE / "icons"
    for size in (16, 32, 48, 64, 128, 256):
        folder = theme / f"{size}x{size}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "tavrix-statistics.png").write_bytes(png(large if size == 32 else draw(size, colour), VGA))
    (theme / "scalable").mkdir(parents=True, exist_ok=True)
    (theme / "scalable" / "tavrix-statistics.svg").write_text(svg(colour, VGA))


if __name__ == "__main__":
    main()
