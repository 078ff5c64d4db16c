/*
 * Carries out session requests from BASIC programs: chantiers and their variables, settings,
 * folders, dialogs, text conversion and general variables. A function gets a status number, reads
 * its input as text or from the list channel, writes any result back through b2c_ecrit_res or the
 * list, and returns a number such as a length, a count or an error code. Texts of several fields
 * are mostly cut at ';' by champs. Shared state is chtdef, the default chantier, along with
 * variables_generales and the _print routine; CHTLOAD and AIDE change theirs for one call and then
 * put it back.
 */
#include "wyn/script/Systeme.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "platform/ui/Window.h"
#include "tavikgen/chantier/CDchantier.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Listes.h"
#include "wyn/drafting/Messages.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Invites.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/script/Cadre.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/zones/Fichiers.h"

namespace {

// "a;b;c" cut in place at each ';' (blanks kept).
std::vector<std::string> champs(const std::string& texte)
{
    // There is at least one field, even for an empty text: "" gives one empty field, "a;" gives
    // two and "a;;b" three. A size of 1 therefore doesn't prove that something was typed.
    std::vector<std::string> v;
    size_t debut = 0;
    for (;;) {
        const size_t fin = texte.find(';', debut);
        v.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    return v;
}

// A settings name may not reach outside the settings folders.
bool nomReglages(const char* fonction, const std::string& nom)
{
    // A single dot is accepted, but two in a row are refused even without a separator, as in
    // "a..b".
    if (nom.find_first_of("\\/:") == std::string::npos && nom.find("..") == std::string::npos) return true;
    _print("\n%s : nom de paramètres \"%s\" refusé (un nom, pas un chemin)", fonction, nom.c_str());
    return false;
}

int ecritTexte(const std::string& t)
{
    return b2c_ecrit_res(t.data(), static_cast<int>(t.size()), 's', 0);
}

// CHTLOAD's last line: every line printed during the run, the last one
// that is not empty kept, each still printed as before.
print_routine print_avant = nullptr;
// Filled by printCapture and emptied by CHTLOAD before each run. The current line lasts over
// several print calls, since one line may be printed in parts.
std::string ligne_courante, derniere_ligne;

// Declared apart from its definition because GCC takes no attribute after the declarator of a
// definition. It lets the compiler check the arguments against the format.
int printCapture(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printCapture(const char* format, ...)
{
    // Text beyond 4,095 characters is cut, both in the capture and in what is printed; the return
    // value is still the full length.
    char tampon[4096];
    va_list a;
    va_start(a, format);
    const int n = std::vsnprintf(tampon, sizeof tampon, format, a);
    va_end(a);
    for (const char* c = tampon; *c; ++c) {
        if (*c == '\n' || *c == '\r') {
            // An empty line doesn't replace the kept one: after "Fini\n\n" the last line is still
            // "Fini".
            if (!ligne_courante.empty()) derniere_ligne = ligne_courante;
            ligne_courante.clear();
        } else {
            ligne_courante += *c;
        }
    }
    // Passed through "%s" because the text is already formatted, and a percent sign in it must not
    // be read as a format again.
    if (print_avant) print_avant("%s", tampon);
    return n;
}

// The chantier result block.
void blocChantier(const Cchantier& c)
{
    // Three fields of 500 characters at fixed places, filled up with blanks and without closing
    // zeros. Longer texts are cut at 500, and as much is replaced as is put in, so the block stays
    // at 1,500.
    std::string bloc(1500, ' ');
    auto pose = [&bloc](int ou, const std::string& t) { bloc.replace(ou, std::min<size_t>(t.size(), 500), t, 0, 500); };
    pose(0, c.m_NomCht);
    pose(500, c.m_Service);
    pose(1000, c.m_Titre);
    b2c_ecrit_res(bloc.data(), 1500, 'b', 0);
}

void titreFenetre(const Cchantier& c)
{
    const sys::Hwnd f = sys::getForegroundWindow();
    if (!f || c.m_NomCht.empty()) return;
    const std::string t = sys::getWindowText(f);
    // Only a window whose title starts with one of these prefixes is renamed, since the foreground
    // window may belong to another program.
    if (t.rfind("BAS:", 0) != 0 && t.rfind("ABAS:", 0) != 0 && t.rfind("acad", 0) != 0) return;
    sys::setWindowText(f, std::string(mode_acad == 1 ? "ABAS:" : "BAS:") + DOS::GetPName(c.m_NomCht.c_str(), "NE"));
}

// Sends each field to change and adds up the results. "A=1;B?;C" sets A to the text "1", asks
// about "B?" with the question mark left on, and skips C. Only the first '=' cuts, so a value may
// contain others.
template <class Change>
int changeTexte(const std::string& texte, Change change)
{
    int somme = 0;
    for (const std::string& item : champs(texte)) {
        const size_t egal = item.find('=');
        if (egal != std::string::npos) {
            const std::string nom = item.substr(0, egal), valeur = item.substr(egal + 1);
            somme += change(nom.c_str(), cad::RTSTR, valeur.c_str());
        } else if (item.find('?') != std::string::npos) {
            somme += change(item.c_str(), cad::RTNIL, nullptr);
        }
    }
    return somme;
}

int casse(int statut, bool majuscules)
{
    std::string t = b2c_lit_texte(0, 1000);
    // Status 2 picks the full conversion, any other status the ASCII one. Both work in place in
    // the string's own buffer, and the text goes back with the length it was read with.
    if (statut == 2) majuscules ? STR::Majuscules(t.data()) : STR::Minuscules(t.data());
    else majuscules ? STR::Majuscules_ASCII(t.data()) : STR::Minuscules_ASCII(t.data());
    ecritTexte(t);
    return statut;
}

int pageCode(int statut, bool versDos)
{
    std::string t = b2c_lit_texte(0, 10000);
    if (versDos) STR::Dos(t.data());
    else STR::Win(t.data());
    ecritTexte(t);
    return statut;
}

}  // namespace

// ---- Chantier.

int CHTLOAD(int)
{
    std::string chemin = b2c_lit_texte(0, 259);
    // A path shorter than two characters means the default chantier.
    if (chemin.size() < 2) chemin = chtdef.m_NomCht;
    ligne_courante.clear();
    derniere_ligne.clear();
    // Saved before the switch, because printCapture passes each text on to it.
    print_avant = _print;
    _print = printCapture;
    int r = 0;
    try {
        r = cht_interprete(chemin.c_str());
    } catch (...) {
        // Without this an error would leave _print diverted after the call had ended.
        _print = print_avant;
        throw;
    }
    _print = print_avant;
    // A last line that was not closed by a line break is still waiting here.
    if (!ligne_courante.empty()) derniere_ligne = ligne_courante;
    std::string sortie = derniere_ligne;
    // Cuts or fills with blanks to exactly 260 characters, the size of the block written.
    sortie.resize(260, ' ');
    b2c_ecrit_res(sortie.data(), 260, 'b', 0);
    return r;
}

int CHTNEW(int)
{
    const std::string chemin = b2c_lit_texte(0, 259);
    if (chemin.size() < 2) return 0;
    Cchantier c;
    const int r = c.Create(chemin.c_str(), chtdef.m_NomCht.c_str());
    // The name the new chantier gave itself goes first, else the path asked for. It is written
    // even when the creation failed; r carries the outcome.
    const std::string nouveau = c.m_NomCht.empty() ? chemin : c.m_NomCht;
    ecritTexte(nouveau);
    return r;
}

int CHTDEF(int statut)
{
    const std::string texte = b2c_lit_texte(0, 1999);
    Cchantier separe;
    Cchantier* c = &chtdef;
    bool echec = false;
    if (statut < 0) {
        const int options = -statut;
        int dialogue = 31;
        if (texte.size() > 3) {
            unsigned char o[4];
            std::memcpy(o, texte.data(), 4);
            // The first four bytes are one number, highest byte first: 0, 0, 0, 31 gives 31, the
            // same as the default.
            dialogue = static_cast<int>(static_cast<uint32_t>(o[0]) << 24 | o[1] << 16 | o[2] << 8 | o[3]);
        }
        // The options are bits of the negated status. Bit 1 shows the dialog only while no default
        // chantier is set, bit 2 in all cases, and bit 4 shows it on a separate chantier. So -1
        // asks only when needed, and -4 leaves chtdef as it is.
        const bool montre = (options & 6) || ((options & 1) && chtdef.m_NomCht.size() < 2);
        if (montre) {
            // The title follows the four bytes and needs at least two characters, else the
            // standard one is used.
            const std::string titre = texte.size() > 5 ? texte.substr(4, 999) : "Chantier par defaut désiré";
            if (options & 4) c = &separe;
            echec = CDchantier::Dial_cht(c, dialogue, titre.c_str(), nullptr) != 1;
            if (!echec) c->Maj_DirCht();
            if (b2c_session.fen_basic) MyForegroundWindow(b2c_session.fen_basic);
        }
    } else if (texte.size() > 2) {
        // A text of two characters or fewer doesn't get here, so such a call changes nothing and
        // reports the present default.
        echec = chtdef.Set(texte.c_str(), 0) <= 0;
    }
    // Written after a failure too; only the return value of 0 tells the caller about it.
    blocChantier(*c);
    titreFenetre(*c);
    return echec ? 0 : static_cast<int>(c->m_NomCht.size());
}

int CHTRVAR(int statut)
{
    const std::vector<std::string> v = champs(b2c_lit_texte(0, 300));
    if (v.size() < 2) return 0;
    CStringArray lus;
    chtdef.Getvar(v[0].c_str(), v[1].c_str(), statut, lus);
    int n = 0;
    for (const std::string& t : lus)
        if (b2c_liste_ecrit(cad::RTSTR, t.c_str())) ++n;
    return n;
}

int CHTWVAR(int)
{
    std::vector<std::string> v;
    unsigned char tete[4];
    // These two bytes tell that the input is a list and not a text. Its strings are then gathered
    // up to the nil, and items of other types are passed over.
    if (b2c_lit_arg(tete, 4, 'b', 0) == 4 && tete[2] == 0xFE && tete[3] == 0xFE) {
        for (;;) {
            void* valeur = nullptr;
            const int code = b2c_liste_lit(&valeur);
            if (code == cad::RTNIL) break;
            if (dxf_code_type(code) == cad::RTSTR && valeur) v.emplace_back(static_cast<const char*>(valeur));
        }
    } else {
        v = champs(b2c_lit_texte(0, 1000));
        // Nothing is set with fewer than two fields: the result is 1 for one filled field and 0
        // for an empty text.
        if (v.size() < 2) return v.size() == 1 && !v[0].empty() ? 1 : 0;
    }
    if (v.size() < 2) return static_cast<int>(v.size());
    MyPCharArray tableau;
    // The array is given pointers into the strings of v, so v must neither change nor go away
    // before Setvar returns.
    for (std::string& t : v) tableau.Add(t.data());
    return chtdef.Setvar(tableau);
}

int CHTCVAR(int)
{
    const std::vector<std::string> v = champs(b2c_lit_texte(0, 300));
    if (v.size() < 2) return 0;
    // The third field is cut to 19 characters; when missing or empty it reaches Changevar as null.
    std::string neuve = v.size() > 2 ? v[2].substr(0, 19) : std::string();
    const int r = chtdef.Changevar(v[0].c_str(), v[1].c_str(), neuve.empty() ? nullptr : neuve.c_str());
    return r < 0 ? -1 : r;
}

int CHTCMPRS(int)
{
    return chtdef.Compresse();
}

// ---- Settings and folders.

int INICHR(int statut)
{
    try {
        std::vector<std::string> v = champs(b2c_lit_texte(0, 1000));
        // Guarantees three fields, so the indexes below hold for a short text as well.
        v.resize(std::max<size_t>(v.size(), 3));
        if (v[0].empty()) v[0] = "TAVIK";
        std::vector<char> valeur(5000, 0);
        int n = 0;
        if (v[0] == "$") {
            // After "$" a variable is read instead of a settings file, and its name may stand in
            // either field: "$;ABC" and "$;;ABC" both read ABC.
            const std::string& nom = v[1].empty() ? v[2] : v[1];
            n = getsVar(nom.c_str(), valeur.data(), static_cast<int>(valeur.size()));
        } else {
            if (!nomReglages("INICHR", v[0])) return 0;
            std::string magasins = "LR";
            if (statut >= 101) {
                magasins.clear();
                // From 101 up the status chooses the stores by bits: 105 leaves 5, that is "LB".
                // Below 101 the stores are "LR".
                const int b = statut - 100;
                if (b & 1) magasins += 'L';
                if (b & 2) magasins += 'R';
                if (b & 4) magasins += 'B';
            }
            n = gets_ini(v[0].c_str(), v[1].c_str(), magasins.c_str(), v[2].c_str(), valeur.data(),
                         static_cast<int>(valeur.size()));
        }
        if (n <= 0 || !valeur[0]) return 0;
        b2c_liste_ecrit(1, valeur.data());
        return 1;
    } catch (const std::exception&) {
        // Caught here so that a standard exception becomes the answer 0 and doesn't pass into the
        // BASIC caller.
        _print("\n Probleme sur B2C 'INICHR'");
        return 0;
    }
}

int INIMOD(int)
{
    const std::string texte = b2c_lit_texte(0, b2c_ctx.lg_entree > 0 ? static_cast<int>(b2c_ctx.lg_entree) : 0);
    std::vector<std::string> v;
    size_t debut = 0;
    // Three semicolons are required and the rest is the value, which may hold more of them:
    // "S;T;K;a;b" writes "a;b". That is why champs is not used here.
    for (int i = 0; i < 3; ++i) {
        const size_t fin = texte.find(';', debut);
        if (fin == std::string::npos) return -1;
        v.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    std::string valeur = texte.substr(debut);
    STR::Espace(valeur.data());
    // Espace works on the buffer and can't change the string's own length, so the length is taken
    // again from the closing zero.
    valeur.resize(std::strlen(valeur.c_str()));
    if (v[0].empty()) v[0] = "TAVIK";
    if (!nomReglages("INIMOD", v[0])) return -1;
    return sets_ini(v[0].c_str(), v[1].c_str(), "L", v[2].c_str(), valeur.c_str());
}

int GETSET(int)
{
    std::string nom = b2c_lit_texte(0, 100);
    // The name is put in capitals before both lookups, so environment variables are searched for
    // in capitals only.
    STR::Majuscules_ASCII(nom.data());
    std::string valeur;
    if (nom == "TAVIK" || nom == "TAVIKF") {
        char local[261] = "", reference[261] = "";
        tavik_32(local, reference);
        valeur = nom == "TAVIK" ? local : reference;
    } else if (const char* e = nom.empty() ? nullptr : std::getenv(nom.c_str())) {
        // The environment gives UTF-8, which is converted to the program's own encoding.
        valeur = sys::fromUtf8(e);
    }
    if (valeur.empty()) return 0;
    return ecritTexte(valeur);
}

int SERVDIR(int)
{
    const std::string nom = b2c_lit_texte(0, 255);
    char dossier[600] = "";
    if (nom.empty() || Cchantier::Serv_dir(nom.c_str(), dossier) < 1) return 0;
    return ecritTexte(dossier);
}

int DIR(int statut)
{
    return dos_dir_liste(LISTE_BASIC, b2c_lit_texte(0, 200), statut);
}

int GETPNAME(int statut)
{
    const std::string chemin = b2c_lit_texte(0, 255);
    // Each of the four low bits asks for one part of the path, in a fixed order: 12 gives "NE".
    // With none of them set the answer is 0 and nothing is written.
    std::string lettres;
    if (statut & 1) lettres += 'U';
    if (statut & 2) lettres += 'R';
    if (statut & 4) lettres += 'N';
    if (statut & 8) lettres += 'E';
    if (lettres.empty() || chemin.empty()) return 0;
    const char* parties = DOS::GetPName(chemin.c_str(), lettres.c_str());
    const std::string t = parties ? parties : "";
    ecritTexte(t);
    return static_cast<int>(t.size());
}

// ---- Dialogs.

int FILEDIAL(int statut)
{
    std::string texte = b2c_lit_texte(0, 1000);
    std::vector<std::string> v;
    size_t debut = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t fin = texte.find('!', debut);
        v.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    // Missing fields become empty here, and ou_rien hands them to the dialog as null instead of an
    // empty text.
    v.resize(4);
    auto ou_rien = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    // The BASIC window hidden while the dialog is up.
    const sys::Hwnd basic = b2c_session.fen_basic;
    if (basic) sys::showWindow(basic, sys::SW_HIDE);
    std::string nom = v[0];
    int resultat = -10;
    for (int essai = 0; essai < 3; ++essai) {
        // The lowest bit of the status picks the kind of dialog and is kept out of the flags; the
        // other bits are passed on with the three added here.
        const uint32_t drapeaux = static_cast<uint32_t>(statut & ~1) | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        CACADFileDialog d((statut & 1) ? 1 : 0, ou_rien(v[1]), ou_rien(nom), drapeaux, ou_rien(v[2]));
        if (!v[3].empty()) d.m_ofn.lpstrTitle = v[3];
        const uint32_t avant = ui::getTickCount();
        const std::intptr_t r = d.DoModal();
        // The time shown tells a dialog that failed to open from one the user closed: 50 ms is
        // tried again, 2 seconds is an answer. After three such failures the result stays at -10.
        if (ui::getTickCount() - avant < 200) {
            // Closed at once: taken as not shown, tried again on the bare name.
            if (!nom.empty()) nom = DOS::GetPName(nom.c_str(), "NE");
            resultat = -10;
            continue;
        }
        if (r == 1) {
            ecritTexte(d.GetPathName());
            resultat = 1;
            break;
        }
        // The widget library's dialog answers 0 for Cancel, the platform's 2.
        if (r == 2 || r == 0) {
            // A cancel still writes one blank as its text; -2 is what marks it.
            b2c_ecrit_res(" ", 1, 'b', 0);
            resultat = -2;
            break;
        }
    }
    // Every way out of the loop comes through here, so the window hidden above is shown again
    // whatever the result.
    if (basic) {
        sys::showWindow(basic, sys::SW_SHOWNORMAL);
        MyForegroundWindow(basic);
    }
    return resultat;
}

int MSGBOX(int statut)
{
    const std::string texte = b2c_lit_texte(0, 1000);
    return sys::messageBox(b2c_session.fen_basic, texte, "Wyn", static_cast<unsigned>(statut));
}

int AIDE(int statut)
{
    std::string sujet = b2c_lit_texte(0, 200);
    // Drops everything from the first '|' on; without one the whole text stays, as find then
    // returns npos.
    sujet = sujet.substr(0, sujet.find('|'));
    if (statut == 1) return b2c_fonctions_liste(sujet.c_str());
    const int8_t aide = variables_generales.AID;
    // Set to 3 for this call only; the user's value is put back before returning.
    variables_generales.AID = 3;
    ut_cls();
    char genre[3] = {'B', (statut & 8) ? 'N' : 'B', 0};
    const int r = ads_erreur_param(sujet.data(), genre, 0);
    variables_generales.AID = aide;
    return r;
}

// ---- System.

int VERSION(int statut)
{
    char t[16];
    std::snprintf(t, sizeof t, "%02d_%04d", 64, 2015);
    ecritTexte(t);
    return statut + 2000;
}

int ARXCTES(int)
{
    // Copied to a local so that its eight bytes can be written out, which gives BASIC the exact
    // value that stands for an empty real here.
    const double vide = _RVIDE;
    return b2c_ecrit_res(&vide, 8, 'b', 0);
}

int LIMP(int)
{
    return b2c_liste_imprime();
}

int CLS(int statut)
{
    ut_cls();
    return statut;
}

int STRDOS(int statut)
{
    return pageCode(statut, true);
}

int STRWIN(int statut)
{
    return pageCode(statut, false);
}

int STRUPR(int statut)
{
    return casse(statut, true);
}

int STRLWR(int statut)
{
    return casse(statut, false);
}

int VARMOD(int statut)
{
    unsigned char tete[4] = {};
    const int lus = b2c_lit_arg(tete, 4, 'b', 0);
    if (lus >= 4 && tete[2] == 0xFE) {
        int somme = 0;
        for (;;) {
            void* v = nullptr;
            const int code = b2c_liste_lit(&v);
            // The list holds names and values in turn. A nil ends it in either place, and a name
            // without its value is then dropped; the sum so far is returned.
            if (code == cad::RTNIL) return somme;
            if (dxf_code_type(code) != cad::RTSTR || !v) {
                b2c_erreur_aide("varmod");
                return somme;
            }
            const std::string nom = static_cast<const char*>(v);
            void* valeur = nullptr;
            const int type = b2c_liste_lit(&valeur);
            if (type == cad::RTNIL) return somme;
            somme += varmod_traite(nom.c_str(), dxf_code_type(type), valeur);
        }
    }
    const std::string texte = b2c_lit_texte(0, 500);
    // An empty text, a single character or "?" asks for the general query and returns the status
    // unchanged, not a sum.
    if (texte.size() < 2 || texte == "?") {
        varmod_traite("?", cad::RTNIL, nullptr);
        return statut;
    }
    return changeTexte(texte, varmod_traite);
}

int VARREAD(int)
{
    const std::string nom = b2c_lit_texte(0, 9);
    if (nom.empty()) return -1;
    // Aligned and zeroed, so that a value of whatever type can be stored in it and a string has a
    // closing zero after it.
    alignas(16) unsigned char valeur[1000] = {};
    const int type = varread_traite(nom.c_str(), valeur, nullptr, 255);
    if (type == cad::RTERROR) return -2;
    int taille = 0;
    dxf_code_type(type, &taille);
    // The type code gives no length for a string, so it is measured up to its zero, within the
    // buffer. A string that is empty gives 0 and writes nothing.
    if (type == cad::RTSTR) taille = static_cast<int>(strnlen(reinterpret_cast<const char*>(valeur), sizeof valeur));
    if (taille <= 0) return 0;
    b2c_ecrit_res(valeur, taille, 'b', 0);
    return taille;
}
