#include "tavikgen/office/Lambert93.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fundal/geodesy/CtesProj.h"
#include "platform/db/Connection.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"

namespace {

bool dansBande(long y) { return y >= 1500000 && y <= 3000000; }

// One chantier object for every conversion: making one reads the
// settings, which would cost more than the conversion itself.
Cchantier& convertisseur()
{
    static Cchantier cht;
    return cht;
}

int convertitEntiers(CtesProj* source, CtesProj* cible, long point[2])
{
    return convertisseur().Lambert(point, source, cible, nullptr);
}

int convertitReels(CtesProj* source, CtesProj* cible, double point[2])
{
    double p[3] = {point[0], point[1], 0};
    if (!convertisseur().Lambert(p, source, cible, nullptr)) return 0;
    point[0] = p[0];
    point[1] = p[1];
    return 1;
}

// A failed step: what the box shows.
struct Echec {
    std::string texte;
};

void boite(const std::string& texte) { sys::messageBox(0, texte, "", sys::MB_OK); }

void ecrit(MyRecordsetPtr& rs)
{
    if (rs.Update(1) != 0) throw Echec{rs.m_Error.m_Description.empty() ? "écriture refusée" : rs.m_Error.m_Description};
}

// Opens a query for writing; an open failure either skips the table
// (false) or stops the conversion.
bool ouvre(MyRecordsetPtr& rs, const char* sql, const _ConnectionPtr& c, bool arrete)
{
    if (rs.Open(sql, c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic) == 0) return true;
    if (arrete) {
        char texte[600];
        std::snprintf(texte, sizeof texte, "Problème d'Ouverture de la DATABASE:%s", rs.m_Error.m_Description.c_str());
        throw Echec{texte};
    }
    return false;
}

void bureau(CtesProj* source, CtesProj* cible, const _ConnectionPtr& c)
{
    MyRecordsetPtr rs;
    if (ouvre(rs, "SELECT * FROM GCOMMUNES WHERE CO_Y < 3000000 AND CO_Y > 1500000;", c, false)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            ConvertitPaire(source, cible, rs, "CO_X", "CO_Y");
            rs.SetValue("Z_LAMBERT", 6);
            ecrit(rs);
        }
        rs.Close();
    }
    ouvre(rs, "SELECT * FROM GPARCELLES WHERE CENT_Y < 3000000 AND CENT_Y > 1500000;", c, true);
    for (; !rs.Eof(); rs.MoveNext()) {
        ConvertitPaire(source, cible, rs, "CENT_X", "CENT_Y");
        rs.SetValue("PROJECTION", 6);
        ecrit(rs);
    }
    rs.Close();
    ouvre(rs, "SELECT * FROM GCHTMinMax WHERE Y_MIN > 1500000 AND Y_MIN < 3000000;", c, true);
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.SetValue("ZON_LAM", 6);
        int x = 0, y = 0;
        rs.GetValue("X_MIN", x);
        rs.GetValue("Y_MIN", y);
        if (dansBande(y)) {
            long p[2] = {x, y};
            if (convertitEntiers(source, cible, p)) {
                rs.SetValue("X_MIN", static_cast<int>(p[0]));
                rs.SetValue("Y_MIN", static_cast<int>(p[1]));
            }
            ConvertitPaire(source, cible, rs, "X_MAX", "Y_MAX");
            CString objet;
            rs.GetValue("OBJECT", objet);
            if (objet.size() > 10 && ConvertitObjet(source, cible, objet) > 0) rs.SetValue("OBJECT", objet.c_str());
        }
        ecrit(rs);
    }
    rs.Close();
}

