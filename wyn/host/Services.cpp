#include "wyn/host/Services.h"

#include <cstring>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"

VariablesGenerales variables_generales;

void prj_reinit_base() {}

namespace {

// The record of a per-drawing variable: pairs of texts (1 key, 1 value) in
// an xrecord of that name in the dictionary "TAVIK_32" of the named-object
// dictionary.
cad::ObjectId variableDessin(cad::Database* db, const char* variable, bool cree)
{
    if (!db) return {};
    cad::ObjectId racine, id;
    {
        cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(),
                                            cree ? cad::OpenMode::Write : cad::OpenMode::Read);
        if (!nod) return {};
        if (nod->getAt(u"TAVIK_32", racine) != cad::eOk) {
            if (!cree) return {};
            nod->setAt(u"TAVIK_32", new cad::Dictionary, racine);
        }
    }
    cad::ObjectPtr<cad::Dictionary> d(racine, cree ? cad::OpenMode::Write : cad::OpenMode::Read);
    if (!d) return {};
    if (d->getAt(large(variable), id) != cad::eOk && cree) d->setAt(large(variable), new cad::Xrecord, id);
    return id;
}

}  // namespace

std::string Dicrvar(const char* variable, const char* cle, cad::Database* db)
{
    if (!db) db = cad::workingDatabase();
    cad::ObjectPtr<cad::Xrecord> x(variableDessin(db, variable, false), cad::OpenMode::Read);
    if (!x || !cle) return {};
    const cad::GroupList& g = x->data();
    for (size_t i = 0; i + 1 < g.size(); i += 2)
        if (sys::equalsNoCase(sys::fromUtf16(g[i].s), cle)) return sys::fromUtf16(g[i + 1].s);
    return {};
}

int Dicwvar(const char* variable, const char* cle, const char* valeur, cad::Database* db)
{
    if (!db) db = cad::workingDatabase();
    if (!db || !variable || !cle) return 0;
    cad::ObjectPtr<cad::Xrecord> x(variableDessin(db, variable, true), cad::OpenMode::Write);
    if (!x) return 0;
    cad::GroupList g = x->data();
    size_t i = 0;
    while (i + 1 < g.size() && !sys::equalsNoCase(sys::fromUtf16(g[i].s), cle)) i += 2;
    if (i + 1 >= g.size()) {
        g.emplace_back(1, sys::toUtf16(cle));
        g.emplace_back(1, u"");
        i = g.size() - 2;
    }
    g[i + 1] = cad::Group(1, sys::toUtf16(valeur ? valeur : ""));
    x->setData(std::move(g));
    return 1;
}

void sd_ini(void*, int) {}
void sd_remove() {}
void sd_maj() {}
void tbl_cache_raz() {}
void d_ferme_tout(int, int) {}
void ed_init_taille() {}

void b2c_fichiers_ferme() {}

void carto_charge() {}

int a_dwg_sauve_version(cad::Database* db, const char* chemin, int)
{
    if (!db || !chemin) return cad::RTERROR;
    if (cad::Document* doc = cad::documentOf(db)) return cad::saveDocumentAs(doc, chemin);
    cad::SaveOptions o;
    const std::string p(chemin);
    o.binary = p.size() > 4 && sys::equalsNoCase(p.substr(p.size() - 4), ".dwg");
    return db->saveAs(p, o) == cad::eOk ? cad::RTNORM : cad::RTERROR;
}

const char* ut_pluriel(int n, const char* un, const char* plusieurs) { return n >= -1 && n <= 1 ? un : plusieurs; }

void topo_decharge() {}
void codif_decharge() {}

GestionZone::GestionZone(void*, void*) {}
void GestionZone::MajEtat(int) {}

void RemembrExploite(const sys::Msg*) {}

namespace {
bool rappelGesulme = false;
}  // namespace

void contexte_saisie_cree() {}
void contexte_saisie_supprime() {}
void filtre_points_supprime(bool) {}
// Closing the palettes stops the command feeder.
void palettes_ferme() { fil_commandes_arrete(); }
void palettes_sauve_etat() {}
void palettes_pages_libere() {}
int SLP_restaure() { return 1; }
void pages_wau_noms() {}
int acad_config(int, const char*) { return 0; }
void brosses_couleurs() {}
bool gesulme_rappel_cree()
{
    if (rappelGesulme) return false;
    rappelGesulme = true;
    return true;
}
void gesulme_dialogues_supprime() {}
void dialogues_document_supprime() {}

// ===== Services of the prompts, geometry helpers and menus.

_UENT* AutoCAD_lit_e_s(int, const cad::AdsName, int) { return nullptr; }
int e_repere_tran(_UENT*, rappel_valeur, int, void*) { return 0; }
int e_pour_points(_UENT*, rappel_valeur, int, void*) { return 0; }
int e_make(_UENT*) { return cad::RTERROR; }
int e_mod(_UENT*) { return cad::RTERROR; }
int e_smod(_UENT*) { return cad::RTERROR; }
int e_image_vecteurs(_UENT*, double*, double*, double*, int) { return 0; }

bool filtre_points_dernier(double*) { return false; }
