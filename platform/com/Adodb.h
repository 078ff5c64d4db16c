// The database layer's connection, recordset and fields as automation
// objects, under the platform's names "ADODB.Connection" and
// "ADODB.Recordset" (created through Classes.h) so that pages and the
// template engine script them as they script ADO:
//   Connection: ConnectionString (default), Open([string], [user], [password],
//     [options]), Close, Execute(text, [&affected], [options]) -> Recordset,
//     BeginTrans, CommitTrans, RollbackTrans, State, CursorLocation, Mode,
//     ConnectionTimeout.
//   Recordset: Fields (default; Fields(i) is the field), Open(source,
//     [connection object or string], [cursor], [lock], [options]), Close,
//     MoveFirst, MoveNext, MovePrevious, MoveLast, Move(n, [start]), EOF,
//     BOF, RecordCount, AddNew([fields], [values]), Update([fields],
//     [values]), CancelUpdate, Delete([affect]), Find(criterion, [skip],
//     [direction], [start]), Sort, Filter, Bookmark, AbsolutePosition,
//     State, CursorLocation, CursorType, LockType, Source,
//     ActiveConnection, Clone([lock]), Requery, Collect(field).
//   Fields: Item(index or name) (default), Count. Field: Value (default),
//     Name, Type, DefinedSize, OriginalValue, Attributes.
// A failure of the database layer comes back with its code and text.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/api.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

namespace com {

// The objects over the layer's own (sharing them, as copies do).
COM_API Ptr<Dispatch> wrapConnection(const db::Connection& connection);
COM_API Ptr<Dispatch> wrapRecordset(const db::Recordset& recordset);
// The layer's object behind one of these automation objects; false for any
// other object.
COM_API bool connectionOf(Dispatch* object, db::Connection& out);
COM_API bool recordsetOf(Dispatch* object, db::Recordset& out);

// Registers the two classes (keys and factories); Classes.cpp calls it once.
void registerAdodbClasses();

}  // namespace com
