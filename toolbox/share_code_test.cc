/*
 * Holds the share code to its written format and its promises, then drives the share and unshare
 * commands on top of it. Campaigns are built by changing bytes of the default one or from
 * generated patterns, turned into code and read back through FaultOf, which checks that status and
 * fault agree. Damaged codes are read directly instead, because those tests look at the message
 * and at the untouched campaign too. The command tests run the whole toolbox on an in-memory file
 * system and compare exit status, both outputs and the file written.
 */
#include "toolbox/share_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/byte_patterns.h"
#include "testing/memory_file_system.h"
#include "testing/memory_standard_input.h"
#include "testing/system_errors.h"
#include "toolbox/toolbox.h"

namespace quib {
namespace {

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// Copies exactly kChallengeSetSize bytes, so bytes must hold at least that many; what follows them
// is ignored.
ChallengeSet SetOf(const std::vector<std::uint8_t>& bytes) {
  ChallengeSet set;
  std::copy(bytes.begin(), bytes.begin() + kChallengeSetSize, set.bytes.begin());
  return set;
}

// Overwrites bytes in place, adding neither padding nor a NUL: the field's remaining bytes stay as
// the default campaign has them. The caller keeps at plus the text's length within the campaign,
// as nothing here checks it.
void Put(ChallengeSet& set, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), set.bytes.begin() + at);
}

// Reads code; the fault found.
ShareCodeFault FaultOf(std::string_view code, ChallengeSet* set = nullptr) {
  // Takes the result when the caller passes no set of its own, so that tests which want the fault
  // alone need not make one.
  ChallengeSet read = DefaultSet();
  ShareCodeFault fault = ShareCodeFault::kNone;
  const Status s = CampaignFromShareCode(code, set != nullptr ? set : &read, &fault);
  // Ties the two answers together for each code read through here: ok goes with kNone and a
  // refusal with some other fault. As fault starts as kNone, a refusal that forgot to set it would
  // fail here.
  EXPECT_EQ(s.ok(), fault == ShareCodeFault::kNone) << s.message;
  return fault;
}

// Codes spelt out by hand from the format (share_code.h); the checksums are zlib's crc32 of
// the campaigns, computed outside.
TEST(ShareCodeTest, CodesAreSpeltAsTheFormatSays) {
  ChallengeSet one_byte = DefaultSet();
  one_byte.bytes[SlotOffset(1, 13)] = 0x10;
  ChallengeSet repeated = DefaultSet();
  Put(repeated, CongratsLineOffset(10), std::string(32, '*'));
  ChallengeSet copied = DefaultSet();
  Put(copied, TeamFieldOffset(1, TeamField::TeamName), "ABCDEFGH");
  Put(copied, TeamFieldOffset(2, TeamField::TeamName), "ABCDEFGH");
  // The header of the second code, traced: its body has 11 characters, written B, and the check is
  // (26 + 2*28 + 3*1 + 4*11) % 61 = 129 % 61 = 7, written 7. The numbers before a run are read low
  // part first: C3 4D is 67 + 77 * 128 = 9923. A size carries its kind in the low two bits, so 32
  // repeated bytes give 32 * 4 + 1 = 129, written 81 01.
  const struct {
    const char* what;
    ChallengeSet set;
    const char* code;
  } cases[] = {
      // "QS", format 1, a body of 6 characters, check (26 + 2*28 + 3*1 + 4*6) % 61 = 48 "m",
      // then the checksum 0xC838D75B as the bytes 5B D7 38 C8 in 6 digits.
      {"the default campaign", DefaultSet(), "QS16m1gHAds"},
      // skip 9923 (C3 4D), 1 byte of its own (04), 10; the checksum: 8 bytes, 11 digits.
      {"one byte", one_byte, "QS1B7Gla4Sd8xUmz"},
      // skip 15072 (E0 75), 32 times (81 01) the byte 2A; the checksum: 13 digits.
      {"a repeated byte", repeated, "QS1DFJGmyiNKvzL42q"},
      // skip 7433 (89 3A), 8 bytes (20) ABCDEFGH; skip 90 (5A), a copy of 98 bytes (8A 03)
      // from 98 (62) before, the whole team block; the checksum: 20 bytes, 27 digits.
      {"a copy", copied, "QS1RABmSIMzExU3h625bzSiwdXa0qFTr"},
  };
  for (const auto& c : cases) {
    // The exact text is compared, not just the campaign it gives back. Codes already posted must
    // stay readable, and a change in how runs are chosen would show here even if reading still
    // worked.
    EXPECT_EQ(ShareCode(c.set), c.code) << c.what;
    ChallengeSet read;
    EXPECT_EQ(FaultOf(c.code, &read), ShareCodeFault::kNone) << c.what;
    EXPECT_TRUE(read == c.set) << c.what;
  }
}

