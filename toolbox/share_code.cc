#include "toolbox/share_code.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/escaped_text.h"
#include "challenge/default_set.h"

namespace quib {
namespace {

constexpr std::string_view kMagic = "QS";
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kBase = 62;
constexpr int kLengthBase = 31;         // a length digit's value; from 31 on, one follows
constexpr std::size_t kLengthDigits = 3;  // the most: 29790 characters
constexpr int kCheckModulus = 61;
constexpr std::size_t kGroupBytes = 8;
// The digits of a group of 0..8 bytes: the fewest d with 62^d >= 256^bytes.
constexpr std::array<std::size_t, kGroupBytes + 1> kGroupDigits = {0, 2, 3, 5, 6, 7, 9, 10, 11};
constexpr std::size_t kChecksumBytes = 4;
constexpr std::size_t kNumberBytes = 3;  // a run's number: 7 bits a byte, below 2^21
// The kinds of run, each run's size being its bytes times kKinds plus its kind.
constexpr std::size_t kLiteral = 0;
constexpr std::size_t kRepeat = 1;
constexpr std::size_t kCopy = 2;
constexpr std::size_t kKinds = 4;  // 3 is no kind
// A run of one repeated byte at least this long is a repeat of its own, not part of another
// run; likewise a copy of earlier bytes.
constexpr std::size_t kRepeatAlone = 5;
constexpr std::size_t kCopyAlone = 8;
// Unchanged bytes a run takes in rather than ending: a new run's two numbers cost as much.
constexpr std::size_t kGapTaken = 3;

std::optional<int> DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return std::nullopt;
}

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// CRC-32 as zlib's crc32 (the reflected polynomial 0xEDB88320, all ones in and out).
std::uint32_t Crc32(ConstBytes bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

int HeaderCheck(std::string_view header) {
  int sum = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    sum = (sum + static_cast<int>(i + 1) * *DigitValue(header[i])) % kCheckModulus;
  }
  return sum;
}

void PutNumber(std::size_t n, std::vector<std::uint8_t>* out) {
  while (n >= 0x80) {
    out->push_back(static_cast<std::uint8_t>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out->push_back(static_cast<std::uint8_t>(n));
}

// The length of the run of bytes equal to t[at] from at.
std::size_t RepeatAt(ConstBytes t, std::size_t at) {
  std::size_t end = at;
  while (end < t.size() && t[end] == t[at]) ++end;
  return end - at;
}

// Where earlier bytes of a campaign match those at a place: the places before it, chained by a
// hash of their first three bytes, tried newest first.
class MatchFinder {
 public:
  explicit MatchFinder(ConstBytes t) : t_(t), head_(kHashes, kNone), previous_(t.size(), kNone) {}

  // The longest run of bytes from at equal to those distance bytes before (a copy may overlap
  // what it makes), among the places before at; length 0 when there is none.
  std::pair<std::size_t, std::size_t> Longest(std::size_t at) {
    for (; added_ < at && added_ + 3 <= t_.size(); ++added_) {
      const std::size_t hash = Hash(added_);
      previous_[added_] = head_[hash];
      head_[hash] = added_;
    }
    std::size_t best = 0;
    std::size_t distance = 0;
    if (at + 3 > t_.size()) return {0, 0};
    std::size_t from = head_[Hash(at)];
    for (int tries = 0; from != kNone && tries < kTries; ++tries, from = previous_[from]) {
      std::size_t length = 0;
      while (at + length < t_.size() && t_[at + length] == t_[from + length]) ++length;
      if (length > best) {
        best = length;
        distance = at - from;
      }
    }
    return {best, distance};
  }

 private:
  static constexpr std::size_t kHashes = 1 << 14;
  static constexpr std::size_t kNone = SIZE_MAX;
  static constexpr int kTries = 48;
  std::size_t Hash(std::size_t at) const {
    return ((t_[at] * 2654435761u) ^ (t_[at + 1] * 40503u) ^ t_[at + 2]) % kHashes;
  }
  ConstBytes t_;
  std::vector<std::size_t> head_;
  std::vector<std::size_t> previous_;
  std::size_t added_ = 0;
};

// The runs of campaign against the default, then the checksum.
std::vector<std::uint8_t> BodyBytes(const ChallengeSet& set) {
  ChallengeSet base;
  FillDefaultChallengeSet(base);
  const ConstBytes t = set.bytes;
  const ConstBytes d = base.bytes;
  const std::size_t n = t.size();
  MatchFinder matches(t);
  // Whether a run of its own is worth starting at at: a repeat or a copy long enough.
  const auto alone = [&](std::size_t at) {
    return RepeatAt(t, at) >= kRepeatAlone || matches.Longest(at).first >= kCopyAlone;
  };
  std::vector<std::uint8_t> body;
  std::size_t at = 0;
  while (true) {
    std::size_t start = at;
    while (start < n && t[start] == d[start]) ++start;
    if (start == n) break;
    PutNumber(start - at, &body);
    const std::size_t repeat = RepeatAt(t, start);
    const auto [copy, distance] = matches.Longest(start);
    if (copy >= kCopyAlone && copy > repeat) {
      PutNumber(copy * kKinds + kCopy, &body);
      PutNumber(distance, &body);
      at = start + copy;
      continue;
    }
    if (repeat >= kRepeatAlone) {
      PutNumber(repeat * kKinds + kRepeat, &body);
      body.push_back(t[start]);
      at = start + repeat;
      continue;
    }
    std::size_t end = start;
    while (end < n) {
      if (t[end] != d[end]) {
        if (end > start && alone(end)) break;
        ++end;
        continue;
      }
      std::size_t gap = end;
      while (gap < n && t[gap] == d[gap]) ++gap;
      if (gap == n || gap - end > kGapTaken) break;
      end = gap;
    }
    PutNumber((end - start) * kKinds + kLiteral, &body);
    body.insert(body.end(), t.begin() + start, t.begin() + end);
    at = end;
  }
  const std::uint32_t crc = Crc32(t);
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    body.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  }
  return body;
}

std::string Base62(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += kGroupBytes) {
    const std::size_t size = std::min(kGroupBytes, bytes.size() - at);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes[at + i];
    std::string group(kGroupDigits[size], '0');
    for (std::size_t i = group.size(); i-- > 0;) {
      group[i] = kDigits[value % kBase];
      value /= kBase;
    }
    text += group;
  }
  return text;
}

// The bytes of base-62 text, or nullopt for a length no groups give or a group's number
// larger than its bytes hold.
std::optional<std::vector<std::uint8_t>> FromBase62(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t left = text.size() - at;
    std::size_t size = kGroupBytes;
    if (left < kGroupDigits[kGroupBytes]) {
      size = 0;
      while (size < kGroupBytes && kGroupDigits[size] != left) ++size;
      if (kGroupDigits[size] != left) return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kGroupDigits[size]; ++i) {
      const auto digit = static_cast<std::uint64_t>(*DigitValue(text[at + i]));
      if (value > (UINT64_MAX - digit) / kBase) return std::nullopt;
      value = value * kBase + digit;
    }
    if (size < kGroupBytes && value >> (8 * size) != 0) return std::nullopt;
    for (std::size_t i = size; i-- > 0;) {
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    at += kGroupDigits[size];
  }
  return bytes;
}

// A run's number at *at, moving past it; nullopt past the end or when longer than 3 bytes.
std::optional<std::size_t> TakeNumber(ConstBytes bytes, std::size_t* at) {
  std::size_t value = 0;
  for (std::size_t i = 0; i < kNumberBytes; ++i) {
    if (*at == bytes.size()) return std::nullopt;
    const std::uint8_t b = bytes[(*at)++];
    value |= std::size_t{b & 0x7Fu} << (7 * i);
    if ((b & 0x80) == 0) return value;
  }
  return std::nullopt;
}

// Applies the runs to the default campaign; false when they do not fit it.
bool ApplyRuns(ConstBytes runs, ChallengeSet* set) {
  FillDefaultChallengeSet(*set);
  std::size_t at = 0;
  std::size_t place = 0;
  while (at < runs.size()) {
    const std::optional<std::size_t> skip = TakeNumber(runs, &at);
    const std::optional<std::size_t> size = TakeNumber(runs, &at);
    if (!skip || !size || *size < kKinds || *skip > kChallengeSetSize - place) return false;
    place += *skip;
    const std::size_t count = *size / kKinds;
    if (count > kChallengeSetSize - place) return false;
    switch (*size % kKinds) {
      case kLiteral:
        if (runs.size() - at < count) return false;
        std::copy_n(runs.begin() + at, count, set->bytes.begin() + place);
        at += count;
        break;
      case kRepeat:
        if (at == runs.size()) return false;
        std::fill_n(set->bytes.begin() + place, count, runs[at++]);
        break;
      case kCopy: {
        const std::optional<std::size_t> distance = TakeNumber(runs, &at);
        if (!distance || *distance == 0 || *distance > place) return false;
        for (std::size_t i = 0; i < count; ++i) {
          set->bytes[place + i] = set->bytes[place + i - *distance];
        }
        break;
      }
      default:
        return false;
    }
    place += count;
  }
  return true;
}

std::string LengthDigits(std::size_t length) {
  std::string digits;
  while (length >= kLengthBase) {
    digits += kDigits[kLengthBase + length % kLengthBase];
    length /= kLengthBase;
  }
  return digits + kDigits[length];
}

Status Fault(ShareCodeFault kind, const std::string& line, ShareCodeFault* fault) {
  *fault = kind;
  return Status::Refusal(line);
}

}  // namespace

