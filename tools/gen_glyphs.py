#!/usr/bin/env python3
"""Copies exactly the glyphs the app draws from the pinned @phosphor-icons/core
package into assets/icons/desktop/<regular|duotone|fill>/<name>.svg, and renders
the few glyphs the app shows as images into assets/icons/<name>.png."""
import math
import pathlib
import re
import shutil
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "tools" / "node_modules" / "@phosphor-icons" / "core" / "assets"
TARGET = ROOT / "assets" / "icons" / "desktop"

NAMES = [
    "alarm", "apple-logo", "arrow-clockwise", "arrow-square-out", "bell", "calendar-dots",
    "caret-left", "caret-right", "check", "check-circle", "circle", "clock", "compass",
    "crosshair-simple", "hand-heart", "heart", "list-checks", "magnifying-glass", "map-pin",
    "minus", "moon", "moon-stars", "plus", "plus-minus", "rocket-launch", "sliders-horizontal",
    "sparkle", "speaker-high", "sun", "sun-horizon", "text-align-left", "user-circle",
    "warning-circle", "x",
    # The phone-style blocks: back and forward arrows, the badge star.
    "arrow-left", "arrow-right", "star",
    # Accounts: sign-in buttons, the account and gender screens.
    "google-logo", "pencil-simple", "sign-out", "trash", "lock", "lock-open", "shield-check",
    "seal-check", "user", "pause", "gender-male", "gender-female", "calendar",
    # Widget catalogue and configuration screens.
    "chart-donut", "rows", "squares-four", "layout", "book-open", "book-open-text", "device-mobile",
    "grid-four", "palette", "paint-bucket", "eye", "eye-slash", "highlighter-circle", "text-aa", "timer",
    "hourglass", "drop", "circle-half", "frame-corners", "list", "list-bullets", "columns", "radio-button",
    "hand-tap",
    # Buddy, family and community: contact buttons, cards, invites, requests and threads.
    "phone", "chat-circle", "handshake", "qr-code", "link-break", "users-three", "share-network",
    "copy", "lightbulb", "wifi-slash", "arrow-up", "dots-three-vertical", "paper-plane-right",
    "chat-teardrop", "user-plus",
    # Qibla, iqamah, travel and nearby masjids.
    "mosque", "navigation-arrow", "info", "bell-ringing", "clock-countdown", "gps-fix",
    "gps-slash", "wheelchair", "house", "gear", "caret-up", "arrows-clockwise", "arrow-bend-up-right",
    "map-trifold",
    # Journey: rest periods, streak settings, the dashboard and achievements.
    "snowflake", "leaf", "hand-pointing", "prohibit", "flame", "trophy", "lock-key", "warning",
    "calendar-check", "medal", "book-bookmark", "books", "hands-praying",
    # Tasbih: the haptic chip.
    "vibrate",
    # Duas, feelings, hadith and saved passages.
    "bookmark-simple", "folder-simple", "cloud-slash", "waves", "bandaids", "stack", "user-sound",
    # Phone settings, Explore, appearance, support and about pages.
    "chats", "airplane-takeoff", "sign-in", "shield", "dots-six-vertical", "faders", "flower-lotus", "panorama",
    "text-t", "code", "envelope-simple", "globe", "storefront", "hard-drives", "infinity", "caret-down", "quotes",
    "linkedin-logo",
    # Verse reader and full player: goal flag, reciters, speed, seeks, closing arrow.
    "flag", "microphone", "gauge", "clock-counter-clockwise", "clock-clockwise", "play",
    # Quran study: stopping an ayah or a tajweed example that plays.
    "stop",
]

# Images drawn as pictures rather than tinted glyphs: file -> (fill glyph, top colour, bottom colour).
PNG_ICONS = {
    "streak.png": ("flame", (0xFF, 0x6B, 0x35), (0xFF, 0xC1, 0x45)),
    # Tinted by the app; the colour only has to be opaque.
    "dhikr.png": ("hands-praying", (0, 0, 0), (0, 0, 0)),
    # The home's quick actions, tinted by the app like the dhikr image.
    "qibla.png": ("compass", (0, 0, 0), (0, 0, 0)),
    "emotion.png": ("smiley", (0, 0, 0), (0, 0, 0)),
    "dua.png": ("book-open", (0, 0, 0), (0, 0, 0)),
    "explore.png": ("squares-four", (0, 0, 0), (0, 0, 0)),
}
PNG_SIZE = 96
SUPERSAMPLE = 4

