// CParc's parcel database: the connection, its opening and the INSEE codes
// of the communes.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/db/Error.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/host/AcadUtil.h"

// Keeps one parcel database connection per object. Connexion opens it through Ouvre on first
// demand and remembers the outcome in etat_base. CommuneInsee goes through Connexion, while
// Execute takes the connection as it stands and so needs an opening before it.
CParc::CParc() = default;

CParc::~CParc()
{
    Ferme();
    connexion.reset();
}

int etat_connexion(const _ConnectionPtr& c)
{
    return c ? c->state() : 0;
}

_ConnectionPtr CParc::Connexion()
{
    if (etat_base & 2) return connexion;
    if (etat_base & 1) return nullptr;  // an earlier opening failed
    // Set before the attempt, so a failure leaves 1 and later calls return null at once; success
    // leaves 3.
    etat_base |= 1;
    if (Ouvre(0) == 0) etat_base |= 2;
    return etat_base & 2 ? connexion : nullptr;
}

int CParc::Ouvre(int mode)
{
    // The boxes are the plug-in's.
    [[maybe_unused]] CTemporaryResourceOverride ressources;
    const std::string fichier = chtdef.m_Fichiers;
    if (fichier.size() > 2) {
        bool ouverte = false;
        try {
            // A state request that throws counts as closed, which leads to a fresh opening.
            ouverte = etat_connexion(connexion) == 1;
        } catch (const db::Error&) {
        }
        if (!ouverte) {
            Ferme();
            connexion = OpenDB(fichier.c_str(), 0, db::adUseClient);
        }
    }
    // The state is asked again because it alone decides the result, whether the connection was
    // already open, was just opened or was never tried for lack of a file name.
    bool ouverte = false;
    try {
        ouverte = etat_connexion(connexion) == 1;
    } catch (const db::Error&) {
    }
    if (ouverte) {
        if (types_verifies || !(mode & 2)) return 0;
        const std::string question =
            "Avez-Vous Vérifier la Correspondance des Type de lignes dans '" + fichier + "' sous ACCESS";
        if (sys::messageBox(0, question, "Wyn", sys::MB_YESNO) == sys::IDYES) {
            types_verifies = 1;
            return 0;
        }
        return -2;
    }
    if (mode & 1) sys::messageBox(0, "Vous devez avoir un fichier de remembrement OUVERT", "Wyn", sys::MB_OK);
    return -1;
}

int CParc::Ferme()
{
    if (!connexion) return 0;
    try {
        connexion->close();
    } catch (const db::Error& e) {
        Database::Erreur(e, "CParc::Ferme");
        return -1;
    }
    return 0;
}

_RecordsetPtr CParc::Execute(const char* sql, long* affectes, int options, const std::vector<db::Value>& valeurs)
{
    if (!connexion || !sql) return nullptr;
    try {
        return std::make_shared<db::Recordset>(connexion->execute(sql, affectes, options, valeurs));
    } catch (const db::Error& e) {
        Database::Erreur(e, "");
    }
    return nullptr;
}

const char* CParc::CommuneInsee(int commune)
{
    // Initially the index is 0 and the code empty, so asking for 0 gives "" without a query.
    if (commune == commune_insee) return insee;
    insee[0] = 0;
    if (commune < 1) return insee;
    _ConnectionPtr c = Connexion();
    if (!c) return insee;
    if (commune < 1000) {
        MyRecordsetPtr q;
        if (q.Open("select * from COMMUNES WHERE CIndex=?;", c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic,
                   {db::Value(commune)}) == 0 &&
            !q.Eof()) {
            std::string code = q.GetStrValue("Ccodep");
            code += q.GetStrValue("Ccocom");
            std::snprintf(insee, sizeof insee, "%s", code.c_str());
        }
    }
    commune_insee = commune;
    // Index 21 without a usable row gives "00021"; 21054 skips the query and gives "21054". The
    // "%.7s" keeps the text within the eight bytes of insee.
    if (std::strlen(insee) < 2) {
        char t[16];
        std::snprintf(t, sizeof t, "%05d", commune);
        std::snprintf(insee, sizeof insee, "%.7s", t);
    }
    return insee;
}
