// LISP in the CAD host: the functions plug-ins define, their arguments and
// results, symbols read and set from C, and the interpreter of the command
// line, scripts, menu macros and .lsp files.
//   External functions: defun gives a name and a function code, per
//   document; a call from LISP sends the invoke-function message to the
//   module that defined it, with getFunCode and getArgs telling it what was
//   called; the module answers with one ret* call (none: nil). Names ignore
//   case; "C:NAME" is also a command NAME.
//   Values: integers (32-bit), reals, strings, symbols, nil and T, lists
//   and dotted pairs, entity names, selection sets, file handles and
//   functions. Lists cross into result buffers as RTLB ... RTLE (RTDOTE
//   before the cdr of a dotted pair), lists of two or three numbers as
//   RTPOINT / RT3DPOINT when a point is expected (arguments of external
//   functions keep them as lists), integers as RTSHORT when they fit in 16
//   bits, else RTLONG.
//   Errors print "; erreur : <what>" and cancel the expression (and the
//   command that runs it).
//   Threads: the host's thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/ResBuf.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/api.h"

namespace cad {

CAD_API int defun(std::u16string_view name, int funcCode);
CAD_API int undef(std::u16string_view name, int funcCode);
// Within an invoke-function message: the code of the function called and
// its arguments (owned by the host; null when none).
CAD_API int getFunCode();
CAD_API ResBuf* getArgs();
// Help of a LISP function or command: its help file (found as given or
// along the support folders; "X.chm" may be the folder X/ of pages), its
// topic (".htm" added to a page name without a dot when the command is 0)
// and the help command. The user gets it by typing "'?" at a prompt inside
// that function or command; showFunHelp opens it on request (the name
// empty: the function or command running). RTERROR when none is kept or it
// cannot be shown.
CAD_API int setFunHelp(std::u16string_view name, std::u16string_view helpFile,
                       std::u16string_view topic, int command);
CAD_API int showFunHelp(std::u16string_view name = {});
CAD_API bool funHelp(std::u16string_view name, std::u16string& file, std::u16string& topic, int& command);

// Results of an external function (the last call wins).
CAD_API int retInt(int v);
CAD_API int retReal(double v);
CAD_API int retPoint(const Point3& p);
CAD_API int retStr(std::u16string_view s);
CAD_API int retName(const AdsName name, int type);  // RTENAME or RTPICKS
CAD_API int retNil();
CAD_API int retT();
CAD_API int retVoid();
// A list (the chain as given: RTLB/RTLE/RTDOTE structure it; a chain of
// several values without RTLB is returned as a list of them).
CAD_API int retList(const ResBuf* chain);
CAD_API int retVal(const ResBuf* value);

// Symbols (global values). getSym gives a new chain (nil: RTNIL node).
CAD_API int getSym(std::u16string_view name, ResBuf** value);
CAD_API int putSym(std::u16string_view name, const ResBuf* value);

// Calls a function by name: args starts with an RTSTR naming it (an
// external function or one defined in LISP), then its arguments. RTNORM
// with the result chain in *result (the caller frees it), else RTERROR.
CAD_API int invoke(const ResBuf* args, ResBuf** result);

// Evaluates every expression of a text; its last value printed (echo) or
// kept. RTNORM, RTERROR after a LISP error (printed), RTCAN when cancelled.
CAD_API int evalText(std::u16string_view text, bool echo = false, std::u16string* lastValue = nullptr);
// Loads a .lsp file (a Windows path, Windows-1252 text); RTERROR when the
// file does not read or an expression fails.
CAD_API int loadLisp(std::string_view path);
// LISP nesting depth now (0 outside LISP).
CAD_API int lispLevel();

}  // namespace cad
