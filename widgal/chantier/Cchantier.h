// Cchantier: a project ("chantier") file (.CHT) and the project's main
// properties once loaded.
//
// The file: Windows-1252 text; lines end with CR LF when written (a lone LF
// is read); a byte 26 may follow the last line. Physical lines are read
// 4,998 bytes at a time. A logical line is made of physical lines without
// their leading TAB, blank, CR and LF; trailing ones are cut and a final
// '+' continues it on the next physical line. Fields are split at ';'
// (STR::Separe: '»' stands for ';'; byte 2 is a ';' inside a value, turned
// back into ';' by Getvar and stored as byte 2 by the array forms of
// Setvar). Variable lines read SECTION;NAME;values…, sections and names
// compared upper-cased (accents removed); a deleted line has the second
// character of its section overwritten by '.'; "CHTIVAR";file includes the
// variable lines of another project file. In the values Getvar returns,
// "..\" (at the start or after ';') is the folder of the file holding the
// line, "..L\" the local folder, "..N\" and "..R\" the reference folder,
// "..C\" the folder of chtdef's file; each "..\" right behind goes one
// folder up.
//
// Writes (Setvar, Changevar, Compresse, Maj_DirCht) follow the in-place
// rules of the format but each rewrite is made whole in memory and
// replaces the file atomically under the file's write lock: a failed or
// interrupted write leaves the old file whole, and the call reports
// failure.
//
// Shared results: the logical line (Lisligne, Findvar), the located path
// (Open) and the joined values (Getvar, GetTables) live in buffers shared
// by all objects, valid until the next call that fills the same buffer.
// Threads: one thread at a time for the class.
#pragma once

#include <cstdio>

#include "fundal/strings/MyPCharArray.h"
#include "widgal/api.h"
#include "widgal/mfc/afxtypes.h"

class CComboBox;
class CtesProj;
class Ellipsoide;

class WIDGAL_API Cchantier {
public:
    // Empty texts, m_bDwg 1 (0 when DOS::Dwg_Dxf names ".DXF"), m_Etat and
    // m_Etat2 0, no open file; reads chemins_CHT again (setting DirCht of
    // [General], stores L then R) and resets last_dir_cht and last_service.
    Cchantier();
    // The same, then Set(file, 0).
    explicit Cchantier(const char* file);
    // Copies every field, the stream included: a copy of an object whose
    // file is open shares the stream, and the first to close it wins.
    Cchantier(const Cchantier& other);
    Cchantier& operator=(const Cchantier& other);
    virtual ~Cchantier();

    // --- Reading.
    // Opens the project file for reading and writing: folder codes
    // replaced (ReplaceStdDir, "...\" the reference folder), the extension
    // made ".cht", located in the folder written in the name, then along
    // chemins_CHT. The located path (shared buffer), or null for a name of
    // fewer than 2 characters or a file not found. m_NomCht is not changed.
    const char* Open(const char* name);
    // Rewinds the open file and returns m_NomCht, else Open(m_NomCht).
    const char* Open();
    void Close();
    // The next logical line of the open file; the number of physical lines
    // it took, 0 at the end or when no file is open.
    int Lisligne(char*& line);
    // The next variable line of section whose name matches name (a pattern
    // of STR::Teste_ASCII; empty matches every name): the file position of
    // its start, -1 when none or when the file cannot be opened. Include
    // lines met are added to m_ChtIVAR. A file it opened is closed again.
    long Findvar(char*& line, const char* section, const char* name);
    // The fields of the matching lines, includes followed (each include
    // file read once, cycles included); a plain name takes the project
    // file's first match, else each include file's first; a pattern every
    // match; "**NAME" the include files only. Lines taken, 0 for none.
    int Getvar(const char* section, const char* name, int maxFields, CStringArray& out);
    // The same fields in one shared buffer, each ended by a NUL; offsets
    // (when given) the start of each.
    int Getvar(const char*& out, const char* section, const char* name, int maxFields,
               CDWordArray* offsets);

    // --- Writing.
    // Writes SECTION;NAME;value in place of the variable's line (or of a
    // deleted line of the same variable), padded with blanks when shorter,
    // moving the rest of the file when longer; else appended. The number of
    // ';' in the line written (at least 2), or 1 when the file cannot be
    // opened or written.
    int Setvar(const char* section, const char* name, const char* value);
    // Section, name and values from an array (';' in a value stored as
    // byte 2, lines wrapped before 80 characters); 0 for fewer than 2
    // entries or an empty section or name (pointer form: a missing one).
    int Setvar(const CStringArray& fields);
    int Setvar(MyPCharArray& fields);
    // Every matching line made a deleted line (newSection null or empty) or
    // given the new section word; lines changed, -1 when the word is too
    // long or the file cannot be opened or written.
    int Changevar(const char* section, const char* name, const char* newSection);
    // Drops the deleted lines; their number, -1 on failure. The file is
    // rewritten only when lines were dropped.
    int Compresse();

