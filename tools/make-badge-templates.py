#!/usr/bin/env python3
"""Writes the step-badge templates: one-colour PDFs with uncompressed content, one
operator per line, so that the recolouring can rewrite the " rg" lines as text.

Qt's PDF writer compresses its streams, which is why the templates are written here.
Usage: make-badge-templates.py <output folder>
"""
import os
import sys

from pdfpaths import K, circle, one_page_pdf


def rounded_square(x, y, w, h, r):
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


def templates():
    # The circle with a pointer keeps its text in the left three quarters: 40 of 53 points.
    return {
        "StepTool_Circle": (40, 40, circle(20, 20, 19)),
        "StepTool_CirclePointer": (
            53, 40, circle(20, 20, 19) + ["34 32 m", "52 20 l", "34 8 l", "h"]),
        "StepTool_PointySquare": (
            40, 40, ["20 1 m", "39 20 l", "20 39 l", "1 20 l", "h"]),
        "StepTool_Square": (40, 40, rounded_square(1, 1, 38, 38, 6)),
    }


def pdf(width, height, path):
    content = "\n".join(["q", "0 0 0 rg"] + path + ["f", "Q"]) + "\n"
    return one_page_pdf(width, height, content)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (w, h, path) in templates().items():
        with open(os.path.join(sys.argv[1], name + ".pdf"), "wb") as f:
            f.write(pdf(w, h, path))


if __name__ == "__main__":
    main()
