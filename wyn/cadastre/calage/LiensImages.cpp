// Image sheets: binding a sheet to its raster image and re-orienting the
// image by the sheet's calibration; sheets made from selected images; a
// sheet's calibration applied to drawing entities.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Selection.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

// Links calibration sheets to raster images in both directions. AssocieImage checks or finds a
// sheet's image and derives the pixel-to-drawing coefficients from the image orientation, while
// AppliqueAImage writes the sheet's own calibration back into it. CalageImages starts from picked
// images, finds each sheet through the zone in the layer name, then binds it. TransformeEntites
// carries other entities by the current sheet's calibration, through a frame or by handing the
// measures to an invoked routine. The variables here keep the last bound image and its pixel size
// for later tests.
cad::ObjectId cal_derniere_image;
double cal_derniere_taille[2] = {0, 0};

namespace {

// Row-major 2x3 matrix: X = c[0]x + c[1]y + c[2], Y = c[3]x + c[4]y + c[5]. The target must hold
// six doubles.
void identite(double* c)
{
    const double id[6] = {1, 0, 0, 0, 1, 0};
    std::memcpy(c, id, sizeof id);
}

void signale(const std::string& t)
{
    sys::messageBox(0, t, "Wyn", sys::MB_OK);
    _print("%s", t.c_str());
}

// The only image on the layer in the whole drawing, or null.
cad::ObjectId seuleImage(const std::string& calque)
{
    cad::AdsName ss;
    if (ss_get_filtre(("X;0=IMAGE;8=" + calque).c_str(), ss, 0) != 1) return {};
    std::vector<cad::ObjectId> ids;
    if (ss_ids_visibles(ss, ids, 0) != 1) return {};
    return ids[0];
}

}  // namespace

// Returns 1 only when m_CoefAcad was filled from the image; each failure path leaves the identity
// there and returns 0, so the coefficients are defined either way.
int CCalPlani::CFeuille::AssocieImage()
{
    if (m_Image.isNull()) {
        identite(m_CoefAcad);
        return 0;
    }
    bool trouve = false;
    {
        cad::ObjectPtr<cad::RasterImage> essai(m_Image, cad::OpenMode::Read);
        trouve = essai && sys::equalsNoCase(sys::fromUtf16(essai->layer()), m_CalqueImage);
    }
    if (!trouve && !m_CalqueImage.empty()) {
        if (const cad::ObjectId id = seuleImage(m_CalqueImage); !id.isNull()) {
            m_Image = id;
            trouve = true;
        }
    }
    // A null id when nothing was found makes the open fail, so a missing image and one that cannot
    // be opened share the same error branch.
    cad::ObjectPtr<cad::RasterImage> image(trouve ? m_Image : cad::ObjectId(), cad::OpenMode::Read);
    if (!image) {
        signale(fundal::formatC("Impossible d'ouvrir l'image :%s ;Fichier:%s La recharger", m_NomImage.c_str(),
                                m_Chemin.c_str()));
        m_Image = cad::ObjectId();
        identite(m_CoefAcad);
        return 0;
    }
    cal_derniere_image = m_Image;
    cad::ObjectPtr<cad::RasterImageDef> def(image->imageDefId(), cad::OpenMode::Read);
    if (!def) {
        const int e = def.openStatus();
        signale(fundal::formatC("err=%d,%x Impossible d'ouvrir l'pAcDbRasterImageDef Prévenir VORMANEL STOP!!!!", e, e));
        identite(m_CoefAcad);
        return 0;
    }
    const double mm = def->resolutionMMPerPixel().x;
    // Pixels per metre of the scanned sheet: 0.1 mm per pixel gives 10000. A resolution of zero
    // keeps the factor already held.
    if (mm != 0) m_FacteurEchelle = 1000 / mm;
    std::string fichier = sys::fromUtf16(def->activeFileName());
    if (fichier.size() < 2) fichier = sys::fromUtf16(def->sourceFileName());
    // A stored name shorter than 20 characters is replaced by the file found; a longer one must
    // match it exactly, case included.
    if (m_NomImage.size() < 20) m_NomImage = fichier;
    if (m_NomImage != fichier) {
        signale("Problème sur l'association des images.\nRefaire calages d'image sur toutes les images à caler");
        identite(m_CoefAcad);
        return 0;
    }
    const cad::Point3 taille = image->imageSize();
    cad::Point3 o;
    cad::Vector3 u, v;
    image->getOrientation(o, u, v);
    const double w = taille.x, h = taille.y;
    cal_derniere_taille[0] = w, cal_derniere_taille[1] = h;
    double* c = m_CoefAcad;
    // u and v span the whole image, so dividing by the pixel counts gives drawing units per pixel:
    // u = (200, 0) over 4000 pixels gives c[0] = 0.05 and c[3] = 0.
    c[0] = u.x / w, c[1] = v.x / h, c[3] = u.y / w, c[4] = v.y / h;
    // The orientation origin is the image corner, while c[2] and c[5] belong to local (0, 0), half
    // a pixel away along each edge: with 0.05 units per pixel and no rotation they are o.x + 0.025
    // and o.y - 0.025.
    c[2] = o.x + (c[0] - c[1]) / 2;
    c[5] = o.y + (c[3] - c[4]) / 2;
    if (c[0] == 1) sys::messageBox(0, "CoefAcad[0] = 1 anormal >> Prévenir VORMANEL", "Wyn", sys::MB_OK);
    return 1;
}

