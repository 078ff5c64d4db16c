// Conversion of the office and cadastre databases from the extended
// Lambert II projection ("L-IIE") to Lambert 93 ("L-93"), in place.
//   Rows selected (strict bounds 1500000 < northing < 3000000): GCOMMUNES
//   (CO_X, CO_Y; Z_LAMBERT = 6), GPARCELLES (CENT_X, CENT_Y; PROJECTION =
//   6), GCHTMinMax (X_MIN, Y_MIN, X_MAX, Y_MAX and the first point of each
//   object of OBJECT; ZON_LAM = 6) on the office connection; Centroides
//   (X, Y) and MinMaxSections (XMin, YMin, XMax, YMax) on the cadastre
//   connection when it is open. Office columns are whole metres (integer
//   form of Cchantier::Lambert, truncated); the cadastre's are reals and
//   keep their fractions.
//   Each database is converted in one transaction: a row that cannot be
//   written, or a GPARCELLES / GCHTMinMax query that cannot be opened,
//   rolls that database back whole and stops, after the box
//   "Conversion de la base %s annulée, base inchangée :\n%s". Lambert 93
//   northings (above 6000000) lie outside every band, so a second run
//   converts nothing.
// Threads: the user-interface thread (the projections are process-wide).
#pragma once

#include "tavikgen/api.h"
#include "widgal/db/MyRecordsetPtr.h"

class CtesProj;

// The pair (x field, y field) of the current record from source to target
// when its northing lies in [1500000, 3000000]: 1 converted and both
// fields set (not written), 0 outside the band or when a conversion fails.
TAVIKGEN_API int ConvertitPaire(CtesProj* source, CtesProj* cible, MyRecordsetPtr& recordset,
                                const char* champX, const char* champY);
// Converts the first point after each ';' of an OBJECT text whose northing
// lies in [1500001, 2999999] (the other points are offsets from it); the
// number converted, the text rewritten only when it is not 0.
TAVIKGEN_API int ConvertitObjet(CtesProj* source, CtesProj* cible, CString& objet);
// The whole command, its boxes included: 1 done, 0 when stopped (guards,
// or a database rolled back).
TAVIKGEN_API int GesulmeLambert93();
