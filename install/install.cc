#include "install/install.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "base/ascii_case.h"
#include "base/escaped_text.h"

namespace quib {
namespace {

// Where each region starts within RegionBytes.
constexpr std::array<std::size_t, 3> RegionStarts() {
  std::array<std::size_t, 3> starts{};
  std::size_t next = 0;
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    starts[i] = next;
    next += kGameRegions[i].size;
  }
  return starts;
}
constexpr std::array<std::size_t, 3> kRegionStarts = RegionStarts();

// The regions follow one another, take kRegionBytesSize bytes together, and each byte of them
// is filled by exactly one piece of the map.
constexpr bool RegionsHoldTheMapExactly() {
  std::size_t total = 0;
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    if (i > 0 && kGameRegions[i].offset < kGameRegions[i - 1].offset + kGameRegions[i - 1].size) {
      return false;
    }
    total += kGameRegions[i].size;
  }
  std::size_t mapped = 0;
  for (const PatchPiece& piece : kPatchMap) {
    bool inside = false;
    for (const GameRegion& region : kGameRegions) {
      inside = inside || (piece.destination >= region.offset &&
                          piece.destination + piece.count <= region.offset + region.size);
    }
    if (!inside) return false;
    mapped += piece.count;
  }
  return total == kRegionBytesSize && mapped == kRegionBytesSize &&
         kGameRegions.back().offset + kGameRegions.back().size <= kGameExecutableSize;
}
static_assert(RegionsHoldTheMapExactly());

// The position in RegionBytes of the executable's byte at offset, which lies in a region.
std::size_t RegionPosition(std::size_t offset) {
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    const GameRegion& region = kGameRegions[i];
    if (offset >= region.offset && offset < region.offset + region.size) {
      return kRegionStarts[i] + (offset - region.offset);
    }
  }
  return kRegionBytesSize;  // unreachable: the map stays inside the regions
}

// The undo record, beside the executable:
//   0      8      "QUIBUND1"
//   8      15105  the regions' old bytes
//   15113  15105  the regions' new bytes
//   30218  8      FNV-1a (64 bits) of the bytes before it, least significant byte first
constexpr char kRecordSuffix[] = ".undo";
constexpr std::array<std::uint8_t, 8> kRecordMagic = {'Q', 'U', 'I', 'B', 'U', 'N', 'D', '1'};
constexpr std::size_t kRecordOldAt = kRecordMagic.size();
constexpr std::size_t kRecordNewAt = kRecordOldAt + kRegionBytesSize;
constexpr std::size_t kRecordSumAt = kRecordNewAt + kRegionBytesSize;
constexpr std::size_t kRecordSize = kRecordSumAt + 8;

std::uint64_t Fnv1a(ConstBytes bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

std::vector<std::uint8_t> RecordImage(const RegionBytes& old, const RegionBytes& next) {
  std::vector<std::uint8_t> image(kRecordSize);
  std::copy(kRecordMagic.begin(), kRecordMagic.end(), image.begin());
  std::copy(old.begin(), old.end(), image.begin() + kRecordOldAt);
  std::copy(next.begin(), next.end(), image.begin() + kRecordNewAt);
  const std::uint64_t sum = Fnv1a(ConstBytes(image).first(kRecordSumAt));
  for (std::size_t i = 0; i < 8; ++i) {
    image[kRecordSumAt + i] = static_cast<std::uint8_t>(sum >> (8 * i));
  }
  return image;
}

enum class RecordState {
  kWhole,    // written and flushed before the executable was touched
  kCut,      // the writing of the record stopped: the executable was not touched yet
  kForeign,  // something else under the record's name
};

RecordState ParseRecord(ConstBytes bytes, RegionBytes* old, RegionBytes* next) {
  const std::size_t head = std::min(bytes.size(), kRecordMagic.size());
  if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head),
                  kRecordMagic.begin())) {
    return RecordState::kForeign;
  }
  if (bytes.size() > kRecordSize) return RecordState::kForeign;
  if (bytes.size() < kRecordSize) return RecordState::kCut;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < 8; ++i) sum |= std::uint64_t{bytes[kRecordSumAt + i]} << (8 * i);
  if (sum != Fnv1a(bytes.first(kRecordSumAt))) return RecordState::kCut;
  std::copy_n(bytes.begin() + kRecordOldAt, kRegionBytesSize, old->begin());
  std::copy_n(bytes.begin() + kRecordNewAt, kRegionBytesSize, next->begin());
  return RecordState::kWhole;
}

