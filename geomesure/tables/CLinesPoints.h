// CLinesPoints: the points table (table kind 2, separator ';'), kept in
// the natural order of point names (fCompareNomPoint) so that Find is a
// binary search.
//   Add of a parsed record, by flags: 0 appends without order check (the
//   caller sets flag 4 of the table, "possibly out of order", or sorts);
//   otherwise an absent name is inserted at its place, and a present one
//   (devalidated included): 8 refused (null), 2 merged into the existing
//   record (the new one freed), 4 the existing values copied into the new
//   record which takes the existing slot, else the new record replaces the
//   existing one.
//   Loading a file of the own format inserts the records in n log n with
//   the same order and results as adding them one by one.
//   Records refused as duplicates by VerfyAndSortNames are reported on the
//   console before they are freed.
//   Threads: one thread.
#pragma once

#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "geomesure/api.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesBuf.h"

class CObjetGeom;

// What a points table asks of the window that shows it (its m_pOwner)
// when a cell of that window's list changes a record.
class GEOMESURE_API PageDePoints {
public:
    virtual ~PageDePoints() = default;
    // The list is in cell-edit mode: the interactive rules apply.
    virtual bool EditionCellules() const = 0;
    // A record was renamed from the list: the list keeps its rows (less
    // the record the new name replaced, when not null and gone) and takes
    // the table's change counter as its own.
    virtual void RenommagePropre(const CLineBuf* remplace) = 0;
};

// -1, 0 or 1: the natural order of names. Letters compare as signed bytes
// (accented letters first); at the first digits of both names the numbers
// compare (P2 < P10, P7 = P007, P = P0); equal numbers go on with the rest
// after the digits, byte by byte.
GEOMESURE_C int fCompareNomPoint(const char* a, const char* b);

class GEOMESURE_API CLinesPoints : public CLinesBuf {
public:
    explicit CLinesPoints(CWnd* owner = nullptr);
    ~CLinesPoints() override;

    int GetTypeLinesBuf() override { return 2; }
    CLineBuf* NewLineBuf(int size) override;
    int LoadFromFile(const char* path, int flags) override;
    using CLinesBuf::Add;
    CLineBuf* Add(CLineBuf* record, int flags) override;
    // Finds or creates the point (null for an empty name); coordinates and
    // RMS overwritten from xyz and rms when given.
    CLinePoint* Add(const char* name, CPoint3d* xyz, CPoint3d* rms);
    int AddListCodes(CCodeArray& codes) override;
    CLinePoint* operator[](int index) override;
    // std::invalid_argument beyond the table.
    CLinePoint* At(unsigned int index) const;
    // Binary search; without pos a devalidated record is not returned; with
    // pos, the found or insertion position is written.
    CLinePoint* Find(const char* name, int* pos = nullptr);
    using CLinesBuf::Remove;
    // Every slot holding rec, from the last; renumbers; 0.
    int Remove(CLinePoint* rec);
    // -1 outside, else i (no renumbering).
    int Remove(int i);
    // -1 when absent.
    int Remove(const char* name);
    // Restores the name order: the number of pairs that were out of order.
    int VerfyAndSortNames();
    // Reads a delimited text file of points: the number kept, -1 when the
    // file cannot be read. format: column codes ("No,_X,_Y…", or after a
    // "="); separator 0 chooses it from the first three lines.
    virtual int ImportPointsTxt(const char* file, const char* format, char separator);
    CPoint3d Barycentre();
    double distMax(int i, int& far);
    double surfMax(int& a, int& b, int& c);
    int TriangleMax(int& a, int& b, int& c);
    // A listing of the codes' values on the console.
    void Mprint(int n, ...);
    int InitCompteur();
    void EraseTraitePtr(void (*release)(void*&));

    CObjetGeom* m_pObjetGeom = nullptr;

private:
    CLinePoint* ajouteTrie(CLinePoint* r, int flags, int pos, CLinePoint* existant);
    void resoudDifferes();
    bool m_Differe = false;
    std::vector<CLinePoint*> m_Differes;    // records of a load, inserted at its end
    std::vector<int> m_DrapeauxDifferes;
};
