/*
 * Two commands that work on picked raster images. SLOADLOC reads the label file beside each image,
 * turns its pixel positions into drawing points and makes one block with an attribute per line,
 * then hands the new blocks to a LISP command through the selection. SIMAGEDIR works out two forms
 * of the target folder, one stored in the definitions and one used for copying files, and changes
 * nothing until its questions are answered. Both get their images from images_choisies and their
 * file names from fichier_image.
 */
#include "wyn/drafting/Images.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Objects.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/LocLigne.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Wyn.h"

namespace {

// The images chosen after the prompt, from the last to the first.
std::vector<cad::ObjectId> images_choisies(const char16_t* invite)
{
    // A cancelled or empty selection gives an empty vector, on which both commands end. The ids
    // are copied out before the selection set is freed.
    cad::prompt(invite);
    Cresbuf filtre;
    filtre.AddStr(0, "IMAGE");
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, filtre.head, ss) != cad::RTNORM) return {};
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    return {ids.rbegin(), ids.rend()};
}

// The file of a definition: the one found, else its source name.
std::string fichier_image(const cad::RasterImageDef* d)
{
    std::string f = sys::fromUtf16(d->activeFileName());
    // A found name shorter than two characters counts as none.
    if (f.size() < 2) f = sys::fromUtf16(d->sourceFileName());
    return f;
}

// Collects the entities that the record builders make while it lives.
struct Collecte {
    // Initialised before the constructor body sets the flag, so it holds the caller's value and
    // the destructor puts that back. The set itself is not freed at the end: SLOADLOC still needs
    // its entities for the selection.
    int avant = ss_entites_collecte;
    Collecte()
    {
        if (ss_entites_creees[0] || ss_entites_creees[1]) cad::ssFree(ss_entites_creees);
        ss_entites_creees[0] = ss_entites_creees[1] = 0;
        ss_entites_collecte = 1;
    }
    ~Collecte() { ss_entites_collecte = avant; }
};

bool commence_par(const std::string& t, const std::string& debut)
{
    return t.size() >= debut.size() && strncasecmp(t.c_str(), debut.c_str(), debut.size()) == 0;
}

// Every occurrence of what (without regard to case) replaced by par.
std::string remplace(std::string t, const std::string& what, const std::string& par)
{
    // An empty search text would match at each position without moving forward.
    if (what.empty()) return t;
    for (size_t p = 0; p + what.size() <= t.size();) {
        if (strncasecmp(t.c_str() + p, what.c_str(), what.size()) == 0) {
            t.replace(p, what.size(), par);
            // Moves past the inserted text, so it is never searched again and a replacement that
            // contains the searched text cannot loop.
            p += par.size();
        } else {
            ++p;
        }
    }
    return t;
}

}  // namespace

std::string image_fichier_loc(const std::string& image)
{
    const std::string dossier = DOS::GetPName(image.c_str(), "UR");
    std::string nom = DOS::GetPName(image.c_str(), "N");
    if (nom.size() > 17) nom.resize(17);
    return dossier + nom + ".LOC";
}

bool lisp_fonction_definie(const char* nom)
{
    cad::ResBuf* v = nullptr;
    // A symbol bound to nil counts as undefined. The value list is released in either case.
    const bool definie = cad::getSym(sys::toUtf16(nom), &v) == cad::RTNORM && v && v->restype != cad::RTNIL;
    if (v) cad::relRb(v);
    if (!definie) _print("\nFonction LISP non définie : %s ", nom);
    return definie;
}

