// The cadastre's test fixtures: a parcel database (a SQLite file under the
// project's data-file name, tables as the land-consolidation database has
// them), made and read back with the sqlite3 shell; centroid blocks as
// entity records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "platform/cad/Application.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/Python.h"
#include "wyn/vectorbase/SourceInteg.h"

namespace cadtest {

// The tables of the parcel database that the cadastre reads.
inline const char* const kSchema[] = {
    "CREATE TABLE COMMUNES (CIndex LONG, Ccodep TEXT(2), Ccocom TEXT(3), CNom TEXT(40))",
    "CREATE TABLE PApport (AIndex LONG, ACommune LONG, ASect TEXT(10), ANParc TEXT(10), AFolio TEXT(12), "
    "ASurfCad DOUBLE, ASurface DOUBLE, AXyCentro TEXT(40), AObservTech TEXT(80))",
    "CREATE TABLE COMPTES (CFOLIO TEXT(12), NomCourt TEXT(60))",
    "CREATE TABLE COMPTECOMMUNE (CCINDEX LONG, CFOLIO TEXT(12), CTERRIER TEXT(7))",
    "CREATE TABLE ZEVExcedantsBrams (XPIndex LONG, ERELIQ TEXT(10), XAffect TEXT(10))",
    "CREATE TABLE ZEVETATPARC (OIndex LONG, ERELIQ TEXT(10), SURF DOUBLE, NDEFI TEXT(10), NoPLAN TEXT(10))",
};

// "C:\CAD<n>\REMEMB.mdb" made with the tables and the rows given (SQL of
// the desktop dialect), named as the current project's data file.
inline std::string baseParcelles(const std::vector<std::string>& lignes = {})
{
    static int serie = 0;
    const std::string dossier = "C:\\CAD" + std::to_string(++serie);
    sys::createDirectories(dossier);
    const std::string chemin = dossier + "\\REMEMB.mdb";
    db::createDatabase(chemin);
    db::Connection c;
    c.open("Data Source=" + db::quoteConnectionValue(chemin));
    for (const char* t : kSchema) c.execute(t);
    for (const std::string& l : lignes) c.execute(l);
    c.close();
    chtdef.m_Fichiers = chemin;
    return chemin;
}

// The sqlite3 shell on the database: its output.
inline std::string sqlite(const std::string& chemin, const std::string& sql)
{
    int rc = -1;
    const std::string sortie = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(chemin), sql}, &rc);
    EXPECT_EQ(rc, 0) << sortie;
    return sortie;
}

// An entity record of a type on a layer.
inline _UENT* enregistrement(const char* type, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    char t[16];
    std::snprintf(t, sizeof t, "%s", type);
    e_write(r, 0, t);
    std::string c = calque;
    e_write(r, 8, c.data());
    return r;
}

struct Attribut {
    const char* tag;
    const char* texte;  // null: none
    double x = 0, y = 0;  // alignment point
    double hauteur = 1;
    double rotation = 0;  // radians
};

// An INSERT of the block at (x, y) followed by its attributes (centred on
// their alignment point).
inline _UENT* centroide(const char* bloc, double x, double y, const std::vector<Attribut>& attributs,
                        const char* calque = "0")
{
    _UENT* r = enregistrement("INSERT", calque);
    std::string b = bloc;
    e_write(r, 2, b.data());
    const double p[3] = {x, y, 0};
    e_write(r, 10, p);
    for (const Attribut& a : attributs) {
        _UENT* s = e_ajoute(1, r);
        char t[16] = "ATTRIB";
        e_write(s, 0, t);
        std::string c = calque, g = a.tag;
        e_write(s, 8, c.data());
        e_write(s, 2, g.data());
        if (a.texte) e_write(s, 1, a.texte);
        const double q[3] = {a.x, a.y, 0};
        e_write(s, 10, q);
        e_write(s, 11, q);
        e_write(s, 40, &a.hauteur);
        e_write(s, 50, &a.rotation);
        const int16_t centre = 1;
        e_write(s, 72, &centre);
    }
    return r;
}

// The attribute of a tag after an INSERT, null when none.
inline _UENT* attribut(_UENT* insert, const char* tag)
{
    for (_UENT* a = insert ? insert->suivant : nullptr; a && a->genre == 1 && a->type == T_ATTRIB; a = a->suivant)
        if (std::string(a->e.bloc) == tag) return a;
    return nullptr;
}

// The tags and texts of the attributes, "TAG=texte" joined by " ".
inline std::string attributs(_UENT* insert)
{
    std::string s;
    for (_UENT* a = insert ? insert->suivant : nullptr; a && a->genre == 1 && a->type == T_ATTRIB; a = a->suivant)
        s += (s.empty() ? "" : " ") + std::string(a->e.bloc) + "=" + (a->e.texte ? a->e.texte : "");
    return s;
}

// The drawing of wyn/tests/data/cadastre_dessin.py (written by ezdxf) made
// the current document; its Windows path.
inline std::string dessinCentroides()
{
    static int serie = 0;
    const std::string chemin = tavik::test::rootPath() + "/centroides" + std::to_string(++serie) + ".dxf";
    lanceOracle("cadastre_dessin.py", {chemin});
    const std::string windows = "Z:" + chemin;
    EXPECT_NE(cad::openDocument(windows), nullptr);
    mode_acad = 1;
    return windows;
}

// The current drawing's entities as records (the caller frees them).
inline std::vector<_UENT*> entitesDuDessin()
{
    std::vector<_UENT*> v;
    CSourceInteg s;
    if (s.Prepare('A', nullptr, nullptr) <= 0) return v;
    s.Rembobine();
    while (s.FichierSuivant()) {
        _UENT* r = nullptr;
        while (s.EntiteSuivante(&r) > 0) {
            v.push_back(r);
            r = nullptr;
        }
        e_libere(&r);
    }
    return v;
}

// Records that free themselves.
struct Records {
    std::vector<_UENT*> v;
    ~Records()
    {
        for (_UENT*& r : v) e_libere(&r);
    }
    // The first INSERT of the block (at x when given).
    _UENT* insert(const char* bloc, double x = _RVIDE) const
    {
        for (_UENT* r : v)
            if (r->type == T_INSERT && std::string(r->e.bloc) == bloc && (x == _RVIDE || r->e.pts[0][0] == x)) return r;
        return nullptr;
    }
};

}  // namespace cadtest
