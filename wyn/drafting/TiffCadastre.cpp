/*
 * Plots the raster images of chosen cadastre files, reusing the current drawing as a workspace.
 * For each file it erases the drawing, loads two drawings derived from the file's path, collects
 * the images and turns the view for each one before plotting. The order matters, since the plot
 * window is computed in display coordinates and so depends on the view already set. The last
 * file's contents stay in the drawing at the end.
 */
#include "wyn/drafting/TiffCadastre.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/drafting/Croquis.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/GestionZone.h"

namespace {

// The file list, kept between runs.
std::unique_ptr<DListFich> liste_tiff;

constexpr const char* kConfiguration = "TIFF_CADASTRE.PC3";

bool dessin_vide()
{
    std::vector<cad::ObjectId> ids;
    // Both spaces must be empty; the first one holding an entity settles the answer.
    for (int espace : {1, 0}) {
        ids.clear();
        espace_ids(ids, espace);
        if (!ids.empty()) return false;
    }
    return true;
}

void commande(std::initializer_list<const char*> mots)
{
    Cresbuf l;
    for (const char* m : mots) l.AddStr(cad::RTSTR, m);
    cad::commandS(l.head);
}

}  // namespace

namespace {
// GetPName answers in one buffer of its own: each part copied at once.
std::string partie(const std::string& f, const char* lettres) { return DOS::GetPName(f.c_str(), lettres); }
}  // namespace

std::string tiffcad_feuille(const std::string& f)
{
    const std::string dossier = partie(f, "UR"), nom = partie(f, "N");
    return dossier + "R\\" + nom + "R.DWG";
}

std::string tiffcad_calage(const std::string& f)
{
    const std::string dossier = partie(f, "UR"), nom = partie(f, "N");
    return dossier + "CAL\\" + nom + ".DWG";
}

std::string tiffcad_sortie(const std::string& f, const std::string& image)
{
    return partie(f, "UR") + "DGI\\CAL_" + image + ".TIF";
}

void STIFFCAD()
{
    CTemporaryResourceOverride ressources(wyn_module);
    liste_tiff = std::make_unique<DListFich>("Liste des fichiers à convertir", nullptr, nullptr, nullptr);
    liste_tiff->m_TypeCharge = 1;
    std::intptr_t r = liste_tiff->DoModal();
    // A nonzero mode means the dialog closed to let SelectionMep run, after which it is shown
    // again; only the last result counts.
    while (liste_tiff->m_Mode != 0) {
        liste_tiff->SelectionMep();
        r = liste_tiff->DoModal();
    }
    if (r != 1) return;
    // Emptying the drawing loses the user's work: asked first.
    if (!dessin_vide() && demande_oui_non("Le dessin courant va être vidé. Continuer ?", 7) != 6) return;
    liste_tiff->Rembobine();
    std::string fichier;
    int marque;
    while ((marque = liste_tiff->FichierSuivant(fichier)) != 0) {
        if (marque != 'F') continue;
        commande({"_erase", "_all", ""});
        const std::string m = DOS::GetPName(fichier.c_str(), "N");
        for (std::string f : {tiffcad_feuille(fichier), tiffcad_calage(fichier)}) {
            // Built anew for each load, so that a change made to it by one load cannot reach the
            // next.
            std::string zone = "ImgCadastre";
            if (gestionZone) gestionZone->ChargeZone(f, zone, liste_tiff->m_TypeCharge, 1);
        }
        Cresbuf filtre;
        filtre.AddStr(0, "IMAGE");
        cad::AdsName ss = {0, 0};
        // A file that brought no image is passed over and the next one is tried.
        if (cad::ssGet(u"X", nullptr, nullptr, nullptr, filtre.head, ss) != cad::RTNORM) continue;
        std::vector<cad::ObjectId> ids;
        cad::ssIds(ss, ids);
        cad::ssFree(ss);
        for (size_t k = ids.size(); k-- > 0;) {
            cad::Point3 p;
            cad::Vector3 u, v;
            // The file's own name serves when the image definition cannot be opened.
            std::string image = m;
            {
                cad::ObjectPtr<cad::RasterImage> img(ids[k], cad::OpenMode::Read);
                if (!img) continue;
                img->getOrientation(p, u, v);
                cad::ObjectPtr<cad::RasterImageDef> def(img->imageDefId(), cad::OpenMode::Read);
                if (def) image = DOS::GetPName(sys::fromUtf16(def->sourceFileName()).c_str(), "N");
            }
            // The image's u direction left to right on screen.
            if (cad::ViewTableRecord* vue = ut_vue_courante()) {
                // An image whose u is (1, 1) lies at 45 degrees, so the view gets a twist of -45
                // degrees.
                vue->setViewTwist(-std::atan2(u.y, u.x));
                ut_vue_applique(vue);
            }
            commande({"_zoom", "_ex"});
            cad::Point3 a, b;
            // The origin and the opposite corner p + u + v, taken from world to display
            // coordinates, bound the plot. This has to follow the twist and the zoom.
            cad::trans(p, 0, 2, false, a);
            cad::trans(p + u + v, 0, 2, false, b);
            trace_reglages(a, b, 0);
            const std::string sortie = tiffcad_sortie(fichier, image);
            // The output folder is prepared before the plot writes into it.
            DOS::CreateDir(DOS::GetPName(sortie.c_str(), "UR"), 2);
            // A failed plot ends the whole command, not just this image.
            if (!trace_fichier(sortie, kConfiguration)) return;
        }
    }
}
