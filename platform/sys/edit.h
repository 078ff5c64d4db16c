// The edit control: the window class "edit", built into every process.
//   Text is Windows-1252; a multi-line control breaks lines at CR LF only
//   (a lone CR or LF is a character of its line), so the empty text is one
//   line. Positions count characters from 0.
//   Read-only (ES_READONLY) refuses what the user types (WM_CHAR, the
//   Delete key, WM_CLEAR); the program still changes the text with
//   WM_SETTEXT and EM_REPLACESEL, as on the platform.
//   The text limit (EM_SETLIMITTEXT; 30,000 characters at creation, 0 for
//   the largest) cuts what EM_REPLACESEL and typing would add beyond it.
//   Messages (the platform's numbers and answers):
//     WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_CLEAR, WM_CHAR,
//     WM_KEYDOWN (Delete, Left, Right, Home, End),
//     EM_GETSEL (start and end in the low and high 16 bits, and in full
//     through the optional pointers), EM_SETSEL (start -1 drops the
//     selection; end -1 the end of the text), EM_REPLACESEL, EM_GETLINECOUNT,
//     EM_LINEINDEX (-1: the caret's line; -1 beyond the last line),
//     EM_LINELENGTH, EM_LINEFROMCHAR (-1: the caret's), EM_GETLINE (the
//     buffer's first 16 bits give its size; the line is not terminated),
//     EM_SETREADONLY, EM_SETLIMITTEXT, EM_GETLIMITTEXT, EM_GETMODIFY,
//     EM_SETMODIFY, EM_SCROLLCARET (nothing to scroll headless: 1).
//   Undo, one level as on the platform: the last change typed (WM_CHAR,
//   Delete, WM_CLEAR; characters typed one after another make one change)
//   or made by EM_REPLACESEL with wParam non-zero is kept; EM_UNDO and
//   WM_UNDO put it back (selecting what came back) and keep its reverse, so
//   a second undo redoes it; EM_CANUNDO says whether there is one;
//   WM_SETTEXT, EM_EMPTYUNDOBUFFER and a new buffer forget it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/api.h"
#include "platform/sys/window.h"

namespace sys {

constexpr const char* EDIT_CLASS = "edit";

constexpr std::uint32_t ES_MULTILINE = 0x0004, ES_AUTOVSCROLL = 0x0040,
                        ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800;

constexpr unsigned EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETMODIFY = 0x00B8,
                   EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB,
                   EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4,
                   EM_SETLIMITTEXT = 0x00C5, EM_LINEFROMCHAR = 0x00C9,
                   EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5, EM_SCROLLCARET = 0x00B7,
                   EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_EMPTYUNDOBUFFER = 0x00CD,
                   WM_UNDO = 0x0304;

constexpr unsigned VK_BACK = 0x08, VK_RETURN = 0x0D, VK_END = 0x23, VK_HOME = 0x24,
                   VK_LEFT = 0x25, VK_RIGHT = 0x27, VK_DELETE = 0x2E;

// The platform's EM_SETHANDLE within the process: the control takes the
// text as its buffer (moved, not copied), the caret at 0, not modified, no
// undo. false for a window that is not an edit control of this process.
SYS_API bool setEditBuffer(Hwnd edit, std::string&& text);
// The buffer itself, as EM_GETHANDLE and a lock give it: read without a
// copy, valid until the control changes or goes; null for a window that is
// not an edit control of this process.
SYS_API const std::string* editBuffer(Hwnd edit);

}  // namespace sys
