// The help builders: the text compiler turns a marked-up text (".Txt")
// into HTML pages with a contents file (".hhc"), an index (".hhk") and a
// project (".Hhp"); the bookmark builder collects the bookmarks of HTML
// pages, listed in order (".LST"), into the contents and index of an
// existing project. The files keep the help workshop's formats.
//   The help here is the folder P/ beside the project P.hhp (the suite's
//   help viewer reads "P.chm" as that folder), so the build step, in place
//   of the help compiler, fills P/ with the pages the contents and index
//   name, the images and scripts they use (at their relative paths; a path
//   that would leave the folder is passed over), and an "index.htm" made
//   of the contents as nested links. It prints "\n%s res=%d\n" with the
//   folder and 0, or -1 when the folder could not be written.
//   Texts are Windows-1252.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/window.h"

namespace zuvuzerevu {

// '"', '&', '<', '>' and the characters 160 to 255 as HTML entities.
void EncodeHtml(std::string& texte);
// The inline markers of a body line ("/G" bold, "/lText/page/" a link ...)
// made HTML, ending with "<BR>\n". dossierPages: where the pages go (the
// images' maps are looked for in its folder "image").
void FormateLigne(std::string& texte, const std::string& dossierPages);

// What the text compiler makes of a text's lines (n: the text's name,
// dossier: the pages' folder): the project, contents and index, and each
// page with its file name.
struct CompilationTexte {
    std::string hhp, hhc, hhk;
    std::vector<std::pair<std::string, std::string>> pages;
};
CompilationTexte CompileTexte(const std::vector<std::string>& lignes, const std::string& n, const std::string& dossier);
// The text compiler on one text file; the build step's result.
int CompileTexteAideFichier(const std::string& fichierTxt);

// One bookmark or list entry, as the builder writes it.
struct Signet {
    std::string nom;     // with its leading dots; "+", "-" or "." a level command
    std::string titre;   // empty: index entries only
    std::string page;    // the target (relative path, "#" and the name)
    std::vector<std::string> motsCles;
};
// The bookmarks of a page's text (relative: the page's path from the
// project folder), in order.
std::vector<Signet> SignetsDePage(const std::string& texte, const std::string& relative);
// The contents and index the bookmarks give (levels from 1: "+" opens
// one, "-" closes one, leading dots set an entry's level).
void EcritSignets(const std::vector<Signet>& signets, std::string& hhc, std::string& hhk);
// The entry of an "INDEX=" line's value: name;title;page (an empty name
// stands for ".").
Signet SignetIndex(const std::string& valeur);
// The entries of a list file (".LST"), in order; false when it does not open.
bool LitListe(const std::string& fichier, std::vector<std::string>& entrees);
// The bookmark builder on a project and its entries ("FHTM=" page,
// "INDEX=" name;title;page): the contents and index rewritten (the old
// ones kept as P_Table_of_Contents.bak and P_Index.bak), then the build
// step. -2 when no entry gave anything ("pas de SIGNETS Trouvés").
int CompileSignetsListe(const std::string& projet, const std::vector<std::string>& entrees);

// The build step of a project: the help folder P/ filled.
int ConstruitAide(const std::string& projet);

// The builders as the window starts them, with their dialogs (owner: the
// window).
void CompileTexteAide(sys::Hwnd owner);
void CompileSignets(sys::Hwnd owner);

}  // namespace zuvuzerevu
