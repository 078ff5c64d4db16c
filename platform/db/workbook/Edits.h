// What the write-back of a workbook shares between its OOXML rewrite and
// the packages it makes anew: the cells to write, sheet by sheet, and the
// text of a cell.
#pragma once

#include <string>
#include <vector>

#include "platform/db/workbook/Book.h"

namespace db::xl {

struct Edit {
    enum Kind : unsigned char { Null, Number, Text, Bool, Date };
    int row = 0, col = 0;
    Kind kind = Null;
    double number = 0;  // Number, Bool (1/0), Date (a day number)
    size_t off = 0, len = 0;  // Text: UTF-8 bytes in the sheet's pool
};

struct SheetEdits {
    std::vector<Edit> edits;  // sorted by row, column; one per cell
    std::string pool;
    int top = 0, left = 0, bottom = 0, right = 0;  // their extent
    std::string_view text(const Edit& e) const { return std::string_view(pool).substr(e.off, e.len); }
};

std::string columnLetters(int col);
std::string formatNumber(double v);
bool parseArea(const std::string& text, std::string& sheet, int& top, int& left, int& bottom, int& right);
// Excel serial of a day number, and back, in the 1900 or 1904 system.
double toSerial(double day, bool date1904);
double fromSerial(double serial, bool date1904);
// "'Sheet 1'!$A$1:$C$9"
std::string areaText(const std::string& sheet, int top, int left, int bottom, int right);

}  // namespace db::xl
