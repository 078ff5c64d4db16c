/*
 * Presents a workbook as tables of an in-memory SQLite database and turns the changes made there
 * back into cell edits. Loading reads the file by its first bytes, then makes one table for each
 * sheet and for each usable defined name, where rowid 1 stands for the table's first data row.
 * Triggers log changed cells in xl_log and the update hook notes inserted rows; both number their
 * entries from one counter, so the order of changes survives. After a statement that may have
 * created a table, afterStatement must run to give that table its sheet and its log. flush then
 * asks dirty whether anything changed, writes the file and empties the log. The shared books sit
 * in a registry guarded by one lock.
 */
#include "platform/db/workbook/Book.h"
#include "platform/db/workbook/Biff.h"
#include "platform/db/workbook/Edits.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/db/Dialect.h"
#include "platform/db/Error.h"
#include "platform/db/Internal.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace db::xl {

namespace {

// Widest table served: makeTable cuts a wider area at this count, and afterStatement refuses a new
// table that exceeds it.
constexpr int kMaxColumns = 255;
// Last row of a sheet. It bounds the rows parseArea accepts and, less the header, the rowids a
// table may use.
constexpr long long kMaxRows = 1048576;
// Number of leading data rows that decide a column's type; with a header in row 1 these are rows 2
// to 9.
constexpr int kTypeRows = 8;

// Recursive because open holds it while loading: if load throws, the half-made Book is destroyed
// on the same thread and its destructor takes the lock again.
std::recursive_mutex registryLock;
// The weak pointers let a book die with its last user; the registry finds a living book but does
// not keep it alive. Callers hold registryLock.
std::map<std::string, std::weak_ptr<Book>>& registry()
{
    static std::map<std::string, std::weak_ptr<Book>> books;
    return books;
}

void exec(sqlite3* h, const std::string& sqlUtf8)
{
    char* msg = nullptr;
    if (sqlite3_exec(h, sqlUtf8.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied and freed before the throw leaves the
        // function.
        const std::string m = msg ? msg : "";
        sqlite3_free(msg);
        throw Error(kErrFail, "Classeur : " + sys::fromUtf8(m));
    }
}

// Makes an SQL identifier by doubling inner quotes: a"b becomes "a""b". Sheet and column names
// come from the file and may hold such characters.
std::string quote(const std::string& nameUtf8)
{
    std::string q = "\"";
    for (char c : nameUtf8) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Key for comparing names without regard to case. It passes through the suite's code page, so
// names that differ only in characters this page cannot write compare equal.
std::string upperUtf8(const std::string& s) { return sys::toUtf8(upperName(sys::fromUtf8(s))); }

// A name as the suite's code page writes it (UTF-8).
std::string inCodePage(const std::string& s) { return sys::toUtf8(sys::fromUtf8(s)); }

bool headIs(const std::string& bytes, const char* magic, size_t n)
{
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

std::string extensionOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "a.b/book" has no extension. Otherwise
    // the result keeps its dot and is in upper case.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return upperName(path.substr(dot));
}

// Denies what a workbook cannot do: deleting rows, dropping or changing
// tables, indexes, views and triggers of the user's schema.
int authorize(void* self, int action, const char*, const char*, const char* schema, const char*)
{
    if (*static_cast<bool*>(self)) return SQLITE_OK;  // the book's own statements
    // Without a schema name the action counts as one on main. Deletes elsewhere pass, which leaves
    // temporary tables such as xl_log open to them.
    const bool main = !schema || std::strcmp(schema, "main") == 0;
    switch (action) {
    case SQLITE_DELETE:
        return main ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    // Creating a table lands here and is allowed, since afterStatement turns the new table into a
    // sheet. Inserts and updates pass too.
    default:
        return SQLITE_OK;
    }
}

// Leaves the authorizer aside for the book's own statements.
struct Internal {
    // Remembers the flag's earlier value instead of assuming false, so an inner guard that ends
    // does not switch the authorizer back on under an outer one.
    explicit Internal(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Internal() { flag_ = was_; }
    bool& flag_;
    bool was_;
};

}  // namespace

std::string columnLetters(int col)
{
    std::string s;
    while (col > 0) {
        // Columns count from 1 and the letters have no zero, hence the col - 1. For 28: r is 1,
        // giving B, then col becomes 1, giving A, so "AB". Zero or less gives an empty text.
        const int r = (col - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

// "$A$1", "A1:B2", "'Sheet 1'!$A$1:$C$9": sheet name (UTF-8) and area;
// false when the text is not one area.
bool parseArea(const std::string& text, std::string& sheet, int& top, int& left, int& bottom, int& right)
{
    std::string t = text;
    while (!t.empty() && (t.front() == '=' || t.front() == ' ')) t.erase(0, 1);
    // The last '!' is the separator, because a quoted sheet name may contain one itself. Without
    // any, the sheet comes back empty and the whole text is the area.
    const size_t bang = t.rfind('!');
    sheet.clear();
    if (bang != std::string::npos) {
        std::string s = t.substr(0, bang);
        if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
            std::string u;
            for (size_t i = 1; i + 1 < s.size(); ++i) {
                u += s[i];
                // A doubled apostrophe stands for one: 'It''s' gives It's. The loop starts after
                // the opening quote and stops before the closing one.
                if (s[i] == '\'' && i + 2 < s.size() && s[i + 1] == '\'') ++i;
            }
            s = u;
        }
        if (s.find('[') != std::string::npos) return false;  // another workbook
        sheet = s;
        t = t.substr(bang + 1);
    }
    // Reads one corner, with optional '$' signs. Letters alone mean a whole column and digits
    // alone a whole row; the missing part is left 0 for the caller to fill. Leftover characters
    // make it fail, so a list such as "A1,B2" is refused.
    auto cell = [](std::string_view c, int& row, int& col, bool& wholeCol, bool& wholeRow) {
        size_t i = 0;
        if (i < c.size() && c[i] == '$') ++i;
        int cc = 0;
        size_t letters = 0;
        while (i < c.size() && ((c[i] >= 'A' && c[i] <= 'Z') || (c[i] >= 'a' && c[i] <= 'z'))) {
            // Clearing bit 0x20 turns a lower-case letter into upper case. The letters are base 26
            // with A as 1: "AB" is 1 * 26 + 2 = 28.
            cc = cc * 26 + ((c[i] & ~0x20) - 'A' + 1);
            ++i, ++letters;
            // Checked at each letter, so a long run of letters stops here before the int can
            // overflow. The row digits are bounded the same way.
            if (cc > 16384) return false;
        }
        if (i < c.size() && c[i] == '$') ++i;
        long rr = 0;
        size_t digits = 0;
        while (i < c.size() && c[i] >= '0' && c[i] <= '9') {
            rr = rr * 10 + (c[i] - '0');
            ++i, ++digits;
            if (rr > kMaxRows) return false;
        }
        if (i != c.size() || (!letters && !digits)) return false;
        wholeCol = !digits;
        wholeRow = !letters;
        row = static_cast<int>(rr);
        col = cc;
        // Row 0 does not exist, so "A0" is refused although it has the right shape.
        return (digits ? rr >= 1 : true) && (letters ? cc >= 1 : true);
    };
    const size_t colon = t.find(':');
    int r1, c1, r2, c2;
    bool wc1, wr1, wc2, wr2;
    if (!cell(std::string_view(t).substr(0, colon), r1, c1, wc1, wr1)) return false;
    if (colon == std::string::npos) {
        // A column or row alone is not an area; it has to be written as a range, "A:A" or "5:5".
        if (wc1 || wr1) return false;
        r2 = r1, c2 = c1, wc2 = wc1, wr2 = wr1;
    } else if (!cell(std::string_view(t).substr(colon + 1), r2, c2, wc2, wr2)) {
        return false;
    }
    // Both corners must be of the same kind: "A:C" and "2:4" pass, "A:B2" does not.
    if (wc1 != wc2 || wr1 != wr2) return false;
    // The open side of a whole column or row is stretched to the sheet's limits, so "A:C" becomes
    // rows 1 to 1048576.
    if (wc1) r1 = 1, r2 = static_cast<int>(kMaxRows);
    if (wr1) c1 = 1, c2 = 16384;
    // The corners may come in either order: "C9:A1" gives top 1, left 1, bottom 9, right 3.
    top = std::min(r1, r2), bottom = std::max(r1, r2);
    left = std::min(c1, c2), right = std::max(c1, c2);
    return true;
}

void appendNumber(std::string& out, double v)
{
    char buf[64];
    // Whole numbers below 1e15 are written as integers, because the shortest form of a double may
    // use an exponent: 100000 would come out as 1e+05. The size test comes first, so the cast to
    // long long stays in range; a NaN fails it and goes to the other branch.
    const auto r = std::abs(v) < 1e15 && v == static_cast<double>(static_cast<long long>(v))
                       ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v))
                       : std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string formatNumber(double v)
{
    std::string s;
    appendNumber(s, v);
    return s;
}

// ---------------------------------------------------------------- opening

bool Book::isWorkbook(const std::string& path)
{
    std::string head(8, '\0');
    if (std::FILE* f = sys::openFile(path, "rb")) {
        // Cut to the bytes really read, so that a file shorter than a signature cannot match it.
        head.resize(std::fread(head.data(), 1, 8, f));
        std::fclose(f);
        if (headIs(head, "PK\x03\x04", 4) || headIs(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) || isBiffStream(head))
            return true;
        // A workbook's name on other content: refused as no workbook, unless
        // it is the engine's own file.
        const std::string e = extensionOf(path);
        return (e == ".XLS" || e == ".XLSX" || e == ".XLSM") && !headIs(head, "SQLite f", 8);
    }
    // The file cannot be opened, perhaps because it does not exist yet, so the name alone decides.
    // This lets a new workbook be named before it is first written.
    const std::string e = extensionOf(path);
    return e == ".XLS" || e == ".XLSX" || e == ".XLSM";
}

std::shared_ptr<Book> Book::open(const std::string& path, const OpenOptions& options)
{
    const std::string full = sys::fullPath(path);
    const std::string host = sys::hostPath(full);
    if (host.empty()) throw Error(kErrFail, "Chemin incorrect : '" + path + "'");
    // Readers share a writer's copy when there is one; a writer never takes
    // a reader's copy, which stays as it was read.
    const std::string base = host + (options.header ? "|HDR" : "|NOHDR");
    const std::string key = base + (options.readOnly ? "|R" : "|W");
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    // Looked up first for readers and writers alike: a reader then sees the writer's changes
    // before they reach the file.
    if (auto shared = registry()[base + "|W"].lock()) return shared;
    if (options.readOnly)
        if (auto shared = registry()[key].lock()) return shared;
    std::shared_ptr<Book> book(new Book());
    book->path_ = full;
    book->host_ = host;
    book->options_ = options;
    book->readOnly_ = options.readOnly;
    // Set before load, so that the destructor also clears this key's empty registry entry, left by
    // the lookup above, when loading fails.
    book->key_ = key;
    if (!options.readOnly) {
        // Taken before the file is read, so the content loaded is the one the lock protects until
        // it is written back. The option is in seconds, the lock in milliseconds; a negative
        // timeout counts as 0, meaning no wait.
        book->lock_ = std::make_unique<sys::WriteLock>(full, std::max(0, options.timeoutSeconds) * 1000);
        if (!book->lock_->locked())
            throw Error(kErrFail, "'" + path + "' est ouvert en écriture par un autre programme (attente de " +
                                      std::to_string(options.timeoutSeconds) + " s dépassée).");
    }
    book->load();
    // Registered once loading has succeeded, so that no other caller can be handed a half-loaded
    // book.
    registry()[key] = book;
    return book;
}

// This book stays out of the registry and takes no write lock. Its empty key_ makes the destructor
// skip the registry, and being read-only it is not written by flush.
std::unique_ptr<Book> Book::loadForTest(const std::string& path, bool header)
{
    std::unique_ptr<Book> book(new Book());
    book->path_ = path;
    book->host_ = sys::hostPath(path);
    book->options_.header = header;
    book->readOnly_ = true;
    book->load();
    return book;
}

Book::~Book()
{
    // The v2 close tolerates statements that are not finalized yet: SQLite then frees the database
    // when the last of them goes.
    if (db_) sqlite3_close_v2(db_);
    if (!key_.empty()) {
        std::lock_guard<std::recursive_mutex> guard(registryLock);
        auto it = registry().find(key_);
        // By now this book's own entry has expired. One that has not belongs to a newer book
        // opened under the same key, and must stay.
        if (it != registry().end() && it->second.expired()) registry().erase(it);
    }
}

// Notes inserted rows in main; updates are left to the triggers of setupLog. A rollback does not
// take entries back out of added_, so dirty and collectEdits look each row up again.
void Book::onChange(void* self, int op, const char* schema, const char* table, long long rowid)
{
    auto* book = static_cast<Book*>(self);
    if (op != SQLITE_INSERT || book->loading_ || std::strcmp(schema, "main") != 0) return;
    // Tables without an entry are passed over. A table a statement has just made is one of these,
    // until setupLog has registered it.
    const auto it = book->tableIndex_.find(table);
    if (it != book->tableIndex_.end()) book->added_.push_back({++book->seq_, it->second, rowid});
}

void Book::load()
{
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw Error(kErrFail, "Classeur : base en mémoire impossible");
    sqlite3_extended_result_codes(db_, 0);
    registerFunctions(db_);
    // xl_seq(): the next number of the change log's sequence.
    sqlite3_create_function(
        db_, "xl_seq", 0, SQLITE_UTF8, this,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            // Shares seq_ with onChange, so a cell update and a row insert can be put in order
            // against each other.
            sqlite3_result_int64(ctx, ++static_cast<Book*>(sqlite3_user_data(ctx))->seq_);
        },
        nullptr, nullptr);
    sqlite3_update_hook(
        db_, [](void* self, int op, const char* schema, const char* table, sqlite3_int64 rowid) {
            onChange(self, op, schema, table, rowid);
        },
        this);
    // Stays in force to the end of load, past the moment the authorizer is installed.
    Internal guard(internal_);
    // The log and the engine's sorts stay in memory, as the tables do.
    exec(db_, "PRAGMA temp_store = MEMORY");
    // One line per changed cell: sequence number, index in tables_, rowid, column index from 0.
    // Being a table, it rolls back with the statement that filled it. No values are kept, as
    // collectEdits reads the current ones.
    exec(db_, "CREATE TEMP TABLE xl_log (seq INTEGER PRIMARY KEY, t INTEGER, r INTEGER, c INTEGER)");
    std::string bytes;
    sys::FileInfo info;
    if (!sys::fileInfo(path_, info)) {
        // A file that does not exist yet is an empty book: it has no tables until a statement
        // creates one.
        format_ = Format::New;
        std::vector<SheetCells> none;
        buildTables(none);
    } else {
        if (!sys::readFile(path_, bytes)) throw Error(kErrFail, "Fichier illisible : '" + path_ + "'");
        if (headIs(bytes, "PK\x03\x04", 4)) {
            format_ = Format::Ooxml;
            loadOoxml(bytes);
        } else if (headIs(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) || isBiffStream(bytes)) {
            format_ = Format::Biff;
            loadBiff(std::move(bytes));
        } else {
            throw Error(kErrFail, "'" + path_ + "' n'est pas un classeur.");
        }
    }
    // SQLite keeps the address of internal_, so later guards lift the restrictions just by setting
    // that flag.
    sqlite3_set_authorizer(db_, authorize, &internal_);
}

// ---------------------------------------------------------------- tables

void Book::buildTables(std::vector<SheetCells>& sheets)
{
    // Gives a sheet for which no cells were read an empty entry, so that the index into sheets_ is
    // valid here too.
    sheets.resize(sheets_.size());
    std::set<std::string> used;  // the tables' names in upper case
    for (size_t s = 0; s < sheets_.size(); ++s) {
        const auto& cells = sheets[s].cells;
        TableInfo t;
        // Statements name tables in the suite's code page: a sheet's table
        // is named as that code page writes the sheet's name ("????" for a
        // Cyrillic one), and a name it cannot tell from an earlier sheet's
        // takes a number.
        const std::string name = inCodePage(sheets_[s].name);
        t.name = name + "$";
        for (int k = 2; !used.insert(upperUtf8(t.name)).second; ++k) t.name = name + " (" + std::to_string(k) + ")$";
        t.sheet = static_cast<int>(s);
        if (cells.empty()) {
            // An empty sheet still gets a table of one column, since an SQL table cannot have
            // none.
            t.top = t.left = t.bottom = t.right = 1;
        } else {
            t.top = cells.front().row;
            t.bottom = cells.back().row;
            t.left = 16384, t.right = 1;
            for (const Cell& c : cells) t.left = std::min(t.left, c.col), t.right = std::max(t.right, c.col);
        }
        tables_.push_back(std::move(t));
    }
    for (size_t n = 0; n < names_.size(); ++n) {
        const DefinedName& d = names_[n];
        // Left out are names that point to no sheet, hidden ones and those under Excel's reserved
        // prefixes.
        if (d.sheet < 0 || d.hidden || d.name.starts_with("_xlnm.") || d.name.starts_with("_xlfn.")) continue;
        TableInfo t;
        // A name local to a sheet is prefixed with it, as in "Sheet1$Total", so that the same name
        // on two sheets gives two tables.
        t.name = inCodePage(d.localSheet >= 0 ? sheets_[static_cast<size_t>(d.localSheet)].name + "$" + d.name : d.name);
        // Unlike a sheet, a name already taken is dropped, not numbered.
        if (!used.insert(upperUtf8(t.name)).second) continue;
        t.sheet = d.sheet;
        t.definedName = static_cast<int>(n);
        t.top = d.top, t.left = d.left, t.bottom = d.bottom, t.right = d.right;
        // A whole-column name stops at the sheet's last value.
        const auto& cells = sheets[static_cast<size_t>(d.sheet)].cells;
        const int last = cells.empty() ? 1 : cells.back().row;
        // Applies to spans of more than 65536 rows. For rows 1 to 1048576 with the last value in
        // row 40, bottom becomes 40. With a header it stays at least one row below top, even on an
        // empty sheet.
        if (t.bottom - t.top > 65536) t.bottom = std::max(std::min(t.bottom, last), t.top + (options_.header ? 1 : 0));
        tables_.push_back(std::move(t));
    }
    // The position in tables_ is what the triggers and onChange record as the table, so the order
    // must not change from here on.
    for (size_t i = 0; i < tables_.size(); ++i) {
        makeTable(tables_[i], sheets[static_cast<size_t>(tables_[i].sheet)], true);
        setupLog(i);
    }
}

// Works out columns, types and growth limit from the sheet's cells; with fill it also creates the
// engine table and copies the rows in. The cells must be sorted by row.
void Book::makeTable(TableInfo& t, const SheetCells& sheet, bool fill)
{
    const auto& cells = sheet.cells;
    if (t.right - t.left + 1 > kMaxColumns) t.right = t.left + kMaxColumns - 1;
    // Sheet row of rowid 1. Conversions between sheet rows and rowids start from this value.
    t.dataRow = t.top + (options_.header ? 1 : 0);
    const int width = t.right - t.left + 1;
    auto firstOfRow = [&](int row) {
        return std::lower_bound(cells.begin(), cells.end(), row, [](const Cell& c, int r) { return c.row < r; });
    };
    // Column names.
    std::vector<std::string> names(static_cast<size_t>(width));
    if (options_.header) {
        for (auto it = firstOfRow(t.top); it != cells.end() && it->row == t.top; ++it) {
            // Cells beside the area are skipped, as a defined name may cover part of the sheet's
            // columns.
            if (it->col < t.left || it->col > t.right) continue;
            std::string& n = names[static_cast<size_t>(it->col - t.left)];
            switch (it->kind) {
            case Cell::Text: n = strings_[it->text]; break;
            case Cell::Bool: n = it->number ? "TRUE" : "FALSE"; break;
            case Cell::Date:
            case Cell::Duration: {
                std::string s;
                db::toText(Value(it->number), adDate, s);
                n = sys::toUtf8(s);
                break;
            }
            case Cell::Number: n = formatNumber(it->number); break;
            default: break;
            }
        }
    }
    t.columns.assign(static_cast<size_t>(width), {});
    for (int i = 0; i < width; ++i) {
        std::string n = inCodePage(names[static_cast<size_t>(i)]);
        while (!n.empty() && (n.back() == ' ')) n.pop_back();
        // An empty or repeated header gets a made-up name; repeats are found without regard to
        // case, as SQL compares column names.
        bool dup = n.empty();
        for (int k = 0; k < i && !dup; ++k) dup = upperUtf8(t.columns[static_cast<size_t>(k)].name) == upperUtf8(n);
        if (dup) {
            // F plus the column's position: an empty third column becomes F3. If F3 is taken in a
            // table of 5 columns, F8 is tried next. Steps of the full width keep the made-up names
            // of two columns from meeting.
            int suffix = i + 1;
            for (;;) {
                n.clear();
                n += 'F';
                n += std::to_string(suffix);
                bool again = false;
                // Compares with the headers of the other columns, later ones included, and with
                // the names already given to earlier columns.
                for (int k = 0; k < width && !again; ++k)
                    again = k != i && (upperUtf8(names[static_cast<size_t>(k)]) == n ||
                                       (k < i && upperUtf8(t.columns[static_cast<size_t>(k)].name) == n));
                if (!again) break;
                suffix += width;
            }
        }
        t.columns[static_cast<size_t>(i)].name = n;
    }
    // Types from the first data rows.
    std::vector<int> seen(static_cast<size_t>(width), 0);  // bits: 1 number, 2 text, 4 bool, 8 date
    std::vector<bool> longText(static_cast<size_t>(width), false);
    for (auto it = firstOfRow(t.dataRow); it != cells.end() && it->row < t.dataRow + kTypeRows && it->row <= t.bottom; ++it) {
        if (it->col < t.left || it->col > t.right) continue;
        const size_t i = static_cast<size_t>(it->col - t.left);
        switch (it->kind) {
        case Cell::Number: seen[i] |= 1; break;
        case Cell::Text:
            seen[i] |= 2;
            // The length is counted in the suite's code page, not in UTF-8 bytes, so accented
            // letters do not inflate it.
            if (sys::fromUtf8(strings_[it->text]).size() > 255) longText[i] = true;
            break;
        case Cell::Bool: seen[i] |= 4; break;
        case Cell::Date:
        case Cell::Duration: seen[i] |= 8; break;
        default: break;
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(width); ++i) {
        auto& c = t.columns[i];
        // One kind alone gives its own type. Mixed columns and those without a value in the
        // sampled rows become text, long text if a sampled one exceeds 255.
        if (seen[i] == 1) c.type = adDouble, c.size = 8;
        else if (seen[i] == 8) c.type = adDate, c.size = 8;
        else if (seen[i] == 4) c.type = adBoolean, c.size = 2;
        else if (longText[i]) c.type = adLongVarWChar, c.size = 536870910;
        else c.type = adVarWChar, c.size = 255;
    }
    // With data from row 2 this gives 1048575, whose sheet row is 1048576, the last.
    t.maxRowid = kMaxRows - t.dataRow + 1;
    if (t.definedName >= 0) {
        // A name grows down over empty rows only.
        int free = t.bottom + 1;
        for (auto it = firstOfRow(t.bottom + 1); it != cells.end(); ++it) {
            if (it->col >= t.left && it->col <= t.right) {
                // First occupied row below the name within its columns. If data starts in row 2
                // and a value sits in row 15, maxRowid becomes 13, which is row 14, just above
                // that value.
                free = it->row;
                break;
            }
            // Overwritten while the scan goes on; it stands when the cells below all lie outside
            // the name's columns.
            free = static_cast<int>(kMaxRows) + 1;
        }
        if (firstOfRow(t.bottom + 1) == cells.end()) free = static_cast<int>(kMaxRows) + 1;
        t.maxRowid = free - t.dataRow;
    }
    if (!fill) return;
    exec(db_, createTable(t));
    std::string insert = "INSERT INTO main." + quote(t.name) + " (rowid";
    std::string marks = "?";
    for (const auto& c : t.columns) insert += ", " + quote(c.name), marks += ", ?";
    insert += ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw Error(kErrFail, "Classeur : " + sys::fromUtf8(sqlite3_errmsg(db_)));
    // Puts the inserts into one transaction instead of one for each row.
    exec(db_, "SAVEPOINT xl_load");
    loading_ = true;
    // Clears the flag on a throw as well. While it is set, onChange ignores the inserts, so loaded
    // rows do not count as added.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    auto it = firstOfRow(t.dataRow);
    // Rows without cells are inserted too, filled with nulls. Each sheet row down to bottom thus
    // has its rowid, and later updates can reach it.
    for (int row = t.dataRow; row <= t.bottom; ++row) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_int64(st, 1, row - t.dataRow + 1);
        for (; it != cells.end() && it->row == row; ++it) {
            if (it->col < t.left || it->col > t.right) continue;
            // Parameter 1 is the rowid, so the leftmost column is parameter 2.
            const int k = it->col - t.left + 2;
            switch (it->kind) {
            case Cell::Number:
            case Cell::Date:
            case Cell::Duration: sqlite3_bind_double(st, k, it->number); break;
            // True is stored as -1, the form collectEdits recognizes again in a Boolean column.
            case Cell::Bool: sqlite3_bind_int(st, k, it->number ? -1 : 0); break;
            case Cell::Text: {
                const std::string& s = strings_[it->text];
                // SQLite does not copy the bytes here, so strings_ must stay unchanged until the
                // row has been stepped.
                sqlite3_bind_text(st, k, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
                break;
            }
            // Other kinds of cell stay NULL, as the bindings were cleared for this row.
            default: break;
            }
        }
        if (it != cells.end() && it->row < row) it = firstOfRow(row + 1);
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            throw Error(kErrFail, "Classeur : " + sys::fromUtf8(sqlite3_errmsg(db_)));
        }
    }
    sqlite3_finalize(st);
    exec(db_, "RELEASE xl_load");
}

// The engine table of a workbook table: columns without types, so that
// values keep their own kinds, and rows within the sheet's reach.
std::string Book::createTable(const TableInfo& t) const
{
    // SQLite reports a failed CHECK by the constraint's name, so this sentence, used as the name,
    // becomes the message. The row it gives is the last one allowed: 2 - 1 + 1048575 = 1048576.
    const std::string full = sys::toUtf8("la table ") + t.name +
                             sys::toUtf8(" ne peut pas s'étendre au-delà de la ligne " +
                                         std::to_string(t.dataRow - 1 + t.maxRowid) + " de sa feuille");
    std::string create = "CREATE TABLE main." + quote(t.name) + " (";
    for (size_t i = 0; i < t.columns.size(); ++i)
        create += (i ? ", " : "") + quote(t.columns[i].name) + " COLLATE TAVIK";
    return create + ", CONSTRAINT " + quote(full) + " CHECK (rowid BETWEEN 1 AND " + std::to_string(t.maxRowid) + "))";
}

void Book::setupLog(size_t index)
{
    const TableInfo& t = tables_[index];
    const std::string id = std::to_string(index);
    const std::string table = "main." + quote(t.name);
    // A row's rowid is its place in the sheet, so an update that changes it is aborted. The
    // apostrophe is doubled because the text stands inside an SQL literal.
    std::string update = "CREATE TEMP TRIGGER xl_u" + id + " AFTER UPDATE ON " + table +
                         " BEGIN SELECT RAISE(ABORT, '" + sys::toUtf8("la clé d''une ligne de classeur ne change pas") + "') "
                         "WHERE NEW.rowid IS NOT OLD.rowid;";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const std::string c = quote(t.columns[i].name);
        // IS NOT compares NULL like a value, so filling or clearing a cell is logged. BINARY
        // overrides the column's own collation, which could treat two different texts as equal and
        // lose the change.
        update += " INSERT INTO xl_log (seq, t, r, c) SELECT xl_seq(), " + id + ", NEW.rowid, " + std::to_string(i) +
                  " WHERE NEW." + c + " IS NOT OLD." + c + " COLLATE BINARY;";
    }
    exec(db_, update + " END");
    // The hook receives the table's exact name, hence no change of case here, while known_ is
    // searched without regard to case.
    tableIndex_[t.name] = index;
    known_.push_back(upperUtf8(t.name));
}

// Turns each table the last statement created into a sheet: it works out the sheet's name and
// column types, rebuilds the table in the book's own form and copies its rows across.
void Book::afterStatement()
{
    if (readOnly_) return;
    // Tables the statement made: each becomes a sheet of its name.
    std::vector<std::string> fresh;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_master WHERE type = 'table'", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const std::string n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // The names are gathered and the query finalized first, because the schema cannot be
            // altered freely while a statement still reads it.
            if (std::find(known_.begin(), known_.end(), upperUtf8(n)) == known_.end()) fresh.push_back(n);
        }
        sqlite3_finalize(st);
    }
    if (fresh.empty()) return;
    Internal guard(internal_);
    for (const std::string& n : fresh) {
        std::string sheetName = n;
        // The '$' marks a sheet's table and is not part of the sheet's name: "Sales$" makes the
        // sheet Sales.
        if (sheetName.size() > 1 && sheetName.back() == '$') sheetName.pop_back();
        for (char& c : sheetName)
            if (std::strchr("\\/?*[]:", c)) c = '_';
        if (sheetName.size() > 31) sheetName.resize(31);
        for (const Sheet& s : sheets_)
            if (upperUtf8(s.name) == upperUtf8(sheetName)) {
                // Dropped before the throw, otherwise the next call would find the same table
                // again and fail again.
                exec(db_, "DROP TABLE main." + quote(n));
                throw Error(kErrFail, "La feuille " + sys::fromUtf8(sheetName) + " existe déjà dans '" + path_ + "'.");
            }
        TableInfo t;
        t.name = n;
        t.sheet = static_cast<int>(sheets_.size());
        t.created = true;
        // A table made here starts at A1 with its column names in row 1, whatever the header
        // option says, so its data begins in row 2.
        t.top = 1, t.left = 1, t.bottom = 1;
        // The declared types become the columns' types; the engine table is
        // made again without them, so that values keep their own kinds.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, n.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            TableInfo::Column c;
            c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const auto ct = dialect::columnType(sys::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
            // A column declared without a recognized type is treated as text of 255.
            c.type = ct.type == adEmpty ? adVarWChar : ct.type;
            c.size = ct.type == adEmpty ? 255 : ct.size;
            // A sheet holds numbers as doubles, so the various numeric types become one.
            if (c.type == adSingle || c.type == adInteger || c.type == adSmallInt || c.type == adUnsignedTinyInt ||
                c.type == adCurrency || c.type == adBigInt || c.type == adNumeric || c.type == adDecimal)
                c.type = adDouble, c.size = 8;
            if (c.type == adLongVarBinary || c.type == adGUID) c.type = adVarWChar, c.size = 255;
            t.columns.push_back(c);
        }
        sqlite3_finalize(st);
        if (t.columns.size() > kMaxColumns) throw Error(kErrFail, "Une feuille a au plus 255 colonnes.");
        t.right = static_cast<int>(t.columns.size());
        t.dataRow = 2;
        t.maxRowid = kMaxRows - 1;
        // SQLite cannot strip a column's type in place. The table is moved aside, made anew under
        // its name, filled from the old one, and the old one dropped.
        exec(db_, "ALTER TABLE main." + quote(n) + " RENAME TO xl_new");
        std::string cols;
        for (size_t i = 0; i < t.columns.size(); ++i) cols += (i ? ", " : "") + quote(t.columns[i].name);
        exec(db_, createTable(t));
        const size_t index = tables_.size();
        Sheet s;
        s.name = sheetName;
        s.created = true;
        sheets_.push_back(s);
        tables_.push_back(t);
        // Must come before the copy below: onChange ignores tables without an index entry, and the
        // copied rows would not be written to the file.
        setupLog(index);
        // The rowid is not copied, so the rows are numbered from 1 without gaps and follow the
        // header row directly.
        exec(db_, "INSERT INTO main." + quote(n) + " (" + cols + ") SELECT " + cols + " FROM main.xl_new");
        exec(db_, "DROP TABLE main.xl_new");
        // Makes the book dirty even if the table has no rows, so that its sheet and header are
        // written.
        created_ = true;
    }
}

