#include "wyn/vectorbase/Variables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Services.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"
#include "wyn/vectorbase/Unites.h"

VariablesGenerales variables_generales;

namespace {

VariablesGenerales& vg = variables_generales;

const char* const kCouleurs[17] = {"xor",  "invisible",   "rouge", "jaune",      "vert",
                                   "cyan", "bleu",        "magenta", "blanc",    "gris",
                                   "rouge foncé", "brun", "vert foncé", "cyan foncé",
                                   "bleu foncé", "magenta foncé", "gris foncé"};

// The variables that varmod_traite sets, in the byte order of their names.
enum Id {
    V_3D, V_AFF, V_AFI, V_AID, V_ALI, V_CDG, V_CEX, V_COL, V_CPL, V_CSS, V_CTR, V_DIR, V_ECF, V_FLM,
    V_HCH, V_HFC, V_HNC, V_ITG, V_JSL, V_LIM, V_MRQ, V_NBC, V_NBR, V_PLN, V_SBR, V_STY, V_TC3, V_TC4,
    V_TEF, V_TLI, V_TOL, V_TPC, V_TRA, V_VCO, V_VSL, V_WAU, V_WSP, V_XDS, V_XDT, V_ZON, V_NOMBRE
};
const char* const kNoms[V_NOMBRE] = {
    "3D",  "AFF", "AFI", "AID", "ALI", "CDG", "CEX", "COL", "CPL", "CSS", "CTR", "DIR", "ECF", "FLM",
    "HCH", "HFC", "HNC", "ITG", "JSL", "LIM", "MRQ", "NBC", "NBR", "PLN", "SBR", "STY", "TC3", "TC4",
    "TEF", "TLI", "TOL", "TPC", "TRA", "VCO", "VSL", "WAU", "WSP", "XDS", "XDT", "ZON"};

constexpr int kRefus = -2;

using Valeur = ValeurTypee;

void texteCopie(char* cible, size_t capacite, const char* source, bool majuscules)
{
    std::strncpy(cible, source, capacite - 1);
    cible[capacite - 1] = 0;
    if (majuscules) STR::Majuscules(cible);
}

// A byte variable: text integer, a short its low byte, nil by the rule
// (0, 1 or -1 for a toggle between 0 and 1).
int octet(int8_t& cible, const Valeur& v, int nil)
{
    if (v.nil()) {
        cible = static_cast<int8_t>(nil < 0 ? (cible ? 0 : 1) : nil);
    } else if (v.texte()) {
        cible = static_cast<int8_t>(std::atoi(v.t()));
    } else if (v.entier()) {
        cible = static_cast<int8_t>(v.i() & 0xFF);
    } else if (v.stockage()) {
        cible = v.brut<int8_t>();
    } else {
        return kRefus;
    }
    return 1;
}

// A flag: set exactly when the value is 1; nil clears it.
int drapeau(uint8_t& cible, const Valeur& v)
{
    if (v.nil()) cible = 0;
    else if (v.texte()) cible = std::atoi(v.t()) == 1;
    else if (v.entier()) cible = v.i() == 1;
    else if (v.stockage()) cible = v.brut<uint8_t>() == 1;
    else return kRefus;
    return 1;
}

// A short: text integer, a short taken; nil by the rule (refused when
// nilRefuse).
int court(int16_t& cible, const Valeur& v, bool nilRefuse, int16_t nil, bool stockage = true)
{
    if (v.nil()) {
        if (nilRefuse) return kRefus;
        cible = nil;
    } else if (v.texte()) {
        cible = static_cast<int16_t>(std::atoi(v.t()));
    } else if (v.entier()) {
        cible = static_cast<int16_t>(v.i());
    } else if (stockage && v.stockage()) {
        cible = v.brut<int16_t>();
    } else {
        return kRefus;
    }
    return 1;
}

int reel(double& cible, const Valeur& v)
{
    if (v.texte()) cible = fundal::atofC(v.t());
    else if (v.reel() || v.stockage()) cible = v.r();
    else return kRefus;
    return 1;
}

int masque(uint16_t& cible, const Valeur& v)
{
    if (v.texte()) cible = static_cast<uint16_t>(texte_vers_masque(v.t(), 0));
    else if (v.entier()) cible = static_cast<uint16_t>(v.i());
    else if (v.stockage()) cible = v.brut<uint16_t>();
    else return kRefus;
    return 1;
}

// JSL: clearing values, or the set the argument fetcher is walking.
int jeuSelection(const Valeur& v)
{
    if (v.entier() || v.stockage()) {
        vg.JSL[0] = vg.JSL[1] = 0;
        return 1;
    }
    if (v.genre == cad::RTENAME || v.genre == cad::RTPICKS) {
        int64_t nom[2];
        std::memcpy(nom, v.p, sizeof nom);
        if (nom[0] == 0 && (nom[1] == 0 || nom[1] == -1)) {
            vg.JSL[0] = vg.JSL[1] = 0;
            return 1;
        }
    }
    curseur_args& c = arg_curseur;
    if (c.index_ss < 0 || (c.ss[0] == 0 && c.ss[1] == 0)) return kRefus;
    vg.JSL[0] = c.ss[0];
    vg.JSL[1] = c.ss[1];
    // The set now belongs to JSL: it is not released with the arguments,
    // and the arguments go on after it (its other entities are no values).
    if (c.tete && c.tete->restype == cad::RTPICKS) {
        c.tete->resval.rlname[0] = c.tete->resval.rlname[1] = 0;
        c.tete = c.tete->rbnext;
    }
    c.index_ss = -5;
    return 1;
}

int trace(const Valeur& v)
{
    int32_t n;
    if (v.reel()) n = static_cast<int32_t>(v.r());
    else if (v.texte()) {
        if (!std::isdigit(static_cast<unsigned char>(v.t()[0]))) return 1;
        n = static_cast<int32_t>(binaire_lit(v.t()));
    } else if (v.nil()) n = 0;
    else if (v.entier()) n = v.i();
    else if (v.stockage()) n = v.brut<int8_t>();
    else return kRefus;
    vg.TRA = static_cast<int8_t>(n);
    vg.TRA_entier = n;
    return 1;
}

int tableWau(const Valeur& v)
{
    if (v.genre != cad::RTENAME && v.genre != cad::RTSTR) return kRefus;
    if (!v.p) return kRefus;
    int64_t h[2];
    std::memcpy(h, v.p, sizeof h);
    if (h[0] == 0) {
        vg.WAU = nullptr;
        return 1;
    }
    void* r = eh_valide(h) ? eh_record(h) : nullptr;
    if (!r || rec_type(r, 'X') == 0) return kRefus;
    vg.WAU = r;
    return 1;
}

int separateurs(const Valeur& v)
{
    if (v.nil() || (v.texte() && !v.t()[0])) {
        std::strcpy(vg.WSP, "{!}");
        return 1;
    }
    if (!v.texte()) return kRefus;
    const char* t = v.t();
    if (std::strlen(t) != 3 || t[0] == t[1] || t[0] == t[2] || t[1] == t[2]) return kRefus;
    std::memcpy(vg.WSP, t, 4);
    return 1;
}

int pose(int id, const Valeur& v)
{
    switch (id) {
    case V_3D: return octet(vg.V3D, v, 1);
    case V_AFF: return octet(vg.AFF, v, -1);
    case V_AFI: return octet(vg.AFI, v, -1);
    case V_AID: return octet(vg.AID, v, 0);
    case V_ALI: return reel(vg.ALI, v);
    case V_CDG:
    case V_CSS: {
        int16_t& c = id == V_CDG ? vg.CDG : vg.CSS;
        const int r = court(c, v, false, 1);
        if (r == 1 && c != -1) c = 1;
        return r;
    }
    case V_CEX: return drapeau(vg.CEX, v);
    case V_COL: return court(vg.COL, v, true, 0, false);
    case V_CPL: return drapeau(vg.CPL, v);
    case V_CTR: return octet(vg.CTR, v, 0);
    case V_DIR:
        if (!v.texte()) return kRefus;
        texteCopie(vg.DIR, sizeof vg.DIR, v.t(), false);
        STR::Minuscules(vg.DIR);
        return 1;
    case V_ECF: return octet(vg.ECF, v, 0);
    case V_FLM: return reel(vg.FLM, v);
    case V_HCH: return drapeau(vg.HCH, v);
    case V_HFC: return court(vg.HFC, v, false, 0);
    case V_HNC: return octet(vg.HNC, v, 0);
    case V_ITG: return octet(vg.ITG, v, 0);
    case V_JSL: return jeuSelection(v);
    case V_LIM: return drapeau(vg.LIM, v);
    case V_MRQ: return octet(vg.MRQ, v, 1);
    case V_NBC: return court(vg.NBC, v, true, 0);
    case V_NBR: {
        const int r = court(vg.NBR, v, true, 0);
        if (r == 1 && vg.NBR < 1) vg.NBR = 32767;
        return r;
    }
    case V_PLN:
        if (!v.texte()) return kRefus;
        texteCopie(vg.PLN, sizeof vg.PLN, v.t(), true);
        return 1;
    case V_SBR: {
        int16_t s = 0;
        if (court(s, v, true, 0, false) != 1) return kRefus;
        if (sd_cible_courante()) sd_cible(nullptr, s);
        return 1;
    }
    case V_STY:
    case V_TLI:
        if (!v.texte()) return kRefus;
        texteCopie(id == V_STY ? vg.STY : vg.TLI, sizeof vg.STY, v.t(), true);
        return 1;
    case V_TC3: return masque(vg.TC3, v);
    case V_TC4: return masque(vg.TC4, v);
    case V_TEF: return octet(vg.TEF, v, 1);
    case V_TOL: {
        double t = vg.TOL;
        if (reel(t, v) != 1) return kRefus;
        vb_distance_fixe(t);
        return 1;
    }
    case V_TPC:
        if (v.texte()) vg.TPC = static_cast<int32_t>(fundal::atofC(v.t()));
        else if (v.entier()) vg.TPC = v.i();
        else if (v.reel()) vg.TPC = static_cast<int32_t>(v.r());
        else if (v.stockage()) vg.TPC = v.brut<int32_t>();
        else return kRefus;
        return 1;
    case V_TRA: return trace(v);
    case V_VCO: return octet(vg.VCO, v, 0);
    case V_VSL: return octet(vg.VSL, v, 0);
    case V_WAU: return tableWau(v);
    case V_WSP: return separateurs(v);
    case V_XDS:
        // An empty text would make the separator the terminator.
        if (!v.texte() || !v.t()[0]) return kRefus;
        vg.XDS = v.t()[0];
        return 1;
    case V_XDT:
        if (v.nil()) vg.XDT = 0;
        else if (!v.texte() && !v.entier() && !v.stockage()) return kRefus;
        return 1;
    case V_ZON: {
        if (!v.texte()) return kRefus;
        const char* t = v.t()[0] == '*' ? vfVar.ZoneCourante : v.t();
        char zone[sizeof vfVar.ZoneCourante + 1];
        if (t == vfVar.ZoneCourante) {
            std::memcpy(zone, vfVar.ZoneCourante, sizeof vfVar.ZoneCourante);
            zone[sizeof vfVar.ZoneCourante] = 0;
            t = zone;
        }
        texteCopie(vg.ZON, sizeof vg.ZON, t, true);
        return 1;
    }
    default: return 0;
    }
}

// --- The listing.

const char* actif(int v) { return v ? "actif" : "inactif"; }

void ligneJsl()
{
    _print("\nJSL| jeu de sélection courant.............. ");
    if (vg.JSL[0] == 0 && vg.JSL[1] == 0) {
        _print("aucun");
        return;
    }
    int32_t n = 0;
    if (cad::ssLength(vg.JSL, n) == cad::RTNORM) {
        _print("<Selection set: %lld> ", static_cast<long long>(vg.JSL[0]));
        if (n == 0) _print("[vide] ");
        else _print("[%d] ", n);
        return;
    }
    _print("*** INVALIDE ET ANNULE ***");
    beep_erreur();
    vg.JSL[0] = vg.JSL[1] = 0;
}

void ligneTc(const char* tete, uint16_t m)
{
    _print("%s", tete);
    if (m == 0xFFFF) _print("tous");
    else if (m == 0) _print("aucun");
    else {
        char t[40];
        _print("%s", masque_vers_texte(t, m, 0));
    }
}

void texteOu(const char* t, const char* sinon) { _print("%s", t && *t ? t : sinon); }

// The lines of the listing, in their order; org and nom only when they
// apply (false: nothing printed).
struct Ligne {
    const char* nom;
    void (*imprime)();
};

const Ligne kLignes[] = {
    {"3D", [] { _print("\n3D | mode 3D vectoriel..................... %s", vg.V3D ? "actif" : "inactif"); }},
    {"AFF", [] { _print("\nAFF| dessin et affichages divers........... %s", actif(vg.AFF)); }},
    {"AFI", [] { _print("\nAFI| arêtes résultant de l'éclatement...... %s", vg.AFI == 1 ? "invisibles" : "visibles"); }},
    {"AID", [] {
         const char* t = vg.AID == 0 ? "inactive" : vg.AID == 1 ? "message standard restreint"
                                                   : vg.AID == 2 ? "case d'alerte" : "texte complet";
         _print("\nAID| aide (mauvais paramètre de fonction).. %s", t);
     }},
    {"ALI", [] { _print("\nALI| Angle maxi pour lissage libre ......... %f Grades\n", vg.ALI); }},
    {"CDG", [] { _print("\nCDG| contour tourne à...................... %s", vg.CDG == 1 ? "droite" : "gauche"); }},
    {"CEX", [] {
         _print("\nCEX| tolérance de recherche de contour..... ");
         if (vg.CEX) _print("%f m, puis %f m", 0.0001, vg.TOL);
         else _print("%f m", 0.0001);
     }},
    {"COL", [] {
         _print("\nCOL| couleur courante...................... %d ", vg.COL);
         if (const char* n = couleur_nom(vg.COL)) _print("(%s)", n);
     }},
    {"CPL", [] { _print("\nCPL| recherche de contour.................. %s", vg.CPL == 1 ? "des deux côtés" : "du côté spécifié"); }},
    {"CSS", [] { _print("\nCSS| contour tourne dans le sens........... %s", vg.CSS == 1 ? "topo" : "trigo"); }},
    {"CTR", [] { _print("\nCTR| compression de couche permanente...... %s", vg.CTR ? "active" : "inactive"); }},
    {"DIR", [] { _print("\nDIR| options du DIR........................ "); texteOu(vg.DIR, "sans"); }},
    {"ECF", [] {
         _print("\nECF| mode d'éclatement des faces........... ");
         if (vg.ECF == 0) {
             _print("inactif");
             return;
         }
         if (vg.ECF & 2) _print("3 côtés");
         if (vg.ECF & 4) _print(" (+ màj AutoCAD)");
         if ((vg.ECF & 3) == 3) _print(", ");
         if (vg.ECF & 1) _print("lignes");
     }},
    {"FLM", [] { _print("\nFLM| flèche maximale....................... %f m", vg.FLM); }},
    {"HFC", [] {
         _print("\nHFC| hachurage des faces................... ");
         const int n = std::abs(vg.HFC);
         if (n < 2) _print("inactif");
         else _print("actif (%d face(s) incluse(s))", n - 1);
     }},
    {"HNC", [] { _print("\nHNC| dessin du contour des faces........... %s", vg.HNC == 0 ? "actif" : "inactif"); }},
    {"ITG", [] {
         _print("\nITG| intégration des vecteurs.............. ");
         if (vg.ITG & 1) _print("active (%d)", vg.ITG);
         else _print("inactive");
         if (vg.ITG & 2) _print(", arcs -> lignes");
     }},
    {"JSL", ligneJsl},
    {"LIM", [] { _print("\nLIM| limites écran pour le dessin.......... %s", vg.LIM ? "actives" : "inactives"); }},
    {"MRQ", [] {
         const char* t = vg.MRQ == 1 ? "actif (segments liaison exclus)"
                         : vg.MRQ == 2 ? "actif (segments liaison inclus)" : "inactif";
         _print("\nMRQ| marquage droite gauche dans vcontour.. %s", t);
     }},
    {"NBC", [] {
         _print("\nNBC| nombre de vecteurs par contour........ ");
         if (vg.NBC < 0) _print("indéfini");
         else _print("%d", vg.NBC);
     }},
    {"NBR", [] {
         _print("\nNBR| nombre de recherches de contour/point. ");
         if (vg.NBR == 32767) _print("illimité");
         else _print("%d", vg.NBR);
     }},
    {"PLN", [] { _print("\nPLN| plan courant.......................... "); texteOu(vg.PLN, "aucun"); }},
    {"SBR", [] { _print("\nSBR| dessin des entités en trait........... %s", dvar_sbr() ? "pointillé" : "plein"); }},
    {"STY", [] { _print("\nSTY| style de texte courant................ "); texteOu(vg.STY, "aucun"); }},
    {"TC3", [] { ligneTc("\nTC3| tefs forts intégrés................... ", vg.TC3); }},
    {"TC4", [] { ligneTc("\nTC4| tefs faibles intégrés................. ", vg.TC4); }},
    {"TEF", [] { _print("\nTEF| dessin des entités suivant tef........ %s", actif(vg.TEF)); }},
    {"TLI", [] { _print("\nTLI| type de ligne courant................. "); texteOu(vg.TLI, "aucun"); }},
    {"TOL", [] { _print("\nTOL| tolérance............................. %f m", vg.TOL); }},
    {"TPC", [] { _print("\nTPC| taille de la pile de contours......... %d", vg.TPC); }},
    {"VCO", [] { _print("\nVCO| stockage des arcs avec à négatif...... %s", vg.VCO ? "tels quels" : "inversés"); }},
    {"VSL", [] {
         const char* t = vg.VSL > 0 ? "vecteurs sélectionnés" : vg.VSL < 0 ? "vecteurs non sélectionnés" : "tous vecteurs";
         _print("\nVSL| traitements sur....................... %s", t);
     }},
    {"WAU", [] {
         const char* n = vg.WAU ? wau_jeu_nom(vg.WAU) : nullptr;
         _print("\nWAU| table WAU courante.................... %s", n ? n : "aucune");
     }},
    {"WSP", [] { _print("\nWSP| séparateurs de WAU.................... %s ", vg.WSP); }},
    {"XDS", [] { _print("\nXDS| séparateur de XDATA................... %c ", vg.XDS); }},
    {"XDT", [] { _print("\nXDT| manipulation des XDATA (codes 1000)... %s", vg.XDT ? "autorisée" : "interdite"); }},
    {"ZON", [] { _print("\nZON| zone active........................... "); texteOu(vg.ZON, "aucune"); }},
    {"TRA", [] { _print("\nTRA| trace des fonctions ADS............... %s", vg.TRA ? "active" : "inactive"); }},
    {"TRB", [] { _print("\nTRB| trace des fonctions B2C............... "); }},
    {"org", [] {
         Projet* p = etat_base.courant;
         if (!p) return;
         CPoint3d o;
         std::memcpy(&o, &p->origine, sizeof o);
         _print("\norg| origine Projet Courant  (%g m, %g m, %g m)", o.x, o.y, o.z);
     }},
    {"ech", [] { _print("\nech| échelle de la base.................... %g", ECH); }},
    {"ecp", [] { _print("\necp| écart de confusion des vecteurs....... %g m", 0.0001); }},
    {"nvc", [] {
         _print("\nnvc| nombre de couches dans la base........ ");
         if (etat_base.couches == 0) _print("la base est vide...");
         else _print("%ld", etat_base.couches);
     }},
    {"cht", [] { _print("\ncht| chantier courant...................... %s", chtdef.m_NomCht.c_str()); }},
    {"nom", [] {
         if (const char* n = std::getenv("NOM")) _print("\nnom| nom du poste de travail............... %s", n);
     }},
    {"b2c", [] {
         const char* t = b2c_nom_courant ? "actif" : b2c_session.pid_basic ? "inactif, chargé" : "inactif";
         _print("\nb2c| état du basic......................... %s", t);
     }},
};

bool commencePar(const char* nom, const char* prefixe)
{
    const size_t n = std::min(std::strlen(nom), std::strlen(prefixe));
    for (size_t i = 0; i < n; ++i)
        if (STR::Chr_majuscule[static_cast<unsigned char>(nom[i])] !=
            STR::Chr_majuscule[static_cast<unsigned char>(prefixe[i])])
            return false;
    return true;
}

// The lines of the prefix (all with the headers for an empty one).
void liste(const char* prefixe)
{
    _print("\n");
    const bool tout = !*prefixe;
    if (tout) _print("\n*************************** Variables générales ADS ***************************");
    for (const Ligne& l : kLignes) {
        if (tout) {
            if (std::strcmp(l.nom, "TRA") == 0)
                _print("\n================================ Développement ================================");
            if (std::strcmp(l.nom, "org") == 0)
                _print("\n======================== Informations  (lecture seule) ========================");
        } else if (!commencePar(l.nom, prefixe)) {
            continue;
        }
        l.imprime();
    }
    if (tout) _print("\n===============================================================================");
}

// --- Reading.

enum Famille : unsigned { F_GEN = 1, F_DESSIN = 2, F_LECTURE = 4 };

struct Lisible {
    const char* nom;
    unsigned familles;
};

// Every name varread_traite knows, in byte order.
const Lisible kLisibles[] = {
    {"3D", F_GEN},  {"ABP", F_DESSIN}, {"AFF", F_GEN | F_DESSIN}, {"AFI", F_GEN}, {"AID", F_GEN},
    {"ALI", F_GEN}, {"BID", F_DESSIN}, {"BIF", F_DESSIN}, {"CDD", F_DESSIN}, {"CDG", F_GEN},
    {"CEX", F_GEN}, {"CHT", F_LECTURE | F_GEN}, {"COL", F_GEN | F_DESSIN}, {"CPL", F_GEN},
    {"CSS", F_GEN}, {"CTR", F_GEN}, {"DIR", F_GEN}, {"DXF", F_DESSIN}, {"ECF", F_GEN},
    {"ECH", F_LECTURE | F_GEN}, {"ECP", F_LECTURE | F_GEN}, {"EPS", F_DESSIN}, {"FLM", F_GEN},
    {"HC+", F_DESSIN}, {"HCC", F_DESSIN}, {"HCH", F_DESSIN}, {"HCL", F_DESSIN}, {"HCP", F_DESSIN},
    {"HDS", F_DESSIN}, {"HEC", F_DESSIN}, {"HFC", F_GEN}, {"HI+", F_DESSIN}, {"HIN", F_DESSIN},
    {"HMO", F_DESSIN}, {"HNC", F_GEN}, {"ITG", F_GEN}, {"JSL", F_GEN}, {"LIM", F_GEN | F_DESSIN},
    {"LPP", F_DESSIN}, {"MRQ", F_GEN}, {"NBC", F_GEN}, {"NBR", F_GEN}, {"NOM", F_LECTURE | F_GEN},
    {"NVC", F_LECTURE | F_GEN}, {"ORG", F_LECTURE | F_GEN}, {"PIX", F_DESSIN}, {"PLN", F_GEN},
    {"SBR", F_GEN | F_DESSIN}, {"SGA", F_DESSIN}, {"STY", F_GEN}, {"TC3", F_GEN}, {"TC4", F_GEN},
    {"TEF", F_GEN | F_DESSIN}, {"TLI", F_GEN}, {"TOL", F_GEN}, {"TPC", F_GEN}, {"VCO", F_GEN},
    {"VSL", F_GEN}, {"WAU", F_GEN}, {"WSP", F_GEN}, {"XDS", F_GEN}, {"XDT", F_GEN}, {"ZON", F_GEN},
};

int ecritCourt(void* b, int v)
{
    const auto s = static_cast<int16_t>(v);
    std::memcpy(b, &s, 2);
    return cad::RTSHORT;
}

int ecritLong(void* b, int32_t v)
{
    std::memcpy(b, &v, 4);
    return cad::RTLONG;
}

int ecritReel(void* b, double v)
{
    std::memcpy(b, &v, 8);
    return cad::RTREAL;
}

int ecritTexte(void* b, const char* t)
{
    std::snprintf(static_cast<char*>(b), 1000, "%s", t ? t : "");
    return cad::RTSTR;
}

int ecritPoint(void* b, double x, double y, double z, int type)
{
    const double p[3] = {x, y, z};
    std::memcpy(b, p, sizeof p);
    return type;
}

// The value of one name; -5001 when it has none.
int lit(const char* nom, void* b)
{
    auto est = [nom](const char* n) { return std::strcmp(nom, n) == 0; };
    const VariablesDessin& d = variables_dessin;
    if (est("3D")) return ecritCourt(b, vg.V3D);
    if (est("ABP")) return ecritCourt(b, d.ABP);
    if (est("AFF")) return ecritCourt(b, vg.AFF);
    if (est("AFI")) return ecritCourt(b, vg.AFI);
    if (est("AID")) return ecritCourt(b, vg.AID);
    if (est("ALI")) return ecritReel(b, vg.ALI);
    if (est("BID")) return ecritLong(b, d.BID);
    if (est("BIF")) return ecritLong(b, d.BIF);
    if (est("CDD")) return ecritPoint(b, d.CDD[0], d.CDD[1], d.CDD[2], cad::RT3DPOINT);
    if (est("CDG")) return ecritCourt(b, vg.CDG);
    if (est("CEX")) return ecritCourt(b, vg.CEX);
    if (est("CHT")) return ecritTexte(b, chtdef.m_NomCht.c_str());
    if (est("COL")) return ecritCourt(b, vg.COL);
    if (est("CPL")) return ecritCourt(b, vg.CPL);
    if (est("CSS")) return ecritCourt(b, vg.CSS);
    if (est("CTR")) return ecritCourt(b, vg.CTR);
    if (est("DIR")) return ecritTexte(b, vg.DIR);
    if (est("DXF")) return ecritPoint(b, d.DXF[0], d.DXF[1], 0, cad::RTPOINT);
    if (est("ECF")) return ecritCourt(b, vg.ECF);
    if (est("ECH")) return ecritReel(b, ECH);
    if (est("ECP")) return ecritReel(b, 0.0001);
    if (est("EPS")) return ecritCourt(b, d.EPS);
    if (est("FLM")) return ecritReel(b, vg.FLM);
    if (est("HC+")) return ecritCourt(b, d.HC_plus);
    if (est("HCC")) return ecritCourt(b, d.HCC);
    if (est("HCH")) return ecritCourt(b, vg.HCH);
    if (est("HCL")) return ecritLong(b, d.HCL);
    if (est("HCP")) return ecritCourt(b, d.HCP);
    if (est("HDS")) return ecritCourt(b, d.HDS);
    if (est("HEC")) return ecritReel(b, d.HEC_metres ? -d.HEC : d.HEC);
    if (est("HFC")) return ecritCourt(b, vg.HFC);
    if (est("HI+")) return ecritReel(b, dvar_hi_plus_grades());
    if (est("HIN")) return ecritReel(b, dvar_hin_grades());
    if (est("HMO")) return ecritLong(b, d.HMO);
    if (est("HNC")) return ecritCourt(b, vg.HNC);
    if (est("ITG")) return ecritCourt(b, vg.ITG);
    if (est("JSL")) {
        if (vg.JSL[0] == 0 && vg.JSL[1] == 0) return -5001;
        std::memcpy(b, vg.JSL, sizeof vg.JSL);
        return cad::RTPICKS;
    }
    if (est("LIM")) return ecritCourt(b, vg.LIM);
    if (est("LPP")) return ecritCourt(b, d.LPP);
    if (est("MRQ")) return ecritCourt(b, vg.MRQ);
    if (est("NBC")) return ecritCourt(b, vg.NBC);
    if (est("NBR")) return ecritCourt(b, vg.NBR);
    if (est("NOM")) return ecritTexte(b, std::getenv("NOM"));
    if (est("NVC")) return ecritCourt(b, static_cast<int>(etat_base.couches));
    if (est("ORG")) {
        const Projet* p = etat_base.courant;
        if (p && p->mode_origine == 1) {
            CPoint3d o;
            std::memcpy(&o, &p->origine, sizeof o);
            return ecritPoint(b, o.x, o.y, o.z, cad::RT3DPOINT);
        }
        return ecritTexte(b, p && p->mode_origine == 3 ? "Selon SCU" : "non initialisé");
    }
    if (est("PIX")) return ecritReel(b, taille_pixel());
    if (est("PLN")) return ecritTexte(b, vg.PLN);
    if (est("SBR")) return ecritCourt(b, dvar_sbr());
    if (est("SGA")) return ecritReel(b, d.SGA);
    if (est("STY")) return ecritTexte(b, vg.STY);
    if (est("TC3") || est("TC4")) {
        char t[40];
        return ecritTexte(b, masque_vers_texte(t, est("TC3") ? vg.TC3 : vg.TC4, 0));
    }
    if (est("TEF")) return ecritCourt(b, vg.TEF);
    if (est("TLI")) return ecritTexte(b, vg.TLI);
    if (est("TOL")) return ecritReel(b, vg.TOL);
    if (est("TPC")) return ecritReel(b, vg.TPC);
    if (est("VCO")) return ecritCourt(b, vg.VCO);
    if (est("VSL")) return ecritCourt(b, vg.VSL);
    if (est("WAU")) {
        const char* n = vg.WAU ? wau_jeu_nom(vg.WAU) : nullptr;
        return n ? ecritTexte(b, n) : -5001;
    }
    if (est("WSP")) return ecritTexte(b, vg.WSP);
    if (est("XDS")) {
        const char t[2] = {vg.XDS, 0};
        return ecritTexte(b, t);
    }
    if (est("XDT")) return ecritCourt(b, vg.XDT);
    if (est("ZON")) return ecritTexte(b, vg.ZON);
    return -5001;
}

}  // namespace

