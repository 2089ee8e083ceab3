#pragma once
// The system's part of a locked file: what locked_file_posix.cpp and locked_file_windows.cpp
// each give, so that locked_file.cpp holds the steps they share (the wait for a lock, and the
// write of a journal through the fault and flush seams). Only the locked_file sources include
// this. A handle is a descriptor, or a Windows handle.

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvek::locked_file_detail {

// What opening the lock file found instead of a handle.
inline constexpr std::intptr_t kCreatedMeanwhile = -1;  // another program created it: open again
inline constexpr std::intptr_t kMayNotCreate = -2;  // the name is free, and no file may be made

// The lock file at `path`, opened or created. Anything but a regular file of this user's own
// throws FileError(Create): a save never goes on unlocked, and never locks through a link or on
// another user's file.
std::intptr_t OpenLockFile(const std::string& path);

enum class LockAttempt { Taken, HeldElsewhere, Failed };

// One try, without waiting, to lock the file; after Failed, LastSystemReason() says why.
LockAttempt TryLockOnce(std::intptr_t handle);

// True when the handle's file still has the name it was opened by: a holder that removed the
// name before another program took the lock leaves that program a file nobody uses.
bool StillNamed(std::intptr_t handle, const std::string& path);

bool SeekToEnd(std::intptr_t handle);
bool WriteAll(std::intptr_t handle, std::string_view bytes);
// Flushes the file's bytes to the disk.
bool FlushData(std::intptr_t handle);

// The system's description of the last failure of the calls above.
std::string LastSystemReason();
// Why a flush failed, the flush seam's failures included.
std::string FlushFailureReason();

}  // namespace tolvek::locked_file_detail
