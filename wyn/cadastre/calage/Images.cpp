// World files of raster images and the commands SIMAGE, SCONVCIMG and
// SSAUVETFW.
#include "wyn/cadastre/calage/Images.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/chantier/CModifVar.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

namespace {

// Expects bare '\n' ends. tfw_ecrit writes its own "\r\n" and so does not pass through here.
std::string crlf(const std::string& t)
{
    std::string r;
    for (char c : t) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

bool estTfw(const std::string& f)
{
    // The dialogs also offer all files, so a world file may be picked along with its image; both
    // commands use this to pass over it.
    std::string e = DOS::GetPName(f.c_str(), "E");
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e == ".TFW";
}

// The world file of an image, or a message: 1 read, 0 skipped (box shown),
// -1 incomplete (the command stops).
int litOuSignale(const std::string& image, double t[6])
{
    // t is complete only when the result is 1. A missing world file lets the caller go on to the
    // next image, while a short one ends the whole command.
    const int n = tfw_lit(tfw_nom(image), t);
    if (n < 0) {
        sys::messageBox(0, fundal::formatC("Immage fichier : '%s' non traitée ", image.c_str()), "Wyn", sys::MB_OK);
        return 0;
    }
    if (n < 6) {
        _print("\nFichier TFW '%s' incomplet (6 lignes attendues)", tfw_nom(image).c_str());
        return -1;
    }
    return 1;
}

// The files chosen in a multiple-choice open dialog; empty on cancel.
std::vector<std::string> choisit(const char* defaut, const char* filtre)
{
    CACADFileDialog d(1, "TIF", defaut, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, filtre);
    std::vector<std::string> r;
    // Anything but a confirmed dialog gives an empty list, which the commands take as nothing to
    // do.
    if (d.DoModal() != 1) return r;
    for (const CString& c : d.GetPathNames()) r.push_back(c.c_str());
    // Falls back on the single path when the dialog returns no list.
    if (r.empty() && !d.GetPathName().empty()) r.push_back(d.GetPathName().c_str());
    return r;
}

}  // namespace

bool tfw_ecrit(const std::string& chemin, const cad::Matrix3d& m)
{
    std::string t;
    // The matrix is read column by column, giving A, D, B, E, then its translation as C and F: the
    // line order tfw_lit expects.
    for (double v : {m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1]}) t += fundal::formatC("%20.12f\r\n", v);
    for (double v : {m.m[0][3], m.m[1][3]}) t += fundal::formatC("%20.5f\r\n", v);
    return sys::replaceFile(chemin, t);
}

bool tfw_convertit(const std::string& image, const double t[6], int w, int h)
{
    double c[4][2];
    tfw_coins(t, w, h, c);
    const std::string base = DOS::GetPName(image.c_str(), "URN");
    const std::string nom = DOS::GetPName(image.c_str(), "NE");
    // Corner 3 is the lower left and 1 the upper right, so their midpoint is the centre even for a
    // turned image. They are the minimum and maximum written below when the image is not turned.
    const double xc = (c[3][0] + c[1][0]) / 2, yc = (c[3][1] + c[1][1]) / 2;
    std::string grf = fundal::formatC("Nom de l'image : %s\n", nom.c_str());
    grf += fundal::formatC("X minimum : %.2f\nX maximum : %.2f\n", c[3][0], c[1][0]);
    grf += fundal::formatC("Y minimum : %.2f\nY maximum : %.2f\n", c[3][1], c[1][1]);
    grf += fundal::formatC("X Centre : %.2f\nY Centre : %.2f\n", xc, yc);
    grf += fundal::formatC("Taille du pixel sur le terrain (en m) : %.2f\n", t[0]);
    grf += fundal::formatC("Nombre de lignes : %d\nNombre de colonnes : %d\n", h, w);

    std::string tab = fundal::formatC("!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\nFile \"%s\"\n", nom.c_str());
    // Ties each ground corner to its pixel, rows counted downwards: (0,0), (w,0), (w,h), (0,h), in
    // the order tfw_coins gives them.
    tab += fundal::formatC("Type \"RASTER\"\n(%.2f,%.2f) (%d,%d) Label \"Pt 1\",\n", c[0][0], c[0][1], 0, 0);
    tab += fundal::formatC("(%.2f,%.2f) (%d,%d) Label \"Pt 2\",\n", c[1][0], c[1][1], w, 0);
    tab += fundal::formatC("(%.2f,%.2f) (%d,%d) Label \"Pt 3\",\n", c[2][0], c[2][1], w, h);
    tab += fundal::formatC("(%.2f,%.2f) (%d,%d) Label \"Pt 4\"\n", c[3][0], c[3][1], 0, h);
    tab += "CoordSys Earth Projection 3,1002,7,0,46.8,45.898918964419,47.696014502038,600000,200000\n";
    tab += "CoordSys Earth Projection 3, 1002, 7, 0, 46.8, 45.898918964419, 47.696014502038, 600000, 200000\n";
    tab += "Units \"m\"\n";

    std::string txt = fundal::formatC("1\tRaster\tRaster\t%s@", nom.c_str());
    // Scale of the image at 72 pixels per inch, an inch being 0.0254 m: a pixel of 0.5 m gives 0.5
    // * 72 / 0.0254 = 1417.322835. The minus sign makes the second value positive, as the y step
    // per row is normally negative.
    txt += fundal::formatC("%.6f@%.6f@72@72\t0\t", t[0] * 72 / 0.0254, t[3] * -72 / 0.0254);
    txt += fundal::formatC("%.2f\t%.2f\n", xc, yc);
    // Written in turn, stopping at the first failure; the files already written stay.
    return sys::replaceFile(base + ".grf", crlf(grf)) && sys::replaceFile(base + ".tab", crlf(tab)) &&
           sys::replaceFile(base + ".txt", crlf(txt));
}

