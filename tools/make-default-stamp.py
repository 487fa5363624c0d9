#!/usr/bin/env python3
"""Writes the built-in stamp, an accent mark: an orange disc with a white exclamation mark,
64 × 64 points, as a one-page PDF with uncompressed content.
Usage: make-default-stamp.py <output file>
"""
import sys

from pdfpaths import circle, one_page_pdf


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    content = "\n".join(
        ["q", "0.96 0.45 0.1 rg"] + circle(32, 32, 30) + ["f",
         "1 1 1 rg", "28 24 m", "36 24 l", "38 54 l", "26 54 l", "h", "f"]
        + circle(32, 14, 5) + ["f", "Q"]) + "\n"
    with open(sys.argv[1], "wb") as f:
        f.write(one_page_pdf(64, 64, content))


if __name__ == "__main__":
    main()