// ---------------------------------------------------------------- names

std::string Book::resolve(const std::string& name) const
{
    const std::string u = upperUtf8(name);
    for (const TableInfo& t : tables_)
        if (upperUtf8(t.name) == u) return t.name;
    // "X$": the sheet X, also when its table was made here under the name X.
    for (const TableInfo& t : tables_)
        if (t.definedName < 0 && u.size() > 1 && u.back() == '$' &&
            upperUtf8(sheets_[static_cast<size_t>(t.sheet)].name) == u.substr(0, u.size() - 1))
            return t.name;
    // Lets a sheet be named without its '$': "Sheet1" finds "Sheet1$".
    for (const TableInfo& t : tables_)
        if (t.definedName < 0 && upperUtf8(t.name) == u + "$") return t.name;
    return {};
}

// Copies the statement and replaces a table's name where resolve finds another one: FROM Sheet1
// comes out naming the table Sheet1$. Names that differ by case alone, or are unknown, stay as
// written.
std::string Book::resolveStatement(const std::string& sql) const
{
    // Only the word after FROM, JOIN, INTO, UPDATE or TABLE names a table.
    std::string out;
    size_t i = 0;
    std::string lastWord;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' ) {
            // A literal with a doubled apostrophe, 'a''b', is taken as two literals side by side,
            // which copies the same text. An unclosed one runs to the end.
            const size_t end = sql.find('\'', i + 1);
            const size_t stop = end == std::string::npos ? sql.size() : end + 1;
            out.append(sql, i, stop - i);
            i = stop;
            lastWord.clear();
            continue;
        }
        const bool target = lastWord == "FROM" || lastWord == "JOIN" || lastWord == "INTO" || lastWord == "UPDATE" ||
                            lastWord == "TABLE";
        if (c == '"') {
            size_t j = i + 1;
            std::string name;
            while (j < sql.size()) {
                if (sql[j] == '"') {
                    if (j + 1 < sql.size() && sql[j + 1] == '"') {
                        name += '"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql[j++];
            }
            // For an unclosed quote j is already at the end, and the limit keeps the copy within
            // the text.
            const size_t stop = std::min(j + 1, sql.size());
            const std::string resolved = target ? resolve(sys::toUtf8(name)) : std::string();
            if (!resolved.empty() && upperUtf8(resolved) != upperUtf8(sys::toUtf8(name)))
                out += dialect::quoteName(sys::fromUtf8(resolved));
            else
                out.append(sql, i, stop - i);
            i = stop;
            lastWord.clear();
            continue;
        }
        // Bytes from 0x80 are letters of the code page and count as part of a word. The cast
        // matters, as isalnum must not get a negative value.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '$' ||
                                      static_cast<unsigned char>(sql[j]) >= 0x80))
                ++j;
            const std::string word = sql.substr(i, j - i);
            const std::string resolved = target ? resolve(sys::toUtf8(word)) : std::string();
            if (!resolved.empty() && upperUtf8(resolved) != upperUtf8(sys::toUtf8(word)))
                out += dialect::quoteName(sys::fromUtf8(resolved));
            else
                out += word;
            lastWord = upperName(word);
            // The word just read was the table's name, so what follows it, such as an alias, is
            // not looked up, even if the table is called like a keyword.
            if (target) lastWord.clear();
            i = j;
            continue;
        }
        // Blanks keep the last word, other characters clear it: in "FROM (SELECT" the parenthesis
        // ends the search for a name.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') lastWord.clear();
        out += c;
        ++i;
    }
    return out;
}

