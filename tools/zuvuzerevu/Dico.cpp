/*
 * Collects the texts of source files into a word list and puts their translations back in.
 * PieceSuivante finds the pieces of a line according to the file's kind; CompleteDico and
 * TraduitFichier both walk lines with it, so collected and looked-up pieces are cut alike. A Dico
 * is a list file in memory: entry 0 is its path, the lines follow from 1, and a word is translated
 * by the entry with the same index in the target list. Resource and style entries carry a marker
 * of fixed width before the piece.
 */
#include "tools/zuvuzerevu/Dico.h"

#include <cstring>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace zuvuzerevu {

namespace {

bool contient(const std::string& ligne, const char* mot) { return ligne.find(mot) != std::string::npos; }

// Each marker is four characters, the width CherchePiece and Saut step over for kind 2. The tests
// run in order, so a line with both CONTROL and PUSHBUTTON gets "$-C ".
const char* marqueurRc(const std::string& ligne)
{
    if (contient(ligne, "CONTROL")) return "$-C ";
    if (contient(ligne, "PUSHBUTTON")) return "$-B ";
    if (contient(ligne, "LTEXT") || contient(ligne, "CTEXT")) return "$-T ";
    if (contient(ligne, "MENUITEM") || contient(ligne, "POPUP")) return "$*M ";
    if (contient(ligne, "CAPTION")) return "$*H ";
    if (contient(ligne, "GROUPBOX")) return "$*G ";
    return "$** ";
}

bool premiereSeule(int type) { return type == 2 || type == 3 || type == 6 || type == 7; }

std::string nomDe(const std::string& chemin)
{
    const size_t sep = chemin.find_last_of("\\/");
    return sep == std::string::npos ? chemin : chemin.substr(sep + 1);
}

}  // namespace

// These numbers choose the branches of PieceSuivante, CherchePiece and Saut and match the item
// order of the window's kind list; 7 has no item there.
int TypeFichier(const std::string& extension)
{
    const auto est = [&](const char* e) { return sys::equalsNoCase(extension, e); };
    if (est(".CPP") || est(".C") || est(".H")) return 1;
    if (est(".RC")) return 2;
    if (est(".MNU") || est(".MNS")) return 3;
    if (est(".LSP")) return 4;
    if (est(".DCL")) return 5;
    if (est(".WAU") || est(".EXT") || est(".LGN") || est(".SYM")) return 6;
    if (est(".DIC")) return 7;
    return 0;
}

// Tells how much of a target entry to drop before its text goes into the translated file. For kind
// 2 the entry $-B "Fermer" gives 4, which leaves "Fermer" with its quotes; for kind 3 the text
// before the '[' is dropped.
std::size_t Saut(int type, const std::string& entree)
{
    switch (type) {
    case 2: return 4;
    case 6: return 25;
    case 3: {
        const size_t b = entree.find('[');
        return b == std::string::npos ? 0 : b;
    }
    default: return 0;
    }
}

bool LitLignes(const std::string& chemin, std::vector<std::string>& lignes)
{
    std::string bytes;
    if (!sys::readFile(chemin, bytes)) return false;
    lignes.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find('\n', i);
        const bool fin = j == std::string::npos;
        if (fin) j = bytes.size();
        std::string l = bytes.substr(i, j - i);
        if (!fin && !l.empty() && l.back() == '\r') l.pop_back();
        lignes.push_back(std::move(l));
        i = j + 1;
    }
    return true;
}

void ChargeDico(const std::string& chemin, Dico& dico, bool remplace)
{
    if (remplace) {
        dico.clear();
        // Entry 0 is set even when the file cannot be read, so a new dictionary starts without
        // words and EcritDico knows where to create it.
        dico.push_back(chemin);
    }
    std::string bytes;
    if (!sys::readFile(chemin, bytes)) return;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t j = bytes.find('\n', i);
        if (j == std::string::npos) j = bytes.size();
        std::string l = bytes.substr(i, j - i);
        const size_t cr = l.find('\r');
        if (cr != std::string::npos) l.resize(cr);
        // Empty lines are kept as entries, since dropping them would shift the indexes that pair
        // words and translations.
        dico.push_back(std::move(l));
        i = j + 1;
    }
}

