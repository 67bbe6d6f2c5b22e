#!/usr/bin/env python3
"""Draws the setup dialog's banner, dialog_banner.png (395 x 25, 24-bit RGB).

Standard library only, so anyone can redraw it: a dusk gradient with a faint
sine band, the name in blocky 5x7 letters at three times their size, and
"display setup" beside it. Run it from any folder; it writes beside itself.
"""
import math
import os
import struct
import zlib

W, H = 395, 25

# 5x7 letters, one string per row, '#' set.
GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    " ": ["....."] * 7,
}


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def background(x, y):
    # Night blue on the left into violet on the right, a little lighter at
    # the top edge, with a soft sine band running through.
    base = mix((12, 16, 44), (58, 20, 78), x / (W - 1))
    base = mix(base, (70, 80, 140), max(0.0, 1.0 - y / 6.0) * 0.35)
    band = 12.5 + 6.0 * math.sin(x / 23.0) + 2.0 * math.sin(x / 7.0)
    glow = math.exp(-((y - band) ** 2) / 3.0)
    base = mix(base, (90, 170, 220), 0.28 * glow)
    return base


def draw_text(px, text, x0, y0, sx, sy, colour_at):
    """Draws `text` with each font pixel as an sx by sy block, a shadow one
    pixel down and right; colour_at(row fraction) gives the letter colour."""
    for shadow in (True, False):
        x = x0
        for ch in text:
            g = GLYPHS[ch]
            for gy, row in enumerate(g):
                for gx, bit in enumerate(row):
                    if bit != "#":
                        continue
                    for dy in range(sy):
                        for dx in range(sx):
                            px_x = x + gx * sx + dx + (1 if shadow else 0)
                            px_y = y0 + gy * sy + dy + (1 if shadow else 0)
                            if 0 <= px_x < W and 0 <= px_y < H:
                                t = (gy * sy + dy) / (7 * sy - 1)
                                px[px_y][px_x] = (4, 4, 12) if shadow else colour_at(t)
            x += 6 * sx


def main():
    px = [[background(x, y) for x in range(W)] for y in range(H)]
    # The name: warm gold at the top into orange at the bottom.
    draw_text(px, "PELMAR", 9, 2, 3, 3, lambda t: mix((255, 226, 120), (245, 120, 40), t))
    # Thin separator, then the dialog's purpose in pale blue.
    for y in range(5, 21):
        px[y][124] = mix(px[y][124], (200, 210, 255), 0.6)
    draw_text(px, "DISPLAY SETUP", 134, 6, 2, 2, lambda t: mix((215, 228, 255), (150, 170, 225), t))

    raw = b"".join(b"\x00" + bytes(int(round(c)) for p in row for c in p) for row in px)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_banner.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