STYLES = {"regular": "{}.svg", "duotone": "{}-duotone.svg", "fill": "{}-fill.svg"}

# The Quran screens' eleven line icons, under the names those screens use.
QURAN_TARGET = ROOT / "assets" / "icons" / "quran"
QURAN_ICONS = {
    "back": "arrow-left", "book": "book-open", "bookmark": "bookmark-simple", "check": "check",
    "headphones": "headphones", "leaf": "leaf", "more": "dots-three", "next": "caret-right",
    "play": "play", "repeat": "repeat", "settings": "gear-six",
}


def _path_tokens(d):
    return re.findall(r"[MmLlHhVvCcSsQqTtAaZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?", d)


def _arc_points(p0, rx, ry, phi, large, sweep, p1, steps=24):
    # Endpoint to centre form (SVG 1.1, appendix F.6.5).
    x1, y1 = p0
    x2, y2 = p1
    if rx == 0 or ry == 0:
        return [p1]
    cos_phi, sin_phi = math.cos(math.radians(phi)), math.sin(math.radians(phi))
    dx, dy = (x1 - x2) / 2, (y1 - y2) / 2
    xp, yp = cos_phi * dx + sin_phi * dy, -sin_phi * dx + cos_phi * dy
    rx, ry = abs(rx), abs(ry)
    scale = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry)
    if scale > 1:
        rx, ry = rx * math.sqrt(scale), ry * math.sqrt(scale)
    num = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp
    den = rx * rx * yp * yp + ry * ry * xp * xp
    coef = math.sqrt(max(0.0, num / den)) if den else 0.0
    if large == sweep:
        coef = -coef
    cxp, cyp = coef * rx * yp / ry, -coef * ry * xp / rx
    cx = cos_phi * cxp - sin_phi * cyp + (x1 + x2) / 2
    cy = sin_phi * cxp + cos_phi * cyp + (y1 + y2) / 2

    def angle(ux, uy, vx, vy):
        a = math.atan2(ux * vy - uy * vx, ux * vx + uy * vy)
        return a

    start = angle(1, 0, (xp - cxp) / rx, (yp - cyp) / ry)
    delta = angle((xp - cxp) / rx, (yp - cyp) / ry, (-xp - cxp) / rx, (-yp - cyp) / ry)
    if not sweep and delta > 0:
        delta -= 2 * math.pi
    elif sweep and delta < 0:
        delta += 2 * math.pi
    points = []
    for i in range(1, steps + 1):
        t = start + delta * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        points.append((cos_phi * x - sin_phi * y + cx, sin_phi * x + cos_phi * y + cy))
    return points


