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
//   Threads: the user-interface thread.
#pragma once

#include <vector>

#include "geomesure/api.h"
#include "widgal/widgets/CPtrListCtrl.h"

class CLineBuf;
class CLinesBuf;
class CDialDefAffichage;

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

    int UpdateItemCount() override;
    int SortColum(int code) override;
    int GetValue(int row, int col, CString& value) override;
    virtual int GetValue(CLineBuf* record, int code, CString& value);
    int SetValue(int row, int col, CString value) override;
    using CPtrListCtrl::SetValue;
    // The table changed (records added, inserted, removed) since the list
    // was filled.
    bool isModifyAddDelete() const;

    // The sort comparison of two records for the list's sort column.
    static int Compare(void* a, void* b, void* list);

    CLinesBuf* m_pLinesBuf = nullptr;
    int m_Compteur = 0;                     // the table's change counter at the last fill
    unsigned char m_Options = 0;            // bit 0 no column menu; bit 1 zoom on row change
    CDialDefAffichage* m_pDefAffichage = nullptr;
};
