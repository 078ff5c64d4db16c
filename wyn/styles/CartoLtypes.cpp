// Linetypes made from carto lines: the dashes and gaps of the advance
// records, the shapes of the point and circle records ("ltypeshp" through
// the text style "ShapeLtype"), and the command SMAJTL that rebuilds every
// linetype of the working database.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/gpr_acad.h"
#include "wyn/styles/tligne_compilee.h"

namespace {

// A record value of 10 thus becomes a length of 1.0 in the linetype.
constexpr double k = 0.1;       // linetype unit of a record value
// Both the slot count of the first pass in construit_ltype and the most elements a linetype
// receives.
constexpr int kMaxElements = 12;

// The text style of the linetype shapes, made with the shape file when missing.
cad::ObjectId styleFormes(cad::Database* db)
{
    // An existing style is returned as it stands; the shape file is set only on one made here. If
    // the style can't be made, the result is a null id.
    cad::ObjectId id;
    if (tbl_style_id("ShapeLtype", &id, 0, db) == 0) return id;
    if (tbl_style_id("ShapeLtype", &id, 1, db) != 0) return {};
    cad::ObjectPtr<cad::TextStyleTableRecord> s(id, cad::OpenMode::Write);
    if (s) s->setFileName(u"ltypeshp.shx");
    return id;
}

}  // namespace

// Only result 3 of set_ltype, in a mode above 3 and with a linetype set, leads to building the
// dashes. The result goes back to the caller unchanged, and -1 means there is no renderer.
int cartolgn::choisit_ltype(const char* nom)
{
    if (!rendu) return -1;
    const int r = rendu->set_ltype(nom);
    if (r == 3 && rendu->mode_rendu > 3 && !rendu->courant.ltype.isNull()) {
        cad::ObjectPtr<cad::LinetypeTableRecord> lt(rendu->courant.ltype, cad::OpenMode::Write);
        if (lt) construit_ltype(lt.get(), rendu->base);
    }
    return r;
}

int cartolgn::a_des_symboles(const char* nom)
{
    if (!nom || !*nom) return 0;
    // Declared before the lookup, since trouve_tligne leaves the line it finds in the member
    // ligne.
    const GardeLigne garde(*this);
    int r = 0;
    // The user's own lines come before the "CARTO" ones, in the same order as construit_ltype, so
    // both judge the same line for a given name.
    if (trouve_tligne(nom, users.c_str()) || trouve_tligne(nom, "CARTO")) {
        if (tligne::lit16(ligne, tligne::TYPE) == 3)
            for (int o = tligne::ENTETE; o < tligne::ENTETE + tligne::ZONE_MAX;) {
                const int code = tligne::lit16(ligne, o), taille = tligne::lit16(ligne, o + 2);
                // A negative code or a size of zero or less ends the body. Without the size test a
                // zero would keep o in place and the loop would not end.
                if (code < 0 || taille <= 0) break;
                // Moves, strokes and circles count as symbols; a line made of advances alone
                // returns 0.
                if (code == 2 || code == 3 || code == 4 || code == 22 || code == 23) {
                    r = 1;
                    break;
                }
                o += taille;
            }
    }
    return r;
}

