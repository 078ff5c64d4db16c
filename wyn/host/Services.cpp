#include "wyn/host/Services.h"

#include <cstring>

#include "platform/cad/Object.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"

VariablesGenerales variables_generales;

void prj_reinit_base() {}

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

const char* ut_pluriel(int n, const char* un, const char* plusieurs) { return n >= -1 && n <= 1 ? un : plusieurs; }

void topo_decharge() {}
void codif_decharge() {}

GestionZone::GestionZone(void*, void*) {}
void GestionZone::MajEtat(int) {}

void RemembrExploite(const sys::Msg*) {}

namespace {
bool dbReacteur = false;
bool rappelGesulme = false;
}  // namespace

void editeur_reacteur_ajoute() {}
void editeur_reacteur_retire() {}
bool editeur_ouverture_faite() { return false; }
void editeur_dessin_ouvert() {}
bool editeur_fin_ouverture_faite() { return false; }
void editeur_fin_ouverture() {}
void contexte_saisie_cree() {}
void contexte_saisie_supprime() {}
void filtre_points_supprime(bool) {}
bool db_reacteur_existe() { return dbReacteur; }
void db_reacteur_cree() { dbReacteur = true; }
void db_reacteur_supprime() { dbReacteur = false; }
void palettes_ferme() {}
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
