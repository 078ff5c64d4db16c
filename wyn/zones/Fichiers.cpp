// The LISP file functions and the folder listing.
#include "wyn/zones/Fichiers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fundal/state/FundalSeg.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/attributes.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"
#include "platform/ui/messages.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"

namespace {

using Arg = arg_valeur;

// These three readers return true only when the next argument has their type, its value then being
// in a. They read the call's arguments one after the other, so the order of the calls in a
// function is the order of its LISP arguments.
bool texteOptionnel(Arg& a) { return arg_prend(a, [](const Arg& x) { return x.texte(); }); }
bool entierOptionnel(Arg& a) { return arg_prend(a, [](const Arg& x) { return x.entier(); }); }
bool reelOptionnel(Arg& a) { return arg_prend(a, [](const Arg& x) { return x.reel(); }); }

// A required string: false after the report of a wrong argument.
bool texteRequis(std::string& t)
{
    // On false the error is already reported, so a caller must return 0 at once, without setting a
    // result or reporting again.
    const Arg a = arg_lu();
    if (a.texte()) {
        t = a.t();
        return true;
    }
    char genre[] = "A";
    ads_erreur_paramW(fonction_courante, genre, 0);
    return false;
}

int entierOuZero()
{
    Arg a;
    return entierOptionnel(a) ? a.i() : 0;
}

}  // namespace

int S_REN()
{
    std::string ancien, nouveau;
    // The || stops at the first bad argument, so a single call reports one error at most.
    if (!texteRequis(ancien) || !texteRequis(nouveau)) return 0;
    const int drapeau = entierOuZero();
    if (DOS::Rename(ancien.c_str(), nouveau.c_str(), drapeau)) {
        if (drapeau) _print("\n        %d fichier(s) renommé(s)", 1);
        return cad::retInt(1);
    }
    if (drapeau) _print("\nNom de fichier déja existant ou fichier introuvable\n");
    return cad::retNil();
}

int S_DEL()
{
    std::string chemin;
    if (!texteRequis(chemin)) return 0;
    return DOS::Delete(chemin.c_str()) ? cad::retInt(1) : cad::retNil();
}

int S_COPY()
{
    std::string source, cible;
    if (!texteRequis(source) || !texteRequis(cible)) return 0;
    const int drapeau = entierOuZero();
    // DOS::Copy takes the target first, the reverse of the order in which the LISP arguments were
    // read.
    if (DOS::Copy(cible.c_str(), source.c_str(), 1)) {
        if (drapeau) _print("        %d fichier(s) copié(s)", 1);
        return cad::retInt(1);
    }
    if (drapeau) {
        if (!cible.empty() && cible[0] == '.') _print("\nChemin introuvable");
        else _print("\n*****Problème de copie de  %s >> %s 0 fichier(s) copié(s)\n", source.c_str(), cible.c_str());
    }
    return cad::retNil();
}

int S_EXISTE()
{
    std::string chemin;
    if (!texteRequis(chemin)) return 0;
    const int mode = entierOuZero();
    // A path with wildcards counts as existing as soon as one entry matches it; a plain path must
    // name a file.
    const bool existe = DOS::TestJocker(chemin.c_str()) ? !sys::findFiles(chemin).empty() : sys::fileExists(chemin);
    if (existe) return cad::retT();
    // DOS::Directory cuts the path down to its folder inside the buffer it is given, hence this
    // writable, zero-ended copy.
    std::vector<char> d(chemin.begin(), chemin.end());
    d.resize(d.size() + 2, 0);
    DOS::Directory(d.data(), 0);
    const std::string dossier = d.data();
    if (mode == 1 && !dossier.empty()) DOS::CreateDir((dossier + "\\").c_str(), 1);
    // The folder is tested on disk after the attempt to make it, so a failed creation gives nil. T
    // may therefore mean that the folder alone exists, not the file.
    return !dossier.empty() && sys::isDirectory(dossier) ? cad::retT() : cad::retNil();
}

int S_GETATT()
{
    std::string chemin;
    if (!texteRequis(chemin)) return 0;
    const int drapeau = entierOuZero();
    const std::uint32_t mot = sys::getFileAttributes(chemin);
    if (mot == sys::INVALID_FILE_ATTRIBUTES) {
        if (!(drapeau & 1)) return cad::retInt(-1);
        std::fprintf(stderr, "%s\n", std::strerror(ENOENT));
        return cad::retNil();
    }
    if (drapeau & 1) {
        _print("Attribut(s) = %2d \n", static_cast<int>(mot));
        static const struct {
            unsigned bit;
            const char* ligne;
        } kLignes[] = {{1, "Attribut... = %2d >> Lecture  \n"},   {2, "Attribut... = %2d >> Caché    \n"},
                       {4, "Attribut... = %2d >> Système  \n"},   {8, "Attribut... = %2d >> Disque   \n"},
                       {16, "Attribut... = %2d >> Directory\n"},  {32, "Attribut... = %2d >> Archive  \n"}};
        if (mot == 0) _print("Attribut... = %2d >> Normal   \n", 0);
        // One line is printed for each bit set: a word of 33 gives the lines for 1 and 32. A word
        // of 0 matches no bit, which is why it has its own line above.
        for (const auto& l : kLignes)
            if (mot & l.bit) _print(l.ligne, static_cast<int>(l.bit));
    }
    return cad::retInt(static_cast<int>(mot));
}

int S_REPCOUR()
{
    const int barres = entierOuZero();
    std::string d = sys::currentDirectory();
    if (d.empty()) return cad::retNil();
    // The cut comes before the closing "\" is added, so the result can reach 261 characters but
    // still ends with the separator.
    if (d.size() > 260) d.resize(260);
    if (d.back() != '\\') d += '\\';
    if (barres) STR::C47_92(d.data());
    return cad::retStr(large(d.c_str()));
}

