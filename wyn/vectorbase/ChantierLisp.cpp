// The chantier and settings LISP functions.
#include "wyn/vectorbase/ChantierLisp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "tavikgen/chantier/CDchantier.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Projets.h"

namespace {

using Arg = arg_valeur;

bool texteOptionnel(Arg& a) { return arg_prend(a, [](const Arg& x) { return x.texte(); }); }
bool entierOptionnel(Arg& a) { return arg_prend(a, [](const Arg& x) { return x.entier(); }); }

int mauvais(const char16_t* fonction)
{
    char genre[] = "A";
    return ads_erreur_paramW(fonction, genre, 0);
}

// A null text gives an empty string, and a longer one keeps its first n characters.
std::string coupe(const char* t, size_t n)
{
    std::string s = t ? t : "";
    if (s.size() > n) s.resize(n);
    return s;
}

cad::ResBuf* texteRb(const std::string& t) { return cad::newRbString(cad::RTSTR, large(t.c_str())); }

// Each text becomes a node of one chain, which is handed to ret_liste before it is released here;
// releasing it earlier would answer freed memory.
int retTextes(const std::vector<std::string>& textes)
{
    cad::ResBuf* tete = nullptr;
    for (const std::string& t : textes) tete = cad::rbAppend(tete, texteRb(t));
    ret_liste(tete);
    cad::relRb(tete);
    return 1;
}

// A settings name may not reach outside the settings folders.
bool nomReglagesValide(const char* fonction, const std::string& nom)
{
    // Two dots are refused wherever they stand, so "a..b" is turned down although it holds no
    // separator.
    if (nom.find_first_of("\\/:") == std::string::npos && nom.find("..") == std::string::npos) return true;
    _print("\n%s : nom de paramètres \"%s\" refusé (un nom, pas un chemin)", fonction, nom.c_str());
    return false;
}

// The node belongs to this function, which releases it once the symbol has been set.
void poseFichrem()
{
    cad::ResBuf* f = texteRb(chtdef.m_Fichiers);
    cad::putSym(u"FICHREM$", f);
    cad::relRb(f);
}

}  // namespace

int S_CHTLOAD()
{
    Arg a;
    const std::string chemin = texteOptionnel(a) ? a.t() : chtdef.m_NomCht;
    if (chemin.size() > 271) {
        // A cut path would open another file.
        _print("\nS_CHTLOAD : chemin de plus de 271 caractères refusé");
        return cad::retNil();
    }
    // 0 from the interpreter becomes nil; other results are answered as numbers.
    const int r = cht_interprete(chemin.c_str());
    if (r == 0) return cad::retNil();
    return cad::retInt(r);
}

int S_CHTNEW()
{
    const Arg nom = arg_lu<Arg>();
    if (!nom.texte()) return mauvais(u"S_CHTNEW");
    const std::string neuf = nom.t();
    Arg m;
    const std::string modele = texteOptionnel(m) ? m.t() : chtdef.m_NomCht;
    // The creation runs on a local object, not on chtdef, which serves here as the source of the
    // default model path.
    Cchantier c;
    return cad::retInt(c.Create(neuf.c_str(), modele.c_str()));
}

int S_CHTDEF()
{
    // A destructor sets the symbol because the function has several returns; it runs after the
    // path has been set and the dialog closed, so it sees the final file list.
    struct Fichrem {
        ~Fichrem() { poseFichrem(); }
    } fichrem;
    Arg a;
    if (texteOptionnel(a)) chtdef.Set(a.t(), 0);
    // Bits: 1 asks for the dialog if no chantier is current, 2 asks for it in any case, 4 asks for
    // it on a separate copy, 8 answers a list instead of the path. With 12, the user chooses on a
    // copy and six texts are answered.
    int drapeaux = 0;
    if (entierOptionnel(a)) drapeaux = a.i();
    Cchantier separe;
    Cchantier* choisi = &chtdef;
    // A path shorter than two characters counts as no current chantier, here and in S_CHTREAD.
    const bool demande = (drapeaux & 2) || (drapeaux & 4) || ((drapeaux & 1) && chtdef.m_NomCht.size() < 2);
    if (demande) {
        std::string titre = "Chantier désiré";
        // Title and mode are read when the dialog is wanted; otherwise these arguments stay
        // unread.
        if (texteOptionnel(a)) titre = a.t();
        int mode = 0;
        if (entierOptionnel(a)) mode = a.i();
        if (drapeaux & 4) {
            // The copy starts from the current chantier, so the dialog opens on it while the
            // choice made leaves chtdef as it was.
            separe = chtdef;
            choisi = &separe;
        }
        // Any answer but 1 from the dialog ends the call with void, whereas a missing path gives
        // nil.
        if (CDchantier::Dial_cht(choisi, mode, titre.c_str(), nullptr) != 1) return cad::retVoid();
    }
    const std::string chemin = choisi->m_NomCht;
    if (chemin.size() < 2) return cad::retNil();
    if (!(drapeaux & 8)) return cad::retStr(large(chemin.c_str()));
    char lecteur[600] = {}, dossier[600] = {}, nom[600] = {}, ext[600] = {};
    DOS::Controle_chemin(chemin.c_str(), lecteur, dossier, nom, ext, 0);
    // Drive and folder are joined into the third text, after the path and the service; name,
    // extension and title follow.
    return retTextes({chemin, std::string(choisi->m_Service), std::string(lecteur) + dossier, nom, ext,
                      std::string(choisi->m_Titre)});
}

int S_CHTREAD()
{
    if (chtdef.m_NomCht.size() < 2) return cad::retNil();
    return cad::retStr(large(chtdef.m_NomCht.c_str()));
}

