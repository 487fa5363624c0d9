#!/usr/bin/env python3
"""Writes the built-in stamp, an accent mark: an orange disc with a white exclamation mark,
64 × 64 points, as a one-page PDF with uncompressed content.
Usage: make-default-stamp.py <output file>
"""
import sys

K = 0.5522847498  # Bezier handle length of a quarter circle, relative to its radius


def circle(cx, cy, r):
    k = K * r
    return [
        f"{cx + r:g} {cy:g} m",
        f"{cx + r:g} {cy + k:g} {cx + k:g} {cy + r:g} {cx:g} {cy + r:g} c",
        f"{cx - k:g} {cy + r:g} {cx - r:g} {cy + k:g} {cx - r:g} {cy:g} c",
        f"{cx - r:g} {cy - k:g} {cx - k:g} {cy - r:g} {cx:g} {cy - r:g} c",
        f"{cx + k:g} {cy - r:g} {cx + r:g} {cy - k:g} {cx + r:g} {cy:g} c",
        "h",
    ]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    content = "\n".join(
        ["q", "0.96 0.45 0.1 rg"] + circle(32, 32, 30) + ["f",
         "1 1 1 rg", "28 24 m", "36 24 l", "38 54 l", "26 54 l", "h", "f"]
        + circle(32, 14, 5) + ["f", "Q"]) + "\n"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Resources << >> /Contents 4 0 R >>",
        f"<< /Length {len(content)} >>\nstream\n{content}endstream",
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n"
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
    with open(sys.argv[1], "wb") as f:
        f.write(out.encode("ascii"))


if __name__ == "__main__":
    main()
