// The engine side: statements, the error texts, and the collation and
// functions that the dialect's translation calls.
#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/db/Internal.h"
#include "platform/sys/encoding.h"

namespace db {

namespace {

bool isAscii(const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

std::string fromEngine(const unsigned char* s, int n)
{
    const char* c = reinterpret_cast<const char*>(s);
    if (!c) return {};
    if (isAscii(c, static_cast<size_t>(n))) return std::string(c, static_cast<size_t>(n));
    return sys::fromUtf8(std::string_view(c, static_cast<size_t>(n)));
}

std::string toEngine(std::string_view s)
{
    return isAscii(s.data(), s.size()) ? std::string(s) : sys::toUtf8(s);
}

// Upper case of an ASCII byte; the rest by the Windows-1252 tables.
int compareTavik(void*, int na, const void* a, int nb, const void* b)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    const int n = na < nb ? na : nb;
    // Eight bytes at a time past the same ASCII bytes; the first that differ
    // or are not ASCII are then compared one by one.
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t p, q;
            std::memcpy(&p, x + i, 8);
            std::memcpy(&q, y + i, 8);
            const std::uint64_t stop = (p ^ q) | ((p | q) & 0x8080808080808080ull);
            if (stop) {
                i += std::countr_zero(stop) / 8;
                break;
            }
        }
    }
    for (; i < n; ++i) {
        if (x[i] >= 0x80 || y[i] >= 0x80) {
            const std::string p = sys::fromUtf8(std::string_view(reinterpret_cast<const char*>(x) + i, na - i));
            const std::string q = sys::fromUtf8(std::string_view(reinterpret_cast<const char*>(y) + i, nb - i));
            return sys::compareNoCase(p, q);
        }
        int cx = x[i], cy = y[i];
        if (cx >= 'a' && cx <= 'z') cx -= 32;
        if (cy >= 'a' && cy <= 'z') cy -= 32;
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

std::string textArg(sqlite3_value* v)
{
    return fromEngine(sqlite3_value_text(v), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, std::string_view cp1252)
{
    const std::string u = toEngine(cp1252);
    sqlite3_result_text(ctx, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void like(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    (void)argc;
    sqlite3_result_int(ctx, likeMatch(textArg(argv[1]), textArg(argv[0])));
}

void isNull(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? -1 : 0);
}

void isNumeric(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double d = 0;
    bool oui = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: oui = true; break;
    case SQLITE_TEXT: oui = parseNumber(textArg(argv[0]), d); break;
    default: break;
    }
    sqlite3_result_int(ctx, oui ? -1 : 0);
}

// Val: the leading number of a text, blanks inside skipped; 0 when none.
double valOf(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_value_double(v);
    std::string s;
    for (char c : textArg(v))
        if (c != ' ' && c != '\t') s += c;
    size_t n = 0;
    if (n < s.size() && (s[n] == '-' || s[n] == '+')) ++n;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    if (n < s.size() && s[n] == '.') {
        ++n;
        while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) ++n;
    }
    double d = 0;
    Value text(s.substr(0, n));
    if (!toDouble(text, d)) d = 0;
    return d;
}

void val(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    sqlite3_result_double(ctx, valOf(argv[0]));
}

// CInt, CLng: to the nearest whole number, a half to the even one.
void toWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    double d = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (!parseNumber(textArg(argv[0]), d)) {
            sqlite3_result_error(ctx, "Type incompatible", -1);
            return;
        }
    } else {
        d = sqlite3_value_double(argv[0]);
    }
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::nearbyint(d)));
}

void toDoubleFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    double d = sqlite3_value_double(argv[0]);
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && !parseNumber(textArg(argv[0]), d)) {
        sqlite3_result_error(ctx, "Type incompatible", -1);
        return;
    }
    sqlite3_result_double(ctx, d);
}

void toText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::string s;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: db::toText(Value(static_cast<long long>(sqlite3_value_int64(argv[0]))), adInteger, s); break;
    case SQLITE_FLOAT: db::toText(Value(sqlite3_value_double(argv[0])), adDouble, s); break;
    default: s = textArg(argv[0]);
    }
    resultText(ctx, s);
}

double nowDayNumber()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return toDayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

void now(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, nowDayNumber()); }
void today(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, std::floor(nowDayNumber())); }

void leftRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const bool right = sqlite3_user_data(ctx) != nullptr;
    const std::string s = textArg(argv[0]);
    const long long n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_error(ctx, "Argument incorrect", -1);
        return;
    }
    const size_t k = static_cast<size_t>(n) < s.size() ? static_cast<size_t>(n) : s.size();
    resultText(ctx, right ? s.substr(s.size() - k) : s.substr(0, k));
}

void changeCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const bool up = sqlite3_user_data(ctx) != nullptr;
    std::string s = textArg(argv[0]);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(up ? sys::upperCp1252(u) : sys::lowerCp1252(u));
    }
    resultText(ctx, s);
}

void intPart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    sqlite3_result_double(ctx, std::floor(valOf(argv[0])));
}

}  // namespace

std::string upperName(std::string_view s)
{
    std::string u(s);
    for (char& c : u) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return u;
}

void registerFunctions(sqlite3* db)
{
    sqlite3_create_collation(db, "TAVIK", SQLITE_UTF8, nullptr, compareTavik);
    constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    static int yes = 1;
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        void* data;
        int flags;
    };
    const Fn fns[] = {
        {"like", 2, like, nullptr, kPure},
        {"like", 3, like, nullptr, kPure},
        {"tavik_isnull", 1, isNull, nullptr, kPure},
        {"tavik_val", 1, val, nullptr, kPure},
        {"tavik_cint", 1, toWhole, nullptr, kPure},
        {"tavik_clng", 1, toWhole, nullptr, kPure},
        {"tavik_cdbl", 1, toDoubleFn, nullptr, kPure},
        {"tavik_cstr", 1, toText, nullptr, kPure},
        {"tavik_now", 0, now, nullptr, SQLITE_UTF8},
        {"tavik_date", 0, today, nullptr, SQLITE_UTF8},
        {"tavik_left", 2, leftRight, nullptr, kPure},
        {"tavik_right", 2, leftRight, &yes, kPure},
        {"tavik_ucase", 1, changeCase, &yes, kPure},
        {"tavik_lcase", 1, changeCase, nullptr, kPure},
        {"tavik_int", 1, intPart, nullptr, kPure},
        {"tavik_isnumeric", 1, isNumeric, nullptr, kPure},
    };
    for (const Fn& f : fns) sqlite3_create_function(db, f.name, f.args, f.flags, f.data, f.fn, nullptr, nullptr);
}

void engineError(sqlite3* db, int rc, const std::string& what)
{
    const std::string msg = db ? sys::fromUtf8(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc));
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw Error(kErrFail, "Base de données verrouillée par un autre utilisateur : " + what + " (" + msg + ")");
    case SQLITE_READONLY:
        throw Error(kErrReadOnly, "Impossible de mettre à jour. Base de données ou objet en lecture seule. (" +
                                      msg + ")");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw Error(kErrFail, "Format de base de données non reconnu : " + what + " (" + msg + ")");
    case SQLITE_CANTOPEN:
        throw Error(kErrFail, "Fichier introuvable ou illisible : " + what);
    case SQLITE_AUTH:
        throw Error(kErrFeatureNotAvailable,
                    "Opération refusée sur un classeur : ses lignes ne se suppriment pas et ses feuilles ne se "
                    "suppriment ni ne se modifient (DELETE, DROP, ALTER) : " + what);
    case SQLITE_CONSTRAINT:
        throw Error(kErrFail, "Les modifications n'ont pas été effectuées : " + msg);
    case SQLITE_ERROR:
        throw Error(kErrSyntax, "Erreur dans l'instruction SQL : " + msg);
    default:
        throw Error(kErrFail, what + " : " + msg);
    }
}

bool changesSchema(std::string_view sql)
{
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        if (sql.substr(i, 2) == "--") {
            i = sql.find('\n', i);
            if (i == std::string_view::npos) return false;
        } else if (sql.substr(i, 2) == "/*") {
            i = sql.find("*/", i + 2);
            if (i == std::string_view::npos) return false;
            i += 2;
        } else {
            break;
        }
    }
    size_t j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    const std::string_view word = sql.substr(i, j - i);
    static constexpr std::string_view kWords[] = {"ALTER",  "ANALYZE", "ATTACH",  "CREATE",   "DETACH",
                                                  "DROP",   "PRAGMA",  "REINDEX", "ROLLBACK", "VACUUM"};
    for (const std::string_view w : kWords) {
        if (word.size() != w.size()) continue;
        bool same = true;
        for (size_t k = 0; k < w.size() && same; ++k)
            same = (word[k] & ~0x20) == w[k];  // letters only: case folded by one bit
        if (same) return true;
    }
    return false;
}

