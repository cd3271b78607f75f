#!/usr/bin/env python3
"""Draws Tarnwick's pictures as XPM files (plain text, read by Qt directly).

Run it from this folder after changing a drawing; the files it writes are
committed beside it. Motif: a database drum with the dump going into a folder.

The program's icon exists twice: as pixel art for the window icon and the 16 and
32 pixel theme icons, and as shapes on the same 32-unit grid for the scalable
theme icon (SVG) and the 48, 64 and 128 pixel ones, which are rendered from those
shapes here with anti-aliasing.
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


# The icon as shapes, in the units of the 32-pixel drawing: pixel (x, y) covers
# [x, x+1] x [y, y+1], so the pixel art's lines run through the half units.
DRUM = dict(cx=12.5, top=5.5, rx=9, ry=3, height=16)
FOLDER = dict(x0=16.5, y0=20.5, x1=30.5, y1=30.5, tab=7, tab_height=3)
ARROW = dict(cx=23.5, y0=9, y1=22.5, half=1.5, head=4)
STROKE = 1.0


def icon_shapes():
    """Back to front, each a tuple naming its kind, geometry and paint."""
    d, f, a = DRUM, FOLDER, ARROW
    cx, top, rx, ry, h = d['cx'], d['top'], d['rx'], d['ry'], d['height']
    bottom = top + h
    shapes = [
        ('rect', (cx - rx, top, cx + rx, bottom), 'c', None),
        ('ellipse', (cx, bottom, rx, ry), 'c', None),
    ]
    for band in (1, 2):
        shapes.append(('arc', (cx, top + h * band // 3, rx, ry), None, 'k'))
    shapes += [
        ('line', (cx - rx, top, cx - rx, bottom), None, 'k'),
        ('line', (cx + rx, top, cx + rx, bottom), None, 'k'),
        ('arc', (cx, bottom, rx, ry), None, 'k'),
        ('ellipse', (cx, top, rx, ry), 'C', 'k'),
    ]
    x0, y0, x1, y1 = f['x0'], f['y0'], f['x1'], f['y1']
    body_top = y0 + f['tab_height']
    shapes += [
        ('polygon', ((x0, body_top), (x0, y0), (x0 + f['tab'], y0), (x0 + f['tab'], body_top)), 'Y', 'y'),
        ('rect', (x0, body_top, x1, y1), 'Y', 'y'),
    ]
    ax, ay0, ay1, half, head = a['cx'], a['y0'], a['y1'], a['half'], a['head']
    neck = ay1 - head
    shapes.append(('polygon', ((ax - half, ay0), (ax + half, ay0), (ax + half, neck), (ax + head, neck),
                               (ax, ay1), (ax - head, neck), (ax - half, neck)), 'R', None))
    return shapes


def _ellipse_distance(x, y, cx, cy, rx, ry):
    """Approximate distance from the ellipse's outline: |f| / |grad f|."""
    dx, dy = x - cx, y - cy
    f = (dx / rx) ** 2 + (dy / ry) ** 2 - 1
    gx, gy = 2 * dx / rx ** 2, 2 * dy / ry ** 2
    norm = math.hypot(gx, gy)
    return f, (abs(f) / norm if norm else float('inf'))


def _segment_distance(x, y, x0, y0, x1, y1):
    vx, vy = x1 - x0, y1 - y0
    t = ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)
    if t < 0 or t > 1:
        return float('inf')  # butt ends, as SVG draws them
    return math.hypot(x - (x0 + t * vx), y - (y0 + t * vy))


def _inside_polygon(x, y, points):
    inside = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def _paint_at(shapes, x, y):
    colour = '.'
    half = STROKE / 2
    for kind, g, fill, stroke in shapes:
        if kind == 'rect':
            x0, y0, x1, y1 = g
            inside = x0 <= x <= x1 and y0 <= y <= y1
            edge = min(abs(x - x0), abs(x - x1), abs(y - y0), abs(y - y1))
            near = (edge <= half and x0 - half <= x <= x1 + half and y0 - half <= y <= y1 + half)
        elif kind in ('ellipse', 'arc'):
            f, dist = _ellipse_distance(x, y, *g)
            inside = f <= 0
            near = dist <= half and (kind == 'ellipse' or y >= g[1])
        elif kind == 'line':
            inside, near = False, _segment_distance(x, y, *g) <= half
        else:
            inside = _inside_polygon(x, y, list(g))
            near = any(_segment_distance(x, y, *p, *q) <= half
                       for p, q in zip(g, g[1:] + g[:1]))
        if fill and inside and kind != 'arc':
            colour = fill
        if stroke and near:
            colour = stroke
    return colour


def render_icon(size, samples=4):
    """The icon's shapes as RGBA rows, each pixel the mean of samples x samples points."""
    shapes = icon_shapes()
    scale = 32 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = _paint_at(shapes, (px + (sx + 0.5) / samples) * scale,
                                  (py + (sy + 0.5) / samples) * scale)
                    if PALETTE[c] == 'None':
                        continue
                    rgb = bytes.fromhex(PALETTE[c][1:])
                    r, g, b, covered = r + rgb[0], g + rgb[1], b + rgb[2], covered + 1
            if covered:
                row.append(bytes((round(r / covered), round(g / covered), round(b / covered),
                                  round(255 * covered / samples ** 2))))
            else:
                row.append(b'\0\0\0\0')
        rows.append(row)
    return rows


def write_rgba_png(path, rows):
    size_y, size_x = len(rows), len(rows[0])
    raw = b''.join(b'\0' + b''.join(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size_x, size_y, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def write_icon_svg(path):
    def num(v):
        return ('%.2f' % v).rstrip('0').rstrip('.')

    def paint(fill, stroke):
        out = 'fill="%s"' % (PALETTE[fill] if fill else 'none')
        if stroke:
            out += ' stroke="%s" stroke-width="%s"' % (PALETTE[stroke], num(STROKE))
        return out
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 32 32">',
             '  <title>Tarnwick</title>']
    for kind, g, fill, stroke in icon_shapes():
        if kind == 'rect':
            x0, y0, x1, y1 = g
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" %s/>' % (
                num(x0), num(y0), num(x1 - x0), num(y1 - y0), paint(fill, stroke)))
        elif kind == 'ellipse':
            cx, cy, rx, ry = g
            lines.append('  <ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (
                num(cx), num(cy), num(rx), num(ry), paint(fill, stroke)))
        elif kind == 'arc':
            cx, cy, rx, ry = g  # the lower half, left to right
            lines.append('  <path d="M %s %s A %s %s 0 0 0 %s %s" %s/>' % (
                num(cx - rx), num(cy), num(rx), num(ry), num(cx + rx), num(cy), paint(None, stroke)))
        elif kind == 'line':
            x0, y0, x1, y1 = g
            lines.append('  <line x1="%s" y1="%s" x2="%s" y2="%s" %s/>' % (
                num(x0), num(y0), num(x1), num(y1), paint(None, stroke)))
        else:
            lines.append('  <polygon points="%s" %s/>' % (
                ' '.join('%s,%s' % (num(x), num(y)) for x, y in g), paint(fill, stroke)))
    lines.append('</svg>')
    with open(path, 'w', encoding='ascii') as f:
        f.write('\n'.join(lines) + '\n')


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
    for size in (48, 64, 128):
        write_rgba_png('tarnwick-%d.png' % size, render_icon(size))
    write_icon_svg('tarnwick.svg')
    main_picture().write('main.xpm', 'main_picture')
    about_picture().write('about.xpm', 'about_picture')
    option_picture().write('option.xpm', 'option_picture')
