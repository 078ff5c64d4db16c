// Drawing affairs: parcel centroids and chantier boxes or outlines of the
// office database, into the CAD host (the plug-in's callbacks) and into the
// current web map dialog. Rows are drawn as they are read.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/fVar.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CDialWhatToDraw.h"
#include "tavikgen/office/FiltreObjets.h"
#include "tavikgen/office/GesUlme.h"

namespace {

// The right join keeps parcels whose affair row is missing. REF_ARC and TCOM_INSEE come from more
// than one table, which is why DrawCentro asks for them by qualified name first. The trailing
// space lets a WHERE be appended.
constexpr const char* kCentroides =
    "SELECT * FROM (GAFFAIRES RIGHT JOIN GPARCELLES ON GAFFAIRES.REF_ARC = GPARCELLES.REF_ARC) LEFT JOIN GCommunes "
    "ON left(GAFFAIRES.TCOM_INSEE,5) = GCommunes.TCOM_INSEE ";
constexpr const char* kChantiers =
    "SELECT * FROM (GAFFAIRES RIGHT JOIN GCHTMinMax ON GAFFAIRES.REF_ARC = GCHTMinMax.REF_ARC) LEFT JOIN GCommunes "
    "ON left(GAFFAIRES.TCOM_INSEE,5) = GCommunes.TCOM_INSEE ";

// A column of a join by its qualified name, else by its plain name.
CString texte(MyRecordsetPtr& rs, const char* qualifie, const char* simple)
{
    CString v;
    if (!rs.GetValue(qualifie, v)) rs.GetValue(simple, v);
    return v;
}

CString texte(MyRecordsetPtr& rs, const char* nom)
{
    CString v;
    rs.GetValue(nom, v);
    return v;
}

int entier(MyRecordsetPtr& rs, const char* nom)
{
    int v = 0;
    rs.GetValue(nom, v);
    return v;
}

// Bit 2 of where asks for the map and bit 1 for the CAD host, so 3 draws in both; a null result
// skips that target.
CGeolocDlg* carte(int where) { return (where & 2) ? CGeolocDlg::Courante() : nullptr; }
CAcadFunctions* acad(int where) { return (where & 1) ? vfVar.pAcadFunctions : nullptr; }

// The office database opened for the moment when it is closed.
struct BaseOuverte {
    bool ouverte = false;
    BaseOuverte()
    {
        // Opens only when no connection exists, and the destructor closes only what was opened
        // here, so a connection the window already holds survives.
        if (!g_pConnGesUlme) ouverte = g_InitGesUlme() != 0;
    }
    ~BaseOuverte()
    {
        if (ouverte) g_CloseGesUlme();
    }
    BaseOuverte(const BaseOuverte&) = delete;
    BaseOuverte& operator=(const BaseOuverte&) = delete;
};

// Every row of a query drawn by fn; a query that does not open draws
// nothing.
template <class F>
int dessineRequete(const std::string& sql, const std::vector<db::Value>& valeurs, F fn)
{
    if (!g_pConnGesUlme) return 0;
    MyRecordsetPtr rs;
    if (rs.Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenForwardOnly, db::adLockReadOnly, valeurs) != 0) return 0;
    int total = 0;
    while (!rs.Eof()) {
        total += fn(rs);
        // A failed move ends the loop; otherwise the same row could be drawn again without end.
        if (rs.MoveNext() != 0) break;
    }
    rs.Close();
    return total;
}

}  // namespace

int CDialGesUlme::FilterMinMaxObj(CString& objet, long* box, int keep)
{
    // The leading :: reaches the free function; without it the method would call itself.
    return ::FilterMinMaxObj(objet, box, keep);
}

// The result counts the row, not the drawings: 1 as soon as the centre and radius are not 0, even
// when neither target is there. The CAD host also gets g_PROJDefGesulme, the map does not.
int CDialGesUlme::DrawCentro(MyRecordsetPtr& rs, int where)
{
    const int x = entier(rs, "CENT_X"), y = entier(rs, "CENT_Y"), rayon = entier(rs, "RAYON");
    if (x == 0 || y == 0 || rayon == 0) return 0;
    // Commune 44109, section AB and number 12 give "44109AB&12 : " followed by ATITRE and VAL_ALP.
    const CString etiquette = texte(rs, "GPARCELLES.TCOM_INSEE", "TCOM_INSEE") + texte(rs, "PSECTION") + "&" +
                              texte(rs, "NUM_PAR") + " : " + texte(rs, "ATITRE") + " " + texte(rs, "VAL_ALP");
    const CString reference = texte(rs, "GPARCELLES.REF_ARC", "REF_ARC");
    double centre[3] = {static_cast<double>(x), static_cast<double>(y), 0};
    if (CGeolocDlg* c = carte(where)) c->DrawCentro(centre, rayon, reference.c_str(), etiquette.c_str());
    if (CAcadFunctions* a = acad(where))
        a->GAcadDrawCentro(centre, rayon, reference.c_str(), etiquette.c_str(), CtesProj::g_PROJDefGesulme);
    return 1;
}

