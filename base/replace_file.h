// Replacing a whole file so that a failure never costs the file on disk: normally a complete,
// flushed copy renamed over it; where no copy fits or may be made, an in-place rewrite.
#ifndef QUIB_BASE_REPLACE_FILE_H_
#define QUIB_BASE_REPLACE_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"

namespace quib {

// Which file a name leads to: each symbolic link on the way as it was (its name and the target
// it held), the name the chain ends at, and the file there by device and inode.
struct FileIdentity {
  using Link = LinkOnTheWay;
  std::vector<Link> links;
  std::string end;      // the name the chain ends at: path itself when it is no link
  bool exists = false;  // something is at end
  FileInfo file;        // when it exists: what it is, its device and inode
  // The file itself kept open by a caller that saves later (the editor, from load to save),
  // so that its inode cannot be given to a file put in its place meanwhile; after a replace by
  // copy it is the new file, open and unlocked. Empty: nothing kept open.
  std::shared_ptr<File> held;
  // For a caller that read the file and must never overwrite a change it did not see (the
  // editor, from load to save): with check_seen, a replace writes only while the file still
  // holds exactly seen, every byte the caller read of it, or, where nothing was there (seen
  // empty), while nothing has appeared under its name. Without, whatever the file holds now
  // is replaced.
  bool check_seen = false;
  std::optional<std::vector<std::uint8_t>> seen;
};

// Follows the symbolic links at path as they are now (WalkLinks: more than kMaxLinks is ELOOP)
// and describes what is at the end, which may be nothing (a dangling link, a new name). A failure
// is a file error line naming path: "cannot follow the link 'path'" or "cannot look up".
Status IdentifyFile(FileSystem& fs, const std::string& path, FileIdentity* identity);

// The most bytes an existing file may hold and still be rewritten in place: the rewrite keeps
// all of its old bytes in memory for the undo. A larger one is refused where no copy can be
// made.
inline constexpr std::uint64_t kLargestRewrittenInPlace = 1 << 20;

// Writes data as the whole contents of the file that path led to when *identity was taken (by
// IdentifyFile, when the file was read) and flushes it to disk before returning Ok; *identity
// then describes the file written.
//
// Only that file is written, or a new file beside it: when path now leads another way (a link
// put in the place of a name of the chain, another file at its end) the save is refused and
// nothing is written ("'path' now leads to another file; nothing written (move that away
// first)"). Where the file at the end of the chain has gone, a new one is made there. A
// symbolic link on the way stays a link.
//
// The data goes to a temporary file beside the file (".PROGRAM-save" and a unique suffix),
// which is given the old file's owner, group, extended attributes (ACLs among them) and
// permission bits (setuid and setgid included, set after the owner), is flushed and renamed
// over it; the folder is flushed last, so the file holds the old or the complete new bytes,
// never a mix. When the target exists and that copy cannot be made or cannot carry all of that
// (no room for it, a folder the user may not write to, an owner, an attribute or a bit the
// copy cannot be given, a rename the folder refuses) or would cut the file off from its other
// names (hard links), the existing file is overwritten in place from byte 0, shortened to the
// data's size and flushed, keeping everything of it but its bytes; if that fails, its old
// bytes are written back, and the line says so only when the file was checked and does not
// hold them. A file over kLargestRewrittenInPlace bytes is not rewritten in place. No
// temporary file is left behind. A new file gets the file system's NewFileMode.
//
// With identity->check_seen, the file's bytes are compared with identity->seen under the
// exclusive lock an in-place rewrite takes, right before the rewrite's first byte or the
// copy's rename (the lock kept through the rename where the layer renames over open files);
// a file that differs, or one that has appeared where none was, is left as it is and the
// replace is kChanged ("'path' changed since it was read; nothing written"). A file that
// appeared is then the identity's file (exists, its device and inode), so that a replace
// without check_seen overwrites that file and no other. What other programs that take no
// lock write between that comparison and the rename or the rewrite is not seen.
//
// Refused and left alone: a file with no write bit or that the user may not write (the open
// failure, with its errno), a folder (EISDIR), anything else that is not a regular file (a
// refusal: "'path' is not a regular file"). A new file in a folder that does not exist is the
// open failure 103. A folder flush that fails after the rename is a file error that says the
// file was saved: "saved 'path', but cannot flush its folder to disk: REASON (error N)".
// Every line names path as given, escaped (QuotedName).
Status ReplaceFile(FileSystem& fs, const std::string& path, FileIdentity* identity,
                   std::span<const std::uint8_t> data, const std::string& program);

// As above for the file path leads to now.
Status ReplaceFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> data,
                   const std::string& program);

// Removes the temporary copy of a ReplaceFile still under way (created, not yet renamed or
// removed), for a signal handler that ends the process in the middle of a save; nothing when
// no save is under way. Async-signal-safe: the copy's name is kept in a fixed buffer while it
// exists (a name longer than RemovableName holds is not kept and not removed).
void RemovePendingTemporary();

}  // namespace quib

#endif  // QUIB_BASE_REPLACE_FILE_H_