int32_t ValeurTypee::i() const
{
    if (genre == 5005) return p ? std::atoi(static_cast<const char*>(p)) : 0;
    if (!p) return 0;
    if (genre == 5010) return brut<int32_t>();
    return brut<int16_t>();
}

double ValeurTypee::r() const
{
    if (genre == 5005) return p ? fundal::atofC(static_cast<const char*>(p)) : 0;
    if (entier()) return i();
    return p ? brut<double>() : 0;
}

const char* couleur_nom(int couleur)
{
    return couleur >= -1 && couleur <= 15 ? kCouleurs[couleur + 1] : nullptr;
}

int var_nom(char* n, size_t taille, const char* nom)
{
    std::snprintf(n, taille, "%s", nom ? nom : "");
    for (char* c = n; *c; ++c)
        if (*c == '?') *c = '*';
    STR::Majuscules(n);
    if (!std::strchr(n, '*')) return 0;
    char* fin = n;
    for (const char* c = n; *c; ++c)
        if (*c != '*') *fin++ = *c;
    *fin = 0;
    return 1;
}

int varmod_traite(const char* nom, int genre, const void* valeur)
{
    if (!nom) return 0;
    char n[100];
    if (var_nom(n, sizeof n, nom)) {
        liste(n);
        return 1;
    }
    for (int i = 0; i < V_NOMBRE; ++i) {
        const int c = std::strncmp(n, kNoms[i], std::strlen(kNoms[i]));
        if (c < 0) return 0;
        if (c > 0) continue;
        const Valeur v{genre, valeur};
        if (genre != cad::RTNIL && genre != -1 && !valeur) return kRefus;
        return pose(i, v);
    }
    return 0;
}

