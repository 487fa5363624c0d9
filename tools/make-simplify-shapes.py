#!/usr/bin/env python3
"""Writes the twelve placeholder shapes of the Simplify gallery: one-page PDFs with
uncompressed content, one operator per line. The part drawn in the placeholder's colour sets
its colour on a line tagged "%Color1"; the icon glyphs of the image kinds set theirs on plain
" rg" lines, which the recolouring turns white (grey on a light colour).

Usage: make-simplify-shapes.py <output folder>
"""
import os
import sys

from pdfpaths import K, circle, one_page_pdf


def rect(x, y, w, h):
    return [f"{x:g} {y:g} {w:g} {h:g} re"]


def rounded(x, y, w, h, r):
    k = K * r
    return [
        f"{x + r:g} {y:g} m",
        f"{x + w - r:g} {y:g} l",
        f"{x + w - r + k:g} {y:g} {x + w:g} {y + r - k:g} {x + w:g} {y + r:g} c",
        f"{x + w:g} {y + h - r:g} l",
        f"{x + w:g} {y + h - r + k:g} {x + w - r + k:g} {y + h:g} {x + w - r:g} {y + h:g} c",
        f"{x + r:g} {y + h:g} l",
        f"{x + r - k:g} {y + h:g} {x:g} {y + h - r + k:g} {x:g} {y + h - r:g} c",
        f"{x:g} {y + r:g} l",
        f"{x:g} {y + r - k:g} {x + r - k:g} {y:g} {x + r:g} {y:g} c",
        "h",
    ]


def lines(widths, w=100, h=10, gap=6):
    out = []
    top = len(widths) * (h + gap) - gap
    for i, fraction in enumerate(widths):
        out += rect(0, top - h - i * (h + gap), w * fraction, h)
    return out


def mountain(x, y, w, h):
    """A picture glyph: a sun and two peaks inside the box."""
    return (circle(x + w * 0.72, y + h * 0.72, min(w, h) * 0.09)
            + [f"{x + w * 0.12:g} {y + h * 0.2:g} m", f"{x + w * 0.4:g} {y + h * 0.62:g} l",
               f"{x + w * 0.58:g} {y + h * 0.38:g} l", f"{x + w * 0.68:g} {y + h * 0.5:g} l",
               f"{x + w * 0.88:g} {y + h * 0.2:g} l", "h"])


def play(x, y, w, h):
    s = min(w, h) * 0.32
    cx, cy = x + w / 2, y + h / 2
    return [f"{cx - s * 0.6:g} {cy - s:g} m", f"{cx + s:g} {cy:g} l",
            f"{cx - s * 0.6:g} {cy + s:g} l", "h"]


def person(w, h):
    r = w / 2
    return (circle(r, h * 0.62, w * 0.17)
            + [f"{w * 0.2:g} {h * 0.18:g} m",
               f"{w * 0.2:g} {h * 0.36:g} {w * 0.34:g} {h * 0.42:g} {r:g} {h * 0.42:g} c",
               f"{w * 0.66:g} {h * 0.42:g} {w * 0.8:g} {h * 0.36:g} {w * 0.8:g} {h * 0.18:g} c",
               "h"])


def shapes():
    """name: (width, height, colour path, glyph path or None)."""
    return {
        "01-SUI_Rectangle": (100, 100, rect(0, 0, 100, 100), None),
        "02-SUI_Circle": (100, 100, circle(50, 50, 50), None),
        "03-SUI_RoundedRect": (100, 100, rounded(0, 0, 100, 100, 16), None),
        "04-SUI_VariableText": (100, 74, lines([1, 0.75, 0.85, 1, 0.6]), None),
        "05-SUI_JustifiedText": (100, 74, lines([1, 1, 1, 1, 0.75]), None),
        "06-SUI_AllJustifiedText": (100, 74, lines([1, 1, 1, 1, 1]), None),
        "07-SUI_Avatar": (100, 100, circle(50, 50, 50), person(100, 100)),
        "08-SUI_ImageSquare": (100, 100, rect(0, 0, 100, 100), mountain(0, 0, 100, 100)),
        "09-SUI_ImageHorizontal": (120, 80, rect(0, 0, 120, 80), mountain(0, 0, 120, 80)),
        "10-SUI_ImageVertical": (80, 120, rect(0, 0, 80, 120), mountain(0, 0, 80, 120)),
        "11-SUI_VideoSquare": (100, 100, rect(0, 0, 100, 100), play(0, 0, 100, 100)),
        "12-SUI_VideoHorizontal": (120, 80, rect(0, 0, 120, 80), play(0, 0, 120, 80)),
    }


def pdf(width, height, shape, glyph):
    content = ["q", "0 0 0 rg %Color1"] + shape + ["f"]
    if glyph:
        content += ["1 1 1 rg"] + glyph + ["f"]
    content += ["Q"]
    return one_page_pdf(width, height, "\n".join(content) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (w, h, shape, glyph) in shapes().items():
        with open(os.path.join(sys.argv[1], name + ".pdf"), "wb") as f:
            f.write(pdf(w, h, shape, glyph))


if __name__ == "__main__":
    main()
