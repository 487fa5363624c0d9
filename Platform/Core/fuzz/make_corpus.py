#!/usr/bin/env python3
"""Writes the seed corpus of the property-list and wire-format fuzzers and the regression
inputs of the readers' past faults. Run from this folder: python3 make_corpus.py"""
import datetime
import os
import plistlib
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
IPC = os.path.join(HERE, "..", "..", "Ipc", "fuzz")
ARCHIVE = os.path.join(HERE, "..", "..", "Archive", "fuzz")

values = {
    "dictionary": {"text": "Grüße <&>", "n": -3, "big": 1 << 40, "pi": 3.25, "yes": True,
                   "no": False, "data": b"\x00\x01\xff",
                   "when": datetime.datetime(2019, 5, 4, 10, 20, 30)},
    "nested": {"list": [1, "two", [3.5, {"k": [True]}]], "empty": {}, "none": []},
    "strings": ["", "a", "ünïcödé", "x" * 300],
    "reference": {"$top": {"root": plistlib.UID(1)}},
    "error": {"domain": "com.korvane.vistrel.ipc", "code": 4, "message": "failed",
              "recoverySuggestion": "try again", "userInfo": {"k": "v"}},
}


def hand_binary(objects, top):
    """A binary property list from already encoded objects, references two bytes wide."""
    out = bytearray(b"bplist00")
    offsets = []
    for body in objects:
        offsets.append(len(out))
        out += body
    table = len(out)
    for offset in offsets:
        out += struct.pack(">I", offset)
    out += bytes(6) + bytes([4, 2]) + struct.pack(">QQQ", len(objects), top, table)
    return bytes(out)


def shared_arrays(levels):
    objects = [b"\x51x"]
    for i in range(levels):
        objects.append(b"\xa2" + struct.pack(">HH", i, i))
    return hand_binary(objects, levels)


def hidden_nesting(depth):
    closes = b"</array>" * depth
    return (b'<?xml version="1.0"?><?hide ' + closes + b'?><plist version="1.0">' +
            b"<array>" * depth + closes + b"</plist>")


def ascii_string(text):
    data = text.encode()
    assert len(data) < 15
    return bytes([0x50 | len(data)]) + data


def keyed_archive_with_shared_payload(levels):
    """One object of the unknown class "Mystery" whose "payload" is the shared arrays."""
    objects = [b"\x51x"]
    for i in range(levels):
        objects.append(b"\xa2" + struct.pack(">HH", i, i))
    shared = levels

    def add(body):
        objects.append(body)
        return len(objects) - 1

    def array(refs):
        return add(bytes([0xa0 | len(refs)]) + b"".join(struct.pack(">H", r) for r in refs))

    def dictionary(pairs):
        return add(bytes([0xd0 | len(pairs)]) + b"".join(struct.pack(">H", k) for k, _ in pairs) +
                   b"".join(struct.pack(">H", v) for _, v in pairs))

    def string(text):
        return add(ascii_string(text))

    def uid(n):
        return add(bytes([0x80, n]))

    entry = dictionary([(string("$class"), uid(2)), (string("payload"), shared)])
    mystery = string("Mystery")
    cls = dictionary([(string("$classname"), mystery),
                      (string("$classes"), array([mystery, string("NSObject")]))])
    table = array([string("$null"), entry, cls])
    top = dictionary([(string("root"), uid(1))])
    version = add(b"\x12" + struct.pack(">I", 100000))
    root = dictionary([(string("$archiver"), add(b"\x5f\x10\x0fNSKeyedArchiver")),
                       (string("$version"), version), (string("$top"), top),
                       (string("$objects"), table)])
    return hand_binary(objects, root)


def placeholder_cycle():
    """Two unknown classes that hold each other through arrays of references."""
    U = plistlib.UID
    return plistlib.dumps({
        "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": U(1)},
        "$objects": ["$null",
                     {"$class": U(2), "members": [U(3)]},
                     {"$classname": "QuorbitOuter", "$classes": ["QuorbitOuter", "NSObject"]},
                     {"$class": U(4), "members": [U(1), U(3)]},
                     {"$classname": "QuorbitInner", "$classes": ["QuorbitInner", "NSObject"]}]},
        fmt=plistlib.FMT_BINARY)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


for name, value in values.items():
    for folder in (os.path.join(HERE, "corpus"), os.path.join(IPC, "corpus")):
        write(folder, name + ".bplist", plistlib.dumps(value, fmt=plistlib.FMT_BINARY))
    if name != "reference":  # XML has no UIDs
        write(os.path.join(HERE, "corpus"), name + ".xml", plistlib.dumps(value))
write(os.path.join(HERE, "corpus"), "shared.bplist", shared_arrays(6))

# Closing tags in a processing instruction hid real nesting from the old text scan, and the
# XML parser behind it ran out of stack.
for folder in (os.path.join(HERE, "regressions"), os.path.join(IPC, "regressions")):
    write(folder, "closing-tags-hidden-in-a-processing-instruction.xml", hidden_nesting(200000))
    # One array shared twice per level, 40 deep: every walk of the value never returned.
    write(folder, "shared-nodes-forty-levels.bplist", shared_arrays(40))
write(os.path.join(ARCHIVE, "regressions"), "shared-nodes-in-a-placeholders-payload.bplist",
      keyed_archive_with_shared_payload(40))
write(os.path.join(ARCHIVE, "regressions"), "closing-tags-hidden-in-a-processing-instruction.xml",
      hidden_nesting(200000))
# Placeholders kept through a cycle of arrays of references kept each other alive.
write(os.path.join(ARCHIVE, "regressions"), "placeholders-in-a-cycle-through-arrays.bplist",
      placeholder_cycle())