int varread_traite(const char* nom, void* valeur, liste_codee** liste, unsigned masque)
{
    if (!nom || !valeur) return -5001;
    char n[16];
    std::snprintf(n, sizeof n, "%s", nom);
    STR::Majuscules(n);
    const bool tous = std::strcmp(n, "*") == 0;
    if (tous && !liste) return -5001;
    for (const Lisible& l : kLisibles) {
        if (!(l.familles & masque)) continue;
        if (!tous && std::strcmp(n, l.nom) != 0) continue;
        const int type = lit(l.nom, valeur);
        if (!tous) return type;
        if (type != -5001) *liste = liste_paire(*liste, cad::RTSTR, l.nom, type, valeur);
    }
    return -5001;
}

// --- Save slots.

namespace {

struct Sauvegarde {
    bool utilise = false;
    VariablesGenerales g;
    VariablesDessin d;
};
Sauvegarde sauvegardes[3];

}  // namespace

int var_sauve(int slot)
{
    if (slot < 0 || slot > 2) return 0;
    Sauvegarde& s = sauvegardes[slot];
    if (s.utilise) _print("\nEcrasement sauvegarde précédente...  ");
    s.g = vg;
    s.d = variables_dessin;
    s.utilise = true;
    return 1;
}

int var_restaure(int slot)
{
    if (slot < 0 || slot > 2) return 0;
    Sauvegarde& s = sauvegardes[slot];
    if (!s.utilise) {
        if (slot != 1) {
            _print("\nPas de sauvegarde précédente...  ");
            beep_erreur();
        }
        return 0;
    }
    // COL, DIR, TRA and ZON are not part of a save, nor the open mode.
    VariablesGenerales g = s.g;
    g.COL = vg.COL;
    std::memcpy(g.DIR, vg.DIR, sizeof g.DIR);
    g.TRA = vg.TRA;
    g.TRA_entier = vg.TRA_entier;
    std::memcpy(g.ZON, vg.ZON, sizeof g.ZON);
    g.mode_ouverture = vg.mode_ouverture;
    vg = g;
    vb_distance_fixe(vg.TOL);
    variables_dessin = s.d;
    s.utilise = false;
    return 1;
}
