"""Pieces the PDF-writing scripts here share: path operators for shapes, and a one-page PDF
with an uncompressed content stream, one operator per line.
"""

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


def one_page_pdf(width, height, content, keywords=None):
    """The bytes of a PDF whose single page of width × height points draws `content`; with
    `keywords`, a document information dictionary carries them as /Keywords."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
        "/Resources << >> /Contents 4 0 R >>",
        f"<< /Length {len(content)} >>\nstream\n{content}endstream",
    ]
    if keywords is not None:
        objects.append(f"<< /Keywords ({keywords}) >>")
    out = "%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n"
    out += "".join(f"{o:010d} 00000 n \n" for o in offsets)
    info = " /Info 5 0 R" if keywords is not None else ""
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R{info} >>\nstartxref\n{xref}\n%%EOF\n"
    return out.encode("ascii")
