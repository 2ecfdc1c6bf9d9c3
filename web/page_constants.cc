// page_constants: prints the page's constants script (constants.js): what the page must know of
// the C++ (the screen's size, how a key is packed, the named keys' virtual keys) and of the
// build (each module's script and factory, given as arguments), as quib.constants.
//   page_constants EDITOR EDITOR_FACTORY TOOLBOX TOOLBOX_FACTORY > constants.js
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/page_keys.h"

namespace {

// text as a JavaScript string literal (the names are ASCII; anything else is escaped).
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: page_constants EDITOR EDITOR_FACTORY TOOLBOX TOOLBOX_FACTORY\n", stderr);
    return 2;
  }
  std::string named;
  for (const quib::PageNamedKey& key : quib::kPageNamedKeys) {
    if (!named.empty()) named += ", ";
    named += Quoted(key.name) + ": " + std::to_string(key.virtual_key);
  }
  std::printf(
      "// The page's constants, generated from the C++ by web/page_constants.cc: do not edit.\n"
      "\"use strict\";\n"
      "(globalThis.quib = globalThis.quib || {}).constants = Object.freeze({\n"
      "  screen: Object.freeze({ rows: %d, columns: %d }),\n"
      "  keys: Object.freeze({\n"
      "    virtualKeyMask: %u, characterShift: %d, characterMask: %u,\n"
      "    alt: %u, ctrl: %u, shift: %u,\n"
      "    f1: %u, functionKeys: %d,\n"
      "    named: Object.freeze({ %s }),\n"
      "  }),\n"
      "  modules: Object.freeze({\n"
      "    editor: Object.freeze({ script: %s, factory: %s }),\n"
      "    toolbox: Object.freeze({ script: %s, factory: %s }),\n"
      "  }),\n"
      "});\n",
      quib::kScreenRows, quib::kScreenColumns, static_cast<unsigned>(quib::kPageVirtualKeyMask),
      quib::kPageCharacterShift, static_cast<unsigned>(quib::kPageCharacterMask),
      static_cast<unsigned>(quib::kPageAlt), static_cast<unsigned>(quib::kPageCtrl),
      static_cast<unsigned>(quib::kPageShift), static_cast<unsigned>(quib::kPageF1),
      quib::kPageFunctionKeys, named.c_str(), Quoted(argv[1]).c_str(), Quoted(argv[2]).c_str(),
      Quoted(argv[3]).c_str(), Quoted(argv[4]).c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