void cadastre(CtesProj* source, CtesProj* cible, const _ConnectionPtr& c)
{
    MyRecordsetPtr rs;
    if (ouvre(rs, "SELECT * FROM Centroides WHERE Y>1500000 AND Y<3000000;", c, false)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            double p[2] = {0, 0};
            rs.GetValue("X", p[0]);
            rs.GetValue("Y", p[1]);
            if (dansBande(static_cast<long>(p[1])) && convertitReels(source, cible, p)) {
                rs.SetValue("X", p[0]);
                rs.SetValue("Y", p[1]);
                ecrit(rs);
            }
        }
        rs.Close();
    }
    if (ouvre(rs, "SELECT * FROM MinMaxSections WHERE YMin>1500000 AND YMin<3000000;", c, false)) {
        for (; !rs.Eof(); rs.MoveNext()) {
            double bas[2] = {0, 0}, haut[2] = {0, 0};
            rs.GetValue("XMin", bas[0]);
            rs.GetValue("YMin", bas[1]);
            rs.GetValue("XMax", haut[0]);
            rs.GetValue("YMax", haut[1]);
            if (!dansBande(static_cast<long>(bas[1])) || !convertitReels(source, cible, bas)) continue;
            rs.SetValue("XMin", bas[0]);
            rs.SetValue("YMin", bas[1]);
            if (dansBande(static_cast<long>(haut[1])) && convertitReels(source, cible, haut)) {
                rs.SetValue("XMax", haut[0]);
                rs.SetValue("YMax", haut[1]);
            }
            ecrit(rs);
        }
        rs.Close();
    }
}

// Runs one database's conversion in a transaction; false after the box
// when it was rolled back.
template <class Corps>
bool enTransaction(const _ConnectionPtr& c, const char* nom, Corps&& corps)
{
    try {
        c->beginTrans();
    } catch (const db::Error& e) {
        boite(std::string("Conversion de la base ") + nom + " annulée, base inchangée :\n" + e.description());
        return false;
    }
    std::string erreur;
    try {
        corps();
        c->commitTrans();
        return true;
    } catch (const Echec& e) {
        erreur = e.texte;
    } catch (const db::Error& e) {
        erreur = e.description();
    }
    try {
        c->rollbackTrans();
    } catch (const db::Error&) {
    }
    boite(std::string("Conversion de la base ") + nom + " annulée, base inchangée :\n" + erreur);
    return false;
}

}  // namespace

int ConvertitPaire(CtesProj* source, CtesProj* cible, MyRecordsetPtr& recordset, const char* champX,
                   const char* champY)
{
    int x = 0, y = 0;
    recordset.GetValue(champX, x);
    recordset.GetValue(champY, y);
    if (!dansBande(y)) return 0;
    long p[2] = {x, y};
    if (!convertitEntiers(source, cible, p)) return 0;
    recordset.SetValue(champX, static_cast<int>(p[0]));
    recordset.SetValue(champY, static_cast<int>(p[1]));
    return 1;
}

int ConvertitObjet(CtesProj* source, CtesProj* cible, CString& objet)
{
    std::string copie;
    int n = 0;
    size_t pos = 0;
    while (pos < objet.size()) {
        const size_t pv = objet.find(';', pos);
        if (pv == std::string::npos) break;
        copie.append(objet, pos, pv + 1 - pos);
        pos = pv + 1;
        const size_t ex = objet.find('!', pos);
        if (ex == std::string::npos || ex - pos < 3) continue;
        const std::string point = objet.substr(pos, ex - pos);
        char* fin = nullptr;
        const long x = std::strtol(point.c_str(), &fin, 10);
        if (*fin != ',') continue;
        const long y = std::strtol(fin + 1, &fin, 10);
        if (*fin != '\0' || y < 1500001 || y > 2999999) continue;
        long p[2] = {x, y};
        if (!convertitEntiers(source, cible, p)) continue;
        char texte[48];
        std::snprintf(texte, sizeof texte, "%ld,%ld!", p[0], p[1]);
        copie += texte;
        pos = ex + 1;
        ++n;
    }
    if (n > 0) objet = copie + objet.substr(pos);
    return n;
}

int GesulmeLambert93()
{
    CtesProj* source = CtesProj::GetProjection("L-IIE");
    CtesProj* cible = CtesProj::GetProjection("L-93");
    if (cible != CtesProj::g_pProjDefGesulme) {
        boite("Le Logiciel n'est pas en Lambert 93");
        return 0;
    }
    if (!source || !cible) {
        boite("Projections Non définies");
        return 0;
    }
    if (!g_InitGesUlme()) return 0;
    int r = enTransaction(g_pConnGesUlme, "GESULME", [&] { bureau(source, cible, g_pConnGesUlme); });
    if (r && g_pConnCadastreEdigeo)
        r = enTransaction(g_pConnCadastreEdigeo, "CADASTRE", [&] { cadastre(source, cible, g_pConnCadastreEdigeo); });
    g_CloseGesUlme();
    if (r) boite("Conversion Terminée");
    return r;
}
