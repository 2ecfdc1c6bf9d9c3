#include "builder/quibpatch_run.h"

#include <memory>

#include "base/command_line.h"
#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "base/help_text.h"
#include "base/process.h"
#include "challenge/challenge_set.h"
#include "install/game_files.h"
#include "install/install.h"

namespace quib {
namespace {

constexpr char kEndOfLine[] = "\r\n";
constexpr char kUsage[] = "Usage : quibpatch [filename]";
constexpr char kBanner[] = "Challenge Mode Builder \r\nVarnick - February 1997\r\n";
constexpr char kClosing[] = "\r\nAll Done!\r\n";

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
static_assert(MapPiecesDoNotOverlap());

// A failed write to standard output as a file error, its line ending in tail; into a pipe
// whose reader has gone, a failure with no line.
Status OutputFailure(const FileSystem& fs, const Status& failure, const std::string& what,
                     const std::string& tail) {
  return StandardStreamFailure(fs, failure, "write " + what + " to standard output", tail);
}

// Prints a refusal's line and notes what was found and what was expected; the run ends with
// status 1. A line that cannot be printed is noted too; one that goes into a pipe whose reader
// has gone ends the run at once, with no note and that error's number.
Status Refuse(const FileSystem& fs, QuibpatchStreams& streams, const std::string& line,
              const std::string& why) {
  if (Status s = streams.Out(line + kEndOfLine); !s.ok()) {
    const Status failed = OutputFailure(fs, s, "\"" + line + "\"", "");
    if (failed.message.empty()) return failed;
    streams.Note(failed.message);
  }
  if (!why.empty()) streams.Note(why);
  return Status::Refusal(line);
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Opens the campaign for reading and wants it to be a challenge file of 15105 bytes.
Status OpenCampaign(FileSystem& fs, QuibpatchStreams& streams, const std::string& name,
                    std::unique_ptr<File>* file) {
  const Status opened = OpenExistingFile(fs, name, OpenMode::kReadOnly, file);
  if (opened.is(StatusKind::kNotFound)) {
    return Refuse(fs, streams, "file " + name + " not found",
                  QuotedName(name) + ": no such file; a challenge file (15105 bytes, as "
                                     "quibtask saves it) was expected");
  }
  if (!opened.ok()) return opened;
  std::uint64_t size = 0;
  if (Status s = (*file)->Size(&size); !s.ok()) return s.In("get the size of", name);
  if (CampaignFitOf(size) == CampaignFit::kExact) return Status::Ok();
  (void)(*file)->Close();  // only opened
  FileInfo info;
  const bool regular = fs.Stat(name, &info).ok() && info.is_regular;
  return Refuse(fs, streams, "Invalid .chl file",
                QuotedName(name) +
                    (regular ? " holds " + Bytes(size) : std::string(" is no regular file")) +
                    "; a challenge file holds " + std::to_string(kChallengeSetSize));
}

// Refuses a game executable that is not there: none, or several names that match it.
Status RefuseMissingGame(const FileSystem& fs, QuibpatchStreams& streams,
                         const std::vector<std::string>& matches) {
  std::string why = std::string("no ") + kGameExecutable + " in the current folder";
  if (matches.empty()) {
    why += "; quibpatch runs in the game's folder";
  } else {
    why += ", and " + std::to_string(matches.size()) +
           " names match it without regard to case:";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      why += (i == 0 ? " " : ", ") + QuotedName(matches[i]);
    }
    why += std::string("; rename the one to use to ") + kGameExecutable;
  }
  return Refuse(fs, streams, "qbst.exe not found", why);
}

// The install as quibpatch words it: the campaign checked once an interrupted install is
// finished, read under a shared lock once the game is locked, the banner before the first
// write, "All Done!" after the close.
Status RunInstall(FileSystem& fs, QuibpatchStreams& streams, const std::string& name) {
  InstallOptions options;
  options.program = "quibpatch";
  options.note = [&streams](const std::string& line) { streams.Note(line); };
  std::vector<std::string> matches;
  FindGameExecutable(fs, ".", &options.game, &matches);
  if (!options.game.empty() && options.game != kGameExecutable) {
    options.note(std::string("no ") + kGameExecutable + " in the current folder; using " +
                 QuotedName(options.game));
  }
  std::unique_ptr<File> challenge;
  options.check_campaign = [&] { return OpenCampaign(fs, streams, name, &challenge); };
  options.read_campaign = [&](ChallengeSet* set) {
    // Under a shared lock: a rewrite in place by another of our programs is never read part way.
    bool locked = false;
    if (Status s = LockForReading(fs, *challenge, name, &locked); !s.ok()) return s;
    if (Status s = ReadFully(*challenge, 0, set->bytes); !s.ok()) return s.In("read", name);
    if (locked) (void)challenge->Unlock();
    return Status::Ok();
  };
  options.before_writing = [&] {
    if (Status s = streams.Out(kBanner); !s.ok()) {
      return OutputFailure(fs, s, "the banner", "; " + options.game + " was not changed");
    }
    return Status::Ok();
  };

  InstallResult result;
  const Status s = InstallCampaign(fs, options, &result);
  switch (result.stop) {
    case InstallStop::kCampaign: return s;  // said already
    case InstallStop::kNoGame: return RefuseMissingGame(fs, streams, matches);
    case InstallStop::kGameSize:
      return Refuse(fs, streams, "Invalid qbst.exe",
                    QuotedName(result.game) + " holds " + Bytes(result.game_size) +
                        "; the game's " + kGameExecutable + " holds " +
                        std::to_string(kGameExecutableSize));
    default: break;
  }
  if (!s.ok()) {
    if (s.is(StatusKind::kRefusal)) options.note(s.message);  // an undo record in the way, ...
    return s;
  }
  if (Status c = challenge->Close(); !c.ok()) return c.In("close", name);
  if (Status o = streams.Out(kClosing); !o.ok()) {
    return OutputFailure(fs, o, "\"All Done!\"", "; the campaign was installed");
  }
  return Status::Ok();
}

// Standard output into a stream that never fails; notes dropped.
class StreamOutput final : public QuibpatchStreams {
 public:
  explicit StreamOutput(std::ostream& out) : out_(out) {}
  Status Out(std::string_view text) override {
    out_ << text;
    return Status::Ok();
  }
  void Note(const std::string&) override {}

