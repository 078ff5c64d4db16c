// Excel 97-2003 workbooks before libfreexl reads them. libfreexl trusts the
// compound file's structure and the lengths inside records, so it is given
// only what was checked here: the workbook stream taken out of the file,
// its records walked, and a compound file of that stream alone, laid out
// plainly.
//   Failure: Error kErrFail naming the file and, for a malformed file, the
//   offset (in the file for the compound structure, in the workbook stream
//   for records).
#pragma once

#include <string>

namespace db::xl {

// The "Workbook" (or "Book") stream of a compound file. Error for an
// encrypted document, a compound file without workbook or a malformed one.
std::string workbookStream(const std::string& bytes, const std::string& file);

// Error unless the stream is BIFF8, unencrypted, and every record libfreexl
// interprets holds what its lengths say: sheet names, formats, labels and
// shared strings within their records, cells within 65,536 rows and 256
// columns, at most 2^25 cells declared in all.
void checkBiff(const std::string& stream, const std::string& file);

// A compound file (4096-byte sectors, no mini stream) holding the stream.
std::string compoundFile(const std::string& stream);

}  // namespace db::xl
