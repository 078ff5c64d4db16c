// BIFF workbooks read: Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5) in a
// compound file, Excel 4.0 worksheets (BIFF4) as the bare stream of records
// they are. The compound file's chains and every record are checked against
// their lengths before anything is taken from them.
//   Cells: numbers, texts (shared strings, labels), booleans, errors, and the
//   cached result of each formula (its STRING record for a text). A number
//   in a date or duration format is a date (a day number, Value.h), whole
//   days kept. Texts keep their bytes (line feeds stay line feeds).
//   Texts and names: BIFF8's Unicode, or BIFF4/5 bytes in the workbook's
//   code page (CODEPAGE; Windows-1252 without one), all UTF-8 out.
//   Sheets: every worksheet, in the workbook's order; chart sheets, macro
//   sheets and the charts inside a worksheet hold no table.
//   Failure: Error kErrFail naming the file and, for a malformed file, the
//   offset (in the file for the compound structure, in the workbook stream
//   for records); for an encrypted workbook; for Excel 2.x and 3.0 files and
//   Excel 4.0 workbooks of several sheets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/workbook/Book.h"

namespace db::xl {

// The "Workbook" (or "Book") stream of a compound file. Error for an
// encrypted document, a compound file without workbook or a malformed one.
std::string workbookStream(const std::string& bytes, const std::string& file);

// Whether bytes begin with the record that opens a BIFF stream.
bool isBiffStream(std::string_view bytes);

struct BiffContent {
    std::vector<Sheet> sheets;
    std::vector<SheetCells> cells;     // one per sheet
    std::vector<std::string> strings;  // the texts the cells point to
};

// The worksheets of a workbook stream. loneSheet: the name (UTF-8) of the
// one sheet of a stream that is a worksheet alone (an Excel 4.0 file).
// bare: the stream is the file itself, not taken out of a compound file.
BiffContent readBiff(const std::string& stream, const std::string& file, const std::string& loneSheet, bool bare);

}  // namespace db::xl
