// The path rule: the suite sees Windows paths only (Windows-1252 text);
// this is the one place where they become host paths (UTF-8).
//
//   Z:\p            the host's own /p; host paths entering the suite are
//                   turned into this form by windowsPath.
//   X:\p, X:p       $TAVIK_ROOT/drives/x/p (x in lower case); the drive
//                   exists when that folder (or a symbolic link) does. C: is
//                   made with the root.
//   \\srv\share\p   $TAVIK_ROOT/unc/srv/share/p
//   \\?\...         the prefix is dropped (\\?\UNC\srv\... is \\srv\...)
//   \\.\COMn, COMn, COMn:   $TAVIK_ROOT/dev/comn when it exists, else
//                   /dev/ttyS(n-1); every other device is refused.
//   \p              on the drive of the current folder; p: below it.
// Both separators are accepted; "." and ".." are folded; trailing dots and
// blanks are dropped from every name, as the platform creates names. Each
// name resolves to the exact name, else to the single name that matches
// without regard to case (Windows-1252 rules), else to the byte-smallest
// such match (with a line in the trace file); a name that matches nothing
// is used as written.
#pragma once

#include <string>
#include <string_view>

#include "platform/sys/api.h"

namespace sys {

// Real host path of $TAVIK_ROOT (default ~/.local/share/tavik), made on
// first use with its drives/c folder; no trailing slash. A root is one
// user's: when it belongs to another user (root included), is not a folder
// or cannot be reached, the process ends there with one line on the
// standard error (exit status 1), before anything is written under it.
SYS_API const std::string& rootHostPath();

// Name of a named kernel object (shared memory, mutex, event):
// "/tavik.<uid>.<first 8 hex digits of SHA-1 of the root's real path>.<name>",
// slashes and backslashes of name turned into '_'.
SYS_API std::string objectName(std::string_view name);

// Host path of a Windows path; empty when the path is malformed, names an
// unmapped drive or a refused device.
SYS_API std::string hostPath(std::string_view path);

// Absolute Windows form of a path, folded as above but not resolved against
// the disk (the platform's full path name); empty when malformed.
SYS_API std::string fullPath(std::string_view path);

// Windows form of a host path: the drive or share it lies in under the
// root, else Z:\... . A relative host path is taken from the process's
// working folder.
SYS_API std::string windowsPath(std::string_view host);

// The current folder in Windows form ("C:\" for a drive root, no trailing
// backslash otherwise); setting it changes the process's working folder
// too. false when the folder does not exist.
SYS_API std::string currentDirectory();
SYS_API bool setCurrentDirectory(std::string_view path);

}  // namespace sys
