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

liste_codee* liste_new(int capacite)
{
    auto* l = new liste_codee;
    l->capacite = capacite;
    return l;
}

void liste_free(liste_codee* liste)
{
    if (!liste) return;
    cad::relRb(liste->tete);
    delete liste;
}

int dxf_code_type(int code, int* taille)
{
    int type;
    if (code >= 5000) {
        type = code;
    } else {
        switch (cad::groupCodeType(code)) {
        case cad::ValueKind::String: type = cad::RTSTR; break;
        case cad::ValueKind::Real: type = cad::RTREAL; break;
        case cad::ValueKind::Point: type = cad::RT3DPOINT; break;
        case cad::ValueKind::Int16:
        case cad::ValueKind::Bool: type = cad::RTSHORT; break;
        case cad::ValueKind::Int32: type = cad::RTLONG; break;
        case cad::ValueKind::Int64: type = cad::RTINT64; break;
        case cad::ValueKind::Binary: type = RTBINAIRE; break;
        case cad::ValueKind::ObjectId:
        case cad::ValueKind::EntityName: type = cad::RTENAME; break;
        default: type = cad::RTNONE;
        }
    }
    if (taille) {
        switch (type) {
        case cad::RTREAL: case cad::RTANG: case cad::RTORINT: *taille = 8; break;
        case cad::RTPOINT: case cad::RT3DPOINT: *taille = 24; break;
        case cad::RTSHORT: *taille = 2; break;
        case cad::RTLONG: *taille = 4; break;
        case cad::RTINT64: *taille = 8; break;
        case cad::RTENAME: case cad::RTPICKS: *taille = 16; break;
        default: *taille = 0;
        }
    }
    return type;
}

int liste_ajoute(liste_codee* liste, int code, const void* valeur, int, int)
{
    if (!liste) return 0;
    const int16_t c = static_cast<int16_t>(code);
    ResBuf* rb;
    switch (dxf_code_type(code, nullptr)) {
    case cad::RTSTR:
        rb = cad::newRbString(c, large(valeur ? static_cast<const char*>(valeur) : ""));
        break;
    case cad::RTREAL: case cad::RTANG: case cad::RTORINT:
        rb = cad::rbReal(c, valeur ? *static_cast<const double*>(valeur) : 0.0);
        break;
    case cad::RTPOINT: case cad::RT3DPOINT: {
        const double* p = static_cast<const double*>(valeur);
        rb = p ? cad::rbPoint(c, p[0], p[1], p[2]) : cad::rbPoint(c, 0, 0, 0);
        break;
    }
    case cad::RTSHORT: rb = cad::rbShort(c, valeur ? *static_cast<const int16_t*>(valeur) : int16_t(0)); break;
    case cad::RTLONG: rb = cad::rbLong(c, valeur ? *static_cast<const int32_t*>(valeur) : 0); break;
    case cad::RTINT64:
        rb = cad::newRb(c);
        rb->resval.rlong64 = valeur ? *static_cast<const int64_t*>(valeur) : 0;
        break;
    case cad::RTENAME: case cad::RTPICKS: {
        static const cad::AdsName zero = {0, 0};
        rb = cad::rbName(c, valeur ? *static_cast<const cad::AdsName*>(valeur) : zero);
        break;
    }
    case RTBINAIRE: {
        rb = cad::newRb(c);
        if (valeur) {
            int16_t n;
            std::memcpy(&n, valeur, sizeof n);
            if (n > 0) {
                rb->resval.rbinary.buf = static_cast<char*>(cad::newBuffer(static_cast<size_t>(n)));
                std::memcpy(rb->resval.rbinary.buf, static_cast<const char*>(valeur) + 2, static_cast<size_t>(n));
                rb->resval.rbinary.clen = n;
            }
        }
        break;
    }
    default: rb = cad::newRb(c);
    }
    if (liste->queue) liste->queue->rbnext = rb;
    else liste->tete = rb;
    liste->queue = rb;
    ++liste->compteur;
    return 1;
}

liste_codee* e_vers_liste(liste_codee* liste, _UENT*, int, const char*) { return liste; }
liste_codee* e_s_vers_liste(liste_codee* liste, _UENT*, int, const char*) { return liste; }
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
void e_libere(_UENT** entite)
{
    if (entite) *entite = nullptr;
}
int e_image_vecteurs(_UENT*, double*, double*, double*, int) { return 0; }

bool filtre_points_dernier(double*) { return false; }
