// The lines of SRECODIF's processing files: comments, BYRENAME, SSGET,
// PRINT and recoding lines "kind,old,new", read without the CAD host.
//   Threads: any.
#pragma once

#include <string>
#include <string_view>

struct RecodifLigne {
    enum Genre { Vide, Commentaire, Renomme, SsgetFin, Ssget, Print, Recodage, Ignoree };
    Genre genre = Vide;
    int renomme = 1;    // BYRENAME's value
    std::string texte;  // SSGET's selection text, PRINT's text
    // Recoding: the kind upper-cased, the old and the new name, trimmed.
    std::string type, ancien, nouveau;
    char table() const { return type.empty() ? 0 : type[0]; }
    char objets() const { return type.size() > 1 ? type[1] : 0; }
};

// One line (its blanks trimmed first). "SSGET", "BYRENAME" and "PRINT"
// are told by their first 5, 8 and 5 characters, without case; a line
// with fewer than three comma-separated fields is ignored.
RecodifLigne recodif_lit(std::string_view ligne);
