#!/usr/bin/env python3
"""The texts of the Windows zip (make dist), for a person who has only the zip: README.txt
names every command that `quibchl --help` lists and tells the Windows facts (the backup that
quibchl install keeps and restore puts back, Ctrl+C keeping the edits, 80x24, double quotes,
names in the programs' lines as Command Prompt takes them, closing the game, the exit
statuses of Windows), with none of the sentences it once had wrong; each manual page is an
HTML file with its title, the sections of its source and links to the other pages in the zip;
campaign-json.txt is docs/campaign-json.md as plain text with Windows names; LICENSE.txt is
the licence.

Usage: zip_docs_test.py ZIP QUIBCHL  (run from the source folder, by tests/package_lint.sh)
"""

import html.parser
import os
import re
import subprocess
import sys
import unittest
import zipfile

ZIP = None
QUIBCHL = None
PAGES = ("quibtask", "quibpatch", "quibchl")


def zip_text(name):
    """The zip's file NAME (under its one folder) as text, CR LF read as LF."""
    with zipfile.ZipFile(ZIP) as archive:
        folder = archive.namelist()[0].split("/")[0]
        return archive.read(folder + "/" + name).decode("utf-8").replace("\r\n", "\n")


def zip_names():
    with zipfile.ZipFile(ZIP) as archive:
        return {name.split("/", 1)[1] for name in archive.namelist() if "/" in name}


def one_line(text):
    return " ".join(text.split())


class ReadmeTest(unittest.TestCase):
    def setUp(self):
        self.text = one_line(zip_text("README.txt"))

    def test_names_every_command_of_the_toolbox(self):
        usage = subprocess.run([QUIBCHL, "--help"], capture_output=True, text=True, timeout=60)
        self.assertEqual(usage.returncode, 0)
        commands = re.findall(r"^  ([a-z]+)  ", usage.stdout.split("Commands:")[1], re.M)
        self.assertGreaterEqual(len(commands), 11, usage.stdout)  # the list was found
        for command in commands:
            with self.subTest(command):
                self.assertTrue("quibchl " + command + " " in self.text, command)

    def test_tells_what_the_programs_do_on_windows(self):
        facts = [
            "quibchl install --dry-run camp.chl",  # the install that keeps a backup
            "qbst.exe.original",
            "quibchl restore",                      # and puts the game back
            "camp.chl.save",                        # Ctrl+C keeps the unsaved edits
            "the next start on camp.chl says on its main menu",
            "0xC000013A", "-1073741510",            # Ctrl+C's status, as cmd shows it
            "at least 80 columns and 24 rows",
            "double quotes around a name with spaces",
            "names a file: as Command Prompt takes it",  # the programs' lines, not '...'
            "Close the game",
            "sharing violation",
            "Sharing violation (error 103)\" (exit status 103)",  # the game held open
            "whatever the console's code page",    # Unicode in the console, bytes in a file
            "byte for byte as on Linux",
            "LongPathsEnabled", "tested under Wine", "not tested on Windows itself",
            "33 a lock held elsewhere",
            "80 a name that is taken",
            "--force", "--dry-run", "--help", "--version",
            "quibtask.html", "campaign-json.txt", "LICENSE.txt",
        ]
        for fact in facts:
            with self.subTest(fact):
                self.assertTrue(fact.lower() in self.text.lower(), fact)

    def test_says_none_of_the_wrong_sentences(self):
        wrong = [
            "Ctrl+C ends the editor at once, without saving",
            "80 columns and 25 rows",
            "Copy qbst.exe first",
            "new, extract, show, export, import, diff, check",
            "sharing violation (exit status 5)",  # the game held open gives 103
            "3 path not found",                    # a missing folder gives 103
            "2 file not found",                    # a missing file is the refusal 1
            "the menu may show the name in single quotes",
            "names the copy between single quotes",
        ]
        for sentence in wrong:
            with self.subTest(sentence):
                self.assertFalse(sentence.lower() in self.text.lower(), sentence)


    def test_shows_every_line_of_the_programs_with_names_as_command_prompt_takes_them(self):
        # A Windows line names a file bare or in double quotes, never 'camp.chl' as on Linux:
        # no name of a file between single quotes anywhere in README.txt.
        text = zip_text("README.txt")
        for line in ["the unsaved edits are in camp.chl.save",
                     '"cannot open qbst.exe for reading and writing: Sharing']:
            self.assertTrue(line in text, line)
        single = re.findall(r"(?<![A-Za-z])'[^'\n]*\.(?:chl|exe|save|json|original|undo|html|txt)"
                            r"(?:\.[0-9]+)?'", text, re.I)
        self.assertEqual(single, [])