// Reads the carto line named by the linetype and turns its records into dash elements. A first
// pass with 12 slots counts the elements, a second refills exactly that many. An unknown name, a
// line whose type isn't 3 or a body giving no elements leaves the linetype untouched.
void cartolgn::construit_ltype(cad::LinetypeTableRecord* lt, cad::Database* db)
{
    if (!lt) return;
    std::string nom = sys::fromUtf16(lt->name());
    double ky = k;
    bool formesSeules = false;
    // A leading '-' mirrors the shapes across the line by negating y. It is tested before '_', so
    // "-_X" gives both effects on line X, while "_-X" looks for a line named "-X".
    if (!nom.empty() && nom[0] == '-') {
        ky = -k;
        nom.erase(0, 1);
    }
    // With '_' the advances all become gaps, so that only the shapes show.
    if (!nom.empty() && nom[0] == '_') {
        formesSeules = true;
        nom.erase(0, 1);
    }
    if (nom.empty()) return;
    // The lookup overwrites ligne and cle_ligne. They are put back before any return below, and
    // the found line is read through l alone.
    const unsigned char* garde = ligne;
    const std::string cle = cle_ligne;
    const unsigned char* l = nullptr;
    if (trouve_tligne(nom.c_str(), users.c_str()) || trouve_tligne(nom.c_str(), "CARTO")) l = ligne;
    ligne = garde;
    cle_ligne = cle;
    if (!l || tligne::lit16(l, tligne::TYPE) != 3) return;
    if (!db) db = db_courante();
    const cad::ObjectId style = styleFormes(db);

    std::vector<cad::LinetypeTableRecord::Dash> elements;
    double t = 0;
    int n = kMaxElements, faits = 0;
    for (int passe = 0; passe < 2; ++passe) {
        elements.assign(static_cast<size_t>(n), {});
        int i = 0, j = 0;
        double x0 = 0, y0 = 0;
        bool aPiece = false;
        double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
        t = 0;
        for (int o = tligne::ENTETE; o < tligne::ENTETE + tligne::ZONE_MAX && i <= kMaxElements;) {
            const int code = tligne::lit16(l, o), taille = tligne::lit16(l, o + 2);
            if (code < 0 || taille <= 0) break;
            switch (code) {
            case 0:
            case 1:
            case 20:
            case 21:
                if (i < n) {
                    double longueur = k * tligne::litReel(l, o + 4);
                    // Summed before the sign change, so gaps count too: a dash of 10 and a gap of
                    // 5 give 1.0, -0.5 and a total of 1.5.
                    t += longueur;
                    // Even codes are pen up, and a negative length is a gap.
                    if (code % 2 == 0 || formesSeules) longueur = -longueur;
                    // A pattern starts with a dash.
                    if (i == 0 && longueur < 0) {
                        // A line opening with a gap of 5 becomes 0, -0.5: a dot, then the gap.
                        elements[0].length = 0;
                        i = 1;
                    }
                    if (i < n) elements[static_cast<size_t>(i)].length = longueur;
                    // The first shape after an advance hangs on the element that advance made.
                    j = i;
                }
                ++i;
                // An advance ends the run in which a retraced piece is looked for.
                aPiece = false;
                break;
            case 2:
            case 22:
                x0 = k * tligne::litReel(l, o + 4);
                y0 = ky * tligne::litReel(l, o + 12);
                break;
            case 3:
            case 23:
            case 4: {
                const bool cercle = code == 4;
                double x1 = x0, y1 = y0;
                if (!cercle) {
                    x1 = k * tligne::litReel(l, o + 4);
                    y1 = ky * tligne::litReel(l, o + 12);
                }
                // A piece that runs back over the last one carries no shape.
                const bool retour = !cercle && aPiece && x0 == px1 && y0 == py1 && x1 == px0 && y1 == py0;
                if (!retour) {
                    // One element carries one shape, so each further shape needs a tiny gap of its
                    // own. A dash followed by three shapes takes three elements: the dash with the
                    // first shape, then two gaps of 0.0001.
                    if (i <= j) {
                        if (i < n) elements[static_cast<size_t>(i)].length = -0.0001;
                        ++i;
                    }
                    if (j < n) {
                        cad::LinetypeTableRecord::Dash& e = elements[static_cast<size_t>(j)];
                        e.complex = 4;
                        e.style = style.stub();
                        if (cercle) {
                            const double d = tligne::litReel(l, o + 4);
                            e.shapeNumber = 133;
                            e.scale = k * d / 2;
                            // The shape is placed at the left edge of the circle: a diameter of 4
                            // gives scale 0.2 and an offset 0.2 before the centre.
                            e.offsetX = x0 - k * d / 2;
                            e.offsetY = y0;
                            e.rotation = 0;
                        } else {
                            e.shapeNumber = 130;
                            // The shape sits at the middle of the stroke, scaled to half its
                            // length and turned a quarter turn back from its direction. From (0,0)
                            // to (4,0) this gives scale 0.2, offset 0.2 and rotation -π/2.
                            e.scale = std::hypot(x1 - x0, y1 - y0) / 2;
                            e.offsetX = (x0 + x1) / 2;
                            e.offsetY = (y0 + y1) / 2;
                            e.rotation = std::atan2(y1 - y0, x1 - x0) - M_PI / 2;
                        }
                        // Keeps the scale above zero for a stroke without length or a circle
                        // without diameter.
                        if (e.scale < 0.001) e.scale = 0.001;
                    }
                    ++j;
                }
                // The pen moves even when the piece was dropped, so the next stroke starts at the
                // right point. A third trace over the same piece is dropped too, as it reverses
                // the second.
                if (!cercle) {
                    aPiece = true;
                    px0 = x0, py0 = y0, px1 = x1, py1 = y1;
                    x0 = x1;
                    y0 = y1;
                }
                break;
            }
            default: break;
            }
            o += taille;
        }
        faits = i;
        if (faits == 0) return;
        // The walk stops at the thirteenth element. The first twelve are still stored after the
        // message.
        if (faits > n) {
            _print("\n***Erreur Tligne '%s' Plus de 12 éléments", sys::fromUtf16(lt->name()).c_str());
            break;
        }
        if (faits == n) break;
        n = faits;
    }
    elements.resize(static_cast<size_t>(std::min(n, kMaxElements)));
    lt->setDashes(std::move(elements));
    lt->setIsScaledToFit(false);
    // Only the stated pattern length is held between 0.1 and 3.0; the dashes keep their own
    // lengths.
    lt->setPatternLength(std::clamp(t, 0.1, 30 * k));
}

void SMAJTL()
{
    cartolgn d(dialcarto_ecran);
    if (dialcarto_ecran) d.set_users(dialcarto_ecran->lgn_users);
    if (cad::ViewportTableRecord* v = ut_vport_actif(cad::OpenMode::Read)) {
        const int cotes = v->circleSides();
        // Closed before the command below runs, which itself changes the display of the viewport.
        v->close();
        if (cotes < 1000) {
            cad::ResBuf* liste = cad::newRbString(cad::RTSTR, u"_VIEWRES");
            cad::rbAppend(liste, cad::newRbString(cad::RTSTR, u"_Y"));
            cad::rbAppend(liste, cad::newRbString(cad::RTSTR, u"2500"));
            cad::commandList(liste);
            cad::relRb(liste);
        }
    }
    cad::Database* db = db_courante();
    if (db) {
        std::vector<cad::ObjectId> ids;
        {
            // The ids are copied out and the table pointer goes out of scope before the records
            // are opened for writing.
            cad::ObjectPtr<cad::SymbolTable> table(db->linetypeTableId(), cad::OpenMode::Read);
            if (table) ids = table->recordIds();
        }
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::LinetypeTableRecord> lt(id, cad::OpenMode::Write);
            // Linetypes that match no carto line come back unchanged. The null database makes
            // construit_ltype use the working one.
            if (lt) d.construit_ltype(lt.get(), nullptr);
        }
    }
    if (dialcarto_ecran) dialcarto_ecran->lt_faits = 1;
}
