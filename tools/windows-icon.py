#!/usr/bin/python3
"""Writes korvel.exe's icon (packaging/windows/korvel.ico) from the package's
icon, packaging/korvel.png, at every size Windows shows, 16 to 256 pixels.

    tools/windows-icon.py [ICON]

The same bytes come out on every run. Sizes that are whole multiples of the
64-pixel picture keep its pixels sharp (nearest neighbour); the others are
resampled smoothly.
"""
import sys

from PIL import Image

SOURCE = "packaging/korvel.png"
ICON = "packaging/windows/korvel.ico"
SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]


def scaled(picture, size):
    if size % picture.width == 0:
        return picture.resize((size, size), Image.Resampling.NEAREST)
    return picture.resize((size, size), Image.Resampling.LANCZOS)


def main():
    icon = sys.argv[1] if len(sys.argv) > 1 else ICON
    with Image.open(SOURCE) as opened:
        picture = opened.convert("RGBA")
    frames = [scaled(picture, size) for size in SIZES]
    frames[-1].save(icon, format="ICO", sizes=[(s, s) for s in SIZES], append_images=frames[:-1])


if __name__ == "__main__":
    main()
