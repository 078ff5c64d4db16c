// User commands of cadastral work: C (the parcel contour of a centroid
// block) and z (an attribute filled with a formatted value).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/strings/NumText.h"
#include "wyn/channels/Attributs.h"
#include "wyn/cadastre/Centroides.h"
#include "wyn/cadastre/DMPC.h"
#include "wyn/cadastre/Parc.h"
#include "wyn/channels/Contours.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauUserTraite.h"
#include "wyn/styles/UserInterne.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Unites.h"
#include "wyn/vectorbase/XData.h"

using namespace wauuser;

namespace {

// The attribute of an insert by tag (case ignored), or null.
_UENT* attribut(_UENT* insert, const char* tag)
{
    if (!de_type(insert, T_INSERT)) return nullptr;
    // Attributes directly follow their insert, so the walk ends at the first record of another
    // kind. The first match wins, and a null insert gives null.
    for (_UENT* a = insert->suivant; entite(a) && a->type == T_ATTRIB; a = a->suivant)
        if (strcasecmp(chaine(a, 2), tag) == 0) return a;
    return nullptr;
}

// The attribute a main record owns by tag: an insert's attributes, or for
// another entity the ATTRIB sub-records "z" appended to it; null when none.
_UENT* attribut_de(_UENT* principal, const char* tag)
{
    if (de_type(principal, T_INSERT)) return attribut(principal, tag);
    if (!entite(principal)) return nullptr;
    // On a polyline the vertices may come before the attribute, so other records are passed over
    // here. The walk stops at the end record or at the next record of kind 0.
    for (_UENT* a = principal->suivant; vivant(a) && a->genre != 0 && a->type != T_SEQEND; a = a->suivant)
        if (entite(a) && a->type == T_ATTRIB && strcasecmp(chaine(a, 2), tag) == 0) return a;
    return nullptr;
}

// Numbers with the C rules, whatever the locale.
std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The declaration above carries the printf attribute, so the compiler checks the arguments against
// the format string.
std::string format(const char* f, ...)
{
    va_list a;
    va_start(a, f);
    std::string t = fundal::vformatC(f, a);
    va_end(a);
    return t;
}

// The right-hand n characters of a text, zeros in front.
std::string droite(const std::string& t, size_t n)
{
    // Pads or cuts on the left to give exactly n characters: for n = 4, "12" becomes "0012" and
    // "12345" becomes "2345".
    if (t.size() >= n) return t.substr(t.size() - n);
    return std::string(n - t.size(), '0') + t;
}

void remplace(std::string& t, const char* de, const char* vers)
{
    // Replaces the first occurrence only and leaves the text as it is when there is none.
    const size_t p = t.find(de);
    if (p != std::string::npos) t.replace(p, std::strlen(de), vers);
}

// The base point of a centroid block: its second point when set and
// justified, else its first.
// The application "PARCEL" block of a record holding one text.
void bloc_parcel(_UENT* r, const std::string& t)
{
    // The order matters in extended data: group 1001 names the application, and the string that
    // follows belongs to it.
    xd_lit_groupe(r, 1001, "PARCEL");
    xd_lit_groupe(r, 1000, t.c_str());
}

CPoint3d point_base(_UENT* r)
{
    // Both conditions are needed, because a second point may be filled on a text that is not
    // justified and is then not its anchor.
    const CPoint3d p2 = point(r, 11);
    if (!pt_vide(p2) && court(r, 72) != 0) return p2;
    return point(r, 10);
}

}  // namespace