std::string Quoted(const std::string& path) { return QuotedName(path); }
std::string AtOffset(std::size_t offset) { return " at offset " + std::to_string(offset); }

// The failures after which an install goes on without a record: the folder has no room or
// may not be written, or a size limit stops the record.
bool NoRoomOrNoPermission(const FileSystem& fs, int error) {
  return fs.Means(error, FileCondition::kNoRoom) || fs.Means(error, FileCondition::kTooLarge) ||
         fs.Means(error, FileCondition::kFolderRefuses) || error == kErrorShortWrite;
}

// How far a write of the regions got: the regions of which any byte may have been written,
// and how many bytes of the last of them.
struct Written {
  std::size_t regions = 0;
  std::size_t last_bytes = 0;
};

// Writes the regions from bytes, one write each, up to upto (whole regions before its last,
// upto.last_bytes of that one); *written tells how far it got.
Status WriteRegions(OpenGame& game, const RegionBytes& bytes, Written upto, Written* written) {
  const ConstBytes all(bytes);
  *written = Written{};
  for (std::size_t i = 0; i < upto.regions; ++i) {
    const GameRegion& region = kGameRegions[i];
    const std::size_t size = i + 1 == upto.regions ? upto.last_bytes : region.size;
    std::size_t done = 0;
    const Status s =
        WriteFully(*game.file, region.offset, all.subspan(kRegionStarts[i], size), &done);
    if (s.ok() || done > 0) *written = Written{i + 1, done};
    if (!s.ok()) return s.In("write", game.path, AtOffset(region.offset));
  }
  return Status::Ok();
}

constexpr Written kAllRegions = {kGameRegions.size(), kGameRegions.back().size};

// The undo record of an install from old to next, written and flushed with its folder. On a
// failure nothing is left at the record's name, unless *left says so.
Status MakeRecord(FileSystem& fs, OpenGame& game, const RegionBytes& old,
                  const RegionBytes& next, bool* left) {
  *left = false;
  std::unique_ptr<File> record;
  if (Status s = fs.CreateNew(game.record, fs.NewFileMode(), &record); !s.ok()) {
    return s.In("create the undo record", game.record);
  }
  const std::vector<std::uint8_t> image = RecordImage(old, next);
  Status s = WriteFully(*record, 0, image);
  if (!s.ok()) {
    s = s.In("write the undo record", game.record);
  } else if (s = record->Sync(); !s.ok()) {
    s = s.In("flush the undo record", game.record, " to disk");
  }
  const Status closed = record->Close();
  if (s.ok() && !closed.ok()) s = closed.In("close the undo record", game.record);
  if (s.ok()) {
    // The record's name must outlast a power cut as long as the executable may be mixed.
    if (Status d = fs.SyncDirectory(DirectoryOf(game.record)); !d.ok()) {
      s = d.In("flush the folder of", game.record);
    }
  }
  if (!s.ok()) {
    if (Status r = fs.Remove(game.record); !r.ok()) {
      // A record left behind could later be taken for a whole one: stop here.
      *left = true;
      Status stop = r.In("remove the undo record", game.record);
      stop.message = s.message + "; " + stop.message;
      stop.error = stop.error != 0 ? stop.error : s.error;
      return stop;
    }
  }
  return s;
}

// Removes the record once the executable holds a whole campaign; a failure is only noted, since
// the next install tells a record of a finished install apart.
void DropRecord(FileSystem& fs, OpenGame& game, const InstallNote& note) {
  if (Status s = fs.Remove(game.record); !s.ok()) {
    note(s.In("remove the undo record", game.record).message + "; the next install removes it");
  }
}

