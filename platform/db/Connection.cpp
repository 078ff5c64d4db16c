#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/db/Internal.h"
#include "platform/db/Recordset.h"
#include "platform/db/workbook/Book.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace db {

namespace {

constexpr int kBusyMs = 1000;  // a locked file is waited for this long
constexpr const char* kCatalogue = "tavik_queries";

std::string trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// key (upper case, blanks out) -> value.
std::map<std::string, std::string> parseItems(std::string_view text)
{
    std::map<std::string, std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        const size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key;
        for (char c : text.substr(i, eq - i))
            if (c != ' ' && c != '\t') key += c;
        key = upperName(key);
        size_t used = 0;
        const std::string value = readConnectionValue(text.substr(eq + 1), &used);
        i = eq + 1 + used;
        if (!key.empty()) items[key] = value;
    }
    return items;
}

// The connection string as kept once opened: without its password items,
// as the platform keeps it unless asked to persist them; this layer ignores
// them, and a kept copy would outlive the caller's wiped one.
std::string withoutSecrets(std::string_view text)
{
    std::string kept;
    size_t i = 0;
    while (i < text.size()) {
        const size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) {
            kept += text.substr(i);
            break;
        }
        std::string key;
        for (char c : text.substr(i, eq - i))
            if (c != ' ' && c != '\t') key += c;
        key = upperName(key);
        size_t used = 0;
        std::string value = readConnectionValue(text.substr(eq + 1), &used);
        for (char& c : value) c = 0;
        if (key != "PASSWORD" && key != "PWD" && key != "JETOLEDB:DATABASEPASSWORD")
            kept += text.substr(i, eq + 1 + used - i);
        i = eq + 1 + used;
    }
    return kept;
}

void wipe(std::string& s)
{
    volatile char* p = s.data();
    for (size_t k = 0; k < s.size(); ++k) p[k] = 0;
    s.clear();
}

// The words of a list ("Read|Write", "Excel 8.0;HDR=NO"), upper case,
// blanks taken out.
std::vector<std::string> listWords(std::string_view text, char separator)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i <= text.size()) {
        const size_t end = std::min(text.find(separator, i), text.size());
        std::string word;
        for (char c : text.substr(i, end - i))
            if (c != ' ') word += c;
        words.push_back(upperName(word));
        i = end + 1;
    }
    return words;
}

int parseMode(const std::string& text)
{
    if (text.empty()) return adModeUnknown;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) return std::atoi(text.c_str());
    int mode = 0;
    for (const std::string& item : listWords(text, '|')) {
        if (item == "READ" || item == "READONLY") mode |= adModeRead;
        else if (item == "WRITE") mode |= adModeWrite;
        else if (item == "READWRITE") mode |= adModeReadWrite;
        else if (item == "SHAREDENYNONE") mode |= adModeShareDenyNone;
        else if (item == "SHAREDENYWRITE") mode |= adModeShareDenyWrite;
        else if (item == "SHAREDENYREAD") mode |= adModeShareDenyRead;
        else if (item == "SHAREEXCLUSIVE") mode |= adModeShareExclusive;
    }
    return mode;
}

// The connection string inside a data link file: its last line that is
// neither a section nor a comment.
std::string readUdl(const std::string& path)
{
    std::string bytes;
    if (!sys::readFile(path, bytes)) throw Error(kErrFail, "Fichier de liaison de données introuvable : '" + path + "'");
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string w;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            w += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        text = sys::fromUtf16(w);
    } else {
        text = bytes;
    }
    std::string found;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(std::string_view(text).substr(i, end - i));
        if (!line.empty() && line[0] != '[' && line[0] != ';') found = line;
        i = end + 1;
    }
    return found;
}

void refuseForeign(const std::string& path)
{
    char head[20] = {};
    if (std::FILE* f = sys::openFile(path, "rb")) {
        const size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n == sizeof head && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                                 std::memcmp(head + 4, "Standard ACE DB", 15) == 0))
            throw Error(kErrFail, "'" + path + "' est une base Microsoft Access : importez-la d'abord en base SQLite "
                                  "(mdb-schema et mdb-export de mdbtools vers sqlite3, voir le README, "
                                  "« Bases Access »).");
    }
}

