/*
 * Turns SQL written in the desktop database's dialect into text for the engine underneath.
 * translate() cuts the text into tokens, checks parentheses, rewrites the token list in place
 * (functions, operators, external files, TOP), then picks a builder by the statement's leading
 * words. The builders work on half-open index ranges of that list and turn them back into text
 * with emit(), which restores quoting. What comes out is a list of Statement, since one input may
 * need several. columnType() goes the other way: it reads a declared column type, including those
 * written by columnDef(), and gives its data type and sizes.
 */
#include "platform/db/Dialect.h"

#include <charconv>
#include <cstring>

#include "platform/db/Error.h"
#include "platform/db/Internal.h"
#include "platform/db/Value.h"
#include "platform/sys/encoding.h"

namespace db::dialect {

namespace {

// Word and Name are kept apart so that a bracketed name such as [Select] cannot be taken for a
// keyword: isWord() accepts a Word, while emit() puts quotes round a Name.
enum class T { Space, Word, Name, String, Number, Punct };

struct Tok {
    T t;
    std::string s;  // Word, Number, Punct: as written; Name, String: the content
};

// Declared noreturn because callers go straight on to use the index or token they have just
// tested, with no return of their own.
[[noreturn]] void syntax(const std::string& what)
{
    throw Error(kErrSyntax, "Erreur de syntaxe dans l'instruction SQL : " + what);
}

[[noreturn]] void unsupported(const std::string& what)
{
    throw Error(kErrFeatureNotAvailable,
                "Instruction SQL non prise en charge par le moteur de base de données : " + what);
}

// Bytes from 0xC0 up count as letters, so accented letters in the Windows-1252 code page can stand
// in unbracketed names. Digits count too, which is why tokenize() tests for a number before it
// tests for a word.
bool isWordChar(unsigned char c)
{
    return c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

// Works byte for byte, so the result has the same length as the input. columnDef() relies on this
// when it finds a position in the upper-case copy and erases at that position in the original.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return u;
}

std::string numberText(double v)
{
    // to_chars writes the shortest text that reads back as the same double, with a point whatever
    // the locale. That takes far fewer than 40 characters, so the error code is not looked at. It
    // adds no terminating zero, hence the string built from the end pointer.
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace
}  // namespace db::dialect

namespace db {
// #...# in the desktop form: month/day/year or year-month-day, with an
// optional time (h:m[:s], AM/PM).
double desktopDate(std::string_view t)
{
    // Collects up to six runs of digits and treats everything between them as separators.
    // "3/15/2024 2:30 PM" gives 3, 15, 2024, 2, 30 and a zero for the missing seconds; PM then
    // makes the hour 14.
    std::string s(t);
    int n[6] = {0, 0, 0, 0, 0, 0};
    int k = 0;
    bool pm = false, am = false;
    const std::string u = dialect::upper(s);
    if (u.find("PM") != std::string::npos) pm = true;
    if (u.find("AM") != std::string::npos) am = true;
    // A dash anywhere in the text selects the year-first order; otherwise the month comes first.
    const bool iso = s.find('-') != std::string::npos;
    size_t i = 0;
    while (i < s.size() && k < 6) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            int v = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
            n[k++] = v;
        } else {
            ++i;
        }
    }
    // A date needs three numbers; a time alone is refused.
    if (k < 3) dialect::syntax("date #" + s + "#");
    int year = iso ? n[0] : n[2], month = iso ? n[1] : n[0], day = iso ? n[2] : n[1];
    // Two-digit years fall between 1930 and 2029: 29 becomes 2029 and 30 becomes 1930. Years in
    // the dashed form are taken as written.
    if (!iso && year < 100) year += year < 30 ? 2000 : 1900;
    int hour = n[3];
    // Twelve is the special case of the 12-hour clock: 12 PM stays 12, and 12 AM becomes 0.
    if (pm && hour < 12) hour += 12;
    if (am && hour == 12) hour = 0;
    if (month < 1 || month > 12 || day < 1 || day > 31) dialect::syntax("date #" + s + "#");
    return toDayNumber(year, month, day, hour, n[4], n[5]);
}
}  // namespace db