// Gives the index of the first match, at least 1, or -1. Kinds 0 and 7 accept an entry that
// contains the piece anywhere, so "Open" is found in "Open file"; the other kinds need the whole
// rest of the entry after its marker to be equal.
int CherchePiece(const std::string& piece, int type, const Dico& dico)
{
    for (size_t i = 1; i < dico.size(); ++i) {
        const std::string& e = dico[i];
        if (type == 0 || type == 7) {
            if (e.find(piece) != std::string::npos) return static_cast<int>(i);
            continue;
        }
        size_t saut = 0;
        if (type == 2) saut = 4;
        else if (type == 6) saut = 25;
        else if (type == 3) {
            const size_t b = piece.find('[');
            saut = b == std::string::npos ? 0 : b;
        }
        if (e.size() >= saut && e.compare(saut, std::string::npos, piece) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool EcritDico(const Dico& dico)
{
    if (dico.empty()) return false;
    std::string bytes;
    for (size_t i = 1; i < dico.size(); ++i) bytes += dico[i] + "\r\n";
    return sys::replaceFile(dico[0], bytes);
}

// Returns the length of the next piece, with its start in pos, or 0 when the line has no more.
// suite is where the next call resumes, and 0 means a new line, so callers reset it for each line.
// The line itself may be shortened or altered here, so pieces must be cut from it after the call,
// not from an earlier copy.
int CTraducteur::PieceSuivante(std::string& ligne, std::size_t& pos, std::size_t& suite, std::string& marqueur)
{
    if (suite == 0) {
        while (!ligne.empty() && static_cast<unsigned char>(ligne.back()) <= 10) ligne.pop_back();
        if (m_Type == 7) {
            pos = 0;
            suite = ligne.size();
            marqueur.clear();
            return static_cast<int>(ligne.size());
        }
        size_t d = 0;
        while (d < ligne.size() && static_cast<unsigned char>(ligne[d]) < '!') ++d;
        const std::string debut = ligne.substr(d, 7);
        if (debut.compare(0, 2, "//") == 0 || sys::equalsNoCase(debut, "#import")) {
            suite = ligne.size();
            return 0;
        }
        marqueur.clear();
        if (m_Type == 2) {
            std::string m = marqueurRc(ligne);
            // The state lasts over the following lines until one has a marker of its own: the
            // texts inside the table carry no keyword and get "$*S " from it.
            if (contient(ligne, "STRINGTABLE")) m_bStringTable = true;
            else if (m != "$** ") m_bStringTable = false;
            if (m_bStringTable && m == "$** ") m = "$*S ";
            marqueur = m;
        }
        if (m_Type == 6) return pieceStyle(ligne, d, pos, suite, marqueur);
        suite = d;
    }
    if (m_bCommentaire) {
        const size_t f = ligne.find("*/", suite);
        if (f == std::string::npos) {
            suite = ligne.size();
            return 0;
        }
        m_bCommentaire = false;
        suite = f + 2;
    }
    if (suite >= ligne.size()) return 0;
    if (m_Type == 3) {
        const size_t a = ligne.find('[', suite);
        const size_t b = a == std::string::npos ? a : ligne.find(']', a);
        if (b == std::string::npos) {
            suite = ligne.size();
            return 0;
        }
        pos = a;
        suite = b + 1;
        // In "a [Open] b" pos is 2, suite 8 and the length 6, brackets included.
        return static_cast<int>(b - a + 1);
    }
    if (m_Type == 6) return 0;  // one piece a line
    if (m_Type == 5) {
        const size_t l = ligne.find("label", suite);
        if (l == std::string::npos) {
            suite = ligne.size();
            return 0;
        }
        suite = l + 5;
    }
    for (;;) {
        size_t q = suite;
        for (; q < ligne.size(); ++q) {
            const char c = ligne[q];
            if (c == '"') break;
            if (m_Type == 1 && c == '/' && q + 1 < ligne.size() && ligne[q + 1] == '/') {
                suite = ligne.size();
                return 0;
            }
            if (m_Type == 1 && c == '/' && q + 1 < ligne.size() && ligne[q + 1] == '*') {
                const size_t f = ligne.find("*/", q + 2);
                if (f == std::string::npos) {
                    m_bCommentaire = true;
                    suite = ligne.size();
                    return 0;
                }
                q = f + 1;
                continue;
            }
            if (m_Type == 4 && c == ';') {
                suite = ligne.size();
                return 0;
            }
        }
        if (q >= ligne.size()) {
            suite = ligne.size();
            return 0;
        }
        size_t f = q + 1;
        while (f < ligne.size() && !(ligne[f] == '"' && ligne[f - 1] != '\\')) ++f;
        if (f >= ligne.size()) {
            suite = ligne.size();
            return 0;
        }
        suite = f + 1;
        const std::string dedans = ligne.substr(q + 1, f - q - 1);
        // Texts of fewer than two characters, or of one repeated character such as "---", are not
        // collected; the search resumes after their closing quote.
        if (dedans.size() < 2 || dedans.find_first_not_of(dedans[0]) == std::string::npos) continue;
        if (dedans.size() >= 2 && dedans.compare(dedans.size() - 2, 2, ".h") == 0) {
            suite = ligne.size();
            return 0;
        }
        pos = q;
        return static_cast<int>(f - q + 1);
    }
}

// Builds the 25-character marker and finds the single piece of a style line. For L, S and E the
// marker also takes the text from the ',' to the '{' without blanks: "Lab,1 2{TIT!Mur}" gives
// "L,12" padded to 25, and the piece "{TIT!Mur}". Without a '}' after the start the line gives no
// piece.
int CTraducteur::pieceStyle(std::string& ligne, std::size_t d, std::size_t& pos, std::size_t& suite, std::string& marqueur)
{
    suite = ligne.size();
    if (d >= ligne.size() || ligne[d] == '\'') return 0;
    // Changed in the caller's line, so the replaced letter also goes into the translated file.
    ligne[d] = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(ligne[d])]);
    const size_t cut = ligne.find_first_of("\r\n", d);
    if (cut != std::string::npos) ligne.resize(cut);
    suite = ligne.size();
    const char lettre = ligne[d];
    marqueur.assign(1, lettre);
    const bool titre = lettre == 'L' || lettre == 'S' || lettre == 'E';
    if (titre) {
        const size_t virgule = ligne.find(',', d);
        const size_t accolade = ligne.find('{', d);
        if (virgule != std::string::npos && (accolade == std::string::npos || virgule < accolade)) {
            const size_t fin = accolade == std::string::npos ? ligne.size() : accolade;
            for (size_t k = virgule; k < fin && marqueur.size() < 24; ++k)
                if (ligne[k] != ' ' && ligne[k] != '\t') marqueur += ligne[k];
        }
    }
    marqueur.resize(25, ' ');
    size_t debut = d;
    if (lettre == 'I') debut = ligne.find('{', d);
    else if (titre || lettre == 'P') debut = ligne.find("{TIT!", d);
    if (debut == std::string::npos) return 0;
    const size_t fin = ligne.find('}', debut);
    if (fin == std::string::npos) return 0;
    pos = debut;
    return static_cast<int>(fin - debut + 1);
}

// Adds to the list in memory only; the caller writes it with EcritDico when the count is not 0. A
// file whose name begins with '$' or that cannot be read adds nothing.
int CTraducteur::CompleteDico(const std::string& fichier)
{
    log("\r\nAjout Dico:'" + nomDe(m_Dico.empty() ? std::string() : m_Dico[0]) + "' fichier:'" + fichier + "' ");
    std::vector<std::string> lignes;
    if (nomDe(fichier).compare(0, 1, "$") == 0 || !LitLignes(fichier, lignes)) return 0;
    EffaceEtat();
    int n = 0;
    for (std::string& ligne : lignes) {
        size_t pos = 0, suite = 0;
        std::string marqueur;
        for (;;) {
            const int l = PieceSuivante(ligne, pos, suite, marqueur);
            if (l <= 0) break;
            const std::string piece = ligne.substr(pos, static_cast<size_t>(l));
            if (CherchePiece(piece, m_Type, m_Dico) < 0 && CherchePiece(piece, m_Type, m_Exclus) < 0) {
                // Added at once, so the same piece met again in this file or a later one is found
                // and not added twice.
                m_Dico.push_back(marqueur + piece);
                ++n;
            }
            if (premiereSeule(m_Type)) break;
        }
    }
    log(" Terminé");
    return n;
}

int CTraducteur::TraduitFichier(const std::string& source, const std::string& cible)
{
    std::vector<std::string> lignes;
    if (!LitLignes(source, lignes)) return 0;
    const size_t sep = cible.find_last_of("\\/");
    if (sep != std::string::npos && sep > 2) DOS::CreateDir(cible.substr(0, sep).c_str(), 4);
    log("\r\nTranslate " + source + " >> " + cible + " ");
    EffaceEtat();
    int n = 0;
    std::string sortie;
    for (std::string& ligne : lignes) {
        size_t pos = 0, suite = 0, dernier = 0;
        std::string marqueur, out;
        bool trouve = false;
        for (;;) {
            const int l = PieceSuivante(ligne, pos, suite, marqueur);
            if (l <= 0) break;
            trouve = true;
            out += ligne.substr(dernier, pos - dernier);
            const std::string piece = ligne.substr(pos, static_cast<size_t>(l));
            const int i = CherchePiece(piece, m_Type, m_Dico);
            // An index past the end of the target list or an empty target entry counts as no
            // translation: the piece is reported and copied as it stands, so the line keeps its
            // text.
            if (i > 0 && static_cast<size_t>(i) < m_Cible.size() && !m_Cible[static_cast<size_t>(i)].empty()) {
                const std::string& t = m_Cible[static_cast<size_t>(i)];
                out += t.substr(std::min(Saut(m_Type, t), t.size()));
                ++n;
            } else {
                mprintf("\nerreur %s ", piece.c_str());
                out += piece;
            }
            dernier = pos + static_cast<size_t>(l);
            if (premiereSeule(m_Type)) break;
        }
        out += ligne.substr(std::min(dernier, ligne.size()));
        if (m_Type == 3 && !trouve && ligne.size() >= 2) {
            // A menu line without a bracketed piece is looked up whole, by the rule of kind 0, and
            // the target entry then replaces the whole line.
            const int i = CherchePiece(ligne, 0, m_Dico);
            if (i > 0 && static_cast<size_t>(i) < m_Cible.size()) {
                out = m_Cible[static_cast<size_t>(i)];
                ++n;
            }
        }
        sortie += out + "\r\n";
    }
    if (!sys::replaceFile(cible, sortie)) return 0;
    log(" Terminé");
    return n;
}

std::vector<std::string> DecoupeTra(const std::string& ligne)
{
    std::vector<std::string> champs;
    size_t i = 0;
    while (i <= ligne.size() && champs.size() < 101) {
        size_t j = ligne.find(';', i);
        // The 101st field takes the rest of the line, further ';' included. "a;b;" gives three
        // fields, the last one empty, because the loop runs once more with i at the line's end.
        if (j == std::string::npos || champs.size() == 100) j = ligne.size();
        std::vector<char> b(ligne.begin() + static_cast<std::ptrdiff_t>(i), ligne.begin() + static_cast<std::ptrdiff_t>(j));
        b.push_back('\0');
        champs.push_back(STR::Espace(b.data()));
        i = j + 1;
    }
    return champs;
}

std::string CibleTraduction(const std::string& champ, const std::string& source)
{
    const std::string nom = DOS::GetPName(source.c_str(), "NE");
    // Searched from 1, so a '*' in first place does not count. "D:\fr\*" with the source "menu.rc"
    // gives "D:\fr\menu.rc", and text after the '*' is dropped.
    const size_t etoile = champ.find('*', 1);
    if (etoile != std::string::npos) return champ.substr(0, etoile) + nom;
    if (!champ.empty() && champ.back() == '\\') return champ + nom;
    return champ;
}

}  // namespace zuvuzerevu