void tfw_place(cad::RasterImage* image, const double t[6], double r)
{
    const double A = t[0], D = t[1], B = t[2], E = t[3], C = t[4], F = t[5];
    // Length and direction of one step along a row of pixels (A, D) and of one step down a column
    // (B, E); the turn r is added to both directions.
    const double pw = std::hypot(A, D), ph = std::hypot(B, E);
    const double a1 = std::atan2(D, A) + r, a2 = std::atan2(E, B) + r;
    cad::Point3 o;
    cad::Vector3 u, v;
    image->getOrientation(o, u, v);
    // At one drawing unit per pixel, u.x and v.y are the pixel counts, so these are the width and
    // height on the ground. The image must still be unscaled and unturned: a second call would
    // scale it again.
    const double W = u.x * pw, H = v.y * ph;
    // C and F, turned about the origin, are the centre of the first pixel. Half a pixel back along
    // each axis reaches the outer corner, and H down the columns reaches the lower-left one, the
    // image's origin. With 0.5 m pixels, 1000 by 800, C = 100.25, F = 999.75 and r = 0, W is 500
    // and H is 400, so the origin is (100, 600).
    const double x = std::cos(r) * C - std::sin(r) * F + (H - ph / 2) * std::cos(a2) - pw / 2 * std::cos(a1);
    const double y = std::sin(r) * C + std::cos(r) * F + (H - ph / 2) * std::sin(a2) - pw / 2 * std::sin(a1);
    image->setImageOrientation({x, y, 0}, {W * std::cos(a1), W * std::sin(a1), 0}, {-H * std::cos(a2), -H * std::sin(a2), 0});
}

// --- Commands.

namespace {

// The project's "$ORTHO" "BANDE1" line, read once while the plug-in lives.
CStringArray& bande()
{
    // Handed out by reference, so what SIMAGE puts in it serves as the defaults of its next run.
    static CStringArray v;
    static bool lu = false;
    if (!lu) {
        lu = true;
        chtdef.Getvar("$ORTHO", "BANDE1", 20, v);
    }
    return v;
}

}  // namespace

