#!/usr/bin/env python3
"""Reads a keyed archive written by the codec with plistlib and checks it field by field."""
import plistlib
import sys


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def expect(actual, wanted, what):
    if actual != wanted:
        fail(f"{what}: {actual!r} != {wanted!r}")


def resolve(objects, ref, what):
    if not isinstance(ref, plistlib.UID):
        fail(f"{what} is not a UID: {ref!r}")
    if ref.data >= len(objects):
        fail(f"{what} points past $objects")
    return objects[ref.data]


def class_of(objects, obj, what):
    cls = resolve(objects, obj["$class"], f"$class of {what}")
    return cls["$classname"], cls["$classes"]


def dictionary(objects, obj, what):
    keys = [resolve(objects, k, f"{what} key") for k in obj["NS.keys"]]
    values = [resolve(objects, v, f"{what} value") for v in obj["NS.objects"]]
    expect(len(keys), len(values), f"{what} counts")
    return dict(zip(keys, values))


with open(sys.argv[1], "rb") as f:
    raw = f.read()
expect(raw[:8], b"bplist00", "magic")
archive = plistlib.loads(raw)
expect(sorted(archive), ["$archiver", "$objects", "$top", "$version"], "top keys")
expect(archive["$archiver"], "NSKeyedArchiver", "$archiver")
expect(archive["$version"], 100000, "$version")
objects = archive["$objects"]
expect(objects[0], "$null", "$objects[0]")
expect(list(archive["$top"]), ["root"], "$top keys")
root = resolve(objects, archive["$top"]["root"], "root")
expect(class_of(objects, root, "root"),
       ("NSMutableDictionary", ["NSMutableDictionary", "NSDictionary", "NSObject"]), "root class")
fields = dictionary(objects, root, "root")

expect(fields["version"], 2.3, "version")
expect(fields["size"], "{1440, 900}", "size")
expect(fields["shouldAutoZoomToFit"], True, "shouldAutoZoomToFit")
expect(fields["imageRepData"], b"\x89PNG", "imageRepData")

graphics = fields["graphics"]
expect(class_of(objects, graphics, "graphics"),
       ("NSMutableArray", ["NSMutableArray", "NSArray", "NSObject"]), "graphics class")
expect(len(graphics["NS.objects"]), 1, "graphics count")
line = resolve(objects, graphics["NS.objects"][0], "graphic")
expect(class_of(objects, line, "graphic"), ("TestNode", ["TestNode", "TestBase", "NSObject"]),
       "graphic class")
expect(resolve(objects, line["name"], "name"), "line", "graphic name")
expect(line["count"], 3, "graphic count")
expect(line["flag"], False, "graphic flag")
expect(resolve(objects, line["origin"], "origin"), "{0.5, -2}", "graphic origin")
expect(line["blob"], b"", "graphic blob")
children = resolve(objects, line["children"], "children")
expect(class_of(objects, children, "children")[0], "NSArray", "children class")
expect(children["NS.objects"], [], "children")

shadow = fields["backgroundShadow"]
expect(class_of(objects, shadow, "shadow")[0], "NSShadow", "shadow class")
expect((shadow["NSShadowHoriz"], shadow["NSShadowVert"], shadow["NSShadowBlurRadius"]),
       (3.0, -4.0, 5.0), "shadow values")
expect("NSShadowColor" in shadow, False, "shadow without colour")

nested = plistlib.loads(fields["backgroundColor"])
expect(nested["$archiver"], "NSKeyedArchiver", "nested $archiver")
color = resolve(nested["$objects"], nested["$top"]["root"], "colour")
expect(class_of(nested["$objects"], color, "colour"), ("NSColor", ["NSColor", "NSObject"]),
       "colour class")
expect(color["NSColorSpace"], 1, "NSColorSpace")
expect(color["NSRGB"], b"1 0.5 0\x00", "NSRGB")

# Every reference in the table points inside it.
def walk(value):
    if isinstance(value, plistlib.UID):
        if value.data >= len(objects):
            fail("dangling UID")
    elif isinstance(value, dict):
        for v in value.values():
            walk(v)
    elif isinstance(value, list):
        for v in value:
            walk(v)
walk(objects)
print("archive ok")
