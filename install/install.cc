#include "install/install.h"

#include <algorithm>
#include <cerrno>
#include <span>

#define XXH_INLINE_ALL  // header only: nothing linked, nothing loaded at run time
#include <xxhash.h>

#include "base/ascii_case.h"
#include "base/escaped_text.h"
#include "base/file_lock.h"
#include "base/process.h"
#include "base/replace_file.h"
#include "install/game_files.h"
#include "install/installed_campaign.h"

namespace quib {
namespace {

// An executable open for an install, locked until CloseGame.
struct OpenGame {
  std::string program;  // the name a Ctrl+C during the lock wait ends with
  InstallNote at_once;  // the lock wait's lines at once; empty: through the install's note
  std::string path;    // as given
  std::string record;  // the undo record's path
  std::unique_ptr<File> file;
};

class GameImage;
// Reads the executable's image (GameImage::Read), whole or not.
Status ReadGameImage(OpenGame& game, bool whole, GameImage* image);
// Reads the three regions, one read each.
Status ReadGameRegions(OpenGame& game, RegionBytes* regions);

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

// The campaign whose patch gives the regions: RegionsOfCampaign's inverse, as ExtractCampaign
// is of a whole executable (each byte of the regions comes from one byte of the campaign).
ChallengeSet CampaignOfRegions(const RegionBytes& regions) {
  ChallengeSet set;
  for (const PatchPiece& piece : kPatchMap) {
    std::copy_n(regions.begin() + static_cast<std::ptrdiff_t>(RegionPosition(piece.destination)),
                piece.count, set.bytes.begin() + static_cast<std::ptrdiff_t>(piece.source));
  }
  return set;
}

// The undo record, beside the executable:
//   0      8      "QUIBUND3"
//   8      8      XXH3 (64 bits, seed 0) of the executable's bytes outside the regions, in
//                 order: which executable the record was made for
//   16     15105  the regions' old bytes
//   15121  15105  the regions' new bytes
//   30226  8      XXH3 (64 bits, seed 0) of the bytes before it
// Numbers are least significant byte first. The record of the layout before, "QUIBUND2", is
// the same with FNV-1a (64 bits) for both digests: none is written, but one left by an
// interrupted install is still read and finished. A build that knows only "QUIBUND2" takes a
// "QUIBUND3" record for something else in the way, and leaves it alone.
constexpr char kRecordSuffix[] = ".undo";
constexpr std::size_t kRecordMagicSize = 8;
constexpr std::size_t kRecordGameAt = kRecordMagicSize;
constexpr std::size_t kRecordOldAt = kRecordGameAt + 8;
constexpr std::size_t kRecordNewAt = kRecordOldAt + kRegionBytesSize;
constexpr std::size_t kRecordSumAt = kRecordNewAt + kRegionBytesSize;
constexpr std::size_t kRecordSize = kRecordSumAt + 8;

// The digests a record's layout takes: XXH3 (the current one) or FNV-1a (the one before).
enum class Digest { kXxh3, kFnv1a };

struct RecordLayout {
  std::array<std::uint8_t, kRecordMagicSize> magic;
  Digest digest;
};
// The layouts read, the one written first.
constexpr RecordLayout kRecordLayouts[] = {
    {{'Q', 'U', 'I', 'B', 'U', 'N', 'D', '3'}, Digest::kXxh3},
    {{'Q', 'U', 'I', 'B', 'U', 'N', 'D', '2'}, Digest::kFnv1a},
};
constexpr const RecordLayout& kRecordWritten = kRecordLayouts[0];

// The digest of pieces, one after another, as of one run of their bytes.
std::uint64_t DigestOf(Digest digest, std::span<const ConstBytes> pieces) {
  if (digest == Digest::kFnv1a) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const ConstBytes piece : pieces) {
      for (const std::uint8_t b : piece) hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
  }
  XXH3_state_t state;
  (void)XXH3_64bits_reset(&state);  // fails only for a null state
  for (const ConstBytes piece : pieces) {
    (void)XXH3_64bits_update(&state, piece.data(), piece.size());
  }
  return XXH3_64bits_digest(&state);
}

void PutNumber(std::uint64_t n, std::uint8_t* at) {
  for (std::size_t i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(n >> (8 * i));
}
std::uint64_t NumberAt(ConstBytes bytes, std::size_t at) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < 8; ++i) n |= std::uint64_t{bytes[at + i]} << (8 * i);
  return n;
}

std::uint64_t DigestOf(Digest digest, ConstBytes bytes) { return DigestOf(digest, {&bytes, 1}); }