sqlite3_stmt* StmtCache::take(const std::string& sql, std::string& key)
{
    for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].sql.size() != sql.size() || kept_[i].sql != sql) continue;
        sqlite3_stmt* s = kept_[i].s;
        key = std::move(kept_[i].sql);
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
        return s;
    }
    return nullptr;
}

void StmtCache::give(sqlite3_stmt* s, std::string sql, std::uint64_t generation)
{
    if (generation != generation_) {
        sqlite3_finalize(s);
        return;
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (kept_.size() >= kCapacity) {
        sqlite3_finalize(kept_.front().s);
        kept_.erase(kept_.begin());
    }
    kept_.push_back({std::move(sql), s});
}

void StmtCache::clear()
{
    for (Kept& k : kept_) sqlite3_finalize(k.s);
    kept_.clear();
    ++generation_;
}

Stmt::Stmt(sqlite3* db, const std::string& sqlCp1252) : db_(db) { prepare(sqlCp1252); }

Stmt::Stmt(ConnImpl& conn, const std::string& sqlCp1252)
    : db_(conn.handle()), cache_(conn.cache), generation_(cache_->generation()), schema_(changesSchema(sqlCp1252))
{
    const bool kept = !schema_ && sqlCp1252.size() <= StmtCache::kKeptText;
    if (kept) s_ = cache_->take(sqlCp1252, key_);
    if (!s_) prepare(sqlCp1252);
    if (kept && key_.empty()) key_ = sqlCp1252;
}

void Stmt::prepare(const std::string& sqlCp1252)
{
    const std::string sql = toEngine(sqlCp1252);
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s_, nullptr);
    if (rc != SQLITE_OK) engineError(db_, rc, sqlCp1252);
}

Stmt::~Stmt()
{
    if (s_ && cache_ && !key_.empty()) cache_->give(s_, std::move(key_), generation_);
    else sqlite3_finalize(s_);
}

void Stmt::bind(const std::vector<Value>& values)
{
    const int n = sqlite3_bind_parameter_count(s_);
    if (static_cast<size_t>(n) != values.size())
        throw Error(kErrInvalidArgument, "Nombre de paramètres incorrect : " + std::to_string(values.size()) +
                                             " donnés, " + std::to_string(n) + " attendus.");
    for (int i = 0; i < n; ++i) bindOne(i + 1, values[static_cast<size_t>(i)]);
}

void Stmt::bindOne(int index, const Value& v)
{
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case Value::Kind::Integer: rc = sqlite3_bind_int64(s_, index, v.integer()); break;
    case Value::Kind::Double: rc = sqlite3_bind_double(s_, index, v.real()); break;
    case Value::Kind::Text: {
        const std::string& t = v.text();
        if (isAscii(t.data(), t.size())) {
            rc = sqlite3_bind_text(s_, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else {
            const std::string u = sys::toUtf8(t);
            rc = sqlite3_bind_text(s_, index, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        break;
    }
    case Value::Kind::Binary:
        rc = sqlite3_bind_blob(s_, index, v.text().data(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
        break;
    default: rc = sqlite3_bind_null(s_, index);
    }
    if (rc != SQLITE_OK) engineError(db_, rc, "paramètre");
}

bool Stmt::step()
{
    // A statement prepared again as it runs saw the schema changed, maybe by
    // another connection: what was kept describes the schema of before.
    const int prepared = cache_ ? sqlite3_stmt_status(s_, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
    const int rc = sqlite3_step(s_);
    if (cache_ && (schema_ || sqlite3_stmt_status(s_, SQLITE_STMTSTATUS_REPREPARE, 0) != prepared)) cache_->clear();
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    engineError(db_, rc, sqlite3_sql(s_) ? sys::fromUtf8(sqlite3_sql(s_)) : std::string());
}

int Stmt::columns() const { return sqlite3_column_count(s_); }

void Stmt::reset() { sqlite3_reset(s_); }

Value Stmt::column(int i) const
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(s_, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(s_, i));
    case SQLITE_TEXT: return Value(fromEngine(sqlite3_column_text(s_, i), sqlite3_column_bytes(s_, i)));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
        return Value::binary(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s_, i))));
    }
    default: return Value::null();
    }
}

}  // namespace db