class TagChecker(html.parser.HTMLParser):
    """The title, the sections (h1 ids), the links, and every tag closed in order."""
    VOID = {"meta", "br", "hr", "img", "link", "input", "wbr", "col", "area", "base"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []
        self.title = ""
        self.sections = []
        self.links = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "h1" and "id" in attrs:
            self.sections.append(attrs["id"])
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag not in self.VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.open[-1:] or "nothing"))
        else:
            self.open.pop()

    def handle_data(self, data):
        if self.open and self.open[-1] == "title":
            self.title += data


class ManualTest(unittest.TestCase):
    def test_each_page_is_well_formed_html_with_its_title_sections_and_links(self):
        names = zip_names()
        for page in PAGES:
            with self.subTest(page):
                self.assertIn(page + ".html", names)
                checker = TagChecker()
                checker.feed(zip_text(page + ".html"))
                checker.close()
                self.assertEqual((checker.faults, checker.open), ([], []))
                self.assertEqual(checker.title, page.upper() + "(1)")
                with open(os.path.join("man", page + ".1")) as source:
                    headings = re.findall(r'^\.SH "?([^"\n]*)"?$', source.read(), re.M)
                self.assertEqual([s.replace("_", " ") for s in checker.sections], headings)
                self.assertIn("SEE ALSO", headings)
                pages = {h for h in checker.links if not h.startswith("#")}
                self.assertEqual(pages, {p + ".html" for p in PAGES if p != page})

    def test_each_page_names_what_the_zip_and_windows_have(self):
        # The places and commands of Linux that the pages' sources name are replaced by
        # Windows' (man/windows.sed): none is left, and what stands in their place is there.
        names = zip_names()
        linux = ["share/doc", "campaign-json.md", "cp qbst.exe", "mv qbst.exe", "/usr/"]
        for page in PAGES:
            text = one_line(re.sub(r"<[^>]*>", "", zip_text(page + ".html")))
            for word in linux:
                with self.subTest(page=page, linux=word):
                    self.assertNotIn(word, text)
        quibchl = one_line(re.sub(r"<[^>]*>", "", zip_text("quibchl.html")))
        self.assertIn("campaign-json.txt, in the zip beside the programs", quibchl)
        self.assertIn("campaign-json.txt", names)
        quibpatch = one_line(re.sub(r"<[^>]*>", "", zip_text("quibpatch.html")))
        self.assertIn("copy qbst.exe qbst.exe.new, then move /y qbst.exe.new qbst.exe",
                      quibpatch)


class CampaignJsonTest(unittest.TestCase):
    def test_is_the_description_as_plain_text_with_windows_names(self):
        text = zip_text("campaign-json.txt")
        with open("docs/campaign-json.md", encoding="utf-8") as source:
            markdown = source.read()
        headings = re.findall(r"^#+ (.*)$", markdown, re.M)
        self.assertGreater(len(headings), 5)
        lines = text.split("\n")
        for heading in headings:
            title = heading.replace("`", '"')
            with self.subTest(title):
                underlined = [i for i, line in enumerate(lines[:-1]) if line == title and
                              re.fullmatch(r"([=~-])\1*", lines[i + 1]) and
                              len(lines[i + 1]) == len(title)]
                self.assertEqual(len(underlined), 1, title)
        for mark in ("```", "`", "|---", "# ", "./-"):
            with self.subTest(mark):
                self.assertFalse(mark in text, mark)
        self.assertTrue(r".\-" in text)
        self.assertTrue('"Format": "quibstrike challenge 2"' in text)  # the example, whole
        self.assertLessEqual(max(len(line) for line in lines if not line.startswith("    ")), 79)


class LicenceTest(unittest.TestCase):
    def test_the_zip_carries_the_licence(self):
        with open("LICENSE", encoding="utf-8") as source:
            self.assertEqual(zip_text("LICENSE.txt"), source.read())


if __name__ == "__main__":
    ZIP, QUIBCHL = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
