/*
 * Annotates manholes and offsets polylines through prompts on the CAD command line. STAMPON loops
 * over reference points: it sets the text variables, takes a point, recolours what lies around it,
 * then goes through the lines picked and writes name, levels and diameters beside them. Plain
 * texts go through texte and levels through tampon_cote_place, both using a, the direction that is
 * horizontal on the screen, or t, the readable direction of a line. SDECALEDZ settles linetype and
 * layer first, then the polyline and the distance, and adds the copy to the drawing last. The
 * answers stay in namespace variables and are offered as defaults by the next call.
 */
#include "wyn/drafting/Reseaux.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/styles/wau_types.h"
#include "wyn/zones/GestionZone.h"

bool wau_plan_nom(std::string& nom, const char* element, int type, const wau_jeu* jeu)
{
    if (!jeu) jeu = dialcarto_ecran ? dialcarto_ecran->jeu : nullptr;
    if (!jeu || !element) return false;
    const CWauElement* e = wau_cherche(jeu, type, element, 0);
    if (!e) return false;
    std::int32_t plan = INDICE_VIDE;
    const CElement* base = e;
    if (type == WAU_SYMBOLE) {
        const auto* s = static_cast<const CWauSymbole*>(base);
        const char c = element[0];
        // A symbol can have up to three planes. A name that begins with 1, 2 or 3 takes the plane
        // of that number when it is set, so "2ABC" takes s->plan(2); otherwise the planes are
        // tried in the order 1, 2, 3.
        if ((c == '1' || c == '2' || c == '3') && s->plan(c - '0') >= 0) plan = s->plan(c - '0');
        else
            for (int k = 1; k <= 3 && plan < 0; ++k)
                if (s->plan(k) >= 0) plan = s->plan(k);
    } else if (type == WAU_LIGNE) {
        plan = static_cast<const CWauLigne*>(base)->plan;
    } else if (type == WAU_STYLE) {
        plan = static_cast<const CWauStyle*>(base)->plan;
    }
    if (plan < 0 || plan == INDICE_VIDE) return false;
    if (const CWauElement* p = wau_element(jeu, WAU_PLAN, plan)) nom = p->nom;
    return true;
}

#include "fundal/strings/STR.h"
#include "platform/cad/SysVars.h"
#include "wyn/polyline/tavik_poly.h"