// Resolves the application, line type and layer, reads the centroid of the head, then has
// vc_contour trace the contour around its base point and adds references and labels. A star before
// the application name repeats the tracing for each division of the document. In the single case
// the contour becomes the current entity; with divisions each contour is sent on and released
// within the loop. The result is 0 when the parcel reference or number is refused, otherwise 1.
int CWauUserTraite::cmdContour()
{
    if (courant == derive) courant = nullptr;
    Oublie(&derive, 3);
    const char* v = LitValeur();
    std::string nom_appli = v ? v : "";
    const bool dmpc = !nom_appli.empty() && nom_appli[0] == '*';
    if (dmpc) nom_appli.erase(0, 1);
    // The current block's name is the fallback. It is not available when the current entity was
    // the derived one, since courant has just been cleared.
    if (nom_appli.empty() && courant) nom_appli = chaine(courant, 2);
    Application* appli = TrouveApplication(nom_appli.c_str());
    if (!appli) {
        courant = nullptr;
        return 1;
    }
    v = LitValeur();
    std::string ltype = v ? v : "";
    v = LitValeur();
    std::string calque = v ? v : "";
    // The number of remaining arguments is free, so they are read until none is left. This list
    // must come after the line type and layer, which have fixed places.
    std::vector<std::string> suite;  // label mode, label height, names
    while (const char* w = LitValeur()) suite.emplace_back(w);
    const std::string mode = suite.empty() ? "" : suite[0];
    const bool a_hauteur = suite.size() > 1 && !suite[1].empty();
    double hauteur = a_hauteur ? fundal::atofC(suite[1].c_str()) : 0;
    // Only an application of type R supplies its own line type and layer, and only for those left
    // empty in the command.
    if (appli->type == 'R') {
        if (ltype.empty()) ltype = appli->ltype;
        if (calque.empty()) calque = appli->calque;
    }
    _UENT* h = tete;
    // A leading slash means the layer is looked up: "/TAG" takes the value of that attribute of
    // the head, or the word TAG itself when the attribute is missing or empty.
    if (!calque.empty() && calque[0] == '/') {
        const std::string nom = calque.substr(1);
        if (nom.empty() || nom[0] != '#') {
            _UENT* a = attribut(h, nom.c_str());
            calque = a && *chaine(a, 1) ? chaine(a, 1) : nom;
        } else {
            const std::string tag = nom.substr(1);
            // "/#" builds the layer from a centroid reference, read from the head through the
            // parcel base with CENTRO#, or else from the attribute named after the sign.
            const bool centro = tag.compare(0, 7, "CENTRO#") == 0;
            CCentroParc c;
            int lu = 0;
            if (centro) {
                if (CParc* parc = ParcContexte()) lu = parc->LitCentro(h, &c) != nullptr;
            } else {
                lu = centro_attache(&c, attribut(h, tag.c_str()));
            }
            if (lu) {
                std::string prefixe_c = format("%05d_", std::abs(c.commune));
                // A commune number from 1 to 999 is a rank, not a code. Commune 3 takes suite[2],
                // the first name after mode and height, or with CENTRO# the code held by the
                // parcel base. Larger numbers keep their five digits.
                if (c.commune >= 1 && c.commune <= 999) {
                    if (!centro) {
                        if (suite.size() >= static_cast<size_t>(c.commune)) prefixe_c = suite[c.commune - 1] + "_";
                    } else {
                        // The parcel base cannot be null here: with CENTRO#, "lu" is set only
                        // after a base was found.
                        prefixe_c = std::string(ParcContexte()->CommuneInsee(c.commune < 1 ? 1 : c.commune)) + "_";
                    }
                }
                // Commune 12345, section AB and number 0012 give the layer "12345_AB_0012".
                calque = prefixe_c + c.section + "_" + c.numero;
            }
        }
    }
    // The centroid: a plain parcel read by the parcel base, a document by
    // the DMPC class; its own point stays unset when the head is none.
    const int genre = centro_type(h);
    CCentroDMPC cd;
    cd.point.setVide();
    CDMPC document;
    if (genre < 4) {
        CParc* parc = ParcContexte();
        // The context's parcel base is used when there is one; otherwise a local one reads the
        // centroid.
        if (parc) {
            parc->LitCentro(h, &cd);
        } else {
            CParc local;
            local.LitCentro(h, &cd);
        }
    } else {
        document.LitCentroDMPC(h, &cd);
    }
    const int nombre = dmpc ? cd.nb_divisions : 1;
    _UENT* danum = attribut(h, "DANUM");
    // A DANUM value of two characters or fewer is treated as absent, both for the renumbering and
    // for the DMPC_ER data.
    if (danum && std::strlen(chaine(danum, 1)) <= 2) danum = nullptr;
    // For types above 4, a parcel number that is empty or starts with "+" ends the command before
    // any contour is made, so there is nothing to release.
    if (cd.type > 4 && (!cd.npar[0] || cd.npar[0] == '+')) return 0;
    Projet* prj = contexte && contexte->projet ? contexte->projet : appli->projet;
    for (int i = 0; i < nombre; ++i) {
        std::string couche = calque;
        CPoint3d base;
        _UENT* texte_centro = h;
        if (dmpc) {
            const division_dmpc* s = cd.divisions[i];
            if (!s || !vivant(s->attr_r) || centro_type_code(s) == 0) continue;
            const std::string r = document.AffectationReliquat(&cd, parc_numero_texte(s->attr_r, 1).c_str());
            // The assignment of the division decides its layer: A turns _REST into _EMPR and G
            // turns it into _EXCE. "couche" is a fresh copy on each pass, so the change does not
            // reach the next division.
            if (!r.empty() && r[0] == 'A') remplace(couche, "_REST", "_EMPR");
            if (!r.empty() && r[0] == 'G') remplace(couche, "_REST", "_EXCE");
            base = point_base(s->attr_r);
            texte_centro = s->attr_r;
        } else {
            // The centroid's own point comes first, then the anchor of the head. The place is
            // remembered in dernier_centroide in the single case only.
            base = !pt_vide(cd.point) ? cd.point : h ? point_base(h) : CPoint3d();
            dernier_centroide[0] = base.x;
            dernier_centroide[1] = base.y;
            dernier_centroide[2] = base.z;
        }
        _UENT* contour = nullptr;
        int32_t ipt[3];
        const double t[3] = {base.x, base.y, base.z};
        if (prj && prj_pt_vers_base(ipt, t, prj)) contour = vc_contour(reinterpret_cast<Couche*>(appli), ipt, 0);
        // A division without a contour is passed over and the others go on; in the single case the
        // failure leaves nothing current.
        if (!contour) {
            if (dmpc) continue;
            courant = nullptr;
            return 1;
        }
        // The closed bit is added with "or", so other flags already in group 70 are kept.
        ecrit_court(contour, 70, court(contour, 70) | 1);
        e_poly_seqend(contour);
        // From here a single contour belongs to derive and is not released in this method. With
        // divisions it stays local and has to be released on each way out of the pass.
        if (!dmpc) {
            derive = contour;
            courant = contour;
        }
        ecrit_chaine(contour, 6, ltype.substr(0, 31));
        ecrit_chaine(contour, 8, couche.substr(0, 63));
        // A star copies the head's extended data as it is, with none of the reference checks made
        // for the other modes.
        if (mode == "*") {
            xd_copie(contour, h);
        } else if (!mode.empty()) {
            // Labels and parcel references.
            std::string commune = format("%05d_", std::abs(cd.commune));
            if (contexte && contexte->parc) commune = contexte->parc->CommuneInsee(cd.commune);
            // A reference needs a section and a positive commune; from type 5 on, the parcel
            // number must also be above zero.
            bool valide = cd.section[0] && cd.commune > 0;
            if (valide && cd.type >= 5) valide = fundal::atofC(cd.npar) > 0;
            std::string numero = cd.numero;
            if (valide && danum) {
                const std::string dt = chaine(danum, 1);
                // DANUM holds entries "key=value" separated by semicolons, and the part after "&"
                // is the number wanted. For key 3, "3=AB&0125;4=0126" gives "AB&0125" and then
                // "0125". Without an entry the centroid's own number stays.
                const std::string cle_n = parc_numero_texte(h, 1) + "=";
                const size_t p = dt.find(cle_n);
                if (p != std::string::npos) {
                    numero = dt.substr(p + cle_n.size());
                    const size_t pv = numero.find(';');
                    if (pv != std::string::npos) numero.resize(pv);
                    const size_t et = numero.find('&');
                    if (et != std::string::npos) numero = numero.substr(et + 1);
                }
            }
            if (valide) {
                // Leading zeros and plus signs are removed, and a leading plus is remembered as
                // the prefix DP: "0012" gives "12" and "+0012" gives "DP12". A number made only of
                // zeros becomes empty.
                const bool public_ = !numero.empty() && numero[0] == '+';
                const size_t d = numero.find_first_not_of("0+");
                numero = d == std::string::npos ? "" : numero.substr(d);
                if (public_) numero = "DP" + numero;
            } else {
                // The refusal is added to the context's report and error count, and the head is
                // coloured and passed on when an error target is set. One bad reference ends the
                // whole command, including any divisions still to come.
                if (contexte) {
                    contexte->rapport += format(
                        "\n****Le Centroide Ref:%d %s %s NPARC:%s  en xy=%.0f,%.0f a un probléme de Référence Parcelle ou de No parcellaire",
                        cd.commune, cd.section, cd.numero, cd.npar, base.x, base.y);
                    ++contexte->erreurs;
                    if (contexte->cible_erreur && h) {
                        ecrit_court(h, 62, COULEUR_ERREUR);
                        ++contexte->marquees;
                        TraiteEntite(h, contexte->cible_erreur, 1, nullptr);
                    }
                }
                // Only the contour of a division is released here; a single one already belongs to
                // derive.
                if (dmpc) e_libere(&contour);
                return 0;
            }
            const std::string partie = parc_numero_texte(texte_centro, 1);
            std::string label;
            if (mode == "#BRAMS") {
                // The reference is laid out in columns padded with spaces: number "12" becomes two
                // spaces and 12, and part "3" becomes 3 and four spaces. These are minimum widths,
                // so a longer value shifts what follows it.
                bloc_parcel(contour, "{" +
                                         format("%6s%4s%-5s%-5s%5sP", cd.section, numero.c_str(),
                                                partie.c_str(), cd.npar, commune.c_str()) +
                                         "}");
                if (a_hauteur)
                    label = droite(commune, 5) + droite(cd.section, 5) + droite(numero, 4) + droite(partie, 4) + "_" +
                            droite(cd.npar, 4);
            } else if (mode == "#REFCAD") {
                // Fixed-width parts padded with zeros: commune "12345", section "AB" and number
                // "12" give "12345_000AB_0012".
                const std::string ref = droite(commune + "_", 6) + droite(std::string(cd.section) + "_", 6) + droite(numero, 4);
                bloc_parcel(contour, ref);
                if (a_hauteur && est_texte(texte_centro)) {
                    // The source text gets its second point before e_vers_texte derives the label
                    // from it below.
                    ecrit_point(texte_centro, 11, base);
                    label = ref;
                }
            } else if (mode == "#DMPC") {
                // Keys of "WYN" are written key, separator, value: "DMPC$..." and
                // "DMPC_ER$...".
                xd_ecrit(contour, "DMPC", format("%s_%s_%s", commune.c_str(), cd.section, numero.c_str()).c_str());
                if (danum) xd_ecrit(contour, "DMPC_ER", chaine(danum, 1));
            }
            if (a_hauteur && !label.empty()) {
                if (hauteur < 0.01) hauteur = 0.01;
                // The label is made from the centroid's text, so a head that is an insert gets
                // none. The text is temporary: it is handed to TraiteEntite and then released.
                _UENT* txt = est_texte(texte_centro) ? e_vers_texte(nullptr, texte_centro) : nullptr;
                if (txt) {
                    ecrit_chaine(txt, 1, label);
                    ecrit_reel(txt, 40, hauteur);
                    ecrit_chaine(txt, 8, (couche + "_TXT").substr(0, 63));
                    TraiteEntite(txt, cible, option, nullptr);
                    e_libere(&txt);
                }
            }
        }
        if (dmpc) {
            ecrit_court(contour, 70, court(contour, 70) | 1);
            e_poly_seqend(contour);
            // There may be several divisions but only one current entity, so each contour is sent
            // to the target at once. Without a context the default option is "L".
            TraiteEntite(contour, cible, option, contexte ? contexte->option_defaut.c_str() : "L");
            e_libere(&contour);
        }
    }
    return 1;
}

