#!/usr/bin/env python3
"""Draws the loader window's tool bar and decoration pictures as PNG files.

Run it from this folder after changing a picture; the PNG files are kept in
the repository so that the build needs no Python.
"""
import struct
import zlib


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)
DARK = (40, 40, 40, 255)
RED = (200, 30, 30, 255)
GREEN = (20, 160, 40, 255)
S = 20  # tool bar picture size


def plus(x, y):
    return GREEN if (8 <= x <= 11 and 3 <= y <= 16) or (3 <= x <= 16 and 8 <= y <= 11) else CLEAR


def minus(x, y):
    return RED if 3 <= x <= 16 and 8 <= y <= 11 else CLEAR


def bars(x, y):
    return DARK if 3 <= x <= 16 and (5 <= y <= 7 or 12 <= y <= 14) else CLEAR


def play(x, y):
    # A triangle pointing right: its half height shrinks towards the tip.
    if not 4 <= x <= 16:
        return CLEAR
    half = (16 - x) * 7 / 12
    return GREEN if abs(y - 9.5) <= half else CLEAR


def stop(x, y):
    return GREEN if 4 <= x <= 15 and 4 <= y <= 15 else CLEAR


def ok(x, y):
    # A tick: a short stroke down to (7, 14), then a long one up to (16, 4).
    on_short = 3 <= x <= 7 and abs((y - 10) - (x - 3)) <= 1.5
    on_long = 7 <= x <= 16 and abs((y - 14) + (x - 7) * 10 / 9) <= 1.5
    return GREEN if on_short or on_long else CLEAR


def device(x, y):
    # The hand-held imitator: a dark rounded body, a green screen, a speaker
    # grille and three keys, on a transparent ground.
    w, h = 129, 161
    bx0, by0, bx1, by1, r = 22, 4, 106, 156, 14
    cx = min(max(x, bx0 + r), bx1 - r)
    cy = min(max(y, by0 + r), by1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r or not (bx0 <= x <= bx1 and by0 <= y <= by1):
        return CLEAR
    if 34 <= x <= 94 and 16 <= y <= 62:
        if 38 <= x <= 90 and 20 <= y <= 58 and (y - 20) % 9 in (2, 3, 4) and x <= 90 - (y % 3) * 9:
            return (180, 255, 0, 255)
        return (0, 96, 0, 255)
    for kx in (44, 64, 84):
        if (x - kx) ** 2 + (y - 80) ** 2 <= 36:
            return (220, 220, 220, 255)
    if 40 <= x <= 88 and 100 <= y <= 142 and x % 6 in (0, 1) and y % 6 in (0, 1):
        return (20, 20, 20, 255)
    shade = 70 + (x - bx0) // 6
    return (shade, shade, shade + 10, 255)


if __name__ == "__main__":
    for name, draw in (("add", plus), ("remove", minus), ("clear", bars), ("play", play),
                       ("stop", stop), ("ok", ok)):
        png(name + ".png", S, S, draw)
    png("device.png", 129, 161, device)