void SIMAGE()
{
    // The line is padded to 11 fields before any is indexed, and again after the dialog, which
    // receives it and might shorten it. Field 3 holds the rotation, 9 the image path and 10 the
    // visibility letter.
    CStringArray& v = bande();
    while (v.size() < 11) v.emplace_back();
    v[0] = "$ORTHO";
    if (v[1].empty()) v[1] = "DER";
    if (v[9].empty()) v[9] = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "URN")) + ".TIF";
    if (v[10].empty()) v[10] = "I";
    DialModifVar(&chtdef, v, "Nom de Bande du Chantier ORTHO");
    while (v.size() < 11) v.emplace_back();

    double rotation = v[3].empty() ? 0 : fundal::atofC(v[3].c_str());
    {
        double lu = rotation;
        const std::string invite = fundal::formatC("\nRotation à appliquer aux IMMAGES courantes<%g>", rotation);
        // Any answer but a valid number keeps the rotation shown in the prompt.
        if (cad::getReal(sys::toUtf16(invite), lu) == cad::RTNORM) rotation = lu;
    }
    const std::vector<std::string> fichiers =
        choisit(v[9].c_str(), "Fichiers Tiff/ecw World (.TIF,.ECW)|*.TIF;*.ECW|Tous|*.*||");
    // Leaving here skips the Setvar below, so a cancelled choice does not store this run's
    // rotation and path.
    if (fichiers.empty()) return;
    v[3] = fundal::formatC("%g", rotation);
    {
        char lettre = v[10].empty() ? 'I' : v[10][0];
        cad::initGet(0, u"I V");
        std::u16string mot;
        const std::string invite = fundal::formatC("\n/Visible /Invisible <%c>", lettre);
        if (cad::getKword(sys::toUtf16(invite), mot) == cad::RTNORM && !mot.empty()) lettre = static_cast<char>(mot[0]);
        v[10] = std::string(1, lettre);
    }
    v[9] = fichiers[0];
    chtdef.Setvar(v);
    const double r = angle_gr_vers_rd(rotation + 100);
    for (const std::string& f : fichiers) {
        if (estTfw(f)) continue;
        double t[6];
        const int etat = litOuSignale(f, t);
        // Stops the command; images placed earlier in the loop stay in the drawing.
        if (etat < 0) return;
        if (etat == 0) continue;
        cad::RasterImage* image = ut_image_attache(f.c_str());
        if (!image) continue;
        image->setShow(v[10] != "I");
        tfw_place(image, t, r);
        image->close();
    }
}

void SCONVCIMG()
{
    // The host reads images itself: its image module needs no loading.
    const std::vector<std::string> fichiers = choisit("C:\\TFW\\ORLE.TIF", "Fichiers TFW (.TIF)|*.TIF|Tous|*.*||");
    for (const std::string& f : fichiers) {
        if (estTfw(f)) continue;
        double t[6];
        const int etat = litOuSignale(f, t);
        if (etat < 0) return;
        if (etat == 0) continue;
        // A local definition, used just to load the file and learn its size in pixels, which the
        // world file does not give and tfw_convertit needs for the corners.
        cad::RasterImageDef def;
        def.setSourceFileName(sys::toUtf16(f));
        if (def.load() != cad::eOk) {
            _print("\nImmage :'%s' non trouvée ou non chargée ", f.c_str());
            continue;
        }
        const cad::Point3 taille = def.size();
        tfw_convertit(f, t, static_cast<int>(taille.x), static_cast<int>(taille.y));
    }
}

void SSAUVETFW()
{
    std::vector<cad::ObjectId> ids;
    cad::AdsName ss;
    if (ss_get_filtre("0=IMAGE", ss, 0) <= 0) return;
    if (ss_ids_visibles(ss, ids, 0) <= 0) return;
    // Goes from the last image to the first. When several images share one file they write the
    // same .TFW, and the one earliest in the list is what remains.
    for (size_t k = ids.size(); k-- > 0;) {
        cad::Matrix3d m;
        cad::ObjectId def;
        {
            cad::ObjectPtr<cad::RasterImage> image(ids[k], cad::OpenMode::Read);
            if (!image) continue;
            // Copied inside the block, so the image is closed again before its definition is
            // opened.
            m = image->getPixelToModelTransform();
            def = image->imageDefId();
        }
        cad::ObjectPtr<cad::RasterImageDef> d(def, cad::OpenMode::Read);
        if (!d) continue;
        std::string nom = sys::fromUtf16(d->activeFileName());
        // An active name under two characters counts as absent, and the source name is used
        // instead.
        if (nom.size() < 2) nom = sys::fromUtf16(d->sourceFileName());
        tfw_ecrit(std::string(DOS::GetPName(nom.c_str(), "URN")) + ".TFW", m);
    }
}
