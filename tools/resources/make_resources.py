#!/usr/bin/env python3
"""Draws the programs' icons and synthesises the shutter sound.

    make_resources.py <output folder>

Writes frameloft.ico (main program, installer, uninstaller), video.ico (video
launcher), settings.ico (settings program), each with PNG images of 16, 32,
48, 64, 128 and 256 pixels, and shutter.wav with shutter_sound.inc (its bytes
as a C initializer list). Only the standard library is used, and the output
is the same on every run.
"""

import math
import os
import struct
import sys
import zlib

ICON_SIZES = (16, 32, 48, 64, 128, 256)


# ---- Shapes as signed distances (negative inside), in units of the icon's side.

def rounded_box(px, py, cx, cy, half_w, half_h, radius):
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def box(px, py, left, top, right, bottom):
    return rounded_box(px, py, (left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2, 0.0)


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def convex_polygon(px, py, points):
    """Distance-like value: the largest signed distance to the edges (points clockwise on screen)."""
    d = -1e9
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        d = max(d, ((px - ax) * ey - (py - ay) * ex) / length)
    return d


def corner_brackets(px, py, left, top, right, bottom, arm, thickness):
    """The four corners of a selection frame."""
    d = 1e9
    for x0, x1 in ((left, left + arm), (right - arm, right)):
        for y0, y1 in ((top, top + thickness), (bottom - thickness, bottom)):
            d = min(d, box(px, py, x0, y0, x1, y1))
    for x0, x1 in ((left, left + thickness), (right - thickness, right)):
        for y0, y1 in ((top, top + arm), (bottom - arm, bottom)):
            d = min(d, box(px, py, x0, y0, x1, y1))
    return d


def gear(px, py, cx, cy, outer, inner, hole, teeth):
    angle = math.atan2(py - cy, px - cx)
    r = math.hypot(px - cx, py - cy)
    # A tooth covers a little under half of each period, with soft flanks.
    phase = (angle * teeth / (2 * math.pi)) % 1.0
    tooth = 1.0 if abs(phase - 0.5) < 0.22 else 0.0
    rim = inner + (outer - inner) * tooth
    return max(r - rim, hole - r)


# ---- Pictures: each returns the RGBA colour at a point of the unit square.

def blend(under, over, coverage):
    a = over[3] * coverage
    out_a = a + under[3] * (1 - a)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = [(over[i] * a + under[i] * under[3] * (1 - a)) / out_a for i in range(3)]
    return (mix[0], mix[1], mix[2], out_a)


def coverage(distance, pixel):
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def tile(px, py, pixel, top_colour, bottom_colour):
    d = rounded_box(px, py, 0.5, 0.5, 0.47, 0.47, 0.2)
    t = py
    colour = tuple(top_colour[i] * (1 - t) + bottom_colour[i] * t for i in range(3)) + (1.0,)
    return blend((0.0, 0.0, 0.0, 0.0), colour, coverage(d, pixel))


WHITE = (1.0, 1.0, 1.0, 1.0)


def frameloft_picture(px, py, pixel):
    c = tile(px, py, pixel, (0.16, 0.55, 0.95), (0.08, 0.30, 0.70))
    thickness = max(0.075, 1.5 * pixel)
    c = blend(c, WHITE, coverage(corner_brackets(px, py, 0.22, 0.22, 0.78, 0.78, 0.2, thickness), pixel))
    return blend(c, WHITE, coverage(circle(px, py, 0.5, 0.5, 0.11), pixel))


def video_picture(px, py, pixel):
    c = tile(px, py, pixel, (0.96, 0.36, 0.33), (0.74, 0.13, 0.18))
    thickness = max(0.075, 1.5 * pixel)
    c = blend(c, WHITE, coverage(corner_brackets(px, py, 0.22, 0.22, 0.78, 0.78, 0.2, thickness), pixel))
    triangle = [(0.42, 0.36), (0.64, 0.5), (0.42, 0.64)]
    return blend(c, WHITE, coverage(convex_polygon(px, py, triangle), pixel))


def settings_picture(px, py, pixel):
    c = tile(px, py, pixel, (0.50, 0.56, 0.64), (0.27, 0.31, 0.38))
    hole = max(0.1, 2 * pixel)
    return blend(c, WHITE, coverage(gear(px, py, 0.5, 0.5, 0.33, 0.25, hole, 8), pixel))


PICTURES = {
    "frameloft": frameloft_picture,
    "video": video_picture,
    "settings": settings_picture,
}


# ---- PNG, ICO and WAV writing.

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def render_png(picture, size):
    pixel = 1.0 / size
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter type None
        for x in range(size):
            r, g, b, a = picture((x + 0.5) * pixel, (y + 0.5) * pixel, pixel)
            rows += bytes(round(v * 255) for v in (r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + png_chunk(b"IEND", b""))


def icon_file(picture):
    images = [(size, render_png(picture, size)) for size in ICON_SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size if size < 256 else 0  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


SAMPLE_RATE = 44100
SAMPLE_COUNT = 6174  # 0.14 s


def shutter_samples():
    """Two damped clicks of filtered noise, like a leaf shutter opening and closing."""
    state = 0x2468ACE1
    samples = []
    low = 0.0
    for n in range(SAMPLE_COUNT):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        noise = state / 0x3FFFFFFF - 1.0
        low += 0.35 * (noise - low)
        t = n / SAMPLE_RATE
        envelope = 0.0
        for start, strength, decay in ((0.0, 1.0, 0.012), (0.075, 0.8, 0.016)):
            if t >= start:
                envelope += strength * math.exp(-(t - start) / decay)
        tail = 1.0 - n / SAMPLE_COUNT  # ends in silence
        value = (noise - low) * envelope * tail * 0.7
        samples.append(max(-32767, min(32767, round(value * 32767))))
    return samples


def wav_file(samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def c_initializer(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append(", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    return "\n".join(lines) + "\n"


def write(path, data):
    # Replaced only when changed, so the build redoes nothing after a rerun.
    mode = "b" if isinstance(data, bytes) else ""
    if os.path.exists(path):
        with open(path, "r" + mode) as f:
            if f.read() == data:
                return
    with open(path, "w" + mode) as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_resources.py <output folder>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, picture in PICTURES.items():
        write(os.path.join(out, name + ".ico"), icon_file(picture))
    wav = wav_file(shutter_samples())
    assert len(wav) == 12392
    write(os.path.join(out, "shutter.wav"), wav)
    write(os.path.join(out, "shutter_sound.inc"), c_initializer(wav))


if __name__ == "__main__":
    main()
