// sEtalonnage: the calibration table of one instrument and prism, read from
// its "*.THE" file: rows "measured=true" (metres), one a line; lines
// without an '=' after their first character are skipped.
//   The rows are kept sorted by measured distance; rows that are not two
//   finite numbers, and rows that would make an interval of zero length
//   (a measured distance of 0 or less, or equal to the previous one), are
//   left out, so the interpolation never divides by zero. No row limit.
//   Correction(d): first row whose measured value is >= d, interpolated from
//   the previous row, or from (0, 0) before the first; beyond the last row,
//   the last row's true - measured; 0 for a table without rows.
//   Threads: one thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "geomesure/api.h"

struct GEOMESURE_API sEtalonnage {
    std::string Chemin;          // the file it was read from (Windows form)
    sEtalonnage* pSuivant = nullptr;
    std::vector<std::pair<double, double>> Lignes;  // (measured, true)

    // Reads the file (printing each row as read); an unreadable file gives
    // a table without rows. The number of rows kept.
    int Charge(const std::string& chemin);
    double Correction(double d) const;
};
