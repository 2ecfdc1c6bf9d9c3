"""What `quibchl report` must show of a campaign, worked out from the 15105 bytes by the file's
format (tests/quibtest/layout.py) and the screens' rules, written out here by hand and never
taken from the report's code:

    Oracle(image)              one campaign
      .overview(m)             {cell class: text} of mission m's row in the missions table
      .weapons(m)              {cell class: text} of mission m's row in the weapons table
      .amount(m, weapon)       the weapon's amount as its grid cell holds it (data-value)
      .chart(name)             [(mission, number or word)] of the option's chart, 1..25
      .screen_fields(m)        the glyphs of each field of mission m's two text screens
      .congrats_fields()       the glyphs of the congratulations screen's ten lines
    EDITOR_NUMBERS[name]       the numbers the editor sets for a charted option (its scale's
                               least extent)
    glyphs(data)               bytes as the PC screen draws them (code page 437, 0x00 blank)

Values: a slot is a signed 32-bit number, least significant byte first. Points, the energies,
the numbers of quibs and Mines On Landscape show the whole number; the controller, Move Time
and Mine Delay work from the low 16 bits taken as a signed 16-bit number: controller GOOD OKAY
POOR for 0..2, Move Time INFINITE for 70, Mine Delay OFF 1 2 3 RANDOM for 0..4, any other the
16-bit number. Ammunition is On when the low 16 bits are all ones, Off when they are all zeros,
else the whole number. A value outside the editor's range whose text is not its own digits is
followed by " (whole value)".
"""

import struct

from quibtest import layout

# The PC's glyphs of 0x00..0x1F and 0x7F (0x00 a blank); 0x20..0x7E are ASCII, 0x80..0xFF
# Python's cp437 (0xFF the no-break space).
_LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
               "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193"
               "\u2192\u2190\u221f\u2194\u25b2\u25bc")
assert len(_LOW_GLYPHS) == 32


def glyphs(data):
    out = []
    for b in data:
        if b < 0x20:
            out.append(_LOW_GLYPHS[b])
        elif b == 0x7F:
            out.append("\u2302")
        else:
            out.append(bytes([b]).decode("cp437"))
    return "".join(out)


# The overview's options: (cell class, slot, kind, editor's range).
OPTIONS = [
    ("points", 49, "number", 500, 10000),
    ("cpu-energy", 16, "number", 50, 750),
    ("human-energy", 17, "number", 50, 750),
    ("number-human-quibs", 13, "number", 1, 4),
    ("number-cpu-quibs", 14, "number", 1, 4),
    ("cpu-controller", 18, "controller", 0, 2),
    ("move-time", 12, "move", 20, 70),
    ("mines-on-landscape", 46, "number", 0, 25),
    ("mine-delay", 29, "mine-delay", 0, 4),
]
CHARTED = ["points", "cpu-energy", "human-energy", "number-human-quibs", "number-cpu-quibs",
           "move-time", "mines-on-landscape"]
EDITOR_NUMBERS = {"points": (500, 10000), "cpu-energy": (50, 750), "human-energy": (50, 750),
                  "number-human-quibs": (1, 4), "number-cpu-quibs": (1, 4),
                  "move-time": (20, 60), "mines-on-landscape": (0, 25)}

WEAPONS = [  # (cell class, slot), in the screen's order
    ("bazooka", 31), ("homing-missile", 35), ("grenade", 39), ("cluster-bomb", 43),
    ("shotgun", 32), ("dynamite", 40), ("mine", 36), ("airstrike", 33), ("teleport", 44),
    ("blow-torch", 37), ("drill", 41), ("bungee", 34), ("ninja-ropes", 45),
    ("banana-bombs", 47), ("minigun", 48), ("sheep", 38)]

NAMES = {"controller": ["GOOD", "OKAY", "POOR"],
         "mine-delay": ["OFF", "1", "2", "3", "RANDOM"]}


def _low16(value):
    low = value & 0xFFFF
    return low - 0x10000 if low >= 0x8000 else low


def option_text(kind, value, lowest, highest):
    if kind == "number":
        text = str(value)
    elif kind == "move":
        text = "INFINITE" if _low16(value) == 70 else str(_low16(value))
    else:
        low = _low16(value)
        names = NAMES[kind]
        text = names[low] if 0 <= low < len(names) else str(low)
    if not lowest <= value <= highest and text != str(value):
        text += " (%d)" % value
    return text


def ammo_text(value):
    low = value & 0xFFFF
    text = "On" if low == 0xFFFF else "Off" if low == 0 else str(value)
    if not -1 <= value <= 25 and text != str(value):
        text += " (%d)" % value
    return text


def _cell_text(data, terminated):
    if terminated:
        data = data[:-1]
    return glyphs(data.rstrip(b" "))


class Oracle:
    def __init__(self, image):
        assert len(image) >= layout.CHL_SIZE
        self.image = bytes(image[:layout.CHL_SIZE])

    def slot(self, m, k):
        return struct.unpack_from("<i", self.image, layout.slot(m, k))[0]

    def _bytes(self, at, size):
        return self.image[at:at + size]

    def overview(self, m):
        cells = {
            "password": _cell_text(self._bytes(layout.password(m), 9), True),
            "custom-landscape": _cell_text(self._bytes(layout.landscape(m), 9), True),
            "team-name": _cell_text(self._bytes(layout.team_field(m, "TeamName"), 18), False),
            "captain": _cell_text(self._bytes(layout.team_field(m, "Captain"), 18), False),
        }
        for name, k, kind, lowest, highest in OPTIONS:
            cells[name] = option_text(kind, self.slot(m, k), lowest, highest)
        return cells

    def weapons(self, m):
        return {name: ammo_text(self.slot(m, k)) for name, k in WEAPONS}

    def amount(self, m, weapon):
        k = dict(WEAPONS)[weapon]
        return ammo_text(self.slot(m, k)).split(" (")[0]

    def chart(self, name):
        k, kind = next((k, kind) for n, k, kind, _, _ in OPTIONS if n == name)
        points = []
        for m in range(1, layout.MISSIONS + 1):
            value = self.slot(m, k)
            if kind == "move":
                value = "INFINITE" if _low16(value) == 70 else _low16(value)
            points.append((m, value))
        return points

    def screen_fields(self, m):
        fields = [self._bytes(layout.mission_line(m, n), layout.LINE_SIZE)
                  for n in range(1, layout.LINES + 1)]
        fields += [self._bytes(layout.password(m), 9), self._bytes(layout.landscape(m), 9)]
        for name in ("TeamName", "Captain", "Member2", "Member3", "Member4"):
            fields.append(self._bytes(layout.team_field(m, name), layout.NAME_SIZE))
        fields.append(self._bytes(layout.team_field(m, "SampleBank"), 8))
        return [glyphs(f) for f in fields]

    def congrats_fields(self):
        return [glyphs(self._bytes(layout.congrats_line(n), layout.CONGRATS_LINE_SIZE))
                for n in range(1, layout.CONGRATS_LINES + 1)]
