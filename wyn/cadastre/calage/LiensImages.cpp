// Image sheets: binding a sheet to its raster image and re-orienting the
// image by the sheet's calibration.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

cad::ObjectId cal_derniere_image;
double cal_derniere_taille[2] = {0, 0};

namespace {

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
    if (mm != 0) m_FacteurEchelle = 1000 / mm;
    std::string fichier = sys::fromUtf16(def->activeFileName());
    if (fichier.size() < 2) fichier = sys::fromUtf16(def->sourceFileName());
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
    c[0] = u.x / w, c[1] = v.x / h, c[3] = u.y / w, c[4] = v.y / h;
    c[2] = o.x + (c[0] - c[1]) / 2;
    c[5] = o.y + (c[3] - c[4]) / 2;
    if (c[0] == 1) sys::messageBox(0, "CoefAcad[0] = 1 anormal >> Prévenir VORMANEL", "Wyn", sys::MB_OK);
    return 1;
}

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
