// A database with known contents for the layer's tests, written in the
// desktop dialect the suite uses, under the test's own $TAVIK_ROOT.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"

namespace dbtest {

inline constexpr const char* kPath = "C:\\DB\\CLIENTS.MDB";

// CLIENTS (NUM counter, NOM TEXT(20), VILLE TEXT(30), CA DOUBLE, NB LONG,
// ACTIF BIT, DNAIS DATETIME, NOTE MEMO, CODE TEXT):
//   1 Dupont  Lyon   1500.5  3  True  15/01/1980           "note a"
//   2 martin  Paris  200     7  False 31/12/1999 13:30:00  Null
//   3 Élise   lyon   Null    1  True  Null                 "x"
//   4 Zoé     Nantes 99.25   12 False 29/02/2000           Null
//   5 O'Brien Brest  0       0  True  Null                 Null
// VILLES (NOMV TEXT(30), CP TEXT(5), REG LONG): Lyon 69000 1, Paris 75000 2,
//   Nantes 44000 3. REGIONS (R LONG, NOMR TEXT(30)): 1 Rhône, 2 IDF.
db::Connection makeFixture(const char* path = kPath);

// Cells of every row, "a|b" per row, rows joined by "/"; Null is "NULL";
// numbers in C form (std::to_chars), text as stored.
std::string rowsOf(db::Recordset& rs);
std::string query(db::Connection& c, const std::string& sql, const std::vector<db::Value>& params = {});

// The error code an expression throws, 0 when it throws none.
template <class F>
long errorOf(F&& f)
{
    try {
        f();
    } catch (const db::Error& e) {
        return e.code();
    }
    return 0;
}

}  // namespace dbtest
