// The clipboard: formats (text, HTML, private) kept in one file under
// $TAVIK_ROOT/clipboard/, shared by every process of the suite under that
// root, with the platform's open/empty/set/close discipline.
//
//   One opener at a time, in all processes: openClipboard fails (error 5)
//   while another thread or process has it open. Reading and writing data
//   need the clipboard open by the calling thread (else error 1418).
//   Data are bytes, kept as given: CF_TEXT is Windows-1252 with its
//   terminator, CF_UNICODETEXT UTF-16 (little-endian, as on the platform).
//   When only one of those two is present, the other is made from it on
//   reading, as the platform synthesises it.
//   Registered formats share the numbers of registered window messages
//   (messages.h), as on the platform, where both come from one table; their
//   names travel with the data so that any process can name them.
//   Changes are written when the clipboard is closed, atomically; a write
//   that fails leaves the former contents whole and makes closeClipboard
//   return false.
// Threads: any; the opener is a thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/api.h"
#include "platform/sys/window.h"

namespace sys {

constexpr unsigned CF_TEXT = 1, CF_OEMTEXT = 7, CF_UNICODETEXT = 13, CF_PRIVATEFIRST = 0x200,
                   CF_PRIVATELAST = 0x2FF;
constexpr int ERROR_CLIPBOARD_NOT_OPEN = 1418;

SYS_API bool openClipboard(Hwnd owner);
SYS_API bool closeClipboard();
// Empties the clipboard; the opener becomes its owner.
SYS_API bool emptyClipboard();
// Adds (or replaces) one format. Format 0 is refused (87).
SYS_API bool setClipboardData(unsigned format, std::string_view bytes);
SYS_API bool getClipboardData(unsigned format, std::string& bytes);
// Without opening the clipboard.
SYS_API bool isClipboardFormatAvailable(unsigned format);
SYS_API std::vector<unsigned> clipboardFormats();
// The owner set by the last emptyClipboard (0 when none or gone).
SYS_API Hwnd getClipboardOwner();

// A format number for a name (0 for an empty name), the one
// registerWindowMessage gives it; and the name of a registered format
// present on the clipboard or registered by this process ("" otherwise).
SYS_API unsigned registerClipboardFormat(std::string_view name);
SYS_API std::string clipboardFormatName(unsigned format);

}  // namespace sys
