#!/usr/bin/python3
"""The page's generated files (web/CMakeLists.txt):
  page_files.py style STYLE.css FONT.woff2 OUT.css   the style with the font as a data URL
                                                     in place of @SCREEN_FONT@
  page_files.py wasm-script NAME MODULE.wasm OUT.js  the wasm as base64 in a script that
                                                     sets quibWasm[NAME] (for file://)
  page_files.py script IN.js OUT.js                  the page's script without its lines of
                                                     comment (those whose first characters
                                                     are //): the page's bytes are budgeted
"""
import base64
import sys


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
    elif len(argv) == 4 and argv[1] == "script":
        _, _, script, out = argv
        with open(script, encoding="utf-8") as f:
            lines = [line for line in f if not line.lstrip().startswith("//")]
        with open(out, "w", encoding="utf-8") as f:
            f.writelines(lines)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
