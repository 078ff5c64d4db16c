// SCALCAD: georeferencing files of scanned cadastral sheets to drawings.
#include "wyn/cadastre/calage/Scalcad.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

namespace {

// Turns each georeferencing file picked in a dialog into a drawing holding its image at terrain
// position. SCALCAD passes the files one by one to scalcad_fichier, which reads the position,
// finds the image through geo_image when the file names none, attaches it to a new database and
// saves that beside the file. A failure ends only the file at hand, with an empty path.
std::string majuscules(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Characters first to last (1-based) of a name, or empty when it is shorter.
std::string car(const std::string& s, size_t premier, size_t dernier)
{
    return s.size() >= dernier ? s.substr(premier - 1, dernier - premier + 1) : std::string();
}

}  // namespace

// Pairs by position in the names, case ignored: characters 5-7, 8-9 and 11 of the text file must
// equal 8-10, 14-15 and 17 of the TIF. GEO_001AB_1.TXT thus looks for 001, AB and 1. The first
// match wins.
std::string geo_image(const std::string& chemin)
{
    const std::string nom = majuscules(DOS::GetPName(chemin.c_str(), "NE"));
    const std::string a = car(nom, 5, 7), b = car(nom, 8, 9), c = car(nom, 11, 11);
    if (a.empty() || b.empty() || c.empty()) return {};  // too short a name pairs with nothing
    const std::string dossier = DOS::GetPName(chemin.c_str(), "UR");
    for (const auto& e : sys::findFiles(dossier + "*.TIF")) {
        const std::string t = majuscules(e.name);
        if (car(t, 8, 10) == a && car(t, 14, 15) == b && car(t, 17, 17) == c) return dossier + e.name;
    }
    return {};
}

std::string scalcad_fichier(const std::string& chemin)
{
    GeoCalage g;
    if (!geo_lit(chemin, g)) return {};
    if (g.image.empty()) g.image = geo_image(chemin);
    _print("\n%s >> %s", chemin.c_str(), g.image.c_str());
    if (g.image.empty()) return {};
    std::unique_ptr<cad::Database> db(db_nouvelle(true, true));
    if (!db) return {};
    cad::ObjectId calque;
    tbl_layer_id("IMAGE", &calque, 1, db.get());
    cad::RasterImage* image = ut_image_attache(g.image.c_str(), db.get());
    if (!image) return {};
    const cad::Point3 taille = image->imageSize();
    const double w = taille.x, h = taille.y;
    cad::Point3 o;
    cad::Vector3 u, v;
    const auto vide = [](double x) { return x == _RVIDE; };
    if (!vide(g.X0) && !vide(g.Y0) && !vide(g.Teta) && !vide(g.K)) {
        // Grads to radians with the sense reversed: Teta = 100 gives t = -pi/2, so the image's
        // width runs towards negative Y.
        const double t = -g.Teta * M_PI / 200;
        u = {g.K * std::cos(t) * w, g.K * std::sin(t) * w, 0};
        v = {-g.K * std::sin(t) * h, g.K * std::cos(t) * h, 0};
        o = {g.X0, g.Y0, 0};
    } else if (g.nCoins == 4) {
        if (g.largeur == static_cast<int>(w) && g.hauteur == static_cast<int>(h)) {
            const cad::Vector3 p0{g.coins[0][0], g.coins[0][1], 0}, p2{g.coins[2][0], g.coins[2][1], 0},
                p3{g.coins[3][0], g.coins[3][1], 0};
            // The corners are pixel centres, so each side gains one pixel step and the origin
            // moves back half a step on both axes. With w = 1000 and 500 m between corners, du is
            // 0.5 m, the side 500.5 m.
            const cad::Vector3 du = (p0 - p3) / w, dv = (p2 - p3) / h;
            u = (p0 - p3) + du;
            v = (p2 - p3) + dv;
            const cad::Vector3 oo = p3 - du / 2 - dv / 2;
            o = {oo.x, oo.y, 0};
        } else {
            _print(" L'immage à une Taille Différente du calage");
        }
    }
    std::string dessin;
    // A zero u means no position was found: the image is closed and no drawing is written.
    if (u.length() != 0) {
        image->setLayer(calque);
        image->setTransparent(true);
        image->setImageOrientation(o, u, v);
        image->close();
        std::string projet = DOS::GetPName(chtdef.m_NomCht.c_str(), "N");
        if (projet.empty()) projet = "Raster";
        // Characters 14 to 17 of the image's name tell the sheets of a project apart; a name of 13
        // or fewer adds nothing.
        const std::string nomImage = DOS::GetPName(g.image.c_str(), "NE");
        dessin = std::string(DOS::GetPName(chemin.c_str(), "UR")) + projet + "R" +
                 (nomImage.size() > 13 ? nomImage.substr(13, 4) : std::string()) + ".DWG";
        if (a_dwg_sauve(db.get(), dessin.c_str(), 0) == cad::eOk) _print(" %s Créé", dessin.c_str());
        else dessin.clear();
    } else {
        image->close();
    }
    return dessin;
}

void SCALCAD()
{
    const std::string defaut = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + "GEO*.TXT";
    CACADFileDialog d(1, "TXT", defaut.c_str(), OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                      "Fichiers Calage Cadastre(.TXT)|*.TXT|Tous|*.*||");
    if (d.DoModal() != 1) return;
    std::vector<CString> fichiers = d.GetPathNames();
    // An empty list falls back to the dialog's single path.
    if (fichiers.empty() && !d.GetPathName().empty()) fichiers.push_back(d.GetPathName());
    for (const CString& f : fichiers) scalcad_fichier(f.c_str());
}