// Gives the type found at loading or declared on creation, as the engine's columns have none. When
// it returns false, type and size are untouched.
bool Book::columnType(const std::string& table, const std::string& column, DataType& type, long& size) const
{
    const std::string ut = upperUtf8(table), uc = upperUtf8(column);
    for (const TableInfo& t : tables_) {
        if (upperUtf8(t.name) != ut) continue;
        for (const auto& c : t.columns)
            if (upperUtf8(c.name) == uc) {
                type = c.type;
                size = c.size;
                return true;
            }
    }
    return false;
}

// Adds the rowid to the columns selected: "SELECT a FROM t" becomes "SELECT a , _rowid_ FROM t".
// Returns an empty text if no outer FROM is found or a quote is not closed.
std::string Book::withRowKey(const std::string& sql)
{
    // Before the FROM of the outer SELECT, outside quotes and parentheses.
    int depth = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const size_t end = sql.find(c, i + 1);
            if (end == std::string::npos) return {};
            i = end;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == 'F' || c == 'f') && i > 0 && (sql[i - 1] == ' ' || sql[i - 1] == '\n' || sql[i - 1] == '\t') &&
                   sql.size() >= i + 5 && upperName(sql.substr(i, 4)) == "FROM" &&
                   (i + 4 == sql.size() || sql[i + 4] == ' ' || sql[i + 4] == '\n' || sql[i + 4] == '\t')) {
            // Reached with FROM as a word of its own between blanks, at depth 0, so neither a
            // subquery's FROM nor a name that contains the letters counts.
            return sql.substr(0, i) + ", _rowid_ " + sql.substr(i);
        }
    }
    return {};
}