TEST(ShareCodeTest, EveryCampaignComesBackByteForByte) {
  ChallengeSet texts = DefaultSet();
  for (int m = 1; m <= kMissions; ++m) {
    Put(texts, MissionLineOffset(m, 1), "A HEADER OF THIRTY CHARACTERS!");
    // Each mission gets its own password, PASS1 to PASS25, so the changed texts are not all copies
    // of one another.
    Put(texts, MissionTextOffset(m) + kPasswordOffset, "PASS" + std::to_string(m));
  }
  ChallengeSet gaps = DefaultSet();  // changes 1..6 bytes apart, across runs' ends
  // The gap runs 1, 2, 3, 4, 5, 6 and then 1 again, which changes bytes 100, 101, 103, 106, 110,
  // 115, 121, 122 and so on. Unchanged stretches of these lengths are where ending a run and
  // starting another costs about as much as carrying the kept bytes along.
  for (std::size_t at = 100, gap = 1; at < kChallengeSetSize; at += gap, gap = gap % 6 + 1) {
    // XOR with a value other than zero changes the byte whatever the default holds there, so each
    // position visited really differs.
    gaps.bytes[at] ^= 0x5A;
  }
  ChallengeSet ends = DefaultSet();  // the first and last bytes, and a run of 200 zeros
  ends.bytes.front() = 0xFF;
  ends.bytes.back() = 0x7F;
  std::fill(ends.bytes.begin() + 5000, ends.bytes.begin() + 5200, 0);
  const struct {
    const char* what;
    ChallengeSet set;
  } cases[] = {
      {"texts of every mission", texts},
      {"changes a few bytes apart", gaps},
      {"the first and last bytes", ends},
      {"all zeros", SetOf(std::vector<std::uint8_t>(kChallengeSetSize, 0))},
      {"all ones", SetOf(std::vector<std::uint8_t>(kChallengeSetSize, 0xFF))},
      {"a ramp", SetOf(Pattern(kChallengeSetSize, 0, 7))},
      {"noise 1", SetOf(RandomBytes(kChallengeSetSize, 1))},
      {"noise 2", SetOf(RandomBytes(kChallengeSetSize, 2))},
  };
  for (const auto& c : cases) {
    const std::string code = ShareCode(c.set);
    // The cast matters: isalnum is undefined for a negative value other than EOF, which a plain
    // char above 127 can be.
    EXPECT_TRUE(std::all_of(code.begin(), code.end(),
                            [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
        << c.what;
    ChallengeSet read;
    EXPECT_EQ(FaultOf(code, &read), ShareCodeFault::kNone) << c.what;
    EXPECT_TRUE(read == c.set) << c.what;
  }
}

// What a chat client or a forum does to a code: line breaks, blanks, a CR LF.
TEST(ShareCodeTest, WhitespaceAnywhereIsIgnored) {
  // Random bytes hardly shrink, so this code runs to thousands of characters and the breaks below
  // fall at many different places within its groups.
  ChallengeSet set = SetOf(RandomBytes(kChallengeSetSize, 3));
  const std::string code = ShareCode(set);
  std::string wrapped;
  for (std::size_t i = 0; i < code.size(); ++i) {
    wrapped += code[i];
    // A line break follows each 76th character, and a blank with a tab follows the 8th, the 508th
    // and so on. The two periods differ, so the breaks do not keep falling at the same place in an
    // 11-digit group.
    if (i % 76 == 75) wrapped += "\r\n";
    if (i % 500 == 7) wrapped += " \t";
  }
  for (const std::string& text : {"\n" + code + "\n", wrapped, "  " + code + "\f\v"}) {
    ChallengeSet read;
    EXPECT_EQ(FaultOf(text, &read), ShareCodeFault::kNone);
    EXPECT_TRUE(read == set);
  }
}

TEST(ShareCodeTest, ADamagedCodeIsRefusedSayingHowAndNeverRead) {
  ChallengeSet set = DefaultSet();
  Put(set, MissionLineOffset(4, 1), "THE RIVER");
  set.bytes[SlotOffset(9, 12)] = 40;
  const std::string code = ShareCode(set);  // a header of 5 characters, a body of 28
  // The positions used below rest on this layout: 0 and 1 the mark, 2 the version, 3 the length, 4
  // the check, 5 to 32 the body. The body's 28 digits are two groups of 11 and one of 6, so its
  // last 4 bytes, the checksum, stand at 27 to 32.
  ASSERT_EQ(code.size(), 5 + 28u);
  std::string other_version = code;
  other_version[2] = '2';
  std::string changed_body = code;
  changed_body[32] = changed_body[32] == 'a' ? 'b' : 'a';  // in the checksum
  std::string swapped = code;
  // Both positions lie in the checksum's group, so the campaign's bytes decode unchanged and it is
  // the comparison of checksums that refuses the code. The header's check does not reach this far.
  std::swap(swapped[30], swapped[31]);
  std::string changed_length = code;
  // X is worth 33, and a length digit above 30 announces another: it reads as a first digit of
  // value 2. The old check character is then taken for the second digit and the body's first
  // character for the check, which does not match.
  changed_length[3] = 'X';
  std::string changed_check = code;
  changed_check[4] = changed_check[4] == '0' ? '1' : '0';
  // The expected faults also fix the order of the tests. A foreign character is reported before a
  // missing mark, and the header's check before the version, so a version digit changed alone is
  // mistyped while one with a matching check is a newer format. The row of eleven z has a correct
  // header, but 62^11 - 1 is about 5.2e19, more than the 1.8e19 that 8 bytes can hold. Positions
  // in messages count from 1.
  const struct {
    std::string what;
    std::string code;
    ShareCodeFault fault;
    std::string line;
  } cases[] = {
      {"empty", "", ShareCodeFault::kNotACode, "the share code is empty"},
      {"blanks alone", " \n", ShareCodeFault::kNotACode, "the share code is empty"},
      {"another text", "Hello", ShareCodeFault::kNotACode,
       "that is no share code: a share code starts with QS"},
      {"cut in the mark", "Q", ShareCodeFault::kCut,
       "the share code is cut: it ends within its header"},
      {"cut before the length", code.substr(0, 3), ShareCodeFault::kCut,
       "the share code is cut: it ends within its header"},
      {"cut before the check", code.substr(0, 4), ShareCodeFault::kCut,
       "the share code is cut: it ends within its header"},
      {"cut after the header", code.substr(0, 5), ShareCodeFault::kCut,
       "the share code is cut: it holds 5 of its 33 characters"},
      {"cut within a group", code.substr(0, 12), ShareCodeFault::kCut,
       "the share code is cut: it holds 12 of its 33 characters"},
      {"cut after a group", code.substr(0, 17), ShareCodeFault::kCut,
       "the share code is cut: it holds 17 of its 33 characters"},
      {"one character short", code.substr(0, 32), ShareCodeFault::kCut,
       "the share code is cut: it holds 32 of its 33 characters"},
      {"one character more", code + "A", ShareCodeFault::kMistyped,
       "the share code is mistyped: it holds 1 characters more than its length says"},
      {"two codes together", code + code, ShareCodeFault::kMistyped,
       "the share code is mistyped: it holds 33 characters more than its length says"},
      {"a body's character changed", changed_body, ShareCodeFault::kMistyped,
       "the share code is mistyped: its checksum does not match"},
      {"two characters swapped", swapped, ShareCodeFault::kMistyped,
       "the share code is mistyped: its checksum does not match"},
      {"the length changed", changed_length, ShareCodeFault::kMistyped,
       "the share code is mistyped: its header's check fails"},
      {"the check changed", changed_check, ShareCodeFault::kMistyped,
       "the share code is mistyped: its header's check fails"},
      {"a group larger than its bytes", "QS1B7" + std::string(11, 'z'), ShareCodeFault::kMistyped,
       "the share code is mistyped: its body does not read"},
      {"a version changed alone", other_version, ShareCodeFault::kMistyped,
       "the share code is mistyped: its header's check fails"},
      // "QS2", a body of 6, check (26 + 56 + 3*2 + 4*6) % 61 = 51 "p".
      {"a newer format", "QS26p1gHAds", ShareCodeFault::kUnknownVersion,
       "the share code is of format 2, which this quibchl does not read (it reads format 1): "
       "a newer quibchl made it"},
      {"a hyphen", code.substr(0, 10) + "-" + code.substr(10), ShareCodeFault::kForeignCharacter,
       "the share code holds '-' at character 11, which is no letter or digit: a share code is "
       "letters and digits only"},
      {"a link's mark", "#" + code, ShareCodeFault::kForeignCharacter,
       "the share code holds '#' at character 1, which is no letter or digit: a share code is "
       "letters and digits only"},
      {"a non-ASCII letter", "\xC3\xA9" + code, ShareCodeFault::kForeignCharacter,
       "the share code holds '\xC3\xA9' at character 1, which is no letter or digit: a share "
       "code is letters and digits only"},
  };
  for (const auto& c : cases) {
    ChallengeSet read = DefaultSet();
    read.bytes[0] = 0xEE;  // left alone by a refusal
    // The copy is taken after the mark byte is set, so the comparison at the end catches a refusal
    // that reset the campaign to the default as well as one that wrote part of the code into it.
    const ChallengeSet before = read;
    ShareCodeFault fault = ShareCodeFault::kNone;
    const Status s = CampaignFromShareCode(c.code, &read, &fault);
    EXPECT_TRUE(s.is(StatusKind::kRefusal)) << c.what;
    EXPECT_EQ(fault, c.fault) << c.what;
    EXPECT_EQ(s.message, c.line) << c.what;
    EXPECT_TRUE(read == before) << c.what;
  }
}

// Every cut and every single changed character of a few codes: each one refused, as cut or
// mistyped, never read as a campaign.
TEST(ShareCodeTest, NoCutAndNoChangedCharacterIsEverRead) {
  ChallengeSet texts = DefaultSet();
  for (int m = 1; m <= kMissions; m += 3) Put(texts, MissionLineOffset(m, 2), "A LINE");
  for (const ChallengeSet& set : {texts, SetOf(RandomBytes(kChallengeSetSize, 9))}) {
    const std::string code = ShareCode(set);
    // A long code is sampled at each 97th position to keep the test quick; a short one is tried at
    // each position.
    const std::size_t step = code.size() > 1000 ? 97 : 1;
    for (std::size_t size = 0; size < code.size(); size += step) {
      const ShareCodeFault fault = FaultOf(code.substr(0, size));
      // Size 0 is the empty text, which counts as no share code; from the single letter Q on, a
      // beginning of a code counts as cut.
      EXPECT_TRUE(fault == ShareCodeFault::kCut || fault == ShareCodeFault::kNotACode) << size;
    }
    for (std::size_t at = 0; at < code.size(); at += step) {
      // In the length, 0 is a last digit, while a (36) and Z (35) announce another digit, so these
      // three shift the header's layout as well as changing values.
      for (char c : {'0', 'a', 'Z'}) {
        if (code[at] == c) continue;
        std::string changed = code;
        changed[at] = c;
        const ShareCodeFault fault = FaultOf(changed);
        // Which fault is found depends on the place: the mark, the header and the body are tested
        // in different ways. The test asks for a refusal, whichever it is.
        EXPECT_NE(fault, ShareCodeFault::kNone) << at << " " << c;
      }
    }
  }
}

std::vector<std::uint8_t> BytesOf(const ChallengeSet& set) {
  return std::vector<std::uint8_t>(set.bytes.begin(), set.bytes.end());
}

std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// quibchl share and unshare: a file or standard input, a longer file, what is replaced.
TEST(ShareCommandTest, ShareAndUnshareGiveTheCampaignBack) {
  ChallengeSet set = SetOf(RandomBytes(kChallengeSetSize, 4));
  const std::string code = ShareCode(set);
  std::vector<std::uint8_t> longer = BytesOf(set);
  // Keeps the campaign's bytes and adds 95 of z, giving the 15200 bytes the note speaks of. The
  // code must come out the same as for the plain file.
  longer.resize(kChallengeSetSize + 95, 'z');
  const std::string note =
      "quibchl: " + Quoted("long.chl") +
      " holds 15200 bytes: the 95 past its first 15105 are ignored, as quibtask ignores them\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
    const char* written;  // the file that must hold set afterwards; nullptr: none
  } cases[] = {
      {"a file", {"share", "camp.chl"}, "", 0, code + "\n", "", nullptr},
      {"standard input", {"share", "-"}, std::string(set.bytes.begin(), set.bytes.end()), 0,
       code + "\n", "", nullptr},
      {"a longer file", {"share", "long.chl"}, "", 0, code + "\n", note, nullptr},
      {"a code given", {"unshare", code, "new.chl"}, "", 0, "", "", "new.chl"},
      {"a code on standard input, wrapped", {"unshare", "-", "new.chl"},
       code.substr(0, 70) + "\r\n" + code.substr(70) + "\n", 0, "", "", "new.chl"},
      {"to standard output", {"unshare", code, "-"}, "", 0,
       std::string(set.bytes.begin(), set.bytes.end()), "", nullptr},
      {"an existing file", {"unshare", code, "camp.chl"}, "", 1, "",
       "quibchl: " + Quoted("camp.chl") + " exists; give --force to replace it\n", nullptr},
      {"an existing file, --force", {"unshare", "--force", code, "other.chl"}, "", 0, "", "",
       "other.chl"},
      {"a cut code", {"unshare", code.substr(0, 100), "new.chl"}, "", 1, "",
       "quibchl: the share code is cut: it holds 100 of its " + std::to_string(code.size()) +
           " characters\n",
       nullptr},
      {"not a campaign", {"share", "short.chl"}, "", 1, "",
       "quibchl: " + Quoted("short.chl") +
           " is not a challenge file: it holds 4 bytes, not 15105\n",
       nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh files and fresh input, so what one command writes cannot help or
    // hinder the next.
    MemoryFileSystem fs;
    MemoryStandardInput in(BytesOf(c.input));
    fs.AddFile("camp.chl", BytesOf(set));
    fs.AddFile("long.chl", longer);
    fs.AddFile("short.chl", {1, 2, 3, 4});
    // One byte that is no campaign: finding the set in this file afterwards shows that --force
    // replaced it whole.
    fs.AddFile("other.chl", {'x'});
    std::string out;
    std::string err;
    EXPECT_EQ(ExitStatus(RunToolbox(fs, in, c.args, &out, &err)), c.status) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    if (c.written != nullptr) {
      EXPECT_EQ(fs.Contents(c.written), BytesOf(set)) << c.what;
    } else {
      // The cases that write no file, refused ones among them, must not leave a new.chl behind.
      EXPECT_FALSE(fs.Exists("new.chl")) << c.what;
    }
  }
}

}  // namespace
}  // namespace quib
