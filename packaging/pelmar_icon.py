#!/usr/bin/env python3
"""Draws the application icon of pelmar: pelmar_icon.py SIZE OUT.png

Standard library only, so the build can draw it anywhere: the dialog banner's
dusk gradient in a rounded square, its soft sine band, and a gold "P" with a
shadow. Edges are smoothed by 4 x 4 samples per pixel; outside the rounded
square the icon is transparent (RGBA, 8 bits per channel).
"""
import math
import struct
import sys
import zlib

NIGHT = (12, 16, 44)
VIOLET = (58, 20, 78)
HAZE = (70, 80, 140)
BAND = (90, 170, 220)
GOLD_TOP = (255, 226, 120)
GOLD_BOTTOM = (245, 120, 40)
SHADOW = (4, 4, 12)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rounded_square(x, y, radius=0.2, margin=0.04):
    """True inside the icon's rounded square (unit coordinates, y down)."""
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def letter_p(x, y):
    """True inside the "P": a stem and a bowl that is a ring around a short
    horizontal segment, kept to the right of the stem's inner edge."""
    if 0.29 <= x <= 0.43 and 0.18 <= y <= 0.82:
        return True
    if x < 0.43:
        return False
    sx = min(max(x, 0.43), 0.52)
    d = math.hypot(x - sx, y - 0.37)
    return 0.08 <= d <= 0.19


def background(x, y):
    base = mix(NIGHT, VIOLET, (x + y) / 2.0)
    base = mix(base, HAZE, max(0.0, 1.0 - y / 0.25) * 0.35)
    band = 0.66 + 0.07 * math.sin(x * 2.0 * math.pi * 1.2) + 0.02 * math.sin(x * 19.0)
    glow = math.exp(-((y - band) ** 2) / 0.004)
    return mix(base, BAND, 0.45 * glow)


def sample(x, y):
    """(r, g, b, coverage) of one sample point."""
    if not rounded_square(x, y):
        return (0.0, 0.0, 0.0, 0.0)
    if letter_p(x, y):
        return mix(GOLD_TOP, GOLD_BOTTOM, min(max((y - 0.18) / 0.64, 0.0), 1.0)) + (1.0,)
    if letter_p(x - 0.025, y - 0.025):
        return mix(background(x, y), SHADOW, 0.7) + (1.0,)
    return background(x, y) + (1.0,)


def draw(size, n=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            cover = acc[3]
            if cover == 0:
                row += b"\x00\x00\x00\x00"
            else:
                # Colour averaged over the covered samples (straight alpha).
                row += bytes(int(round(c / cover)) for c in acc[:3])
                row.append(int(round(255 * cover / (n * n))))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or not 16 <= int(sys.argv[1]) <= 512:
        sys.exit("usage: pelmar_icon.py SIZE OUT.png   (SIZE 16 to 512)")
    size = int(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(png(size, draw(size)))


if __name__ == "__main__":
    main()
