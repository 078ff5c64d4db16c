// BIFF workbooks (Excel 97-2003), read through libfreexl.
#include <freexl.h>

#include <algorithm>
#include <cstring>

#include "platform/db/Error.h"
#include "platform/db/Value.h"
#include "platform/db/workbook/Book.h"

namespace db::xl {

namespace {

struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h) freexl_close(h);
    }
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a day number.
bool dayOf(const char* text, double& day)
{
    if (!text) return false;
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &mm, &ss) >= 3) {
        day = toDayNumber(y, m, d, hh, mm, ss);
        return true;
    }
    if (std::sscanf(text, "%d:%d:%d", &hh, &mm, &ss) == 3) {
        day = (hh * 3600 + mm * 60 + ss) / 86400.0;
        return true;
    }
    return false;
}

}  // namespace

// Whether the workbook stream's globals begin with a FILEPASS record (the
// record that follows BOF in an encrypted file). The stream starts on a
// sector boundary.
bool biffEncrypted(const std::string& bytes)
{
    static const char kBof[] = "\x09\x08\x10\x00\x00\x06\x05\x00";
    for (size_t at = 512; at + 24 <= bytes.size(); at += 512) {
        if (std::memcmp(bytes.data() + at, kBof, 8) != 0) continue;
        return bytes[at + 20] == '\x2F' && bytes[at + 21] == '\x00';
    }
    return false;
}

void Book::loadBiff()
{
    Handle x;
    const int rc = freexl_open(host_.c_str(), &x.h);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            throw Error(kErrFail, "'" + path_ + "' est un fichier composé qui n'est pas un classeur.");
        throw Error(kErrFail, "'" + path_ + "' : classeur Excel 97-2003 illisible (libfreexl, code " + std::to_string(rc) + ")");
    }
    unsigned info = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_VERSION, &info) == FREEXL_OK && info != FREEXL_BIFF_VER_8)
        throw Error(kErrFail, "'" + path_ + "' : seuls les classeurs Excel 97 à 2003 (BIFF8) s'ouvrent ici (BIFF" +
                                  std::to_string(info) + ").");
    unsigned count = 0;
    freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count);
    std::vector<SheetCells> cells;
    for (unsigned s = 0; s < count; ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, static_cast<unsigned short>(s), &name) != FREEXL_OK || !name) continue;
        if (freexl_select_active_worksheet(x.h, static_cast<unsigned short>(s)) != FREEXL_OK) continue;
        unsigned rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK) continue;
        if (rows > 65536 || cols > 256)
            throw Error(kErrFail, "'" + path_ + "' : feuille " + name + " hors des limites du format");
        Sheet sheet;
        sheet.name = name;
        SheetCells sc;
        for (unsigned r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                const int got = freexl_get_cell_value(x.h, r, c, &v);
                if (got != FREEXL_OK)
                    throw Error(kErrFail, "'" + path_ + "' : cellule illisible, feuille " + name + ", ligne " +
                                              std::to_string(r + 1) + " (code " + std::to_string(got) + ")");
                Cell cell;
                cell.row = static_cast<int>(r) + 1;
                cell.col = c + 1;
                switch (v.type) {
                case FREEXL_CELL_INT: cell.number = v.value.int_value; break;
                case FREEXL_CELL_DOUBLE: cell.number = v.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = Cell::Text;
                    cell.text = static_cast<unsigned>(strings_.size());
                    strings_.emplace_back(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.kind = Cell::Date;
                    if (!dayOf(v.value.text_value, cell.number)) continue;
                    break;
                default: continue;
                }
                sc.cells.push_back(cell);
            }
        }
        sheets_.push_back(sheet);
        cells.push_back(std::move(sc));
    }
    baseCells_ = cells;
    buildTables(cells);
}

}  // namespace db::xl
