// cp437_glyphs: prints the code point of each code page 437 glyph the screens draw, one per
// line in hex, as the font subsetter takes them: the page's font holds these and no more.
#include <cstdio>

#include "base/cp437.h"

int main() {
  for (int byte = 0; byte < 256; ++byte) {
    std::printf("%04X\n", static_cast<unsigned>(quib::Cp437Glyph(static_cast<std::uint8_t>(byte))));
  }
  return 0;
}
