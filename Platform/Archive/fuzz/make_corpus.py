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
