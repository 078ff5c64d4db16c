#include "wyn/channels/Symboles.h"

#include <cstring>
#include <string>

#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entity.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauPlan.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/wau_jeu.h"

int tbl_calques_crees = 0;
char ltype_defaut[40] = "BYLAYER";
long tbl_cache_succes = 0, tbl_cache_demandes = 0;

namespace {

constexpr int kPasDeBase = cad::eInvalidInput;  // 3
constexpr int kNomRefuse = cad::eInvalidKey;    // 22

cad::Database* baseDe(cad::Database* db) { return db ? db : db_courante(0); }

// Whole names are compared: two names that share their first 40 characters
// must not share an id.
bool enCache(const tbl_cache& c, cad::Database* db, const std::string& nom, cad::ObjectId* id, bool efface_admis)
{
    ++tbl_cache_demandes;
    // The serial first: the id of a deleted database's name must not be read.
    if (!db || c.base != db || c.serie != db->serial() || nom.size() >= sizeof c.nom || nom != c.nom) return false;
    if (!c.id.isValid() || c.id.database() != db || (!efface_admis && c.id.isErased())) return false;
    if (id) *id = c.id;
    ++tbl_cache_succes;
    return true;
}

void metEnCache(tbl_cache& c, cad::Database* db, const std::string& nom, cad::ObjectId id)
{
    if (nom.size() >= sizeof c.nom) return;
    std::memcpy(c.nom, nom.c_str(), nom.size() + 1);
    c.base = db;
    c.serie = db ? db->serial() : 0;
    c.id = id;
}

int cherche(cad::Database* db, int table, const std::string& nom, cad::ObjectId& id, bool efface_admis)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->symbolTableId(table), cad::OpenMode::Read);
    if (!t) return cad::eNoDatabase;
    return t->getAt(sys::toUtf16(nom), id, efface_admis);
}

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// Linetypes, text styles and blocks: cache, table, then the builder.
template <class Fabrique>
int recherche(tbl_cache& cache, int table, const std::string& nom, cad::ObjectId* id, bool creer,
              cad::Database* db, bool efface_admis, const char* message, Fabrique fabrique)
{
    if (enCache(cache, db, nom, id, efface_admis)) return 0;
    cad::ObjectId trouve;
    int st = cherche(db, table, nom, trouve, efface_admis);
    if (st == cad::eOk) {
        metEnCache(cache, db, nom, trouve);
        if (id) *id = trouve;
        return 0;
    }
    if (!creer) return st;
    const bool courante = db == cad::workingDatabase();
    if (courante) _print(message, nom.c_str(), st);
    st = fabrique(trouve);
    if (st != 0) return st;
    if (courante) _print(" ** CREE *** ");
    metEnCache(cache, db, nom, trouve);
    if (id) *id = trouve;
    return 0;
}

bool nomCalqueRefuse(const std::string& n)
{
    if (n.size() >= 63 || n.find(',') != std::string::npos) return true;
    const char* reste = STR::Layer(n.c_str());
    if (!reste || !*reste) return true;
    return !cad::isValidSymbolName(sys::toUtf16(n));
}

int chercheCalque(cad::Database* db, const std::string& n, cad::ObjectId& id)
{
    if (nomCalqueRefuse(n)) return kNomRefuse;
    return cherche(db, cad::kLayerTable, n, id, false);
}

// The first model layer found, as the lookups order them.
cad::ObjectId calqueModele(const std::string& n, cad::Database* db, const char* modele, cad::Database* base_modele)
{
    const char* reste = STR::Layer(n.c_str());
    const std::string sans = reste ? reste : n;
    const struct {
        cad::Database* base;
        const char* nom;
    } essais[] = {{base_modele, modele},       {base_modele, sans.c_str()}, {db, sans.c_str()},
                  {db, modele},                {db_source(), sans.c_str()}, {db_source(), modele}};
    for (const auto& e : essais) {
        cad::ObjectId id;
        if (e.base && e.nom && *e.nom && cherche(e.base, cad::kLayerTable, e.nom, id, false) == cad::eOk) return id;
    }
    return {};
}

