// A recordset: the rows of a table, a stored query or a statement, read
// into memory when opened, walked with a current record, bookmarks, a sort,
// a filter and finds, and written back through its base table.
//   Copies share one recordset (the platform's reference-counted pointer);
//   clone() gives a second cursor over the same rows.
//   Location and kinds: the location is the connection's unless set
//   before open; the client location gives a static cursor; on the server,
//   a dynamic cursor is a keyset one and a forward-only cursor cannot go
//   back, bookmark, sort, filter or count (recordCount -1). An unspecified
//   lock is read-only; on a read-only connection every lock is read-only.
//   Rows are read into memory when the recordset opens, except on a
//   forward-only read-only cursor on the server, which reads each row from
//   the engine as it moves (moveFirst reads again from the start): such a
//   recordset holds a read lock on the file until it is closed, so other
//   writers wait, then fail, while it stays open.
//   Updating: a recordset whose columns all come from one table (directly,
//   or through a stored query) writes through that table; each record is
//   found again by the table's key when its columns are in the recordset,
//   else by every original value. Update writes at once, except with
//   adLockBatchOptimistic, where updateBatch writes every pending change in
//   one transaction. Moving off a changed record writes it.
//   Bookmarks: a record's number in the recordset from 1 (a double), kept
//   across sort and filter and shared with clones.
//   Criteria of find and setFilter: "field op value" with op one of = <> <
//   > <= >= LIKE; the field by name or [name]; the value 'text' (quotes
//   doubled inside), #date#, a number or NULL; clauses joined by AND and
//   OR, in parentheses when needed (filters only). Text compares without
//   regard to case; LIKE takes * and % for any run, ? and _ for one
//   character. Sort: "field [ASC|DESC], ..." Nothing of a criterion reaches
//   the database: a value is compared, never run.
//   Every operation throws Error on failure (Error.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Types.h"
#include "platform/db/Value.h"
#include "platform/db/api.h"

namespace db {

struct Bookmark {
    double value = 0;
    bool operator==(const Bookmark& o) const { return value == o.value; }
};

class DB_API Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&);
    Recordset& operator=(const Recordset&);

    void setCursorLocation(CursorLocation location);  // closed recordsets only
    CursorLocation cursorLocation() const;

    // options: adCmdText (a statement), adCmdTable and adCmdTableDirect (a
    // table or stored query by name), adCmdStoredProc (a stored query),
    // adCmdUnknown or adCmdUnspecified (a name alone is a table or query,
    // anything else a statement). parameters fill the '?' of a statement.
    void open(std::string_view source, const Connection& connection, CursorType cursor = adOpenUnspecified,
              LockType lock = adLockUnspecified, int options = adCmdUnspecified,
              const std::vector<Value>& parameters = {});
    void close();  // Error kErrObjectClosed when not open
    int state() const;
    Connection activeConnection() const;
    const std::string& source() const;
    CursorType cursorType() const;
    LockType lockType() const;
    EditMode editMode() const;
    bool supports(CursorOption option) const;

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(long count);                      // from the current record
    void move(long count, BookmarkKind start);  // from the first, last or current
    void move(long count, Bookmark start);
    long recordCount() const;
    long absolutePosition() const;  // from 1, or a Position value
    void setAbsolutePosition(long position);
    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);

    // Moves to the next record that meets the criterion, from the current
    // record (or start) after skipping skip records; at the end (or before
    // the start, going backward) when none does.
    void find(std::string_view criterion, long skip = 0, SearchDirection direction = adSearchForward);
    void find(std::string_view criterion, long skip, SearchDirection direction, Bookmark start);
    void find(std::string_view criterion, long skip, SearchDirection direction, BookmarkKind start);

    void setSort(std::string_view sort);  // empty: the order read
    const std::string& sort() const;
    void setFilter(std::string_view criteria);  // empty: every record
    void setFilter(FilterGroup group);
    const std::string& filter() const;

    Recordset clone(LockType lock = adLockUnspecified) const;
    void requery();

    int fieldCount() const;
    Field field(int index) const;              // Error kErrItemNotFound out of range
    Field field(std::string_view name) const;  // without regard to case
    int fieldIndex(std::string_view name) const;  // -1 when none

    void addNew();
    void update();
    void cancelUpdate();
    void remove(Affect affect = adAffectCurrent);  // the platform's Delete
    void updateBatch(Affect affect = adAffectAll);
    void cancelBatch();

    std::shared_ptr<RecordsetImpl> impl() const { return impl_; }
    // A handle over an implementation that lives elsewhere (the layer's own use).
    __attribute__((visibility("hidden"))) static Recordset fromImpl(RecordsetImpl& impl);

private:
    friend class Connection;
    std::shared_ptr<RecordsetImpl> impl_;
};

}  // namespace db
