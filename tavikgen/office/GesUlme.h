// The office databases: the office database (affairs, parties, chantiers,
// parcels, communes, the parameter families of GPARAM) and the cadastre
// database (Centroides, MinMaxSections), both reached through connections
// that every office dialog shares, counted by g_InitGesUlme and
// g_CloseGesUlme; the schema upgrade of the office database; the window of
// record numbers this office may give and the allocation of new numbers.
//
//   Settings: the online flag (pvg->EnLigne, "EnLigne") and the office
//   database path (pvg->BaseGestion, "DataBase") are read at the library's
//   load (CTavikgenApp.h); "DataCadastre" of "GESULME" [GESULME] (L then R)
//   names the cadastre database, used when longer than 2 characters.
//   Opening (g_InitGesUlme): counts one more user in every case; creates
//   the highlight brush once; loads the projections. With the online flag
//   0 or no path: the box "Fichier GESULME Non déclaré INTROUVABLE ou
//   Bloqué >> Plantage garanti" and 0. The office connection is opened
//   (client cursors) when none is open or when the path of the general
//   variables names another file than the open one, and kept otherwise, so
//   that the recordsets of the office lists stay open; the cadastre
//   connection is opened once and kept. A file that cannot be opened gives
//   the box and 0. Then the window (iMIN, iMAX: VAL_NUM of the GPARAM rows
//   of families "iMIN" and "iMAX"; a missing row keeps the value, 0 at
//   load) and the upgrade; 1.
//   Upgrade (every opening), from the version row (GPARAM "VER", NUM_PAR 1,
//   VAL_NUM; a missing row is version 0), each step in one transaction
//   that also writes the version it reaches:
//     below 12: BudjetPrev LONG on GAFFAIRES, GEOF BIT and SCADASTRE INT on
//       GPARCELLES, GEOF = -1 on every parcel; version 12;
//     below 13: GOpCode TEXT(12) on GAFFAIRES (its failure ignored: the
//       column may be there), filled from the family "FA" (ABR of the row
//       whose NUM_PAR is the affair's FAM1OPE) where empty; version 13;
//     below 14: DAT_CLOTUR DATE on GAFFAIRES filled with DAT_ARC, DAT_DELAIS
//       DATE on GAFFAIRES, SEMAIL TEXT(50) on GSERVICES, each column added
//       only when missing (DAT_CLOTUR filled only when added); version 14.
//   A failed step is rolled back whole, its statement and the provider's
//   text printed on the console in one line, and the upgrade stops: the
//   next opening tries that step again. The opening still gives 1.
//   Closing (g_CloseGesUlme): one user less (never below 0); the last one
//   closes the office connection, then the cadastre one; the count left.
//   Spellings: column names compare without regard to case (GOpCode,
//   GOPCODE; Index, INDEX), so every spelling reaches one column.
// Threads: the user-interface thread of the program (no lock).
#pragma once

#include <cstdint>

#include "platform/ui/Canvas.h"
#include "tavikgen/api.h"
#include "widgal/db/MyRecordsetPtr.h"

// The office and cadastre connections; null when closed.
extern TAVIKGEN_API _ConnectionPtr g_pConnGesUlme;
extern TAVIKGEN_API _ConnectionPtr g_pConnCadastreEdigeo;
// The record-number window of this office (0 when its rows are missing).
extern TAVIKGEN_API std::int32_t g_iMIN;
extern TAVIKGEN_API std::int32_t g_iMAX;
// The brush of highlighted fields (255, 255, 128), made by the first
// g_InitGesUlme; null before.
extern TAVIKGEN_API const ui::Brush* g_pBrushGesUlme;

// 1 when the office database is open, else 0 (after the box).
TAVIKGEN_API int g_InitGesUlme();
// The users left.
TAVIKGEN_API int g_CloseGesUlme();

// Starts a new record of table in recordset (left on the new record, not
// written) and gives its number in field, inside the window: the number
// the database proposes (an auto-number column's next value) when iMAX is
// below 1 (no window: that value is the result), or when it lies strictly
// between iMIN and iMAX; otherwise one more than the largest number of the
// table inside the window (found on the key's index), written into the
// field; iMIN + 1 when the window holds none yet. The recordset holds the
// table's columns and only the new record. 0 when the table cannot be
// opened or table or field is not a plain name (letters, digits, '_'),
// after the recordset's report line. The caller fills the other fields and
// writes the record (Update), which fails with the key error when another
// station stored the same number first.
TAVIKGEN_API std::int32_t NouvelIndex(MyRecordsetPtr& recordset, const char* table, const char* field);
