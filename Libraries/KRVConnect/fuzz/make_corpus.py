#!/usr/bin/env python3
"""Writes the mobile-sharing fuzz seeds: request heads for ConnectHeaderFuzzer and whole
connections for ConnectRequestFuzzer, signed with the corpus pairing of ConnectFuzzInput.h
(its clock stands at TIME), valid ones and the hostile rows of the tests."""
import hashlib, hmac, os

IDENTIFIER = b"F0220000-0000-4000-8000-000000000001"
SECRET = b"0123456789abcdef0123456789abcdef"
TIME = 1767225600
HERE = os.path.dirname(os.path.abspath(__file__))


def signed(method, target, length, nonce, timestamp=TIME, extra=b"", secret=SECRET, auth=None):
    ts = str(timestamp).encode()
    text = b"\n".join([method, target, ts, nonce, str(length).encode()])
    digest = hmac.new(secret, text, hashlib.sha512).hexdigest().encode()
    head = method + b" " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    head += b"X-QRCode-Id: " + IDENTIFIER + b"\r\nX-Request-Timestamp: " + ts + b"\r\n"
    head += b"X-Request-Nonce: " + nonce + b"\r\n"
    head += b"Authorization: " + (auth if auth is not None else b"ConnectAuth " + digest) + b"\r\n"
    return head + extra


def upload(name, body, nonce, content_type=b"application/octet-stream", length=None, digest=None):
    length = len(body) if length is None else length
    digest = hashlib.sha256(body).hexdigest().encode() if digest is None else digest
    extra = b"Content-Type: " + content_type + b"\r\nContent-Disposition: attachment; filename=" + name + b"\r\n"
    extra += b"X-Content-SHA256: " + digest + b"\r\nContent-Length: " + str(length).encode() + b"\r\n"
    return signed(b"POST", b"/krv/v1/files", length, nonce, extra=extra) + b"\r\n" + body


def nonce(i):
    return ("%032x" % (0xC0FFEE000 + i)).encode()


requests = {
    "version": b"GET /krv/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    "info": signed(b"GET", b"/krv/v1/info", 0, nonce(1)) + b"\r\n",
    "handshake": signed(b"POST", b"/krv/v1/handshake", 0, nonce(2)) + b"\r\n",
    "upload-jpg": upload(b"IMG_0001.JPG", b"\xff\xd8\xff\xe0" + b"j" * 200, nonce(3)),
    "upload-path-name": upload(b"..%2f..%2fescape.png", b"png" * 20, nonce(4)),
    "upload-nul-name": upload(b"a%00.jpg", b"x" * 10, nonce(5)),
    "upload-quoted": upload(b'"q.jpg"', b"x" * 10, nonce(6)),
    "upload-heic": upload(b"p.heic", b"x" * 10, nonce(7)),
    "upload-parameterised": upload(b"p.jpg", b"x" * 10, nonce(8), content_type=b"application/octet-stream; x=1"),
    "upload-empty": upload(b"p.jpg", b"", nonce(9)),
    "upload-short-length": upload(b"p.jpg", b"0123456789", nonce(10), length=5),
    "upload-long-length": upload(b"p.jpg", b"0123456789", nonce(11), length=20),
    "upload-bad-digest": upload(b"p.jpg", b"0123456789", nonce(12), digest=b"0" * 64),
    "upload-huge": upload(b"p.jpg", b"", nonce(13), length=3 << 30),
    "chunked": signed(b"POST", b"/krv/v1/files", 0, nonce(14), extra=b"Content-Type: application/octet-stream\r\n"
                      b"Transfer-Encoding: chunked\r\n") + b"\r\n5\r\nhello\r\n0\r\n\r\n",
    "two-spaces": signed(b"GET", b"/krv/v1/info", 0, nonce(15), auth=b"ConnectAuth  " + b"a" * 128) + b"\r\n",
    "stale": signed(b"GET", b"/krv/v1/info", 0, nonce(16), timestamp=TIME - 301) + b"\r\n",
    "wrong-secret": signed(b"GET", b"/krv/v1/info", 0, nonce(17), secret=b"s" * 32) + b"\r\n",
    "query": signed(b"GET", b"/krv/v1/info?x=1", 0, nonce(18)) + b"\r\n",
    "pipelined": b"GET /krv/version HTTP/1.1\r\nHost: a\r\n\r\n" * 3,
    "big-header": b"GET /krv/version HTTP/1.1\r\nX-Filler: " + b"f" * 40000 + b"\r\n\r\n",
}

os.makedirs(os.path.join(HERE, "request", "corpus"), exist_ok=True)
os.makedirs(os.path.join(HERE, "header", "corpus"), exist_ok=True)
for name, data in requests.items():
    with open(os.path.join(HERE, "request", "corpus", name), "wb") as f:
        f.write(data)
    head = data.split(b"\r\n\r\n", 1)[0].replace(b"\r\n", b"\n")
    with open(os.path.join(HERE, "header", "corpus", name), "wb") as f:
        f.write(head[:4096])
for name, data in {
    "code-v2": b"2:127.0.0.1:8298:" + IDENTIFIER + b":MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY",
    "code-v6": b"2:[fe80::1]:8298:ID:MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY",
    "info-json": b'{"HostName":"h","ServiceId":"S","Port":8298,"SupportedApplications":["vistrel"],"IPAddresses":["1.2.3.4"]}',
    "version-json": b'{"Current":18446744073709551615,"Minimum":0}',
    "hex": b"00aBfFzz",
}.items():
    with open(os.path.join(HERE, "header", "corpus", name), "wb") as f:
        f.write(data)
