// CLinesBuf: a survey table, an ordered list of records (CLineBuf) with a
// small header (title, display layout, computation parameters), read and
// written as a file. The points table and the field book derive from it.
//   Ownership: the table owns its records (removing with deletion,
//   emptying and destroying delete them) unless m_bNoDelete marks it as a
//   view over another table's records; then none is ever deleted.
//   Flags: bit 0 modified, bit 1 values added (every record store sets
//   both); the windows use further bits. The change counter grows with
//   every add, insert and removal.
//   Files, chosen by the extension (any case):
//     ".GSI" (read), ".T"/".L" (Psion OPL database; ".T" written with the
//     points), ".CSV", ".TXT" (ASCII export; any extension with an export
//     definition): the exchange formats (formats/).
//     Any other (".Points", ".Carnet", ".TableP", ".TableC", ".Geom",
//     ".COD"…): the own format, Windows-1252 lines ended by CR LF. Header
//     lines "VERSION=" (written 100), "TITLE=" (written when the whole line
//     is shorter than 11 characters), "FICHIER=", "AFFICHAGE=" (converted
//     from the old column codes in a file without version), "PARAM=" (the
//     global computation parameters), "SAVED=" (computer and date),
//     "SEPARATOR=" (when not the blank), then one record a line.
//   Saves are written whole to a temporary file and renamed over the old
//   one: a failed save answers 0 and leaves the old file (and, with a
//   backup asked, puts it back in place).
//   Geometry tables: the lines "PARAM_GEOM=", "RESULTAT=" and "RES_EMQ="
//   belong to the geometry window that owns the table (m_pEnteteGeom);
//   without one they are record lines, and a ".GEOM" file is written
//   without any parameter line. With one, a ".GEOM" file has
//   "PARAM_GEOM=" in place of "PARAM=", and "RESULTAT=" and "RES_EMQ="
//   (each after an empty line, the last followed by one) after
//   "SEPARATOR=".
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "geomesure/tables/CLineBuf.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/CMyPtrArray.h"

class CCodeArray;
class CDialExportTopo;
class EnteteGeom;
namespace ui {
class Window;
}
using CWnd = ui::Window;  // the widget library's window
class VAdudListCtrl;

class GEOMESURE_API CLinesBuf : public CMyPtrArray {
public:
    CLinesBuf();
    ~CLinesBuf() override;
    CLinesBuf(const CLinesBuf&) = delete;
    CLinesBuf& operator=(const CLinesBuf&) = delete;

    // Table kind: 1 plain, 2 points, 3 field book.
    virtual int GetTypeLinesBuf() { return 1; }
    // A new empty record of the table's kind, owned by it.
    virtual CLineBuf* NewLineBuf(int size);
    // Replaces the content from a file: the number of records, 0 when the
    // file cannot be read (the table then unchanged) or is refused. Flag
    // 0x10000 forces the OPL reader; the others go to Add.
    virtual int LoadFromFile(const char* path, int flags);
    // One line of the own format: a header line (null) or a record, added
    // with Add(record, flags) when it holds something.
    virtual CLineBuf* Add(const char* line, int flags);
    // Appends: owner = this table; flag 1 sets its index; null ignored.
    virtual CLineBuf* Add(CLineBuf* record, int flags);
    // Inserts at index (clamped to the count; a negative index or a null
    // record does nothing): flag 1 sets its index, flag 4 keeps its owner,
    // flag 2 renumbers from there.
    virtual CLineBuf* InsertAt(int index, CLineBuf* record, int flags);
    // Writes the file: the number of record lines written, 0 on failure
    // (with flag 1 the message box "Probleme de sauvegarde"). Flag 2 keeps
    // a backup ("b": name.BAK), else flag 4 (rotating copies). The list
    // control's rows and columns, when given, come with the list control;
    // here the records are written in table order.
    virtual int SaveToFile(const char* path, int flags, VAdudListCtrl* list = nullptr,
                           CDialExportTopo* exportDefinition = nullptr);
    // Empties; records deleted when asked (owning tables only). 1.
    virtual int RemoveAll(int deleteRecords);
    // Removes the record found by address (flag 1 deletes it, flag 2
    // renumbers): 1, or 0 when it is not in the table.
    virtual int Remove(CLineBuf* record, int flags);
    // Every record from position from gets its position as index.
    virtual void UpdateIndex(int from);
    // "OK", "TY", "ID", "LI" first, then every two-character code of the
    // records' elements: the number of codes.
    virtual int AddListCodes(CCodeArray& codes);
    // The record at index, or null outside the table.
    virtual CLineBuf* operator[](int index);

    // The record at index; std::invalid_argument beyond the table.
    CLineBuf* LigneAt(int index) const;

    std::int32_t m_Version = 0;
    char m_Separ = ' ';
    std::uint32_t m_Flags = 0;
    std::int32_t m_Compteur = 0;  // change counter
    CString m_LigneTitre;         // "TITLE=…"
    CString m_LigneFichier;       // "FICHIER=…"
    CString m_NomFichier;         // file last read or written
    CString m_LigneAffichage;     // "AFFICHAGE=…"
    char m_TypeJob = 0;           // job kind of a terrain file
    CString m_NumAppareil;        // instrument number of a terrain file
    CWnd* m_pOwner = nullptr;     // the window that shows the table
    EnteteGeom* m_pEnteteGeom = nullptr;  // the geometry window owning the table

protected:
    // Reads the own format (lines of text); the number of records.
    int litPropre(const std::string& texte, const std::string& extension, int flags);
    // The own format's text of the table.
    std::string textePropre(const std::string& extension, int& lignes, VAdudListCtrl* list);
};

// The display line of a file without version: old four-character column
// codes ("05HZ:40") split into two two-character codes ("05,HZ:40").
GEOMESURE_API CString ConvertitAffichageV0(const CString& line);
