// What the write-back of a workbook shares between its OOXML rewrite and
// the packages it makes anew: the cells to write, sheet by sheet, and the
// text of a cell.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/workbook/Book.h"

namespace db::xl {

// Small, as a sheet may take a million of them.
struct Edit {
    enum Kind : unsigned char { Null, Number, Text, Bool, Date, Duration };
    double number = 0;  // Number, Bool (1/0), Date (a day number), Duration (days)
    std::uint32_t off = 0, len = 0;  // Text: UTF-8 bytes in the sheet's pool
    int row = 0;
    std::uint16_t col = 0;
    Kind kind = Null;
};

// The texts of a sheet's edits, in blocks of 32 KiB (a longer text has one
// of its own): growing never copies, and the blocks fit in the memory that
// closed recordsets gave back. An edit's off: block * 32768 + place.
class TextPool {
public:
    std::uint32_t add(std::string_view text);  // Error past 4 GiB of text
    std::string_view get(std::uint32_t off, std::uint32_t len) const
    {
        if (!len) return {};
        return {blocks_[off >> kShift].get() + (off & (kBlock - 1)), len};
    }

private:
    static constexpr unsigned kShift = 15;
    static constexpr size_t kBlock = size_t{1} << kShift;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = kBlock;  // in the last block
};

struct SheetEdits {
    std::deque<Edit> edits;  // sorted by row, column; one per cell (in blocks, as the texts)
    TextPool pool;
    int top = 0, left = 0, bottom = 0, right = 0;  // their extent
    std::string_view text(const Edit& e) const { return pool.get(e.off, e.len); }
    void setText(Edit& e, std::string_view text)
    {
        e.off = pool.add(text);
        e.len = static_cast<std::uint32_t>(text.size());
    }
};

std::string columnLetters(int col);
std::string formatNumber(double v);
void appendNumber(std::string& out, double v);  // formatNumber onto out
bool parseArea(const std::string& text, std::string& sheet, int& top, int& left, int& bottom, int& right);
// Excel serial of a day number, and back, in the 1900 or 1904 system.
double toSerial(double day, bool date1904);
double fromSerial(double serial, bool date1904);
// What the numbers of a cell format show: plain numbers, dates (times of
// day included), or durations (elapsed time, "[h]:mm:ss"), by the format's
// built-in number or by its code.
enum class Shown : unsigned char { Number, Date, Duration };
Shown builtinFormat(unsigned id);
Shown formatCode(const std::string& code);
// Whether a serial lies within Excel's dates (0 to 31/12/9999); a number
// beyond, shown as "#####", stays a number.
inline bool isDateSerial(double serial) { return serial >= 0 && serial < 2958466; }
// "'Sheet 1'!$A$1:$C$9"
std::string areaText(const std::string& sheet, int top, int left, int bottom, int right);

}  // namespace db::xl
