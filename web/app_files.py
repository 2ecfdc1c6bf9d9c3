#!/usr/bin/python3
"""The installable app's generated files (web/CMakeLists.txt):
  app_files.py icon SIZE OUT.png                  the app's icon, SIZE pixels square: the
                                                  editor's double-lined frame and its cursor
  app_files.py worker TEMPLATE OUT PAGE FILE...   the service worker: TEMPLATE with the FILEs
                                                  (names in the PAGE folder) and their digest
"""
import hashlib
import json
import struct
import sys
import zlib

BACKGROUND = (0x20, 0x20, 0x20)
SCREEN = (0x00, 0x00, 0x00)
LINE = (0xAA, 0xAA, 0xAA)
CURSOR = (0xFF, 0xCC, 0x66)


def icon_pixels(size):
    """Rows of (r, g, b): the screen's black square on the page's grey, inside it a double-lined
    frame with a double rule under its top line (the editor's screens), and a cursor."""
    unit = size / 32.0
    def box(x0, y0, x1, y1):
        return (round(x0 * unit), round(y0 * unit), round(x1 * unit), round(y1 * unit))
    screen = box(2, 2, 30, 30)
    lines = []
    for inset in (5, 7):   # the border's two lines, each one unit wide
        x0, y0, x1, y1 = inset, inset, 32 - inset, 32 - inset
        lines += [box(x0, y0, x1, y0 + 1), box(x0, y1 - 1, x1, y1),
                  box(x0, y0, x0 + 1, y1), box(x1 - 1, y0, x1, y1)]
    lines += [box(7, 11, 25, 12), box(7, 13, 25, 14)]      # the double rule
    lines += [box(10, 17, 22, 18), box(10, 20, 19, 21)]    # two lines of text
    cursor = box(19, 23, 22, 24)
    def inside(x, y, b):
        return b[0] <= x < b[2] and b[1] <= y < b[3]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if inside(x, y, cursor):
                row.append(CURSOR)
            elif any(inside(x, y, b) for b in lines):
                row.append(LINE)
            elif inside(x, y, screen):
                row.append(SCREEN)
            else:
                row.append(BACKGROUND)
        rows.append(row)
    return rows


def png(rows):
    """The rows (r, g, b) as an 8-bit RGB PNG, no filter."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 4 and argv[1] == "icon":
        with open(argv[3], "wb") as f:
            f.write(png(icon_pixels(int(argv[2]))))
    elif len(argv) >= 6 and argv[1] == "worker":
        _, _, template, out, page_folder, *files = argv
        digest = hashlib.sha256()
        with open(template, encoding="utf-8") as f:
            text = f.read()
        digest.update(text.encode("utf-8"))
        for name in files:
            with open(page_folder + "/" + name, "rb") as f:
                data = f.read()
            digest.update(name.encode("utf-8") + b"\0" + str(len(data)).encode() + b"\0" + data)
        for field in ("@VERSION@", "@FILES@"):
            if field not in text:
                sys.exit(f"{template}: no {field} to fill in")
        text = (text.replace("@VERSION@", digest.hexdigest()[:16])
                    .replace("@FILES@", ", ".join(json.dumps(name) for name in files)))
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