// Inverse of the computation in AssocieImage: the half-pixel shift is taken off and the edges are
// scaled back up by the pixel counts. Tx() equal to 0 leaves the image untouched. m_CoefAcad is
// not updated here; AssocieImage has to run again to pick up the new orientation.
int CCalPlani::CFeuille::AppliqueAImage()
{
    if (m_Image.isNull() || Tx() == 0) return 0;
    cad::ObjectPtr<cad::RasterImage> image(m_Image, cad::OpenMode::Write);
    if (!image) return 0;
    const cad::Point3 t = image->imageSize();
    const double w = t.x, h = t.y;
    const double a = A(), b = B(), c = C(), d = D();
    return image->setImageOrientation({Tx() - (a - b) / 2, Ty() - (c - d) / 2, 0}, {w * a, w * c, 0}, {h * b, h * d, 0})
               ? 1
               : 0;
}

// --- Sheets from images, calibrations applied to entities.

namespace {

// A null types means no filter. The ids are copied out before the selection set is freed, and the
// dialogs are restored whatever ssGet returned; statut lets a caller tell a cancel from a normal
// pick.
std::vector<cad::ObjectId> choisitEntites(CCalPlani& c, const char16_t* invite, const char* types, int* statut)
{
    std::vector<cad::ObjectId> ids;
    CCalPlaniFenetre* w = cal_fenetre(c);
    masque_dialogues masque;
    dial_masque(masque, w ? w->hwnd() : 0);
    cad::prompt(invite);
    Cresbuf filtre;
    if (types) filtre.AddStr(0, types);
    cad::AdsName ss = {0, 0};
    const int r = cad::ssGet(u"", nullptr, nullptr, nullptr, types ? filtre.head : nullptr, ss);
    if (statut) *statut = r;
    if (r == cad::RTNORM) {
        cad::ssIds(ss, ids);
        cad::ssFree(ss);
    }
    dial_restaure(masque);
    return ids;
}

}  // namespace