void SLOADLOC()
{
    // Must be alive before the first e_make, so that the blocks made below gather in
    // ss_entites_creees.
    Collecte collecte;
    const std::vector<cad::ObjectId> ids = images_choisies(u"\nImage dont on veut récupérer les Nos de parcelle : ");
    if (ids.empty()) return;
    for (const cad::ObjectId& id : ids) {
        cad::Matrix3d m;
        double hauteur = 0;
        // Filled inside the inner block, which closes the image and its definition before any
        // entity is made; only these copies are used afterwards.
        std::string fichier;
        {
            cad::ObjectPtr<cad::RasterImage> image(id, cad::OpenMode::Read);
            if (!image) continue;
            m = image->getPixelToModelTransform();
            hauteur = image->imageSize().y;
            cad::ObjectPtr<cad::RasterImageDef> def(image->imageDefId(), cad::OpenMode::Read);
            if (!def) continue;
            fichier = fichier_image(def.get());
        }
        const std::string loc = image_fichier_loc(fichier);
        std::string texte;
        // An image without a readable label file is reported and the others still go on.
        if (!sys::readFile(loc, texte)) {
            char message[400];
            std::snprintf(message, sizeof message, "Impossible d'ouvrir le fichier :'%s'", loc.c_str());
            sys::messageBox(0, message, "Wyn", sys::MB_OK);
            continue;
        }
        for (size_t debut = 0; debut < texte.size();) {
            size_t fin = texte.find('\n', debut);
            // A last line without a line end runs to the end of the text; debut then passes the
            // size and the loop stops. A carriage return left at the end of a line is a blank to
            // loc_ligne_lit and ends the label.
            if (fin == std::string::npos) fin = texte.size();
            const std::string_view ligne(texte.data() + debut, fin - debut);
            debut = fin + 1;
            LocLigne l;
            // A line where nothing reads (a blank one) places nothing.
            if (loc_ligne_lit(ligne, l) <= 0) continue;
            // File rows count down from the top while the pixel transform counts up from the
            // bottom. With an image 1000 pixels high, row 200 becomes y = 800 before the matrix is
            // applied.
            const cad::Point3 p = m.apply(cad::Point3{l.colonne, hauteur - l.ligne, 0});
            const double pt[3] = {p.x, p.y, p.z};
            _UENT* r = e_alloc(1, nullptr);
            // Leaves this image's lines only; the next image is still tried.
            if (!r) break;
            r->type = T_INSERT;
            // The writers trim names in place: copies.
            std::string calque = "PARCANC2", bloc = "1PARC";
            e_write(r, 8, calque.data());
            e_write(r, 2, bloc.data());
            e_write(r, 10, pt);
            // Announces that attributes follow the insert; the one added below carries the label.
            r->e.c66 = 1;
            if (_UENT* a = e_ajoute(1, r)) {
                a->type = T_ATTRIB;
                std::string etiquette = l.etiquette, tag = "PARC", style = "STANDARD";
                e_write(a, 10, pt);
                e_write(a, 11, pt);
                const double h = 0.01;
                e_write(a, 40, &h);
                e_write(a, 1, etiquette.data());
                e_write(a, 2, tag.data());
                e_write(a, 7, style.data());
                // With horizontal code 72 at 4 (middle), the host places the text by its alignment
                // point, code 11; that is why the same point is written under both 10 and 11.
                const int16_t c72 = 4, c74 = 0;
                e_write(a, 72, &c72);
                e_write(a, 74, &c74);
            }
            e_complete(r);
            e_make(r);
            e_libere(&r);
        }
    }
    // Without a block made nothing is selected: the host would take an
    // empty SELECT for a failed command.
    if (ss_entites_creees[0] || ss_entites_creees[1]) {
        // Makes the new blocks the previous selection, the one that the _p typed after chgsyt
        // picks up.
        Cresbuf l;
        l.AddStr(cad::RTSTR, "_SELECT");
        l.AddName(cad::RTPICKS, ss_entites_creees);
        l.AddStr(cad::RTSTR, "");
        cad::commandS(l.head);
    }
    // The 11 is the length of the typed text: 6 letters, a line end, 2 characters and 2 line ends.
    // Change both together.
    if (lisp_fonction_definie("C:CHGSYT")) acad_tape("chgsyt\n_p\n\n", 11);
}

void SIMAGEDIR()
{
    const std::vector<cad::ObjectId> ids = images_choisies(u"\nImages dont on veut réaffecter les Directory: ");
    if (ids.empty()) return;
    std::string dessin;
    getvar_str(u"DWGPREFIX", dessin);
    char titre[400], choisi[300] = {};
    std::snprintf(titre, sizeof titre, "Répertoire images (%s...) si relatif ", dessin.c_str());
    if (!DOS::GetFolder(0, dessin.c_str(), choisi, titre)) return;
    std::string dossier = choisi;
    // The closing separator is needed both for matching the drawing's folder below and for
    // appending file names later.
    if (dossier.empty() || dossier.back() != '\\') dossier += '\\';
    CString nouveau = remplace(dossier, dessin, ".\\");
    // Cancel in the box ends the command as the question's Cancel does.
    if (EditStringBox(nouveau, 259, "Nom du répertoire d'image: '.\\xxxx\\' ou '.\\' pour le mettre en chemin relatif.",
                      0, nullptr, nullptr, nullptr) < 0)
        return;
    std::string neuf = nouveau;
    if (!neuf.empty() && neuf.back() != '\\' && neuf.back() != '/') neuf += '\\';
    std::string copie;
    if (!neuf.empty() && neuf[0] == '.') {
        size_t n = 0;
        while (n < neuf.size() && (neuf[n] == '.' || neuf[n] == '\\')) ++n;
        copie = dessin + neuf.substr(n);
    } else {
        copie = dossier;
    }
    char question[600];
    std::snprintf(question, sizeof question, "Copier les images actuelles vers : '%s'", copie.c_str());
    const int reponse = sys::messageBox(0, question, "Wyn", sys::MB_YESNOCANCEL);
    // Last way out before anything changes. No goes on and repoints the definitions without
    // copying and without checking that the files exist.
    if (reponse == sys::IDCANCEL) return;
    const bool copier = reponse == sys::IDYES;
    if (copier) DOS::CreateDir(copie.c_str(), 1);
    for (const cad::ObjectId& id : ids) {
        // Opened for writing although only the definition's path changes, because the redraw
        // request at the end of the loop needs it.
        cad::ObjectPtr<cad::RasterImage> image(id, cad::OpenMode::Write);
        if (!image) continue;
        cad::ObjectPtr<cad::RasterImageDef> def(image->imageDefId(), cad::OpenMode::Write);
        if (!def) continue;
        const std::string courant = fichier_image(def.get());
        const std::string f = DOS::GetPName(courant.c_str(), "NE");
        const std::string cible = copie + f;
        // A file already in the target folder is kept, not overwritten, and the definition is
        // pointed at it.
        if (copier && !sys::fileExists(cible)) {
            // Repointed only to a file that is there: copied now, or already.
            if (!sys::fileExists(courant)) {
                _print("\nImage introuvable, chemin gardé : '%s' ", courant.c_str());
                continue;
            }
            if (!DOS::Copy(cible.c_str(), courant.c_str(), 0)) {
                _print("\nCopie impossible de '%s' vers '%s', chemin gardé ", courant.c_str(), cible.c_str());
                continue;
            }
        }
        def->setSourceFileName(sys::toUtf16(neuf + f));
        def->load();
        image->assertWriteEnabled();  // drawn again
    }
}