std::string ShareCode(const ChallengeSet& set) {
  const std::string body = Base62(BodyBytes(set));
  std::string header = std::string(kMagic) + kDigits[kShareCodeVersion] + LengthDigits(body.size());
  header += kDigits[HeaderCheck(header)];
  return header + body;
}

Status CampaignFromShareCode(std::string_view text, ChallengeSet* set, ShareCodeFault* fault) {
  *fault = ShareCodeFault::kNone;
  std::string code;
  std::size_t character = 0;  // of text, counted in UTF-8
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++character;
    if (IsWhitespace(text[i])) continue;
    if (!DigitValue(text[i])) {
      std::size_t end = i + 1;  // the whole of a UTF-8 character
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      return Fault(ShareCodeFault::kForeignCharacter,
                   "the share code holds '" + EscapedName(text.substr(i, end - i)) +
                       "' at character " + std::to_string(character) +
                       ", which is no letter or digit: a share code is letters and digits only",
                   fault);
    }
    code += text[i];
  }
  const std::string cut = "the share code is cut: ";
  const std::string mistyped = "the share code is mistyped: ";
  if (code.empty()) return Fault(ShareCodeFault::kNotACode, "the share code is empty", fault);
  if (std::string_view(code).substr(0, kMagic.size()) != kMagic.substr(0, code.size())) {
    return Fault(ShareCodeFault::kNotACode,
                 "that is no share code: a share code starts with " + std::string(kMagic), fault);
  }
  std::size_t at = kMagic.size() + 1;  // past the version
  std::size_t length = 0;
  std::size_t scale = 1;
  for (std::size_t digits = 0;; ++digits) {
    if (at >= code.size()) {
      return Fault(ShareCodeFault::kCut, cut + "it ends within its header", fault);
    }
    if (digits == kLengthDigits) {
      return Fault(ShareCodeFault::kMistyped, mistyped + "its header's check fails", fault);
    }
    const int value = *DigitValue(code[at++]);
    length += scale * static_cast<std::size_t>(value % kLengthBase);
    scale *= kLengthBase;
    if (value < kLengthBase) break;
  }
  if (at == code.size()) {
    return Fault(ShareCodeFault::kCut, cut + "it ends within its header", fault);
  }
  if (*DigitValue(code[at]) != HeaderCheck(std::string_view(code).substr(0, at))) {
    return Fault(ShareCodeFault::kMistyped, mistyped + "its header's check fails", fault);
  }
  const int version = *DigitValue(code[kMagic.size()]);
  if (version != kShareCodeVersion) {
    return Fault(ShareCodeFault::kUnknownVersion,
                 "the share code is of format " + std::to_string(version) +
                     ", which this quibchl does not read (it reads format " +
                     std::to_string(kShareCodeVersion) + "): a newer quibchl made it",
                 fault);
  }
  const std::string_view body = std::string_view(code).substr(at + 1);
  if (body.size() < length) {
    return Fault(ShareCodeFault::kCut,
                 cut + "it holds " + std::to_string(code.size()) + " of its " +
                     std::to_string(code.size() - body.size() + length) + " characters",
                 fault);
  }
  if (body.size() > length) {
    return Fault(ShareCodeFault::kMistyped,
                 mistyped + "it holds " + std::to_string(body.size() - length) +
                     " characters more than its length says",
                 fault);
  }
  const std::optional<std::vector<std::uint8_t>> bytes = FromBase62(body);
  ChallengeSet read;
  if (!bytes || bytes->size() < kChecksumBytes ||
      !ApplyRuns(ConstBytes(*bytes).first(bytes->size() - kChecksumBytes), &read)) {
    return Fault(ShareCodeFault::kMistyped, mistyped + "its body does not read", fault);
  }
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < kChecksumBytes; ++i) {
    crc |= std::uint32_t{(*bytes)[bytes->size() - kChecksumBytes + i]} << (8 * i);
  }
  if (crc != Crc32(read.bytes)) {
    return Fault(ShareCodeFault::kMistyped, mistyped + "its checksum does not match", fault);
  }
  *set = read;
  return Status::Ok();
}

}  // namespace quib
