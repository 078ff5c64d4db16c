// Database: finds a data source by its short name, builds its connection
// string from the settings, opens connections, creates empty databases,
// packs fields for the BASIC database functions and prints error reports.
//   Text results live in the library's one result text until the next call
//   of the family (MyRecordsetPtr.h): copy them at once.
//   Settings: "TAVIK", section "DATABASE" key DEBUG (traces of OpenDB);
//   section "DATABASE64": TYPEFICH (the file dialog's filter) and, by
//   extension with its dot (".MDB", ".XLS" ...), a connection-string format
//   whose "%s" are replaced by the path, as text (the format is never
//   handed to printf).
//   Failure: OpenDB gives a null connection after the report
//   "\n***Erreur Impossible d'ouvrir le Fichier :'<name>':<description>";
//   CreateDatabase an empty text after "Impossible de creer le Fichier:'<path>' ".
//   Threads: the class-wide values and the result text are unguarded.
#pragma once

#include <cstdint>
#include <set>

#include "widgal/api.h"
#include "widgal/db/MyError.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

class CADOSelTableModel;

class WIDGAL_API Database {
public:
    CString m_DataSource;  // the data source last chosen or created

    static std::int32_t debug;    // non-zero: OpenDB prints its traces
    static MyError m_LastError;   // the last platform error reported
    static CString m_TempDatabase;  // made by CreateDatabase(null); deleted by the last process

    // Flags of GetConnectString and OpenDB.
    enum { kDialogueSiAbsent = 2, kDialogueToujours = 4, kLectureSeule = 8 };

    // Sets the console mode "1000000" and debug from the settings.
    Database();

    // The connection string of a data source (see the header comment);
    // sets m_DataSource.
    const char* GetConnectString(const char* name, int flags);
    // 1 when the data link file exists (or was made) and was handed to the
    // system to edit; 0 for another extension, a refused or failed creation.
    int EditUdl(const char* name, int flags);
    _ConnectionPtr OpenDB(const char* name, int flags, CursorLocationEnum location);
    // The path created (a temporary database "C:\TEMP\~<pid>TempDb.Mdb"
    // without a path), or "" on failure.
    const char* CreateDatabase(const char* path);
    // The table chooser: 0 when confirmed (table set), -1 when cancelled,
    // empty, or when no dialog is installed (s_Dialogue).
    int SelectTable(CString& table, _ConnectionPtr connection, int flags);
    // [type:][name=][value]| of a field (flags 4, 2, 1); a value that does
    // not read ends the packing with "|".
    const char* PackRecord(const db::Field& field, int flags);
    const char* PackRecordNul(const char* name, int flags);

    // "\n***Erreur <label>:<message>"; -1.
    static int Erreur(const char* message, const char* label);
    // Stores the error, "\n***Erreur <label>:<description>"; -4.
    static int Erreur(const _com_error& e, const char* label);

    // Where the widget library hangs its dialogs: the file dialog (path in
    // and out; 1 when the user confirmed) and the table chooser's modal run
    // (1 for OK). Null: no dialog, as a cancel.
    static int (*s_ChoixFichier)(CString& path, const char* defaultExtension, const char* filter);
    static int (*s_Dialogue)(CADOSelTableModel& model);
};

// What the table chooser shows and answers, without its window: the data
// source text, the names listed, the selection rules and the result.
class WIDGAL_API CADOSelTableModel {
public:
    CADOSelTableModel(_ConnectionPtr connection, const CString& selection, int multiple);

    int m_bTables = 1;  // "Tables"
    int m_bVues = 0;    // "Requêtes"
    CString m_Source;   // shown above the list
    CStringArray m_Liste;  // sorted without regard to case
    std::set<int> m_Selection;
    int m_Courant = -1;
    CString m_Resultat;

    void OnInitDialog();  // the source text, then Remplir
    void Remplir();       // the list again, keeping the current name
    void OnSelChange(int item, bool selected);  // one selection unless several are allowed
    bool OnOK();          // false: cancelled; true: m_Resultat holds the choice

private:
    _ConnectionPtr m_Connection;
    CString m_Choix;
    int m_bMultiple;
};