int S_ARCHIVE()
{
    std::string chemin;
    if (!texteRequis(chemin)) return 0;
    Arg a;
    int copies = 5;
    // An integer of 10 or more is read but leaves the default: 3 gives 3 copies, 12 gives 5.
    if (entierOptionnel(a) && a.i() < 10) copies = a.i();
    char lettre = 'A';
    // Only the first character counts, and an empty string keeps 'A'.
    if (texteOptionnel(a) && a.t()[0]) lettre = a.t()[0];
    int controle = 0;
    if (reelOptionnel(a)) controle = static_cast<int>(a.r());
    return DOS::Archive(chemin.c_str(), lettre, copies, 0, controle) ? cad::retT() : cad::retNil();
}

int S_SH()
{
    Arg a;
    int attente = 0;
    if (entierOptionnel(a)) attente = a.i();
    if (!texteOptionnel(a)) return 0;
    const int r = DOS::Shell(a.t(), attente);
    if (r > 0 && attente && pvg) {
        // The buffer is one byte longer than the field and zeroed, so the text is terminated even
        // when AccesTexte is filled to its last byte.
        char texte[sizeof pvg->AccesTexte + 1] = {};
        std::memcpy(texte, pvg->AccesTexte, sizeof pvg->AccesTexte);
        return cad::retStr(large(texte));
    }
    return cad::retNil();
}

int S_DIR()
{
    Arg a;
    std::string motif = "*.*";
    if (texteOptionnel(a)) motif = a.t();
    int mode = 0;
    // A real is accepted because attributes sit above the low 8 bits and soon outgrow a 16-bit
    // integer: folders only is (32768 + 16) * 256 = 8392704.
    if (arg_prend(a, [](const Arg& x) { return x.entier() || x.reel(); }))
        mode = a.reel() ? static_cast<int>(a.r()) : a.i();
    liste_codee* l = liste_new(2000);
    if (!l) return cad::retNil();
    // The result is handed over before the list is freed. The test is on lines listed, not names
    // kept, so a listing of "." folders alone passes it with no name in the list.
    if (dos_dir_liste(l, motif, mode) >= 1) ret_liste(liste_tete(l));
    liste_free(l);
    return 1;
}

int dos_dir_liste(liste_codee* liste, std::string motif, int mode)
{
    // For example, mode 4097 splits into flag 1 (full paths) and attribute 16 (folders).
    const int drapeaux = mode % 256;
    const unsigned attributs = static_cast<unsigned>(mode / 256);
    // The list box does the search and the sorting and is created without a visible style. It must
    // be destroyed on each way out once it exists.
    const ui::Hwnd boite =
        ui::createWindow(ui::kListBoxClass, "", ui::WS_CHILD | ui::LBS_SORT | ui::WS_VSCROLL | ui::WS_HSCROLL,
                         ui::Rect{0, 0, 200, 200}, static_cast<ui::Hwnd>(cad::mainWindow()));
    if (!boite) return 0;
    const ui::ListBox lignes(boite);
    lignes.dir(attributs, motif);
    const int n = lignes.count();
    if (n <= 0) {
        ui::destroyWindow(boite);
        return 0;
    }
    char lecteur[300] = "", dossier[300] = "";
    DOS::Controle_chemin(motif.c_str(), lecteur, dossier, nullptr, nullptr, 0);
    // The list box gives bare names, so the drive and folder of the pattern are put back in front
    // to reach each entry.
    const std::string base = std::string(lecteur) + dossier;
    for (int i = 0; i < n; ++i) {
        std::string nom = lignes.text(i);
        if (nom.empty()) continue;
        bool repertoire = false;
        // Folders come in brackets: "[plans]" becomes "plans". The test on the dot drops "." and
        // "..", but also a folder such as ".cache".
        if (nom.size() >= 2 && nom.front() == '[' && nom.back() == ']') {
            nom = nom.substr(1, nom.size() - 2);
            if (!nom.empty() && nom[0] == '.') continue;
            repertoire = true;
        }
        const std::string chemin = base + nom;
        sys::FileInfo info;
        if (!sys::fileInfo(chemin, info)) continue;
        // This changes the files on disk even when liste is null. The other bits are kept: 33
        // becomes 32.
        if (drapeaux & 4) {
            const std::uint32_t a = sys::getFileAttributes(chemin);
            if ((a & sys::FILE_ATTRIBUTE_READONLY) && !(a & sys::FILE_ATTRIBUTE_HIDDEN))
                sys::setFileAttributes(chemin, a & ~sys::FILE_ATTRIBUTE_READONLY);
        }
        if (drapeaux & 2) {
            const std::time_t t = static_cast<std::time_t>(info.modified);
            std::tm l{};
            localtime_r(&t, &l);
            _print("%8d octets ", static_cast<int>(info.size));
            // tm_mon counts from 0 and tm_year from 1900, so 0 and 124 print as month 1 of 2024.
            _print(" le %2d/%2d/%2d ", l.tm_mday, l.tm_mon + 1, l.tm_year + 1900);
            _print("à %2d:%2d:%2d ", l.tm_hour, l.tm_min, l.tm_sec);
            _print("%s\n", chemin.c_str());
        }
        if (liste) {
            // The star goes before the whole value, ahead of the drive when full paths are asked
            // for; a caller must strip it before using the path.
            const std::string valeur = (repertoire ? "*" : "") + ((drapeaux & 1) ? chemin : nom);
            liste_ajoute(liste, cad::RTSTR, valeur.c_str(), cad::RTSTR, 0);
        }
    }
    ui::destroyWindow(boite);
    return n;
}