double toSerial(double day, bool date1904)
{
    // The 1904 system starts on 1 January 1904, which is day 1462 in the usual count.
    if (date1904) return day - 1462;
    // Excel counts 1 January 1900 as 1, the day number as 2. Day 60, 28 February 1900, gives 59,
    // and day 61, 1 March, stays 61.
    if (day >= 2 && day < 61) return day - 1;  // Excel's 29 February 1900 lies between
    return day;
}

double fromSerial(double serial, bool date1904)
{
    if (date1904) return serial + 1462;
    // Reverse of the shift in toSerial: 1 to 59 become 2 to 60, and from 61 on both counts agree.
    if (serial >= 1 && serial < 60) return serial + 1;
    return serial;
}

// Writes the form parseArea reads: sheet O'Neil with a single cell gives 'O''Neil'!$A$1. The
// second corner is added when the area is larger.
std::string areaText(const std::string& sheet, int top, int left, int bottom, int right)
{
    std::string q = "'";
    for (char c : sheet) {
        if (c == '\'') q += '\'';
        q += c;
    }
    q += "'!$" + columnLetters(left) + "$" + std::to_string(top);
    if (bottom != top || right != left) q += ":$" + columnLetters(right) + "$" + std::to_string(bottom);
    return q;
}

std::uint32_t TextPool::add(std::string_view text)
{
    if (text.empty()) return 0;
    // A text is kept in one piece, so one that does not fit starts a new block and the rest of the
    // old one stays unused. A text larger than kBlock gets a block of its own size.
    if (used_ + text.size() > kBlock) {
        // The block's number has to fit in the bits above kShift of the 32-bit result.
        if (blocks_.size() >= (size_t{1} << (32 - kShift)))
            throw Error(kErrFail, "Classeur : plus de 4 Gio de texte dans une feuille");
        blocks_.emplace_back(new char[std::max(kBlock, text.size())]);
        used_ = 0;
    }
    const size_t at = used_;
    if (!text.empty()) std::memcpy(blocks_.back().get() + at, text.data(), text.size());
    used_ += text.size();
    // The low kShift bits hold the offset in the block, the bits above them the block's number.
    // Blocks do not move once allocated, so the value stays valid as the pool grows.
    return static_cast<std::uint32_t>(((blocks_.size() - 1) << kShift) | at);
}

