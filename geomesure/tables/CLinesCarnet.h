// CLinesCarnet: the field book (table kind 3, separator ';'): lines in file
// order, never sorted, each sight belonging to the station line above it.
//   The residual columns of the sights come from a station object of the
//   computations, through the points table of the main window that owns
//   the book's window; without that chain they are empty.
//   Threads: one thread.
#pragma once

#include <functional>

#include "geomesure/api.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinesBuf.h"

class CLinesPoints;
class CDataStation;

class GEOMESURE_API CLinesCarnet : public CLinesBuf {
public:
    explicit CLinesCarnet(CWnd* owner = nullptr);
    ~CLinesCarnet() override;

    int GetTypeLinesBuf() override { return 3; }
    CLineBuf* NewLineBuf(int size) override;
    // The base codes, then "02", "05", "_G", "mG", "mH", "mV", "mD".
    int AddListCodes(CCodeArray& codes) override;
    // std::invalid_argument beyond the table.
    CLineCarnet* At(unsigned int index) const;
    // The points table of the main window owning this book's window (the
    // window gives it through m_fnLinesPoints); null without one.
    CLinesPoints* GetLinesPoints();
    // The residuals of a sight through the residual station, made on first
    // use and kept: the same sight asked again is not read again, and the
    // station line is read again only for a sight of another station. Null
    // without the chain to a points table, for a line that is not a sight
    // of a station, a read that fails or no residual.
    CDataStation* GetCurEcarts(CLineCarnet* line);
    // The residual station forgets the station and sight it read last.
    void OublieEcarts();
    // Clears the computation marks: points and lines keep flags 1 and 2;
    // the points of the station lines get flag 8; the count of sights
    // beyond tolerance goes back to 0.
    void InitLastCalcul(CLinesPoints* points);

    CDataStation* m_pEcarts = nullptr;  // the residual station, owned
    std::function<CLinesPoints*()> m_fnLinesPoints;  // set by the owner window
};