int CCalPlani::CalageImages()
{
    const std::vector<cad::ObjectId> ids = choisitEntites(*this, u"\nImage(s) à CHARGER/CALER : ", "IMAGE", nullptr);
    if (ids.empty()) return 0;
    int n = 0;
    for (const cad::ObjectId& id : ids) {
        std::string calque;
        {
            cad::ObjectPtr<cad::RasterImage> image(id, cad::OpenMode::Read);
            if (!image) continue;
            calque = sys::fromUtf16(image->layer());
        }
        // A layer such as "AB12$IMG" gives zone "AB12"; without a '$', or with one in first place,
        // the whole layer name is the zone.
        const size_t dollar = calque.find('$');
        const std::string zone = dollar == std::string::npos || dollar == 0 ? calque : calque.substr(0, dollar);
        std::string entree;
        if (gestionZone) gestionZone->ChercheZone(entree, zone, 1);
        if (entree.size() < 10) {
            sys::messageBox(0, "Entité Non Zonée", "Wyn", sys::MB_OK);
            continue;
        }
        const std::string fichier = entree.substr(0, entree.find('\x01'));
        CFeuille* f = LitCal(fichier.c_str(), 0);
        if (!f) continue;
        f->m_Image = id;
        f->m_CalqueImage = calque;
        f->AssocieImage();
        if (f->m_Mesures.empty()) {
            // Drawing units per pixel times pixels per metre gives the scale denominator for a
            // drawing in metres, rounded to the nearest 250: 0.0512 x 10000 = 512 becomes 500.
            // Below 125 the rounding gives 0 and 1000 is used. A sheet that already has measures
            // keeps its scale.
            const double s = std::hypot(f->m_CoefAcad[0], f->m_CoefAcad[1]) * f->m_FacteurEchelle;
            const int e = static_cast<int>(std::floor(s / 250 + 0.5)) * 250;
            f->m_Echelle = e ? e : 1000;
        }
        ++n;
    }
    Rafraichit(7);
    return n;
}

// Builds the argument list for cad::invoke: the name, the number 9, one sublist of local point and
// terrain point per measure whose X is not 0, then the optional selection. The caller owns the
// list and releases it.
cad::ResBuf* cal_liste_elastique(const CCalPlani::CFeuille& f, const std::int64_t* selection)
{
    cad::ResBuf* a = cad::newRbString(cad::RTSTR, u"s_b2c");
    cad::rbAppend(a, cad::rbShort(cad::RTSHORT, 9));
    for (const auto& m : f.m_Mesures) {
        if (m->X == 0) continue;
        cad::rbAppend(a, cad::newRb(cad::RTLB));
        cad::rbAppend(a, cad::rbPoint(cad::RT3DPOINT, m->x, m->y, 0));
        cad::rbAppend(a, cad::rbPoint(cad::RT3DPOINT, m->X, m->Y, 0));
        cad::rbAppend(a, cad::newRb(cad::RTLE));
    }
    if (selection) cad::rbAppend(a, cad::rbName(cad::RTPICKS, selection));
    return a;
}

namespace {

// The image moved through the frame by its orientation: the origin as a
// point, the edges as vectors (copied first when copie).
int transformeImage(const repere_plan* r, const cad::ObjectId& id, bool copie, int sens)
{
    cad::RasterImage* autre = nullptr;
    cad::Database* db = nullptr;
    {
        cad::ObjectPtr<cad::RasterImage> image(id, copie ? cad::OpenMode::Read : cad::OpenMode::Write);
        if (!image) return 0;
        cad::Point3 o;
        cad::Vector3 u, v;
        image->getOrientation(o, u, v);
        double p[3] = {o.x, o.y, o.z}, pu[3] = {o.x + u.x, o.y + u.y, o.z}, pv[3] = {o.x + v.x, o.y + v.y, o.z};
        // The edge ends are moved as points and the moved origin is subtracted afterwards, which
        // cancels the translation and leaves pure edge vectors.
        for (double* q : {p, pu, pv}) repere_applique(r, q, sens);
        const cad::Point3 no{p[0], p[1], p[2]};
        const cad::Vector3 nu{pu[0] - p[0], pu[1] - p[1], 0}, nv{pv[0] - p[0], pv[1] - p[1], 0};
        if (!copie) return image->setImageOrientation(no, nu, nv) ? 1 : 0;
        autre = static_cast<cad::RasterImage*>(image->clone());
        if (!autre) return 0;
        autre->setImageOrientation(no, nu, nv);
        db = image->database();
    }
    cad::ObjectId nouvel;
    if (!espace_ajoute(nouvel, autre, -1, db)) {
        // Until it is added to the database the clone belongs to this function, hence delete here
        // and close() after success.
        delete autre;
        return 0;
    }
    autre->close();
    return 1;
}

}  // namespace

