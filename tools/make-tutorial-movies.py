#!/usr/bin/env python3
"""Draws the capture helper's two tutorial movies and encodes them as small, silent H.264 MP4s.

    tools/make-tutorial-movies.py [output-folder]   (default: VistrelCapHelper/Resources)

"SelectionHelp": a pointer drags a selection over a desktop; the outside dims, the selection
flashes as it is taken. "PanoramicCaptureAnimationMac": a window's page scrolls while the
picture taken of it grows beside it. Needs the ffmpeg program with libx264.
"""

import os
import subprocess
import sys

WIDTH, HEIGHT, FPS = 480, 300, 12

DESKTOP = (58, 82, 112)
WINDOW = (236, 238, 242)
TITLE_BAR = (196, 200, 208)
TEXT = (150, 156, 168)
ACCENT = (223, 43, 42)
WHITE = (255, 255, 255)
BLACK = (20, 20, 20)


class Frame:
    def __init__(self, color):
        self.rows = [bytearray(bytes(color) * WIDTH) for _ in range(HEIGHT)]

    def rect(self, x, y, w, h, color):
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(WIDTH, int(x + w)), min(HEIGHT, int(y + h))
        if x1 <= x0 or y1 <= y0:
            return
        span = bytes(color) * (x1 - x0)
        for row in self.rows[y0:y1]:
            row[x0 * 3:x1 * 3] = span

    def outline(self, x, y, w, h, color, width=2):
        self.rect(x, y, w, width, color)
        self.rect(x, y + h - width, w, width, color)
        self.rect(x, y, width, h, color)
        self.rect(x + w - width, y, width, h, color)

    def copy(self):
        other = Frame.__new__(Frame)
        other.rows = [bytearray(row) for row in self.rows]
        return other

    def dimmed(self, factor):
        table = bytes(int(value * factor) for value in range(256))
        other = Frame.__new__(Frame)
        other.rows = [bytearray(row.translate(table)) for row in self.rows]
        return other

    def pointer(self, x, y):
        # An arrow: a white triangle with a dark edge, 14 rows tall.
        for i in range(16):
            self.rect(x - 1, y + i - 1, i * 0.6 + 3, 1, BLACK)
        for i in range(14):
            self.rect(x, y + i, i * 0.6 + 1, 1, WHITE)
        self.rect(x + 3, y + 12, 3, 6, BLACK)
        self.rect(x + 4, y + 12, 1, 5, WHITE)

    def data(self):
        return b"".join(bytes(row) for row in self.rows)


def window(frame, x, y, w, h, lines_from=0):
    frame.rect(x + 4, y + 4, w, h, (40, 58, 80))
    frame.rect(x, y, w, h, WINDOW)
    frame.rect(x, y, w, 18, TITLE_BAR)
    for i, color in enumerate(((236, 95, 90), (240, 190, 70), (100, 200, 100))):
        frame.rect(x + 8 + i * 14, y + 5, 8, 8, color)
    top = y + 28
    for n in range(lines_from, lines_from + 200):
        line_y = top + (n - lines_from) * 14
        if line_y + 6 > y + h - 6:
            break
        length = 40 + (n * 37) % (w - 70)
        frame.rect(x + 12, line_y, length, 6, ACCENT if n % 9 == 4 else TEXT)


def desktop():
    frame = Frame(DESKTOP)
    window(frame, 40, 40, 220, 170)
    window(frame, 200, 90, 240, 170, 5)
    return frame


def ease(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def selection_help():
    base = desktop()
    dark = base.dimmed(0.45)
    start, end = (150, 70), (390, 230)
    frames = []
    total = 5 * FPS
    for n in range(total):
        t = n / FPS
        if t < 1.0:  # the pointer comes to where the drag starts
            k = ease(t)
            px, py = 430 + (start[0] - 430) * k, 260 + (start[1] - 260) * k
            frame = base.copy()
            frame.pointer(px, py)
        else:
            k = ease((t - 1.0) / 2.0)
            px, py = start[0] + (end[0] - start[0]) * k, start[1] + (end[1] - start[1]) * k
            frame = dark.copy()
            x0, y0, x1, y1 = int(start[0]), int(start[1]), int(px), int(py)
            for y in range(y0, y1):
                frame.rows[y][x0 * 3:x1 * 3] = base.rows[y][x0 * 3:x1 * 3]
            flash = 3.6 <= t < 3.9
            frame.outline(x0, y0, x1 - x0, y1 - y0, WHITE if flash else ACCENT)
            if flash:
                frame.rect(x0 + 2, y0 + 2, x1 - x0 - 4, y1 - y0 - 4, (250, 250, 250))
            frame.pointer(px, py)
        frames.append(frame)
    return frames


def panoramic():
    frames = []
    total = 5 * FPS
    for n in range(total):
        t = n / FPS
        frame = Frame(DESKTOP)
        scroll = int(ease((t - 0.5) / 3.5) * 14)
        window(frame, 30, 40, 230, 220, scroll)
        frame.outline(30, 58, 230, 202, ACCENT)
        # The picture taken so far, growing as the page moves.
        grown = 60 + int(ease((t - 0.5) / 3.5) * 170)
        frame.rect(300, 30, 150, 240, (44, 64, 90))
        for i in range(0, grown, 14):
            line = i // 14
            frame.rect(312, 40 + i, 30 + (line * 37) % 100, 6, ACCENT if line % 9 == 4 else TEXT)
        frame.outline(300, 30, 150, min(240, grown + 20), WHITE, 1)
        frame.pointer(150, 150 + int(6 * (n % 6 < 3)))
        frames.append(frame)
    return frames


def encode(frames, path):
    command = [
        "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
        "-s", f"{WIDTH}x{HEIGHT}", "-r", str(FPS), "-i", "-", "-an",
        "-c:v", "libx264", "-preset", "veryslow", "-crf", "30", "-pix_fmt", "yuv420p",
        "-movflags", "+faststart", path,
    ]
    process = subprocess.Popen(command, stdin=subprocess.PIPE)
    for frame in frames:
        process.stdin.write(frame.data())
    process.stdin.close()
    if process.wait() != 0:
        sys.exit(f"ffmpeg failed for {path}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "VistrelCapHelper", "Resources")
    encode(selection_help(), os.path.join(folder, "SelectionHelp.mp4"))
    encode(panoramic(), os.path.join(folder, "PanoramicCaptureAnimationMac.mp4"))


if __name__ == "__main__":
    main()
