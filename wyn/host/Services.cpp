#include "wyn/host/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fundal/geometry/angles.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Wyn.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/Invites.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/script/B2cListes.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"


cad::ViewportTableRecord* ut_vport_actif(cad::OpenMode mode)
{
    cad::Database* db = cad::workingDatabase();
    if (!db) return nullptr;
    cad::ObjectPtr<cad::SymbolTable> table(db->viewportTableId(), cad::OpenMode::Read);
    cad::ObjectId id;
    if (!table || table->getAt(u"*ACTIVE", id) != cad::eOk) return nullptr;
    cad::ViewportTableRecord* v = nullptr;
    if (cad::openObject(v, id, mode) != cad::eOk) return nullptr;
    return v;
}

void* ut_gs_manager() { return nullptr; }

int db_lit_dwg(cad::Database* db, const char* nom, int, int)
{
    if (!db || !nom) return 1;
    std::string message;
    if (db->readDxf(nom, &message) == cad::eOk) return 0;
    _print("\n%s : %s", nom, message.c_str());
    return 1;
}

int carto_largeur_ligne(const char*, double&) { return -1; }

void carto_decharge()
{
    delete dialcarto_ecran;
    dialcarto_ecran = nullptr;
    delete dialcarto_stereo;
    dialcarto_stereo = nullptr;
    while (wau_jeux) {
        wau_jeu* j = wau_jeux;
        wau_detache(j);
        wau_libere(j);
    }
}

int wau_style_calque(const void*, const char*, char*, int) { return 0; }



int a_dwg_sauve_version(cad::Database* db, const char* chemin, int format)
{
    if (!db || !chemin) return cad::RTERROR;
    cad::SaveOptions o;
    if (format == 1 || format == -1) {
        o.version = cad::DxfVersion::R12;
        o.precision = 4;
    } else if (format == 2) {
        o.version = cad::DxfVersion::R2000;
    } else {
        if (cad::Document* doc = cad::documentOf(db)) return cad::saveDocumentAs(doc, chemin);
        o.binary = true;
    }
    return db->saveAs(chemin, o) == cad::eOk ? cad::RTNORM : cad::RTERROR;
}


void topo_decharge() {}
void codif_decharge() {}

bool zones_couches_gardees(cad::Database* db)
{
    std::vector<std::string> v;
    return DicrvarTab("VAR_ZONES", v, db) >= 5 && !v[4].empty() && v[4][0] == '1';
}

void zones_liste_vide(cad::Database* db)
{
    Dicwvar("ACADZONES", std::vector<std::string>{}, db);
}

namespace {
}  // namespace

bool wau_elements_users(const char*, std::string& liste)
{
    liste.clear();
    return false;
}
bool dessin_echelle(double&) { return false; }

bool stexte_annule() { return false; }
std::string projet_autocad_champ(const char*, int) { return {}; }
void SZOOMC() {}

void* hook_sretok = nullptr;
void hook_clavier_libere(void*) {}
void dialogues_document_supprime() {}

// ===== Services of the prompts, geometry helpers and menus.

int e_image_vecteurs(_UENT*, double*, double*, double*, int) { return 0; }


int ut_zoom_point(const double point[3], const char* vue, double facteur)
{
    if (!point || point[0] == 0 || point[0] == _RVIDE || !(std::fabs(point[0]) <= 1e9)) return 0;
    cad::ViewState v = cad::currentView();
    try {
        if (vue && *vue) {
            cad::Database* db = db_courante();
            if (!db) return 0;
            const cad::ObjectId id = db->recordId(cad::kViewTable, sys::toUtf16(vue));
            if (id.isNull()) return 0;
            cad::ObjectPtr<cad::ViewTableRecord> r(id, cad::OpenMode::Write);
            if (!r) return 0;
            // Plan view: the display centre is the point less the target.
            r->setCenterPoint({point[0] - r->target().x, point[1] - r->target().y, 0});
            v.center = r->centerPoint();
            v.height = r->height();
            v.direction = r->viewDirection();
            v.target = r->target();
            v.twist = r->viewTwist();
            v.lensLength = r->lensLength();
        } else {
            v.center = {point[0] - v.target.x, point[1] - v.target.y, 0};
            if (facteur > 0) v.height *= facteur;
        }
        cad::setCurrentView(v);
    } catch (const std::exception&) {
        // The host's refusals end here: the view as it stood.
    }
    return 1;
}

// ===== Office link: least bodies.

cad::RasterImage* ut_image_attache(const char* fichier)
{
    cad::Database* db = cad::workingDatabase();
    if (!db || !fichier || !*fichier) return nullptr;
    cad::RasterImageDef essai;
    essai.setSourceFileName(sys::toUtf16(fichier));
    if (essai.load() != cad::eOk) return nullptr;
    std::string nom = DOS::GetPName(fichier, "N");
    if (nom.empty()) nom = "IMAGE";
    const cad::Point3 taille = essai.size();
    cad::ObjectId id;
    if (cad::addRasterImage(db, db->currentSpaceId(), sys::toUtf16(nom), sys::toUtf16(fichier), taille.x, taille.y,
                            {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, id) != cad::eOk)
        return nullptr;
    cad::Object* o = nullptr;
    if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) return nullptr;
    auto* image = dynamic_cast<cad::RasterImage*>(o);
    if (!image) o->close();
    return image;
}
// ===== End of the office link's least bodies.

// ===== Services of the user-command interpreter.
CParamsExport::~CParamsExport() { delete parc; }

cad::Database* CParamsExport::cible(int, const char*) { return nullptr; }