    // --- Loading, creation, the project-loaded hook.
    // Loads the properties; 1, 2 when relocate found the file again in its
    // service's folder, 0 on failure (m_Titre emptied).
    int Set(const char* file, int relocate);
    // A new project file from a model (cut at its first '.', ".CHT"
    // appended), then Set on it; physical lines written, 0 when the model
    // cannot be opened or the new file exists or cannot be created.
    int Create(const char* newFile, const char* modelFile);
    // The hook's result for m_NomCht; 0 without a hook or a name.
    int PrjLoad();
    // The plug-in's project-loaded hook: project file path -> its result.
    static int (*cht_charge)(const char* path);

    // --- Service folders and project paths.
    // The folder of key's service, ending with '\', in folder (at least 260
    // characters): its length, 0 when no line matches, -1 when there is no
    // services file (after a message box).
    static int Serv_dir(const char* key, char* folder);
    // The service whose folder holds path (its folder or the parent): its
    // length, 0 when none.
    static int Dir_serv(const char* path, char* service);
    static int GetPathCht(CString& folder, CString& name);
    static int GetNomCourtCht(CString& folder, CString& path);
    CString GetPathWau(int withDefaults, const char* subFolder);
    CString GetPathEntete(int flags);
    int GetTables(char* styleTable, char* lineTable, char* symbolTable, char* titleBlock,
                  int locate);
    // 1 done or nothing to do, 0 when the file cannot be opened or written.
    int Maj_DirCht();
    // 2 found again and m_NomCht changed, 1 nothing to do, 0 not found.
    int Maj_DirService();
    static int GetMinMaxMepCht(const char* file, long box[4]);

    // --- Projections. Points: plane (x, y, height) in metres, geographic
    // (longitude, latitude in radians, height); conversions in place.
    // The name of an old projection number: 0-17, 99 "_Locale", any other
    // "_Non Définie".
    static const char* GetNomProj(int number);
    // Fills a combo holding fewer than 2 items ("_AUTO (Lambert)" for a
    // name starting with "*A", "_Non Définie", "_Locale", the projections
    // in file order) and selects name (case ignored): its index, -1 when
    // absent or for a null combo.
    static int UpdateComboProjection(const char* name, CComboBox* combo);
    // Plane point from one projection to another through the datums; a
    // null from is the project's projection chosen by the point, else a
    // null to is the project's projection. scale: to's scale factor at the
    // new point. 1 done (at once for the same projection), 0 failed (a
    // projection missing, without ellipsoid, or a conversion that fails).
    int Lambert(double* point, CtesProj* from, CtesProj* to, double* scale);
    // The same for whole-number x and y (height 0), truncated back.
    int Lambert(long* point, CtesProj* from, CtesProj* to, double* scale);
    // Geographic to plane (the height kept), and back; a null proj is the
    // project's projection. scale: the factor at the plane point. 1, or 0.
    int GeoToXYZ(double* point, CtesProj* proj, double* scale);
    int XYZToGeo(double* point, CtesProj* proj, double* scale);
    // Moves geo from one datum to another (null: WGS84); the result of
    // Ellipsoide::DatumShift, 0 when both are the same.
    int DatumShift(double* geo, Ellipsoide* from, Ellipsoide* to);
    // Scale factor of proj at a plane point; 0.0 for a null proj.
    static double LambertScale(double* point, CtesProj* proj);

    // --- Fields.
    CString m_NomCht;
    CString m_Service;
    CString m_Titre;
    CString m_Fichiers;
    int m_bDwg = 1;
    CString m_Projection;
    CString m_NomGestion;
    CString m_RefAffaire;
    int m_Etat = 0;
    int m_Etat2 = 0;
    std::FILE* m_fp = nullptr;

    static char* chemins_CHT;
    static CStringArray m_ChtIVAR;
    static CStringArray m_ChtIVAROK;

private:
    friend struct ChantierInterne;
    void _Init_cht();
    int collecte(const char* section, const char* nom, int maxFields, int etoiles,
                 bool inclus, const std::string& chemin, CStringArray& out);
    const char* ouvreOuRembobine();

    std::string m_Ouvert;  // located path of the open file
    static char last_dir_cht[260];
    static char last_service[260];
};

// The default project of the process.
extern WIDGAL_API Cchantier chtdef;

// The characters of name before its first '-' or '/' (the whole name when
// that part is empty).
WIDGAL_API CString GetAffaire(const char* name);
// Getvar and Setvar on chtdef.
WIDGAL_API int ChtdefGetVar(const char* section, const char* name, int maxFields,
                            CStringArray& out);
WIDGAL_API int ChtdefSetVar(const CStringArray& fields);
// A property by key (case ignored), copied into out: NOMPOSTE (the
// computer's name), FICHREM, CHTTITRE, CHTNOM (of chtdef), each cut to
// size - 1 characters and its zero (size < 1 counting as 1,000); the
// value's whole length. CHTMODEDWG copies nothing and returns chtdef's
// m_bDwg; any other key 0.
WIDGAL_API int getsVar(const char* key, char* out, int size);
