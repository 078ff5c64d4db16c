// VAdudListCtrl: a survey table shown in the editable pointer list, one row
// per record, one column per column of the display layout; a column shows
// the first of its field codes (kept in the column's extra block as a
// zero-terminated array of packed codes) that the record holds.
//   Cell results (GetValue): 0 none; bit 0 found, bit 1 the record was used
//   by the last computation, bit 2 error mark, bit 3 station, bit 4 the cell
//   shows the whole line, bit 5 station with a fixed orientation ("mG"),
//   bit 6 a field-book line read as a station without the type "S".
//   While the table's change counter differs from the list's snapshot the
//   cells read as empty with the stale marker kStale, until the window
//   refills the list (Fill).
//   Sorting by column: the column's first code and data type; a record
//   without the value first in ascending order; "N" natural name order,
//   "R" "A" "D" "I" absolute values, "C" signed, others bytes; ties by the
//   records' index, ascending in both directions.
//   Display mode of the display definition: bit 0 a quality record ("Q")
//   answers its whole line (result 17), bit 1 a station too (25).
//   Menus: the line menu (validity, deletion, new line, the station's
//   orientation, bulk edit of the clicked column over the selected rows:
//   "+=", "-=", "*=", "/=" a number, or a plain value) and the column menu
//   (sort, delete, insert, merge). A bulk operation whose operand is not a
//   number or whose result is not finite changes nothing and says so.
//   Prints: PrintToHtml (editable page) and PrintToPrettyHtml; every text
//   from the tables, the chantier and the caller is escaped.
//   Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "geomesure/api.h"
#include "widgal/widgets/CPtrListCtrl.h"

class CLineBuf;
class CLinesBuf;
class CDialDefAffichage;

// Line menu commands.
enum : int {
    ID_DEVALIDER = 1, ID_VALIDER = 2, ID_SUPPRIMER = 3, ID_AJOUTER = 4, ID_INSERER = 5,
    ID_V0_FIXE = 6, ID_V0_LIBRE = 7, ID_MODIFIER_COLONNE = 10,
};
// Column menu commands.
enum : int {
    ID_TRI_DECROISSANT = 9, ID_TRI_CROISSANT = 11, ID_SUPPRIMER_COLONNE = 20, ID_INSERER_COLONNES = 21,
    ID_FUSIONNER_COLONNES = 22,
};

class GEOMESURE_API VAdudListCtrl : public CPtrListCtrl {
public:
    static constexpr int kStale = -2147483647 - 1;

    VAdudListCtrl();

    // Binds the table, puts a row for each record and takes the snapshot.
    void Fill(CLinesBuf* table);
    // The codes shown by column col (replacing any).
    void SetColumnCodes(int col, const std::vector<int>& codes);
    // The column's codes, zero-terminated; null without.
    const int* ColumnCodes(int col);
    // The column's data-type letter; 0 outside.
    char ColumnType(int col);
    // The record of a row; null outside.
    CLineBuf* Record(int row) const;
    // The records of the rows, in the list's order.
    std::vector<CLineBuf*> Rows() const;
    int ColumnCount() { return m_HeaderCtrl.itemCount(); }
    // The columns in display order.
    std::vector<int> DisplayColumns() const { return columnOrder(); }
    // The indexes of the selected rows.
    std::vector<int> SelectedRows() const;

    int UpdateItemCount() override;
    int SortColum(int code) override;
    int GetValue(int row, int col, CString& value) override;
    virtual int GetValue(CLineBuf* record, int code, CString& value);
    int SetValue(int row, int col, CString value) override;
    using CPtrListCtrl::SetValue;
    // The table changed (records added, inserted, removed) since the list
    // was filled.
    bool isModifyAddDelete() const;

    void onSubItemChanged(int prevItem, int prevColumn) override;
    int OnRClickMenu(CMenu& menu, int flags, NMITEMACTIVATE* item, const char* text, int command) override;
    LRESULT OnNM_RCLICK(LVHITTESTINFO& hit, POINT& screen) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The tip of a row: its record written with ";".
    virtual int GetListInfoTip(NMLVGETINFOTIP* tip, CLineBuf* record);
    int PrintToHtml(const char* path, int rowsPerPage, CString& text, int flags) override;
    virtual int PrintToPrettyHtml(const char* path, int rowsPerPage, CString& text, int flags);
    // The bulk edit of column col over the selected rows with the text
    // typed: the number of cells written, -1 when refused (message box).
    int ModifieColonne(int col, CString saisie);

    // The sort comparison of two records for the list's sort column.
    static int Compare(void* a, void* b, void* list);

    CLinesBuf* m_pLinesBuf = nullptr;
    int m_Compteur = 0;                     // the table's change counter at the last fill
    unsigned char m_Options = 0;            // bit 0 no column menu; bit 1 zoom on row change
    CDialDefAffichage* m_pDefAffichage = nullptr;

private:
    bool estStation(CLineBuf* record);
    std::unordered_set<std::string> m_Stations;  // station names of the book
    const CLinesBuf* m_StationsDe = nullptr;
    int m_StationsCompteur = 0;
    const CLineBuf* m_StationDerniere = nullptr;  // the last record asked, and its answer
    bool m_StationReponse = false;
    int imprime(const char* path, int rowsPerPage, CString& text, int flags, bool jolie);
    void ajouteLigne(int command, int row);
};

// The file's last write time (seconds since 1970); 0 when it does not exist.
GEOMESURE_API int fGetDateFichier(const char* path, std::int64_t& time);
// Whether to reload a file changed on disk since known (asked, Yes/No);
// known becomes the file's time.
GEOMESURE_API int fFichierModifie(const char* path, std::int64_t& known);