// Returns one set of edits per sheet, each cell once, sorted by row and column. The log says where
// something changed; the values are read from the tables now.
std::vector<SheetEdits> Book::collectEdits()
{
    std::vector<SheetEdits> out(sheets_.size());
    auto add = [&](size_t sheet, int row, int col, Edit e, std::string_view text) {
        SheetEdits& s = out[sheet];
        e.row = row, e.col = static_cast<std::uint16_t>(col);
        if (e.kind == Edit::Text) s.setText(e, text);
        s.edits.push_back(e);
    };
    // Header rows of the tables made here.
    for (const TableInfo& t : tables_) {
        if (!t.created) continue;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            Edit e;
            e.kind = Edit::Text;
            add(static_cast<size_t>(t.sheet), t.top, t.left + static_cast<int>(i), e, t.columns[i].name);
        }
    }
    // Every change logged: (table, row, column or -1 for a whole row), in
    // the order of each one's last change.
    struct Change {
        long long seq;
        size_t t;
        long long r;
        int c;
    };
    std::vector<Change> changes;
    changes.reserve(added_.size());
    // Column -1 stands for the whole row, and sorts before the row's single columns.
    for (const Added& a : added_) changes.push_back({a.seq, a.table, a.rowid, -1});
    {
        sqlite3_stmt* log = nullptr;
        sqlite3_prepare_v2(db_, "SELECT seq, t, r, c FROM temp.xl_log", -1, &log, nullptr);
        while (log && sqlite3_step(log) == SQLITE_ROW)
            changes.push_back({sqlite3_column_int64(log, 0), static_cast<size_t>(sqlite3_column_int64(log, 1)),
                               sqlite3_column_int64(log, 2), sqlite3_column_int(log, 3)});
        sqlite3_finalize(log);
    }
    auto sameChange = [](const Change& a, const Change& b) { return a.t == b.t && a.r == b.r && a.c == b.c; };
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        // With seq as the last key, the newest entry of a cell ends its run, and the loop below
        // keeps that one: of 4 and 9 for the same cell, 9 remains.
        return a.t != b.t ? a.t < b.t : a.r != b.r ? a.r < b.r : a.c != b.c ? a.c < b.c : a.seq < b.seq;
    });
    size_t last = 0;
    for (size_t k = 0; k < changes.size(); ++k) {
        if (last && sameChange(changes[last - 1], changes[k])) changes[last - 1] = changes[k];
        else changes[last++] = changes[k];
    }
    changes.resize(last);
    // Back in order of time, so that where a sheet and a defined name cover the same cell, the
    // later change is added later.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.seq < b.seq; });
    // Every cell changed, the last change winning where two tables share it.
    std::vector<sqlite3_stmt*> rows(tables_.size(), nullptr);
    long long lastT = -1, lastR = -1;
    sqlite3_stmt* current = nullptr;
    bool found = false;
    for (const Change& ch : changes) {
        const size_t ti = ch.t;
        const long long r = ch.r;
        const int c = ch.c;
        if (ti >= tables_.size()) continue;
        TableInfo& t = tables_[ti];
        if (!rows[ti]) {
            const std::string sql = "SELECT * FROM main." + quote(t.name) + " WHERE rowid = ?";
            if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &rows[ti], nullptr) != SQLITE_OK) continue;
        }
        // Neighbouring changes of one row share a single read. The statement stays on that row,
        // which keeps its text pointers valid until add has taken them.
        if (static_cast<long long>(ti) != lastT || r != lastR) {
            current = rows[ti];
            sqlite3_reset(current);
            sqlite3_bind_int64(current, 1, r);
            found = sqlite3_step(current) == SQLITE_ROW;
            lastT = static_cast<long long>(ti), lastR = r;
        }
        // The row is not there: it was added and then rolled back, and onChange's note of it
        // outlived the rollback.
        if (!found) continue;
        const int row = t.dataRow - 1 + static_cast<int>(r);
        for (int k = c < 0 ? 0 : c; k < (c < 0 ? static_cast<int>(t.columns.size()) : c + 1); ++k) {
            const auto& col = t.columns[static_cast<size_t>(k)];
            Edit e;
            std::string_view text;
            switch (sqlite3_column_type(current, k)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: {
                e.number = sqlite3_column_double(current, k);
                e.kind = col.type == adDate ? Edit::Date : Edit::Number;
                // In a Boolean column -1, 0 and 1 become a Boolean, with -1 turned into 1. Another
                // number is kept as a number, so its value is not lost.
                if (col.type == adBoolean && sqlite3_column_type(current, k) == SQLITE_INTEGER &&
                    (e.number == -1 || e.number == 0 || e.number == 1)) {
                    e.kind = Edit::Bool;
                    e.number = e.number != 0;
                }
                break;
            }
            case SQLITE_TEXT:
                e.kind = Edit::Text;
                text = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(current, k)),
                                        static_cast<size_t>(sqlite3_column_bytes(current, k)));
                break;
            default:
                // For a single changed column this edit empties the cell in the file.
                e.kind = Edit::Null;
            }
            if (c < 0 && e.kind == Edit::Null) continue;  // a new row's empty cells stay absent
            add(static_cast<size_t>(t.sheet), row, t.left + k, e, text);
        }
        // The table's area follows rows written below it, for names and for tables made here.
        if (t.definedName >= 0 && row > t.bottom) t.bottom = row;
        if (t.created && row > t.bottom) t.bottom = row;
    }
    for (sqlite3_stmt* st : rows) sqlite3_finalize(st);
    for (SheetEdits& s : out) {
        // The last change of a cell wins. Rows added come in order already.
        auto less = [](const Edit& a, const Edit& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
        // Stable, so edits of one cell keep their order of time and the loop below can let the
        // last one win. The check first spares the sort for plain appends.
        if (!std::is_sorted(s.edits.begin(), s.edits.end(), less)) std::stable_sort(s.edits.begin(), s.edits.end(), less);
        size_t kept = 0;
        for (size_t k = 0; k < s.edits.size(); ++k) {
            const Edit& e = s.edits[k];
            if (kept && s.edits[kept - 1].row == e.row && s.edits[kept - 1].col == e.col) s.edits[kept - 1] = e;
            else s.edits[kept++] = e;
        }
        s.edits.resize(kept);
        if (!s.edits.empty()) {
            s.top = s.edits.front().row, s.bottom = s.edits.back().row;
            s.left = 16384, s.right = 1;
            for (const Edit& e : s.edits) s.left = std::min<int>(s.left, e.col), s.right = std::max<int>(s.right, e.col);
        }
    }
    return out;
}

