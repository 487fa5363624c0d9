#!/usr/bin/env python3
"""Writes the built-in stamp, an accent mark: an orange disc with a white exclamation mark,
64 × 64 points, as a one-page PDF with uncompressed content; with --library, the whole
built-in stamp library into a folder (that stamp, categories of PDF stamps with search terms,
a few PNGs, and a category with "en" and "de" language folders).
Usage: make-default-stamp.py <output file>
       make-default-stamp.py --library <Stamps.localized folder>
"""
import os
import struct
import sys
import zlib

from pdfpaths import circle, one_page_pdf


def accent():
    content = "\n".join(
        ["q", "0.96 0.45 0.1 rg"] + circle(32, 32, 30) + ["f",
         "1 1 1 rg", "28 24 m", "36 24 l", "38 54 l", "26 54 l", "h", "f"]
        + circle(32, 14, 5) + ["f", "Q"]) + "\n"
    return one_page_pdf(64, 64, content)


def polygon(points):
    ops = [f"{points[0][0]:g} {points[0][1]:g} m"]
    ops += [f"{x:g} {y:g} l" for x, y in points[1:]]
    return ops + ["h"]


def shape_pdf(colour, points, keywords, disc=None):
    ops = ["q", f"{colour} rg"]
    if disc:
        ops += circle(*disc) + ["f"]
        ops += ["1 1 1 rg"]
    ops += polygon(points) + ["f", "Q"]
    return one_page_pdf(64, 64, "\n".join(ops) + "\n", keywords)


def png(width, height, pixel):
    """An RGBA PNG whose pixels come from pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def ring(colour):
    def pixel(x, y):
        d = ((x - 23.5) ** 2 + (y - 23.5) ** 2) ** 0.5
        return (*colour, 255) if 14 <= d <= 22 else (0, 0, 0, 0)
    return pixel


def library(root):
    files = {
        "18_Accents.pdf": accent(),
        "Arrows.localized/01_Arrow Right.pdf": shape_pdf(
            "0.85 0.1 0.1", [(6, 24), (38, 24), (38, 10), (60, 32), (38, 54), (38, 40), (6, 40)],
            "arrow, right, pointer"),
        "Arrows.localized/02_Arrow Up.pdf": shape_pdf(
            "0.1 0.45 0.85", [(24, 6), (40, 6), (40, 38), (54, 38), (32, 60), (10, 38), (24, 38)],
            "arrow, up"),
        "Arrows.localized/03_Ring.png": png(48, 48, ring((230, 120, 20))),
        "Symbols.localized/01_Check.pdf": shape_pdf(
            "0.1 0.6 0.2", [(14, 34), (26, 22), (50, 46), (44, 52), (26, 34), (20, 40)],
            "check, done, yes", disc=(32, 32, 30)),
        "Symbols.localized/02_Cross.pdf": shape_pdf(
            "0.8 0.1 0.1", [(18, 22), (22, 18), (32, 28), (42, 18), (46, 22), (36, 32), (46, 42),
                            (42, 46), (32, 36), (22, 46), (18, 42), (28, 32)],
            "cross, no, wrong; delete", disc=(32, 32, 30)),
        "Symbols.localized/03_Dot.png": png(32, 32, lambda x, y: (40, 90, 200, 255)
                                             if (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 144 else (0, 0, 0, 0)),
        "Labels.localized/en.stamps/01_Step.pdf": shape_pdf(
            "0.2 0.2 0.2", [(20, 16), (44, 16), (44, 48), (20, 48)], "step, label", disc=(32, 32, 30)),
        "Labels.localized/de.stamps/01_Schritt.pdf": shape_pdf(
            "0.2 0.2 0.2", [(20, 16), (44, 16), (44, 48), (20, 48)], "schritt, label", disc=(32, 32, 30)),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--library":
        library(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(accent())


if __name__ == "__main__":
    main()
