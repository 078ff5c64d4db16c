#include "tavikgen/office/GesUlme.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "widgal/db/Database.h"

_ConnectionPtr g_pConnGesUlme;
_ConnectionPtr g_pConnCadastreEdigeo;
std::int32_t g_iMIN = 0;
std::int32_t g_iMAX = 0;
const ui::Brush* g_pBrushGesUlme = nullptr;

namespace {

std::uint32_t g_nUtilisateurs = 0;

bool ouverte(const _ConnectionPtr& c)
{
    return c && (c->state() & db::adStateOpen);
}

void ferme(_ConnectionPtr& c)
{
    if (!c) return;
    try {
        c->close();
    } catch (const db::Error& e) {
        Database::Erreur(e, "g_CloseGesUlme");
    }
    c.reset();
}

void echec()
{
    sys::messageBox(0, "Fichier GESULME Non déclaré INTROUVABLE ou Bloqué >> Plantage garanti", "", sys::MB_OK);
}

// VAL_NUM of the one GPARAM row of a family, into value when found.
void lireBorne(const char* sql, std::int32_t& value)
{
    MyRecordsetPtr rs;
    if (rs.Open(sql, g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) != 0) return;
    int v = 0;
    if (!rs.Eof() && rs.GetValue("VAL_NUM", v)) value = v;
    rs.Close();
}

// One step of the upgrade. The statement that failed, or nothing.
struct Etape {
    db::Connection& c;
    bool ligneVersion;  // the version row exists
    std::string enCours;