// Settings kept while the plug-in stays loaded.
namespace {

std::string prefixe_radie = "R=", prefixe_fil = "fe=", prefixe_diametre = "\xF8", prefixe_nom = "T=";
double recherche = 1.0;
int couleur_appliquee = 256;
double decalage_z = 0.12;
std::string type_ligne = "LTROTHAU";

// Tells a typed depth from a typed level. With P at 105.00, an answer of 2.50 is a depth and gives
// 102.50, while 98.40 is taken as the level itself. A value equal to the limit still counts as a
// depth.
constexpr double kNiveauDirect = 20.123;

std::u16string u16(const std::string& s) { return large(s.c_str()); }

// RTNONE is a bare Enter, which keeps the default offered by the prompt. Any other code, such as a
// cancel, makes the callers end the command.
bool repondu(int r) { return r == cad::RTNORM || r == cad::RTNONE; }

std::string deux_decimales(double v)
{
    char b[64];
    snprintf_c(b, sizeof b, "%.2f", v);
    return b;
}

// The level of a depth: P's height less it, or the level itself when above 20.123.
double niveau(double z, double profondeur) { return profondeur <= kNiveauDirect ? z - profondeur : profondeur; }

// A text of the network drawing, added to the current space.
void texte(const std::string& t, const CPoint3d& p, double angle, double h, int hmode, int vmode,
           const cad::ObjectId& style, const std::string& calque, int couleur)
{
    auto* e = new cad::Text();
    e->setTextString(u16(t));
    e->setPosition({p.x, p.y, p.z});
    // A justified text is placed by its alignment point instead of its position, so that point
    // must be set too. With both modes 0 (left, baseline) the position is enough.
    if (hmode || vmode) {
        e->setHorizontalMode(hmode);
        e->setVerticalMode(vmode);
        e->setAlignmentPoint({p.x, p.y, p.z});
    }
    e->setRotation(angle);
    e->setHeight(h);
    e->setTextStyle(style);
    e->setLayer(u16(calque), true);
    e->setLinetype(u"BYLAYER");
    // 256 is BYLAYER, so colour 0 is drawn in the colour of the layer.
    e->setColorIndex(couleur ? couleur : 256);
    cad::ObjectId id;
    // Once added, the entity belongs to the drawing and must only be closed. If the addition
    // failed it is still owned here and is deleted.
    if (espace_ajoute(id, e, -1, nullptr) == 1 && !id.isNull()) e->close();
    else delete e;
}

// The entities of a crossing window of half-size d around P.
std::vector<cad::ObjectId> fenetre(const CPoint3d& P, double d)
{
    // A crossing window also takes entities that merely touch it, and it is square, so a caller
    // that needs a true distance has to test it again. No selection gives an empty list.
    const cad::Point3 a{P.x - d, P.y - d, 0}, b{P.x + d, P.y + d, 0};
    cad::AdsName ss = {0, 0};
    std::vector<cad::ObjectId> ids;
    if (cad::ssGet(u"_C", &a, &b, nullptr, nullptr, ss) != cad::RTNORM) return ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    return ids;
}

// The OSMODE of the reference point's prompt, put back on every way out.
struct Accroches {
    int avant = 0;
    Accroches()
    {
        cad::getVarInt(u"OSMODE", avant);
        // Forces endpoint, midpoint and centre (1 + 2 + 4), keeps the other snap modes and drops
        // bit 16384, which switches snapping off. For example 16416 (off, with intersection 32)
        // becomes 32 + 7 = 39.
        cad::setVarInt(u"OSMODE", (avant & 0x3FF8) | 7);
    }
    ~Accroches() { cad::setVarInt(u"OSMODE", avant); }
};

}  // namespace

int tampon_cote_place(const char* texte_cote, const double point[3], const double position[3], double rotation,
                      int droite, int couleur)
{
    const std::string calque = std::string(zone_prefixe_courant()) + "HYDRAUZ4";
    const cad::ObjectId id = acad_insert_bloc("1COTEASS", point, rotation, 1, 1, 1, couleur, calque.c_str());
    if (id.isNull()) return 0;
    cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Write);
    if (!ref) return 0;
    cad::Attribute* a = acad_attrib_cherche(ref.get(), "ALTI");
    if (!a) {
        // A level block without its text would say nothing, so the reference just inserted is
        // erased before reporting failure.
        ref->erase();
        return 0;
    }
    a->setLinetype(u"BYLAYER");
    a->setTextString(u16(texte_cote ? texte_cote : ""));
    const cad::Point3 p{position[0], position[1], position[2]};
    a->setPosition(p);
    if (droite) {
        // 2 is right justification: the text then ends at the alignment point, which has to be
        // given along with the mode.
        a->setHorizontalMode(2);
        a->setAlignmentPoint(p);
    }
    a->close();
    return 1;
}