int S_CHTRVAR()
{
    Arg a;
    int maxi = 0;
    if (entierOptionnel(a)) maxi = a.i();
    const Arg section = arg_lu<Arg>();
    if (!section.texte()) return 1;
    const std::string sec = coupe(section.t(), 19);
    const Arg nom = arg_lu<Arg>();
    if (!nom.texte()) return 1;
    const std::string n = coupe(nom.t(), 254);
    const char* tampon = nullptr;
    // The joined form answers the lines taken; the offsets tell the fields.
    CDWordArray debuts;
    if (chtdef.Getvar(tampon, sec.c_str(), n.c_str(), maxi, &debuts) <= 0 || !tampon || debuts.empty())
        return cad::retNil();
    std::vector<std::string> textes;
    // Each offset starts a zero-terminated field in the shared buffer: offsets 0 and 5 give the
    // texts at tampon and tampon + 5. They are copied into strings before the list is built.
    for (const auto d : debuts) textes.emplace_back(tampon + d);
    return retTextes(textes);
}

int S_CHTWVAR()
{
    std::vector<std::string> champs;
    // The loop ends at the first argument that is not a text, or at the end of the arguments.
    for (Arg a; texteOptionnel(a);) champs.emplace_back(a.t());
    if (champs.size() < 2) return cad::retNil();
    MyPCharArray tableau;
    // The addresses are taken once champs has stopped growing, as a reallocation would move the
    // strings and leave them dangling.
    for (std::string& c : champs) tableau.Add(c.data());
    return cad::retInt(chtdef.Setvar(tableau));
}

int S_CHTCVAR()
{
    const Arg section = arg_lu<Arg>();
    if (!section.texte()) return mauvais(u"S_CHTCVAR");
    const std::string sec = coupe(section.t(), 19);
    const Arg nom = arg_lu<Arg>();
    if (!nom.texte()) return mauvais(u"S_CHTCVAR");
    const std::string n = coupe(nom.t(), 254);
    Arg a;
    std::string neuve;
    if (texteOptionnel(a)) neuve = coupe(a.t(), 19);
    // An absent third text and an empty one both reach Changevar as null. A negative result
    // becomes nil, while 0 is answered as a number.
    const int r = chtdef.Changevar(sec.c_str(), n.c_str(), neuve.empty() ? nullptr : neuve.c_str());
    if (r < 0) return cad::retNil();
    return cad::retInt(r);
}

int S_CHTCMPRS()
{
    Arg a;
    const std::string chemin = texteOptionnel(a) ? a.t() : chtdef.m_NomCht;
    Cchantier c;
    // When Set fails, the path is still put on the object so that Compresse works on the file
    // asked for.
    if (!c.Set(chemin.c_str(), 0)) c.m_NomCht = chemin;
    const int r = c.Compresse();
    if (r == -1) return cad::retNil();
    return cad::retInt(r);
}

// The LISP order is settings name, letters, section, key; gets_ini takes the section before the
// letters, hence t[2] ahead of t[1].
int S_INICHR()
{
    std::string t[4];
    for (std::string& x : t) {
        const Arg a = arg_lu<Arg>();
        if (!a.texte()) return mauvais(u"S_INICHR");
        x = a.t();
    }
    if (t[0].empty()) t[0] = "TAVIK";
    if (t[1].empty()) t[1] = "BLR";
    if (!nomReglagesValide("S_INICHR", t[0])) return cad::retNil();
    // Zero-filled, so the test on the first character holds even if nothing was written; a failed
    // read and an empty value both give nil.
    std::vector<char> valeur(5000, 0);
    const int n = gets_ini(t[0].c_str(), t[2].c_str(), t[1].c_str(), t[3].c_str(), valeur.data(), 5000);
    if (n < 1 || !valeur[0]) return cad::retNil();
    return cad::retStr(large(valeur.data()));
}

int S_INIMOD()
{
    std::string fichier, lettres;
    // A wrong type among these first two is reported as an error; from the section on, it gives
    // nil.
    for (std::string* x : {&fichier, &lettres}) {
        const Arg a = arg_lu<Arg>();
        if (!a.texte()) return mauvais(u"S_INIMOD");
        *x = a.t();
    }
    if (fichier.empty()) fichier = "TAVIK";
    if (lettres.empty()) lettres = "R";
    if (!nomReglagesValide("S_INIMOD", fichier)) return cad::retNil();
    const Arg section = arg_lu<Arg>();
    if (!section.texte()) return cad::retNil();
    const std::string sec = section.t();
    const Arg cle = arg_lu<Arg>();
    if (!cle.texte()) return cad::retNil();
    const std::string k = cle.t();
    const Arg v = arg_lu<Arg>();
    // Numbers written with the C rules, whatever the locale.
    std::string valeur;
    // Values are stored as text: the integer 7 becomes "7" and the real 2.5 becomes "2.500000". A
    // real keeps six decimals, so 0.0000001 is stored as "0.000000".
    if (v.texte()) valeur = coupe(v.t(), 499);
    else if (v.entier()) valeur = fundal::formatC("%d", v.i());
    else if (v.type == cad::RTREAL && v.v) valeur = fundal::formatC("%f", *static_cast<double*>(v.v));
    else return cad::retNil();
    const int r = sets_ini(fichier.c_str(), sec.c_str(), lettres.c_str(), k.c_str(), valeur.c_str());
    if (r == 0) return cad::retNil();
    return cad::retInt(r);
}

int S_DIAGBASE()
{
    Arg a;
    int numero = 0, couches = 0;
    if (entierOptionnel(a)) numero = a.i();
    // The second value is read as a real and truncated: 2.7 gives 2.
    if (arg_prend(a, [](const Arg& x) { return x.reel(); })) couches = static_cast<int>(a.r());
    prj_liste(numero, couches);
    return cad::retVoid();
}
