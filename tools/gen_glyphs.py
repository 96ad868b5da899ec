#!/usr/bin/env python3
"""Copies exactly the glyphs the app draws from the pinned @phosphor-icons/core
package into assets/icons/desktop/<regular|duotone|fill>/<name>.svg."""
import pathlib
import shutil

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
    # Duas, feelings, hadith and saved passages.
    "bookmark-simple", "folder-simple", "cloud-slash", "books", "waves", "bandaids", "stack", "user-sound",
]

STYLES = {"regular": "{}.svg", "duotone": "{}-duotone.svg", "fill": "{}-fill.svg"}


def main():
    for style, pattern in STYLES.items():
        folder = TARGET / style
        if folder.exists():
            shutil.rmtree(folder)
        folder.mkdir(parents=True)
        for name in NAMES:
            shutil.copyfile(SOURCE / style / pattern.format(name), folder / f"{name}.svg")


if __name__ == "__main__":
    main()