 private:
  std::ostream& out_;
};

}  // namespace

Status RunQuibpatch(FileSystem& fs, const std::vector<std::string>& args, QuibpatchStreams& streams) {
  const std::vector<std::string> words = ArgumentWords(args);
  std::string text;
  switch (RequestOf(words)) {
    case Request::kHelp:
      text = std::string(kUsage) + kEndOfLine +
             Wrapped("Installs the challenge campaign FILENAME (15105 bytes) into the game's "
                     "qbst.exe (491805 bytes) in the current folder. A file named --help is "
                     "given as ./--help. See " + ManualName("quibpatch") + ".",
                     kEndOfLine);
      break;
    case Request::kVersion:
      text = "quibpatch " + std::string(Version()) + kEndOfLine;
      break;
    case Request::kFile:
      if (words.size() != 1) {
        return Refuse(fs, streams, kUsage,
                      (words.empty() ? std::string("no file name")
                                     : std::to_string(words.size()) + " words") +
                          " given; quibpatch takes one: the challenge file's name");
      }
      return RunInstall(fs, streams, words[0]);
  }
  if (Status s = streams.Out(text); !s.ok()) return OutputFailure(fs, s, "the text", "");
  return Status::Ok();
}

Status RunQuibpatch(FileSystem& fs, const std::vector<std::string>& args, std::ostream& out) {
  StreamOutput streams(out);
  return RunQuibpatch(fs, args, streams);
}

}  // namespace quib
