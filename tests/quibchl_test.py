#!/usr/bin/env python3
"""quibchl run as a process in a temporary folder, beside the real quibpatch.

Usage: quibchl_test.py QUIBCHL QUIBPATCH
"""

import fcntl
import json
import os
import subprocess
import sys

from quibtest.campaign import default_campaign
from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import (CHL_SIZE, EXE_SIZE, MISSIONS, NAME_SIZE, TEAM_FIELDS, SLOTS,
                             congrats_line, get_slot, landscape, mission_line, password,
                             patched, set_slot, slot, team_field)
from quibtest.system import RUNNER, WINDOWS, posix_only, quoted, reason
from quibtest import suite

QUIBCHL = None
QUIBPATCH = None
DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "campaign-json.md")

BROKEN_PIPE = 109 if WINDOWS else 32  # EPIPE; the DOS number on Windows

COMMANDS = ["new", "extract", "show", "export", "import", "set", "copy", "diff", "check",
            "status", "share", "unshare", "merge", "git-setup"]


def full_form(image):
    """The older JSON form of a campaign, built here from the layout: every text whole, one
    character per byte, all 49 slots by number."""
    def text(offset, size):
        return image[offset:offset + size].decode("latin-1")
    missions = []
    for m in range(1, MISSIONS + 1):
        mission = {"Mission": m, "Lines": [text(mission_line(m, n), 31) for n in range(1, 10)],
                   "Landscape": text(landscape(m), 9), "Password": text(password(m), 9)}
        for name in TEAM_FIELDS:
            mission[name] = text(team_field(m, name), 8 if name == "SampleBank" else NAME_SIZE)
        mission["Slots"] = {str(k): get_slot(image, m, k) for k in range(1, SLOTS + 1)}
        missions.append(mission)
    return {"Format": "quibstrike challenge 1", "Missions": missions,
            "Congrats": [text(congrats_line(n), 33) for n in range(1, 11)]}