// Puts the old bytes back where written says and flushes; the outcome as the tail of the
// failure's line. Before saying they could not be put back, reads what the regions hold.
std::string PutBack(FileSystem& fs, OpenGame& game, const RegionBytes& old, Written written,
                    bool have_record, const InstallNote& note) {
  Written again;
  Status s = WriteRegions(game, old, written, &again);
  if (s.ok()) s = game.file->Sync();
  if (s.ok()) {
    if (have_record) DropRecord(fs, game, note);
    return "; its old contents were put back";
  }
  RegionBytes now{};
  if (ReadGameRegions(game, &now).ok() && now == old) {
    if (have_record) DropRecord(fs, game, note);
    return "; its old contents are in place";
  }
  std::string tail = "; its old contents could not be put back (error " +
                     std::to_string(s.error) + ")";
  if (have_record) tail += "; the next install puts them back from " + Quoted(game.record);
  return tail;
}

// An install interrupted before it removed its record, finished as the top of install.h says.
Status FinishInterruptedInstall(FileSystem& fs, OpenGame& game, const InstallNote& note) {
  const std::string in_the_way = Quoted(game.record) + " is in the way: it is no undo record " +
                                 "of an install into " + Quoted(game.path) + "; move it away";
  std::string target;
  const Status link = fs.ReadLink(game.record, &target);
  if (fs.Means(link.error, FileCondition::kNoEntry)) return Status::Ok();
  if (link.ok()) return Status::Refusal(in_the_way);
  if (!fs.Means(link.error, FileCondition::kNotALink)) return link.In("look up", game.record);

  std::unique_ptr<File> file;
  if (Status s = OpenExistingFile(fs, game.record, OpenMode::kReadOnly, &file); !s.ok()) {
    return s;
  }
  std::uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return s.In("get the size of", game.record);
  if (size > kRecordSize) return Status::Refusal(in_the_way);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (Status s = ReadFully(*file, 0, bytes); !s.ok()) return s.In("read", game.record);
  (void)file->Close();  // only read

  RegionBytes old{};
  RegionBytes next{};
  const RecordState state = ParseRecord(bytes, &old, &next);
  if (state == RecordState::kForeign) return Status::Refusal(in_the_way);
  std::string what;
  if (state == RecordState::kCut) {
    what = "an install into " + Quoted(game.path) + " stopped before it changed a byte";
  } else {
    RegionBytes now{};
    if (Status s = ReadGameRegions(game, &now); !s.ok()) return s;
    if (now == next) {
      what = "an install into " + Quoted(game.path) + " was interrupted after it had written " +
             "the whole new campaign";
    } else if (now == old) {
      what = "an install into " + Quoted(game.path) + " was interrupted before it changed a byte";
    } else {
      Written written;
      Status s = WriteRegions(game, old, kAllRegions, &written);
      if (s.ok()) s = game.file->Sync();
      if (!s.ok()) {
        return s.Append("; putting back what it held before an interrupted install, kept in " +
                        Quoted(game.record));
      }
      note("an install into " + Quoted(game.path) + " was interrupted part way: put back the " +
           "campaign it held before, from its undo record " + Quoted(game.record));
      if (Status r = fs.Remove(game.record); !r.ok()) return r.In("remove", game.record);
      return Status::Ok();
    }
  }
  if (Status r = fs.Remove(game.record); !r.ok()) return r.In("remove", game.record);
  note(what + "; removed its undo record " + Quoted(game.record));
  return Status::Ok();
}

}  // namespace

RegionBytes RegionsOfCampaign(const ChallengeSet& set) {
  RegionBytes regions{};
  for (const PatchPiece& piece : kPatchMap) {
    std::copy_n(set.bytes.begin() + static_cast<std::ptrdiff_t>(piece.source), piece.count,
                regions.begin() + static_cast<std::ptrdiff_t>(RegionPosition(piece.destination)));
  }
  return regions;
}

RegionBytes RegionsOfExecutable(ConstBytes exe) {
  RegionBytes regions{};
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    std::copy_n(exe.begin() + static_cast<std::ptrdiff_t>(kGameRegions[i].offset),
                kGameRegions[i].size,
                regions.begin() + static_cast<std::ptrdiff_t>(kRegionStarts[i]));
  }
  return regions;
}

void FindGameExecutable(FileSystem& fs, const std::string& folder, std::string* found,
                        std::vector<std::string>* matches) {
  found->clear();
  matches->clear();
  const std::string exact = JoinPath(folder, kGameExecutable);
  std::string target;
  const Status entry = fs.ReadLink(exact, &target);
  // There is something of that name: the open tells what.
  if (!fs.Means(entry.error, FileCondition::kNoEntry)) {
    *found = exact;
    return;
  }
  std::vector<std::string> names;
  if (!fs.ListDirectory(folder, &names).ok()) return;
  for (const std::string& name : names) {
    if (SameIgnoringAsciiCase(name, kGameExecutable)) matches->push_back(name);
  }
  std::sort(matches->begin(), matches->end());
  if (matches->size() == 1) *found = JoinPath(folder, matches->front());
}