// One row is drawn either as a box or as an outline, by its OBJECT: under 3 characters it is a box
// and needs bit 2 of what, otherwise it is an outline and needs bit 4. The result adds up what the
// targets return.
int CDialGesUlme::DrawCht(MyRecordsetPtr& rs, int where, int what, long* box)
{
    const int xmax = entier(rs, "X_MAX"), xmin = entier(rs, "X_MIN"), ymax = entier(rs, "Y_MAX"),
              ymin = entier(rs, "Y_MIN");
    if (xmax == 0 || xmin == 0 || ymax == 0 || ymin == 0) return 0;
    const CString reference = texte(rs, "GCHTMinMax.REF_ARC", "REF_ARC");
    const CString titre = texte(rs, "TITRE_CHT");
    CString objet = texte(rs, "OBJECT");
    double bas[3] = {static_cast<double>(xmin), static_cast<double>(ymin), 0};
    double haut[3] = {static_cast<double>(xmax), static_cast<double>(ymax), 0};
    int total = 0;
    if (objet.size() < 3) {
        if (!(what & 2)) return 0;
        if (CGeolocDlg* c = carte(where)) total += c->DrawBox(bas, haut, reference.c_str(), titre.c_str());
        if (CAcadFunctions* a = acad(where))
            total += a->GAcadDrawBox(bas, haut, reference.c_str(), titre.c_str(), CtesProj::g_PROJDefGesulme);
        return total;
    }
    // The filter also shortens objet to the outlines touching the box, so it must run before
    // drawing. A null box keeps the text whole.
    if (!(what & 4) || FilterMinMaxObj(objet, box, 1) < 1) return 0;
    if (CGeolocDlg* c = carte(where)) total += c->DrawObj(objet.c_str(), reference.c_str(), titre.c_str(), box);
    if (CAcadFunctions* a = acad(where))
        total += a->GAcadDrawObj(objet.c_str(), reference.c_str(), titre.c_str(), CtesProj::g_PROJDefGesulme, box);
    return total;
}

int CDialGesUlme::DrawAffaires(int where, int what, double* box)
{
    long boite[4];
    // Checked first, so an unusable region neither opens the database nor shows the dialog.
    if (!BoiteRegion(box, boite)) return 0;
    BaseOuverte base;
    // Bit 8 asks the user, whose choice replaces all of what; a cancel draws nothing, and base
    // still closes what it opened.
    if (what & 8) {
        CDialWhatToDraw choix(this);
        if (choix.doModal() != sys::IDOK) return 0;
        what = choix.m_WhatToDraw;
    }
    // The order follows the question marks of both queries: xmax, xmin, ymax, ymin. With a region
    // from 0 to 100, a centre at 105 with radius 10 still matches in X, since 95<=100 and 115>=0.
    const std::vector<db::Value> region = {db::Value(boite[2]),
                                           db::Value(boite[0]),
                                           db::Value(boite[3]),
                                           db::Value(boite[1])};
    int total = 0;
    if (what & 1)
        total += dessineRequete(std::string(kCentroides) +
                                    " WHERE CENT_X-RAYON<=? AND CENT_X+RAYON>=? AND CENT_Y-RAYON<=? AND CENT_Y+RAYON>=? ;",
                                region, [&](MyRecordsetPtr& rs) { return DrawCentro(rs, where); });
    if (what & 6)
        total += dessineRequete(std::string(kChantiers) +
                                    " WHERE X_MIN<=? AND X_MAX>=? AND Y_MIN<=? AND Y_MAX>=? ;",
                                region, [&](MyRecordsetPtr& rs) { return DrawCht(rs, where, what, boite); });
    return total;
}

void CDialGesUlme::OnDrawSelectAffairesToAcad()
{
    if (!MsgLancerAutocad(nullptr)) return;
    BaseOuverte base;
    MyRecordsetPtr* rs = m_ListAffaires.GetRecordSet();
    std::vector<db::Value> references;
    std::string marques;
    const int n = m_ListAffaires.itemCount();
    for (int i = 0; i < n; ++i) {
        if (i != m_ListAffaires.m_nCurItem && !(m_ListAffaires.itemState(i, ui::LVIS_SELECTED) & ui::LVIS_SELECTED)) continue;
        if (!rs || m_ListAffaires.MoveRecordset(i) < 0) continue;
        CString ref;
        if (!rs->GetValue("REF_ARC", ref)) continue;
        references.emplace_back(ref);
        // One mark per bound reference, so three give "?,?,?"; the two queries reuse the same
        // list.
        marques += marques.empty() ? "?" : ",?";
    }
    if (references.empty()) return;
    CDialWhatToDraw choix(this);
    if (choix.doModal() != sys::IDOK) return;
    const int what = choix.m_WhatToDraw;
    if (what & 1)
        dessineRequete(std::string(kCentroides) + " WHERE GPARCELLES.REF_ARC IN (" + marques +
                           ") AND GPARCELLES.CENT_X Is Not Null And Not GPARCELLES.CENT_X=0;",
                       references, [&](MyRecordsetPtr& r) { return DrawCentro(r, 1); });
    if (what & 6)
        dessineRequete(std::string(kChantiers) + " WHERE GCHTMinMax.REF_ARC IN (" + marques +
                           ") AND GCHTMinMax.X_MIN Is Not Null And Not GCHTMinMax.X_MIN=0;",
                       references, [&](MyRecordsetPtr& r) { return DrawCht(r, 1, what, nullptr); });
    // The loop above moved the list's recordset, so it goes back to the current row.
    if (m_ListAffaires.m_nCurItem >= 0) m_ListAffaires.MoveRecordset(m_ListAffaires.m_nCurItem);
}

void CDialGesUlme::OnDrawAffairesInScrAcad()
{
    if (!MsgLancerAutocad(nullptr)) return;
    // In a menu macro ^C cancels, so a command still running is left before SGEOMAKE starts.
    vfVar.pAcadFunctions->GAcadSendMenuCommand("^C^CSGEOMAKE T");
}
