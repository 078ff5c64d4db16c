// What the channels need of the host and the chantier: where files are
// found, the default extension, backups, the .Log line, and the side
// databases (drawings read, walked, changed and saved beside the working
// drawing).
#include <ctime>
#include <string>
#include <vector>

#include <strings.h>

#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/CanauxInternes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"


namespace {

std::string majuscules(std::string t)
{
    STR::Majuscules_ASCII(t.data());
    return t;
}

// The locale-free form of the C library's "%c": "Tue Mar  5 14:03:02 2024".
std::string dateC()
{
    static const char* const jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char s[64];
    snprintf_c(s, sizeof s, "%s %s %2d %02d:%02d:%02d %d", jours[l.tm_wday % 7], mois[l.tm_mon % 12], l.tm_mday,
               l.tm_hour, l.tm_min, l.tm_sec, l.tm_year + 1900);
    return s;
}

}  // namespace

const char* d_ext_defaut()
{
    static std::string ext;
    const char* defaut = DOS::Dwg_Dxf ? DOS::Dwg_Dxf : "";
    if (chtdef.m_NomCht.size() < 3) ext = defaut;
    else if (chtdef.m_bDwg) ext = ".DWG";
    else if (strncasecmp(defaut, ".DX", 3) == 0) ext = defaut;
    else ext = ".DXF";
    return ext.c_str();
}

std::string canal_localise(const char* nom)
{
    std::string p = nom ? nom : "";
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.empty()) return "";
    const std::string ext = majuscules(DOS::GetPName(p.c_str(), "E"));
    const std::string base = DOS::GetPName(p.c_str(), "URN");
    const bool donnee = !ext.empty();
    const std::string premiere = donnee ? ext : majuscules(d_ext_defaut());
    char trouve[260];
    if (DOS::Localise_fichier(trouve, majuscules(base + premiere).c_str(), "", 1)) return majuscules(trouve);
    if (donnee) return "";
    const std::string autre = premiere == ".DWG" ? ".DXF" : ".DWG";
    if (DOS::Localise_fichier(trouve, majuscules(base + autre).c_str(), "", 1)) return majuscules(trouve);
    return "";
}

std::string canal_absolu(const char* nom)
{
    std::string p = nom ? nom : "";
    for (char& c : p)
        if (c == '/') c = '\\';
    if (p.empty()) return "";
    return DOS::GetPName(p.c_str(), "URNE");
}

void canal_archive(const std::string& chemin, char lettre, int drapeaux)
{
    DOS::Archive(chemin.c_str(), lettre, 5, drapeaux, 0);
}

void canal_journal(const std::string& fichier)
{
    const std::string cht = chtdef.m_NomCht;
    if (cht.size() < 3) return;
    const std::string journal = std::string(DOS::GetPName(cht.c_str(), "URN")) + ".Log";
    const char* poste = DOS::ComputerName();
    const std::string ligne = "le " + dateC() + " " + (poste ? poste : "") + "  Ferme :" + fichier + "\r\n";
    sys::appendFile(journal, ligne);
}

cad::Database* cb_lit(const std::string& chemin, int classe)
{
    cad::Database* db = db_nouvelle(false, true);
    if (!db) return nullptr;
    if (classe == 0) {
        if (db_lit_dwg(db, chemin.c_str(), 1, 0) == 0) return db;
    } else {
        std::string message;
        const bool ok = db->readDxf(chemin, &message) == cad::eOk;
        sys::replaceFile("C:\\~AcadDxfIn.log", message.empty() ? std::string() : message + "\r\n");
        if (ok) return db;
    }
    delete db;
    return nullptr;
}

cad::Database* cb_nouvelle()
{
    return db_nouvelle(true, true);
}

std::string cb_titre(cad::Database* db)
{
    return Dicrvar("RURAZOVAR", "TITRE", db);
}

int cb_titre_ecrit(cad::Database* db, const char* titre)
{
    return Dicwvar("RURAZOVAR", "TITRE", titre ? titre : "", db);
}

void cb_etendue(cad::Database* db, double coin[3], double taille[3])
{
    cad::Point3 bas = db->headerPoint("$EXTMIN"), haut = db->headerPoint("$EXTMAX");
    if (bas.x > 1e10) {
        bas = db->headerPoint("$LIMMIN");
        haut = db->headerPoint("$LIMMAX");
        bas.z = haut.z = 0;
    }
    coin[0] = bas.x;
    coin[1] = bas.y;
    coin[2] = bas.z;
    taille[0] = haut.x - bas.x;
    taille[1] = haut.y - bas.y;
    taille[2] = haut.z - bas.z;
}

IterateurIds* cb_iterateur(cad::Database* db)
{
    return espace_iterateur(1, db);
}

void cb_iterateur_libere(IterateurIds*& iterateur)
{
    delete iterateur;
    iterateur = nullptr;
}

int cb_lit_entite(f_dxf* d, int canal, _UENT** porteur)
{
    IterateurIds* it = d->iterateur;
    if (!it || it->done()) return 0;
    int lu = 0;
    {
        cad::ObjectPtr<cad::Entity> o(it->objectId(), cad::OpenMode::Read);
        _UENT* r = *porteur;
        if (o && c_entget(o.get(), &r, 1) == cad::RTNORM && r) {
            *porteur = r;
            r->e.canal = static_cast<int16_t>(canal + 256);
            lu = 1;
        }
    }
    it->step();
    return lu;
}

long cb_compte(cad::Database* db)
{
    std::vector<cad::ObjectId> ids;
    return espace_ids(ids, 1, db);
}

int cb_sauve(cad::Database* db, const std::string& chemin, int classe)
{
    db_limites_maj(db);
    DOS::CreateDir(DOS::GetPName(chemin.c_str(), "UR"), 9);
    const std::string travail = canal_temporaire(chemin);
    if (a_dwg_sauve_version(db, travail.c_str(), classe) != cad::eOk) {
        sys::deleteFile(travail);
        return 0;
    }
    if (!canal_bak(chemin) || !sys::moveFile(travail, chemin, true)) {
        sys::deleteFile(travail);
        return 0;
    }
    return 1;
}

int cb_cree(cad::Database* db, _UENT* r, bool sans_sous)
{
    if (!sans_sous) return e_make(r, db) == cad::RTNORM ? 1 : 0;
    return e_seul(r, [&] { return e_make(r, db); }) == cad::RTNORM ? 1 : 0;
}

void db_libere(cad::Database** db)
{
    if (!db || !*db) return;
    delete *db;
    *db = nullptr;
    tbl_cache_bases_oublie();
}