def _polygons(d):
    """Flattens an SVG path into closed polygons."""
    tokens = _path_tokens(d)
    polygons, current = [], []
    x = y = sx = sy = 0.0
    last_control = None
    command = None
    i = 0

    def number():
        nonlocal i
        value = float(tokens[i])
        i += 1
        return value

    while i < len(tokens):
        if re.match(r"[A-Za-z]", tokens[i]):
            command = tokens[i]
            i += 1
        relative = command.islower()
        c = command.upper()
        ox, oy = (x, y) if relative else (0.0, 0.0)
        if c == "Z":
            if current:
                polygons.append(current)
            current = []
            x, y = sx, sy
            last_control = None
            continue
        if c == "M":
            if current:
                polygons.append(current)
            x, y = number() + ox, number() + oy
            sx, sy = x, y
            current = [(x, y)]
            command = "l" if relative else "L"
            last_control = None
        elif c == "L":
            x, y = number() + ox, number() + oy
            current.append((x, y))
            last_control = None
        elif c == "H":
            x = number() + ox
            current.append((x, y))
            last_control = None
        elif c == "V":
            y = number() + oy
            current.append((x, y))
            last_control = None
        elif c in "CS":
            if c == "C":
                c1 = (number() + ox, number() + oy)
            else:
                c1 = (2 * x - last_control[0], 2 * y - last_control[1]) if last_control else (x, y)
            c2 = (number() + ox, number() + oy)
            end = (number() + ox, number() + oy)
            for k in range(1, 17):
                t = k / 16
                mt = 1 - t
                current.append((
                    mt ** 3 * x + 3 * mt * mt * t * c1[0] + 3 * mt * t * t * c2[0] + t ** 3 * end[0],
                    mt ** 3 * y + 3 * mt * mt * t * c1[1] + 3 * mt * t * t * c2[1] + t ** 3 * end[1]))
            last_control = c2
            x, y = end
        elif c == "Q":
            c1 = (number() + ox, number() + oy)
            end = (number() + ox, number() + oy)
            for k in range(1, 17):
                t = k / 16
                mt = 1 - t
                current.append((mt * mt * x + 2 * mt * t * c1[0] + t * t * end[0],
                                mt * mt * y + 2 * mt * t * c1[1] + t * t * end[1]))
            last_control = None
            x, y = end
        elif c == "A":
            rx, ry, phi = number(), number(), number()
            large, sweep = number() != 0, number() != 0
            end = (number() + ox, number() + oy)
            current.extend(_arc_points((x, y), rx, ry, phi, large, sweep, end))
            x, y = end
            last_control = None
        else:
            raise ValueError(f"path command {command} is not supported")
    if current:
        polygons.append(current)
    return polygons


def _coverage(polygons, size, view=256.0):
    """Anti-aliased coverage (0..1) per pixel, non-zero winding, by supersampling."""
    n = size * SUPERSAMPLE
    factor = n / view
    edges = []
    for polygon in polygons:
        for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
            if y0 != y1:
                edges.append((x0 * factor, y0 * factor, x1 * factor, y1 * factor))
    cover = [[0] * size for _ in range(size)]
    for row in range(n):
        sy = row + 0.5
        crossings = []
        for x0, y0, x1, y1 in edges:
            if (y0 <= sy < y1) or (y1 <= sy < y0):
                crossings.append((x0 + (sy - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
        crossings.sort()
        winding = 0
        for k, (cx, direction) in enumerate(crossings):
            before = winding
            winding += direction
            if before == 0 and winding != 0:
                start = cx
            elif before != 0 and winding == 0:
                for col in range(max(0, math.ceil(start - 0.5)), min(n, math.ceil(cx - 0.5))):
                    cover[row // SUPERSAMPLE][col // SUPERSAMPLE] += 1
    full = SUPERSAMPLE * SUPERSAMPLE
    return [[value / full for value in line] for line in cover]


def _write_png(path, size, pixel):
    raw = bytearray()
    for y in range(size):
        raw.append(0)
        for x in range(size):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                     + chunk(b"IEND", b""))


def render_png_icons():
    for file_name, (glyph, top, bottom) in PNG_ICONS.items():
        svg = (SOURCE / "fill" / f"{glyph}-fill.svg").read_text()
        polygons = []
        for d in re.findall(r'\bd="([^"]+)"', svg):
            polygons.extend(_polygons(d))
        cover = _coverage(polygons, PNG_SIZE)

        def pixel(x, y):
            t = y / (PNG_SIZE - 1)
            colour = [round(a + (b - a) * t) for a, b in zip(top, bottom)]
            return bytes(colour + [round(255 * min(1.0, cover[y][x]))])

        _write_png(TARGET.parent / file_name, PNG_SIZE, pixel)


def main():
    for style, pattern in STYLES.items():
        folder = TARGET / style
        if folder.exists():
            shutil.rmtree(folder)
        folder.mkdir(parents=True)
        for name in NAMES:
            shutil.copyfile(SOURCE / style / pattern.format(name), folder / f"{name}.svg")
    if QURAN_TARGET.exists():
        shutil.rmtree(QURAN_TARGET)
    QURAN_TARGET.mkdir(parents=True)
    for name, source in QURAN_ICONS.items():
        shutil.copyfile(SOURCE / "regular" / f"{source}.svg", QURAN_TARGET / f"{name}.svg")
    render_png_icons()


if __name__ == "__main__":
    main()
