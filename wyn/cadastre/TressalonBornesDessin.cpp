// SCENTBLOQUE (CNPAR refreshed, division surfaces locked or unlocked) and
// the boundary-marker numbering of the client-firm dialog, in the drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/sys/msgbox.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/TressalonBornes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/vectorbase/Gardes.h"

using namespace cadastre;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The survey text, for the life of the plug-in.
std::string g_enquete = "A";

// Walks the records chained behind the insert and stops at the first one that is not an attribute,
// so the search stays inside this insert. The tag is compared without regard to case. A null
// insert or an insert without a NO attribute gives null. The result points into the chain itself,
// so writing to it changes the record that is later handed to e_smod.
_UENT* attribut_no(_UENT* insert)
{
    for (_UENT* a = insert ? insert->suivant : nullptr; est_attrib(a); a = a->suivant)
        if (strcasecmp(tag(a), "NO") == 0) return a;
    return nullptr;
}

// Strips spaces and tabs at both ends and nothing else. A null text and a text of blanks both come
// back empty, so callers can test the length directly.
std::string nettoye(const char* t)
{
    std::string s = t ? t : "";
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void pose_couleur(_UENT* r, int16_t couleur) { e_write(r, 62, &couleur); }
void pose_reel(_UENT* r, int code, double v) { e_write(r, code, &v); }
void pose_entier(_UENT* r, int code, int16_t v) { e_write(r, code, &v); }
// The coordinates go through a plain array because e_write takes the address of three consecutive
// doubles for a point code.
void pose_pt(_UENT* r, int code, const CPoint3d& p)
{
    const double t[3] = {p.x, p.y, p.z};
    e_write(r, code, t);
}

// Angle in radians from the x axis, counterclockwise, in the range -pi to pi. From (0,0) to (0,5)
// it gives pi/2, and two equal points give 0.
double gisement(const CPoint3d& a, const CPoint3d& b) { return std::atan2(b.y - a.y, b.x - a.x); }

// The reference lines, open for writing until the end.
struct Axes {
    // Holds the same entities as polys, in the same order, and is the list the destructor closes.
    // An Axes must be passed by reference, since a copy would close the objects a second time.
    std::vector<cad::Object*> objets;
    std::vector<CPolyArc3D*> polys;
    ~Axes()
    {
        for (cad::Object* o : objets) o->close();
    }
};

// The best candidate of the reference lines for a marker.
struct Candidat {
    // Starts far above the limit of 100 that numerote accepts, so a marker for which no line was
    // found is dropped by the same test as one that is too far away.
    double distance = 1e7;
    double pk = 0;
    double gisement = 0;
};

// Step c: the nearest reference line (within 5000), its chainage and
// bearing; for an existing number only the lines of its slot.
Candidat cherche_axe(const Axes& axes, const CPoint3d& p, bool existant, int case_no)
{
    Candidat best;
    for (CPolyArc3D* poly : axes.polys) {
        CPoint3d pied;
        double le_long = 0;
        CPolyVertex* v = poly->ptAtpoint(nullptr, p, 5000, 0, &pied, &le_long, nullptr, nullptr);
        if (!v) continue;
        const double d = std::hypot(pied.x - p.x, pied.y - p.y);
        // Strictly smaller, so of two lines at the same distance the first one is kept. The
        // negated form also rejects a distance that is not a number.
        if (!(d < best.distance)) continue;
        CPolyVertex* n = poly->suivant(v);
        double c = v->m_Pt.z;
        if (n) {
            // The chainage is carried in the z of the vertices and interpolated along the segment,
            // with the arc length when there is a bulge. With z going from 100 to 200 over a
            // length of 50 and a foot 20 along it, c is 100 + 100 * 0.4 = 140. On the last vertex,
            // or on a segment of zero length, the z of v is used as it is.
            const double l = v->m_Pt.dist2dTo(n->m_Pt, v->m_Bulge);
            if (l > 0) c = v->m_Pt.z + (n->m_Pt.z - v->m_Pt.z) * std::clamp(le_long / l, 0.0, 1.0);
        }
        const double pk = bornes_pk(c);
        // Skips the line without touching best, so a farther line with the right slot can still be
        // chosen for a marker that already has its number.
        if (existant && bornes_case(pk) != case_no) continue;
        double g = n ? gisement(v->m_Pt, n->m_Pt) : 0;
        // A marker standing on a vertex has two possible bearings. With a chainage of zero or more
        // it takes the segment arriving at v, and with a negative one the segment leaving n. At
        // the ends of the line, where that neighbour does not exist, the bearing of the current
        // segment stays.
        if (c >= 0 && std::hypot(v->m_Pt.x - p.x, v->m_Pt.y - p.y) < 0.001) {
            if (CPolyVertex* a = poly->precedent(v)) g = gisement(a->m_Pt, v->m_Pt);
        } else if (c < 0 && n && std::hypot(n->m_Pt.x - p.x, n->m_Pt.y - p.y) < 0.001) {
            if (CPolyVertex* s = poly->suivant(n)) g = gisement(n->m_Pt, s->m_Pt);
        }
        best = {d, pk, g};
        // The marker is on this line, so the remaining lines are not examined.
        if (d < 0.001) break;
    }
    return best;
}

// Moves the numbers of the selected markers off their insertion point, along the perpendicular to
// the text. Only texts of more than three characters are touched, the short ones being what
// numerote places itself.
void deplace_textes(double distance)
{
    _print("\nPoints à déplacer : ");
    const std::vector<cad::ObjectId> ids = selection_visible("0=INSERT");
    for (size_t i = ids.size(); i-- > 0;) {
        RecordGarde r(record_de_id(ids[i], 1));
        if (!r || r->type != T_INSERT) continue;
        _UENT* no = attribut_no(r.r);
        if (!no || nettoye(texte_de(no)).size() <= 3) continue;
        const CPoint3d p = point_de(no, 0);
        const double rot = rotation(no), h = hauteur(no);
        const double d = bornes_sous_ligne(point_de(r.r, 0), p, rot);
        // Leaves the text alone when d lies in the middle half of its height. For a height of 2
        // that is from 0.5 to 1.5.
        if (d >= 0.25 * h && d <= 0.75 * h) continue;
        // The side depends on which half d falls in. With height 2, rotation 0 and distance 1, d =
        // 0.2 moves the text by +1 in y and d = 1.8 moves it by -1.
        const double s = d > 0.5 * h ? -distance : distance;
        const CPoint3d v{s * std::cos(rot + kPi / 2), s * std::sin(rot + kPi / 2), 0};
        // The second point counts as unused when it is empty or its x is exactly 0. In that case
        // group 10 is moved, otherwise group 11, and z is kept either way.
        const bool sur_position = point_vide(no, 1) || no->e.pts[1][0] == 0;
        const int i_pt = sur_position ? 0 : 1;
        const CPoint3d q = point_de(no, i_pt);
        pose_pt(no, i_pt == 0 ? 10 : 11, {q.x + v.x, q.y + v.y, q.z});
        e_smod(r.r);
    }
    cad::prompt(u"\n");
}

// Numbers the markers in two passes. The first reads each marker, enters the existing numbers in
// the table and finds its place on the reference lines. Then bornes_numerote gives the new
// numbers, and the second pass reads the inserts again and writes them. The passes can't be
// merged, because a new number may be given only once the whole selection's existing ones are
// known.
void numerote(char lettre)
{
    _print("\nSpolylignes servant d'Axe de référence : ");
    const std::vector<cad::ObjectId> ids_axes = selection_visible("0=TAVIKPOLY,QUORZPOLY");
    if (ids_axes.empty()) return;
    _print("\nLes Numéros de plus de 3 caractères ne sont pas traités\n");
    _print("\nLes Numéros de 2 à 3 caractères sont traités mais pas déplacés\n");
    _print("\nLes Numéros vides ou 1 car. sont traités et déplacés");
    _print("\nPoints à Numéroter : ");
    const std::vector<cad::ObjectId> ids = selection_visible("0=INSERT");
    if (ids.empty()) return;
    Axes axes;
    for (const cad::ObjectId& id : ids_axes) {
        cad::Object* o = nullptr;
        if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) continue;
        CPolyArc3D* poly = cast(o);
        // Not a polyline of the expected kind. It is closed here because it never enters axes,
        // whose destructor closes the others.
        if (!poly) {
            o->close();
            continue;
        }
        poly->epolyZ(-1e10, 1e10);
        axes.objets.push_back(o);
        axes.polys.push_back(poly);
    }
    int16_t table[kBornesCases] = {};
    std::vector<borne_no> bornes;
    std::map<uint64_t, cad::ObjectId> objets;
    for (size_t i = ids.size(); i-- > 0;) {
        RecordGarde r(record_de_id(ids[i], 1));
        if (!r || r->type != T_INSERT) continue;
        _UENT* no = attribut_no(r.r);
        if (!no) continue;
        const std::string t = nettoye(texte_de(no));
        // Lengths 0 to 3 and exactly 7 go on; 4 to 6 and anything above 7 are left as they are.
        if ((t.size() >= 4 && t.size() <= 6) || t.size() > 7) continue;
        borne_no b;
        int indice = 0, case_no = -1;
        if (borne_numero_existant(t, indice, case_no)) {
            // Done before the distance test below, so the number of a marker that is then dropped
            // for being too far has still been entered in the table.
            bornes_table_lit(table, case_no, indice);
            b.drapeaux |= BORNE_NUMERO;
            b.indice = static_cast<int16_t>(indice);
        }
        if (!t.empty() && t[0] == 'i') b.drapeaux |= BORNE_INDICE_I;
        b.insertion = point_de(r.r, 0);
        const Candidat c = cherche_axe(axes, b.insertion, b.drapeaux & BORNE_NUMERO, case_no);
        if (!(c.distance < 100.0)) continue;
        b.pk = c.pk;
        b.gisement = c.gisement;
        if (c.distance > 0.001) b.drapeaux |= BORNE_HORS_AXE;
        b.case_no = (b.drapeaux & BORNE_NUMERO) ? case_no : bornes_case(c.pk);
        b.position = bornes_position(b.insertion, b.gisement);
        b.ancien = t;
        // The position in the selection serves as the key of objets, by which the second pass
        // finds the insert again.
        b.objet = i;
        objets[i] = ids[i];
        bornes.push_back(std::move(b));
    }
    const int erreurs = bornes_numerote(bornes, table, lettre);
    std::vector<const borne_no*> ordre;
    // ordre holds pointers into bornes, so nothing may be added to bornes from here on. Markers
    // with neither a new number nor an error are not reopened.
    for (const borne_no& b : bornes)
        if (!b.numero.empty() || b.erreur) ordre.push_back(&b);
    std::stable_sort(ordre.begin(), ordre.end(), [](const borne_no* a, const borne_no* b) { return a->ordre < b->ordre; });
    for (const borne_no* b : ordre) {
        RecordGarde r(record_de_id(objets[b->objet], 1));
        if (!r) continue;
        _UENT* no = attribut_no(r.r);
        if (!b->numero.empty() && no) {
            _print("\n  Pk = %012.6f >> %s ", b->pk, b->numero.c_str());
            pose_texte(no, b->numero);
            // Only a marker whose old text had 0 or 1 character is repositioned; one of two or
            // three characters gets its number but keeps its place.
            if (b->ancien.size() < 2) {
                pose_pt(no, 10, b->position);
                pose_pt(no, 11, b->position);
                pose_reel(no, 50, b->gisement);
                pose_reel(r.r, 50, b->gisement);
                pose_entier(no, 74, 0);
                // Groups 72 and 74 are the horizontal and vertical justification. A chainage of
                // 950 gives 2, right-justified, and 1200 gives 0, left-justified. Both points are
                // set to the same position so that it holds whichever one the justification uses.
                pose_entier(no, 72, b->pk < 1000 ? 2 : 0);
            }
        }
        // Independent of the number: a marker can be numbered and coloured as an error in the same
        // pass.
        if (b->erreur) pose_couleur(r.r, 230);
        e_smod(r.r);
    }
    if (erreurs > 0) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "Il y a %d Erreurs ", erreurs);
        sys::messageBox(0, texte, "Wyn", sys::MB_OK);
    }
    cad::prompt(u"\n");
}

}  // namespace