// Each turn of the outer loop treats one manhole, and the command ends when a point, colour or
// settings prompt is cancelled, or when the style RES_ASS is missing. The setup at the top is run
// again on each turn, so a change of zone prefix or style height is followed.
void STAMPON()
{
    for (;;) {
        // 1-3. Linetype, style, text layer and height.
        cad::ObjectId id;
        tbl_ltype_id("BYLAYER", &id, 0);
        cad::setVarString(u"CELTYPE", u"BYLAYER");
        cad::ObjectId style;
        if (tbl_style_id("RES_ASS", &style, 0) != 0 || style.isNull()) {
            sys::messageBox(0, "Veuillez creer le Style 'RES_ASS'", "STAMPON", sys::MB_OK | sys::MB_ICONERROR);
            return;
        }
        const std::string calque = std::string(zone_prefixe_courant()) + "RESEAU_T";
        tbl_layer_id(calque.c_str(), &id, 1);
        double h = 0;
        {
            cad::ObjectPtr<cad::TextStyleTableRecord> s(style, cad::OpenMode::Read);
            if (s) h = s->textSize();
        }
        // A style with no fixed height reports 0. The offsets of the labels below are multiples of
        // h, so a positive value is needed.
        if (h <= 0) h = 0.4;
        cad::setVarReal(u"TEXTSIZE", h);
        cad::setVarString(u"TEXTSTYLE", u"RES_ASS");
        // 4. The reference point, or the settings.
        cad::Point3 q;
        int st;
        {
            // Lives only for this block, so the user's own snap modes are back before the lines
            // are picked, whether the point was given or cancelled.
            Accroches accroches;
            cad::initGet(cad::kNoNegative, u"P");
            st = cad::getPoint(nullptr, u"\nPoint Tampon de référence /Parametres : ", q);
        }
        if (st == cad::RTKWORD) {
            std::string* prefixes[4] = {&prefixe_radie, &prefixe_fil, &prefixe_diametre, &prefixe_nom};
            const char* invites[4] = {"Texte Radié <%s> ?", "Texte Fil d'eau  <%s> ?", "Texte Diametre  <%s> ?",
                                      "Texte Nom Tampon  <%s> ?"};
            for (int k = 0; k < 4; ++k) {
                char invite[200];
                std::snprintf(invite, sizeof invite, invites[k], prefixes[k]->c_str());
                std::u16string r;
                if (cad::getString(true, u16(invite), r) != cad::RTNORM) return;
                // An empty answer keeps the prefix in force, so a prefix cannot be set to nothing
                // from here.
                if (!r.empty()) *prefixes[k] = etroit(r.c_str());
            }
            // 0 is a valid answer: it switches off the recolouring of both the surroundings and
            // the picked lines.
            if (!repondu(get_real_defaut(u"\nDistance Recherche Tampon at + (0 si rien):", recherche))) return;
            continue;
        }
        if (st != cad::RTNORM) return;
        const CPoint3d P(q.x, q.y, q.z);
        // 5. A block reference buried under the point.
        bool enterre = false;
        for (const cad::ObjectId& x : fenetre(P, 0.1)) {
            cad::ObjectPtr<cad::BlockReference> b(x, cad::OpenMode::Read);
            if (!b) continue;
            const cad::Point3 pos = b->position();
            // The block is at the same place in plan but higher than the point, so the snap caught
            // something below the cover and P.z would falsify the levels. With P.z = 100.00, a
            // block at 100.06 stops the entry and one at 100.04 does not.
            if (std::hypot(pos.x - P.x, pos.y - P.y) <= 0.01 && pos.z > P.z + 0.05) enterre = true;
        }
        if (enterre) {
            sys::messageBox(0, "Erreur !!! ; Vous avez sélectionné un élément Enterré ; Z faux", "STAMPON",
                            sys::MB_OK | sys::MB_ICONERROR);
            continue;
        }
        // 7. Colour and view angle.
        if (!repondu(get_int_defaut(u"\nCOULEUR A APPLIQUER (EU:10 EP:150 MIXTE:40):", couleur_appliquee))) return;
        const int couleur = couleur_appliquee;
        double twist = 0;
        getvar_real(u"VIEWTWIST", twist);
        // Turning by the opposite of the view twist makes the texts horizontal on the screen, not
        // in the world axes.
        const double a = -twist;
        // 8. Recolouring around the manhole.
        if (recherche > 0)
            for (const cad::ObjectId& x : fenetre(P, recherche)) {
                cad::ObjectPtr<cad::Entity> e(x, cad::OpenMode::Write);
                if (!e) continue;
                const int c = e->colorIndex();
                // Only BYBLOCK (0), BYLAYER (256) and 255 are replaced. An entity with another
                // colour of its own keeps it, so work already coloured for a different network is
                // left as it is.
                if (c == 0 || c == 255 || c == 256) e->setColorIndex(couleur);
            }
        const CPoint3d P1 = P.polar(a, 1.5 * h);
        // 9. The main line, then the secondary ones.
        for (bool principale = true;; principale = false) {
            _print("%s", principale ? "\nLigne Réseau Principale : " : "\n\nLigne Res Secondaire (Ret si ppale Suivant) : ");
            cad::ObjectId lid;
            CPoint3d pick;
            if (spoly_selection(&lid, "TAVIKPOLY,QUORZPOLY", 0, nullptr, &pick, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr) != cad::RTNORM) {
                if (principale) continue;
                break;
            }
            cad::ObjectPtr<cad::Entity> e(lid, cad::OpenMode::Write);
            CPolyArc3D* p = e ? cast(e.get()) : nullptr;
            if (!p || !poly_type(p)) {
                if (principale) continue;
                break;
            }
            if (recherche > 0) e->setColorIndex(couleur);
            // 10. The segment, its bearing and the upright text angle.
            CPoint3d q0 = pick;
            if (p->repere()) p->repere()->ApplyToPt(q0, &pick);
            CPolyVertex* v = p->ptAtpoint(nullptr, q0, 0.0001, 0, nullptr, nullptr, nullptr, nullptr);
            CPolyVertex* n = v ? p->suivant(v) : nullptr;
            if (!n) continue;
            CPoint3d A = p->vertexSpatial(v), B = p->vertexSpatial(n);
            // A becomes the end nearer to the manhole, so the bearing b leads away from it
            // whichever way the polyline was drawn.
            if (A.dist2dTo(P) > B.dist2dTo(P)) std::swap(A, B);
            double L = 0;
            const double b = A.gisTo(B, &L);
            // A text along b would read upside down on the screen when b points to the left of a,
            // so it is turned by half a turn. With a = 0 and b at 135 degrees, t is 315 degrees;
            // with b at 45 degrees, t stays 45.
            const double t = std::cos(b - a) < 0 ? b + _200rd : b;
            double f = 0;
            if (principale) {
                // 11. Name, top and invert levels.
                std::u16string nom;
                if (cad::getString(true, u"\nNom de Tampon ? ", nom) == cad::RTNORM && !nom.empty())
                    texte(etroit(nom.substr(0, 100).c_str()), P1.polar(a + _100rd, 0.7 * h), a, h, 0, 0, style, calque,
                          couleur);
                double r = 0;
                const int sr = cad::getReal(u"\nProfondeur Radié ? ", r);
                if (sr == cad::RTNORM && r != 0) {
                    const double pt[3] = {P.x, P.y, P.z};
                    // The two levels go one under the other below P1, at 1.5 and 2.6 text heights,
                    // while the name sits 0.7 above it.
                    const CPoint3d t1 = P1.polar(a - _100rd, 1.5 * h), t2 = P1.polar(a - _100rd, 2.6 * h);
                    const double pos1[3] = {t1.x, t1.y, P.z};
                    tampon_cote_place((prefixe_nom + deux_decimales(P.z)).c_str(), pt, pos1, a, 0, couleur);
                    const double niv = niveau(P.z, r);
                    // The second block is inserted at the computed level, so its Z agrees with the
                    // figure written: P.z = 105.00 and a depth of 2.50 give a block at Z 102.50
                    // that reads "R=102.50" with the default prefix.
                    const double pi[3] = {P.x, P.y, niv}, pos2[3] = {t2.x, t2.y, niv};
                    tampon_cote_place((prefixe_radie + deux_decimales(niv)).c_str(), pi, pos2, a, 0, couleur);
                }
            } else {
                // 12. Flow line depth.
                if (cad::getReal(u"\nProfondeur Fil d'eau ? ", f) != cad::RTNORM) f = 0;
            }
            // 13. Diameter label.
            std::u16string rep;
            const bool lu = cad::getString(false, u"\nDiametre ? ", rep) == cad::RTNORM;
            const std::string diametre = lu ? etroit(rep.c_str()) : std::string();
            // D is in drawing units and serves only to move the labels clear of the pipe. The
            // first number found in the answer is read as thousandths: "PVC300" gives 0.3 and
            // "300x200" also gives 0.3. Without a number D stays 0.1, but the label is still
            // written as typed.
            double D = 0.1;
            for (size_t i = 0; i < diametre.size(); ++i) {
                const char c = diametre[i];
                if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
                    const int k = STR::Num(diametre.c_str(), static_cast<int>(i));
                    if (k > 0) {
                        const std::string chiffres = diametre.substr(i, static_cast<size_t>(k));
                        // std::from_chars does not accept a leading plus sign, so it is skipped.
                        const size_t saut = chiffres[0] == '+' ? 1 : 0;
                        double v = 0;
                        if (std::from_chars(chiffres.data() + saut, chiffres.data() + chiffres.size(), v).ec == std::errc())
                            D = v / 1000;
                    }
                    break;
                }
            }
            if (!diametre.empty()) {
                const CPoint3d M = A.polar(b, L / 2);
                // Centred (1) and hung from its top (3), the label lies under the middle of the
                // segment, half a diameter and a tenth of the text height from the axis.
                texte(prefixe_diametre + diametre, M.polar(t - _100rd, D / 2 + 0.1 * h), t, h, 1, 3, style, calque,
                      couleur);
            }
            // 14. Flow line level.
            if (f != 0) {
                const double niv = niveau(P.z, f);
                // The level goes on the other side of the line from the diameter, 1.5 text heights
                // away from the manhole. When the text was turned over (t differs from b) it is
                // right-aligned, so that it still extends away from the manhole instead of running
                // back over it.
                const CPoint3d pos = P.polar(b, 1.5 * h).polar(t + _100rd, D / 2 + 0.1 * h);
                const double pt[3] = {P.x, P.y, niv}, ps[3] = {pos.x, pos.y, niv};
                tampon_cote_place((prefixe_fil + deux_decimales(niv)).c_str(), pt, ps, t, t != b, couleur);
            }
        }
    }
}

