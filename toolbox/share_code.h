// Share codes: a campaign as plain text of letters and digits that survives a chat message, a
// forum post and a URL's fragment, holding the campaign as its difference from the default one.
//
// A code, format 1, character by character (whitespace anywhere is ignored when read):
//   "QS"       2 letters: a share code
//   version    1 digit (base 62, below): 1
//   length     the number of the body's characters, in base-31 digits, least significant
//              first: each digit but the last as 31 + its value (31..61), the last as its
//              value (0..30); 1 to 3 digits (a body of up to 29790 characters)
//   check      1 digit: the sum of (i + 1) * value of each character before it (i from 0),
//              modulo 61, so that a changed or swapped character there is found
// Every format keeps this header; what the body holds is the version's.
//   body       the body's bytes in base 62, each whole group of 8 bytes as 11 digits, a last
//              group of 1..7 bytes as 2, 3, 5, 6, 7, 9 or 10 (the fewest that hold it), each
//              group the bytes' number most significant byte first, in digits most
//              significant first
// Base 62's digits are 0-9 (0..9), A-Z (10..35), a-z (36..61).
//
// The body's bytes: runs, then the CRC-32 (IEEE, as zlib's crc32) of the whole 15105-byte
// campaign, least significant byte first (4 bytes). Each run is
//   skip       a number: the bytes kept as the default campaign holds them
//   size       a number: the run's bytes n, times 4, plus its kind
//   kind 0     n bytes, the campaign's own
//   kind 1     one byte, repeated n times
//   kind 2     a number d from 1: n bytes copied one by one from d bytes before (so that a
//              copy may repeat what it has just made)
// where a number is 1 to 3 bytes of 7 bits each, least significant first, the top bit set on
// each byte but the last. No run goes past the campaign's end; after the last run the rest is
// the default campaign's. The default campaign is thus "QS1" and three digits more, then
// its checksum.
#ifndef QUIB_TOOLBOX_SHARE_CODE_H_
#define QUIB_TOOLBOX_SHARE_CODE_H_

#include <string>
#include <string_view>

#include "base/status.h"
#include "challenge/challenge_set.h"

namespace quib {

inline constexpr int kShareCodeVersion = 1;

// The share code of set, on one line without its newline.
std::string ShareCode(const ChallengeSet& set);

// What is wrong with a code that is read: nothing, a character that is no letter or digit,
// no share code at all (another text), a code cut short, a code with a changed character (its
// checks fail), or a code of a format this program does not know.
enum class ShareCodeFault { kNone, kForeignCharacter, kNotACode, kCut, kMistyped, kUnknownVersion };

// Reads code, whitespace (space, tab, CR, LF, FF, VT) anywhere ignored as a chat client or a
// forum adds it. Ok with *set the campaign the code holds, or a refusal whose line says which
// fault *fault names ("the share code is cut: ..."); *set is then left as it was. A code
// is never read as another campaign: its checksum holds every byte. A character that is no
// letter or digit is shown between single quotes on every system ('-'): it is a character of
// the code, not a file's name for a shell.
Status CampaignFromShareCode(std::string_view code, ChallengeSet* set, ShareCodeFault* fault);

}  // namespace quib

#endif  // QUIB_TOOLBOX_SHARE_CODE_H_
