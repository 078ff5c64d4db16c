// DIESEL, the string expression language of menu macros and the status
// line: menuCommand(u"M=expression") evaluates the expression and answers
// RTKWORD, the result then read with getInput.
//   Text outside "$(" ... ")" is copied. A call is "$(name, arg, ...)":
//   the name ignores case and blanks around it; at most nine arguments;
//   an argument is text with blanks around it dropped, in which calls are
//   evaluated, and where "..." quotes text taken as it is (commas and
//   parentheses included, "" for one quote). Arguments are evaluated only
//   when used ("if" and "nth" leave the others alone).
//   Functions: + - * / (one to nine numbers), = < > != <= >= (two numbers),
//   and or xor (bitwise, on whole numbers), angtos (value [, mode,
//   precision]), edtime (date, picture; date 0 the moment the outermost
//   expression began), eq (two texts), eval, fix, getenv, getvar, if
//   (expr, then [, else]; expr a number, non-zero true), index (which,
//   comma list, from 0), linelen (characters of the status line), nth
//   (which, arg0 ... arg7), rtos (value [, mode, precision]), strlen,
//   substr (text, start from 1 [, length]), upper.
//   Numbers read with the C rules; results print a whole number without a
//   point, else at most eight decimals without trailing zeros. getvar
//   gives a point as "x,y,z".
//   Errors are text in the output, the evaluation going on after them:
//   "$?" a syntax error (a call or a quoted text not closed; the rest is
//   dropped), "$(name)??" an unknown function, "$(name,??)" wrong
//   arguments (a count, a number that does not read, a division by zero,
//   calls nested more than 64 deep), "$(++)" an output longer than 4,096
//   characters, cut there.
//   Threads: the host's thread (getvar reads the host).
#pragma once

#include <string>
#include <string_view>

#include "platform/cad/api.h"

namespace cad {

CAD_API std::u16string evalDiesel(std::u16string_view expression);

}  // namespace cad
