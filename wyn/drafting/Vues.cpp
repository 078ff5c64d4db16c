#include "wyn/drafting/Vues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "wyn/host/Wyn.h"

namespace {

constexpr int kWcs = 0, kUcs = 1, kDcs = 2;

std::unique_ptr<cad::ViewTableRecord> vue_modele;
double cache_direction[6] = {0, 0, 0, 0, 0, 0};

bool point_valide(const double p[3])
{
    return p && p[0] != 0 && p[0] != _RVIDE && p[0] <= 1e9 && p[0] >= -1e9;
}

// The view state the host shows for a record: the height that holds both
// the record's height and its width on the screen.
cad::ViewState etat_de(const cad::ViewTableRecord& v)
{
    cad::ViewState e = cad::currentView();
    const cad::Point3 c = v.centerPoint();
    e.center = {c.x, c.y, 0};
    double l = 0, h = 0;
    cad::screenSize(l, h);
    double hauteur = v.height();
    if (v.width() > 0 && l > 0 && h > 0) hauteur = std::max(hauteur, v.width() * h / l);
    if (hauteur > 0) e.height = hauteur;
    e.direction = v.viewDirection();
    e.target = v.target();
    e.twist = v.viewTwist();
    e.lensLength = v.lensLength();
    return e;
}

// Saved under path with those options; .bak of the previous file first.
int sauve(cad::Database* db, const char* chemin, const cad::SaveOptions& o, bool bak)
{
    const std::string p = chemin;
    if (bak && sys::fileExists(p)) {
        const std::string sauvegarde = std::string(DOS::GetPName(p.c_str(), "URN")) + ".bak";
        sys::copyFile(p, sauvegarde, true);
    }
    // A document's drawing is saved through its document: the editor
    // reactors (backups, project links) hear of it as of any save.
    if (o.binary)
        if (cad::Document* doc = cad::documentOf(db)) {
            const int format = o.version == cad::DxfVersion::R2000   ? cad::k2000Dwg
                               : o.version == cad::DxfVersion::R2004 ? cad::k2004Dwg
                               : o.version == cad::DxfVersion::R2007 ? cad::k2007Dwg
                               : o.version == cad::DxfVersion::R2010 ? cad::k2010Dwg
                                                                     : cad::k2013Dwg;
            return cad::saveDocumentAs(doc, p, format) == cad::RTNORM ? cad::eOk : cad::eFileAccessErr;
        }
    return db->saveAs(p, o);
}

cad::SaveOptions options_dxf(cad::DxfVersion version)
{
    cad::SaveOptions o;
    o.version = version;
    o.precision = 4;
    return o;
}

int alerte_sauvegarde(const char* chemin)
{
    char texte[600];
    std::snprintf(texte, sizeof texte, "Probleme de sauvegarde DWG du ficher:%s", chemin ? chemin : "");
    sys::messageBox(0, texte, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    return cad::eFileAccessErr;
}

}  // namespace

cad::ViewTableRecord* ut_vue_courante()
{
    if (!vue_modele) vue_modele = std::make_unique<cad::ViewTableRecord>();
    cad::ViewTableRecord& v = *vue_modele;
    const cad::ViewState etat = cad::currentView();
    cad::Point3 dir, cible;
    cad::getVarPoint(u"VIEWDIR", dir);
    cad::getVarPoint(u"TARGET", cible);
    const double lus[6] = {dir.x, dir.y, dir.z, cible.x, cible.y, cible.z};
    if (std::memcmp(lus, cache_direction, sizeof lus) != 0) {
        std::memcpy(cache_direction, lus, sizeof lus);
        v.setViewDirection(etat.direction);
        v.setTarget(etat.target);
    }
    double taille = 0, twist = 0, lentille = 50;
    cad::getVarReal(u"VIEWSIZE", taille);
    cad::Point3 ecran;
    cad::getVarPoint(u"SCREENSIZE", ecran);
    v.setHeight(taille);
    v.setWidth(ecran.y != 0 ? taille / ecran.y * ecran.x : taille);
    cad::Point3 ctr, d;
    cad::getVarPoint(u"VIEWCTR", ctr);
    cad::trans(ctr, kUcs, kDcs, false, d);
    v.setCenterPoint({d.x, d.y, d.z});
    cad::getVarReal(u"VIEWTWIST", twist);
    cad::getVarReal(u"LENSLENGTH", lentille);
    v.setViewTwist(twist);
    v.setLensLength(lentille);
    v.setIsPaperspaceView(false);
    return &v;
}

int ut_vue_applique(const cad::ViewTableRecord* vue)
{
    if (!vue) return 0;
    cad::setCurrentView(etat_de(*vue));
    return 1;
}

int ut_zoom_point(const double point[3], const char* vue, double facteur)
{
    if (!point_valide(point)) return 0;
    try {
        cad::Point3 d;
        cad::trans({point[0], point[1], point[2]}, kWcs, kDcs, false, d);
        if (vue && *vue) {
            cad::Database* db = cad::workingDatabase();
            if (!db) return 0;
            cad::ObjectPtr<cad::SymbolTable> table(db->viewTableId(), cad::OpenMode::Read);
            if (!table) return 0;
            cad::ObjectId id;
            if (table->getAt(sys::toUtf16(vue), id) != cad::eOk) return 0;
            cad::ObjectPtr<cad::ViewTableRecord> v(id, cad::OpenMode::Write);
            if (!v) return 0;
            v->setCenterPoint(d);
            ut_vue_applique(v.get());
            return 1;
        }
        cad::ViewTableRecord* v = ut_vue_courante();
        v->setCenterPoint(d);
        if (facteur > 0) {
            v->setWidth(0);
            v->setHeight(v->height() * facteur);
        }
        ut_vue_applique(v);
        return 1;
    } catch (const std::exception&) {
        // A failure is reported as one.
        return 0;
    }
}

int ut_zoom_facteur(double facteur)
{
    if (!(facteur > 0)) return 0;
    cad::ViewTableRecord* v = ut_vue_courante();
    v->setHeight(v->height() / facteur);
    v->setWidth(v->width() / facteur);
    return ut_vue_applique(v);
}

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

int a_dwg_sauve_version(cad::Database* db, const char* chemin, int format)
{
    if (!db || !chemin || !*chemin) return cad::eInvalidInput;
    try {
        if (format == 1 || format == -1) return sauve(db, chemin, options_dxf(cad::DxfVersion::R12), false);
        if (format != 0) return sauve(db, chemin, options_dxf(cad::DxfVersion::R2000), false);
        const double version = vfVar.DwgVersion > 0 ? vfVar.DwgVersion : 15.0;
        cad::SaveOptions o;
        o.binary = true;
        o.version = version < 16   ? cad::DxfVersion::R2000
                    : version < 17 ? cad::DxfVersion::R2004
                    : version < 18 ? cad::DxfVersion::R2007
                    : version < 19 ? cad::DxfVersion::R2010
                                   : cad::DxfVersion::R2013;
        return sauve(db, chemin, o, version >= 17);
    } catch (const std::exception&) {
        return alerte_sauvegarde(chemin);
    }
}

int a_dwg_sauve(cad::Database* db, const char* chemin, int dxf)
{
    if (!db || !chemin || !*chemin) return cad::eInvalidInput;
    const int avant = cad::defaultSaveFormat();
    int r;
    try {
        if (dxf < 1) {
            cad::SaveOptions o;
            o.binary = true;
            o.version = cad::DxfVersion::R2013;
            r = sauve(db, chemin, o, true);
        } else {
            r = sauve(db, chemin, options_dxf(cad::DxfVersion::R2000), false);
        }
    } catch (const std::exception&) {
        r = alerte_sauvegarde(chemin);
    }
    cad::setDefaultSaveFormat(avant);
    return r;
}

int ut_entdel(const int64_t nom[2])
{
    if (!nom) return cad::RTERROR;
    cad::ObjectId id;
    if (cad::getObjectId(id, nom) != cad::eOk) return cad::RTERROR;
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
    if (!e || e->erase() != cad::eOk) return cad::RTERROR;
    return cad::RTNORM;
}

int ut_style_texte_lit(cad::TextStyle* style, const char* nom)
{
    if (!style) return cad::eInvalidKey;
    // The host's descriptions need no font loaded: nothing more to do for an
    // empty name.
    if (!nom || !*nom) return 0;
    cad::Database* db = cad::workingDatabase();
    if (!db) return cad::eInvalidKey;
    cad::ObjectPtr<cad::SymbolTable> table(db->textStyleTableId(), cad::OpenMode::Read);
    cad::ObjectId id;
    if (!table || table->getAt(sys::toUtf16(nom), id) != cad::eOk) return cad::eInvalidKey;
    cad::ObjectPtr<cad::TextStyleTableRecord> s(id, cad::OpenMode::Read);
    if (!s) return cad::eInvalidKey;
    style->styleName = s->name();
    if (!s->bigFontFileName().empty()) style->bigFontFileName = s->bigFontFileName();
    style->fileName = s->fileName();
    style->vertical = s->isVertical();
    style->textSize = s->textSize();
    style->xScale = s->xScale();
    style->obliquingAngle = s->obliquingAngle();
    return 0;
}

void ut_image_nom(const char* fichier, char nom[260])
{
    nom[0] = 0;
    if (!fichier) return;
    const std::string chemin = fichier;
    std::string bas = chemin;
    for (char& c : bas) c = static_cast<char>(sys::lowerCp1252(static_cast<unsigned char>(c)));
    const size_t sep = chemin.find_last_of("\\/");
    size_t debut = sep == std::string::npos ? 0 : sep + 1;
    if (bas.find("content.ie") != std::string::npos && sep != std::string::npos && sep > 0) {
        const size_t avant = chemin.find_last_of("\\/", sep - 1);
        debut = avant == std::string::npos ? 0 : avant + 1;
    }
    std::string n = chemin.substr(debut);
    // The last '.' from the end down to the second character.
    const size_t point = n.size() > 1 ? n.find_last_of('.') : std::string::npos;
    if (point != std::string::npos && point >= 1) n.resize(point);
    for (char& c : n)
        if (c == '\\' || c == '/') c = '_';
    const size_t p = chemin.find_last_of('.');
    const std::string extension =
        p != std::string::npos && (sep == std::string::npos || p > sep) ? chemin.substr(p) : std::string();
    if (extension != ".TIF" && extension.size() > 1) n += extension.substr(1);
    std::snprintf(nom, 260, "%s", n.c_str());
}

cad::RasterImage* ut_image_attache(const char* fichier, cad::Database* db, int refuse_existant)
{
    if (!db) db = cad::workingDatabase();
    if (!db || !fichier || !*fichier) return nullptr;
    char nom[260];
    ut_image_nom(fichier, nom);
    const std::u16string n = sys::toUtf16(nom);
    cad::ObjectId dictId;
    {
        cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(), cad::OpenMode::Write);
        if (!nod) return nullptr;
        if (nod->getAt(u"ACAD_IMAGE_DICT", dictId) != cad::eOk &&
            nod->setAt(u"ACAD_IMAGE_DICT", new cad::Dictionary(), dictId) != cad::eOk)
            return nullptr;
    }
    cad::ObjectId defId;
    cad::Point3 taille;
    {
        cad::ObjectPtr<cad::Dictionary> images(dictId, cad::OpenMode::Write);
        if (!images) return nullptr;
        if (images->getAt(n, defId) != cad::eOk) {
            auto* def = new cad::RasterImageDef();
            def->setSourceFileName(sys::toUtf16(fichier));
            if (def->load() != cad::eOk || images->setAt(n, def, defId) != cad::eOk) {
                _print("\nImmage :'%s' non trouvée ou non chargée ", nom);
                if (!defId.isNull()) {
                    images->remove(n);
                    if (cad::ObjectPtr<cad::RasterImageDef> d(defId, cad::OpenMode::Write); d) d->erase();
                } else {
                    delete def;
                }
                return nullptr;
            }
        } else if (refuse_existant) {
            return nullptr;
        }
    }
    if (cad::ObjectPtr<cad::RasterImageDef> d(defId, cad::OpenMode::Read); d) taille = d->size();
    auto* image = new cad::RasterImage();
    image->setImageDefId(defId);
    image->setImageSize(taille.x, taille.y);
    cad::ObjectId imageId;
    {
        cad::ObjectPtr<cad::BlockTableRecord> espace(db->modelSpaceId(), cad::OpenMode::Write);
        if (!espace || espace->appendEntity(imageId, image) != cad::eOk) {
            delete image;
            return nullptr;
        }
    }
    auto* reacteur = new cad::RasterImageDefReactor();
    cad::ObjectId rid;
    if (db->addObject(rid, reacteur, imageId) == cad::eOk) {
        if (cad::ObjectPtr<cad::RasterImageDef> d(defId, cad::OpenMode::Write); d) d->addPersistentReactor(rid);
    } else {
        delete reacteur;
    }
    cad::RasterImage* ouverte = nullptr;
    if (cad::openObject(ouverte, imageId, cad::OpenMode::Write) != cad::eOk) return nullptr;
    if (!rid.isNull()) ouverte->setReactorId(rid);
    return ouverte;
}
