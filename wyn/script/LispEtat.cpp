/*
 * Gives LISP programs the state of the session: plug-in variables, zones, project names, symbol
 * tables, current properties, saving, simulated typing and a selection by traceability. Arguments
 * are pulled one at a time, and the type RTNIL tells that none is left, which ends the loops and
 * selects the defaults. Much of what is read or changed lives in globals, such as gestionZone,
 * dialcarto_ecran, chtdef and variables_generales, so one call can change what a later one
 * answers. S_WAIT works beyond its own return: it leaves a message filter running that finishes
 * the job later.
 */
#include "wyn/script/LispEtat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/keystate.h"
#include "platform/sys/window.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/drafting/Vues.h"
#include "wyn/drafting/Zones.h"
#include "wyn/host/AcadConfig.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/GestionZone.h"

// S_KEYBEVENT adds one for each escape character it sends.
int lisp_compteur_echap = 0;

namespace {

std::string majuscules(std::string s)
{
    // The cast to unsigned char keeps bytes above 127, such as accented letters, from arriving as
    // negative numbers.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

int ret_texte(const std::string& s) { return cad::retStr(sys::toUtf16(s)); }

bool arg_texte(std::string& s)
{
    // The argument is consumed even when it is no text, unlike with arg_prend; s is then left as
    // it was.
    arg_valeur a = arg_lu();
    if (!a.texte()) return false;
    s = a.t();
    return true;
}

// An optional short (the default when absent); false for another type.
bool arg_court_opt(int& v, int defaut)
{
    // An argument of another type is consumed too, and v keeps its value.
    arg_valeur a = arg_lu();
    if (a.type == cad::RTNIL) {
        v = defaut;
        return true;
    }
    if (!a.court()) return false;
    v = a.s();
    return true;
}

GestionZone* zones(bool maj)
{
    // The zone manager is made for the current document when there is none yet. It may still be
    // null, so callers test it. Pass true to have its state brought up to date before reading it.
    GestionZone* g = gestionZone;
    if (!g) g = gestion_zone_cree(cad::curDocument());
    if (g && maj) g->MajEtat(1);
    return g;
}

int mode_zones(const GestionZone* g)
{
    // Character i of the option string becomes bit i: "101" gives 1 + 4 = 5. The limit of 31
    // characters keeps the shift inside a positive int.
    int m = 0;
    for (size_t i = 0; i < g->m_Options.size() && i < 31; ++i)
        if (g->m_Options[i] == '1') m |= 1 << i;
    return m;
}

// The entry of a symbol table by name; the WAU test of the loaded carto
// set for the kinds that have one (0: none).
int symbole(int (*trouve)(const char*, cad::ObjectId*, int, cad::Database*), int kind)
{
    std::string nom;
    int cree = 1;
    if (!arg_texte(nom) || !arg_court_opt(cree, 1)) return lisp_erreur_arg();
    // With a loaded set that has a table for this kind, a name absent from the table is refused
    // before the drawing is consulted. Without a set, or with kind 0, the drawing's own table
    // decides alone.
    if (kind && dialcarto_ecran && dialcarto_ecran->jeu) {
        if (CTbl* t = wau_table(dialcarto_ecran->jeu, kind)) {
            // From here on the name is in capitals, and that is also the form LISP gets back.
            nom = majuscules(nom);
            if (!t->FindCWauElement(nom.c_str(), 0)) return cad::retNil();
        }
    }
    cad::ObjectId id;
    if (trouve(nom.c_str(), &id, cree, nullptr) != 0) return cad::retNil();
    return ret_texte(nom);
}

// These four give the lookups one exact signature, so that symbole can take any of them as a
// function pointer.
int ltype(const char* n, cad::ObjectId* id, int c, cad::Database* db) { return tbl_ltype_id(n, id, c, db); }
int style(const char* n, cad::ObjectId* id, int c, cad::Database* db) { return tbl_style_id(n, id, c, db); }
int bloc(const char* n, cad::ObjectId* id, int c, cad::Database* db) { return tbl_block_id(n, id, c, db); }
int calque(const char* n, cad::ObjectId* id, int c, cad::Database* db) { return tbl_layer_id(n, id, c, db); }

std::string parties(const std::string& chemin, const std::string& lettres)
{
    // A null answer is turned into an empty string, as a std::string must not be built from null.
    const char* p = DOS::GetPName(chemin.c_str(), lettres.c_str());
    return p ? p : "";
}

// --- The wait before the running object snaps come back.
std::uint32_t g_debut_attente = 0;

std::uint32_t tick()
{
    // Milliseconds cut to 32 bits wrap after about 49.7 days. The unsigned subtraction in
    // filtre_attente still gives the right elapsed time across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool filtre_attente(sys::Msg*)
{
    // Called as messages arrive, so the end of the wait is noticed at the first message after it.
    // With a start of 1000, a message at 1500 does nothing and one at 1501 goes on.
    if (g_debut_attente == 0 || tick() - g_debut_attente < 501) return false;
    int osmode = 0;
    // Bit 16384 of OSMODE suspends the running object snaps while keeping their choice; clearing
    // it turns 16421 back into 37.
    if (cad::getVarInt(u"OSMODE", osmode) && osmode > 16000) cad::setVarInt(u"OSMODE", osmode & ~16384);
    cad::removeFilterWinMsg(filtre_attente);
    // Zero means that no wait is running. It must go with the removal of the filter, since S_WAIT
    // registers the filter again only when it finds 0.
    g_debut_attente = 0;
    return false;
}

}  // namespace

int S_VARMOD()
{
    int somme = 0;
    arg_valeur a = arg_lu();
    // A call without arguments is passed on as the question "?".
    if (a.type == cad::RTNIL) {
        varmod_traite("?", cad::RTSTR, nullptr);
        return cad::retInt(0);
    }
    for (; a.type != cad::RTNIL; a = arg_lu()) {
        if (!a.texte()) return lisp_erreur_arg();
        const std::string nom = a.t();
        arg_valeur v;
        // Names and values come in pairs, but a name containing '?' is a question and takes no
        // value; reading one would swallow the next name.
        if (nom.find('?') == std::string::npos) {
            v = arg_lu();
            if (v.type == cad::RTNIL) return lisp_erreur_arg();
        }
        const int r = varmod_traite(nom.c_str(), v.type, v.v);
        // Only -2 stops the call, and the pairs handled before it are not undone. -1 and 0 print a
        // line and go on, and positive answers add up: 1, 0, 1 returns 2.
        if (r == -2) return lisp_erreur_arg();
        if (r == -1) _print(" (VARMOD \"%s\") invalide... ", nom.c_str());
        else if (r == 0) _print(" (VARMOD \"%s\") inconnu... ", nom.c_str());
        else somme += r;
    }
    return cad::retInt(somme);
}

int S_VARSAUV()
{
    var_sauve(1);
    return cad::retVoid();
}

int S_VARREST() { return var_restaure(1) ? cad::retT() : cad::retNil(); }

int S_VARREAD()
{
    unsigned masque = 255;
    std::string nom = "*";
    arg_valeur a = arg_lu();
    if (a.court()) masque = static_cast<unsigned>(a.s());
    else if (a.reel()) masque = static_cast<unsigned>(a.r());
    else if (a.texte()) arg_rends();
    else if (a.type != cad::RTNIL) return lisp_erreur_arg();
    if (a.type != cad::RTNIL) {
        arg_valeur b = arg_lu();
        if (b.texte()) nom = b.t();
        else if (b.type != cad::RTNIL) return lisp_erreur_arg();
    }
    // One raw buffer takes a value of any type; the type that varread_traite returns says how to
    // read it.
    char valeur[1000] = {};
    if (nom == "*") {
        liste_codee* l = nullptr;
        varread_traite("*", valeur, &l, masque);
        // An empty list must be freed as well before nil is returned.
        if (!l || liste_compte(l) == 0) {
            if (l) liste_free(l);
            return cad::retNil();
        }
        ret_liste(liste_tete(l));
        liste_free(l);
        return 1;
    }
    // -5001 is the answer for which no value is returned.
    const int type = varread_traite(nom.c_str(), valeur, nullptr, masque);
    if (type == -5001) return cad::retNil();
    res_ajoute(type, type == cad::RTSTR ? static_cast<const void*>(valeur) : valeur);
    // One value, not a list.
    const cad::ResBuf* r = liste_tete(res_pendante);
    // The value is handed over before the pending list is released, because r points into that
    // list. The release keeps this value out of the next list result.
    if (r) cad::retVal(r);
    res_pendante_libere();
    return 1;
}

int S_GETSET()
{
    std::string t;
    if (!arg_texte(t)) return lisp_erreur_arg();
    // STR::Majuscules changes its text in place, so it gets a writable copy with its closing zero.
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    STR::Majuscules(b.data());
    return ret_texte(b.data());
}

int S_GETCARTO()
{
    std::string nom;
    // Three outcomes are kept apart: no text prints the usage, a missing carto object gives nil,
    // and an unknown name returns nothing.
    if (!arg_texte(nom)) {
        _print("\n(s_getcarto \"NOM_VAR\") avec NOM_VAR= ECHELLE,WAUNAME,LGNNAME,WAUUSER,LGNUSER");
        return cad::retVoid();
    }
    const dialcarto* d = dialcarto_ecran;
    if (!d) return cad::retNil();
    nom = majuscules(nom);
    if (nom == "ECHELLE") {
        double f = 0;
        dessin_echelle(f);
        return cad::retReal(f * 10000);
    }
    if (nom == "WAUNAME") return ret_texte(d->wau);
    if (nom == "LGNNAME") return ret_texte(d->lgn);
    if (nom == "WAUUSER") return ret_texte(d->wau_users);
    if (nom == "LGNUSER") return ret_texte(d->lgn_users);
    return cad::retVoid();
}

int S_GETPNAME()
{
    std::string nom, lettres;
    if (!arg_texte(nom) || !arg_texte(lettres)) {
        _print("\n(s_getpname \"NOMFICHIER\" \"U:R:N:E\") ");
        return cad::retVoid();
    }
    // The path is put in capitals before it is split; the letters are passed on as typed.
    const std::string r = parties(majuscules(nom), lettres);
    return r.empty() ? cad::retVoid() : ret_texte(r);
}

int S_GETVARZONE()
{
    std::string nom;
    if (!arg_texte(nom)) {
        aide_affiche("GETVARZONE", nullptr, 0);
        return cad::retVoid();
    }
    nom = majuscules(nom);
    // Read before the name is examined, because two of the names use it: MODZON as a bit mask and
    // LZCOUR as a filter.
    arg_valeur second = arg_lu();
    if (nom == "MODZON") {
        // Without a mask the answer is 1. With one, only the common bits come back: options "101"
        // are 5, so mask 4 gives 4 and mask 2 gives nil.
        if (!second.court()) return cad::retInt(1);
        GestionZone* g = zones(true);
        const int m = g ? mode_zones(g) & second.s() : 0;
        return m ? cad::retInt(m) : cad::retNil();
    }
    if (nom == "ZONEACT") {
        GestionZone* g = zones(true);
        return g ? ret_texte(g->m_ZoneCourante) : cad::retVoid();
    }
    if (nom == "TITRE" || nom == "DOROVEVOR") {
        GestionZone* g = zones(true);
        const std::string t = g ? zone_nom_separe(g->m_TitreDefaut, nom == "TITRE" ? 1 : 2) : std::string();
        // The two names have different tests for absence: TITRE needs a non-empty first part,
        // while DOROVEVOR needs a comma in the title and may then return an empty text.
        if (nom == "TITRE" ? t.empty() : (!g || g->m_TitreDefaut.find(',') == std::string::npos)) return cad::retVoid();
        return ret_texte(t);
    }
    // What follows the prefix is passed on as the part letters: "CHANT_N" asks parties for "N".
    // FICH_ works the same way on the file of the zone. Names shorter than two characters count as
    // absent.
    if (nom.rfind("CHANT_", 0) == 0) {
        const std::string c = chtdef.m_NomCht;
        if (c.size() < 2) return cad::retVoid();
        return ret_texte(parties(c, nom.substr(6)));
    }
    if (nom.rfind("FICH_", 0) == 0) {
        GestionZone* g = zones(true);
        std::string fichier, zone, drapeaux, titre, date;
        if (!g || !g->LitZone("", fichier, zone, drapeaux, titre, date) || fichier.size() < 2) return cad::retVoid();
        return ret_texte(parties(fichier, nom.substr(5)));
    }
    if (nom == "SERVICE") {
        const std::string s = chtdef.m_Service;
        return s.size() < 2 ? cad::retVoid() : ret_texte(s);
    }
    if (nom == "LZCOUR") {
        GestionZone* g = zones(false);
        if (!g) return cad::retVoid();
        // The state is not refreshed here; the table is read anew instead, so that m_Zones is
        // current before the walk.
        g->LitTable();
        const std::string filtre = second.texte() ? second.t() : "*";
        int n = 0;
        for (const std::string& e : g->m_Zones) {
            std::string fichier, zone, drapeaux, titre, date;
            if (!g->LitZone(e, fichier, zone, drapeaux, titre, date)) continue;
            // The filter is a set of letters compared with the third character of the zone's
            // flags: "AB" keeps flags "xyB" and drops "xyC", as well as flags shorter than three
            // characters.
            if (filtre != "*" && (drapeaux.size() < 3 || filtre.find(drapeaux[2]) == std::string::npos)) continue;
            res_ajoute(cad::RTSTR, zone.c_str());
            ++n;
        }
        if (n == 0) return cad::retVoid();
        return ret_pendante();
    }
    return cad::retVoid();
}

int S_CURPROP()
{
    std::string nom, lt = "BYLAYER";
    // 256 is AutoCAD's colour number for BYLAYER, the counterpart of the default linetype.
    int couleur = 256;
    arg_valeur a = arg_lu();
    if (!a.texte()) {
        aide_affiche("CURPROP", nullptr, 0);
        return cad::retVoid();
    }
    nom = a.t();
    arg_valeur b = arg_lu();
    if (b.texte()) lt = b.t();
    else if (b.type != cad::RTNIL) return lisp_erreur_arg();
    // The colour can only follow a linetype, so it is looked for only when one was given.
    if (b.type != cad::RTNIL && !arg_court_opt(couleur, 256)) return lisp_erreur_arg();
    GestionZone* g = zones(true);
    // The layer is placed in the current zone: "MUR" in zone "Z1" becomes "Z1$MUR". A name that
    // starts with '$' is taken as it is.
    if (g && !g->m_ZoneCourante.empty() && !nom.empty() && nom[0] != '$') nom = g->m_ZoneCourante + "$" + nom;
    cad::ObjectId id;
    // CLAYER accepts only a layer that exists, so the table lookup comes first, and likewise for
    // CELTYPE. The three settings are independent: a layer that fails does not hold back the
    // linetype or the colour.
    if (tbl_layer_id(nom.c_str(), &id, 1) == 0) cad::setVarString(u"CLAYER", sys::toUtf16(nom));
    if (tbl_ltype_id(lt.c_str(), &id, 1) == 0) cad::setVarString(u"CELTYPE", sys::toUtf16(lt));
    cad::setVarInt(u"CECOLOR", couleur);
    return cad::retVoid();
}

int S_LAYERCOLOR()
{
    arg_valeur c = arg_lu();
    std::string nom;
    if (!c.court() || !arg_texte(nom)) return lisp_erreur_arg();
    cad::ObjectId id;
    if (tbl_layer_id(nom.c_str(), &id, 1) == 0) {
        // The pointer closes the layer at the end of the block. It is null when the layer cannot
        // be opened for writing, and the colour is then left alone.
        cad::ObjectPtr<cad::LayerTableRecord> l(id, cad::OpenMode::Write);
        if (l) l->setColorIndex(c.s());
    }
    return cad::retVoid();
}

// The number is the kind of the WAU table to test against; layers pass 0 and go straight to the
// drawing's table.
int S_NOMLAYER() { return symbole(calque, 0); }
int S_LINETYPE() { return symbole(ltype, 6); }
int S_NOMSTYLE() { return symbole(style, 7); }
int S_NOMBLOCK() { return symbole(bloc, 2); }

int S_SAVEAS()
{
    std::u16string prefixe, dwg;
    cad::getVarString(u"DWGPREFIX", prefixe);
    cad::getVarString(u"DWGNAME", dwg);
    // The drawing's present full path, kept for the comparison that chooses the way of saving.
    const std::string propre = sys::fromUtf16(prefixe + dwg);
    std::string source;
    // The name is taken from the argument, else from the project in chtdef, else from the drawing
    // itself. An empty text counts as no argument.
    arg_valeur a = arg_lu();
    if (a.texte() && *a.t()) source = a.t();
    else if (std::string(chtdef.m_NomCht).size() > 0) source = chtdef.m_NomCht;
    else source = propre;
    char nom[260] = {};
    DOS::Controle_chemin(source.c_str(), nullptr, nullptr, nom, nullptr, 0);
    std::string resultat;
    if (*nom) {
        // The working folder the plug-in read at its start.
        const std::string travail = dossier_travail ? dossier_travail : "";
        // Only the name is kept from the source; the folder is the working folder, with a
        // backslash added if it lacks one.
        std::string cible = travail;
        if (!cible.empty() && cible.back() != '\\') cible += '\\';
        std::string fichier = nom;
        // Cut at the last dot only: "PLAN.V2.DWG" is saved as "PLAN.V2.dwg".
        if (const size_t p = fichier.rfind('.'); p != std::string::npos) fichier.resize(p);
        cible += fichier + ".dwg";
        cad::Database* db = db_courante();
        // A target that is the open drawing itself, case ignored, goes through
        // a_dwg_sauve_version; any other path goes through a_dwg_sauve. Both answer 0 on success.
        const int st = !sys::equalsNoCase(cible, propre) ? a_dwg_sauve(db, cible.c_str(), 0)
                                                         : a_dwg_sauve_version(db, cible.c_str(), 0);
        if (st == 0) resultat = cible;
    }
    // Bit 0 of the opening mode is cleared whether or not the save succeeded.
    variables_generales.mode_ouverture &= ~1;
    // With no usable name or a failed save, the host's own _qsave command takes over and LISP gets
    // nothing back.
    if (resultat.empty()) {
        cad::ResBuf* c = cad::newRbString(cad::RTSTR, u"_qsave");
        cad::commandList(c);
        cad::relRb(c);
        return cad::retVoid();
    }
    return ret_texte(resultat);
}

int S_OPENMODE()
{
    arg_valeur op = arg_lu(), masque = arg_lu();
    if (!op.court() || !masque.court()) return lisp_erreur_arg();
    int& m = variables_generales.mode_ouverture;
    // 1 sets the bits of the mask, -1 clears them, and any other short only reads. With mode 5 and
    // mask 4, 0 returns 4, while -1 leaves mode 1 and returns nil.
    if (op.s() == 1) m |= masque.s();
    else if (op.s() == -1) m &= ~masque.s();
    const int r = m & masque.s();
    return r ? cad::retInt(r) : cad::retNil();
}

int S_PTMODE()
{
    arg_valeur taille = arg_lu();
    if (!taille.nombre()) return lisp_erreur_arg();
    // The present style serves as the default, so a call with the size alone leaves the style
    // unchanged.
    int mode = ed_taille().style;
    if (!arg_court_opt(mode, mode)) return lisp_erreur_arg();
    ecran_point_mode(mode, taille.n());
    return cad::retNil();
}

int S_VEK()
{
    int f = 30;
    if (!arg_court_opt(f, 30)) return lisp_erreur_arg();
    // Bit 0 is removed before the call, so 31 acts like 30.
    acad_config(f & ~1, nullptr);
    return cad::retVoid();
}

int S_WZV()
{
    // The dot calls AutoCAD's built-in command even where it was redefined, and the underscore
    // takes the English keyword in every language. The chain is freed here once the command has
    // received it.
    cad::ResBuf* c = cad::newRbString(cad::RTSTR, u"._view");
    cad::rbAppend(c, cad::newRbString(cad::RTSTR, u"_s"));
    cad::rbAppend(c, cad::newRbString(cad::RTSTR, u"WZV"));
    cad::commandList(c);
    cad::relRb(c);
    return cad::retVoid();
}

int S_WAIT()
{
    // The filter is registered only if no wait is running, so it is never there twice; a repeated
    // call just starts the delay again.
    if (g_debut_attente == 0) cad::registerFilterWinMsg(filtre_attente);
    g_debut_attente = tick();
    // A clock reading of 0 would look like no wait at all, so it is moved to 1.
    if (g_debut_attente == 0) g_debut_attente = 1;
    return cad::retVoid();
}

int S_FILEDIALOG()
{
    arg_valeur f = arg_lu();
    std::string ext, nom, filtre, titre;
    if (!f.court() || !arg_texte(ext) || !arg_texte(nom) || !arg_texte(filtre)) return lisp_erreur_arg();
    // The title is optional, and an argument of another type is ignored without an error.
    arg_valeur t = arg_lu();
    if (t.texte()) titre = t.t();
    std::uint32_t drapeaux = 0xA80400;
    // The first argument is read by bits: bit 0 goes to the dialog's constructor and bit 1 adds a
    // flag, so 3 does both.
    if (f.s() & 2) drapeaux |= 0x200;
    CACADFileDialog d(f.s() & 1, ext.c_str(), nom.c_str(), drapeaux, filtre.c_str());
    if (!titre.empty()) d.m_ofn.lpstrTitle = titre;
    // Leaving the dialog without a choice gives an empty text, not nil, so LISP programs must test
    // for "".
    if (d.DoModal() != 1) return ret_texte("");
    return ret_texte(d.GetPathName());
}

int S_SENDSTRINGTOEXECUTE()
{
    sys::setForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    int n = 0;
    for (arg_valeur a = arg_lu(); a.type != cad::RTNIL; a = arg_lu()) {
        // Arguments of other types are skipped and not counted.
        if (!a.texte()) continue;
        std::string t = a.t();
        acad_execute(t, 0);
        ++n;
    }
    return cad::retInt(n);
}

int S_KEYBECR()
{
    int n = 0;
    for (arg_valeur a = arg_lu(); a.type != cad::RTNIL; a = arg_lu()) {
        if (!a.texte()) {
            // A wrong argument before the first text ends the call with 0; after a text has been
            // sent it is merely skipped.
            if (n == 0) return cad::retInt(0);
            continue;
        }
        std::string t = a.t();
        // Each text ends in exactly one added carriage return at most: "LINE" gets one, "LINE\r"
        // stays as it is, and an empty text becomes a lone return.
        if (t.empty() || t.back() != '\r') t += '\r';
        acad_tape(t.c_str(), static_cast<int>(t.size()));
        ++n;
    }
    return cad::retInt(n);
}

int S_KEYBEVENT()
{
    const auto fenetre = static_cast<sys::Hwnd>(cad::mainWindow());
    for (arg_valeur a = arg_lu(); a.type != cad::RTNIL; a = arg_lu()) {
        if (!a.court()) return lisp_erreur_arg();
        const auto c = static_cast<unsigned char>(a.s() & 0xFF);
        // The key of the character: letters, digits and the numeric pad's
        // signs, the function keys, control characters as themselves.
        int vk = -1;
        // The low byte of vk is the Windows key code and the bits above it are modifiers, 256
        // being Shift. 'a' (97) gives 65, 'A' gives 65 + 256 = 321, and '5' (53) gives 101, the 5
        // of the numeric pad.
        if (c >= 'a' && c <= 'z') vk = c - 32;
        else if (c >= 'A' && c <= 'Z') vk = c | 256;
        else if (c >= '0' && c <= '9') vk = c + 48;
        else if (c == '*') vk = 106;
        else if (c == '+') vk = 107;
        else if (c == '-') vk = 109;
        else if (c == '/') vk = 111;
        else if (c == '.') vk = 110;
        else if (c >= 112 && c <= 135) vk = c;
        else if (c == 8 || c == 9 || c == 13 || c == 27 || c == 32) vk = c;
        // A character without a key is passed over and the rest are still sent.
        if (vk < 0) continue;
        // 0x14 is the caps lock key and the low bit its toggle. When it is on, the Shift bit is
        // reversed so that letters keep their case: 'a' is then sent with Shift and 'A' without.
        if (sys::getKeyState(0x14) & 1) vk ^= 256;
        // Each pair holds a modifier bit and its Windows key code: Shift, Control, Alt.
        const int mods[3][2] = {{256, 0x10}, {512, 0x11}, {1024, 0x12}};
        for (const auto& m : mods)
            if (vk & m[0]) sys::keybdEvent(fenetre, static_cast<unsigned char>(m[1]), 0, sys::KEYEVENTF_EXTENDEDKEY);
        sys::keybdEvent(fenetre, static_cast<unsigned char>(vk & 0xFF), 0, 0);
        sys::keybdEvent(fenetre, static_cast<unsigned char>(vk & 0xFF), 0, sys::KEYEVENTF_KEYUP);
        // Modifiers are released after the key itself; left out, they would stay held down for
        // whatever is typed next.
        for (const auto& m : mods)
            if (vk & m[0])
                sys::keybdEvent(fenetre, static_cast<unsigned char>(m[1]), 0,
                                sys::KEYEVENTF_EXTENDEDKEY | sys::KEYEVENTF_KEYUP);
        if (c == 27) ++lisp_compteur_echap;
    }
    return cad::retVoid();
}

int S_REMOVDRAW()
{
    cad::AdsName ss = {0, 0};
    arg_valeur a = arg_lu();
    if (a.type != cad::RTPICKS && a.type != cad::RTENAME) return lisp_erreur_arg();
    std::memcpy(ss, a.v, sizeof ss);
    sd_purge();
    std::vector<cad::ObjectId> ids;
    // The members are copied to a vector first, because the loop takes entities out of the set
    // while it walks.
    cad::ssIds(ss, ids);
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        if (!o || !dynamic_cast<const tavik_draw*>(o.get())) continue;
        cad::AdsName e;
        // The entity leaves the selection set but stays in the drawing. The caller's own set is
        // changed, which is why nothing is returned.
        if (cad::getAdsName(e, id) == cad::eOk) cad::ssDel(e, ss);
    }
    return cad::retVoid();
}

int S_DRAWEXT()
{
    cad::AdsName e = {0, 0};
    if (arg_suivant_entite(e) != cad::RTENAME) return lisp_erreur_arg();
    cad::ObjectId id;
    if (cad::getObjectId(id, e) != cad::eOk) return cad::retVoid();
    CPolyArc3D* p = nullptr;
    // Opening through a CPolyArc3D pointer also tests the class: another kind of entity fails here
    // and the call ends without a result. Once open, the object must reach the close below.
    if (cad::openObject(p, id, cad::OpenMode::Read) != cad::eOk || !p) return cad::retVoid();
    if (poly_type(p)) p->marqueExtremites(0.0, 0);
    p->close();
    return cad::retVoid();
}

int S_STEXTE()
{
    std::string texte;
    // The text is optional and goes in as the starting value; c_stexte may change it, and the same
    // variable is returned.
    arg_valeur a = arg_lu();
    if (a.texte()) texte = a.t();
    else if (a.type != cad::RTNIL) return lisp_erreur_arg();
    if (!c_stexte(texte)) return cad::retNil();
    return ret_texte(texte);
}

namespace {

// "yy/mm/dd HH:MM", as the traced dates are written; empty when invalid.
std::string date_trace(const Ctrace::DateHeure& d)
{
    // Fields are reordered from year to minute so that comparing texts compares dates: "05/03/2024
    // 14:07:09" becomes "24/03/05 14:07".
    const std::string t = Ctrace::date_texte(d);  // dd/mm/yyyy HH:MM:SS
    if (t.size() < 16) return {};
    return t.substr(8, 2) + "/" + t.substr(3, 2) + "/" + t.substr(0, 2) + " " + t.substr(11, 5);
}

bool trace_admise(const Ctrace& f, const std::string& maxi, const std::string& mini, const std::string& texte)
{
    std::vector<std::string> champs;
    // Splits at semicolons and keeps empty fields in place: "a;b;;d" gives four fields, the third
    // empty. The tests below rely on these positions, and a text with fewer than four fields is
    // refused.
    for (size_t debut = 0;;) {
        const size_t fin = texte.find(';', debut);
        champs.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    if (champs.size() <= 3) return false;
    // Each criterion counts only when its flag is set, so a filter with no flags accepts every
    // trace of four fields.
    if (f.m_AvecModif && champs[0] != f.m_Modif) return false;
    if (f.m_AvecPoste && champs[1] != f.m_Poste) return false;
    if (f.m_AvecOperateur && champs[2] != f.m_Operateur) return false;
    if (f.m_AvecMaxi && champs[3] > maxi) return false;
    if (f.m_AvecMini && champs[3] < mini) return false;
    return true;
}

}  // namespace

int S_SSTRACE()
{
    // The filter is held by reference and keeps its settings for the next call. The dialog works
    // on a copy that is written back only on OK, so cancelling changes nothing.
    Ctrace& filtre = trace_filtre();
    {
        Ctrace d(sys::getActiveWindow());
        d.Copie(filtre);
        if (d.doModal() != ui::IDOK) return cad::retVoid();
        filtre.Copie(d);
    }
    const std::string maxi = date_trace(filtre.m_DateMaxi);
    // The 't' put in place of the space sorts after it, so a minimum of "24/03/05t00:00" is
    // greater than "24/03/05 23:59".
    std::string mini = date_trace(filtre.m_DateMini);
    // A minimum at 00:00 sorts after every time of its day: the day itself
    // falls outside the range.
    if (mini.size() == 14 && mini.compare(9, 5, "00:00") == 0) mini[8] = 't';

    // Two zeros mean that no set exists yet; this is tested before each use of the set.
    cad::AdsName jeu = {0, 0};
    std::unique_ptr<IterateurIds> it(espace_iterateur(-1));
    for (; it && !it->done(); it->step()) {
        cad::ObjectPtr<cad::Entity> e(it->objectId(), cad::OpenMode::Read);
        if (!e) continue;
        cad::ResBuf* xd = e->xData(u"TRACES");
        bool admise = false;
        // 1000 is the extended data code of a text. One accepted trace is enough, and the walk
        // stops there.
        for (const cad::ResBuf* r = xd; r && !admise; r = r->rbnext)
            if (r->restype == 1000 && r->resval.rstring)
                admise = trace_admise(filtre, maxi, mini, sys::fromUtf16(r->resval.rstring));
        // Noted before the data are released, since the pointer must not serve afterwards.
        const bool tracee = xd != nullptr;
        cad::relRb(xd);
        // The flag adds the entities that carry no traceability at all, not
        // those the tests refused.
        if (!admise && !(filtre.m_SansTrace && !tracee)) continue;
        cad::AdsName nom;
        if (cad::getAdsName(nom, it->objectId()) != cad::eOk) continue;
        // The first entity is added to no set, which creates one; later ones join it.
        cad::ssAdd(nom, jeu[0] || jeu[1] ? jeu : nullptr, jeu);
    }
    int32_t n = 0;
    // A set that is not handed to LISP has to be freed on each way out.
    if (!(jeu[0] || jeu[1]) || cad::ssLength(jeu, n) != cad::RTNORM || n == 0) {
        if (jeu[0] || jeu[1]) cad::ssFree(jeu);
        return cad::retVoid();
    }
    std::u16string commandes;
    cad::getVarString(u"CMDNAMES", commandes);
    // With no command running, the entities found become the current selection if PICKFIRST is 1,
    // and nothing is returned. Within a command the set itself goes back to LISP, which is why it
    // is not freed on that path.
    if (commandes.size() < 2) {
        int pickfirst = 0;
        cad::getVarInt(u"PICKFIRST", pickfirst);
        if (pickfirst == 1) {
            std::vector<cad::ObjectId> ids;
            cad::ssIds(jeu, ids);
            cad::setPickFirst(ids);
        }
        cad::ssFree(jeu);
        return cad::retVoid();
    }
    return ret_name(jeu, cad::RTPICKS);
}
