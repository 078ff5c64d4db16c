// MyRecordsetPtr: the one recordset type of the suite. Every operation
// catches the platform's errors, prints one report line on the console
//   "\n ***Erreur <label>:<description>"
// (labels and failure values below), and returns its failure value; nothing
// is thrown out of it. Reads fail silently.
//   Position: m_Position is the wrapper's own record number from 0: -1
//   after construction, 0 after MoveFirst, one more at each MoveNext (counted
//   before the move, kept when it fails), the absolute position less one
//   after MoveLast, GetPosition, Find and a Move with a start; Open keeps it.
//   Copies share the recordset; destroying any copy closes it.
//   Text results (GetFieldName, GetStrValue) live in the library's one
//   result text until the next such call, of any thread: copy them at once.
//   Values convert as the platform does, in the user's locale (fr-FR):
//   texts "2,5", "15/01/1980"; a Null value reads as a failure.
#pragma once

#include <cstdint>
#include <vector>

#include "widgal/api.h"
#include "widgal/db/MyError.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

class CVariable;

class WIDGAL_API MyRecordsetPtr {
public:
    _RecordsetPtr m_pRecordset;  // null only when it could not be made
    MyError m_Error;             // the last error reported
    std::int32_t m_Position = -1;

    MyRecordsetPtr();
    MyRecordsetPtr(const MyRecordsetPtr& other);
    MyRecordsetPtr& operator=(const MyRecordsetPtr& other);
    ~MyRecordsetPtr();

    // Closes first; on a connection without its write bit the lock becomes
    // read-only. 0, or -1 ("MyRecordsetPtr::Open").
    int Open(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
             LockTypeEnum lock);
    // The same for a statement whose '?' take the values given, in order:
    // a value from outside is bound, never spliced into the text.
    int Open(const char* source, _ConnectionPtr connection, int options, CursorTypeEnum cursor,
             LockTypeEnum lock, const std::vector<db::Value>& parameters);
    // 0, also when not open or holding no recordset; -1 when closing fails
    // twice ("MyRecordsetPtr::Close").
    int Close();

    int MoveFirst();  // 0; -1 ("MyRecordsetPtr::MoveFirst")
    int MoveNext();   // 0; -1 ("MyRecordsetPtr::MoveNext")
    int MoveLast();   // 0; -1 ("MyRecordsetPtr::MoveLast")
    // start -1: to the record at position count (from 0), relative to the
    // current one when nearer; else count records from the bookmark start
    // (0 current, 1 first, 2 last). 0; 1 and m_Position 0 ("Erreur ADO::Move ").
    int Move(int count, int start);
    // Absolute position less one; 0 and m_Position 0 ("Erreur ADO::GetPosition ").
    int GetPosition();
    // From the first record when fromFirst; GetPosition; -1 ("Find impossible : ").
    int Find(const char* criteria, int skip, int fromFirst);
    int Eof();  // -1 at the end or on error ("MyRecordsetPtr::Eof"), else 0
    int Bof();  // -1 at the start or on error ("MyRecordsetPtr::BOF"), else 0
    int GetRecordCount();  // -1 when the cursor cannot tell; 0 ("Erreur ADO::GetRecordCount ")
    int GetFieldCount();   // 0 ("Erreur GetFieldCount ")
    const char* GetFieldName(int index);  // "" ("Erreur GetFieldName ")
    // The first field named so, ASCII letters without regard to case; -1.
    int GetIndexFromName(const char* name);

    int AddNew();               // 0; -1 ("MyRecordsetPtr::AddNew")
    int Update(int flags);      // 0; -1 ("MyRecordsetPtr::Update()"), then CancelUpdate with bit 0
    int CancelUpdate();         // 0; -1 ("MyRecordsetPtr::CancelUpdate()")

    bool GetValue(const char* name, CString& text);  // false: text emptied
    bool GetValue(int index, CString& text);
    bool GetValue(const char* name, int& value);     // false: 0
    bool GetValue(int index, int& value);
    bool GetValue(const char* name, double& value);  // false: 0.0
    bool GetValue(int index, double& value);
    bool GetValue(const char* name, COleDateTime& date);  // false: value 0; status kept
    // Part of the typed variables: a double field gives a number, any other a
    // text; false and an empty variable on failure.
    bool GetValue(const char* name, CVariable& variable);
    const char* GetStrValue(const char* name);  // "" on failure
    const char* GetStrValue(int index);

    // A null text stores Null; a text longer than a defined size above 8 is
    // cut to it; an empty text the field refuses stores Null.
    bool SetValue(const char* name, const char* text);
    bool SetValue(int index, const char* text);
    bool SetValue(const char* name, int value);  // false after "Find impossible : "
    bool SetValue(int index, int value);
    bool SetValue(const char* name, double value);
    bool SetValue(int index, double value);
    bool SetValue(const char* name, const COleDateTime& date);  // stored as its day number

    // The current record: for each field, separator, name, '|', value and
    // the byte 0xFF (a Null field adds nothing). A field named DATE (any
    // case) is first set to now and the record written. The number of
    // fields; 0 at the end or on failure (text emptied).
    int GetString(CString& text, char separator);

    // Report lines; both return -1. The first stores the error in m_Error.
    int Erreur(const _com_error& e, const char* label);
    int Erreur(const char* message, const char* label);
};