// How many bytes of the executable pass through GameImage's buffer at a time when it is not
// read whole: 8 reads. A new process that reads 480 KB into fresh memory spends about a third
// of what /bin/true takes on the system's mapping and filling of those pages; into 64 KB, a
// tenth of that.
constexpr std::size_t kImagePiece = 64 * 1024;
constexpr std::size_t kImageSize = kGameExecutableSize;  // as a size in memory

// What an install reads of the executable, in one pass in order: its regions and the XXH3 of
// the bytes outside them; every byte too when asked for whole (a backup, the look of the
// game, a comparison with a backup, an undo record's judgement). Nothing is zeroed before the
// read fills it.
class GameImage {
 public:
  // The image of a whole executable read elsewhere: exe, which must outlive it, or taken.
  void Of(ConstBytes exe) {
    whole_ = exe;
    XXH3_state_t state;
    (void)XXH3_64bits_reset(&state);  // fails only for a null state
    Pass(0, exe, &state);
    outside_ = XXH3_64bits_digest(&state);
  }
  void Take(std::vector<std::uint8_t> exe) {
    taken_ = std::move(exe);
    Of(taken_);
  }
  // Reads the kGameExecutableSize bytes of file (path as a failure names it): whole in one
  // read, else kImagePiece at a time through one buffer.
  Status Read(File& file, const std::string& path, bool whole) {
    if (whole) {
      room_.reset(new std::uint8_t[kImageSize]);
      const std::span<std::uint8_t> room(room_.get(), kImageSize);
      if (Status s = ReadFully(file, 0, room); !s.ok()) return s.In("read", path);
      Of(room);
      return Status::Ok();
    }
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kImagePiece]);
    XXH3_state_t state;
    (void)XXH3_64bits_reset(&state);
    for (std::size_t at = 0; at < kImageSize; at += kImagePiece) {
      const std::span<std::uint8_t> piece(buffer.get(), std::min(kImagePiece, kImageSize - at));
      if (Status s = ReadFully(file, at, piece); !s.ok()) return s.In("read", path);
      Pass(at, piece, &state);
    }
    outside_ = XXH3_64bits_digest(&state);
    return Status::Ok();
  }

  const RegionBytes& regions() const { return regions_; }
  std::uint64_t outside() const { return outside_; }  // the XXH3 of the bytes outside them
  ConstBytes whole() const { return whole_; }  // empty unless read or given whole

 private:
  // The image's bytes from offset on, where the last piece ended: those of the regions copied
  // out, the others digested.
  void Pass(std::size_t offset, ConstBytes piece, XXH3_state_t* state) {
    for (std::size_t i = 0; i <= kGameRegions.size() && !piece.empty(); ++i) {
      const std::size_t start = i < kGameRegions.size() ? kGameRegions[i].offset : SIZE_MAX;
      const std::size_t end = i < kGameRegions.size() ? start + kGameRegions[i].size : SIZE_MAX;
      if (offset >= end) continue;
      if (offset < start) {
        const std::size_t n = std::min(piece.size(), start - offset);
        (void)XXH3_64bits_update(state, piece.data(), n);
        offset += n;
        piece = piece.subspan(n);
      }
      const std::size_t n = std::min(piece.size(), end - offset);
      if (n == 0) continue;
      std::copy_n(piece.begin(), n, regions_.begin() + static_cast<std::ptrdiff_t>(
                                        kRegionStarts[i] + (offset - start)));
      offset += n;
      piece = piece.subspan(n);
    }
  }

  RegionBytes regions_{};
  std::uint64_t outside_ = 0;
  std::unique_ptr<std::uint8_t[]> room_;
  std::vector<std::uint8_t> taken_;
  ConstBytes whole_;
};

// The FNV-1a of a whole executable image's bytes outside the regions, in order: the tie of a
// QUIBUND2 record.
std::uint64_t Fnv1aOutside(ConstBytes exe) {
  std::array<ConstBytes, kGameRegions.size() + 1> outside;
  std::size_t from = 0;
  for (std::size_t i = 0; i < kGameRegions.size(); ++i) {
    outside[i] = exe.subspan(from, kGameRegions[i].offset - from);
    from = kGameRegions[i].offset + kGameRegions[i].size;
  }
  outside.back() = exe.subspan(from);
  return DigestOf(Digest::kFnv1a, outside);
}

