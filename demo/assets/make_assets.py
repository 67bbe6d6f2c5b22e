#!/usr/bin/env python3
"""Makes the bundled show's assets (standard library only):

  font_5x7.png  - a font sheet for RenderText: a 5 x 7 pixel font drawn at
                  3 x 3 pixels per dot, white glyphs whose alpha is the ink
  crystal.obj   - a faceted crystal: an eight-sided bipyramid with a waist

Run from this folder: python3 make_assets.py
"""
import struct
import zlib
import math

# 5 x 7 dot patterns, one string of 7 rows per character ('#' = ink).
GLYPHS = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'B': ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    'C': [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'F': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    'G': [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    'J': ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    'K': ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    'L': ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    'M': ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    'N': ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'Q': [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    'X': ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    'Y': ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    'Z': ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    '0': [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    '1': ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    '2': [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    '3': ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    '4': ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    '5': ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    '6': ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    '7': ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    '8': [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    '9': [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    ' ': ["     "] * 7,
    '.': ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ',': ["     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "],
    ':': ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    '/': ["     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "],
    '-': ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    '+': ["     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "],
    '=': ["     ", "     ", "#####", "     ", "#####", "     ", "     "],
    '!': ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    '?': [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
    "'": ["  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "],
    '(': ["   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "],
    ')': [" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "],
    '*': ["     ", "# # #", " ### ", "#####", " ### ", "# # #", "     "],
}

DOT = 3                 # pixels per dot
CELL_W = 6 * DOT        # glyph width with one dot of spacing
CELL_H = 8 * DOT        # glyph height with one dot of spacing below
PER_ROW = 16
MARKER = (1, 1, 1, 255)  # column 0 of a marker row
WHITE = (255, 255, 255, 255)


def write_png(path, width, height, pixels):
    raw = b''.join(b'\0' + bytes(c for px in pixels[y * width:(y + 1) * width] for c in px)
                   for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def font_sheet():
    chars = sorted(GLYPHS, key=ord)
    rows = [chars[i:i + PER_ROW] for i in range(0, len(chars), PER_ROW)]
    width = 1 + PER_ROW * CELL_W + 1
    # Each glyph row: one marker row, then CELL_H rows of glyphs; a final
    # marker row closes the last glyph row's height.
    height = len(rows) * (CELL_H + 1) + 1
    px = [(255, 255, 255, 0)] * (width * height)
    for r, row in enumerate(rows):
        top = r * (CELL_H + 1)
        for x in range(width):
            px[top * width + x] = WHITE
        px[top * width] = MARKER
        for i, ch in enumerate(row):
            x0 = 1 + i * CELL_W
            px[top * width + x0] = (ord(ch), 0, 0, 255)
            for gy, line in enumerate(GLYPHS[ch]):
                for gx, dot in enumerate(line):
                    if dot != '#':
                        continue
                    for dy in range(DOT):
                        for dx in range(DOT):
                            px[(top + 1 + gy * DOT + dy) * width + x0 + gx * DOT + dx] = WHITE
        # The closing marker after the row's last glyph.
        px[top * width + 1 + len(row) * CELL_W] = (0, 0, 0, 255)
    last = len(rows) * (CELL_H + 1)
    for x in range(width):
        px[last * width + x] = WHITE
    px[last * width] = MARKER
    write_png('font_5x7.png', width, height, px)


def crystal():
    sides = 8
    lines = ['# A faceted crystal: an eight-sided bipyramid with a waist.']
    rings = [(-1.4, 0.0), (-0.2, 0.55), (0.35, 0.6), (1.8, 0.0)]
    index = {}
    for k, (y, r) in enumerate(rings):
        if r == 0.0:
            lines.append('v 0 %.4f 0' % y)
            index[k] = [len(index_list(index)) + 1] * sides
        else:
            first = len(index_list(index)) + 1
            for i in range(sides):
                a = 2 * math.pi * (i + 0.5 * (k % 2)) / sides
                lines.append('v %.4f %.4f %.4f' % (r * math.cos(a), y, r * math.sin(a)))
            index[k] = [first + i for i in range(sides)]
    for k in range(len(rings) - 1):
        lo, hi = index[k], index[k + 1]
        for i in range(sides):
            j = (i + 1) % sides
            a, b, c, d = lo[i], lo[j], hi[j], hi[i]
            if a == b:
                lines.append('f %d %d %d' % (a, d, c))
            elif c == d:
                lines.append('f %d %d %d' % (a, c, b))
            else:
                lines.append('f %d %d %d %d' % (a, d, c, b))
    with open('crystal.obj', 'w') as f:
        f.write('\n'.join(lines) + '\n')


def index_list(index):
    return sorted({v for vs in index.values() for v in vs})


if __name__ == '__main__':
    font_sheet()
    crystal()
