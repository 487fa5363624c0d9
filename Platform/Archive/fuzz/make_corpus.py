#!/usr/bin/env python3
"""Writes the seed corpus of the archive fuzzer: small keyed archives of every value class
in the published form. Run from this folder: python3 make_corpus.py"""
import os
import plistlib

UID = plistlib.UID


def cls(name, *bases):
    return {"$classname": name, "$classes": [name, *bases, "NSObject"]}


def archive(objects):
    return plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                           "$top": {"root": UID(1)}, "$objects": ["$null", *objects]},
                          fmt=plistlib.FMT_BINARY)


seeds = {
    "string": ["hello"],
    "number": [42],
    "real": [2.3],
    "data": [b"\x00\x01"],
    "array": [{"$class": UID(2), "NS.objects": [UID(3), UID(3)]}, cls("NSArray"), "x"],
    "dictionary-of-arrays": [
        {"$class": UID(6), "NS.keys": [UID(2), UID(3)], "NS.objects": [UID(4), UID(4)]},
        "graphics", "flatGraphics", {"$class": UID(5), "NS.objects": [UID(7)]},
        cls("NSMutableArray", "NSArray"), cls("NSMutableDictionary", "NSDictionary"), 1.5],
    "colour-rgb": [{"$class": UID(2), "NSColorSpace": 1, "NSRGB": b"0.2 0.4 0.6 0.5\x00"},
                   cls("NSColor")],
    "colour-white": [{"$class": UID(2), "NSColorSpace": 3, "NSWhite": b"0 1\x00"}, cls("NSColor")],
    "colour-catalog": [{"$class": UID(2), "NSColorSpace": 6, "NSCatalogName": UID(3),
                        "NSColorName": UID(4), "NSColor": UID(5)}, cls("NSColor"), "System",
                       "labelColor", {"$class": UID(2), "NSColorSpace": 4, "NSWhite": b"0\x00"}],
    "shadow": [{"$class": UID(2), "NSShadowHoriz": 3.0, "NSShadowVert": -4.0,
                "NSShadowBlurRadius": 5.0, "NSShadowColor": UID(3)}, cls("NSShadow"),
               {"$class": UID(4), "NSColorSpace": 3, "NSWhite": b"0 0.33\x00"}, cls("NSColor")],
    "date": [{"$class": UID(2), "NS.time": 86400.5}, cls("NSDate")],
    "null": [{"$class": UID(2)}, cls("NSNull")],
    "uuid": [{"$class": UID(2), "NS.uuidbytes": bytes(range(16))}, cls("NSUUID")],
    "value-point": [{"$class": UID(2), "NS.special": 1, "NS.pointval": UID(3)}, cls("NSValue"),
                    "{1, 2}"],
    "font": [{"$class": UID(2), "NSName": UID(3), "NSSize": 14.0}, cls("NSFont"), "Helvetica"],
    "paragraph": [{"$class": UID(2), "NSAlignment": 2, "NSLineSpacing": 1.0},
                  cls("NSMutableParagraphStyle", "NSParagraphStyle")],
    "attributed": [{"$class": UID(2), "NSString": UID(3), "NSAttributes": UID(4),
                    "NSAttributeInfo": b"\x02\x00\x01\x01"}, cls("NSAttributedString"), "abc",
                   {"$class": UID(5), "NS.objects": [UID(6), UID(6)]}, cls("NSArray"),
                   {"$class": UID(7), "NS.keys": [], "NS.objects": []}, cls("NSDictionary")],
    "path": [{"$class": UID(2), "NSSegments": bytes(17) + b"\x01" + bytes(16),
              "NSLineWidth": 2.0, "NSDashPattern": UID(3)}, cls("NSBezierPath"),
             {"$class": UID(4), "NS.objects": [UID(5)]}, cls("NSArray"), 3.0],
    "back-reference": [{"$class": UID(2), "NS.objects": [UID(1)]}, cls("NSArray")],
    "uid-past-end": [{"$class": UID(2), "NS.objects": [UID(40)]}, cls("NSArray")],
    "unknown-class": [{"$class": UID(2), "key": 1}, cls("Mystery")],
}

here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(here, "corpus"), exist_ok=True)
for name, objects in seeds.items():
    with open(os.path.join(here, "corpus", name + ".bplist"), "wb") as f:
        f.write(archive(objects))


# The XML form, which goes through a depth check and libplist instead; XML keeps each
# reference as a dictionary with the single key "CF$UID".
def xml_refs(value):
    if isinstance(value, UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: xml_refs(v) for k, v in value.items()}
    if isinstance(value, list):
        return [xml_refs(v) for v in value]
    return value


with open(os.path.join(here, "corpus", "dictionary-of-arrays.xml"), "wb") as f:
    f.write(plistlib.dumps(xml_refs({"$archiver": "NSKeyedArchiver", "$version": 100000,
                                     "$top": {"root": UID(1)},
                                     "$objects": ["$null", *seeds["dictionary-of-arrays"]]})))


# Bitmaps in the uncompressed TIFF layout capture archives are written in (little-endian, one
# strip, the resolution out of line), which the unarchiver reads without the general decoder.
def capture_tiff(width, height, samples, extra=None):
    import struct
    rows = bytes((x * 7 + y * 13 + s * 29) & 0xff for y in range(height)
                 for x in range(width) for s in range(samples))
    data_end = 8 + len(rows)
    directory = (data_end + 1) & ~1
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, samples, None),
               (259, 3, 1, 1), (262, 3, 1, 2), (273, 4, 1, 8), (274, 3, 1, 1),
               (277, 3, 1, samples), (278, 3, 1, height), (279, 4, 1, len(rows)),
               (282, 5, 1, None), (283, 5, 1, None), (284, 3, 1, 1), (296, 3, 1, 2)]
    if extra is not None:
        entries.append((338, 3, 1, extra))
    at = directory + 2 + 12 * len(entries) + 4
    out_of_line = {}
    for tag in (282, 283, 258):
        at = (at + 1) & ~1
        out_of_line[tag] = at
        at += 8 if tag != 258 else 2 * samples
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag in out_of_line:
            ifd += struct.pack("<HHII", tag, kind, count, out_of_line[tag])
        elif kind == 3:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += struct.pack("<I", 0)
    tail = ifd
    for tag in (282, 283, 258):
        while directory + len(tail) < out_of_line[tag]:
            tail += b"\0"
        tail += struct.pack("<II", 72, 1) if tag != 258 else struct.pack("<" + "H" * samples, *[8] * samples)
    return b"II*\0" + struct.pack("<I", directory) + rows + b"\0" * (directory - data_end) + tail


for name, tiff in {"bitmap-capture-rgb": capture_tiff(3, 2, 3),
                   "bitmap-capture-premultiplied": capture_tiff(2, 2, 4, 1)}.items():
    with open(os.path.join(here, "corpus", name + ".bplist"), "wb") as f:
        f.write(archive([{"$class": UID(2), "NSTIFFRepresentation": tiff},
                         cls("NSBitmapImageRep", "NSImageRep")]))
