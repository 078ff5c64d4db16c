/*
 * Two commands work on records read from the drawing, changed in memory and written back, with
 * small helpers for selecting, reading and erasing. The renumbering runs in two passes: it gathers
 * one attribute value per block, sorts the values so that equal bases lie together, then counts
 * upwards within a base and rewrites the values that differ. The association measures the texts
 * first, builds a search index over the candidate objects, then attaches the texts one by one to
 * what the index chooses. Answers given at the prompts are kept in the variables below and offered
 * as defaults next time.
 */
#include "wyn/drafting/Numeros.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/geometry/CPoint3d.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/drafting/Messages.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Wyn.h"

namespace {

// Remembered answers, as long as the plug-in stays loaded.
std::string renum_tag = "NUMERO";
// Both bounds are inclusive. A value without "-" counts as index 1, so a lower bound of 2 or more
// leaves it out.
int renum_mini = 0, renum_maxi = 9999;
// 1 makes altitude blocks, 2 adds an attribute under the tag in alti_nom, 3 adds one under the
// name of the text's style.
int alti_type = 1;
std::string alti_nom = "ALTI";
// A multiple of the text height, not a length in drawing units.
double alti_distance = 3.0;

// Entities left unresolved.
constexpr int16_t kCouleurProbleme = 230;

// Null is accepted and counts as not alive, so a walk along suivant can test its end and the mark
// in one call.
bool vivant(const _UENT* r) { return r && r->marque == MARQUE_VIVANT; }

// The records of a chain after its head, that are attributes.
std::vector<_UENT*> attributs(_UENT* r)
{
    // A record of genre 0 or without the live mark ends the walk, which keeps it inside the one
    // entity. The pointers still belong to the chain: use them before e_libere releases it.
    std::vector<_UENT*> v;
    for (_UENT* s = r ? r->suivant : nullptr; vivant(s) && s->genre != 0; s = s->suivant)
        if (s->genre == 1 && s->type == T_ATTRIB) v.push_back(s);
    return v;
}

// A null record or a null text gives an empty string.
std::string texte_de(const _UENT* r) { return r && r->e.texte ? r->e.texte : ""; }

// Collects the entities that the record builders make while it lives.
struct Collecte {
    // Initialised before the constructor's body runs, so it holds the caller's value and the
    // destructor can put that back on each way out.
    int avant = ss_entites_collecte;
    Collecte()
    {
        // The set left by an earlier run is released first; otherwise its entities would be
        // selected together with the new ones.
        if (ss_entites_creees[0] || ss_entites_creees[1]) cad::ssFree(ss_entites_creees);
        ss_entites_creees[0] = ss_entites_creees[1] = 0;
        ss_entites_collecte = 1;
    }
    ~Collecte() { ss_entites_collecte = avant; }
};

// Owns a selection set: it is freed on leaving the scope, and just when ssGet succeeded, as prise
// records.
struct Selection {
    cad::AdsName ss = {0, 0};
    bool prise = false;
    ~Selection()
    {
        if (prise) cad::ssFree(ss);
    }
};

// The types are a comma-separated list of DXF names for group 0. The ids are copied out, while the
// set itself stays with s until the caller returns. A cancelled or empty selection gives an empty
// vector.
std::vector<cad::ObjectId> selection_filtre(const char* types, Selection& s)
{
    Cresbuf filtre;
    filtre.AddStr(0, types);
    s.prise = cad::ssGet(u"", nullptr, nullptr, nullptr, filtre.head, s.ss) == cad::RTNORM;
    std::vector<cad::ObjectId> ids;
    if (s.prise) cad::ssIds(s.ss, ids);
    return ids;
}

// Starts a new chain at each call, which the caller releases with e_libere. Null when the id gives
// no entity name or the reading fails. Callers pass 1 when they need the attributes behind the
// entity and 0 for a lone text.
_UENT* lit(const cad::ObjectId& id, int avec_sous)
{
    cad::AdsName n;
    if (cad::getAdsName(n, id) != cad::eOk) return nullptr;
    return AutoCAD_lit_e_s(nullptr, n, avec_sous);
}

void efface(const cad::ObjectId& id)
{
    cad::AdsName n;
    if (cad::getAdsName(n, id) == cad::eOk) ut_entdel(n);
}

// The last attribute of that tag takes the block's colour (colour 0 of a
// record is read as by layer).
void par_bloc(const cad::ObjectId& bloc, const std::string& tag)
{
    cad::ObjectPtr<cad::BlockReference> b(bloc, cad::OpenMode::Read);
    if (!b) return;
    const std::vector<cad::ObjectId> ids = b->attributeIds();
    // Walked from the end because the attribute just added comes last: when the block already had
    // one with the same tag, the new one is met first and the older keeps its colour.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        cad::ObjectPtr<cad::Attribute> a(*it, cad::OpenMode::Write);
        if (a && strcasecmp(sys::fromUtf16(a->tag()).c_str(), tag.c_str()) == 0) {
            a->setColorIndex(0);
            return;
        }
    }
}

