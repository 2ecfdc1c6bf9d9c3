"""PNG images read with the standard library alone (zlib), for tests that look at a screenshot.

    image = Png(path)            8-bit RGB or RGBA, not interlaced (what Chromium writes)
    image.width, image.height
    image.row(y)                 row y as bytes, 3 or 4 per pixel (image.channels)
    image.count(box, differs)    how many pixels of box (left, top, right, bottom; right and
                                 bottom excluded) differs(r, g, b) holds for

Rows are unfiltered on demand, top first, so a look at the top of a tall page decodes only
the rows down to it.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Png:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if not data.startswith(SIGNATURE):
            raise ValueError("%s is no PNG" % path)
        at = len(SIGNATURE)
        compressed = []
        header = None
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            at += 12 + length
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                compressed.append(body)
            elif kind == b"IEND":
                break
        if header is None:
            raise ValueError("%s has no header" % path)
        self.width, self.height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in (2, 6) or interlace:
            raise ValueError("%s: only 8-bit RGB or RGBA, not interlaced" % path)
        self.channels = 3 if colour == 2 else 4
        self._raw = zlib.decompress(b"".join(compressed))
        self._stride = self.width * self.channels
        self._rows = []

    def row(self, y):
        while len(self._rows) <= y:
            self._rows.append(self._unfilter(len(self._rows)))
        return self._rows[y]

    def _unfilter(self, y):
        start = y * (self._stride + 1)
        kind = self._raw[start]
        line = bytearray(self._raw[start + 1:start + 1 + self._stride])
        prior = self._rows[y - 1] if y else bytes(self._stride)
        n = self.channels
        if kind == 1:    # Sub
            for i in range(n, len(line)):
                line[i] = (line[i] + line[i - n]) & 0xFF
        elif kind == 2:  # Up
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prior))
        elif kind == 3:  # Average
            for i in range(len(line)):
                left = line[i - n] if i >= n else 0
                line[i] = (line[i] + ((left + prior[i]) >> 1)) & 0xFF
        elif kind == 4:  # Paeth
            for i in range(len(line)):
                a = line[i - n] if i >= n else 0
                b = prior[i]
                c = prior[i - n] if i >= n else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        elif kind != 0:
            raise ValueError("row %d: unknown filter %d" % (y, kind))
        return bytes(line)

    def count(self, box, differs):
        left, top, right, bottom = (max(0, int(v)) for v in box)
        right, bottom = min(right, self.width), min(bottom, self.height)
        n = self.channels
        total = 0
        for y in range(top, bottom):
            line = self.row(y)
            for x in range(left, right):
                i = x * n
                if differs(line[i], line[i + 1], line[i + 2]):
                    total += 1
        return total