// Asks for the survey text and branches on its first character: '+' shifts existing numbers,
// anything else numbers the markers with that letter. The dialog is hidden during the drawing
// selections, so every way out goes through Montre.
void CDialTressalon::NumeroteBornes()
{
    Masque();
    CString texte = g_enquete;
    {
        // Lives just for this block, so the resource override covers the edit box and ends before
        // any drawing work.
        [[maybe_unused]] const CTemporaryResourceOverride ressources;
        if (EditStringBox(texte, 0, "1er char = No d'enquete ('+' déplace)", 0, "'A' pour 1ére Enquète (Voir Indice).",
                          nullptr, nullptr) < 0) {
            Montre();
            return;
        }
    }
    std::string t = texte;
    // The cast to unsigned char is required, since toupper is undefined for the negative values an
    // accented character can have.
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Only the survey letter and two more characters make sense; an empty
    // answer would put a zero byte in every number.
    if (!t.empty()) g_enquete = t.substr(0, 3);
    // g_enquete starts as "A" and is never set to an empty text, so there is a first character to
    // read.
    if (g_enquete[0] == '+') {
        double distance = 1.0;
        if (get_real_defaut(u"Distance de déplacement en Y ", distance) != cad::RTCAN) deplace_textes(distance);
    } else {
        numerote(g_enquete[0]);
    }
    Montre();
}

