// The translator's string scanner and its dictionaries.
//   A dictionary is a text file of one entry a line; two dictionaries of
//   one name in two language folders hold the same texts in the same
//   order (line i of each is one pair). In memory: element 0 is the
//   dictionary's own path, elements 1 and up its entries. An entry is the
//   marker or prefix of its kind followed by the piece exactly as in the
//   source (a quoted string keeps its quotes, a menu item its brackets, a
//   style record's piece is its braced title field "{TIT!...}").
//   Kinds, from the extension (any case):
//     0 any other       quoted strings
//     1 .CPP .C .H      quoted strings outside // and /* */ comments
//     2 .RC             the first quoted string of a line, behind a marker
//                       of the statement ("$*H " CAPTION ...)
//     3 .MNU .MNS       the first [item] of a line
//     4 .LSP            quoted strings before a ';' comment
//     5 .DCL            quoted strings behind the word "label"
//     6 .WAU .EXT .LGN .SYM  a record's title field, behind a 25-character
//                       prefix naming the record
//     7 .DIC            the whole line
//   Texts are Windows-1252 bytes. Files are rewritten atomically; a file
//   that does not open is empty (a dictionary) or passed over (a source).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zuvuzerevu {

using Dico = std::vector<std::string>;

// The kind of an extension (with its dot), 0 when none applies.
int TypeFichier(const std::string& extension);

// How many characters of an entry come before its piece, for a kind (kind
// 3: those before the entry's own '[').
std::size_t Saut(int type, const std::string& entree);

class CTraducteur {
public:
    int m_Type = 0;               // the kind the scanner uses
    bool m_bCommentaire = false;  // inside a block comment (kind 1)
    bool m_bStringTable = false;  // inside a string table (kind 2)
    Dico m_Dico;    // the word list (source language)
    Dico m_Exclus;  // pieces never collected: the word list's name with '-' before its extension
    Dico m_Cible;   // the target list (target language), in the word list's order
    // Where the log lines go (the window's log); none: dropped.
    std::function<void(const std::string&)> m_Log;

    void EffaceEtat() { m_bCommentaire = m_bStringTable = false; }

    // The next piece of line from the continuation suite (0 on a new line,
    // which trims the line's trailing controls in place): its length, with
    // pos on its start and suite past it, and its marker or prefix; 0 when
    // the line holds no further piece.
    int PieceSuivante(std::string& ligne, std::size_t& pos, std::size_t& suite, std::string& marqueur);

    // The new pieces of a file added to the word list; how many.
    int CompleteDico(const std::string& fichier);
    // Translates source into cible; the pieces replaced.
    int TraduitFichier(const std::string& source, const std::string& cible);

private:
    int pieceStyle(std::string& ligne, std::size_t d, std::size_t& pos, std::size_t& suite, std::string& marqueur);
    void log(const std::string& texte) const
    {
        if (m_Log) m_Log(texte);
    }
};

// With remplace: the array emptied and the path as element 0; then every
// line of the file, each cut at its first carriage return.
void ChargeDico(const std::string& chemin, Dico& dico, bool remplace);
// The index (from 1) of the first entry equal to the piece once the
// entry's marker is skipped (kinds 0 and 7: the first that contains it);
// -1 when none.
int CherchePiece(const std::string& piece, int type, const Dico& dico);
// Rewrites the file of element 0 with the entries, each with CR LF.
bool EcritDico(const Dico& dico);

// The lines of a text file as a program reading it in text mode sees them
// (CR LF read as LF), without their line feed; false when it does not open.
bool LitLignes(const std::string& chemin, std::vector<std::string>& lignes);

// The fields of a batch line (".TRA"): split at ';', at most 101, each
// trimmed of blanks and tabs.
std::vector<std::string> DecoupeTra(const std::string& ligne);
// The target of a TRANSLATE line's field for a source file.
std::string CibleTraduction(const std::string& champ, const std::string& source);

}  // namespace zuvuzerevu