// Tells whether the file has to be written. Logged updates roll back with their statement, so one
// line in xl_log is proof enough; added rows must be looked up.
bool Book::dirty() const
{
    if (readOnly_) return false;
    if (created_) return true;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT 1 FROM temp.xl_log LIMIT 1", -1, &st, nullptr);
    bool any = st && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    // A row added then rolled back is no change.
    std::vector<sqlite3_stmt*> rows(tables_.size(), nullptr);
    // Goes from the newest row back and stops at the first that still exists.
    for (size_t k = added_.size(); k-- > 0 && !any;) {
        const Added& a = added_[k];
        sqlite3_stmt*& row = rows[a.table];
        if (!row)
            sqlite3_prepare_v2(db_, ("SELECT 1 FROM main." + quote(tables_[a.table].name) + " WHERE rowid = ?").c_str(), -1,
                               &row, nullptr);
        if (!row) continue;
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, a.rowid);
        any = sqlite3_step(row) == SQLITE_ROW;
    }
    for (sqlite3_stmt* r : rows) sqlite3_finalize(r);
    return any;
}

// The new content is built completely in memory before the file is touched. A throw on the way
// leaves the log as it was, so a later flush tries again.
void Book::flush()
{
    if (!dirty()) return;
    std::string out;
    if (format_ == Format::Ooxml) writeOoxml(out);
    else writeNew(out);
    if (format_ == Format::Biff) {
        const std::string bak = path_ + ".bak";
        // The copy must exist before the original is replaced, as the format changes; if it fails,
        // the workbook is left alone.
        if (!sys::copyFile(path_, bak, false))
            throw Error(kErrFail, "Impossible d'écrire '" + bak + "' : le classeur '" + path_ + "' reste tel qu'il était.");
    }
    if (!sys::replaceFile(path_, out))
        throw Error(kErrFail, "Impossible d'écrire le classeur '" + path_ + "' (" + std::strerror(errno) +
                                  ") : il reste tel qu'il était.");
    if (format_ == Format::Biff) {
        const std::string line = "Classeur '" + path_ + "' enregistré au format Excel 2007 (OOXML) ; l'original est gardé en '" +
                                 path_ + ".bak'.\n";
        std::fputs(sys::toUtf8(line).c_str(), stderr);
    }
    // The book goes with the last connection: nothing here needs to follow
    // the file's new content.
    Internal guard(internal_);
    // Cleared after the file has been replaced, so that the next flush does not write the same
    // changes again.
    exec(db_, "DELETE FROM temp.xl_log");
    added_.clear();
    created_ = false;
}

}  // namespace db::xl
