#!/usr/bin/env python3
"""Draws Tarnwick's pictures as XPM files (plain text, read by Qt directly).

Run it from this folder after changing a drawing; the XPM files it writes are
committed beside it. Motif: a database drum with the dump going into a folder.
"""

import math
import struct
import zlib

PALETTE = {
    '.': 'None', ' ': '#FFFFFF', 'k': '#000000', 'g': '#808080', 'l': '#C0C0C0',
    'b': '#000080', 'B': '#0000FF', 'c': '#008080', 'C': '#00FFFF', 'y': '#808000',
    'Y': '#FFFF00', 'r': '#800000', 'R': '#FF0000', 'G': '#00FF00', 'd': '#008000',
}


class Canvas:
    def __init__(self, w, h, bg='.'):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, c)
            self.dot(x, y1, c)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, c)
            self.dot(x1, y, c)

    def ellipse(self, cx, cy, rx, ry, c, fill=True):
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if (fill and d <= 1.0) or (not fill and 0.75 <= d <= 1.15):
                    self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def drum(self, cx, top, rx, ry, height, side='c', light='C', edge='k'):
        self.rect(cx - rx, top, cx + rx, top + height, side)
        self.ellipse(cx, top + height, rx, ry, side)
        for band in range(1, 3):
            y = top + height * band // 3
            for x in range(cx - rx, cx + rx + 1):
                dy = ry * math.sqrt(max(0.0, 1 - ((x - cx) / rx) ** 2))
                self.dot(x, round(y + dy), edge)
        self.ellipse(cx, top, rx, ry, light)
        self.ellipse(cx, top, rx, ry, edge, fill=False)
        for y in range(top, top + height + 1):
            self.dot(cx - rx, y, edge)
            self.dot(cx + rx, y, edge)
        for x in range(cx - rx, cx + rx + 1):
            dy = ry * math.sqrt(max(0.0, 1 - ((x - cx) / rx) ** 2))
            self.dot(x, round(top + height + dy), edge)

    def arrow_down(self, cx, y0, y1, c, half=3):
        self.rect(cx - half // 2, y0, cx + half // 2, y1 - half, c)
        for i in range(half + 1):
            self.line(cx - half + i, y1 - half + i, cx + half - i, y1 - half + i, c)

    def folder(self, x0, y0, x1, y1):
        self.rect(x0, y0 + 3, x1, y1, 'Y')
        self.rect(x0, y0, x0 + (x1 - x0) // 2, y0 + 3, 'Y')
        self.frame(x0, y0 + 3, x1, y1, 'y')
        self.line(x0, y0, x0 + (x1 - x0) // 2, y0, 'y')

    def write_png(self, path):
        """RGBA PNG, for the desktop's icon theme."""
        def rgba(c):
            value = PALETTE[c]
            if value == 'None':
                return b'\0\0\0\0'
            return bytes.fromhex(value[1:]) + b'\xff'
        raw = b''.join(b'\0' + b''.join(rgba(c) for c in row) for row in self.px)

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n')
            f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
            f.write(chunk(b'IEND', b''))

    def write(self, path, name):
        used = sorted({c for row in self.px for c in row})
        with open(path, 'w', encoding='ascii') as f:
            f.write('/* XPM */\nstatic const char *%s[] = {\n' % name)
            f.write('"%d %d %d 1",\n' % (self.w, self.h, len(used)))
            for c in used:
                f.write('"%s c %s",\n' % (c, PALETTE[c]))
            f.write(',\n'.join('"%s"' % ''.join(row) for row in self.px))
            f.write('};\n')


def icon(size):
    cv = Canvas(size, size)
    s = size / 32
    cv.drum(round(12 * s), round(5 * s), round(9 * s), max(1, round(3 * s)), round(16 * s))
    cv.folder(round(16 * s), round(20 * s), round(30 * s), round(30 * s))
    cv.arrow_down(round(23 * s), round(9 * s), round(21 * s), 'R', half=max(1, round(3 * s)))
    return cv


def main_picture():
    cv = Canvas(59, 81, ' ')
    cv.drum(22, 8, 16, 5, 30)
    cv.arrow_down(22, 46, 60, 'R', half=4)
    cv.folder(8, 60, 50, 78)
    for i, c in enumerate('BGRYCGB'):
        cv.rect(47 + (i % 2) * 5, 6 + i * 7, 50 + (i % 2) * 5, 10 + i * 7, c)
    return cv


def about_picture():
    cv = Canvas(102, 177, ' ')
    cv.drum(51, 14, 34, 9, 48)
    cv.arrow_down(51, 82, 108, 'R', half=6)
    cv.folder(14, 110, 88, 150)
    for i, c in enumerate('RYGCBbr'):
        cv.rect(9 + i * 12, 158, 17 + i * 12, 170, c)
        cv.frame(9 + i * 12, 158, 17 + i * 12, 170, 'k')
    return cv


def option_picture():
    cv = Canvas(117, 95, '.')
    cv.drum(34, 10, 24, 7, 52)
    cv.ellipse(86, 40, 14, 14, 'g')
    cv.ellipse(86, 40, 6, 6, '.')
    for a in range(0, 360, 45):
        x = 86 + round(17 * math.cos(math.radians(a)))
        y = 40 + round(17 * math.sin(math.radians(a)))
        cv.rect(x - 2, y - 2, x + 2, y + 2, 'g')
    cv.line(62, 40, 70, 40, 'k')
    return cv


if __name__ == '__main__':
    icon(32).write('icon32.xpm', 'icon32')
    icon(16).write('icon16.xpm', 'icon16')
    icon(32).write_png('tarnwick-32.png')
    icon(16).write_png('tarnwick-16.png')
    main_picture().write('main.xpm', 'main_picture')
    about_picture().write('about.xpm', 'about_picture')
    option_picture().write('option.xpm', 'option_picture')