namespace db::dialect {
namespace {

std::vector<Tok> tokenize(std::string_view sql)
{
    // The order of the tests below matters, as several of them could claim the same character. A
    // "--" comment leaves no token; the line end that closes it is then read as a blank, so the
    // words around it stay apart.
    std::vector<Tok> out;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if ((c == 32 || (c >= 9 && c <= 13))) {
            size_t j = i;
            while (j < n && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
            // A run of blanks, line ends included, shrinks to one blank. Later code can therefore
            // look for "PRIMARY KEY" with a single space in emitted text.
            out.push_back({T::Space, " "});
            i = j;
        } else if (c == '[') {
            // "]]" inside the brackets is a "]" of the name.
            std::string nom;
            size_t j = i + 1;
            for (;;) {
                const size_t k = sql.find(']', j);
                if (k == std::string_view::npos) syntax("crochet non fermé");
                nom.append(sql.substr(j, k - j));
                // For [a]]b] the first "]" found is followed by another, so the name becomes "a]"
                // and the search resumes at b; the last "]" stands alone and closes the name a]b.
                if (k + 1 < n && sql[k + 1] == ']') {
                    nom += ']';
                    j = k + 2;
                    continue;
                }
                j = k;
                break;
            }
            out.push_back({T::Name, nom});
            i = j + 1;
        } else if (c == '\'' || c == '"') {
            // Either quote opens a string and the same one closes it; the other kind is plain
            // content. The token holds the text with doubled quotes undone, and emit() writes it
            // in single quotes: "it's" comes out as 'it''s'.
            std::string v;
            size_t j = i + 1;
            for (;;) {
                if (j >= n) syntax("chaîne non fermée");
                if (static_cast<unsigned char>(sql[j]) == c) {
                    if (j + 1 < n && static_cast<unsigned char>(sql[j + 1]) == c) {
                        v += sql[j];
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += sql[j++];
            }
            out.push_back({T::String, v});
            i = j + 1;
        } else if (c == '#') {
            const size_t j = sql.find('#', i + 1);
            if (j == std::string_view::npos) syntax("date non fermée");
            // A date literal goes on as an ordinary number, the day number from toDayNumber(), so
            // later steps need no rule for dates.
            out.push_back({T::Number, numberText(desktopDate(sql.substr(i + 1, j - i - 1)))});
            i = j + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            size_t j = i;
            // A sign belongs to the number just after e or E: 1e-3 is one token, while 1-3 is
            // three. Looking at j - 1 stays inside the text, because the first character is known
            // to be a digit or a point.
            while (j < n && (isWordChar(static_cast<unsigned char>(sql[j])) || sql[j] == '.' ||
                             ((sql[j] == '+' || sql[j] == '-') && (sql[j - 1] == 'e' || sql[j - 1] == 'E'))))
                ++j;
            out.push_back({T::Number, std::string(sql.substr(i, j - i))});
            i = j;
        } else if (isWordChar(c)) {
            size_t j = i;
            while (j < n && isWordChar(static_cast<unsigned char>(sql[j]))) ++j;
            out.push_back({T::Word, std::string(sql.substr(i, j - i))});
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else {
            // Two-character operators stay whole so that "<=" or ">=" is not mistaken for the "="
            // that updateJoin() looks for to split an assignment.
            static const char* const kTwo[] = {"<>", "<=", ">=", "!=", "||", "=="};
            std::string p(1, static_cast<char>(c));
            for (const char* t : kTwo)
                if (sql.substr(i, 2) == t) p = t;
            out.push_back({T::Punct, p});
            i += p.size();
        }
    }
    return out;
}

// w must be given in upper case, since the token alone is converted before the comparison.
bool isWord(const Tok& t, const char* w) { return t.t == T::Word && upper(t.s) == w; }
bool isPunct(const Tok& t, const char* p) { return t.t == T::Punct && t.s == p; }

// Index of the next token that is not a blank, from i (n when none).
size_t next(const std::vector<Tok>& v, size_t i)
{
    while (i < v.size() && v[i].t == T::Space) ++i;
    // A start at or past the end comes back unchanged, so callers test with >= against the size
    // before reading the token.
    return i;
}

size_t prev(const std::vector<Tok>& v, size_t i)  // before i; npos when none
{
    // The token at i itself is not looked at, so prev(v, to) gives the last token that is not a
    // blank before the end of a half-open range.
    while (i > 0) {
        --i;
        if (v[i].t != T::Space) return i;
    }
    return std::string::npos;
}

// Index of the first word w at depth 0 in [from, to), or to.
size_t findWord(const std::vector<Tok>& v, size_t from, size_t to, const char* w)
{
    // Words inside parentheses are skipped: in SELECT a, (SELECT b FROM t) FROM u, the FROM found
    // is the outer one. The range must start outside any parenthesis that closes within it, or the
    // depth goes below zero and later words are missed.
    int depth = 0;
    for (size_t i = from; i < to; ++i) {
        if (isPunct(v[i], "(")) ++depth;
        else if (isPunct(v[i], ")")) --depth;
        else if (depth == 0 && isWord(v[i], w)) return i;
    }
    return to;
}

// Names and strings get their quotes back here and other tokens are copied as they stand. The end
// may lie past the list: columnDef() can ask for one token more than there is.
std::string emit(const std::vector<Tok>& v, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < v.size(); ++i) {
        const Tok& t = v[i];
        switch (t.t) {
        case T::Name: out += quoteName(t.s); break;
        case T::String: {
            out += '\'';
            for (char c : t.s) {
                if (c == '\'') out += '\'';
                out += c;
            }
            out += '\'';
            break;
        }
        default: out += t.s;
        }
    }
    // Blanks at both ends are the statement's own, not ours.
    const size_t a = out.find_first_not_of(' ');
    // A range that is empty or all blanks gives an empty string, which callers test to see whether
    // a size or a tail was written.
    if (a == std::string::npos) return {};
    return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

// Tells a file from a table or schema in front of a point: [C:\data\x.mdb].t names a file,
// [Clients].t does not. The length test keeps a bare ".MDB" from counting.
bool looksLikePath(const std::string& s)
{
    const std::string u = upper(s);
    return s.find('\\') != std::string::npos || s.find(':') != std::string::npos ||
           (u.size() > 4 && (u.ends_with(".MDB") || u.ends_with(".ACCDB")));
}

// The left names must be in upper case, because they are compared with upper(). rewriteTokens()
// looks here when a parenthesis follows the word, so LEFT in LEFT JOIN is left alone.
const struct {
    const char* from;
    const char* to;
} kFunctions[] = {
    {"IIF", "iif"},           {"ISNULL", "tavik_isnull"}, {"VAL", "tavik_val"},
    {"CINT", "tavik_cint"},   {"CLNG", "tavik_clng"},     {"CDBL", "tavik_cdbl"},
    {"CSTR", "tavik_cstr"},   {"NOW", "tavik_now"},       {"DATE", "tavik_date"},
    {"LEFT", "tavik_left"},   {"RIGHT", "tavik_right"},   {"MID", "substr"},
    {"UCASE", "tavik_ucase"}, {"LCASE", "tavik_lcase"},   {"LEN", "length"},
    {"INT", "tavik_int"},     {"ISNUMERIC", "tavik_isnumeric"},
};

// The rules that apply token by token, anywhere in a statement.
void rewriteTokens(std::vector<Tok>& v, const AttachFn& attach)
{
    // Tokens are replaced one for one, never added or removed, so an index taken before this pass,
    // such as translate()'s first, still points to the same place.
    for (size_t i = 0; i < v.size(); ++i) {
        Tok& t = v[i];
        const size_t nx = next(v, i + 1);
        const bool call = nx < v.size() && isPunct(v[nx], "(");
        if (t.t == T::Punct && t.s == "&") {
            t.s = "||";
        } else if (t.t == T::Name && nx < v.size() && isPunct(v[nx], ".") && looksLikePath(t.s)) {
            if (!attach) unsupported("base externe [" + t.s + "]");
            // The name is quoted here and stored as a Word, so that emit() copies it without
            // quoting it a second time.
            t = {T::Word, quoteName(attach(t.s))};
        } else if (t.t == T::Word) {
            const std::string u = upper(t.s);
            if (call) {
                for (const auto& f : kFunctions)
                    if (u == f.from) t.s = f.to;
            } else if (u == "TRUE") {
                // True is -1 in the desktop dialect, so comparisons with stored -1 values keep
                // working.
                t = {T::Number, "-1"};
            } else if (u == "FALSE") {
                t = {T::Number, "0"};
            } else if (u == "MOD") {
                t = {T::Punct, "%"};
            } else if (u == "DISTINCTROW") {
                // Becomes a blank rather than being erased. rewriteTop() then steps over it and
                // still finds TOP in SELECT DISTINCTROW TOP 5, which is one reason this pass has
                // to run first.
                t = {T::Space, " "};
            } else if (u == "INDEX") {
                // INDEX is a keyword after CREATE, UNIQUE or DROP. Elsewhere it is taken for a
                // column or table name and made a Name, so that it reaches the engine in quotes.
                const size_t p = prev(v, i);
                const bool keyword = p != std::string::npos &&
                                     (isWord(v[p], "CREATE") || isWord(v[p], "UNIQUE") || isWord(v[p], "DROP"));
                if (!keyword) t = {T::Name, t.s};
            }
        }
    }
}

// TOP n after SELECT [DISTINCT|ALL]: removed, LIMIT n put at the end of
// that SELECT (where its parenthesis closes, or at the end).
void rewriteTop(std::vector<Tok>& v)
{
    // SELECT TOP 5 a FROM t ORDER BY a becomes SELECT a FROM t ORDER BY a LIMIT 5. The scan
    // carries on through the list after an insertion, so a subquery with its own TOP gets its own
    // LIMIT.
    for (size_t i = 0; i < v.size(); ++i) {
        if (!isWord(v[i], "SELECT")) continue;
        size_t k = next(v, i + 1);
        if (k < v.size() && (isWord(v[k], "DISTINCT") || isWord(v[k], "ALL"))) k = next(v, k + 1);
        if (k >= v.size() || !isWord(v[k], "TOP")) continue;
        const size_t num = next(v, k + 1);
        if (num >= v.size() || v[num].t != T::Number) syntax("TOP sans nombre");
        const std::string count = v[num].s;
        const size_t after = next(v, num + 1);
        if (after < v.size() && isWord(v[after], "PERCENT")) unsupported("TOP n PERCENT");
        // Blanks take the place of the two tokens so that positions do not move while the end is
        // being looked for.
        v[k] = {T::Space, " "};
        v[num] = {T::Space, " "};
        int depth = 0;
        size_t end = num + 1;
        for (; end < v.size(); ++end) {
            if (isPunct(v[end], "(")) ++depth;
            // A closing parenthesis met at depth 0 was opened before this SELECT, so the subquery
            // ends there: (SELECT TOP 1 x FROM t) gets its LIMIT before the ")". The decrement
            // takes place on a ")" alone.
            if (isPunct(v[end], ")") && depth-- == 0) break;
            if (depth == 0 && isPunct(v[end], ";")) break;
        }
        // The whole clause goes in as one token with its own leading blank. Indices from here on
        // move by one, so positions of FROM, SET or INTO must be looked up after this pass.
        v.insert(v.begin() + static_cast<long>(end), Tok{T::Word, " LIMIT " + count});
    }
}

void checkBalance(const std::vector<Tok>& v)
{
    // The depth is tested at each step, not just at the end, so ")(" is refused although its
    // counts agree. Parentheses within strings or bracketed names are not Punct tokens and do not
    // count.
    int depth = 0;
    for (const Tok& t : v) {
        if (isPunct(t, "(")) ++depth;
        if (isPunct(t, ")") && --depth < 0) syntax("parenthèse fermante en trop");
    }
    if (depth) syntax("parenthèse non fermée");
}

// One column definition of CREATE TABLE or ALTER TABLE ADD: its type made
// one the engine stores with the right affinity, text compared without case.
std::string columnDef(const std::vector<Tok>& v, size_t from, size_t to)
{
    size_t a = next(v, from);
    if (a >= to) return emit(v, from, to);
    // A definition that starts with one of these words is a table constraint, not a column, and
    // passes through unchanged. A column with such a name must be bracketed, which makes it a Name
    // that isWord() does not match.
    static const char* const kConstraints[] = {"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK"};
    for (const char* c : kConstraints)
        if (isWord(v[a], c)) return emit(v, from, to);
    const std::string name = emit(v, a, a + 1);
    size_t t = next(v, a + 1);
    if (t >= to) return name;
    const std::string type = upper(v[t].s);
    size_t rest = t + 1;
    std::string size;
    const size_t p = next(v, rest);
    // Takes the size along with its parentheses, so "(50)" or "(10, 2)" can be put back as it is,
    // and moves rest behind it.
    if (p < to && isPunct(v[p], "(")) {
        size_t q = p;
        while (q < to && !isPunct(v[q], ")")) ++q;
        size = emit(v, p, q + 1);
        rest = q + 1;
    }
    std::string decl;
    static const char* const kText[] = {"TEXT", "VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "STRING",
                                        "ALPHANUMERIC", "CHARACTER"};
    static const char* const kMemo[] = {"MEMO", "NOTE", "HYPERLINK", "LONGCHAR", "LONGTEXT", "NTEXT"};
    bool counter = false;
    // VARCHAR(40) becomes TEXT(40) COLLATE TAVIK, and a bare TEXT gets 255. The size stays in the
    // declaration because columnType() reads it back from there.
    for (const char* k : kText)
        if (type == k) decl = (size.empty() ? std::string("TEXT(255)") : "TEXT" + size) + " COLLATE TAVIK";
    // Long text takes no length, so a written size is dropped.
    for (const char* k : kMemo)
        if (type == k) decl = "LONGTEXT COLLATE TAVIK";
    if (type == "COUNTER" || type == "AUTOINCREMENT" || type == "IDENTITY") {
        decl = "INTEGER PRIMARY KEY AUTOINCREMENT";
        counter = true;
    }
    // Other types keep their name and size as written; columnType() gives them their meaning
    // later.
    if (decl.empty()) decl = emit(v, t, rest);
    std::string tail = emit(v, rest, to);
    if (counter) {  // the key is already said
        // Id COUNTER PRIMARY KEY would otherwise state the key twice. The 11 characters erased are
        // those of "PRIMARY KEY".
        const std::string u = upper(tail);
        const size_t k = u.find("PRIMARY KEY");
        if (k != std::string::npos) tail.erase(k, 11);
    }
    return name + " " + decl + (tail.empty() ? "" : " " + tail);
}

// Column definitions separated by commas at depth 0 in [from, to).
std::vector<std::string> columnDefs(const std::vector<Tok>& v, size_t from, size_t to)
{
    std::vector<std::string> defs;
    int depth = 0;
    size_t start = from;
    // Runs one step past the last token so that the final definition, which has no comma after it,
    // is added too; the i < to tests keep that step from reading v[to]. The comma in DECIMAL(10,2)
    // is at depth 1 and does not split.
    for (size_t i = from; i <= to; ++i) {
        if (i < to && isPunct(v[i], "(")) ++depth;
        if (i < to && isPunct(v[i], ")")) --depth;
        if (i == to || (depth == 0 && isPunct(v[i], ","))) {
            defs.push_back(columnDef(v, start, i));
            start = i + 1;
        }
    }
    return defs;
}

std::vector<Statement> plain(std::string sql) { return {Statement{Statement::Plain, std::move(sql), {}, {}}}; }

std::vector<Statement> createTable(const std::vector<Tok>& v, size_t first)
{
    // CREATE TABLE name ( defs )
    size_t open = first;
    while (open < v.size() && !isPunct(v[open], "(")) ++open;
    // With no list of columns there is nothing to convert, so the statement goes out with the
    // token rules alone.
    if (open >= v.size()) return plain(emit(v, 0, v.size()));
    // close ends up one past the last ")" of the statement. Searching from the end keeps the inner
    // parentheses of sized types within the list.
    size_t close = v.size();
    while (close > open && !isPunct(v[close - 1], ")")) --close;
    if (close <= open + 1) syntax("CREATE TABLE");
    std::string sql = emit(v, 0, open) + " (";
    const auto defs = columnDefs(v, open + 1, close - 1);
    for (size_t i = 0; i < defs.size(); ++i) sql += (i ? ", " : "") + defs[i];
    return plain(sql + ")" + emit(v, close, v.size()));
}

std::vector<Statement> alterTable(const std::vector<Tok>& v, size_t tableTok)
{
    const size_t table = next(v, tableTok + 1);
    const size_t op = next(v, table + 1);
    if (op >= v.size()) syntax("ALTER TABLE");
    // The table name is taken as a single token.
    const std::string head = "ALTER TABLE " + emit(v, table, table + 1);
    if (isWord(v[op], "ADD")) {
        size_t from = next(v, op + 1);
        if (from < v.size() && isWord(v[from], "COLUMN")) from = from + 1;
        if (from < v.size() && isWord(v[next(v, from)], "CONSTRAINT")) unsupported("ALTER TABLE ADD CONSTRAINT");
        std::vector<Statement> out;
        // Gives one statement for each column: ALTER TABLE t ADD a LONG, b LONG becomes two ADD
        // COLUMN statements, in the order written.
        for (const std::string& def : columnDefs(v, from, v.size()))
            out.push_back({Statement::Plain, head + " ADD COLUMN " + def, {}, {}});
        return out;
    }
    if (isWord(v[op], "ALTER")) unsupported("ALTER TABLE ALTER COLUMN");
    return plain(emit(v, 0, v.size()));
}

// The name a table written in [from, to) is referred to by: its alias,
// else its name (upper case).
std::string refName(const std::vector<Tok>& v, size_t from, size_t to)
{
    // The last token of the range serves both cases: "Orders AS o" gives O and "Orders" gives
    // ORDERS. Upper case lets it be compared with the qualifiers collected in updateJoin().
    const size_t k = prev(v, to);
    return k == std::string::npos || k < from ? std::string() : upper(v[k].s);
}

// The end of the table itself in [from, to), before "AS alias" or "alias".
size_t tableEnd(const std::vector<Tok>& v, size_t from, size_t to)
{
    // "Orders AS o" ends before AS and "Orders o" before o. In a name such as x.Orders, the token
    // before the last is a point, so the whole range is the table.
    const size_t as = findWord(v, from, to, "AS");
    if (as < to) return as;
    const size_t last = prev(v, to);
    if (last == std::string::npos || last <= from) return to;
    const size_t before = prev(v, last);
    if (before == std::string::npos || before < from || isPunct(v[before], ".")) return to;
    // "t alias": a blank between two names.
    return v[last - 1].t == T::Space ? last : to;
}

// UPDATE a JOIN b ON c ... SET ... [WHERE w]
std::vector<Statement> updateJoin(const std::vector<Tok>& v, size_t updateTok, size_t set)
{
    const size_t first = next(v, updateTok + 1);
    if (first < v.size() && isPunct(v[first], "(")) unsupported("UPDATE sur des jointures entre parenthèses");
    // join is where the join phrase begins (INNER, LEFT, RIGHT or JOIN) and j is the word JOIN
    // itself. The first table lies in [first, join) and the second in [j + 1, on), with or without
    // words such as OUTER between them.
    size_t join = first;
    while (join < set && !(isWord(v[join], "INNER") || isWord(v[join], "LEFT") ||
                           isWord(v[join], "RIGHT") || isWord(v[join], "JOIN")))
        ++join;
    size_t j = join;
    while (j < set && !isWord(v[j], "JOIN")) ++j;
    const size_t on = findWord(v, j + 1, set, "ON");
    if (on >= set) syntax("UPDATE ... JOIN sans ON");
    // The condition of the first join runs to the next join keyword.
    size_t condEnd = on + 1;
    for (int depth = 0; condEnd < set; ++condEnd) {
        if (isPunct(v[condEnd], "(")) ++depth;
        if (isPunct(v[condEnd], ")")) --depth;
        if (depth == 0 && (isWord(v[condEnd], "INNER") || isWord(v[condEnd], "LEFT") ||
                           isWord(v[condEnd], "RIGHT") || isWord(v[condEnd], "JOIN")))
            break;
    }
    // Without a WHERE this is v.size(), which also serves as the end of the assignments.
    const size_t where = findWord(v, set + 1, v.size(), "WHERE");
    // Assignments: a qualified target loses its table (its qualifier kept
    // apart to know which side is written).
    struct Assign {
        std::string qualifier, column, value;
    };
    std::vector<Assign> targets;
    int depth = 0;
    size_t start = set + 1;
    for (size_t i = set + 1; i <= where; ++i) {
        if (i < where && isPunct(v[i], "(")) ++depth;
        if (i < where && isPunct(v[i], ")")) --depth;
        if (i == where || (depth == 0 && isPunct(v[i], ","))) {
            // The first "=" splits target from value, so a comparison inside the value stays part
            // of it.
            size_t eq = start;
            while (eq < i && !isPunct(v[eq], "=")) ++eq;
            size_t lhs = start;
            std::string qualifier;
            for (size_t k = start; k < eq; ++k)
                if (isPunct(v[k], ".")) {
                    // The last point wins: for s.t.x the column is x and the qualifier T. A target
                    // without a point keeps an empty qualifier.
                    lhs = k + 1;
                    const size_t q = prev(v, k);
                    qualifier = q == std::string::npos || q < start ? std::string() : upper(v[q].s);
                }
            targets.push_back({qualifier, emit(v, lhs, eq), emit(v, eq + 1, i)});
            start = i + 1;
        }
    }
    std::string assigns;
    for (const Assign& a : targets) assigns += (assigns.empty() ? "" : ", ") + a.column + " = " + a.value;
    const std::string cond = emit(v, on + 1, condEnd);
    // The parentheses keep an OR in the filter from escaping the AND that ties it to the join
    // condition.
    const std::string filter = where < v.size() ? " AND (" + emit(v, where + 1, v.size()) + ")" : "";

    // One outer join whose targets all lie on its outer side: that side is
    // written, as the desktop engine does. Its matching rows are updated;
    // each row of the other side without a match adds a row. Both
    // statements run as one (ConnImpl::run), on the same parameters.
    const bool left = isWord(v[join], "LEFT"), right = isWord(v[join], "RIGHT");
    if (condEnd >= set && (left || right)) {
        // The outer side is the one that may lack a match: the second table for LEFT, the first
        // for RIGHT. The other side is kept whole.
        const size_t outerFrom = left ? j + 1 : first, outerTo = left ? on : join;
        const size_t keptFrom = left ? first : j + 1, keptTo = left ? join : on;
        const std::string outerName = refName(v, outerFrom, outerTo);
        bool outer = !targets.empty();
        // One target on the kept side, or one with no qualifier, is enough to fall through to the
        // single UPDATE below.
        for (const Assign& a : targets) outer = outer && a.qualifier == outerName;
        if (outer) {
            const std::string outerRef = emit(v, outerFrom, outerTo), kept = emit(v, keptFrom, keptTo);
            std::string columns, values;
            for (const Assign& a : targets) {
                columns += (columns.empty() ? "" : ", ") + a.column;
                values += (values.empty() ? "" : ", ") + a.value;
            }
            // UPDATE a LEFT JOIN b ON a.id = b.id SET b.x = a.y gives UPDATE b SET x = a.y FROM a
            // WHERE (a.id = b.id), then an INSERT INTO b (x) from the rows of a where b.rowid is
            // null. The update must come first: rows inserted before it could meet the condition
            // and be updated as well.
            Statement update{Statement::Plain,
                             "UPDATE " + outerRef + " SET " + assigns + " FROM " + kept + " WHERE (" + cond + ")" + filter,
                             {}, {}};
            // The outer side's columns read as Null in the added rows.
            Statement insert{Statement::Plain,
                             "INSERT INTO " + emit(v, outerFrom, tableEnd(v, outerFrom, outerTo)) + " (" + columns +
                                 ") SELECT " + values + " FROM " + kept + " LEFT JOIN " + outerRef + " ON " + cond +
                                 " WHERE " + emit(v, prev(v, outerTo), outerTo) + ".rowid IS NULL" + filter,
                             {}, {}};
            // Both texts contain the values, the condition and the filter, so neither can make do
            // with a share of the parameters.
            update.allParameters = insert.allParameters = true;
            return {update, insert};
        }
    }
    // UPDATE a INNER JOIN b ON a.id = b.id SET a.x = b.y becomes UPDATE a SET x = b.y FROM b WHERE
    // (a.id = b.id). The first table is the one written; its join condition moves to WHERE, and
    // further joins follow the second table in FROM.
    std::string sql = "UPDATE " + emit(v, first, join) + " SET " + assigns + " FROM " + emit(v, j + 1, on) + " " +
                      emit(v, condEnd, set) + " WHERE (" + cond + ")" + filter;
    return plain(sql);
}

std::vector<Statement> selectInto(const std::vector<Tok>& v, size_t into, const AttachFn& attach)
{
    const size_t target = next(v, into + 1);
    if (target >= v.size()) syntax("SELECT ... INTO");
    size_t after = target + 1;
    std::string name = emit(v, target, after);
    // "INTO t IN 'file'" or "INTO [file].t".
    size_t k = next(v, after);
    if (k < v.size() && isPunct(v[k], ".")) {
        const size_t t2 = next(v, k + 1);
        // A [file] in front of the point has already been attached and replaced by
        // rewriteTokens(), so the pieces are simply joined.
        name = emit(v, target, t2 + 1);
        after = t2 + 1;
        k = next(v, after);
    }
    if (k < v.size() && isWord(v[k], "IN")) {
        const size_t file = next(v, k + 1);
        if (file >= v.size() || v[file].t != T::String || !attach) syntax("INTO ... IN");
        // Here the file is a string, which rewriteTokens() does not touch, so it is attached at
        // this point.
        name = quoteName(attach(v[file].s)) + "." + name;
        after = file + 1;
    }
    Statement s;
    s.kind = Statement::SelectInto;
    // The INTO clause is cut out: SELECT a INTO t FROM u leaves SELECT a FROM u, with t in target.
    // That target is SQL text, already quoted where needed, and must not be quoted again, unlike
    // the bare name translate() stores for a query.
    s.sql = emit(v, 0, into) + " " + emit(v, after, v.size());
    s.target = name;
    return {s};
}

std::string unquoted(const Tok& t) { return t.t == T::Word ? t.s : t.s; }

}  // namespace

std::string quoteName(std::string_view name)
{
    // A quote inside the name is doubled: a"b becomes "a""b".
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::vector<Statement> translate(std::string_view sql, const AttachFn& attach)
{
    std::vector<Tok> v = tokenize(sql);
    while (!v.empty() && (v.back().t == T::Space || isPunct(v.back(), ";"))) v.pop_back();
    // Has to come before the builders, whose depth counts and searches for ")" assume matched
    // parentheses.
    checkBalance(v);
    for (const Tok& t : v)
        if (isPunct(t, ";")) unsupported("plusieurs instructions");
    const size_t first = next(v, 0);
    // Reached also by text made up of nothing but comments, blanks or semicolons.
    if (first >= v.size()) syntax("instruction vide");

    // Stored queries keep their text before anything is rewritten.
    if (isWord(v[first], "CREATE") || isWord(v[first], "DROP")) {
        const size_t what = next(v, first + 1);
        if (what < v.size() && (isWord(v[what], "VIEW") || isWord(v[what], "PROCEDURE") || isWord(v[what], "PROC"))) {
            const size_t nameTok = next(v, what + 1);
            if (nameTok >= v.size()) syntax("nom de requête manquant");
            Statement s;
            s.target = unquoted(v[nameTok]);
            if (isWord(v[first], "DROP")) {
                s.kind = Statement::DropQuery;
                // Views and procedures are both stored as views, so one form of DROP serves for
                // the two.
                s.sql = "DROP VIEW IF EXISTS " + quoteName(s.target);
                return {s};
            }
            // Searching at depth 0 passes over a parenthesised list between the name and AS.
            const size_t as = findWord(v, nameTok + 1, v.size(), "AS");
            if (as >= v.size()) syntax("CREATE VIEW sans AS");
            // A copy holding just the query, so that the passes leave the header and the query's
            // name alone.
            std::vector<Tok> body(v.begin() + static_cast<long>(as) + 1, v.end());
            rewriteTokens(body, attach);
            rewriteTop(body);
            s.kind = Statement::CreateQuery;
            s.sql = "CREATE VIEW " + quoteName(s.target) + " AS " + emit(body, 0, body.size());
            s.original = std::string(sql);
            return {s};
        }
    }

    rewriteTokens(v, attach);
    rewriteTop(v);
    // Taken after rewriteTop(), whose insertions may move the list in memory and leave an earlier
    // reference dangling. The index first stays right because insertions fall behind it.
    const Tok& head = v[first];
    if (isWord(head, "SELECT")) {
        const size_t from = findWord(v, first, v.size(), "FROM");
        // INTO is looked for before FROM, or up to the end when there is no FROM.
        const size_t into = findWord(v, first, from, "INTO");
        if (into < from) return selectInto(v, into, attach);
        return plain(emit(v, 0, v.size()));
    }
    if (isWord(head, "DELETE")) {
        const size_t from = findWord(v, first, v.size(), "FROM");
        if (from >= v.size()) syntax("DELETE sans FROM");
        // Drops whatever stands between the two words, so DELETE * FROM t and DELETE t.* FROM t
        // both become DELETE FROM t.
        return plain("DELETE " + emit(v, from, v.size()));
    }
    if (isWord(head, "UPDATE")) {
        const size_t set = findWord(v, first, v.size(), "SET");
        if (set >= v.size()) syntax("UPDATE sans SET");
        // Looks between UPDATE and SET at depth 0, so a join in a subquery of the assignments or
        // the filter does not lead to updateJoin().
        if (findWord(v, first, set, "JOIN") < set) return updateJoin(v, first, set);
        return plain(emit(v, 0, v.size()));
    }
    if (isWord(head, "ALTER")) {
        const size_t table = next(v, first + 1);
        if (table < v.size() && isWord(v[table], "TABLE")) return alterTable(v, table);
    }
    if (isWord(head, "CREATE")) {
        const size_t table = next(v, first + 1);
        if (table < v.size() && isWord(v[table], "TABLE")) return createTable(v, table);
    }
    if (isWord(head, "DROP")) {
        const size_t what = next(v, first + 1);
        if (what < v.size() && isWord(v[what], "INDEX")) {
            const size_t on = findWord(v, what + 1, v.size(), "ON");
            // DROP INDEX i ON t becomes DROP INDEX i. Without ON the index found is the end of the
            // list, and the statement stays whole.
            return plain(emit(v, 0, on));
        }
    }
    return plain(emit(v, 0, v.size()));
}

ColumnType columnType(std::string_view declared)
{
    const std::string u = upper(declared);
    // The type is judged by its first word, so what columnDef() adds is ignored: "TEXT(40) COLLATE
    // TAVIK" is read as TEXT with size 40, and "INTEGER PRIMARY KEY AUTOINCREMENT" as INTEGER.
    std::string word;
    size_t i = 0;
    while (i < u.size() && u[i] == ' ') ++i;
    while (i < u.size() && (std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '_')) word += u[i++];
    // DECIMAL(10,2) gives 10 and 2. With no parenthesis n1 stays -1, and strtol gives 0 when no
    // number follows; both fail the n1 > 0 tests below, so the defaults of 255 for text and 18 for
    // decimals apply.
    long n1 = -1, n2 = 0;
    const size_t p = u.find('(');
    if (p != std::string::npos) {
        const char* s = u.c_str() + p + 1;
        n1 = std::strtol(s, nullptr, 10);
        const size_t c = u.find(',', p);
        if (c != std::string::npos) n2 = std::strtol(u.c_str() + c + 1, nullptr, 10);
    }
    // Compares whole words, so LONG does not match LONGTEXT and the order of the tests below has
    // no effect.
    auto in = [&word](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (word == n) return true;
        return false;
    };
    if (word.empty()) return {adEmpty, 0, 255, 0};
    if (in({"TEXT", "VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "STRING", "ALPHANUMERIC", "CHARACTER"}))
        return {adVarWChar, n1 > 0 ? n1 : 255, 255, 255};
    if (in({"LONGTEXT", "MEMO", "NOTE", "NTEXT", "HYPERLINK", "LONGCHAR", "CLOB"}))
        return {adLongVarWChar, 536870910, 255, 255};
    if (in({"LONG", "INTEGER", "INT", "INTEGER4", "COUNTER", "AUTOINCREMENT", "MEDIUMINT"}))
        return {adInteger, 4, 10, 255};
    if (in({"SHORT", "SMALLINT", "INTEGER2"})) return {adSmallInt, 2, 5, 255};
    if (in({"BYTE", "TINYINT", "INTEGER1"})) return {adUnsignedTinyInt, 1, 3, 255};
    if (in({"DOUBLE", "FLOAT", "FLOAT8", "NUMBER", "IEEEDOUBLE"})) return {adDouble, 8, 15, 255};
    if (in({"SINGLE", "REAL", "FLOAT4", "IEEESINGLE"})) return {adSingle, 4, 7, 255};
    if (in({"CURRENCY", "MONEY"})) return {adCurrency, 8, 19, 255};
    if (in({"BIT", "YESNO", "LOGICAL", "LOGICAL1", "BOOLEAN"})) return {adBoolean, 2, 255, 255};
    if (in({"DATETIME", "DATE", "TIME", "TIMESTAMP"})) return {adDate, 8, 255, 255};
    if (in({"DECIMAL", "NUMERIC", "DEC"}))
        return {adNumeric, 19, static_cast<int>(n1 > 0 ? n1 : 18), static_cast<int>(n2)};
    if (in({"BIGINT"})) return {adBigInt, 8, 19, 255};
    if (in({"GUID", "UNIQUEIDENTIFIER"})) return {adGUID, 16, 255, 255};
    if (in({"BINARY", "VARBINARY", "LONGBINARY", "OLEOBJECT", "IMAGE", "BLOB", "GENERAL"}))
        return {adLongVarBinary, 1073741823, 255, 255};
    // A type name not listed above is treated as text of 255 characters.
    return {adVarWChar, 255, 255, 255};
}

bool isTextType(std::string_view declared)
{
    // As a result of that fallback, an unknown type counts as text, while an empty one, being
    // adEmpty, does not.
    const DataType t = columnType(declared).type;
    return t == adVarWChar || t == adLongVarWChar;
}

}  // namespace db::dialect
