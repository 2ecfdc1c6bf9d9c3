// Locks taken with patience (readers against a rewrite in place, the rewrite against readers),
// and temporary files held by their lock so that one no process holds can be told abandoned.
#ifndef QUIB_BASE_FILE_LOCK_H_
#define QUIB_BASE_FILE_LOCK_H_

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "base/file_system.h"
#include "base/status.h"

namespace quib {

enum class LockKind { kShared, kExclusive };

// How long a reader or a rewrite waits for a lock another program holds before it gives up.
inline constexpr std::chrono::milliseconds kLockPatience{5000};

// Takes a lock of kind on file (LockShared or Lock), trying again now and then for up to
// patience while another open file holds one that conflicts. Ok with *held true: the lock is
// this file's until Unlock or Close. Ok with *held false: the layer locks nothing here (no
// locks, or a failure other than kLockHeld); the caller goes on without one, the locks being
// advisory. Still held elsewhere after patience: the layer's kLockHeld error, without context.
Status LockWithPatience(FileSystem& fs, File& file, LockKind kind,
                        std::chrono::milliseconds patience, bool* held);

// A reader's shared lock on path's open file: LockWithPatience for kLockPatience; still held
// elsewhere, the refusal "'path' is locked by another program that is writing it; nothing
// read (try again when it has finished)".
Status LockForReading(FileSystem& fs, File& file, const std::string& path, bool* held);

// Creates a temporary file as FileSystem::CreateTemporary does and takes Lock on it, held for
// as long as *file stays open (through its rename too), so that RemoveAbandonedTemporaries
// never removes it. A name a remover took meanwhile is given up and another made. Where the
// layer has no locks the temporary is made all the same, unheld.
Status CreateHeldTemporary(FileSystem& fs, const std::string& prefix, unsigned mode,
                           std::string* path, std::unique_ptr<File>* file);

// The length of the suffix after prefix + "." in every temporary's name: CreateTemporary on every
// layer names its files prefix + "." + this many ASCII letters and digits.
inline constexpr std::size_t kTemporarySuffixLength = 6;

// Removes from folder every regular file named prefix + "." + exactly kTemporarySuffixLength
// ASCII letters and digits (as CreateTemporary names them) that no open file holds the lock of: a temporary made by
// CreateHeldTemporary whose process ended before removing or renaming it. Everything else is
// left alone: other names, links, folders, devices and FIFOs, a file that is held, one this
// process may not open, and every file where the layer has no locks. Best effort: a failure
// leaves the file and is not reported.
void RemoveAbandonedTemporaries(FileSystem& fs, const std::string& folder,
                                const std::string& prefix);

}  // namespace quib

#endif  // QUIB_BASE_FILE_LOCK_H_
