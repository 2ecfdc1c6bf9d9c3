/*
 * Plays queued keys back in order, noting where the cursor stood at each read.
 */
#include "testing/scripted_console.h"

namespace quib {

std::uint8_t ScriptedConsole::ReadKey() {
  // Checked before the position is recorded, so read_positions_ gains entries only for delivered
  // keys.
  if (keys_.empty()) throw KeyboardClosed("key script ran out");
  read_positions_.emplace_back(CursorColumn(), CursorRow());
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedConsole::Keys(std::string_view codes) {
  for (char c : codes) keys_.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace quib