    bool colonnePresente(const char* table, const char* colonne)
    {
        enCours = std::string("SELECT * FROM [") + table + "] WHERE 1=0";
        return c.execute(enCours).fieldIndex(colonne) >= 0;
    }
    void run(const char* sql)
    {
        enCours = sql;
        c.execute(sql, nullptr, db::adCmdText);
    }
    void version(int v)
    {
        if (ligneVersion) {
            enCours = "UPDATE GPARAM SET VAL_NUM=? WHERE FAM_PAR='VER' AND NUM_PAR=1";
            c.execute(enCours, nullptr, db::adCmdText, {db::Value(v)});
        } else {
            enCours = "INSERT INTO GPARAM (FAM_PAR, NUM_PAR, VAL_NUM) VALUES ('VER', 1, ?)";
            c.execute(enCours, nullptr, db::adCmdText, {db::Value(v)});
        }
    }
    // Runs body in a transaction that also writes version v; false after
    // the report line when it failed (nothing of it stays).
    template <class Corps>
    bool transaction(int v, Corps&& corps)
    {
        c.beginTrans();
        try {
            corps();
            version(v);
            c.commitTrans();
            ligneVersion = true;
            return true;
        } catch (const db::Error& e) {
            try {
                c.rollbackTrans();
            } catch (const db::Error&) {
            }
            mprintf("\n***Erreur mise à jour de la base GESULME (version %d) : %s : %s", v, enCours.c_str(),
                    e.description().c_str());
            return false;
        }
    }
};

void miseAJour(db::Connection& c)
{
    int version = 0;
    bool ligne = false;
    {
        MyRecordsetPtr rs;
        if (rs.Open("SELECT * FROM GPARAM WHERE FAM_PAR='VER' AND NUM_PAR=1;", g_pConnGesUlme, db::adCmdText,
                    db::adOpenDynamic, db::adLockOptimistic) != 0)
            return;
        if (!rs.Eof()) {
            ligne = true;
            rs.GetValue("VAL_NUM", version);
        }
        rs.Close();
    }
    if (version >= 14) return;
    Etape e{c, ligne, {}};
    if (version < 12 && !e.transaction(12, [&] {
            e.run("ALTER TABLE GAFFAIRES ADD COLUMN BudjetPrev LONG;");
            e.run("ALTER TABLE GPARCELLES ADD COLUMN GEOF BIT,SCADASTRE INT;");
            e.run("UPDATE GPARCELLES SET GEOF=-1;");
        }))
        return;
    if (version < 13 && !e.transaction(13, [&] {
            try {
                e.run("ALTER TABLE GAFFAIRES ADD COLUMN GOpCode TEXT(12);");
            } catch (const db::Error&) {
                // the column may be there already
            }
            e.run("UPDATE GAFFAIRES LEFT JOIN GPARAM ON GAFFAIRES.FAM1OPE = GPARAM.NUM_PAR SET GAFFAIRES.GOpCode = "
                  "GPARAM.ABR WHERE GPARAM.FAM_PAR='FA' AND GAFFAIRES.GOpCode Is Null;");
        }))
        return;
    if (version < 14)
        e.transaction(14, [&] {
            // A column already there (an upgrade left half done by an older
            // program) keeps what it holds.
            if (!e.colonnePresente("GAFFAIRES", "DAT_CLOTUR")) {
                e.run("ALTER TABLE GAFFAIRES ADD COLUMN DAT_CLOTUR DATE;");
                e.run("UPDATE GAFFAIRES SET [DAT_CLOTUR] = [DAT_ARC];");
            }
            if (!e.colonnePresente("GAFFAIRES", "DAT_DELAIS")) e.run("ALTER TABLE GAFFAIRES ADD COLUMN DAT_DELAIS DATE;");
            if (!e.colonnePresente("GSERVICES", "SEMAIL")) e.run("ALTER TABLE GSERVICES ADD COLUMN SEMAIL TEXT(50);");
        });
}

bool nomSimple(const char* s)
{
    if (!s || !*s) return false;
    for (const char* p = s; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// Whether the open connection is on the file the general variables name.
bool memeFichier(const _ConnectionPtr& c, const char* chemin)
{
    return ouverte(c) && sys::equalsNoCase(c->dataSource(), sys::fullPath(chemin));
}

}  // namespace

int g_InitGesUlme()
{
    static const ui::Brush surligne{ui::rgb(255, 255, 128), false};
    g_pBrushGesUlme = &surligne;
    ++g_nUtilisateurs;
    CtesProj::InitProjections(0);
    if (!pvg || pvg->EnLigne == 0 || !pvg->BaseGestion[0]) {
        echec();
        return 0;
    }
    const std::string chemin(pvg->BaseGestion, ::strnlen(pvg->BaseGestion, sizeof pvg->BaseGestion));
    if (!memeFichier(g_pConnGesUlme, chemin.c_str())) {
        ferme(g_pConnGesUlme);
        Database base;
        g_pConnGesUlme = base.OpenDB(chemin.c_str(), 0, db::adUseClient);
        if (ouverte(g_pConnGesUlme) && !g_pConnCadastreEdigeo) {
            char cadastre[5001] = {};
            if (gets_ini("GESULME", "GESULME", "LR", "DataCadastre", cadastre, 5000) > 2 && std::strlen(cadastre) > 2) {
                g_pConnCadastreEdigeo = base.OpenDB(cadastre, 0, db::adUseClient);
                if (!ouverte(g_pConnCadastreEdigeo)) g_pConnCadastreEdigeo.reset();
            }
        }
    }
    if (!ouverte(g_pConnGesUlme)) {
        g_pConnGesUlme.reset();
        echec();
        return 0;
    }
    lireBorne("SELECT * FROM GPARAM WHERE FAM_PAR='iMIN';", g_iMIN);
    lireBorne("SELECT * FROM GPARAM WHERE FAM_PAR='iMAX';", g_iMAX);
    try {
        miseAJour(*g_pConnGesUlme);
    } catch (const db::Error& e) {
        Database::Erreur(e, "g_InitGesUlme");
    }
    return 1;
}

int g_CloseGesUlme()
{
    if (g_nUtilisateurs > 0) --g_nUtilisateurs;
    if (g_nUtilisateurs == 0 && g_pConnGesUlme) {
        ferme(g_pConnGesUlme);
        ferme(g_pConnCadastreEdigeo);
    }
    return static_cast<int>(g_nUtilisateurs);
}

std::int32_t NouvelIndex(MyRecordsetPtr& recordset, const char* table, const char* field)
{
    if (!nomSimple(table) || !nomSimple(field)) {
        recordset.Erreur("nom de table ou de champ refusé", "NouvelIndex");
        return 0;
    }
    const std::string t = std::string("[") + table + "]", f = std::string("[") + field + "]";
    // The table's columns without its rows: the new record is all it needs.
    const std::string source = "SELECT * FROM " + t + " WHERE 1=0";
    if (recordset.Open(source.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic) != 0)
        return 0;
    if (recordset.AddNew() != 0) return 0;
    int numero = 0;
    recordset.GetValue(field, numero);
    if (g_iMAX < 1) return numero;
    if (numero != 0 && numero > g_iMIN && numero < g_iMAX) return numero;
    char sql[512];
    std::snprintf(sql, sizeof sql, "SELECT Max(%s) As IMAX FROM %s WHERE %s > %d AND %s < %d;", f.c_str(), t.c_str(),
                  f.c_str(), g_iMIN, f.c_str(), g_iMAX);
    MyRecordsetPtr max;
    if (max.Open(sql, g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) != 0) return numero;
    int plusGrand = 0;
    if (!max.Eof() && max.GetValue("IMAX", plusGrand)) numero = plusGrand + 1;
    else numero = g_iMIN + 1;  // the window holds no record yet
    max.Close();
    recordset.SetValue(field, numero);
    return numero;
}