int creeCalque(cad::Database* db, const std::string& n, cad::ObjectId model, cad::ObjectId& id)
{
    auto* c = new cad::LayerTableRecord;
    if (c->setName(sys::toUtf16(n)) != cad::eOk) {
        delete c;
        return kNomRefuse;
    }
    if (model) {
        cad::ObjectPtr<cad::LayerTableRecord> m(model, cad::OpenMode::Read);
        if (m) {
            c->setColorIndex(m->colorIndex());
            if (model.database() == db) c->setLinetypeObjectId(m->linetypeObjectId());
            c->setVPDFLT(m->VPDFLT());
        }
    }
    c->setIsLocked(false);
    c->setIsFrozen(false);
    c->setIsOff(false);
    cad::ObjectPtr<cad::LayerTable> t(db->layerTableId(), cad::OpenMode::Write);
    const int st = t ? t->add(id, c) : cad::eNoDatabase;
    if (st != cad::eOk) {
        delete c;
        return st;
    }
    c->close();
    return 0;
}

}  // namespace

int tbl_ltype_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db, cad::Database* source)
{
    db = baseDe(db);
    if (!db || !nom) return kPasDeBase;
    std::string n = nom;
    if (n.empty() || sys::equalsNoCase(n, "DUCALQUE")) n = "BYLAYER";
    return recherche(tbl_cache_ltype, cad::kLinetypeTable, n, id, cree != 0, db, false,
                     "\nType Ligne :'%s' Inconnue err=%d ",
                     [&](cad::ObjectId& fait) { return tbl_ltype_cree(n.c_str(), &fait, db, source); });
}

int tbl_style_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db, const char* police,
                 cad::Database* source)
{
    db = baseDe(db);
    if (!db || !nom) return kPasDeBase;
    const std::string n = *nom ? nom : "STANDARD";
    return recherche(tbl_cache_style, cad::kTextStyleTable, n, id, cree != 0, db, true, "\nStyle :'%s' Inconnu err=%d ",
                     [&](cad::ObjectId& fait) { return tbl_style_cree(n.c_str(), &fait, db, police, source); });
}

int tbl_block_id(const char* nom, cad::ObjectId* id, int mode, cad::Database* db, cad::Database* source)
{
    db = baseDe(db);
    if (!db || !nom) return kPasDeBase;
    const std::string n = nom;
    return recherche(tbl_cache_bloc, cad::kBlockTable, n, id, mode != 0, db, true, "\nBlock :'%s' Inconnu err=%d ",
                     [&](cad::ObjectId& fait) { return tbl_bloc_cree(n.c_str(), &fait, nullptr, db, mode & 1, source); });
}

int tbl_layer_id(const char* nom, cad::ObjectId* id, int cree, cad::Database* db, const char* modele,
                 cad::Database* base_modele)
{
    db = baseDe(db);
    if (!db || !nom) return kPasDeBase;
    std::string n = nom;
    if (enCache(tbl_cache_calque, db, n, id, false)) return 0;
    cad::ObjectId trouve;
    int st = chercheCalque(db, n, trouve);
    std::string garde;
    while (st == kNomRefuse) {
        const size_t virgule = n.find(',');
        const char* reste = STR::Layer(n.c_str());
        if (n.size() >= 63) {
            const std::string ancien = n;
            n.resize(62);
            garde = "\nLayer Trop Long :'" + ancien + "' >> '" + n + "'";
        } else if (virgule != std::string::npos) {
            n.resize(virgule);
        } else if (!reste || !*reste) {
            n = "LayerVide";
        } else {
            break;  // refused by the name rule alone: nothing to mend
        }
        st = chercheCalque(db, n, trouve);
    }
    if (st == cad::eOk) {
        if (!garde.empty()) _print("%s", garde.c_str());
        metEnCache(tbl_cache_calque, db, n, trouve);
        if (id) *id = trouve;
        return 0;
    }
    if (!garde.empty()) _print("%s", garde.c_str());
    if (cree != 1 || st != cad::eKeyNotFound) return st;
    st = creeCalque(db, n, calqueModele(n, db, modele, base_modele), trouve);
    if (st != 0) return st;
    if (tbl_calques_crees) ++tbl_calques_crees;
    metEnCache(tbl_cache_calque, db, n, trouve);
    if (id) *id = trouve;
    return 0;
}