// The entities made become the previous selection. Without any, nothing
// is selected: the host would take an empty SELECT for a failed command.
void selection_precedente()
{
    if (!ss_entites_creees[0] && !ss_entites_creees[1]) return;
    Cresbuf l;
    l.AddStr(cad::RTSTR, "_SELECT");
    l.AddName(cad::RTPICKS, ss_entites_creees);
    l.AddStr(cad::RTSTR, "");
    cad::commandS(l.head);
}

// Under a locale with a decimal comma, plain strtod would read "12.5" as 12; the fixed "C" numeric
// locale gives 12.5. It is created at the first call and kept. Text after the number is ignored,
// and null gives 0.
double reel_c(const char* t)
{
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return t ? strtod_l(t, nullptr, c) : 0;
}

}  // namespace

// --- SRENUM.

NumeroRenum numero_renum_lit(const std::string& valeur)
{
    // "A-007" gives base "A" and index 7. "A7" has no dash: base "A7", index 1 and width 0, which
    // is later written as "A7-01".
    NumeroRenum n;
    // The first dash decides: "A-B-3" has base "A", and its index is 0 because atoi finds no digit
    // at "B-3". "-5" has an empty base and index 5.
    const size_t tiret = valeur.find('-');
    if (tiret == std::string::npos) {
        n.base = valeur;
        return n;
    }
    n.base = valeur.substr(0, tiret);
    n.index = std::atoi(valeur.c_str() + tiret + 1);
    n.largeur = STR::Num(valeur.c_str() + tiret + 1, 0);
    return n;
}

std::string numero_renum_ecrit(const std::string& base, int compteur, int largeur)
{
    // The width is a minimum, so no digit is lost: with width 2, counter 7 gives "-07" and 100
    // gives "-100". A width of 0, 1 or 6 falls back to 2.
    const int w = largeur >= 2 && largeur <= 5 ? largeur : 2;
    char t[80];
    std::snprintf(t, sizeof t, "-%0*d", w, compteur);
    return base + t;
}

