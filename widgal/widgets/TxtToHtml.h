// Three helpers of the widget library:
//   TxtToHtml: a text listing (CR LF lines, with control characters for
//   emphasis, 14 and 15, and page breaks, 12) becomes an HTML page beside
//   it, its font sized so that the longest of its first ten lines fits the
//   page (landscape beyond 133 columns), and may be opened in the browser.
//   A "MepDoc(" line becomes a call of the report object of the suite's
//   control only when its arguments are the page's window followed by
//   plain texts and numbers (kept out otherwise); a style line holding
//   '<' or '>' gives no style; the title and the text are escaped.
//   ComboFich: a combo box filled with the files matching a pattern, looked
//   up in its folder, the default project's folder and further folders.
//   GetCurDate: the present local date and time as "dd/mm/yyyy hh:mm:ss\n".
// Results held by the library are valid until the next call.
#pragma once

#include <ctime>
#include <string>

#include "widgal/api.h"
#include "widgal/mfc/CComboBox.h"

// flags: 1 opens the page in the browser, 2 deletes the text file once
// read. The page's path; null when no file matches, the file cannot be
// read or the page cannot be written; for a file of at most 2 bytes
// nothing is written and the previous call's result (empty at first) is
// returned.
WIDGAL_API const char* TxtToHtml(const char* path, unsigned flags);
// 1; -1 for a null combo box or pattern.
WIDGAL_API int ComboFich(CComboBox* combo, const char* pattern, const char* folders, int flag);
// The present local time as "%02d/%02d/%d %02d:%02d:%02d\n".
WIDGAL_API const char* GetCurDate();
// The same line for a given time (local time of the process).
WIDGAL_API std::string CurDateOf(std::time_t t);