class QuibchlTest(FolderCase):
    folder_prefix = "quibchl-"

    def chl(self, *args, prefix=()):
        return self.run_program(QUIBCHL, *args, prefix=prefix)

    def test_extract_after_quibpatch_gives_the_file_back(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                chl = random_bytes(CHL_SIZE, seed)
                self.put("camp.chl", chl)
                self.put("qbst.exe", random_bytes(EXE_SIZE, seed + 10))
                self.assertEqual(self.run_program(QUIBPATCH, "camp.chl")[0], 0)
                self.assertEqual(self.chl("extract", "--force", "--as-is", "qbst.exe", "back.chl"),
                                 (0, b"", b""))
                self.assertEqual(self.get("back.chl"), chl)

    def test_quibpatch_after_extract_leaves_the_executable_unchanged(self):
        exe = random_bytes(EXE_SIZE, 3)
        self.put("qbst.exe", exe)
        self.assertEqual(self.chl("extract", "--as-is", "qbst.exe", "held.chl"), (0, b"", b""))
        self.assertEqual(len(self.get("held.chl")), CHL_SIZE)
        self.assertEqual(self.run_program(QUIBPATCH, "held.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe"), exe)

    def test_export_then_import_is_the_identity(self):
        for seed in (4, 5):
            with self.subTest(seed=seed):
                chl = random_bytes(CHL_SIZE, seed)
                self.put("camp.chl", chl)
                status, out, err = self.chl("export", "camp.chl")
                self.assertEqual((status, err), (0, b""))
                out.decode("utf-8")  # the texts' characters as the screens draw them
                self.assertEqual(json.loads(out)["Format"], "quibstrike challenge 3")
                self.put("camp.json", out)
                self.assertEqual(self.chl("import", "--force", "camp.json", "back.chl"),
                                 (0, b"", b""))
                self.assertEqual(self.get("back.chl"), chl)

    def test_broken_json_writes_nothing(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        document = json.loads(self.chl("export", "camp.chl")[1])
        document["Missions"][11]["Lines"][0] = "M" * 31
        document["Missions"][11]["Options"]["Move Time"] = "SLOW"
        document["Missions"][12]["Weapons"]["Sheep"] = [5]
        self.put("camp.json", json.dumps(document).encode())
        status, out, err = self.chl("import", "camp.json", "new.chl")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, b"quibchl: " + quoted(b"camp.json") +
                              b": mission 12, Lines 1: 31 characters, "
                              b"longer than the field's 30\n"
                              b"quibchl: " + quoted(b"camp.json") +
                              b": mission 12, Move Time: \"SLOW\" is "
                              b"neither a number nor one of INFINITE\n"
                              b"quibchl: " + quoted(b"camp.json") +
                              b": mission 13, Sheep: expected a number, "
                              b"got array\n")
        self.assertFalse(os.path.exists(self.path("new.chl")))

    def test_the_editable_form_pads_texts_and_takes_words(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        document = json.loads(self.chl("export", "camp.chl")[1])
        mission = document["Missions"][1]
        self.assertEqual((mission["Password"], mission["Landscape"], mission["TeamName"]),
                         ("QUIBS 02", "", "TEAMNAME"))
        self.assertEqual(mission["Options"]["Move Time"], "INFINITE")
        mission["Password"] = "SECRET"
        mission["Options"]["Move Time"] = 40
        mission["Options"]["CPU Controller"] = "poor"
        mission["Weapons"]["Sheep"] = "On"
        self.put("camp.json", json.dumps(document).encode())
        self.assertEqual(self.chl("import", "camp.json", "new.chl"), (0, b"", b""))
        expected = default_campaign()
        expected[password(2):password(2) + 9] = b"SECRET  \0"
        set_slot(expected, 2, 12, 40)
        set_slot(expected, 2, 18, 2)
        set_slot(expected, 2, 38, -1)
        self.assert_file("new.chl", expected)

    def test_the_example_in_the_docs_imports(self):
        # The docs' complete mission 3 put in place of an export's, and every name the docs'
        # tables give in backquotes.
        with open(DOCS, encoding="utf-8") as f:
            docs = f.read()
        example = json.loads(docs.split("```json\n", 1)[1].split("```", 1)[0])
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        document = json.loads(self.chl("export", "camp.chl")[1])
        self.assertEqual(sorted(example), sorted(document["Missions"][2]))
        for screen in ("Options", "Weapons"):
            for name in document["Missions"][0][screen]:
                self.assertIn("| `%s` |" % name, docs)
        document["Missions"][2] = example
        self.put("camp.json", json.dumps(document).encode())
        self.assertEqual(self.chl("import", "camp.json", "new.chl"), (0, b"", b""))
        expected = default_campaign()
        for n, line in ((3, b"THE SHEEP HAVE LANDED."), (4, b"TAKE THEM BACK.")):
            expected[mission_line(3, n):mission_line(3, n) + len(line)] = line
        expected[password(3):password(3) + 9] = b"WOOLLY  \0"
        for name, text in (("TeamName", b"FLOCK"), ("Captain", b"RAM"), ("Member2", b"EWE 1"),
                           ("Member3", b"EWE 2"), ("Member4", b"LAMB")):
            expected[team_field(3, name):team_field(3, name) + NAME_SIZE] = text.ljust(NAME_SIZE)
        for k, value in ((49, 1500), (17, 150), (18, 1), (19, 2), (24, 1), (29, 4), (35, 2),
                         (39, -1), (43, 3), (40, 1), (36, 0), (33, 1), (44, 2), (34, -1),
                         (45, -1), (47, 0), (48, 1), (38, 25)):
            set_slot(expected, 3, k, value)
        self.assert_file("new.chl", expected)

    def test_texts_are_written_and_read_as_the_screens_show_them(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        document = json.loads(self.chl("export", "camp.chl")[1])
        document["Missions"][0]["Password"] = "GR\u00d6SSE"  # as the game shows byte 0x99
        self.put("camp.json", json.dumps(document, ensure_ascii=False).encode("utf-8"))
        self.assertEqual(self.chl("import", "camp.json", "new.chl"), (0, b"", b""))
        expected = default_campaign()
        expected[password(1):password(1) + 9] = b"GR\x99SSE  \0"
        self.assert_file("new.chl", expected)
        status, out, err = self.chl("export", "new.chl")
        self.assertEqual((status, err), (0, b""))
        self.assertIn('"Password": "GR\u00d6SSE"'.encode("utf-8"), out)
        # A file of the form before reads as it did: there the character was the byte's code.
        document["Format"] = "quibstrike challenge 2"
        self.put("old.json", json.dumps(document).encode())
        self.assertEqual(self.chl("import", "old.json", "old.chl"), (0, b"", b""))
        expected[password(1):password(1) + 9] = b"GR\xd6SSE  \0"
        self.assert_file("old.chl", expected)

    def test_a_json_file_in_utf16_is_said_to_be_one(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        text = self.chl("export", "camp.chl")[1].decode("utf-8")
        for encoding, said in (("utf-16", b"little-endian, with a byte order mark"),
                               ("utf-16-be", b"big-endian"), ("utf-16-le", b"little-endian")):
            with self.subTest(encoding):
                self.put("camp.json", text.encode(encoding))
                self.assertEqual(self.chl("import", "camp.json", "new.chl"),
                                 (1, b"", b"quibchl: " + quoted(b"camp.json") +
                                     b": not JSON in UTF-8: the text is "
                                          b"UTF-16 (" + said + b"); save it as UTF-8\n"))
                self.assertFalse(os.path.exists(self.path("new.chl")))

    def test_the_older_form_still_imports(self):
        image = bytearray(random_bytes(CHL_SIZE, 8))
        self.put("old.json", json.dumps(full_form(image)).encode())
        self.assertEqual(self.chl("import", "old.json", "camp.chl"), (0, b"", b""))
        self.assert_file("camp.chl", image)

    def test_hostile_json_is_refused_quickly_with_one_short_line(self):
        # Nesting far past any stack, eight megabytes of it; a NUL with text after the document.
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        good = self.chl("export", "camp.chl")[1]
        cases = [
            ("deep arrays", b"[" * 100000 + b"]" * 100000,
             b"quibchl: " + quoted(b"in.json") + b": not a campaign: arrays and objects nested "
             b"deeper than 16 "
             b"levels\n"),
            ("eight megabytes of objects", b'{"a":' * ((8 << 20) // 5),
             b"quibchl: " + quoted(b"in.json") + b": not a campaign: arrays and objects nested "
             b"deeper than 16 "
             b"levels\n"),
            ("text after a NUL", good + b"\0{}",
             b"quibchl: " + quoted(b"in.json") + b": not JSON: parse error at line %d, column 1: "
             b"a NUL byte, "
             b"which JSON text never holds\n" % (good.count(b"\n") + 1)),
            ("a huge key", b'{"' + b"k" * (1 << 20) + b'": 1}',
             b"quibchl: " + quoted(b"in.json") + b": the campaign: unknown key \"" + b"k" * 40 +
             b"\"...\n"
             b"quibchl: " + quoted(b"in.json") + b": the campaign: the key \"Format\" is missing\n"
             b"quibchl: " + quoted(b"in.json") + b": the campaign: the key \"Missions\" is "
             b"missing\n"
             b"quibchl: " + quoted(b"in.json") + b": the campaign: the key \"Congrats\" is "
             b"missing\n"),
        ]
        for what, data, err in cases:
            with self.subTest(what):
                self.put("in.json", data)
                self.assertEqual(self.chl("import", "in.json", "out.chl"), (1, b"", err))
                self.assertFalse(os.path.exists(self.path("out.chl")))

    def test_set_and_copy_change_only_the_named_fields(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        status, out, err = self.chl("set", "camp.chl", "--mission", "7", "Points=2500",
                                    "Move Time=INFINITE", "Mine Delay=random", "Lines 3=attack!")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b'mission 7: Mission Text...... 3 : "" -> "ATTACK!"\n'
                              b"mission 7: Points................1 : 2250 -> 2500\n"
                              b"mission 7: Mine Delay............G : OFF -> RANDOM\n")
        expected = default_campaign()
        set_slot(expected, 7, 49, 2500)
        set_slot(expected, 7, 29, 4)
        expected[mission_line(7, 3):mission_line(7, 3) + 7] = b"ATTACK!"
        self.assert_file("camp.chl", expected)

        status, out, err = self.chl("copy", "camp.chl", "--from", "7", "--to", "8-9,25",
                                    "options", "texts")
        self.assertEqual((status, err), (0, b""))
        for m in (8, 9, 25):
            for k in (49, 29, 15):  # slot 15 differs between missions by default
                set_slot(expected, m, k, get_slot(expected, 7, k))
            expected[mission_line(m, 3):mission_line(m, 3) + 7] = b"ATTACK!"
        self.assert_file("camp.chl", expected)
        # Three fields in each of three missions, less mission 8's points (2500 already).
        self.assertEqual(out.count(b"\n"), 3 * 4 - 1, out)
        self.assertEqual(self.listdir(), ["camp.chl"])

    def test_set_and_copy_refuse_and_write_nothing(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        prefix = self.as_unprivileged()
        self.assertEqual(self.chl("new", "locked.chl")[0], 0)
        os.chmod(self.path("locked.chl"), 0o444)
        cases = [
            (["set", "camp.chl", "--all", "Points=499"],
             b"quibchl: Points: 499 is not a value the editor sets (500..10000 in steps of 250); "
             b"--force sets it anyway\n"),
            (["set", "camp.chl", "--mission", "1", "Bogus=1"],
             b"quibchl: no field is named \"Bogus\" (quibchl set --help lists the names)\n"),
            (["set", "camp.chl", "--mission", "1", "Password=a\x1b[2J"],
             b"quibchl: Password: the editor cannot type \"\\x1B\" (character 2); --force "
             b"stores it as given\n"),
            (["copy", "camp.chl", "--from", "1", "--to", "2-30", "team"],
             b'quibchl: --to: "2-30" is not a list of missions 1 to 25 (like 2-25 or 3,5,7)\n'),
            (["copy", "camp.chl", "--from", "1", "--to", "2", "header"],
             b"quibchl: " + quoted(b"header") + b" is no part to copy (texts, password, "
             b"landscape, team, options, "
             b"weapons)\n"),
        ]
        for args, err in cases:
            with self.subTest(args):
                self.assertEqual(self.chl(*args, prefix=prefix), (1, b"", err))
                self.assert_file("camp.chl", default_campaign())
        status, out, err = self.chl("set", "locked.chl", "--all", "Points=1000", prefix=prefix)
        self.assertNotEqual(status, 0)
        self.assertEqual(out, b"")
        self.assertTrue(err.startswith(b"quibchl: ") and b"locked.chl" in err, err)
        self.assert_file("locked.chl", default_campaign())
        self.assertEqual(self.listdir(), ["camp.chl", "locked.chl"])

    def test_copy_checks_what_it_copies_as_set_does_and_leaves_the_last_byte(self):
        campaign = default_campaign()
        set_slot(campaign, 3, 12, 90)   # Move Time past 70
        set_slot(campaign, 3, 31, 40)   # Bazooka past 25
        campaign[password(3):password(3) + 9] = b"a#b     X"  # as set --force stores it
        self.put("camp.chl", campaign)
        status, out, err = self.chl("copy", "camp.chl", "--from", "3", "--to", "4",
                                    "options", "weapons", "password")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, b"quibchl: mission 3, Move Time: 90 is not a value the editor sets "
                              b"(20..70 in steps of 10); --force copies it anyway\n"
                              b"quibchl: mission 3, Bazooka: 40 is not a value the editor sets "
                              b"(-1..25); --force copies it anyway\n"
                              b"quibchl: mission 3, Password: the editor never stores \"a\" "
                              b"(character 1); --force copies it as it is\n")
        self.assert_file("camp.chl", campaign)
        status, out, err = self.chl("copy", "camp.chl", "--force", "--from", "3", "--to", "4",
                                    "options", "weapons", "password")
        self.assertEqual((status, err), (0, b""))
        expected = bytearray(campaign)
        options = (49, 16, 17, 13, 14, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 46, 12, 15)
        weapons = [k for k in range(31, 49) if k not in (42, 46)]
        for k in (*options, *weapons):
            set_slot(expected, 4, k, get_slot(campaign, 3, k))
        # The 8 characters the editor edits; the ninth byte, the NUL, stays.
        expected[password(4):password(4) + 8] = b"a#b     "
        self.assert_file("camp.chl", expected)

    def test_set_and_copy_take_texts_in_the_json_forms_characters(self):
        """set stores a text's characters as the JSON form does (code page 437: the bytes the
        game draws them by), so that export shows them as they were typed; an error names the
        character typed."""
        team = team_field(1, "TeamName")
        cases = [
            # words, status, TeamName's first 8 bytes (by hand from code page 437), err
            (["--force", "TeamName=GR\u00d6SSE"], 0, b"GR\x99SSE  ", b""),
            (["--force", "TeamName=gr\u00f6\u00dfe"], 0, b"gr\x94\xe1e   ", b""),
            (["--force", "TeamName=\u252c\u2591"], 0, b"\xc2\xb0      ", b""),
            (["TeamName=gr\u00f6\u00dfe"], 1, None,
             "quibchl: TeamName: the editor cannot type \"\u00f6\" (character 3); --force "
             "stores it as given\n".encode()),
            (["TeamName=\u252c"], 1, None,
             "quibchl: TeamName: the editor cannot type \"\u252c\" (character 1); --force "
             "stores it as given\n".encode()),
            (["--force", "TeamName=\u20ac"], 1, None,
             b"quibchl: TeamName: character U+20AC at position 1 is drawn by no byte of code "
             b"page 437, the screens' characters\n"),
        ]
        for words, status, stored, err in cases:
            with self.subTest(words):
                self.assertEqual(self.chl("new", "--force", "camp.chl")[0], 0)
                result = self.chl("set", "camp.chl", "--mission", "1", *words)
                self.assertEqual((result[0], result[2]), (status, err))
                if stored is None:
                    self.assert_file("camp.chl", default_campaign())
                    continue
                self.assertEqual(self.get("camp.chl")[team:team + 8], stored)
                typed = words[-1].split("=", 1)[1]
                exported = self.chl("export", "camp.chl")[1]
                self.assertEqual(json.loads(exported)["Missions"][0]["TeamName"], typed)
        # copy names a character the editor never stores as the JSON form has it.
        campaign = default_campaign()
        captain = team_field(3, "Captain")
        campaign[captain:captain + 1] = b"\x99"
        self.put("camp.chl", campaign)
        self.assertEqual(self.chl("copy", "camp.chl", "--from", "3", "--to", "4", "team"),
                         (1, b"", "quibchl: mission 3, Captain: the editor never stores "
                                  "\"\u00d6\" (character 1); --force copies it as it is\n"
                                  .encode()))

    def test_a_longer_file_is_read_as_the_editor_reads_it(self):
        campaign = bytes(default_campaign())
        note = (b"quibchl: " + quoted(b"long.chl") +
                b" holds 15200 bytes: the 95 past its first 15105 are "
                b"ignored, as quibtask ignores them\n")
        self.put("long.chl", campaign + b"z" * 95)
        for args in (["show", "long.chl"], ["export", "long.chl"], ["diff", "long.chl", "long.chl"]):
            with self.subTest(args):
                status, out, err = self.chl(*args)
                self.assertEqual((status, err), (0, note * (2 if args[0] == "diff" else 1)))
        status, out, err = self.chl("set", "long.chl", "--mission", "1", "Points=9750")
        self.assertEqual((status, err), (0, note))
        expected = bytearray(campaign)
        set_slot(expected, 1, 49, 9750)
        self.assert_file("long.chl", expected)  # 15105 bytes, as the editor saves

    def test_check_holds_values_to_the_rule_set_uses(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        self.assertEqual(self.chl("set", "camp.chl", "--mission", "2", "--force", "Points=600",
                                  " Move Time =20")[0], 0)
        self.assertEqual(get_slot(self.get("camp.chl"), 2, 12), 20)
        self.assertEqual(self.chl("check", "camp.chl"),
                         (2, b"mission 2: Points................1 : 600 is not a value the "
                             b"editor sets (500..10000 in steps of 250)\n1 problem\n", b""))

    def test_extract_wants_an_executable_that_looks_like_the_game(self):
        self.put("qbst.exe", random_bytes(EXE_SIZE, 21))
        status, out, err = self.chl("extract", "qbst.exe", "held.chl")
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.startswith(b"quibchl: " + quoted(b"qbst.exe") +
                                       b" does not look like the game: "), err)
        self.assertTrue(err.endswith(b"nothing written (--as-is extracts the campaign it holds "
                                     b"as it stands)\n"), err)
        self.assertEqual(self.listdir(), ["qbst.exe"])
        self.assertEqual(self.chl("extract", "--as-is", "qbst.exe", "held.chl"), (0, b"", b""))
        self.assertEqual(len(self.get("held.chl")), CHL_SIZE)
        status, out, err = self.chl("extract", "--help")
        self.assertIn(b"--as-is", out)

    def test_a_dash_is_standard_input_or_output(self):
        def run(*args, data=b""):
            result = subprocess.run([*RUNNER, QUIBCHL, *args], cwd=self.dir, input=data,
                                    capture_output=True, timeout=60)
            return result.returncode, result.stdout, result.stderr
        campaign = bytes(default_campaign())
        status, document, err = run("export", "-", data=campaign)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(run("import", "-", "-", data=document), (0, campaign, b""))
        expected = bytearray(campaign)
        set_slot(expected, 2, 46, 25)
        self.assertEqual(run("set", "-", "--mission", "2", "Mines On Landscape=25", data=campaign),
                         (0, bytes(expected),
                          b"mission 2: Mines On Landscape....H : 8 -> 25\n"))
        self.assertEqual(self.listdir(), [])

    def test_share_and_unshare_give_the_campaign_back_byte_for_byte(self):
        def run(*args, data=b""):
            result = subprocess.run([*RUNNER, QUIBCHL, *args], cwd=self.dir, input=data,
                                    capture_output=True, timeout=60)
            return result.returncode, result.stdout, result.stderr
        campaign = bytes(default_campaign())
        self.assertEqual(run("share", "-", data=campaign), (0, b"QS16m1gHAds\n", b""))
        for seed in (31, 32):
            with self.subTest(seed=seed):
                chl = random_bytes(CHL_SIZE, seed)
                self.put("camp.chl", chl + b"z" * 7)  # as the editor reads it: the first 15105
                status, code, err = run("share", "camp.chl")
                self.assertEqual((status, err),
                                 (0, b"quibchl: " + quoted(b"camp.chl") + b" holds 15112 bytes: "
                                     b"the 7 past its first 15105 are ignored, as quibtask "
                                     b"ignores them\n"))
                self.assertRegex(code, rb"^QS1[0-9A-Za-z]+\n$")
                self.assertGreater(len(code), 8191)  # past cmd.exe's line: - reads it
                wrapped = b"\r\n".join(code[i:i + 72] for i in range(0, len(code), 72))
                self.assertEqual(run("unshare", "--force", "-", "back.chl", data=wrapped),
                                 (0, b"", b""))
                self.assertEqual(self.get("back.chl"), chl)
        self.assertEqual(run("unshare", "QS16m1gHAds", "-"), (0, campaign, b""))
        self.assertEqual(run("unshare", "QS16m1gHAds", "back.chl"),
                         (1, b"", b"quibchl: " + quoted(b"back.chl") +
                          b" exists; give --force to replace it\n"))

    def test_a_damaged_share_code_is_refused_saying_how(self):
        for code, line in (
                ("QS16m1gHA", b"the share code is cut: it holds 9 of its 11 characters"),
                ("QS16m1gHAdt", b"the share code is mistyped: its checksum does not match"),
                ("QS26p1gHAds", b"the share code is of format 2, which this quibchl does not "
                                b"read (it reads format 1): a newer quibchl made it"),
                ("QS16m1g_HAds", b"the share code holds '_' at character 8, which is no letter "
                                 b"or digit: a share code is letters and digits only")):
            with self.subTest(code=code):
                self.assertEqual(self.chl("unshare", code, "new.chl"),
                                 (1, b"", b"quibchl: " + line + b"\n"))
        self.assertEqual(self.listdir(), [])

    def test_new_refuses_to_replace_a_file_without_force(self):
        self.put("camp.chl", b"mine")
        self.assertEqual(self.chl("new", "camp.chl"),
                         (1, b"", b"quibchl: " + quoted(b"camp.chl") +
                             b" exists; give --force to replace it\n"))
        self.assertEqual(self.get("camp.chl"), b"mine")
        self.assertEqual(self.chl("new", "--force", "camp.chl"), (0, b"", b""))
        self.assertEqual(len(self.get("camp.chl")), CHL_SIZE)
        self.assertEqual(self.listdir(), ["camp.chl"])

    def test_diff_and_check_exit_two_on_findings(self):
        self.assertEqual(self.chl("new", "a.chl")[0], 0)
        changed = bytearray(self.get("a.chl"))
        changed[slot(1, 13)] = 0x10  # mission 1, slot 13 (Number Human Quibs): 4 becomes 16
        self.put("b.chl", bytes(changed))
        self.assertEqual(self.chl("diff", "a.chl", "a.chl"), (0, b"", b""))
        self.assertEqual(self.chl("diff", "a.chl", "b.chl"),
                         (2, b"mission 1: Number Human Quibs....4 : 4 -> 16\n", b""))
        self.assertEqual(self.chl("check", "a.chl"), (0, b"no problems\n", b""))
        self.assertEqual(self.chl("check", "b.chl"),
                         (2, b"mission 1: Number Human Quibs....4 : 16 is outside 1..4\n"
                             b"1 problem\n", b""))

    def test_help_and_usage(self):
        for command in COMMANDS:
            with self.subTest(command):
                status, out, err = self.chl(command, "--help")
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.startswith(f"Usage: quibchl {command} ".encode()), out)
        status, out, err = self.chl()
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.startswith(b"Usage: quibchl COMMAND"), err)

    def test_file_errors_exit_with_their_number(self):
        prefix = self.as_unprivileged()
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        self.assertEqual(self.chl("new", "unreadable.chl")[0], 0)
        os.chmod(self.path("camp.chl"), 0o444)
        os.chmod(self.path("unreadable.chl"), 0o200)
        os.mkdir(self.path("locked"), 0o555)
        missing = reason("No such file or directory", "Path not found").encode()
        denied = reason("Permission denied", "Access denied").encode()
        denied_number = 5 if WINDOWS else 13  # EACCES; the DOS number on Windows
        cases = [
            ("missing file", ["show", "gone.chl"], 1, b"quibchl: " + quoted(b"gone.chl") +
             b" not found\n"),
            ("missing folder", ["show", "nodir/camp.chl"], 103,
             b"quibchl: cannot open " + quoted(b"nodir/camp.chl") +
             b" for reading: %s (error 103)\n" % missing),
            ("unreadable file", ["export", "unreadable.chl"], 103,
             b"quibchl: cannot open " + quoted(b"unreadable.chl") +
             b" for reading: %s (error 103)\n" % denied),
            ("read-only folder", ["new", "locked/camp.chl"], denied_number,
             b"quibchl: cannot create a new file beside " + quoted(b"locked/camp.chl") +
             b": %s (error %d)\n"
             % (denied, denied_number)),
        ]
        for what, args, status, err in cases:
            with self.subTest(what):
                self.assertEqual(self.chl(*args, prefix=prefix), (status, b"", err))
        self.assertEqual(self.listdir("locked"), [])
        # Files are only read where nothing is written: a read-only campaign can be shown.
        status, out, err = self.chl("show", "camp.chl", prefix=prefix)
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"QUIBS 01", out)

    def test_files_that_are_no_regular_files(self):
        # A FIFO with no writer has no size and is refused at once, never waited on; a folder
        # cannot be opened, as for the editor and the builder.
        os.mkdir(self.path("folder.chl"))
        self.timeout = 10
        folder = reason("Is a directory", "Access denied").encode()
        cases = [
            (["show", "folder.chl"], 103,
             b"quibchl: cannot open " + quoted(b"folder.chl") +
             b" for reading: %s (error 103)\n" % folder),
        ]
        # A FIFO and a device are named for what they are, whatever command reads them.
        device = "NUL" if WINDOWS else "/dev/null"
        cases += [
            (["show", device], 1, b"quibchl: " + quoted(device.encode()) +
              b" is not a regular file\n"),
            (["extract", device, "out.chl"], 1,
             b"quibchl: " + quoted(device.encode()) + b" is not a regular file\n"),
        ]
        if not WINDOWS:  # a Windows program sees no FIFO
            os.mkfifo(self.path("fifo.chl"))
            fifo = b"quibchl: " + quoted(b"fifo.chl") + b" is not a regular file\n"
            cases += [
                (["show", "fifo.chl"], 1, fifo),
                (["check", "fifo.chl"], 1, fifo),
                (["install", "fifo.chl", "qbst.exe"], 1, fifo),
                (["extract", "fifo.chl", "out.chl"], 1, fifo),
            ]
        for args, status, err in cases:
            with self.subTest(args):
                self.assertEqual(self.chl(*args), (status, b"", err))
        self.assertFalse(os.path.exists(self.path("out.chl")))

    @posix_only("/dev/full")
    def test_a_full_standard_output_is_a_failed_write(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([QUIBCHL, "export", "camp.chl"], cwd=self.dir, stdout=full,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.returncode, result.stderr),
                         (28, b"quibchl: cannot write the standard output: No space left on "
                              b"device (error 28)\n"))

    @posix_only("/dev/full, descriptors closed at start")
    def test_standard_streams_that_fail_say_so(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        campaign = self.get("camp.chl")
        full = open("/dev/full", "wb") if os.path.exists("/dev/full") else None
        if full is not None:
            self.addCleanup(full.close)
        cases = [
            # what, shell redirections, the command, stdout, status, stderr
            ("a closed standard output", ">&-", ["export", "camp.chl"], None, 9,
             b"quibchl: cannot write the standard output: Bad file descriptor (error 9)\n"),
            ("a closed standard input", "0<&-", ["import", "-", "out.chl"], None, 9,
             b"quibchl: cannot read the standard input: Bad file descriptor (error 9)\n"),
            ("a closed standard input, a file read", "0<&-", ["show", "camp.chl"], None, 0, b""),
        ]
        if full is not None:
            cases.append(("a full disk", "", ["export", "camp.chl"], full, 28,
                          b"quibchl: cannot write the standard output: No space left on device "
                          b"(error 28)\n"))
        for what, redirect, args, stdout, status, err in cases:
            with self.subTest(what):
                result = subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirect, QUIBCHL,
                                         *args], cwd=self.dir, stdout=stdout or subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        timeout=60)
                self.assertEqual((result.returncode, result.stderr), (status, err))
        self.assertEqual(self.listdir(), ["camp.chl"])
        self.assertEqual(self.get("camp.chl"), campaign)

    @posix_only("/dev/full, descriptors closed at start")
    def test_nothing_to_print_never_fails_on_a_stream_that_cannot_be_written(self):
        # An empty output is no write: a command that prints nothing ends as it would with
        # standard output writable, whether that is closed or a full disk; a refusal keeps
        # its own line alone.
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        campaign = self.get("camp.chl")
        status, document, _ = self.chl("export", "camp.chl")
        self.assertEqual(status, 0)
        self.put("camp.json", document)
        self.put("qbst.exe", patched(random_bytes(EXE_SIZE, 4), campaign))
        full = open("/dev/full", "wb") if os.path.exists("/dev/full") else None
        if full is not None:
            self.addCleanup(full.close)
        outputs = [("a closed standard output", ">&-", None)]
        if full is not None:
            outputs.append(("a full disk", "", full))
        cases = [
            # the command (OUT: the file it writes), status, stderr
            (["new", "OUT"], 0, b""),
            (["import", "camp.json", "OUT"], 0, b""),
            (["extract", "qbst.exe", "OUT"], 0, b""),
            (["report", "camp.chl", "OUT"], 0, b""),
            (["diff", "camp.chl", "camp.chl"], 0, b""),
            (["show", "missing.chl"], 1, b"quibchl: " + quoted(b"missing.chl") + b" not found\n"),
        ]
        for what, redirect, stdout in outputs:
            for args, status, err in cases:
                with self.subTest(output=what, args=args):
                    name = "out-%d.chl" % len(self.listdir())
                    writes = "OUT" in args
                    args = [name if arg == "OUT" else arg for arg in args]
                    result = subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirect, QUIBCHL,
                                             *args], cwd=self.dir,
                                            stdout=stdout or subprocess.PIPE,
                                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                            timeout=60)
                    self.assertEqual((result.returncode, result.stderr), (status, err))
                    if writes:
                        self.assertGreaterEqual(len(self.get(name)), CHL_SIZE)
        self.assertEqual(self.get("camp.chl"), campaign)

    def test_a_file_read_that_is_standard_output_is_refused(self):
        # 1<>FILE and >>FILE keep the file's bytes, so what a command prints would land on a
        # file it reads: that is refused before anything is read or written, as an output file
        # that is an input is.
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        campaign = self.get("camp.chl")
        old = bytearray(campaign)
        set_slot(old, 1, 49, 1000)
        self.put("old.chl", bytes(old))
        self.put("qbst.exe", patched(random_bytes(EXE_SIZE, 5), campaign))
        cases = [
            # the command, the file standard output is, how it is opened
            (["report", "camp.chl", "-"], "camp.chl", "r+b"),  # 1<>camp.chl
            (["report", "camp.chl"], "camp.chl", "ab"),  # >>camp.chl
            (["report", "--against", "old.chl", "camp.chl"], "old.chl", "ab"),
            (["show", "camp.chl"], "camp.chl", "ab"),
            (["export", "camp.chl"], "camp.chl", "r+b"),
            (["diff", "old.chl", "camp.chl"], "camp.chl", "ab"),
            (["set", "camp.chl", "--all", "Points=1000"], "camp.chl", "ab"),
            (["check", "camp.chl", "qbst.exe"], "qbst.exe", "ab"),
            (["install", "camp.chl"], "qbst.exe", "ab"),
        ]
        files = {name: self.get(name) for name in self.listdir()}
        for args, output, mode in cases:
            with self.subTest(args=args, output=output, mode=mode):
                with open(self.path(output), mode) as stdout:
                    result = subprocess.run([*RUNNER, QUIBCHL, *args], cwd=self.dir,
                                            stdout=stdout, stderr=subprocess.PIPE,
                                            stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, b"quibchl: standard output is the same file as the input " +
                                     quoted(output.encode()) + b"; nothing was written\n"))
                self.assertEqual({name: self.get(name) for name in self.listdir()}, files)
        # Into another file, the page goes out whole.
        with open(self.path("page.html"), "ab") as stdout:
            result = subprocess.run([*RUNNER, QUIBCHL, "report", "camp.chl", "-"], cwd=self.dir,
                                    stdout=stdout, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertTrue(self.get("page.html").startswith(b"<!DOCTYPE html>"))

    def test_a_closed_pipe_ends_the_output_with_its_number_and_no_line(self):
        # The reader is gone before quibchl starts (the first write fails), or goes part way
        # through an output larger than the pipe (a write after partial ones fails).
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        script = '{ sleep 0.3; exec "$@"; } | (exec 0<&-; sleep 1); exit "${PIPESTATUS[0]}"'
        for args in (["export", "camp.chl"], ["show", "camp.chl", "--mission", "1"]):
            with self.subTest(args):
                result = subprocess.run(["bash", "-c", script, "bash", *RUNNER, QUIBCHL, *args],
                                        cwd=self.dir, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (BROKEN_PIPE, b""))
        # Files are done before the output: a set into a closed pipe still saves.
        status, out, err = self.chl("set", "camp.chl", "--all", "Points=1000")
        self.assertEqual((status, err), (0, b""))
        changed = self.get("camp.chl")
        self.assertEqual(self.chl("new", "--force", "camp.chl")[0], 0)
        result = subprocess.run(["bash", "-c", script, "bash", *RUNNER, QUIBCHL, "set",
                                 "camp.chl", "--all", "Points=1000"], cwd=self.dir,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (BROKEN_PIPE, b""))
        self.assertEqual(self.get("camp.chl"), changed)

    def test_an_output_larger_than_the_pipe_goes_out_whole_or_stops_quietly(self):
        if not hasattr(fcntl, "F_SETPIPE_SZ"):
            self.skipTest("no pipe sizes here")
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        status, document, err = self.chl("export", "camp.chl")
        self.assertEqual((status, err), (0, b""))
        self.assertGreater(len(document), 4 * 4096)
        for keep in (len(document), 100):
            with self.subTest(read=keep):
                read_end, write_end = os.pipe()
                fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
                run = subprocess.Popen([*RUNNER, QUIBCHL, "export", "camp.chl"], cwd=self.dir,
                                       stdout=write_end, stderr=subprocess.PIPE,
                                       stdin=subprocess.DEVNULL)
                os.close(write_end)
                got = b""
                with os.fdopen(read_end, "rb", buffering=0) as reader:
                    while len(got) < keep:
                        piece = reader.read(min(997, keep - len(got)))
                        if not piece:
                            break
                        got += piece
                err = run.communicate(timeout=60)[1]
                if keep == len(document):
                    self.assertEqual((run.returncode, err, got), (0, b"", document))
                else:
                    self.assertEqual((run.returncode, err, got),
                                     (BROKEN_PIPE, b"", document[:keep]))

    @posix_only("/dev/full")
    def test_a_failed_output_wins_over_differences_found(self):
        # diff and check that found something, their findings never reaching the reader: the
        # failed write's number, not 2.
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.assertEqual(self.chl("new", "a.chl")[0], 0)
        changed = bytearray(self.get("a.chl"))
        changed[slot(1, 13)] = 0x10  # outside 1..4: a difference and a problem
        self.put("b.chl", bytes(changed))
        full_line = (b"quibchl: cannot write the standard output: No space left on device "
                     b"(error 28)\n")
        script = '{ sleep 0.3; exec "$@"; } | (exec 0<&-; sleep 1); exit "${PIPESTATUS[0]}"'
        for args in (["diff", "a.chl", "b.chl"], ["check", "b.chl"]):
            with self.subTest(args=args, output="a full disk"):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([QUIBCHL, *args], cwd=self.dir, stdout=full,
                                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                            timeout=60)
                self.assertEqual((result.returncode, result.stderr), (28, full_line))
            with self.subTest(args=args, output="a closed pipe"):
                result = subprocess.run(["bash", "-c", script, "bash", *RUNNER, QUIBCHL, *args],
                                        cwd=self.dir, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (BROKEN_PIPE, b""))
        # A run that failed keeps its own number and line.
        with open("/dev/full", "wb") as full:
            result = subprocess.run([QUIBCHL, "diff", "a.chl", "absent.chl"], cwd=self.dir,
                                    stdout=full, stderr=subprocess.PIPE,
                                    stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"quibchl: " + quoted(b"absent.chl") + b" not found\n"))


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv[1])
    QUIBPATCH = os.path.abspath(sys.argv[2])
    suite.main(argv=[sys.argv[0], *sys.argv[3:]])
