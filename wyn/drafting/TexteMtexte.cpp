/*
 * Converts selected single-line texts through acad_texte_mtexte, one by one or merged into one.
 * The command reads the options, stores them, then asks for the selection. With F, the whole
 * selection goes to fusionne, which orders the texts in a rotated frame, converts the first and
 * appends the others to its contents. The option string is shared by the prompt, the conversion
 * and the merge, so it must be settled before the texts are handled.
 */
#include "wyn/drafting/TexteMtexte.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Gardes.h"

namespace {

std::string options_texte = "M3";

void invite_options() { _print("\nOption Texte Exemple: M3C....<%s>", options_texte.c_str()); }

// The answer to the option line; false on Esc.
bool lit_reponse(std::string& reponse)
{
    std::u16string r;
    if (cad::getString(true, u"", r, 255) != cad::RTNORM) return false;
    reponse = sys::fromUtf16(r);
    return true;
}

// Whether the option string holds the letter followed by an odd number.
bool option_impaire(const std::string& options, char lettre)
{
    const size_t p = options.find(lettre);
    if (p == std::string::npos) return false;
    // With M3C1 and the letter M, the number read is 3, which is odd, so the answer is true; M2
    // gives false.
    return (static_cast<long>(fundal::atofC(options.c_str() + p + 1)) & 1) != 0;
}

// A text's position in axes turned by the common rotation: x along the writing, y across it. At 90
// degrees the point (0, 5) becomes x 5, y 0.
struct PointRepere {
    double x, y;
    cad::ObjectId id;
};

void fusionne(std::vector<cad::ObjectId> ids)
{
    std::vector<PointRepere> points;
    double r = 0, demi = 0;
    bool premier = true;
    for (size_t k = ids.size(); k-- > 0;) {
        cad::ObjectPtr<cad::Text> t(ids[k], cad::OpenMode::Read);
        if (!t) continue;
        // The first text that opens, counted from the end of the list, sets the rotation and half
        // height for the whole merge.
        if (premier) {
            r = t->rotation();
            demi = t->height() / 2;
            premier = false;
        }
        const cad::Point3 p = t->position();
        points.push_back({p.x * std::cos(r) + p.y * std::sin(r), p.y * std::cos(r) - p.x * std::sin(r), ids[k]});
    }
    const bool codes = option_impaire(options_texte, 'M');
    cad::MText* mtexte = nullptr;
    cad::Point3 lieu;
    std::u16string contenu;
    double h0 = 0, w0 = 0, q0 = 0;
    double px = 0, py = 0;
    int morceaux = 0;
    while (!points.empty()) {
        size_t meilleur = points.size();
        double bx = 1e20, by = -1e20;
        for (size_t k = points.size(); k-- > 0;) {
            const PointRepere& p = points[k];
            if (!(p.y > by - demi)) continue;
            // A point wins if it is at least half a height above the best so far, or on about the
            // same line and clearly to its left. With demi 1.25 and the best at (10, 100), (4,
            // 100.5) gives 6 / 0.5001, about 12, and wins; (9, 101) gives about 1 and does not.
            // The 0.0001 avoids a division by zero.
            if (p.y >= by + demi || (bx - p.x) / (std::fabs(p.y - by) + 0.0001) >= 3) {
                meilleur = k;
                bx = p.x;
                by = p.y;
            }
        }
        // Reached with values such as NaN, which fail every comparison; leaving keeps the index
        // below in range.
        if (meilleur == points.size()) break;
        const PointRepere choisi = points[meilleur];
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(meilleur));
        cad::Text* t = nullptr;
        if (cad::openObject(t, choisi.id, cad::OpenMode::Write) != cad::eOk || !t) continue;
        const double h = t->height(), w = t->widthFactor(), q = t->oblique() * 180 / M_PI;
        if (!mtexte) {
            h0 = h;
            w0 = w;
            q0 = q;
            const cad::Point3 p = t->position();
            const double a = t->rotation() + M_PI / 2;
            // One text height up from the baseline: a height of 2.5 at (0, 0) without rotation
            // gives (0, 2.5).
            lieu = {p.x + h * std::cos(a), p.y + h * std::sin(a), p.z};
            // The sizes above are read first because t is not touched again here after a success.
            // On null it is still open and must be closed, and the next text takes its place as
            // the first.
            mtexte = acad_texte_mtexte(t, options_texte.c_str());
            if (!mtexte) {
                t->close();
                continue;
            }
            contenu = mtexte->contents();
        } else {
            std::string morceau;
            // A new paragraph starts when the text is more than half a height lower, or not
            // clearly to the right of the previous start. From (0, 100) with demi 1.25, (0, 97)
            // breaks the line and (20, 100.2) stays on it.
            if (py - demi > choisi.y || (choisi.x - px) / (std::fabs(py - choisi.y) + 0.0001) < 3) morceau = "\\P";
            // The braces confine the codes to this piece. Height is relative to the first text, so
            // 5 after 2.5 gives \H2.000x; while width and slant are absolute.
            morceau += "{";
            if (codes) {
                if (h != 0 && h != h0) morceau += fundal::formatC("\\H%.3fx;", h / h0);
                if (w != 0 && w != w0) morceau += fundal::formatC("\\W%.2f;", w);
                if (q != 0 && q != q0) morceau += fundal::formatC("\\Q%.2f;", q);
            }
            contenu += sys::toUtf16(morceau) + t->textString() + u"}";
            t->erase();
            t->close();
            ++morceaux;
        }
        px = choisi.x;
        py = choisi.y;
    }
    if (!mtexte) return;
    // A lone text keeps the placement and contents the conversion gave it.
    if (morceaux > 0) {
        mtexte->setLocation(lieu);
        mtexte->setAttachment(1);
        mtexte->setContents(contenu);
    }
    mtexte->close();
}

}  // namespace

void STXTMT()
{
    invite_options();
    std::string reponse;
    if (!lit_reponse(reponse)) return;
    while (!reponse.empty() && reponse[0] == '?') {
        _print("\nF  : Fusion de tous les Textes sélectionnés");
        _print("\nMx : x:+1>Met la Largeur/Italique ; +2>Remplissage");
        _print("\nCx : x=Couleur du Remplissage");
        _print("\nSx : x=Facteur Background");
        _print("\nblanc : Rien");
        invite_options();
        if (!lit_reponse(reponse)) return;
    }
    // Enter alone keeps the remembered options, whereas blanks alone store an empty string. Thus
    // "m3 c1" becomes M3C1.
    if (!reponse.empty()) {
        std::string o;
        for (char c : reponse)
            if (c != ' ' && c != '\t') o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        options_texte = o;
    }
    const std::vector<cad::ObjectId> ids = selection_visible("0=TEXT");
    if (ids.empty()) return;
    if (options_texte.find('F') != std::string::npos) {
        fusionne(ids);
        return;
    }
    for (size_t k = ids.size(); k-- > 0;) {
        cad::Text* t = nullptr;
        if (cad::openObject(t, ids[k], cad::OpenMode::Write) != cad::eOk || !t) continue;
        if (cad::MText* m = acad_texte_mtexte(t, options_texte.c_str())) m->close();
        else t->close();
    }
}