// Rereads the selected centroids and hands them to e_smod. A positive answer ends the division
// texts with a period, a negative one writes them without it, and 0 leaves them alone. The command
// also runs without the dialog, hence the tests on dialogue.
void SCENTBLOQUE()
{
    CDialTressalon* dialogue = tressalon_dialogue();
    if (dialogue) dialogue->Masque();
    int reponse = 1;
    if (get_int_defaut(large("(0) Mise a Jour CNPAR ; (1) et Bloquer; (-1) et Déloquer ").c_str(), reponse) ==
        cad::RTCAN) {
        if (dialogue) dialogue->Montre();
        return;
    }
    CTressalon module;
    _print("\nCentroides à Modifier :");
    SelectionGarde choix;
    if (ss_get_filtre("0=INSERT;2=1PAR*,1TER*", choix.ss, 0) > 0) {
        int32_t n = 0;
        cad::ssLength(choix.ss, n);
        CCentroTRES c;
        for (int32_t i = n - 1; i >= 0; --i) {
            cad::AdsName nom = {0, 0};
            if (cad::ssName(choix.ss, i, nom) != cad::RTNORM) continue;
            RecordGarde r(AutoCAD_lit_e_s(nullptr, nom, 1));
            if (!r) continue;
            const int genre = centro_type(r.r);
            if (genre != CENTRO_DMPC && genre != CENTRO_TER) continue;
            if (!module.LitCentroDMPC(r.r, &c)) continue;
            if (reponse != 0)
                for (int k = 0; k < c.nb_divisions; ++k) {
                    _UENT* a = c.divisions[k]->attr_r;
                    if (!a || !texte_de(a) || !texte_de(a)[0]) continue;
                    // The text is rebuilt from the number that parc_numero_texte returns. If that
                    // is "E1", locking writes "E1." and unlocking writes "E1".
                    const std::string nouveau = parc_numero_texte(a, 0) + (reponse > 0 ? "." : "");
                    if (nouveau != texte_de(a)) pose_texte(a, nouveau);
                }
            e_smod(r.r);
            c.Init();
        }
    }
    if (dialogue) dialogue->Montre();
}
