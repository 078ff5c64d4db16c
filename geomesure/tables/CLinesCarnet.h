// CLinesCarnet: the field book (table kind 3, separator ';'): lines in file
// order, never sorted, each sight belonging to the station line above it.
//   The residual columns of the sights come from a station object of the
//   computations, through the points table of the main window that owns
//   the book's window; without that chain they are empty.
//   Threads: one thread.
#pragma once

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
    // The points table of the main window owning this book's window; null
    // without one.
    CLinesPoints* GetLinesPoints();
    // The residuals of a sight; null without a residual station.
    CDataStation* GetCurEcarts(CLineCarnet* line);
    // Clears the computation marks: points and lines keep flags 1 and 2;
    // the points of the station lines get flag 8; the count of sights
    // beyond tolerance goes back to 0.
    void InitLastCalcul(CLinesPoints* points);

    CDataStation* m_pEcarts = nullptr;  // the residual station, owned
};