// Nothing is written until all values are gathered and sorted, since the counter depends on the
// neighbours in sorted order. Cancelling a prompt ends the command with the drawing unchanged.
void SRENUM()
{
    std::u16string reponse;
    char invite[700];
    std::snprintf(invite, sizeof invite, "\nNom d'attribut à Traiter <%s> ", renum_tag.c_str());
    if (cad::getString(false, sys::toUtf16(invite), reponse, 500) != cad::RTNORM) return;
    // An empty answer keeps the remembered tag. The tag is then upper-cased in place, though the
    // comparisons below ignore case anyway.
    if (!reponse.empty()) renum_tag = sys::fromUtf16(reponse).substr(0, 499);
    STR::Majuscules(renum_tag.data());
    // Working copies: cancelling the second question leaves both remembered bounds as they were.
    int mini = renum_mini, maxi = renum_maxi;
    int st = get_int_defaut(u"\nNo Mini à traiter (Filtre)<%d> ", mini);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    st = get_int_defaut(u"\nNo Maxi à traiter (Filtre)<%d> ", maxi);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    renum_mini = mini, renum_maxi = maxi;
    Selection s;
    const std::vector<cad::ObjectId> ids = selection_filtre("INSERT", s);
    if (ids.empty()) return;

    struct Element {
        std::string valeur;
        cad::ObjectId id;
        size_t rang;
    };
    std::vector<Element> table;
    // Read from the last block to the first. Since the sort below is stable, two blocks that both
    // hold "A-01" are numbered in this reversed order.
    for (size_t k = ids.size(); k-- > 0;) {
        _UENT* r = lit(ids[k], 1);
        if (!r) continue;
        // The first attribute with the tag stands for the block. The update loop further down
        // searches the same way, so it reaches the same attribute.
        for (_UENT* a : attributs(r))
            if (strcasecmp(a->e.bloc, renum_tag.c_str()) == 0) {
                table.push_back({texte_de(a), ids[k], table.size()});
                break;
            }
        e_libere(&r);
    }
    // The name index's order: the bytes of the values, then the order of
    // entry.
    std::stable_sort(table.begin(), table.end(), [](const Element& a, const Element& b) {
        // Compared as unsigned bytes, because char may be signed and accented letters would then
        // sort before the ASCII ones. This is text order, not numeric order: "A-10" comes before
        // "A-2".
        return std::lexicographical_compare(a.valeur.begin(), a.valeur.end(), b.valeur.begin(), b.valeur.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    });
    bool premier = true;
    std::string base_avant;
    int compteur = 0, largeur = 2;
    for (const Element& e : table) {
        const std::string valeur = e.valeur.substr(0, 49);
        const NumeroRenum n = numero_renum_lit(valeur);
        // A value outside the bounds is skipped without touching the counter. With a minimum of 5,
        // "A-03", "A-05", "A-09" leave the first alone, keep the second and turn the third into
        // "A-06".
        if (n.index < renum_mini || n.index > renum_maxi) continue;
        // A new base restarts the count at its own first index and takes over that value's width.
        // The flag premier is needed because base_avant starts empty: a first value such as "-5",
        // whose base is empty too, would otherwise join a group that does not exist and become
        // "-01".
        if (premier || strcasecmp(n.base.c_str(), base_avant.c_str()) != 0) {
            compteur = n.index;
            largeur = n.largeur;
            base_avant = n.base;
            premier = false;
        } else {
            ++compteur;
        }
        const std::string neuf = numero_renum_ecrit(n.base, compteur, largeur);
        std::string resultat;
        if (neuf == valeur) {
            resultat = "Inchangé";
        } else {
            resultat = neuf;
            // The block is read again, as the first pass released its record. The mention of the
            // update is added when e_smod succeeds; otherwise the line printed shows the new value
            // alone.
            if (_UENT* r = lit(e.id, 1)) {
                for (_UENT* a : attributs(r))
                    if (strcasecmp(a->e.bloc, renum_tag.c_str()) == 0) {
                        std::string t = neuf;
                        e_write(a, 1, t.data());
                        if (e_smod(r) == cad::RTNORM) resultat += " >> Mis à Jour";
                        break;
                    }
                e_libere(&r);
            }
        }
        _print("\n%s: %s >> %s ", renum_tag.c_str(), e.valeur.c_str(), resultat.c_str());
    }
}

// --- SALTIPT.

void SALTIPT()
{
    // Declared first so that it covers the whole command: the entities made below are collected,
    // and the previous state comes back at each return.
    Collecte collecte;
    cad::prompt(u"\nObjets Points/Insert/Cercles et Textes à Traiter: ");
    Selection s;
    const std::vector<cad::ObjectId> ids = selection_filtre("POINT,INSERT,TEXT,CIRCLE", s);
    if (ids.empty()) return;
    int type = alti_type;
    int st = get_int_defaut(u"Type d'association : (1) Altitude ; (2) Etiquette a saisir ; (3) Etiquette = Style Texte ? ",
                            type);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    if (type < 1 || type > 3) type = 1;
    alti_type = type;
    if (type == 2) {
        char invite[300];
        std::snprintf(invite, sizeof invite, "\nNom de l'attribut à Mettre à Jour <%s> : ", alti_nom.c_str());
        std::u16string r;
        if (cad::getString(false, sys::toUtf16(invite), r, 100) != cad::RTNORM) return;
        if (!r.empty()) alti_nom = sys::fromUtf16(r);
    }
    // Done in all three modes; the comparison with "ALTI" in the sorting pass is case-sensitive
    // and relies on it.
    STR::Majuscules(alti_nom.data());
    double distance = alti_distance;
    st = get_real_defaut(u"\nDistance de recherche d'association (en nombre de Hauteur de texte) ", distance);
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    alti_distance = distance;
    const bool altitude = type == 1;

    // Sorting pass, from the last entity to the first; the objects keep
    // the selection's order.
    struct Objet {
        cad::ObjectId id;
        std::string calque;
        // How many texts chose this object; it decides at the end of the altitude mode whether the
        // object is erased or marked.
        int compte = 0;
    };
    std::vector<Objet> objets;
    std::vector<AltiCible> cibles;
    std::vector<cad::ObjectId> textes;
    for (size_t k = ids.size(); k-- > 0;) {
        _UENT* r = lit(ids[k], 1);
        if (!r) continue;
        if (r->type == T_POINT || r->type == T_CIRCLE || r->type == T_INSERT) {
            // An entity followed by sub-records, such as a block with attributes, is no candidate
            // in the altitude mode; in the label modes it is.
            const bool sous = vivant(r->suivant) && r->suivant->genre != 0;
            if (!altitude || !sous) {
                // objets and cibles are filled and reversed together: the number the index returns
                // for a target is also the position of its object.
                objets.push_back({ids[k], r->e.calque, 0});
                cibles.push_back({r->e.pts[0][0], r->e.pts[0][1], r->e.pts[0][2]});
            }
        } else if (r->type == T_TEXT) {
            // While the remembered tag is "ALTI", a text in which no number is found is left out;
            // under another tag each text is kept.
            if (alti_nom != "ALTI" || ut_cherche_nombre(r->e.texte)) textes.push_back(ids[k]);
        }
        e_libere(&r);
    }
    std::reverse(objets.begin(), objets.end());
    std::reverse(cibles.begin(), cibles.end());
    std::reverse(textes.begin(), textes.end());  // the texts stay in selection order

    // The texts' measures, then the grid sized by their reach.
    struct Texte {
        cad::ObjectId id;
        AltiTexte t;
    };
    std::vector<Texte> mesures;
    double portee = 0;
    for (size_t k = textes.size(); k-- > 0;) {
        _UENT* r = lit(textes[k], 0);
        if (!r) continue;
        if (r->type != T_TEXT) {
            _print("erreur ce n'est pas un Texte ");
            e_libere(&r);
            continue;
        }
        AltiTexte t{};
        t.x = r->e.pts[0][0], t.y = r->e.pts[0][1];
        t.h = r->e.reels[2];
        t.rotation = r->e.angles[0];
        const char* nombre = ut_cherche_nombre(r->e.texte);
        t.altitude = nombre ? reel_c(nombre) : 0;
        cad::TextStyle style;
        // The style supplies the font, but the text's own height and width factor replace the
        // style's before measuring, so the box is that of this text. A text without a style name
        // is measured with "STANDARD".
        ut_style_texte_lit(&style, r->e.style[0] ? r->e.style : "STANDARD");
        style.textSize = t.h;
        style.xScale = r->e.reels[3] > 0 ? r->e.reels[3] : 1;
        cad::Point3 mini, maxi;
        style.extents(sys::toUtf16(texte_de(r)), t.h, mini, maxi);
        t.largeur = maxi.x - mini.x, t.haut = maxi.y - mini.y;
        mesures.push_back({textes[k], t});
        portee += alti_portee(t, distance);
        e_libere(&r);
    }
    // The grid takes the mean reach: reaches of 6, 9 and 15 give 10. Without texts the value is 1,
    // which avoids dividing by zero.
    const AltiIndex index(cibles, mesures.empty() ? 1 : portee / static_cast<double>(mesures.size()));

    // Association pass, from the last text to the first.
    for (const Texte& m : mesures) {
        _UENT* t = lit(m.id, 0);
        if (!t) continue;
        const int g = index.choisit(m.t, distance, altitude);
        // No target: the text stays in the drawing in the problem colour. It is also taken out of
        // the collected set, so the final selection does not contain it.
        if (g < 0) {
            t->e.c62 = kCouleurProbleme;
            e_smod(t);
            cad::AdsName n;
            if (cad::getAdsName(n, m.id) == cad::eOk && (ss_entites_creees[0] || ss_entites_creees[1]))
                cad::ssDel(n, ss_entites_creees);
            e_libere(&t);
            continue;
        }
        Objet& o = objets[static_cast<size_t>(g)];
        ++o.compte;
        _UENT* cible = nullptr;
        if (altitude) {
            cible = e_alloc(1, nullptr);
            if (cible) {
                cible->type = T_INSERT;
                // The prefix up to and including the first "$" is kept: "LOT1$PTS" gives
                // "LOT1$RUPSEMZ7", and a layer without "$" gives "RUPSEMZ7".
                const size_t dollar = o.calque.find('$');
                std::string calque = (dollar == std::string::npos ? std::string() : o.calque.substr(0, dollar + 1)) +
                                     "RUPSEMZ7";
                e_write(cible, 8, calque.data());
                // The block stands at the object's X and Y, with the number read in the text as
                // its Z.
                const double p[3] = {cibles[static_cast<size_t>(g)].x, cibles[static_cast<size_t>(g)].y, m.t.altitude};
                e_write(cible, 10, p);
                cible->e.angles[0] = m.t.rotation;
                cible->e.reels[3] = cible->e.reels[4] = cible->e.reels[5] = 1;
                cible->e.c66 = 1;
            }
        } else {
            cible = lit(o.id, 1);
        }
        if (!cible) {
            e_libere(&t);
            continue;
        }
        // The attribute: a copy of the text, appended after the object's
        // own attributes.
        _UENT* apres = cible;
        for (_UENT* a : attributs(cible)) apres = a;
        _UENT* a = e_insere(1, apres, nullptr);
        if (a) {
            e_copie(a, t, -1);
            // A new attribute: not the text it was copied from.
            a->source[0] = a->source[1] = 0;
            a->type = T_ATTRIB;
            std::string tag = type == 1 ? "ALTI" : type == 2 ? alti_nom : (t->e.style[0] ? t->e.style : "STANDARD");
            e_write(a, 2, tag.data());
            std::string zero = "0";
            e_write(a, 8, zero.data());
            // The vertical justification is group 73 in a TEXT but group 74 in an ATTRIB, where 73
            // is the field length. The value therefore moves from one to the other and 73 is
            // cleared.
            const int16_t* v73 = static_cast<const int16_t*>(e_read(t, 73));
            const int16_t c74 = v73 ? *v73 : 0, c73 = 0, c62 = 0;
            e_write(a, 74, &c74);
            e_write(a, 73, &c73);
            e_write(a, 62, &c62);
            cible->e.c66 = 1;
        }
        const std::string tag_pose = a ? a->e.bloc : "";
        cad::ObjectId bloc_id;
        if (altitude) {
            std::string bloc = "1COTE" + alti_lettres(cibles[static_cast<size_t>(g)], m.t);
            e_write(cible, 2, bloc.data());
            e_complete(cible);
            // The id is taken straight after e_make, before another creation can replace it.
            if (e_make(cible) == cad::RTNORM) bloc_id = e_dernier_id;
        } else if (e_smod(cible) == cad::RTNORM) {
            bloc_id = o.id;
        }
        // Done on the entity in the drawing, once it exists, because the colour 0 written in the
        // record does not make it by block.
        if (!bloc_id.isNull()) par_bloc(bloc_id, tag_pose);
        e_libere(&cible);
        e_libere(&t);
        efface(m.id);
    }
    // Altitude mode: an object taken once goes, one taken more than once
    // is marked.
    if (altitude)
        for (const Objet& o : objets) {
            // An object no text chose has count 0 and is left as it was. In the label modes the
            // objects stay, since they carry the new attributes.
            if (o.compte == 1) {
                efface(o.id);
            } else if (o.compte > 1) {
                if (_UENT* r = lit(o.id, 0)) {
                    r->e.c62 = kCouleurProbleme;
                    e_smod(r);
                    e_libere(&r);
                }
            }
        }
    selection_precedente();
    _print("\nSelection Précédente contient les Blocks ALTI créés");
    _print("\nErreurs traitement Basic contient les entités à problèmes");
    _print("\nLes points et écritures traitées sont effacées");
}