std::vector<std::uint8_t> RecordImage(const GameImage& exe, const RegionBytes& next) {
  const RecordLayout& layout = kRecordWritten;
  const RegionBytes& old = exe.regions();
  std::vector<std::uint8_t> image(kRecordSize);
  std::copy(layout.magic.begin(), layout.magic.end(), image.begin());
  PutNumber(exe.outside(), image.data() + kRecordGameAt);
  std::copy(old.begin(), old.end(), image.begin() + kRecordOldAt);
  std::copy(next.begin(), next.end(), image.begin() + kRecordNewAt);
  PutNumber(DigestOf(layout.digest, ConstBytes(image).first(kRecordSumAt)),
            image.data() + kRecordSumAt);
  return image;
}

enum class RecordState {
  kWhole,    // written and flushed before the executable was touched
  kCut,      // the writing of the record stopped: the executable was not touched yet
  kForeign,  // something else under the record's name
};

struct Record {
  Digest digest = kRecordWritten.digest;  // its layout's
  std::uint64_t game = 0;  // the digest of the executable it was made for, outside the regions
  RegionBytes old{};
  RegionBytes next{};
};

// A record of any layout read (kRecordLayouts); a start of a magic is a record cut short.
RecordState ParseRecord(ConstBytes bytes, Record* record) {
  const std::size_t head = std::min(bytes.size(), kRecordMagicSize);
  const RecordLayout* layout = nullptr;
  for (const RecordLayout& known : kRecordLayouts) {
    if (std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head),
                   known.magic.begin())) {
      layout = &known;
      break;
    }
  }
  if (layout == nullptr) return RecordState::kForeign;
  if (bytes.size() > kRecordSize) return RecordState::kForeign;
  if (bytes.size() < kRecordSize) return RecordState::kCut;
  if (NumberAt(bytes, kRecordSumAt) != DigestOf(layout->digest, bytes.first(kRecordSumAt))) {
    return RecordState::kCut;
  }
  record->digest = layout->digest;
  record->game = NumberAt(bytes, kRecordGameAt);
  std::copy_n(bytes.begin() + kRecordOldAt, kRegionBytesSize, record->old.begin());
  std::copy_n(bytes.begin() + kRecordNewAt, kRegionBytesSize, record->next.begin());
  return RecordState::kWhole;
}

using Pending = UndoRecordState;  // what a record found beside an executable means for it

