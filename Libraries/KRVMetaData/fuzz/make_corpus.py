#!/usr/bin/env python3
"""Writes the seeds of MetaDataParserFuzzer into corpus/: the containers and streams the
metadata tests build, sound and damaged."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")
os.makedirs(corpus, exist_ok=True)


def table_id(byte3, byte2=0x6A):
    return bytes([0x2B, 0x7B, byte2, byte3, 0x7A, 0x1F, 0x11, 0xE2, 0x83, 0xD0, 0x00, 0x17, 0xF2, 0x00, 0xBE, 0x7F])


def header(uid, version=1, entry_size=0):
    return uid + struct.pack("<iI", version, entry_size)


def string_item(time, text):
    return struct.pack("<Id", len(text) + 8, time) + text


def list_entry(time, items):
    body = struct.pack("<I", len(items)) + b"".join(string_item(time, i) for i in items)
    return struct.pack("<I", len(body)) + body


def cursor_entry(time, ident, image):
    data_size = len(image) + 8 if image else 0
    entry = struct.pack("<IdQI", data_size + 20, time, ident, data_size)
    if data_size:
        entry += struct.pack("<ii", 7, 9) + image
    return entry


streams = {
    "uint32": header(table_id(0xEF), 1, 12) + b"".join(struct.pack("<dI", t, t * 3) for t in range(4)),
    "cursor": header(table_id(0xF1)) + cursor_entry(0, 1, b"") + cursor_entry(1, 2, b"p" * 40),
    "point": header(table_id(0xF2), 1, 16) + b"".join(struct.pack("<dii", t / 2, t, -t) for t in range(5)),
    "keystroke": header(table_id(0xF5), 1, 16) + struct.pack("<dII", 1, 36, 256) * 2,
    "rect": header(table_id(0xF6), 1, 24) + struct.pack("<diiii", 0.5, 1, 2, 3, 4),
    "string": header(table_id(0xF8)) + string_item(0.5, b"Terminal") + string_item(4, b""),
    "scale": header(table_id(0xFB), 1, 16) + struct.pack("<dd", 0, 2.0) + struct.pack("<dd", 3, 1.5),
    "list": header(table_id(0xFC)) + list_entry(0, [b"a", b"bc"]) + list_entry(2, []),
    "int64": header(table_id(0x01), 1, 16) + struct.pack("<dq", 1, -5),
    "quad": header(table_id(0x02), 1, 72) + struct.pack("<d8d", 1, *range(8)),
}


def atom64(kind, payload):
    return struct.pack(">I4sQ", 1, kind, 16 + len(payload)) + payload


def atom32(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


movie = atom32(b"ftyp", b"isom\0\0\0\0isom") + atom32(b"mdat", b"x" * 64)
seeds = {f"raw-{name}.dat": data for name, data in streams.items()}
seeds["atoms-all.mp4"] = movie + atom64(b"KRVM", b"".join(atom64(b"DATA", s) for s in streams.values()))
seeds["atoms-two-krvm.mp4"] = movie + atom64(b"KRVM", atom64(b"DATA", streams["uint32"])) + atom64(
    b"KRVM", atom64(b"DATA", streams["uint32"][:24]) + atom32(b"free", b"zz") + atom64(b"DATA", streams["string"]))
seeds["atoms-size-zero.mp4"] = movie + struct.pack(">I4s", 0, b"KRVM") + atom64(b"DATA", streams["scale"])
seeds["atoms-wrapping.mp4"] = movie + struct.pack(">I4sQ", 1, b"free", 2**64 - 8) + atom64(b"KRVM", b"")
seeds["atoms-truncated-data.mp4"] = movie + struct.pack(">I4sQ", 1, b"KRVM", 5000) + struct.pack(
    ">I4sQ", 1, b"DATA", 4000) + streams["cursor"]
seeds["riff-all.avi"] = chunk(b"RIFF", b"AVI " + b"x" * 9) + chunk(
    b"KRVM", b"".join(chunk(b"DATA", s) for s in streams.values()))
seeds["riff-zero-child.avi"] = chunk(b"KRVM", chunk(b"DATA", streams["point"]) + b"DATA\0\0\0\0")
seeds["raw-damaged-cursor.dat"] = header(table_id(0xF1)) + struct.pack("<IdQI", 40, 0, 1, 0xFFFFFFF0) + b"\0" * 8
seeds["raw-damaged-list.dat"] = header(table_id(0xFC)) + struct.pack("<II", 8, 0x7FFFFFFF)
seeds["raw-string-size-zero.dat"] = header(table_id(0xF8)) + string_item(0, b"ok") + struct.pack("<Id", 0, 1)
seeds["raw-version-2.dat"] = header(table_id(0xEF), 2, 12) + struct.pack("<dI", 0, 1)
seeds["raw-unknown.dat"] = header(table_id(0xF4)) + b"anything"

for name, data in seeds.items():
    with open(os.path.join(corpus, name), "wb") as out:
        out.write(data)
print(f"{len(seeds)} seeds in {corpus}")