void exec(ConnImpl& conn, const std::string& sql)
{
    Stmt s(conn, sql);
    while (s.step()) {
    }
}

}  // namespace

ConnImpl::~ConnImpl()
{
    try {
        close();
    } catch (const Error& e) {
        // Nobody is left to tell but the user.
        std::fputs((sys::toUtf8(e.description()) + "\n").c_str(), stderr);
    }
    book.reset();
    db = nullptr;
}

void ConnImpl::close()
{
    cache->clear();
    translations.clear();
    keys.clear();
    descriptions.clear();
    if (book) {
        // The last connection to a workbook writes it; a failed write keeps
        // this one open, its changes with it.
        if (book.use_count() == 1) book->flush();
        book.reset();
        db = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    dataSource.clear();
    attached.clear();
    transactions = 0;
}

sqlite3* ConnImpl::handle() const
{
    if (!db) throw Error(kErrObjectClosed, "Opération non autorisée si l'objet est fermé.");
    return db;
}

ConnImpl::Translation ConnImpl::translate(std::string_view sql)
{
    if (book) {
        auto statements = dialect::translate(sql);
        for (auto& st : statements) st.sql = book->resolveStatement(st.sql);
        return std::make_shared<const std::vector<dialect::Statement>>(std::move(statements));
    }
    // The same text again (packs of rows, a lookup in a loop) is translated
    // once; one naming another database is not kept, since what it names
    // may be detached since.
    for (size_t i = translations.size(); i-- > 0;)
        if (translations[i].first == sql) return translations[i].second;
    bool attaches = false;
    auto statements = dialect::translate(sql, [this, &attaches](const std::string& path) {
        attaches = true;
        const std::string key = upperName(sys::fullPath(path));
        auto it = attached.find(key);
        if (it != attached.end()) return it->second;
        const std::string host = sys::hostPath(path);
        if (host.empty() || !sys::fileExists(path)) throw Error(kErrFail, "Fichier introuvable : '" + path + "'");
        refuseForeign(path);
        if (xl::Book::isWorkbook(path))
            throw Error(kErrFail, "'" + path + "' est un classeur : il s'ouvre par sa propre connexion, pas comme base jointe.");
        const std::string schema = "tavik_db" + std::to_string(attached.size() + 1);
        Stmt s(*this, "ATTACH DATABASE ? AS " + schema);
        s.bind({Value(sys::fromUtf8(host))});
        s.step();
        attached[key] = schema;
        return schema;
    });
    auto kept = std::make_shared<const std::vector<dialect::Statement>>(std::move(statements));
    if (!attaches && sql.size() <= StmtCache::kKeptText) {
        if (translations.size() >= kTranslationsKept) translations.erase(translations.begin());
        translations.emplace_back(std::string(sql), kept);
    }
    return kept;
}

const std::vector<std::string>& ConnImpl::keyColumns(const std::string& schema, const std::string& table)
{
    const std::string name = schema + '.' + table;
    auto it = keys.find(name);
    if (it != keys.end() && it->second.generation == cache->generation()) {
        bool still = true;
        for (const std::string& c : it->second.columns) {
            int key = 0;
            if (sqlite3_table_column_metadata(handle(), schema.c_str(), table.c_str(), sys::toUtf8(c).c_str(), nullptr,
                                              nullptr, nullptr, &key, nullptr) != SQLITE_OK ||
                !key)
                still = false;
        }
        if (still) return it->second.columns;
    }
    Keys k;
    k.generation = cache->generation();
    {
        Stmt s(*this, "SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0");
        s.bind({Value(sys::fromUtf8(table)), Value(sys::fromUtf8(schema))});
        while (s.step()) k.columns.push_back(s.column(0).text());
    }
    Keys& kept = keys[name];
    kept = std::move(k);
    return kept.columns;
}

const ConnImpl::Description* ConnImpl::description(const std::string& sql) const
{
    for (const auto& d : descriptions)
        if (d.first == sql) return d.second->generation == cache->generation() ? d.second.get() : nullptr;
    return nullptr;
}

void ConnImpl::keepDescription(const std::string& sql, const RowSet& rows)
{
    if (sql.size() > StmtCache::kKeptText) return;
    auto d = std::make_unique<Description>();
    d->generation = cache->generation();
    d->fields = rows.fields;
    d->byName = rows.byName;
    d->baseTable = rows.baseTable;
    d->table = rows.table;
    d->schema = rows.schema;
    d->keyComplete = rows.keyComplete;
    for (auto& e : descriptions)
        if (e.first == sql) {
            e.second = std::move(d);
            return;
        }
    if (descriptions.size() >= kDescriptionsKept) descriptions.erase(descriptions.begin());
    descriptions.emplace_back(sql, std::move(d));
}

long ConnImpl::run(const std::vector<dialect::Statement>& statements, const std::vector<Value>& parameters,
                   std::unique_ptr<Stmt> first)
{
    sqlite3* h = handle();
    const bool atomic = statements.size() > 1 || statements.front().kind != dialect::Statement::Plain;
    if (atomic) exec(*this, "SAVEPOINT tavik_run");
    long changed = 0;
    try {
        for (const auto& st : statements) {
            const std::vector<Value> none;
            const std::vector<Value>& params = statements.size() == 1 || st.allParameters ? parameters : none;
            switch (st.kind) {
            case dialect::Statement::Plain: {
                const int before = sqlite3_total_changes(h);  // DDL leaves the last count as it was
                std::unique_ptr<Stmt> own = &st == &statements.front() && first ? std::move(first)
                                                                               : std::make_unique<Stmt>(*this, st.sql);
                Stmt& s = *own;
                s.bind(params);
                while (s.step()) {
                }
                // Rows of the statement itself, not those of triggers.
                if (sqlite3_total_changes(h) != before) changed += sqlite3_changes(h);
                break;
            }
            case dialect::Statement::SelectInto: {
                // The new table takes the declarations of the columns read;
                // a computed column takes the type of its first value.
                Stmt probe(*this, st.sql);
                probe.bind(params);
                const bool row = probe.step();
                std::string create = "CREATE TABLE " + st.target + " (";
                for (int i = 0; i < probe.columns(); ++i) {
                    const char* decl = sqlite3_column_decltype(probe.get(), i);
                    std::string type = decl ? decl : "";
                    if (type.empty()) {
                        const int t = row ? sqlite3_column_type(probe.get(), i) : SQLITE_TEXT;
                        type = t == SQLITE_INTEGER ? "LONG" : t == SQLITE_FLOAT ? "DOUBLE" : t == SQLITE_BLOB ? "LONGBINARY" : "TEXT(255)";
                    }
                    if (dialect::isTextType(type)) type += " COLLATE TAVIK";
                    create += (i ? ", " : "") + dialect::quoteName(sys::fromUtf8(sqlite3_column_name(probe.get(), i))) + " " + type;
                }
                exec(*this, create + ")");
                Stmt insert(*this, "INSERT INTO " + st.target + " " + st.sql);
                insert.bind(params);
                insert.step();
                changed += sqlite3_changes(h);
                break;
            }
            case dialect::Statement::CreateQuery: {
                exec(*this, std::string("CREATE TABLE IF NOT EXISTS ") + kCatalogue +
                            " (name TEXT(64) PRIMARY KEY COLLATE TAVIK, text LONGTEXT)");
                exec(*this, st.sql);
                Stmt s(*this, std::string("INSERT OR REPLACE INTO ") + kCatalogue + " (name, text) VALUES (?, ?)");
                s.bind({Value(st.target), Value(st.original)});
                s.step();
                break;
            }
            case dialect::Statement::CreateIndex:
            case dialect::Statement::DropIndex: {
                // The index of that table by the name its statement gave,
                // whether stored with the table's name or (by a database
                // of before) without it.
                std::string stored;
                {
                    Stmt s(h, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'");
                    while (stored.empty() && s.step()) {
                        const std::string table = s.column(1).text(), name = s.column(0).text();
                        if (sys::equalsNoCase(table, st.table) &&
                            sys::equalsNoCase(dialect::givenIndexName(table, name), st.target))
                            stored = name;
                    }
                }
                const std::string where = "l'index '" + st.target + "' de la table '" + st.table + "'";
                if (st.kind == dialect::Statement::CreateIndex) {
                    if (!stored.empty()) throw Error(kErrSyntax, "Erreur dans l'instruction SQL : " + where + " existe déjà.");
                    exec(*this, st.sql);
                } else {
                    if (stored.empty()) throw Error(kErrSyntax, "Erreur dans l'instruction SQL : " + where + " n'existe pas.");
                    exec(*this, "DROP INDEX " + dialect::quoteName(stored));
                }
                break;
            }
            case dialect::Statement::DropQuery: {
                exec(*this, st.sql);
                Stmt has(*this, "SELECT 1 FROM sqlite_master WHERE name = ?");
                has.bind({Value(kCatalogue)});
                if (has.step()) {
                    Stmt s(*this, std::string("DELETE FROM ") + kCatalogue + " WHERE name = ?");
                    s.bind({Value(st.target)});
                    s.step();
                }
                break;
            }
            }
        }
    } catch (...) {
        if (atomic) {
            sqlite3_exec(h, "ROLLBACK TO tavik_run", nullptr, nullptr, nullptr);
            sqlite3_exec(h, "RELEASE tavik_run", nullptr, nullptr, nullptr);
            cache->clear();  // what it undid may have changed the schema
        }
        throw;
    }
    if (atomic) exec(*this, "RELEASE tavik_run");
    if (book) {
        book->afterStatement();
        // It makes again, as sheets, the tables a statement created: what
        // was kept of them describes the tables of before.
        for (const auto& st : statements)
            if (st.kind != dialect::Statement::Plain || changesSchema(st.sql)) {
                cache->clear();
                break;
            }
    }
    return changed;
}

Connection::Connection() : impl_(std::make_shared<ConnImpl>()) {}
Connection::~Connection() = default;
Connection::Connection(const Connection&) = default;
Connection& Connection::operator=(const Connection&) = default;

void Connection::setConnectionString(std::string_view text)
{
    if (impl_->db) throw Error(kErrObjectOpen, "Opération non autorisée si l'objet est ouvert.");
    impl_->connectionString = std::string(text);
}

const std::string& Connection::connectionString() const { return impl_->connectionString; }
void Connection::setCursorLocation(CursorLocation location) { impl_->location = location; }
CursorLocation Connection::cursorLocation() const { return impl_->location; }

void Connection::setMode(int mode)
{
    if (impl_->db) throw Error(kErrObjectOpen, "Opération non autorisée si l'objet est ouvert.");
    impl_->mode = mode;
}

int Connection::mode() const { return impl_->mode; }
void Connection::setConnectionTimeout(int seconds) { impl_->timeout = seconds; }
int Connection::connectionTimeout() const { return impl_->timeout; }
int Connection::state() const { return impl_->db ? adStateOpen : adStateClosed; }
std::string Connection::dataSource() const { return impl_->dataSource; }

void Connection::open(std::string_view connectionString)
{
    ConnImpl& c = *impl_;
    if (c.db) throw Error(kErrObjectOpen, "Opération non autorisée si l'objet est ouvert.");
    {
        std::string kept = withoutSecrets(connectionString.empty() ? std::string_view(c.connectionString) : connectionString);
        wipe(c.connectionString);
        c.connectionString = std::move(kept);
    }
    auto items = parseItems(c.connectionString);
    if (items.count("FILENAME")) {
        const std::string path = items["FILENAME"];
        const std::string host = sys::hostPath(path);
        if (host.empty() || !sys::fileExists(path))
            throw Error(kErrFail, "Fichier de liaison de données introuvable : '" + path + "'");
        // The items written beside the file name stand over the file's own.
        auto outer = std::move(items);
        items = parseItems(readUdl(path));
        for (auto& [key, value] : outer)
            if (key != "FILENAME") items[key] = value;
    }
    const std::string path = items["DATASOURCE"];
    if (path.empty()) throw Error(kErrFail, "Aucune source de données dans la chaîne de connexion.");
    int mode = items.count("MODE") ? parseMode(items["MODE"]) : c.mode;
    if (mode == adModeUnknown) mode = adModeReadWrite | adModeShareDenyNone;
    if ((mode & adModeReadWrite) == 0) mode |= adModeReadWrite;  // sharing bits alone
    const std::string host = sys::hostPath(path);
    sys::FileInfo info;
    const bool exists = !host.empty() && sys::fileInfo(path, info) && !info.isDirectory;
    if (!host.empty() && !(exists && info.isDirectory) && xl::Book::isWorkbook(path)) {
        // Extended Properties="Excel 12.0 Xml;HDR=NO;ReadOnly=1;IMEX=1"
        xl::OpenOptions o;
        o.readOnly = (mode & adModeWrite) == 0;
        o.timeoutSeconds = c.timeout;
        for (const std::string& item : listWords(items["EXTENDEDPROPERTIES"], ';')) {
            if (item == "HDR=NO" || item == "HDR=FALSE" || item == "HDR=0") o.header = false;
            if (item == "READONLY=1" || item == "READONLY=TRUE" || item == "READONLY=YES") o.readOnly = true;
        }
        if (!exists && o.readOnly) throw Error(kErrFail, "Fichier introuvable : '" + path + "'");
        c.book = xl::Book::open(path, o);
        c.db = c.book->handle();
        c.readOnly = o.readOnly || c.book->readOnly();
        if (c.readOnly) mode &= ~adModeWrite;
        c.mode = mode;
        c.dataSource = sys::fullPath(path);
        return;
    }
    if (!exists) throw Error(kErrFail, "Fichier introuvable : '" + path + "'");
    refuseForeign(path);
    const bool readOnly = (mode & adModeWrite) == 0;
    sqlite3* h = nullptr;
    // A connection is used on one thread at a time: no lock around each
    // engine call (a client cursor makes two calls a field).
    const int rc = sqlite3_open_v2(host.c_str(), &h,
                                   (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        try {
            engineError(h, rc, path);
        } catch (...) {
            sqlite3_close_v2(h);
            throw;
        }
    }
    try {
        sqlite3_busy_timeout(h, kBusyMs);
        sqlite3_extended_result_codes(h, 0);
        registerFunctions(h);
        {
            Stmt check(h, "SELECT count(*) FROM sqlite_master");
            check.step();
        }
        if (!readOnly) {
            // A write-ahead log commits without waiting for the disk; the
            // file stays consistent through a crash, and only the last
            // commits before a power loss may be missing, as with the
            // desktop engine's lazy writes. Readers no longer block a
            // writer. A file another connection holds in a transaction
            // keeps its mode until a later open.
            sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(h, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
    } catch (const Error& e) {
        sqlite3_close_v2(h);
        if (e.code() == kErrSyntax) throw Error(kErrFail, "Format de base de données non reconnu : '" + path + "'");
        throw;
    }
    c.db = h;
    c.readOnly = readOnly;
    c.mode = mode;
    c.dataSource = sys::fullPath(path);
}

void Connection::close() { impl_->close(); }

Recordset Connection::execute(std::string_view sql, long* recordsAffected, int options,
                              const std::vector<Value>& parameters)
{
    Recordset rs;
    if (recordsAffected) *recordsAffected = 0;
    impl_->handle();
    const int kind = options & 0xFFFF & ~0x80;  // adExecuteNoRecords is a flag
    if (kind == adCmdTable || kind == adCmdTableDirect || kind == adCmdStoredProc) {
        rs.open(sql, *this, adOpenForwardOnly, adLockReadOnly, kind, parameters);
        if (recordsAffected) *recordsAffected = -1;
        return rs;
    }
    const auto translation = impl_->translate(sql);
    const std::vector<dialect::Statement>& statements = *translation;
    // The statement is prepared once: to see whether it gives rows, then to run.
    std::unique_ptr<Stmt> probe;
    if (statements.size() == 1 && statements[0].kind == dialect::Statement::Plain) {
        probe = std::make_unique<Stmt>(*impl_, statements[0].sql);
        if (sqlite3_column_count(probe->get()) > 0 && sqlite3_stmt_readonly(probe->get())) {
            rs.impl_->cursor = adOpenForwardOnly;
            rs.impl_->lock = adLockReadOnly;
            rs.impl_->source = std::string(sql);
            rs.impl_->location = impl_->location;
            openRows(*rs.impl_, impl_, statements[0].sql, parameters, impl_->location == adUseServer, std::move(probe));
            if (recordsAffected) *recordsAffected = -1;
            return rs;
        }
    }
    const long n = impl_->run(statements, parameters, std::move(probe));
    if (recordsAffected) *recordsAffected = n;
    return rs;
}

long Connection::beginTrans()
{
    exec(*impl_, "SAVEPOINT tavik_t" + std::to_string(impl_->transactions + 1));
    return ++impl_->transactions;
}

void Connection::commitTrans()
{
    impl_->handle();
    if (!impl_->transactions) throw Error(kErrFail, "Aucune transaction en cours.");
    exec(*impl_, "RELEASE tavik_t" + std::to_string(impl_->transactions));
    --impl_->transactions;
}

void Connection::rollbackTrans()
{
    impl_->handle();
    if (!impl_->transactions) throw Error(kErrFail, "Aucune transaction en cours.");
    const std::string name = "tavik_t" + std::to_string(impl_->transactions);
    exec(*impl_, "ROLLBACK TO " + name);
    exec(*impl_, "RELEASE " + name);
    --impl_->transactions;
}

std::string Connection::queryText(std::string_view name)
{
    Stmt has(*impl_, "SELECT 1 FROM sqlite_master WHERE name = ?");
    has.bind({Value(kCatalogue)});
    if (!has.step()) return {};
    Stmt s(*impl_, std::string("SELECT text FROM ") + kCatalogue + " WHERE name = ?");
    s.bind({Value(name)});
    return s.step() ? s.column(0).text() : std::string();
}

Recordset Connection::openSchema(SchemaKind kind)
{
    sqlite3* h = impl_->handle();
    auto field = [](const char* name, DataType type, long size) {
        FieldInfo f;
        f.name = name;
        f.type = type;
        f.size = size;
        f.attributes = adFldIsNullable | adFldMayBeNull;
        return f;
    };
    std::vector<FieldInfo> fields;
    std::vector<std::vector<Value>> rows;
    struct Table {
        std::string type, name;
    };
    std::vector<Table> tables;
    {
        Stmt s(h, "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view')");
        while (s.step()) {
            const std::string name = s.column(1).text();
            const bool system = name.starts_with("sqlite_") || name == kCatalogue;
            tables.push_back({system ? "SYSTEM TABLE" : s.column(0).text() == "view" ? "VIEW" : "TABLE", name});
        }
    }
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) {
        if (a.type != b.type) return a.type < b.type;
        return sys::compareNoCase(a.name, b.name) < 0;
    });
    if (kind == adSchemaTables) {
        fields = {field("TABLE_CATALOG", adVarWChar, 255), field("TABLE_SCHEMA", adVarWChar, 255),
                  field("TABLE_NAME", adVarWChar, 255), field("TABLE_TYPE", adVarWChar, 255),
                  field("DESCRIPTION", adVarWChar, 255)};
        for (const Table& t : tables)
            rows.push_back({Value::null(), Value::null(), Value(t.name), Value(t.type), Value::null()});
    } else if (kind == adSchemaColumns) {
        fields = {field("TABLE_NAME", adVarWChar, 255), field("COLUMN_NAME", adVarWChar, 255),
                  field("ORDINAL_POSITION", adInteger, 4), field("IS_NULLABLE", adBoolean, 2),
                  field("DATA_TYPE", adSmallInt, 2), field("CHARACTER_MAXIMUM_LENGTH", adInteger, 4)};
        for (const Table& t : tables) {
            if (t.type == "SYSTEM TABLE") continue;
            Stmt s(h, "SELECT name, type, \"notnull\" FROM pragma_table_info(?)");
            s.bind({Value(t.name)});
            long ordinal = 0;
            while (s.step()) {
                auto ct = dialect::columnType(s.column(1).text());
                if (impl_->book) {
                    DataType type = ct.type;
                    long size = ct.size;
                    if (impl_->book->columnType(sys::toUtf8(t.name), sys::toUtf8(s.column(0).text()), type, size))
                        ct.type = type, ct.size = size;
                }
                const bool text = ct.type == adVarWChar || ct.type == adLongVarWChar;
                rows.push_back({Value(t.name), s.column(0), Value(++ordinal), Value(s.column(2).integer() ? 0 : -1),
                                Value(text ? static_cast<int>(adWChar) : static_cast<int>(ct.type)),
                                text ? Value(ct.size) : Value::null()});
            }
        }
    } else {
        throw Error(kErrFeatureNotAvailable, "L'objet ou le fournisseur n'est pas capable d'effectuer l'opération demandée.");
    }
    Recordset rs;
    rs.impl_->cursor = adOpenStatic;
    rs.impl_->lock = adLockReadOnly;
    openMemory(*rs.impl_, impl_, std::move(fields), rows);
    return rs;
}

void createDatabase(std::string_view path)
{
    const std::string p(path);
    const std::string host = sys::hostPath(p);
    if (host.empty()) throw Error(kErrFail, "Chemin incorrect : '" + p + "'");
    if (sys::fileExists(p)) throw Error(kErrFail, "Le fichier existe déjà : '" + p + "'");
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(host.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h, "PRAGMA user_version = 0; VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close_v2(h);
    if (rc != SQLITE_OK) {
        sys::deleteFile(p);
        throw Error(kErrFail, "Impossible de créer le fichier : '" + p + "' (" + sqlite3_errstr(rc) + ")");
    }
}

void compactDatabase(std::string_view from, std::string_view to)
{
    const std::string target(to);
    if (sys::fileExists(target)) throw Error(kErrFail, "Le fichier existe déjà : '" + target + "'");
    const std::string host = sys::hostPath(target);
    if (host.empty()) throw Error(kErrFail, "Chemin incorrect : '" + target + "'");
    Connection c;
    c.setMode(adModeRead);
    c.open("Data Source=" + quoteConnectionValue(from));
    Stmt s(c.impl()->handle(), "VACUUM INTO ?");
    s.bind({Value(sys::fromUtf8(host))});
    try {
        s.step();
    } catch (...) {
        sys::deleteFile(target);
        throw;
    }
}

std::string readConnectionValue(std::string_view text, std::size_t* used)
{
    size_t j = 0;
    while (j < text.size() && text[j] == ' ') ++j;
    std::string value;
    const bool quoted = j < text.size() && (text[j] == '"' || text[j] == '\'');
    if (quoted) {
        // Up to the closing quote; a doubled quote is one of the value.
        const char q = text[j];
        for (++j; j < text.size(); ++j) {
            if (text[j] != q) {
                value += text[j];
            } else if (j + 1 < text.size() && text[j + 1] == q) {
                value += q;
                ++j;
            } else {
                ++j;
                break;
            }
        }
    }
    const size_t semi = text.find(';', j);
    if (!quoted) value = trimmed(text.substr(j, semi == std::string_view::npos ? std::string_view::npos : semi - j));
    if (used) *used = semi == std::string_view::npos ? text.size() : semi + 1;
    return value;
}

std::string quoteConnectionValue(std::string_view value)
{
    const bool blankEnd = !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                                             std::isspace(static_cast<unsigned char>(value.back())));
    if (value.find_first_of(";'\"") == std::string_view::npos && !blankEnd) return std::string(value);
    const bool doubles = value.find('"') != std::string_view::npos;
    if (!doubles) return '"' + std::string(value) + '"';
    if (value.find('\'') == std::string_view::npos) return '\'' + std::string(value) + '\'';
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace db