// Nothing is drawn until the last step, so a cancel at a prompt adds no polyline, though a
// linetype or layer made on the way remains.
void SDECALEDZ()
{
    // 1-2. The linetype, made when asked.
    for (;;) {
        char invite[200];
        std::snprintf(invite, sizeof invite, "\nType de ligne de la ligne à Décaler..<%s>", type_ligne.c_str());
        std::u16string r;
        if (cad::getString(false, u16(invite), r) != cad::RTNORM) return;
        if (!r.empty()) type_ligne = etroit(r.c_str());
        cad::ObjectId id;
        if (tbl_ltype_id(type_ligne.c_str(), &id, 0) == 0 && !id.isNull()) break;
        char m[300];
        std::snprintf(m, sizeof m, "Type de ligne '%s' innexistant ; Le creer ? ", type_ligne.c_str());
        // Yes creates the linetype and goes on; No returns to the prompt, which now offers the
        // name just typed.
        if (sys::messageBox(0, m, "SDECALEDZ", sys::MB_YESNO | sys::MB_ICONQUESTION) == sys::IDYES) {
            tbl_ltype_id(type_ligne.c_str(), &id, 1);
            break;
        }
    }
    // 3. The layer of the style tables' line element.
    std::string plan;
    // The name is looked up as typed, then in capitals. After a failed first try type_ligne stays
    // in capitals, which is why the linetype is requested again below, this time created if
    // missing.
    if (!wau_plan_nom(plan, type_ligne.c_str(), WAU_LIGNE) || plan.empty()) {
        std::string maj = type_ligne;
        for (char& c : maj) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
        type_ligne = maj;
        plan.clear();
        wau_plan_nom(plan, type_ligne.c_str(), WAU_LIGNE);
    }
    {
        cad::ObjectId id;
        tbl_ltype_id(type_ligne.c_str(), &id, 1);
    }
    std::string calque;
    if (!plan.empty()) {
        std::string prefixe;
        if (gestionZone) gestionZone->NomCalque(prefixe);
        calque = prefixe + plan;
        cad::ObjectId id;
        // An empty calque is not an error: the copy then keeps the layer it takes from the source
        // polyline.
        if (tbl_layer_id(calque.c_str(), &id, 1) != 0) calque.clear();
    }
    // 4. The polyline.
    cad::ObjectId pid;
    CPoint3d pick;
    if (spoly_selection(&pid, "TAVIKPOLY", 0, nullptr, &pick, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        cad::RTNORM)
        return;
    cad::ObjectPtr<cad::Entity> e(pid, cad::OpenMode::Read);
    CPolyArc3D* p = e ? cast(e.get()) : nullptr;
    if (!p || !poly_type(p)) return;
    // 5. Through a point, or a distance typed.
    double distance = 0;
    // Enter alone is refused, and free text is accepted: it comes back as RTKWORD and is then
    // fetched with getInput.
    cad::initGet(cad::kNoNull | cad::kArbitrary, u"D");
    cad::Point3 q;
    const int st = cad::getPoint(nullptr, u"Point de passage de la Polyligne (Ou Distance) : ", q);
    if (st == cad::RTKWORD) {
        std::u16string t;
        cad::getInput(t);
        // The number typed, whatever the locale of the process.
        std::string s = etroit(t.c_str());
        size_t i = 0;
        while (i < s.size() && s[i] == ' ') ++i;
        // std::from_chars reads only a point as decimal sign and takes neither leading blanks nor
        // a plus, so " +1,25" is brought to "1.25" first.
        if (i < s.size() && s[i] == '+') ++i;
        for (char& c : s)
            if (c == ',') c = '.';
        std::from_chars(s.data() + i, s.data() + s.size(), distance);
    } else if (st == cad::RTNORM) {
        CPoint3d w(q.x, q.y, q.z);
        // The picked point is taken into the polyline's own frame before its distance from the
        // polyline is measured.
        if (p->repere()) p->repere()->ApplyToPt(w, &w);
        double o = 0;
        if (!p->ptAtpoint(nullptr, w, 0.0001, 0, nullptr, nullptr, &o, nullptr)) return;
        distance = o;
    } else {
        return;
    }
    char ligne[100];
    snprintf_c(ligne, sizeof ligne, "\n Décale en XY = %.4f\n", distance);
    _print("%s", ligne);
    // 6. The vertical offset.
    if (!repondu(get_real_defaut(u"Décalage en Z de la Nouvelle Polyligne", decalage_z))) return;
    snprintf_c(ligne, sizeof ligne, "\n Décale en Z = %.4f\n", decalage_z);
    _print("%s", ligne);
    // 7. The copy.
    std::unique_ptr<CPolyArc3D> copie(p->decale(distance, 0.0));
    if (!copie) return;
    // The general properties come first because the linetype and the layer set below must replace
    // those of the source.
    copie->setPropertiesFrom(p);
    for (CPolyVertex* v = copie->head(); v; v = v->next()) v->m_Pt.z += decalage_z;
    copie->setLinetype(u16(type_ligne));
    if (!calque.empty()) copie->setLayer(u16(calque), true);
    cad::ObjectId nid;
    if (espace_ajoute(nid, copie.get(), -1, nullptr) == 1 && !nid.isNull()) copie.release()->close();
}