// --- An attribute with a computed value.
int CWauUserTraite::cmdAttributValeur()
{
    if (!entite(courant)) return 1;
    int decimales = 2;
    if (LitInt(&decimales) != 1) decimales = 2;
    const char* v = LitValeur();
    const std::string motif = v ? v : "";
    int code = 30;
    if (LitInt(&code) != 1) code = 30;
    v = LitValeur();
    const std::string tag = v ? v : "";
    v = LitValeur();
    const std::string style = v ? v : "";
    // The five numbers: a missing one leaves its setting neutral (no
    // justification, no offset, the default height).
    double justif = 0, dx = 0, dy = 0, h = 0, l = 0;
    LitDouble(&justif);
    LitDouble(&dx);
    LitDouble(&dy);
    LitDouble(&h);
    LitDouble(&l);
    _UENT* principal = EntitePrincipale(courant);
    // An attribute without a tag could never be found again: none is made.
    if (!entite(principal) || tag.empty()) return 1;
    _UENT* a = nullptr;
    {
        // The search goes from near to far: the current entity itself, then its own attributes,
        // then those of the main record.
        if (de_type(courant, T_ATTRIB) && strcasecmp(chaine(courant, 2), tag.c_str()) == 0) a = courant;
        if (!a) a = attribut(courant, tag.c_str());
        // On a polyline or a line too, so that a string looping over "z"
        // fills one attribute instead of appending one more each pass.
        if (!a) a = attribut_de(principal, tag.c_str());
    }
    if (a) {
        // An attribute that already exists gets at most a new style; its text is not computed
        // again.
        if (!style.empty()) ecrit_chaine(a, 7, style.substr(0, 31));
        return 1;
    }
    a = e_ajoute(1, principal);
    if (!a) return 1;
    // Only an attribute really added counts as growth, so repeated passes that find the same one
    // do not add to it.
    ++croissance_;
    a->type = T_ATTRIB;
    ecrit_chaine(a, 2, tag.substr(0, 31));
    ecrit_chaine(a, 7, style.substr(0, 31));
    ecrit_chaine(a, 8, "0");
    ecrit_reel(a, 40, 1);
    const double rot = rotation(principal);
    ecrit_reel(a, 50, rot);
    // One number carries both justifications: 1.2 gives 1 in group 72 and 2 in group 74. Rounding
    // is needed because (1.2 - 1) * 10 falls just short of 2 and would be cut to 1.
    const int jh = static_cast<int>(justif);
    ecrit_court(a, 72, jh);
    ecrit_court(a, 74, static_cast<int>(std::lround((justif - jh) * 10)));
    const CPoint3d o = point(principal, 10);
    // The offsets follow the main record's rotation, dx along it and dy across. From (0, 0) at 100
    // grads, dx = 2 and dy = 1 give (-1, 2).
    const CPoint3d p = o.polar(rot, dx).polar(rot + _100rd, dy);
    ecrit_point(a, 10, p);
    if (justif != 0) ecrit_point(a, 11, p);
    // A height of 0 keeps the default of 1 written above, and the width is then ignored, since the
    // factor is width over height.
    if (h != 0) {
        ecrit_reel(a, 40, h);
        if (l != 0) ecrit_reel(a, 41, l / h);
    }
    // A pattern without "#" is written as it stands and no value is read.
    std::string texte_a = motif;
    const size_t diese = motif.find('#');
    if (diese != std::string::npos) {
        size_t fin = diese;
        while (fin < motif.size() && (motif[fin] == '#' || motif[fin] == '.')) ++fin;
        const std::string gabarit = motif.substr(diese, fin - diese);
        std::string avant = motif.substr(0, diese);
        // A sign just before the template is dropped, because the number writes its own minus.
        // "Z=+#.##" with 12.346 and two decimals gives "Z=12.35".
        if (!avant.empty() && (avant.back() == '+' || avant.back() == '-')) avant.pop_back();
        double valeur = 0;
        // Codes below 60 are read as reals and those from 60 on as short integers. A code below 60
        // that does not hold a real, or an unset value, gives 0.
        if (code < 60 && code_reel(code)) {
            valeur = reel(principal, code);
            if (vide(valeur)) valeur = 0;
        } else if (code >= 60) {
            valeur = court(principal, code);
        }
        std::string nombre;
        const size_t point_g = gabarit.find('.');
        if (point_g == std::string::npos || code >= 60) {
            // Without a point in the template, or for an integer code, the value is cut toward
            // zero: 12.9 gives 12 and -12.9 gives -12.
            nombre = std::to_string(static_cast<int>(valeur));
        } else {
            nombre = format("%.6f", arrondi(valeur, decimales));
            // Rounding follows "decimales", then the template fixes how many digits are shown.
            // With two decimals, 1.236 becomes 1.24: "#.###" shows 1.240, and "#.#" shows 1.2, cut
            // and not rounded again. A template ending in its point shows no point at all.
            const size_t apres = gabarit.size() - point_g - 1;
            const size_t pn = nombre.find('.');
            if (pn != std::string::npos) nombre.resize(apres == 0 ? pn : std::min(nombre.size(), pn + 1 + apres));
        }
        texte_a = avant + nombre + motif.substr(fin);
    }
    ecrit_chaine(a, 1, texte_a);
    if (de_type(principal, T_INSERT)) e_complete(principal);
    return 1;
}
