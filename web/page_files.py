#!/usr/bin/python3
"""The page's generated files (web/CMakeLists.txt):
  page_files.py style STYLE.css FONT.woff2 OUT.css   the style with the font as a data URL
                                                     in place of @SCREEN_FONT@
  page_files.py wasm-script NAME MODULE.wasm OUT.js  the wasm as base64 in a script that
                                                     sets quibWasm[NAME] (for file://)
  page_files.py page IN.html OUT.html IN.js...       the page with the scripts given inline
                                                     in its head, in place of <!--HEAD-SCRIPT-->,
                                                     as one script without their lines of
                                                     comment
  page_files.py bundle OUT.js IN.js...               the page's scripts, in the order given,
                                                     as one script (one request before the
                                                     first screen, not one each), without
                                                     their lines of comment (those whose first
                                                     characters are //): the page's bytes are
                                                     budgeted
"""
import base64
import sys


HEAD_SCRIPT = "<!--HEAD-SCRIPT-->"


def bundled(scripts):
    """The scripts as one, without their lines of comment."""
    lines = []
    for script in scripts:
        with open(script, encoding="utf-8") as f:
            text = f.read()
        if not text.endswith("\n"):
            text += "\n"
        lines += [line for line in text.splitlines(keepends=True)
                  if not line.lstrip().startswith("//")]
    return "".join(lines)


def main(argv):
    if len(argv) == 5 and argv[1] == "style":
        _, _, style, font, out = argv
        with open(font, "rb") as f:
            url = "data:font/woff2;base64," + base64.b64encode(f.read()).decode("ascii")
        with open(style, encoding="utf-8") as f:
            text = f.read()
        if "@SCREEN_FONT@" not in text:
            sys.exit(f"{style}: no @SCREEN_FONT@ to put the font in")
        with open(out, "w", encoding="utf-8") as f:
            f.write(text.replace("@SCREEN_FONT@", url))
    elif len(argv) == 5 and argv[1] == "wasm-script":
        _, _, name, wasm, out = argv
        with open(wasm, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        with open(out, "w", encoding="ascii") as f:
            f.write(f'(window.quibWasm = window.quibWasm || {{}})["{name}"] = "{data}";\n')
    elif len(argv) >= 5 and argv[1] == "page":
        page, out, scripts = argv[2], argv[3], argv[4:]
        with open(page, encoding="utf-8") as f:
            text = f.read()
        if text.count(HEAD_SCRIPT) != 1:
            sys.exit(f"{page}: not one {HEAD_SCRIPT} to put the head's script in")
        script = bundled(scripts)
        if "</script" in script.lower() or "<!--" in script:
            sys.exit(f"{page}: a script to inline holds </script or <!--")
        with open(out, "w", encoding="utf-8") as f:
            f.write(text.replace(HEAD_SCRIPT, "<script>\n" + script + "</script>"))
    elif len(argv) >= 4 and argv[1] == "bundle":
        out, scripts = argv[2], argv[3:]
        with open(out, "w", encoding="utf-8") as f:
            f.write(bundled(scripts))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