// Modes 1 and 3 pass the entities and measures to the invoked routine, 2 and 258 copy through the
// frame, other values move in place. The count returned is that of the entities submitted in the
// first case, of those transformed in the others.
int CCalPlani::TransformeEntites(int mode, const std::int64_t* donnee)
{
    CFeuille* f = FeuilleCourante(1);
    if (!f) return 0;
    std::vector<cad::ObjectId> ids;
    if (donnee) {
        cad::ssIds(donnee, ids);
    } else {
        int statut = cad::RTNORM;
        ids = choisitEntites(*this, u"\nSelectionnez les entités à déplacer : ", nullptr, &statut);
        if (statut != cad::RTNORM) return 0;
    }
    // The sheet's own links and numbers stay where they are.
    std::vector<cad::ObjectId> gardes;
    for (const cad::ObjectId& id : ids) {
        bool lien = false;
        for (const auto& m : f->m_Mesures)
            lien = lien || (!m->m_Lien.isNull() && m->m_Lien == id) || (!m->m_Texte.isNull() && m->m_Texte == id);
        if (!lien) gardes.push_back(id);
    }
    if (gardes.empty()) return 0;
    if (mode == 1 || mode == 3) {
        cad::AdsName ss = {0, 0};
        for (const cad::ObjectId& id : gardes) {
            cad::AdsName n = {0, 0};
            if (cad::getAdsName(n, id) == cad::eOk) cad::ssAdd(n, ss[0] || ss[1] ? ss : nullptr, ss);
        }
        char avant[sizeof variables_generales.ZON];
        // ZON is a global: it holds the layer prefix only during the call and is put back right
        // after. The command also travels through globals, so they must be set before invoke runs.
        std::memcpy(avant, variables_generales.ZON, sizeof avant);
        std::string prefixe;
        if (gestionZone) gestionZone->NomCalque(prefixe);
        std::snprintf(variables_generales.ZON, sizeof variables_generales.ZON, "%s", prefixe.c_str());
        std::snprintf(b2c_commande, sizeof b2c_commande, "%s", mode == 1 ? "CARTTRAI:101" : "CARTTRAI:102");
        b2c_commande_nouvelle = true;
        cad::ResBuf* a = cal_liste_elastique(*f, ss);
        cad::ResBuf* r = nullptr;
        cad::invoke(a, &r);
        cad::relRb(a);
        if (r) cad::relRb(r);
        std::memcpy(variables_generales.ZON, avant, sizeof avant);
        cad::ssFree(ss);
        return static_cast<int>(gardes.size());
    }
    const double a = f->A(), b = f->B(), c = f->C(), d = f->D(), tx = f->Tx(), ty = f->Ty();
    // The frame origin is the local point that maps to terrain (0, 0): a = d = 2, b = c = 0, tx =
    // 10, ty = 20 gives det 4 and origin (-5, -10), since 2 x -5 + 10 = 0. A zero determinant
    // becomes 1 to avoid dividing by zero.
    double det = a * d - b * c;
    if (det == 0) det = 1;
    // Local to terrain is the frame's world to frame: origin minus the
    // inverse translation.
    const double donnees[7] = {(b * ty - d * tx) / det, (c * tx - a * ty) / det, 0, a, b, c, d};
    repere_plan* r = repere_cree(nullptr, 0, donnees, 0, 1, 1);
    if (!r) return 0;
    const int sens = mode == 258 ? 256 : 0;
    r->drapeaux = 1 | 2 | 4 | sens;
    const bool copie = mode == 2 || mode == 258;
    int n = 0;
    for (const cad::ObjectId& id : gardes) {
        bool estImage = false;
        {
            cad::ObjectPtr<cad::RasterImage> image(id, cad::OpenMode::Read);
            estImage = static_cast<bool>(image);
        }
        if (estImage) {
            n += transformeImage(r, id, copie, sens);
            continue;
        }
        cad::AdsName nom = {0, 0};
        if (cad::getAdsName(nom, id) != cad::eOk) continue;
        n += repere_transforme_entite(r, nom, copie ? 3 : 1);
    }
    repere_libere(r);
    return n;
}