// The one judgement of a record against the executable image exe, read whole: an install
// writes only the regions, and a kill or a power cut part way leaves each byte old or new
// (pages reach the disk in any order), so that is all a record repairs.
Pending Judge(RecordState state, const Record& record, const GameImage& exe) {
  if (state == RecordState::kForeign) return Pending::kForeign;
  if (state == RecordState::kCut) return Pending::kCut;
  const std::uint64_t game =
      record.digest == Digest::kXxh3 ? exe.outside() : Fnv1aOutside(exe.whole());
  if (game != record.game) return Pending::kOtherGame;
  const RegionBytes& now = exe.regions();
  if (now == record.old) return Pending::kUntouched;
  if (now == record.next) return Pending::kDone;
  for (std::size_t i = 0; i < kRegionBytesSize; ++i) {
    if (now[i] != record.old[i] && now[i] != record.next[i]) return Pending::kChanged;
  }
  return Pending::kPartWay;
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

// The undo record of an install from exe's regions to next, written and flushed with its
// folder. On a failure nothing is left at the record's name, unless *left says so.
Status MakeRecord(FileSystem& fs, OpenGame& game, const GameImage& exe, const RegionBytes& next,
                  bool* left) {
  *left = false;
  std::unique_ptr<File> record;
  if (Status s = fs.CreateNew(game.record, fs.NewFileMode(), &record); !s.ok()) {
    return s.In("create the undo record", game.record);
  }
  const std::vector<std::uint8_t> image = RecordImage(exe, next);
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
    if (Status d = fs.SyncFolder(FolderOf(game.record)); !d.ok()) {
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

// Removes the record once the executable holds a whole campaign, flushed by this run; a
// failure is only noted, since the next install tells a record of a finished install apart.
void DropRecord(FileSystem& fs, OpenGame& game, const InstallNote& note) {
  if (Status s = fs.Remove(game.record); !s.ok()) {
    note(s.In("remove the undo record", game.record).message + "; the next install removes it");
  }
}

// Puts the old bytes back where written says and flushes; the outcome as the tail of the
// failure's line. Before saying they could not be put back, reads what the regions hold; the
// record goes only after a flush of this run succeeded.
std::string PutBack(FileSystem& fs, OpenGame& game, const RegionBytes& old, Written written,
                    bool have_record, const InstallNote& note) {
  Written again;
  Status s = WriteRegions(game, old, written, &again);
  const bool wrote = s.ok();
  if (s.ok()) s = game.file->Sync();
  if (s.ok()) {
    if (have_record) DropRecord(fs, game, note);
    return "; its old contents were put back";
  }
  // After a failed flush the bytes read back may be only in memory: the record stays.
  RegionBytes now{};
  if (!wrote && ReadGameRegions(game, &now).ok() && now == old && game.file->Sync().ok()) {
    if (have_record) DropRecord(fs, game, note);
    return "; its old contents are in place";
  }
  std::string tail = OldContentsNotPutBack(s);
  if (have_record) tail += "; the next install puts them back from " + Quoted(game.record);
  return tail;
}

// What stands at the record's name, read when it is a regular file: *state kForeign for any
// other kind of entry (a link, a folder, a FIFO, a device: none is opened for reading, none
// is removed) and for a file too large to be a record. *present false when nothing is there.
Status ReadRecord(FileSystem& fs, const std::string& path, bool* present, RecordState* state,
                  Record* record) {
  *present = false;
  *state = RecordState::kForeign;
  std::string target;
  const Status link = fs.ReadLink(path, &target);
  if (fs.Means(link.error, FileCondition::kNoEntry)) return Status::Ok();
  *present = true;
  if (link.ok()) return Status::Ok();
  if (!fs.Means(link.error, FileCondition::kNotALink)) return link.In("look up", path);
  FileInfo info;
  if (Status s = fs.LinkStat(path, &info); !s.ok()) return s.In("look up", path);
  if (!info.is_regular || info.size > kRecordSize) return Status::Ok();

  std::unique_ptr<File> file;
  if (Status s = OpenExistingFile(fs, path, OpenMode::kReadOnly, &file); !s.ok()) return s;
  // The open itself never waits (base/file_system.h); what was opened is checked once more.
  FileInfo opened;
  if (file->Info(&opened).ok() && !opened.is_regular) {
    (void)file->Close();  // only opened
    return Status::Ok();
  }
  std::uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return s.In("get the size of", path);
  if (size > kRecordSize) return Status::Ok();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (Status s = ReadFully(*file, 0, bytes); !s.ok()) return s.In("read", path);
  (void)file->Close();  // only read
  *state = ParseRecord(bytes, record);
  return Status::Ok();
}

// The refusals of a record that is not for the executable as it is now.
std::string NotForThisGame(Pending pending, const std::string& path, const std::string& record) {
  const std::string move = "; nothing written; if " + Quoted(path) + " is as it should be, " +
                           "move " + Quoted(record) + " away";
  switch (pending) {
    case Pending::kForeign:
      return Quoted(record) + " is in the way: it is no undo record of an install into " +
             Quoted(path) + "; move it away";
    case Pending::kOtherGame:
      return Quoted(record) + " is the undo record of an interrupted install into another " +
             "executable: " + Quoted(path) + " differs from that one outside the campaign, " +
             "so it was replaced since" + move;
    case Pending::kChanged:
      return Quoted(path) + " holds a campaign that is neither the one its undo record " +
             Quoted(record) + " puts back, nor the one it installs, nor a mix of the two " +
             "that an interrupted install leaves: it was changed since" + move;
    default:
      return "";
  }
}

// An install interrupted before it removed its record, finished as the top of install.h says:
// the bytes it relies on are written and flushed by this run before the record goes.
Status FinishInterruptedInstall(FileSystem& fs, OpenGame& game, const InstallNote& note) {
  bool present = false;
  RecordState state;
  Record record;
  if (Status s = ReadRecord(fs, game.record, &present, &state, &record); !s.ok()) return s;
  if (!present) return Status::Ok();
  GameImage exe;
  if (state == RecordState::kWhole) {
    if (Status s = ReadGameImage(game, true, &exe); !s.ok()) return s;
  }
  const Pending pending = Judge(state, record, exe);
  if (const std::string refusal = NotForThisGame(pending, game.path, game.record);
      !refusal.empty()) {
    return Status::Refusal(refusal);
  }
  std::string what = "an install into " + Quoted(game.path);
  const RegionBytes* keep = nullptr;  // what the regions are to hold, flushed
  switch (pending) {
    case Pending::kCut: what += " stopped before it changed a byte"; break;
    case Pending::kUntouched:
      what += " was interrupted before it changed a byte";
      keep = &record.old;
      break;
    case Pending::kDone:
      what += " was interrupted after it had written the whole new campaign";
      keep = &record.next;
      break;
    default: keep = &record.old; break;  // kPartWay
  }
  if (keep != nullptr) {
    Written written;
    Status s = WriteRegions(game, *keep, kAllRegions, &written);
    if (s.ok() && !(s = game.file->Sync()).ok()) s = s.In("flush", game.path, " to disk");
    if (!s.ok()) {
      return s.Append(std::string("; ") +
                      (pending == Pending::kPartWay ? "putting back what it held before"
                                                    : "making sure of what it holds after") +
                      " an interrupted install, kept in " + Quoted(game.record));
    }
  }
  if (pending == Pending::kPartWay) {
    note("an install into " + Quoted(game.path) + " was interrupted part way: put back the " +
         "campaign it held before, from its undo record " + Quoted(game.record));
    if (Status r = fs.Remove(game.record); !r.ok()) return r.In("remove", game.record);
    return Status::Ok();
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

bool HoldsCampaign(ConstBytes exe, const ChallengeSet& set) {
  return RegionsOfExecutable(exe) == RegionsOfCampaign(set);
}

std::size_t BytesDifferingOutsideCampaign(ConstBytes a, ConstBytes b) {
  std::size_t differing = 0;
  std::size_t from = 0;
  auto count_upto = [&](std::size_t end) {
    for (std::size_t i = from; i < end; ++i) differing += a[i] != b[i];
  };
  for (const GameRegion& region : kGameRegions) {
    count_upto(region.offset);
    from = region.offset + region.size;
  }
  count_upto(kGameExecutableSize);
  return differing;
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
  if (!fs.ListFolder(folder, &names).ok()) return;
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

namespace {

// Whether an entry (a file, a link, anything) stands at the undo record's name.
bool UndoRecordExists(FileSystem& fs, const std::string& path) {
  std::string target;
  return !fs.Means(fs.ReadLink(UndoRecordPath(fs, path), &target).error,
                  FileCondition::kNoEntry);
}

// The refusal of an executable with more than one name (info.links), Ok for one.
Status GameHasOneName(const FileInfo& info, const std::string& path) {
  if (info.links <= 1) return Status::Ok();
  return Status::Refusal(
      Quoted(path) + " has " + std::to_string(info.links) + " names (hard links): an install " +
      "interrupted through one of them could not be finished through another, so none is " +
      "made; nothing written; give it a file of its own (cp " + path + " " + path + ".new, " +
      "then mv " + path + ".new " + path + ")");
}

// Opens path for reading and writing: a file without any write bit is refused by the file
// layer like one the system refuses (103, root included). A size other than
// kGameExecutableSize is CheckGameSize's refusal, result->stop kGameSize (the file is closed);
// result->game_size is the size found. Then takes the lock, waiting (with a note) while
// another install holds it, and finishes an interrupted install by the record (see the top of
// install.h), with a note. A thing at the record's name that is no record of this tool (any
// entry but a regular file: a FIFO or a device is never opened for reading), or a record that
// does not fit the executable, is a refusal and left alone. An executable with more than one
// name is refused (GameHasOneName).
//
// While another program holds the lock, the wait says so in a note ("another program holds
// the lock on 'path' ...") and again every kLockWaitNoteMilliseconds; an interrupt (Ctrl+C)
// during the wait ends the process with the line "PROGRAM: stopped while waiting for the lock
// on 'path'; nothing was written" on standard error.
constexpr int kLockWaitNoteMilliseconds = 5000;
Status OpenGameExecutable(FileSystem& fs, const std::string& path, const InstallNote& note,
                          OpenGame* game, InstallResult* result) {
  std::uint64_t* size = &result->game_size;
  game->path = path;
  game->record = UndoRecordPath(fs, path);
  game->file.reset();
  std::unique_ptr<File> file;
  // The file layer refuses a file without any write bit, for root as well (OpenExisting).
  if (Status s = OpenExistingFile(fs, path, OpenMode::kReadWrite, &file); !s.ok()) return s;
  if (Status s = file->Size(size); !s.ok()) return s.In("get the size of", path);
  if (Status s = CheckGameSize(Quoted(path), *size); !s.ok()) {
    (void)file->Close();  // nothing was written
    result->stop = InstallStop::kGameSize;
    return s;
  }
  if (Status s = file->Lock(false); !s.ok()) {
    if (!fs.Means(s.error, FileCondition::kLockHeld)) return s.In("lock", path);
    // Nothing is written before the lock is taken: an interrupt now ends the run saying so.
    const std::string waiting = "another program holds the lock on " + Quoted(path) +
                                " (an install into it, or a program stuck in one); waiting " +
                                "for it to finish";
    // Armed before the line goes out, so that an interrupt sent on seeing it is always told.
    const InterruptNotice interrupt(game->program + ": stopped while waiting for the lock on " +
                                    Quoted(path) + "; nothing was written\n");
    const InstallNote& now = game->at_once ? game->at_once : note;
    now(waiting);
    for (;;) {
      const Status w = file->LockWithin(kLockWaitNoteMilliseconds);
      if (w.ok()) break;
      if (!fs.Means(w.error, FileCondition::kLockHeld)) return w.In("lock", path);
      now("still " + waiting);
    }
  }
  game->file = std::move(file);
  if (Status s = FinishInterruptedInstall(fs, *game, note); !s.ok()) {
    game->file.reset();
    return s;
  }
  // A record is found by the name it was reached through: an executable with other names
  // is refused, so that none of them can reach a mix left through another.
  FileInfo info;
  if (Status s = game->file->Info(&info); !s.ok()) {
    game->file.reset();
    return s.In("look up", path);
  }
  if (Status s = GameHasOneName(info, path); !s.ok()) {
    game->file.reset();
    return s;
  }
  return Status::Ok();
}

Status ReadGameImage(OpenGame& game, bool whole, GameImage* image) {
  return image->Read(*game.file, game.path, whole);
}

}  // namespace

UndoRecordState FindUndoRecord(FileSystem& fs, const std::string& path, ConstBytes exe,
                               Status* failure) {
  *failure = Status::Ok();
  bool present = false;
  RecordState state;
  Record record;
  if (Status s = ReadRecord(fs, UndoRecordPath(fs, path), &present, &state, &record); !s.ok()) {
    *failure = s;
    return Pending::kNone;
  }
  if (!present) return Pending::kNone;
  GameImage image;
  image.Of(exe);
  return Judge(state, record, image);
}

std::string PendingInstallLine(const std::string& path, const std::string& record_path,
                               UndoRecordState pending) {
  const std::string refused = NotForThisGame(pending, path, record_path);
  if (!refused.empty()) return refused + "; the next install or restore refuses it";
  const std::string head = "an install into " + Quoted(path) + " was interrupted";
  const std::string next = "; the next install or restore ";
  switch (pending) {
    case Pending::kNone: return "";
    case Pending::kCut:
    case Pending::kUntouched:
      return head + " before it changed a byte" + next + "removes its undo record " +
             Quoted(record_path);
    case Pending::kDone:
      return head + " after it had written the whole new campaign" + next +
             "removes its undo record " + Quoted(record_path);
    default:
      return head + " part way: it holds a mix of two campaigns" + next +
             "puts back the one it held before, from its undo record " + Quoted(record_path);
  }
}

std::string PendingInstallLine(FileSystem& fs, const std::string& path, ConstBytes exe,
                               Status* failure) {
  const UndoRecordState pending = FindUndoRecord(fs, path, exe, failure);
  return PendingInstallLine(path, UndoRecordPath(fs, path), pending);
}

namespace {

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

// Replaces the regions of the executable whose image exe was read under this lock with next,
// all or nothing: the record (tied to exe), one write per region, one flush; a failed write
// puts the old bytes back (and says so at the end of the line: "; its old contents were put
// back", "... are in place", or "could not be put back (error N)" after checking, with the
// record kept for the next install). A failed flush leaves the whole new campaign, the record
// kept. The file stays open.
Status InstallRegions(FileSystem& fs, OpenGame& game, const GameImage& exe,
                      const RegionBytes& next, const InstallNote& note) {
  const RegionBytes& old = exe.regions();
  bool have_record = true;
  bool left = false;
  if (Status s = MakeRecord(fs, game, exe, next, &left); !s.ok()) {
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

// Closes the executable, releasing the lock.
Status CloseGame(OpenGame& game) {
  std::unique_ptr<File> file = std::move(game.file);
  if (!file) return Status::Ok();
  if (Status s = file->Close(); !s.ok()) return s.In("close", game.path);
  return Status::Ok();
}


// The game's path: as given, or found in the current folder (result->matches when it is not).
bool LocateGame(FileSystem& fs, const std::string& given, InstallResult* result) {
  if (!given.empty()) {
    result->game = given;
    return true;
  }
  FindGameExecutable(fs, ".", &result->game, &result->matches);
  return !result->game.empty();
}

Status NoGame(InstallResult* result) {
  result->stop = InstallStop::kNoGame;
  return Status::Refusal(std::string("no ") + kGameExecutable + " in the current folder");
}

// A backup that is the game itself (a hard link, a symbolic link to it) keeps nothing.
Status BackupIsAnotherFile(FileSystem& fs, InstallResult* result) {
  FileInfo game;
  FileInfo kept;
  if (!fs.Stat(result->game, &game).ok() || !fs.Stat(result->backup, &kept).ok()) {
    return Status::Ok();
  }
  if (game.device != kept.device || game.inode != kept.inode) return Status::Ok();
  result->stop = InstallStop::kBackupIsTheGame;
  return Status::Refusal(Quoted(result->backup) + " is the same file as " +
                         Quoted(result->game) + " (a hard link or a symbolic link to it), not " +
                         "a backup of it; nothing written; put a copy of the game as it was " +
                         "there, or remove it");
}

bool EntryExists(FileSystem& fs, const std::string& path) {
  std::string target;
  return !fs.Means(fs.ReadLink(path, &target).error, FileCondition::kNoEntry);
}

// Something at the backup's name that could not be the game as it was (a link that leads
// nowhere, a folder, a FIFO, a file of another size) keeps nothing: installing with no backup
// at all could lose the game's own campaign, so the install is refused.
Status BackupLooksKept(FileSystem& fs, InstallResult* result) {
  FileInfo kept;
  if (fs.Stat(result->backup, &kept).ok() && kept.is_regular &&
      CheckGameSize(Quoted(result->backup), kept.size).ok()) {
    return Status::Ok();
  }
  result->stop = InstallStop::kBackupHoldsNoGame;
  return Status::Refusal(Quoted(result->backup) + " is there but holds no copy of a game (" +
                         std::to_string(kGameExecutableSize) +
                         " bytes in a file), so no backup would be kept; nothing written; " +
                         "remove it, or put a copy of the game as it was there");
}

// The game of a dry run: read whole, not locked; its one name and its undo record looked at.
Status ReadGameOnly(FileSystem& fs, const std::string& path, GameImage* image,
                    InstallResult* result) {
  std::vector<std::uint8_t> whole;
  if (Status s = ReadWholeFile(fs, path, &whole); !s.ok()) {
    if (s.is(StatusKind::kNotFound)) result->stop = InstallStop::kNoGame;
    return s;
  }
  image->Take(std::move(whole));
  const ConstBytes exe = image->whole();
  result->game_size = exe.size();
  if (Status s = CheckGameSize(Quoted(path), exe.size()); !s.ok()) {
    result->stop = InstallStop::kGameSize;
    return s;
  }
  FileInfo info;
  if (fs.Stat(path, &info).ok()) {
    if (Status s = GameHasOneName(info, path); !s.ok()) return s;
  }
  Status failure;
  result->pending = PendingInstallLine(fs, path, exe, &failure);
  return failure;
}

// The game opened and locked for writing (an interrupted install finished), unless it is.
Status OpenGameForInstall(FileSystem& fs, const InstallOptions& options, OpenGame* game,
                          InstallResult* result) {
  if (game->file) return Status::Ok();
  const Status s = OpenGameExecutable(fs, result->game, options.note, game, result);
  if (s.is(StatusKind::kNotFound)) result->stop = InstallStop::kNoGame;
  return s;
}

// Replaces the regions of the game read as exe with next and closes it; check_again first
// reads them again and wants them to hold what was checked.
Status Replace(FileSystem& fs, const InstallOptions& options, bool check_again, OpenGame& game,
               const GameImage& exe, const RegionBytes& next, InstallResult* result) {
  if (check_again) {
    RegionBytes now{};
    if (Status s = ReadGameRegions(game, &now); !s.ok()) return s;
    if (now != exe.regions()) {
      result->stop = InstallStop::kChanged;
      return Status::Refusal(Quoted(game.path) + " changed while it was being checked; " +
                             "nothing written");
    }
  }
  if (Status s = InstallRegions(fs, game, exe, next, options.note); !s.ok()) return s;
  result->written = true;
  return CloseGame(game);
}

}  // namespace

Status InstallCampaign(FileSystem& fs, const InstallOptions& options, InstallResult* result) {
  *result = InstallResult();
  const bool found = LocateGame(fs, options.game, result);
  OpenGame game;
  game.program = options.program;
  game.at_once = options.at_once;
  if (found) {
    result->backup = result->game + kBackupSuffix;
    if (options.keep_backup) {
      if (Status s = BackupIsAnotherFile(fs, result); !s.ok()) return s;
    }
    // An install that was interrupted is finished before anything else (never by a dry run).
    // An executable that is not there or not of the game's size is told of below.
    if (!options.dry_run && UndoRecordExists(fs, result->game)) {
      const Status s = OpenGameExecutable(fs, result->game, options.note, &game, result);
      if (!s.ok() && result->stop != InstallStop::kGameSize && !s.is(StatusKind::kNotFound)) {
        return s;
      }
      result->stop = InstallStop::kNone;
    }
  }
  if (options.check_campaign) {
    if (Status s = options.check_campaign(); !s.ok()) {
      result->stop = InstallStop::kCampaign;
      return s;
    }
  }
  if (!found) return NoGame(result);

  GameImage image;
  if (options.dry_run) {
    if (Status s = ReadGameOnly(fs, result->game, &image, result); !s.ok()) return s;
  } else if (Status s = OpenGameForInstall(fs, options, &game, result); !s.ok()) {
    return s;
  }
  // The campaign and the game are read before the game is touched: one pass over each (the
  // undo record is tied to the game's bytes outside the regions).
  result->after = options.campaign;
  if (options.read_campaign) {
    if (Status s = options.read_campaign(&result->after); !s.ok()) {
      result->stop = InstallStop::kCampaign;
      return s;
    }
  }
  if (!options.dry_run) {
    // Whole only for what needs every byte: the look of the game, the backup.
    const bool whole = options.recognise || options.keep_backup;
    if (Status s = ReadGameImage(game, whole, &image); !s.ok()) return s;
  }
  result->before = CampaignOfRegions(image.regions());
  if (options.recognise) {
    result->missing = MissingTerminators(image.whole());
    if (result->missing != 0) {
      result->stop = InstallStop::kNotTheGame;
      return NotLikeTheGame(Quoted(result->game), result->missing, "");
    }
  }
  if (options.only_changes && result->before == result->after) {
    result->already = true;
    return Status::Ok();
  }
  if (options.keep_backup) {
    result->backup_kept = !EntryExists(fs, result->backup);
    if (!result->backup_kept) {
      if (Status s = BackupLooksKept(fs, result); !s.ok()) return s;
    }
  }
  if (options.dry_run) return Status::Ok();
  if (options.before_writing) {
    if (Status s = options.before_writing(); !s.ok()) return s;
  }
  if (result->backup_kept) {
    // Written whole and flushed before the game's first byte changes.
    if (Status s = ReplaceFile(fs, result->backup, image.whole(), options.program); !s.ok()) {
      result->backup_kept = false;
      return s.Append("; nothing installed");
    }
  }
  return Replace(fs, options, options.check_again, game, image,
                 RegionsOfCampaign(result->after), result);
}

Status RestoreGame(FileSystem& fs, const InstallOptions& options, InstallResult* result) {
  *result = InstallResult();
  if (!LocateGame(fs, options.game, result)) return NoGame(result);
  result->backup = result->game + kBackupSuffix;
  if (Status s = BackupIsAnotherFile(fs, result); !s.ok()) return s;
  std::vector<std::uint8_t> saved;
  const Status read = ReadWholeFile(fs, result->backup, &saved);
  if (read.is(StatusKind::kNotFound)) {
    result->stop = InstallStop::kNoBackup;
    return Status::Refusal("no backup of " + Quoted(result->game) + ": " +
                           Quoted(result->backup) + " is missing (quibchl install keeps one " +
                           "before its first change)");
  }
  if (!read.ok()) return read;
  result->backup_size = saved.size();
  if (!CheckGameSize(Quoted(result->backup), saved.size()).ok()) {
    result->stop = InstallStop::kBackupSize;
    return Status::Refusal(Quoted(result->backup) + " is no backup of the game: " +
                           GameSizeFound(saved.size()));
  }
  OpenGame game;
  game.program = options.program;
  game.at_once = options.at_once;
  GameImage image;
  if (options.dry_run) {
    if (Status s = ReadGameOnly(fs, result->game, &image, result); !s.ok()) return s;
  } else {
    if (Status s = OpenGameForInstall(fs, options, &game, result); !s.ok()) return s;
    if (Status s = ReadGameImage(game, true, &image); !s.ok()) return s;
  }
  const ConstBytes exe = image.whole();

  // A backup of this game differs from it in the campaign's regions at most.
  const RegionBytes saved_regions = RegionsOfExecutable(saved);
  result->differing = BytesDifferingOutsideCampaign(saved, exe);
  if (result->differing > 0) {
    result->stop = InstallStop::kBackupOfAnother;
    return Status::Refusal(Quoted(result->backup) + " is no backup of " + Quoted(result->game) +
                           ": they differ in " + std::to_string(result->differing) +
                           (result->differing == 1 ? " byte" : " bytes") +
                           " outside the campaign; nothing written");
  }
  result->before = ExtractCampaign(exe);
  result->after = ExtractCampaign(saved);
  if (std::equal(saved.begin(), saved.end(), exe.begin(), exe.end())) {
    result->already = true;
    return Status::Ok();
  }
  if (options.dry_run) return Status::Ok();
  return Replace(fs, options, true, game, image, saved_regions, result);
}

}  // namespace quib
