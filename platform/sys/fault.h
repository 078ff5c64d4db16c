// Fault injection for tests: every system call that the layer makes on
// files (open, read, write, pwrite, fsync, close, rename, unlink, mkdir, rmdir,
// fchmod, fstat, extended attributes, flock, ftruncate, link, and the
// openat, mkdirat, renameat of folder walks) goes through
// one table, which can be told to fail the n-th call from now.
//   A failed call returns the platform's failure and sets errno to the
//   error given; close still releases the descriptor.
//   Clean-up after a failure (removing a temporary file) is not counted, so
//   that a fault shows what the user would be left with.
//   Threads: arm and clear from one thread while no other uses the layer.
#pragma once

#include "platform/sys/api.h"

namespace sys::fault {

// The n-th counted call from now (1 = the next) fails with error.
SYS_API void failCall(int n, int error);
// The n-th counted call and every one after it fail with error.
SYS_API void failFrom(int n, int error);
// The n-th counted call from now is never made: the process is killed
// (SIGKILL) in its place, as a kill or a power cut would stop a writer
// there. For tests that run the writer in a child process.
SYS_API void killAt(int n);
// Disarms; true when an armed fault fired since it was armed.
SYS_API bool clear();
// Counted calls since the last failCall/failFrom/clear.
SYS_API int calls();

}  // namespace sys::fault
