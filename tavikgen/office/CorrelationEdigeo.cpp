// The office window's correlation of parcel centres with the EDIGEO
// cadastre's centroids (CDialGesUlme.h).
#include <cstdio>
#include <string>

#include "fundal/console/console.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/Requetes.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CDialEditBox.h"

namespace {

// The inner join gives a parcel once per matching centroid, with X and Y beside the GPARCELLES
// columns that the loop writes back. Parcels that already hold a CENT_Y are left out. The order on
// REF_ARC keeps the parcels of one affair together, so the loop stamps that affair once.
constexpr const char* kStandard =
    "SELECT X, Y, R, GPARCELLES.* FROM GPARCELLES INNER JOIN CentroidesEdigeo ON (GPARCELLES.TCOM_INSEE = "
    "CentroidesEdigeo.Commune) AND (GPARCELLES.PSECTION = CentroidesEdigeo.Sect) AND (GPARCELLES.NUM_PAR = "
    "CentroidesEdigeo.NoParc) WHERE PSECTION Is Not Null AND NUM_PAR Is Not Null And NUM_PAR>0 AND (CENT_Y Is "
    "Null Or CENT_Y=0) ORDER BY REF_ARC;";
constexpr double kRayon = 10.1;

}  // namespace

void CDialGesUlme::onCorelleCentrosAvecEdigeo()
{
    // 1.
    CString nom = "_UpdateCentrosParEdigeo";
    CString saisi = nom;
    // A negative result keeps the preset name; any other takes the text as typed, and an emptied
    // one selects kStandard.
    if (EditStringBox(saisi, 0, "Nom de requete de Mise à Jour de centros à Utiliser (vide si standard)", 0, nullptr,
                      nullptr, this) >= 0)
        nom = saisi;
    // 2. A typed name only ever names a stored query or a table.
    MyRecordsetPtr rs;
    // Starts as a failure, so the two branches that open nothing end in the same message as an
    // Open that fails.
    int echec = -1;
    if (!g_pConnGesUlme) {
        rs.m_Error.m_Description = "base GESULME non ouverte";
    } else if (nom.empty()) {
        echec = rs.Open(kStandard, g_pConnGesUlme, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic);
    } else if (TableOuRequete(g_pConnGesUlme, nom.c_str())) {
        echec = rs.Open(nom.c_str(), g_pConnGesUlme, db::adCmdTable, db::adOpenDynamic, db::adLockOptimistic);
    } else {
        rs.m_Error.m_Description = "'" + nom + "' n'est ni une requête ni une table de la base";
    }
    if (echec) {
        char b[1200];
        std::snprintf(b, sizeof b, "Problème d'Ouverture de la DATABASE:%s", rs.m_Error.m_Description.c_str());
        sys::messageBox(hwnd(), b, "GESULME", sys::MB_OK);
        return;
    }
    bool directe = false;
    try {
        // When rows cannot be updated in place, or the question itself throws, directe stays false
        // and each row is written by its INDEX instead.
        directe = rs.m_pRecordset->supports(db::adUpdate);
    } catch (const db::Error&) {
    }
    // 3., 4.
    std::string derniere = "$xx$";
    int compte = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        CString ref;
        int centY = 0, index = 0;
        double x = 0, y = 0;
        rs.GetValue("REF_ARC", ref);
        rs.GetValue("CENT_Y", centY);
        rs.GetValue("X", x);
        rs.GetValue("Y", y);
        // A typed query may return rows that kStandard would leave out, so rows with a centre, or
        // without a positive Y to copy, are passed over here too.
        if (centY >= 1 || y <= 0) continue;
        const int projection = GetNoProjection(static_cast<int>(x), static_cast<int>(y));
        bool ecrit = false;
        if (directe) {
            rs.SetValue("CENT_X", x);
            rs.SetValue("CENT_Y", y);
            rs.SetValue("RAYON", kRayon);
            rs.SetValue("PROJECTION", projection);
            ecrit = rs.Update(1) == 0;
        } else if (rs.GetValue("INDEX", index) && index > 0) {
            try {
                // Each value as the recordset would store it in its column.
                auto comme = [&](const char* champ, const db::Value& v) {
                    // A value that does not convert to the column's type is sent unchanged.
                    db::Value out;
                    return db::convertTo(v, rs.m_pRecordset->field(champ).type(), out) ? out : v;
                };
                g_pConnGesUlme->execute("UPDATE GPARCELLES SET CENT_X=?, CENT_Y=?, RAYON=?, PROJECTION=? WHERE INDEX=?;",
                                        nullptr, db::adCmdText,
                                        {comme("CENT_X", db::Value(x)), comme("CENT_Y", db::Value(y)),
                                         comme("RAYON", db::Value(kRayon)), comme("PROJECTION", db::Value(projection)),
                                         db::Value(index)});
                ecrit = true;
            } catch (const db::Error& e) {
                // The error concerns this row alone: ecrit stays false, the row is not counted and
                // the loop goes on.
                mprintf("\n ***Erreur GPARCELLES : %s", e.description().c_str());
            }
        }
        if (!ecrit) continue;
        ++compte;
        // Compares with the previous written row only: references A, A, B stamp A once and B once.
        // Rows not written never get here, so an affair is stamped only after one of its parcels
        // changed.
        if (ref == derniere) continue;
        derniere = ref;
        MyRecordsetPtr a;
        if (a.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC =?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                   db::adLockOptimistic, {db::Value(ref)}) != 0)
            continue;
        for (; !a.Eof(); a.MoveNext()) {
            a.SetValue("DAT_AURIGE", COleDateTime::GetCurrentTime());
            a.Update(1);
        }
    }
    // 5.
    char b[64];
    std::snprintf(b, sizeof b, "%d Centroides mis à Jour", compte);
    sys::messageBox(hwnd(), b, "GESULME", sys::MB_OK);
}
