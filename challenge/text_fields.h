// The text fields of the campaign as the editor's three text screens lay them out: for each
// block (mission texts, computer team, congratulations) its fields with label, key, row and widths.
//
// The tables hold no console code: the editor draws and edits from them, and a command-line tool
// can print every field under the editor's own labels from the same tables.
#ifndef QUIB_CHALLENGE_TEXT_FIELDS_H_
#define QUIB_CHALLENGE_TEXT_FIELDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "challenge/challenge_set.h"

namespace quib {

// Which block of the campaign a text screen works on.
enum class TextBlock { MissionText, CpuTeam, Congrats };

// One labelled field. Its bytes are [offset, offset + shown) of the block; the editor shows all
// of them and writes back only the first `editable`, so a terminator (or, for TeamName,
// characters 9..18) is never changed by typing.
struct TextField {
  const char* name;       // the field's name in the record: "Lines 1", "Password", "TeamName"
  const char* label;      // the screen's label, e.g. "Mission Header.... 1 : "
  std::uint8_t key;       // the option key that opens the field ('1', 'P', '0', ...)
  int row;                // screen row of label and field
  std::size_t offset;     // first byte in the block
  std::size_t shown;      // bytes shown, the whole stored field
  std::size_t editable;   // characters the line editor may change (its MaxLength)
};

// A text screen's layout: labels start at label_column; character p of a field is in column
// column_base + p, so column_base is label_column + label length - 1.
struct TextScreen {
  TextBlock block;
  std::size_t block_size;
  int label_column;
  int column_base;
  std::span<const TextField> fields;  // in drawing order, top row first
};

// Mission texts (one MissionText of 297 bytes): lines 1..9 on rows 5..13, Password on row 15
// above Landscape on row 16.
inline constexpr std::array<TextField, 11> kMissionTextFields = {{
    {"Lines 1", "Mission Header.... 1 : ", '1', 5, 0 * kMissionLineSize, 31, 30},
    {"Lines 2", "[Blank Line]...... 2 : ", '2', 6, 1 * kMissionLineSize, 31, 30},
    {"Lines 3", "Mission Text...... 3 : ", '3', 7, 2 * kMissionLineSize, 31, 30},
    {"Lines 4", "Mission Text...... 4 : ", '4', 8, 3 * kMissionLineSize, 31, 30},
    {"Lines 5", "Mission Text...... 5 : ", '5', 9, 4 * kMissionLineSize, 31, 30},
    {"Lines 6", "Mission Text...... 6 : ", '6', 10, 5 * kMissionLineSize, 31, 30},
    {"Lines 7", "Mission Text...... 7 : ", '7', 11, 6 * kMissionLineSize, 31, 30},
    {"Lines 8", "Mission Text...... 8 : ", '8', 12, 7 * kMissionLineSize, 31, 30},
    {"Lines 9", "Mission Text...... 9 : ", '9', 13, 8 * kMissionLineSize, 31, 30},
    {"Password", "Password.......... P : ", 'P', 15, kPasswordOffset, 9, 8},
    {"Landscape", "Custom Landscape.. L : ", 'L', 16, kLandscapeOffset, 9, 8},
}};

// Computer team (one CpuTeam of 98 bytes): the five names on rows 5 and 7..10, the sample bank
// on row 12. Only the first 8 of TeamName's 18 characters are editable.
inline constexpr std::array<TextField, 6> kCpuTeamFields = {{
    {"TeamName", "Team Name.....1 : ", '1', 5, 8, 18, 8},
    {"Captain", "Captain...... 2 : ", '2', 7, 26, 18, 18},
    {"Member2", "Quib 2....... 3 : ", '3', 8, 44, 18, 18},
    {"Member3", "Quib 3....... 4 : ", '4', 9, 62, 18, 18},
    {"Member4", "Quib 4....... 5 : ", '5', 10, 80, 18, 18},
    {"SampleBank", "Sample Bank.. 6 : ", '6', 12, 0, 8, 8},
}};

// Congratulations (the one CongratsText of 330 bytes): lines 1..10 on rows 5..14; the tenth
// line is selected and labelled with the digit 0.
inline constexpr std::array<TextField, 10> kCongratsFields = {{
    {"Lines 1", "Congrats Header... 1 : ", '1', 5, 0 * kCongratsLineSize, 33, 32},
    {"Lines 2", "[Blank Line]...... 2 : ", '2', 6, 1 * kCongratsLineSize, 33, 32},
    {"Lines 3", "Text.............. 3 : ", '3', 7, 2 * kCongratsLineSize, 33, 32},
    {"Lines 4", "Text.............. 4 : ", '4', 8, 3 * kCongratsLineSize, 33, 32},
    {"Lines 5", "Text.............. 5 : ", '5', 9, 4 * kCongratsLineSize, 33, 32},
    {"Lines 6", "Text.............. 6 : ", '6', 10, 5 * kCongratsLineSize, 33, 32},
    {"Lines 7", "Text.............. 7 : ", '7', 11, 6 * kCongratsLineSize, 33, 32},
    {"Lines 8", "Text.............. 8 : ", '8', 12, 7 * kCongratsLineSize, 33, 32},
    {"Lines 9", "Text.............. 9 : ", '9', 13, 8 * kCongratsLineSize, 33, 32},
    {"Lines 10", "Text.............. 0 : ", '0', 14, 9 * kCongratsLineSize, 33, 32},
}};

inline constexpr TextScreen kMissionTextScreen = {TextBlock::MissionText, kMissionTextSize, 7,
                                                  29, kMissionTextFields};
inline constexpr TextScreen kCpuTeamScreen = {TextBlock::CpuTeam, kCpuTeamSize, 7, 24,
                                              kCpuTeamFields};
inline constexpr TextScreen kCongratsScreen = {TextBlock::Congrats, kCongratsSize, 7, 29,
                                               kCongratsFields};

// What typing stores: the byte a text field takes for a typed code. The codes a user may type
// are space ! " % ' ( ) * + - . / 0..9 : = ? @ A..Z _ a..z; each is stored as it is, a small
// letter as its capital. Every other code is refused (nullopt). The line editor, `quibchl set`
// and `quibchl check` all go by this one rule.
std::optional<std::uint8_t> StoredChar(std::uint8_t code);
// b is a byte typing can leave in a field: StoredChar gives it for some code (so never a..z).
bool IsStoredChar(std::uint8_t b);

// The block a screen works on: the mission's MissionText or CpuTeam, or the campaign's
// CongratsText (mission is then not used). mission is 1..25 for the other two.
Bytes TextBlockBytes(ChallengeSet& set, TextBlock block, int mission);
ConstBytes TextBlockBytes(const ChallengeSet& set, TextBlock block, int mission);

// The field's shown bytes within its block (block.size() must be the screen's block_size).
Bytes FieldBytes(Bytes block, const TextField& field);
ConstBytes FieldBytes(ConstBytes block, const TextField& field);

}  // namespace quib

#endif  // QUIB_CHALLENGE_TEXT_FIELDS_H_
