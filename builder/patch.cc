#include "builder/patch.h"

#include <memory>
#include <span>

#include "base/command_line.h"

namespace quib {
namespace {

constexpr char kEndOfLine[] = "\r\n";
constexpr char kUsage[] = "Usage : quibpatch [filename]";

// The map reads the file from its first byte to its last and writes every piece inside the
// executable; together the pieces take each byte of the three regions once.
constexpr bool MapReadsFileInOrder() {
  std::size_t next = 0;
  for (const PatchPiece& piece : kPatchMap) {
    if (piece.source != next || piece.count == 0) return false;
    next += piece.count;
  }
  return next == kChallengeSetSize;
}
constexpr bool MapStaysInsideExecutable() {
  for (const PatchPiece& piece : kPatchMap) {
    if (piece.destination + piece.count > kGameExecutableSize) return false;
  }
  return true;
}
constexpr bool MapPiecesDoNotOverlap() {
  for (std::size_t i = 0; i < kPatchMap.size(); ++i) {
    for (std::size_t j = i + 1; j < kPatchMap.size(); ++j) {
      const PatchPiece& a = kPatchMap[i];
      const PatchPiece& b = kPatchMap[j];
      if (a.destination < b.destination + b.count && b.destination < a.destination + a.count) {
        return false;
      }
    }
  }
  return true;
}
static_assert(MapReadsFileInOrder());
static_assert(MapStaysInsideExecutable());
static_assert(MapPiecesDoNotOverlap());

// Prints a refusal's line; the run ends with status 1.
Status Refuse(std::ostream& out, const std::string& line) {
  out << line << kEndOfLine;
  return Status::Refusal(line);
}

std::string AtOffset(std::size_t offset) { return " at offset " + std::to_string(offset); }

// The file check: opens name as an existing file for reading and writing and wants it to be
// exactly size bytes long. A missing file or a wrong size is refused with its line; any other
// failure to open is the file-not-open stop, reported with the system's reason.
Status OpenChecked(FileSystem& fs, const std::string& name, std::uint64_t size,
                   const std::string& missing_line, const std::string& invalid_line,
                   std::ostream& out, std::unique_ptr<File>* file) {
  const Status opened = OpenExistingFile(fs, name, OpenMode::kReadWrite, file);
  if (opened.is(StatusKind::kNotFound)) return Refuse(out, missing_line);
  if (!opened.ok()) return opened;
  std::uint64_t actual = 0;
  if (Status s = (*file)->Size(&actual); !s.ok()) return s.In("get the size of", name);
  if (actual != size) {
    (void)(*file)->Close();  // nothing was written; a failure here changes nothing
    return Refuse(out, invalid_line);
  }
  return Status::Ok();
}

// Writes the map's pieces from set in order; *touched counts the pieces of which any byte may
// have been written, so that a failure can be undone up to there.
Status WritePieces(File& exe, const std::string& exe_name, const ChallengeSet& set,
                   std::size_t* touched) {
  const std::span<const std::uint8_t> bytes(set.bytes);
  *touched = 0;
  for (const PatchPiece& piece : kPatchMap) {
    std::size_t written = 0;
    const Status s =
        WriteFully(exe, piece.destination, bytes.subspan(piece.source, piece.count), &written);
    if (s.ok() || written > 0) ++*touched;
    if (!s.ok()) return s.In("write", exe_name, AtOffset(piece.destination));
  }
  return Status::Ok();
}

// Reads the bytes the map's pieces are about to overwrite into *old, laid out as a challenge
// file, so that writing *old by the map puts the executable back as it was.
Status ReadPieces(File& exe, const std::string& exe_name, ChallengeSet* old) {
  const std::span<std::uint8_t> bytes(old->bytes);
  for (const PatchPiece& piece : kPatchMap) {
    if (Status s = ReadFully(exe, piece.destination, bytes.subspan(piece.source, piece.count));
        !s.ok()) {
      return s.In("read", exe_name, AtOffset(piece.destination));
    }
  }
  return Status::Ok();
}

// Writes the first count pieces back from old and flushes; the outcome as the tail of the
// failure's line.
std::string PutBack(File& exe, const ChallengeSet& old, std::size_t count) {
  const std::span<const std::uint8_t> bytes(old.bytes);
  Status s = Status::Ok();
  for (std::size_t i = 0; i < count && s.ok(); ++i) {
    const PatchPiece& piece = kPatchMap[i];
    s = WriteFully(exe, piece.destination, bytes.subspan(piece.source, piece.count));
  }
  if (s.ok()) s = exe.Sync();
  if (!s.ok()) {
    return "; its old contents could not be put back (error " + std::to_string(s.error) + ")";
  }
  return "; its old contents were put back";
}

}  // namespace

Status RunPatch(FileSystem& fs, const std::vector<std::string>& args, std::ostream& out) {
  const std::vector<std::string> words = ArgumentWords(args);
  switch (RequestOf(words)) {
    case Request::kHelp:
      out << kUsage << kEndOfLine
          << "Installs the challenge campaign FILENAME (15105 bytes) into the game's qbst.exe"
          << kEndOfLine << "(491805 bytes) in the current folder. A file named --help is given"
          << " as ./--help." << kEndOfLine << "See quibpatch(1)." << kEndOfLine;
      return Status::Ok();
    case Request::kVersion:
      out << "quibpatch " << Version() << kEndOfLine;
      return Status::Ok();
    case Request::kFile: break;
  }
  if (words.size() != 1) return Refuse(out, kUsage);
  const std::string& name = words[0];

  std::unique_ptr<File> challenge;
  if (Status s = OpenChecked(fs, name, kChallengeSetSize, "file " + name + " not found",
                             "Invalid .chl file", out, &challenge);
      !s.ok()) {
    return s;
  }
  std::unique_ptr<File> exe;
  if (Status s = OpenChecked(fs, kGameExecutable, kGameExecutableSize, "qbst.exe not found",
                             "Invalid qbst.exe", out, &exe);
      !s.ok()) {
    (void)challenge->Close();  // nothing was read or written yet
    return s;
  }

  // The whole campaign is read before the executable is touched, so that a failing read can
  // no longer leave it half patched.
  ChallengeSet set;
  if (Status s = ReadFully(*challenge, 0, set.bytes); !s.ok()) return s.In("read", name);

  // What the copy overwrites, so that a copy that fails half way can be undone: the game is
  // left with its old campaign or the whole new one, never a mix.
  ChallengeSet old;
  if (Status s = ReadPieces(*exe, kGameExecutable, &old); !s.ok()) return s;

  out << "Challenge Mode Builder " << kEndOfLine << "Varnick - February 1997" << kEndOfLine;
  out.flush();
  std::size_t touched = 0;
  if (Status s = WritePieces(*exe, kGameExecutable, set, &touched); !s.ok()) {
    if (touched > 0) s.Append(PutBack(*exe, old, touched));
    return s;
  }
  // A failed flush comes after every piece was written: the whole new campaign stays.
  if (Status s = exe->Sync(); !s.ok()) return s.In("flush", kGameExecutable, " to disk");
  if (Status s = challenge->Close(); !s.ok()) return s.In("close", name);
  if (Status s = exe->Close(); !s.ok()) return s.In("close", kGameExecutable);
  out << kEndOfLine << "All Done!" << kEndOfLine;
  return Status::Ok();
}

}  // namespace quib