std::string UndoRecordPath(FileSystem& fs, const std::string& path) {
  std::string target;
  if (!FollowLinks(fs, path, &target).ok()) target = path;
  return target + kRecordSuffix;
}

bool UndoRecordExists(FileSystem& fs, const std::string& path) {
  std::string target;
  return !fs.Means(fs.ReadLink(UndoRecordPath(fs, path), &target).error,
                  FileCondition::kNoEntry);
}

Status OpenGameExecutable(FileSystem& fs, const std::string& path, const InstallNote& note,
                          OpenGame* game, std::uint64_t* size) {
  game->path = path;
  game->record = UndoRecordPath(fs, path);
  game->file.reset();
  std::unique_ptr<File> file;
  if (Status s = OpenExistingFile(fs, path, OpenMode::kReadWrite, &file); !s.ok()) return s;
  // The system lets root write a file without a write bit; an install never does.
  FileInfo info;
  if (fs.Stat(path, &info).ok() && info.is_regular && (info.mode & 0222) == 0) {
    (void)file->Close();
    return Status::FileError(kErrorNotOpen, fs.ErrorOf(FileCondition::kReadOnly).reason)
        .In("open", path, " for reading and writing");
  }
  if (Status s = file->Size(size); !s.ok()) return s.In("get the size of", path);
  if (*size != kGameExecutableSize) {
    (void)file->Close();  // nothing was written
    return Status::Refusal(Quoted(path) + " holds " + std::to_string(*size) +
                           " bytes; the game's executable holds " +
                           std::to_string(kGameExecutableSize));
  }
  if (Status s = file->Lock(false); !s.ok()) {
    if (!fs.Means(s.error, FileCondition::kLockHeld)) return s.In("lock", path);
    note("waiting for another install into " + Quoted(path) + " to finish");
    if (Status w = file->Lock(true); !w.ok()) return w.In("lock", path);
  }
  game->file = std::move(file);
  if (Status s = FinishInterruptedInstall(fs, *game, note); !s.ok()) {
    game->file.reset();
    return s;
  }
  return Status::Ok();
}

Status ReadGameRegions(OpenGame& game, RegionBytes* regions) {
  const std::span<std::uint8_t> all(*regions);
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    const GameRegion& region = kGameRegions[i];
    if (Status s = ReadFully(*game.file, region.offset,
                             all.subspan(kRegionStarts[i], region.size));
        !s.ok()) {
      return s.In("read", game.path, AtOffset(region.offset));
    }
  }
  return Status::Ok();
}

Status InstallRegions(FileSystem& fs, OpenGame& game, const RegionBytes& old,
                      const RegionBytes& next, const InstallNote& note) {
  bool have_record = true;
  bool left = false;
  if (Status s = MakeRecord(fs, game, old, next, &left); !s.ok()) {
    if (left || !NoRoomOrNoPermission(fs, s.error)) return s;
    have_record = false;
    note(s.message + "; installing in place without it: a failed write is still undone, but a "
         "kill or a power cut now could leave a mix");
  }
  Written written;
  if (Status s = WriteRegions(game, next, kAllRegions, &written); !s.ok()) {
    if (written.regions == 0) {
      if (have_record) DropRecord(fs, game, note);
      return s;
    }
    return s.Append(PutBack(fs, game, old, written, have_record, note));
  }
  if (Status s = game.file->Sync(); !s.ok()) {
    Status failed = s.In("flush", game.path, " to disk");
    if (have_record) {
      failed.Append("; the undo record " + Quoted(game.record) + " is kept for the next install");
    }
    return failed;
  }
  if (have_record) DropRecord(fs, game, note);
  return Status::Ok();
}

Status CloseGame(OpenGame& game) {
  std::unique_ptr<File> file = std::move(game.file);
  if (!file) return Status::Ok();
  if (Status s = file->Close(); !s.ok()) return s.In("close", game.path);
  return Status::Ok();
}

}  // namespace quib
