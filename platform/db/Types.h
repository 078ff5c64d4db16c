// The numbers of the recordset API, as the platform gives them: field
// types, cursor locations and kinds, lock kinds, command kinds, connection
// modes, recordset abilities. Callers pass and store these numbers as the
// platform's own, so each keeps the platform's value.
#pragma once

namespace db {

// Field types. A declared column type maps to one of these (Field.h).
enum DataType : int {
    adEmpty = 0,
    adSmallInt = 2,          // SHORT, SMALLINT
    adInteger = 3,           // LONG, INTEGER, COUNTER
    adSingle = 4,            // SINGLE, REAL
    adDouble = 5,            // DOUBLE, FLOAT
    adCurrency = 6,          // CURRENCY, MONEY
    adDate = 7,              // DATETIME, DATE: a day number (Value.h)
    adBoolean = 11,          // BIT, YESNO: true is -1
    adDecimal = 14,
    adUnsignedTinyInt = 17,  // BYTE
    adBigInt = 20,
    adGUID = 72,
    adWChar = 130,           // the text type of the column schema
    adNumeric = 131,         // DECIMAL, NUMERIC
    adVarWChar = 202,        // TEXT(n), VARCHAR(n): defined size n
    adLongVarWChar = 203,    // MEMO, LONGTEXT
    adLongVarBinary = 205    // LONGBINARY, OLEOBJECT, BLOB
};

enum CursorLocation : int { adUseServer = 2, adUseClient = 3 };

enum CursorType : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};

enum LockType : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};

enum CommandType : int {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdFile = 256,
    adCmdTableDirect = 512
};

// Connection modes; a mode is a sum of one access and one sharing value.
enum ConnectMode : int {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 12,
    adModeShareDenyNone = 16
};

enum ObjectState : int { adStateClosed = 0, adStateOpen = 1 };

enum EditMode : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

enum Affect : int { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

enum SearchDirection : int { adSearchForward = 1, adSearchBackward = -1 };

enum BookmarkKind : int { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };

// AbsolutePosition outside the records.
enum Position : long { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

enum FilterGroup : int {
    adFilterNone = 0,
    adFilterPendingRecords = 1,
    adFilterAffectedRecords = 2,
    adFilterFetchedRecords = 3
};

// Abilities asked with Recordset::supports.
enum CursorOption : long {
    adHoldRecords = 0x100,
    adMovePrevious = 0x200,
    adBookmark = 0x2000,
    adApproxPosition = 0x4000,
    adUpdateBatch = 0x10000,
    adResync = 0x20000,
    adNotify = 0x40000,
    adFind = 0x80000,
    adSeek = 0x400000,
    adIndex = 0x800000,
    adAddNew = 0x1000400,
    adDelete = 0x1000800,
    adUpdate = 0x1008000
};

// Field attributes.
enum FieldAttribute : long {
    adFldUpdatable = 0x4,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldKeyColumn = 0x8000
};

enum SchemaKind : int { adSchemaColumns = 4, adSchemaTables = 20 };

}  // namespace db
