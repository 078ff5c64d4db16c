// The command stack of the CAD host: commands registered in groups under a
// global and a local name, run by name from the command line, scripts, LISP
// (command ...) and C calls.
//   Look-up: a leading "_" asks for the global name, "." for the host's own
//   command even when a plug-in redefines the name, "'" runs it
//   transparently (within the prompt of another command; only commands
//   with kCmdTransparent), "-" (after those) the command-line form of a
//   command, which is the command itself unless "-NAME" is a command of
//   its own. Names ignore case; the group added last wins.
//   A name that is no command but a system variable asks for the
//   variable's new value, as SETVAR does.
//   Each run is an undo group: a command that fails (bad input, an error
//   of its own) is undone, so the drawing is as before it; a cancelled one
//   keeps what it did.
//   Events: will start, ended, cancelled, failed, in that vocabulary, to
//   the listeners; CMDNAMES holds the running names joined by "'",
//   CMDACTIVE bit 1 a command, 2 a transparent one, 4 a script, 32 LISP.
//   Threads: the host's thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

// Command flags, with the platform's numbers.
enum : int {
    kCmdModal = 0,
    kCmdTransparent = 1,
    kCmdUsePickSet = 2,
    kCmdRedraw = 4,
    kCmdNoPerspective = 8,
    kCmdNoMultiple = 0x10,
    kCmdNoTileMode = 0x20,
    kCmdNoPaperSpace = 0x40,
    kCmdNoOem = 0x100,
    kCmdUndefined = 0x200,
    kCmdInProgress = 0x400,
    kCmdDefun = 0x800,
    kCmdNoNewStack = 0x10000,
    kCmdNoInternalLock = 0x20000,
    kCmdDocReadLock = 0x80000,
    kCmdDocExclusiveLock = 0x100000,
    kCmdSession = 0x200000,
    kCmdInterruptible = 0x400000,
    kCmdNoHistory = 0x800000,
    kCmdNoUndoMarker = 0x1000000,
};

using CommandFunction = void (*)();

// Adds a command; RTNORM, or RTERROR when a command of that global name
// exists in another group, or a name is empty or holds a blank.
CAD_API int addCommand(std::u16string_view group, std::u16string_view globalName,
                       std::u16string_view localName, int flags, CommandFunction fn);
CAD_API int removeCommand(std::u16string_view group, std::u16string_view globalName);
CAD_API int removeGroup(std::u16string_view group);
struct CAD_API CommandInfo {
    std::u16string group, globalName, localName;
    int flags = 0;
    CommandFunction fn = nullptr;
    bool builtin = false;
};
// The command a name runs (with the prefixes above); false when none.
CAD_API bool lookupCommand(std::u16string_view name, CommandInfo& info);
// Removes one of the host's own commands (a host without the product that
// brings it); false when there is none of that name.
CAD_API bool removeBuiltinCommand(std::u16string_view name);
// Every command, group by group, most recent group first.
CAD_API std::vector<CommandInfo> commands();

// Runs a command line at the top level: commands and their answers and LISP
// expressions, until the text is used up. RTNORM, RTCAN when a command was
// cancelled, RTERROR when one failed.
CAD_API int runCommandText(std::u16string_view text);
// Runs commands given as typed values (the platform's acedCmd): the first
// string names the command, the values after it answer its prompts, an
// empty string or RTNONE is Enter; values left after a command ends run as
// the next command. A command still asking when the values run out is
// cancelled. RTNORM, RTCAN or RTERROR.
CAD_API int commandList(const ResBuf* args);
// Runs commands from within a running command, as the platform's
// acedCommandS: the command named first runs nested (transparent or not);
// once the values run out, a command still asking reads its answers from
// the input below (the user's, a script's) until it ends. RTNORM, RTCAN or
// RTERROR.
CAD_API int commandS(const ResBuf* args);
// Queues a command string to run once the current command has ended (the
// platform's sendStringToExecute on the current document).
CAD_API void queueCommandString(std::u16string_view text);
// Runs what is queued and the pending input until nothing is left or the
// input ends; the console's main loop. stopOnError: stop after the first
// failed line. Returns the number of failed lines.
CAD_API int runInput(bool stopOnError);

// Command events.
enum class CommandEvent { WillStart, Ended, Cancelled, Failed };
using CommandListener = std::function<void(CommandEvent, std::u16string_view globalName)>;
// Returns a key for removeCommandListener.
CAD_API int addCommandListener(CommandListener listener);
CAD_API void removeCommandListener(int key);

// Names of the running commands, outermost first.
CAD_API std::vector<std::u16string> activeCommands();

// A command's failure with its message (thrown by built-in commands and
// by the host's helpers within a command; never out of the host).
struct CommandFailure {
    std::u16string message;
};
// A cancel within a command.
struct CommandCancel {};

}  // namespace cad