const char* e_nom_style(const _UENT* r, int* genre)
{
    if (genre) *genre = 0;
    if (rec_type(r, 1) != 1) return nullptr;
    int g = 0;
    const char* nom = nullptr;
    switch (r->type) {
    case T_LINE: case T_POINT: case T_CIRCLE: case T_ARC: case T_POLYLINE: case T_3DFACE: case T_LWPOLYLINE:
    case T_HATCH: case T_ELLIPSE:
        g = 6, nom = r->e.ltype;
        break;
    case T_TEXT: case T_ATTRIB: case T_MTEXT: g = 7, nom = r->e.style; break;
    case T_INSERT: g = 2, nom = r->e.bloc; break;
    default:
        if (r->e.ltype[0]) g = 6, nom = r->e.ltype;
        break;
    }
    if (genre) *genre = g;
    return nom;
}

CWauElement* e_wau_applique(_UENT* r, const wau_jeu* jeu, int options, CWauElement* e)
{
    int genre = 0;
    const char* nom = e_nom_style(r, &genre);
    if (!nom) return nullptr;
    std::string cle(nom, ::strnlen(nom, 31));
    cle = majuscules(cle);
    if (!e) e = wau_cherche_meilleur(jeu, genre, cle.c_str(), r->e.calque, 0);
    if (!e) return nullptr;
    const CElement* base = e;
    int32_t couleur = INDICE_VIDE, plan = INDICE_VIDE;
    bool a_couleur = true;
    switch (e->typeElement) {
    case WAU_LIGNE: {
        const auto* l = static_cast<const CWauLigne*>(base);
        couleur = l->couleur, plan = l->plan;
        break;
    }
    case WAU_STYLE: {
        const auto* s = static_cast<const CWauStyle*>(base);
        couleur = s->couleur, plan = s->plan;
        break;
    }
    case WAU_SYMBOLE: {
        const auto* s = static_cast<const CWauSymbole*>(base);
        couleur = s->couleur;
        const char c = cle.empty() ? 0 : cle[0];
        if (c >= '1' && c <= '3') {
            plan = s->plan(c - '0');
        } else {
            for (int k = 1; k <= 3 && plan == INDICE_VIDE; ++k)
                if (s->plan(k) != -1 && s->plan(k) != INDICE_VIDE) plan = s->plan(k);
        }
        break;
    }
    default: a_couleur = false; break;
    }
    if ((options & 4) && a_couleur && (genre == 2 || genre == 6 || genre == 7))
        r->e.c62 = static_cast<int16_t>(couleur == INDICE_VIDE ? 256 : couleur);
    if ((options & 2) && plan >= 0 && plan != INDICE_VIDE) {
        const CWauElement* p = wau_element(jeu, WAU_PLAN, plan);
        if (p && p->nom[0]) {
            std::string calque = p->nom;
            const char* dollar = std::strchr(r->e.calque, '$');
            if (r->e.calque[0] != '$' && dollar) calque = std::string(static_cast<const char*>(r->e.calque), dollar + 1) + calque;
            std::strncpy(r->e.calque, calque.c_str(), sizeof r->e.calque - 1);
            r->e.calque[sizeof r->e.calque - 1] = 0;
        }
    }
    return e;
}

const char* zone_prefixe_courant()
{
    static char zone[sizeof vfVar.ZoneCourante + 1];
    std::memcpy(zone, vfVar.ZoneCourante, sizeof vfVar.ZoneCourante);
    zone[sizeof vfVar.ZoneCourante] = 0;
    return zone;
}

namespace {

// The layer name with the current zone prefix; false when it stays as it is.
bool avecPrefixe(const std::string& calque, std::string& nouveau)
{
    const std::string p = zone_prefixe_courant();
    if (p.empty() || (!calque.empty() && calque[0] == '$')) return false;
    const size_t dollar = calque.find('$');
    nouveau = p + (dollar == std::string::npos ? calque : calque.substr(dollar + 1));
    return nouveau != calque;
}

}  // namespace

void e_layer_prefixe(_UENT* r)
{
    if (rec_type(r, 1) != 1) return;
    std::string n;
    if (!avecPrefixe(r->e.calque, n)) return;
    std::strncpy(r->e.calque, n.c_str(), sizeof r->e.calque - 1);
    r->e.calque[sizeof r->e.calque - 1] = 0;
}

int acad_layer_prefixe(cad::Entity* entite)
{
    if (!entite) return 0;
    std::string n;
    if (!avecPrefixe(sys::fromUtf16(entite->layer()), n)) return 0;
    cad::ObjectId id;
    const int st = tbl_layer_id(n.c_str(), &id, 1, entite->database());
    if (st != 0) return st;
    return entite->setLayer(id);
}
