/*
 * Tests the merge at two levels, with the default campaign as base. One test proves that the
 * listed fields cover the campaign without gap or overlap, which the merge relies on, and one runs
 * a table of edits through MergeCampaigns with both settings of take_theirs. The last drives the
 * merge command through RunToolbox on a file system in memory and checks output, errors, exit
 * status and which files changed. Inputs and expected results alike are built as the default set
 * plus a few Changes.
 */
#include "toolbox/merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "challenge/challenge_set.h"
#include "challenge/default_set.h"
#include "testing/memory_file_system.h"
#include "testing/memory_standard_input.h"
#include "testing/system_errors.h"
#include "toolbox/campaign_view.h"
#include "toolbox/toolbox.h"

namespace quib {
namespace {

ChallengeSet DefaultSet() {
  ChallengeSet set;
  FillDefaultChallengeSet(set);
  return set;
}

// The fields merge works in are show's items: together they hold each byte once.
TEST(MergeTest, TheFieldsHoldEveryByteOnce) {
  const ChallengeSet set = DefaultSet();
  std::vector<int> holders(kChallengeSetSize, 0);
  std::vector<ViewItem> items = CongratsItems(set);
  for (int m = 1; m <= kMissions; ++m) {
    const std::vector<ViewItem> mission = MissionItems(set, m);
    // This checks only the number of items, 66 for a mission; the byte tally below catches a field
    // at the wrong place.
    EXPECT_EQ(mission.size(), 11u + 6u + 49u) << m;  // texts, team, every slot
    items.insert(items.end(), mission.begin(), mission.end());
  }
  for (const ViewItem& item : items) {
    // ASSERT ends the test here, before the tally could write past the end of holders.
    ASSERT_LE(item.offset + item.size, kChallengeSetSize) << item.label;
    ASSERT_GT(item.size, 0u) << item.label;
    for (std::size_t i = item.offset; i < item.offset + item.size; ++i) ++holders[i];
  }
  // A count of 0 is a byte the merge would leave as ours has it, whatever theirs did; 2 or more is
  // a byte that several fields could each decide.
  for (std::size_t i = 0; i < kChallengeSetSize; ++i) ASSERT_EQ(holders[i], 1) << "byte " << i;
}

// A change: bytes put at an offset.
struct Change {
  std::size_t at;
  std::string bytes;
};

// Applies the edits in order over the default set, so a later one wins where two overlap. Each
// must end inside the set. Nothing is padded: "UP" replaces two characters and leaves the rest of
// its line, so the password edit brings its own spaces to fill eight.
ChallengeSet Changed(std::vector<Change> changes) {
  ChallengeSet set = DefaultSet();
  for (const Change& c : changes) {
    std::copy(c.bytes.begin(), c.bytes.end(), set.bytes.begin() + c.at);
  }
  return set;
}

// A slot's value as its four stored bytes, in a string so that a Change can hold it. The string
// has its full size first because the encoder writes into it, and its zero bytes count as content.
std::string Slot32(std::int32_t value) {
  std::string bytes(4, '\0');
  EncodeFixed32(reinterpret_cast<std::uint8_t*>(bytes.data()), value);
  return bytes;
}

TEST(MergeTest, EachFieldTakesTheSideThatChangedItAndConflictsAreListed) {
  const std::size_t move_time_3 = SlotOffset(3, 12);
  const std::size_t sheep_3 = SlotOffset(3, 38);
  const std::size_t password_4 = MissionTextOffset(4) + kPasswordOffset;
  // Neighbouring lines of one mission are separate fields, so an edit to each merges without a
  // conflict.
  const std::size_t line_2 = MissionLineOffset(5, 2);
  const std::size_t line_3 = MissionLineOffset(5, 3);
  const std::size_t team_name_6 = TeamFieldOffset(6, TeamField::TeamName);
  const std::size_t bank_6 = TeamFieldOffset(6, TeamField::SampleBank);
  const std::size_t hidden_42 = SlotOffset(7, 42);
  const std::size_t congrats_3 = CongratsLineOffset(3);
  // In the row with two bytes of one slot, the default is 5. Ours makes the lowest byte 6, and
  // theirs makes the next byte 1, which reads as 5 + 256 = 261. A merge by bytes would give 262, a
  // value neither side chose, so the row expects a conflict and one side's whole slot.
  const struct {
    const char* what;
    std::vector<Change> ours;
    std::vector<Change> theirs;
    std::vector<Change> merged;  // with ours in a conflict
    std::vector<Change> merged_theirs;  // with --theirs
    std::vector<std::string> conflicts;
  } cases[] = {
      {"nothing changed", {}, {}, {}, {}, {}},
      {"ours alone", {{move_time_3, Slot32(40)}}, {}, {{move_time_3, Slot32(40)}},
       {{move_time_3, Slot32(40)}}, {}},
      {"theirs alone", {}, {{password_4, "RIVER   "}}, {{password_4, "RIVER   "}},
       {{password_4, "RIVER   "}}, {}},
      {"both alike", {{sheep_3, Slot32(-1)}}, {{sheep_3, Slot32(-1)}}, {{sheep_3, Slot32(-1)}},
       {{sheep_3, Slot32(-1)}}, {}},
      {"two fields of one mission", {{move_time_3, Slot32(40)}}, {{sheep_3, Slot32(0)}},
       {{move_time_3, Slot32(40)}, {sheep_3, Slot32(0)}},
       {{move_time_3, Slot32(40)}, {sheep_3, Slot32(0)}}, {}},
      {"lines side by side", {{line_2, "UP"}}, {{line_3, "DOWN"}},
       {{line_2, "UP"}, {line_3, "DOWN"}}, {{line_2, "UP"}, {line_3, "DOWN"}}, {}},
      {"a team's name and its sample bank", {{team_name_6, "WOOL"}}, {{bank_6, "GERMAN  "}},
       {{team_name_6, "WOOL"}, {bank_6, "GERMAN  "}},
       {{team_name_6, "WOOL"}, {bank_6, "GERMAN  "}}, {}},
      {"one option, two values", {{move_time_3, Slot32(40)}}, {{move_time_3, Slot32(60)}},
       {{move_time_3, Slot32(40)}}, {{move_time_3, Slot32(60)}},
       {"mission 3: Move Time.............I : base INFINITE, ours 40, theirs 60"}},
      // A field is one unit: two bytes of one slot, two characters of one name.
      {"two bytes of one slot", {{sheep_3, "\x06"}}, {{sheep_3 + 1, "\x01"}},
       {{sheep_3, "\x06"}}, {{sheep_3 + 1, "\x01"}},
       {"mission 3: Sheep........... H : base 5, ours 6, theirs 261"}},
      {"two characters of one name", {{team_name_6, "X"}}, {{team_name_6 + 9, "Y"}},
       {{team_name_6, "X"}}, {{team_name_6 + 9, "Y"}},
       {"mission 6: Team Name.....1 : base \"TEAMNAME\", ours \"XEAMNAME\", theirs "
        "\"TEAMNAME Y\""}},
      {"a hidden slot and the congratulations",
       {{hidden_42, Slot32(7)}, {congrats_3, "WELL DONE"}},
       {{hidden_42, Slot32(9)}, {congrats_3, "GOOD GAME"}},
       {{hidden_42, Slot32(7)}, {congrats_3, "WELL DONE"}},
       {{hidden_42, Slot32(9)}, {congrats_3, "GOOD GAME"}},
       {"mission 7: Slot 42 : base 5, ours 7, theirs 9",
        "congratulations: Text.............. 3 : base \"\", ours \"WELL DONE\", theirs "
        "\"GOOD GAME\""}},
  };
  const ChallengeSet base = DefaultSet();
  for (const auto& c : cases) {
    for (const bool take_theirs : {false, true}) {
      const MergedCampaign merged =
          MergeCampaigns(base, Changed(c.ours), Changed(c.theirs), take_theirs);
      // Compares the whole campaign, so a stray change to a field the row does not mention fails
      // too.
      EXPECT_TRUE(merged.set == Changed(take_theirs ? c.merged_theirs : c.merged))
          << c.what << (take_theirs ? ", theirs" : "");
      std::vector<std::string> lines;
      for (const MergeConflict& conflict : merged.conflicts) {
        lines.push_back(ConflictLine(conflict));
      }
      // The same list is expected in both passes, since the choice of side must not hide a
      // conflict.
      EXPECT_EQ(lines, c.conflicts) << c.what;
    }
  }
}

std::vector<std::uint8_t> BytesOf(const ChallengeSet& set) {
  return std::vector<std::uint8_t>(set.bytes.begin(), set.bytes.end());
}

// quibchl merge as git's driver and by hand: where the result goes, what is replaced, the
// lines and the exit status.
TEST(MergeCommandTest, WritesTheWholeCampaignWhereItIsToldAndListsConflicts) {
  // Both sides change slot 12 of mission 3, to 40 and to 60, which is the one conflict. Slot 49 of
  // mission 1 is changed by ours alone and slot 46 of mission 9 by theirs alone, so both merged
  // sets hold those two.
  const ChallengeSet ours =
      Changed({{SlotOffset(3, 12), Slot32(40)}, {SlotOffset(1, 49), Slot32(2000)}});
  const ChallengeSet theirs =
      Changed({{SlotOffset(3, 12), Slot32(60)}, {SlotOffset(9, 46), Slot32(3)}});
  // Without the edit to mission 3 only ours changed that slot, so the result is again merged_ours,
  // now with no conflict.
  const ChallengeSet clean_theirs = Changed({{SlotOffset(9, 46), Slot32(3)}});
  const ChallengeSet merged_ours = Changed({{SlotOffset(3, 12), Slot32(40)},
                                            {SlotOffset(1, 49), Slot32(2000)},
                                            {SlotOffset(9, 46), Slot32(3)}});
  const ChallengeSet merged_theirs = Changed({{SlotOffset(3, 12), Slot32(60)},
                                              {SlotOffset(1, 49), Slot32(2000)},
                                              {SlotOffset(9, 46), Slot32(3)}});
  const std::string conflict =
      "quibchl: conflict: mission 3: Move Time.............I : base INFINITE, ours 40, theirs 60\n";
  // The rows expect status 0 for a clean merge, 2 for one written with conflicts and 1 when
  // nothing is written. Output over OURS needs no --force, another existing file does, and BASE is
  // refused even with it.
  const struct {
    const char* what;
    std::vector<std::string> args;
    ChallengeSet theirs;
    int status;
    std::string out_file;  // where the merge is; "-": standard output; "": nowhere
    ChallengeSet expected;
    std::string err;
  } cases[] = {
      {"clean, to standard output", {"merge", "base.chl", "ours.chl", "theirs.chl"}, clean_theirs,
       0, "-", merged_ours, ""},
      {"a conflict, to standard output", {"merge", "base.chl", "ours.chl", "theirs.chl"}, theirs,
       2, "-", merged_ours,
       conflict + "quibchl: 1 conflict: the merged campaign holds ours there\n"},
      {"--theirs", {"merge", "--theirs", "base.chl", "ours.chl", "theirs.chl"}, theirs, 2, "-",
       merged_theirs, conflict + "quibchl: 1 conflict: the merged campaign holds theirs there\n"},
      {"git's driver: over OURS",
       {"merge", "base.chl", "ours.chl", "theirs.chl", "-o", "ours.chl"}, theirs, 2, "ours.chl",
       merged_ours,
       conflict + "quibchl: 1 conflict: the merged campaign holds ours there\n"},
      {"a new file", {"merge", "-o", "new.chl", "base.chl", "ours.chl", "theirs.chl"},
       clean_theirs, 0, "new.chl", merged_ours, ""},
      {"an existing file", {"merge", "-o", "other.chl", "base.chl", "ours.chl", "theirs.chl"},
       clean_theirs, 1, "", merged_ours,
       "quibchl: " + Quoted("other.chl") + " exists; give --force to replace it\n"},
      {"an existing file, --force",
       {"merge", "--force", "-o=other.chl", "base.chl", "ours.chl", "theirs.chl"}, clean_theirs,
       0, "other.chl", merged_ours, ""},
      {"over BASE", {"merge", "--force", "-o", "base.chl", "base.chl", "ours.chl", "theirs.chl"},
       clean_theirs, 1, "", merged_ours,
       "quibchl: " + Quoted("base.chl") + " is the same file as the input " + Quoted("base.chl") +
           "; nothing was written\n"},
      {"a missing file", {"merge", "base.chl", "absent.chl", "theirs.chl"}, clean_theirs, 1, "",
       merged_ours, "quibchl: " + Quoted("absent.chl") + " not found\n"},
      {"too few files", {"merge", "base.chl", "ours.chl"}, clean_theirs, 1, "", merged_ours,
       "quibchl: usage: quibchl merge [-o OUT] [--theirs] [--force] BASE OURS THEIRS\n"
       "quibchl: Try 'quibchl merge --help'.\n"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    MemoryStandardInput in;
    fs.AddFile("base.chl", BytesOf(DefaultSet()));
    fs.AddFile("ours.chl", BytesOf(ours));
    fs.AddFile("theirs.chl", BytesOf(c.theirs));
    // A single byte that is no campaign, so a replaced file is easily told from an untouched one.
    fs.AddFile("other.chl", {'x'});
    std::string out;
    std::string err;
    EXPECT_EQ(ExitStatus(RunToolbox(fs, in, c.args, &out, &err)), c.status) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    if (c.out_file == "-") {
      // Built from both iterators to keep the full length, as the campaign's bytes include NULs.
      EXPECT_EQ(out, std::string(c.expected.bytes.begin(), c.expected.bytes.end())) << c.what;
    } else {
      EXPECT_EQ(out, "") << c.what;
    }
    if (!c.out_file.empty() && c.out_file != "-") {
      EXPECT_EQ(fs.Contents(c.out_file), BytesOf(c.expected)) << c.what;
    }
    // Only the row that names OURS as its output may change it.
    if (c.out_file != "ours.chl") {
      EXPECT_EQ(fs.Contents("ours.chl"), BytesOf(ours)) << c.what;
    }
    if (c.out_file != "other.chl") {
      EXPECT_EQ(fs.Contents("other.chl"), std::vector<std::uint8_t>{'x'}) << c.what;
    }
    // Checked in every row, including the forced one that names BASE as its output.
    EXPECT_EQ(fs.Contents("base.chl"), BytesOf(DefaultSet())) << c.what;
  }
}

}  // namespace
}  // namespace quib
