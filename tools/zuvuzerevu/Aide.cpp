/*
 * Turns either a marked-up text or bookmarks found in HTML pages into the files of an HTML Help
 * project, then gathers the pages into a folder with a linked index.htm. CompileTexteAideFichier
 * parses the text through CompileTexte and writes pages, .hhp, .hhk and .hhc; CompileSignetsListe
 * collects bookmarks and has EcritSignets produce .hhc and .hhk. Both end in ConstruitAide, which
 * reads those two files back from disk to learn what to copy, so they must be written first.
 * Nothing is kept between calls: results travel as strings and vectors, and failures come back as
 * negative codes.
 */
#include "tools/zuvuzerevu/Aide.h"

#include <cstring>
#include <set>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "tools/zuvuzerevu/Dico.h"

namespace zuvuzerevu {

namespace {

// HTML 4 names of the characters 160 to 255.
const char* const kEntites[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Leaves one UL open for both contents and index: CompileTexte closes it with its last lines,
// EcritSignets counts it as level 1.
constexpr const char* kDebutListe = "<HTML>\n<HEAD>\n</HEAD>\n<BODY>\n<UL>\n";

std::string entree(const std::string& nom, const std::string& local)
{
    return "<LI> <OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"" + nom +
           "\">\n<param name=\"Local\" value=\"" + local + "\">\n</OBJECT>\n";
}

std::string trim(std::string s)
{
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    return STR::Espace(b.data());
}

// Serves for headings and for keys compared without case. On text that needs EncodeHtml it must
// come first, since afterwards it would turn the entity name eacute into EACUTE.
std::string majuscules(std::string s)
{
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    return STR::Majuscules(b.data());
}

// Compares without case at each position from depuis. Callers also test the result against depuis
// to ask whether mot starts right there.
size_t ifind(const std::string& texte, const char* mot, size_t depuis)
{
    const size_t n = std::strlen(mot);
    for (size_t i = depuis; i + n <= texte.size(); ++i)
        if (sys::equalsNoCase(std::string_view(texte).substr(i, n), mot)) return i;
    return std::string::npos;
}

std::string sansExtension(const std::string& chemin) { return DOS::GetPName(chemin.c_str(), "URN"); }

// A relative path that stays below its folder: no drive, no root, no "..".
bool relatifSur(std::string rel)
{
    for (char& c : rel)
        if (c == '/') c = '\\';
    if (rel.empty() || rel[0] == '\\' || rel.find(':') != std::string::npos) return false;
    size_t i = 0;
    // The bound includes size() so that the piece after the last separator is checked too. Only a
    // whole piece equal to .. is refused: a\..\b fails, a..b\c passes.
    while (i <= rel.size()) {
        size_t j = rel.find('\\', i);
        if (j == std::string::npos) j = rel.size();
        if (rel.compare(i, j - i, "..") == 0) return false;
        i = j + 1;
    }
    return true;
}

std::string barres(std::string s)
{
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// The values of an attribute (name=value, value quoted either way or bare)
// in a tag's text; found says whether it is there.
std::string attribut(const std::string& tag, const char* nom, bool& found)
{
    found = false;
    const std::string cle = std::string(nom) + "=";
    size_t i = 0;
    while ((i = ifind(tag, cle.c_str(), i)) != std::string::npos) {
        // The name must start the tag or follow a blank or '<', so a search for name skips the one
        // inside data-name=x and goes on to the next.
        if (i > 0 && !(tag[i - 1] == ' ' || tag[i - 1] == '\t' || tag[i - 1] == '<')) {
            i += cle.size();
            continue;
        }
        size_t v = i + cle.size();
        found = true;
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            const char q = tag[v];
            const size_t f = tag.find(q, v + 1);
            return tag.substr(v + 1, f == std::string::npos ? std::string::npos : f - v - 1);
        }
        const size_t f = tag.find_first_of(" \t>", v);
        return tag.substr(v, f == std::string::npos ? std::string::npos : f - v);
    }
    return {};
}

}  // namespace

// Text is taken as one byte per character. Run it once and before any markup is added, as a second
// pass would encode the '&' of the entities again.
void EncodeHtml(std::string& texte)
{
    std::string out;
    out.reserve(texte.size());
    for (char ch : texte) {
        // Without the unsigned cast a signed char above 127 would be negative and miss the table.
        // Byte 233 gives index 73, eacute; 128 to 159 pass unchanged.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"') out += "&quot;";
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c >= 160) out += std::string("&") + kEntites[c - 160] + ";";
        else out += ch;
    }
    texte = std::move(out);
}

// Works on one line already through EncodeHtml, whose entities contain no '/', and expands the
// two-character marks into tags. Encoding afterwards would destroy those tags.
void FormateLigne(std::string& texte, const std::string& dossierPages)
{
    std::string out;
    // Up to the next '/' (or the end), past it.
    const auto jusque = [&](size_t& i) {
        // Without a further '/' the rest of the line is taken and i goes to the end, so the next
        // call returns an empty string.
        const size_t f = texte.find('/', i);
        std::string s = texte.substr(i, f == std::string::npos ? std::string::npos : f - i);
        i = f == std::string::npos ? texte.size() : f + 1;
        return s;
    };
    size_t i = 0;
    while (i < texte.size()) {
        const char c = texte[i];
        if (c != '/' || i + 1 >= texte.size()) {
            out += c;
            ++i;
            continue;
        }
        const char m = texte[i + 1];
        i += 2;
        switch (m) {
        case '.': out += "<LI>"; break;
        case '/': out += "/"; break;
        case 'G': out += "<B>"; break;
        case 'g': out += "</B>"; break;
        case 'I': out += "<I>"; break;
        case 'i': out += "</I>"; break;
        case 'R': out += "<FONT COLOR='#FF0000'>"; break;
        case 'r': out += "</FONT><FONT COLOR='#000000'>"; break;
        // /lVoir/plan/ gives the text Voir linking to plan.htm; the closing '/' is swallowed.
        case 'l': {
            const std::string t = jusque(i);
            const std::string page = jusque(i);
            out += "<a href='" + page + ".htm'>" + t + "</a>";
            break;
        }
        case 'p': {
            const std::string t = jusque(i);
            const std::string popup = jusque(i);
            out += "<a href='JavaScript:HHCTRL.TextPopup(" + popup + ",popfont,9,9,-1,-1)'>" + t + "</A>";
            break;
        }
        case 'd': {
            const std::string image = jusque(i);
            out += "<IMG SRC='image\\" + image + "' alt='" + image;
            // plan.v2.gif looks for its map in image\plan.v2.txt. The lines of that file go in
            // raw, after the encoding step, so they must already be HTML.
            const size_t point = image.rfind('.');
            const std::string carte = point == std::string::npos ? image : image.substr(0, point);
            std::vector<std::string> lignes;
            if (!carte.empty() && LitLignes(dossierPages + "image\\" + carte + ".txt", lignes)) {
                out += "' usemap='#" + carte + "'>\n";
                for (const std::string& l : lignes) out += l + "\n";
            } else {
                out += "'>";
            }
            break;
        }
        // An unknown mark loses its slash and keeps its letter: /x gives x.
        default: out += m; break;
        }
    }
    texte = out + "<BR>\n";
}

// ---- the text compiler

CompilationTexte CompileTexte(const std::vector<std::string>& lignes, const std::string& n, const std::string& dossier)
{
    // lignes is a run of pages: a title line starting with /$, a file name line, a keyword line,
    // one line that is passed over, then the body.
    CompilationTexte r;
    std::string hhp = "[Options]\nBinary TOC = Yes\nCompatibility = 1.1 Or later\n";
    hhp += "Compiled file = " + n + ".chm\nContents file = " + n + ".hhc\nDefault Window = main\n"
           "Display compile progress=Yes\nFull-text search=Yes\n";
    hhp += "index file = " + n + ".hhk\nLanguage=0x40c Français - standard\n\n[WINDOWS]\n";
    hhp += "main=\"Aide " + n + "\",\"" + n + ".hhc\",\"" + n + ".hhk\",\"defaut.htm\",\"defaut.htm\",,,,,0x2520,,0x284e,"
           "[1077,54,1997,711],,,,0,,,0\n\n[INFOTYPES]\n";
    std::string hhk = kDebutListe, hhc = kDebutListe;
    std::string page, nomPage;
    // Stores the page under construction. Does nothing before the first title, nor for a page
    // whose name came out empty.
    const auto fermePage = [&](const char* fin) {
        if (nomPage.empty()) return;
        page += fin;
        r.pages.emplace_back(nomPage + ".htm", std::move(page));
        page.clear();
    };
    for (size_t i = 0; i < lignes.size(); ++i) {
        const std::string& l = lignes[i];
        // Drops a two-character prefix; a line too short, or past the end of lignes, counts as
        // empty, so a cut-off last header is read without leaving the vector.
        const auto reste = [&](size_t k) { return k < lignes.size() && lignes[k].size() > 2 ? lignes[k].substr(2) : std::string(); };
        if (l.compare(0, 2, "/$") == 0) {
            const std::string titre = trim(l.substr(2));
            const std::string nom = trim(reste(i + 1));
            const std::string cles = reste(i + 2);
            // With the loop's own step this moves four lines on: a title at 0 resumes at 4. Name
            // and keywords are read before, while i still points at the title.
            i += 3;
            fermePage("<HR></P>\n</BODY>\n</HTML>\n");
            nomPage = nom;
            std::string enc = titre, encMaj = majuscules(titre);
            EncodeHtml(enc);
            EncodeHtml(encMaj);
            page = "<HTML>\n<HEAD>\n<TITLE>" + enc + "</TITLE>\n<OBJECT\nid=HHCTRL type=\"application/x-oleobject\"\n";
            page += "classid=\"clsid:adb880a6-d8ff-11cf-9377-00aa003b7a11\">\n";
            page += "</OBJECT>\n<SCRIPT language=javascript\nSRC='popup.txt'>\n";
            page += "</SCRIPT>\n</HEAD>\n<FONT FACE='New Roman' SIZE=2>\n";
            page += "<b><a name=\"" + nom + ".htm\"></a>" + encMaj + "</b><P>";
            page += "<IMG SRC='Image\\Bande noire et verte.gif' WIDTH=600 HEIGHT=4></P>\n";
            hhc += "<LI> <OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"" + enc +
                   "\">\n<param name=\"Local\" value=\"" + nom + ".htm\">\n</OBJECT>\n";
            // plan;x;coupe indexes plan and coupe: pieces of one character or none are dropped,
            // which also covers an empty keyword line.
            size_t a = 0;
            while (a <= cles.size()) {
                size_t b = cles.find(';', a);
                if (b == std::string::npos) b = cles.size();
                std::string cle = trim(cles.substr(a, b - a));
                a = b + 1;
                if (cle.size() <= 1) continue;
                EncodeHtml(cle);
                hhk += "<LI> <OBJECT type=\"text/sitemap\">\n<param name=\"Name\" value=\"" + cle + "\">\n";
                hhk += "<param name=\"Name\" value=\"" + enc + "\">\n";
                // The second Local has no extension. pagesDe picks it up like the first, and
                // copieRelatif passes over it when no such file exists.
                hhk += "<param name=\"Local\" value=\"" + nom + ".htm\">\n<param name=\"Local\" value=\"" + nom + "\">\n";
                hhk += "</OBJECT>\n";
            }
            continue;
        }
        // Lines ahead of the first title and those starting with an apostrophe yield nothing; an
        // empty line goes on and becomes a line break.
        if (nomPage.empty() || (!l.empty() && l[0] == '\'')) continue;
        if (l.compare(0, 2, "/+") == 0 || l.compare(0, 2, "/-") == 0 || l.compare(0, 3, "___") == 0 ||
            l.compare(0, 2, "/1") == 0 || l.compare(0, 2, "/2") == 0 || l.compare(0, 2, "/3") == 0) {
            std::string t = l.size() > 2 ? l.substr(2) : std::string();
            if (l[1] == '+') page += "<UL>\n";
            else if (l[1] == '-') page += "</UL>\n";
            else if (l[0] == '_') page += "<P><HR></P>\n";
            else if (l[1] == '1') {
                t = majuscules(t);
                EncodeHtml(t);
                page += "<BR><B>" + t + "</B>\n";
            } else if (l[1] == '2') {
                EncodeHtml(t);
                page += "<UL><B>" + t + "</B></UL>\n";
            } else {
                EncodeHtml(t);
                page += "<UL><UL><I>" + t + "</I></UL></UL>\n";
            }
            // These lines take the following line with them: /1 at 10 continues at 12.
            ++i;
            continue;
        }
        std::string corps = l;
        EncodeHtml(corps);
        FormateLigne(corps, dossier);
        page += corps;
    }
    // Only a new title closes a page inside the loop, so the last one is closed here.
    fermePage("<HR></P></BODY>\n</HTML>\n");
    hhk += "</UL>\n</BODY>\n</HTML>\n";
    hhc += "</UL>\n</BODY>\n</HTML>\n";
    r.hhp = std::move(hhp);
    r.hhc = std::move(hhc);
    r.hhk = std::move(hhk);
    return r;
}

int CompileTexteAideFichier(const std::string& fichierTxt)
{
    std::vector<std::string> lignes;
    if (!LitLignes(fichierTxt, lignes)) {
        mprintf("\n%s res=%d\n", fichierTxt.c_str(), -1);
        return -1;
    }
    const std::string dossier = DOS::GetPName(fichierTxt.c_str(), "UR");
    const std::string n = DOS::GetPName(fichierTxt.c_str(), "N");
    const std::string projet = dossier + n + ".Hhp";
    const CompilationTexte c = CompileTexte(lignes, n, dossier);
    bool ok = true;
    // The write stands before && ok, so a failure does not keep the other files from being
    // written; ok only remembers it.
    for (const auto& [nom, texte] : c.pages) ok = sys::replaceFile(dossier + nom, texte) && ok;
    ok = sys::replaceFile(projet, c.hhp) && ok;
    ok = sys::replaceFile(dossier + n + ".hhk", c.hhk) && ok;
    ok = sys::replaceFile(dossier + n + ".hhc", c.hhc) && ok;
    if (!ok) {
        mprintf("\n%s res=%d\n", (dossier + n).c_str(), -1);
        return -1;
    }
    return ConstruitAide(projet);
}

// ---- the bookmark builder

std::vector<Signet> SignetsDePage(const std::string& texte, const std::string& relative)
{
    // Expects the text as CompileSignetsListe prepares it, without line ends and with runs of
    // blanks reduced, since the search wants exactly one space between a and name.
    std::vector<Signet> out;
    size_t pos = 0;
    for (;;) {
        const size_t a = ifind(texte, "<a name=", pos);
        if (a == std::string::npos) break;
        const size_t ferme = ifind(texte, "</a>", a);
        if (ferme == std::string::npos) break;
        size_t finTag = texte.find('>', a);
        if (finTag == std::string::npos || finTag > ferme) finTag = ferme;
        const std::string tag = texte.substr(a, finTag - a);
        pos = ferme + 4;
        bool aNom = false, aIndex = false, aTitre = false;
        Signet s;
        s.nom = attribut(tag, "name", aNom);
        const std::string index = attribut(tag, "index", aIndex);
        s.titre = attribut(tag, "title", aTitre);
        if (s.nom.empty()) continue;
        // One-character names go on bare: EcritSignets reads + and - as level changes and lists no
        // entry for the others, their page being empty.
        if (s.nom.size() == 1) {
            out.push_back(s);
            continue;
        }
        // A title attribute that is present but empty suppresses this search, and EcritSignets
        // then leaves the bookmark out of the contents.
        if (!aTitre) {
            // The first text of more than two characters after the bookmark.
            size_t i = finTag + 1;
            // Starts inside the anchor itself, then runs on past its end; tags are jumped, and
            // each stretch of text between them is judged alone.
            while (i < texte.size()) {
                if (texte[i] == '<') {
                    const size_t f = texte.find('>', i);
                    i = f == std::string::npos ? texte.size() : f + 1;
                    continue;
                }
                const size_t f = texte.find('<', i);
                const std::string t = trim(texte.substr(i, f == std::string::npos ? std::string::npos : f - i));
                i = f == std::string::npos ? texte.size() : f;
                if (t.size() > 2) {
                    s.titre = t;
                    break;
                }
            }
        }
        // Leading dots give the level and stay in the anchor: ..plan in a.htm gives page
        // a.htm#..plan and keyword plan. A name equal to the page's own path links to the page
        // without an anchor.
        const size_t points = s.nom.find_first_not_of('.');
        std::string nu = points == std::string::npos ? std::string() : s.nom.substr(points);
        s.page = sys::equalsNoCase(nu, relative) ? relative : relative + "#" + s.nom;
        if (nu.size() > 4 && sys::equalsNoCase(std::string_view(nu).substr(nu.size() - 4), ".htm")) nu.resize(nu.size() - 4);
        if (!nu.empty()) s.motsCles.push_back(nu);
        size_t k = 0;
        while (aIndex && k <= index.size()) {
            size_t f = index.find(',', k);
            if (f == std::string::npos) f = index.size();
            const std::string m = trim(index.substr(k, f - k));
            if (!m.empty()) s.motsCles.push_back(m);
            k = f + 1;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Appends to entrees without clearing it; false means the file could not be read, whereas a file
// of apostrophe lines gives true and adds nothing.
bool LitListe(const std::string& fichier, std::vector<std::string>& entrees)
{
    std::vector<std::string> lignes;
    if (!LitLignes(fichier, lignes)) return false;
    for (std::string l : lignes) {
        l = trim(l);
        if (l.size() <= 1 || l[0] == '\'') continue;
        entrees.push_back(l);
    }
    return true;
}

// niveau is the number of UL lists open in hhc. For .A, ..B, .C: A at level 1 opens 2, B opens 3,
// C closes two lists to return to 1 and opens 2. A name without dots stays at the current level
// and opens none.
void EcritSignets(const std::vector<Signet>& signets, std::string& hhc, std::string& hhk)
{
    hhc = kDebutListe;
    hhk = kDebutListe;
    int niveau = 1;
    for (const Signet& s : signets) {
        if (s.nom == "+") {
            hhc += "<UL>\n";
            ++niveau;
            continue;
        }
        if (s.nom == "-") {
            // A surplus - is ignored, so the base list is not closed before the end.
            if (niveau > 1) {
                hhc += "</UL>\n";
                --niveau;
            }
            continue;
        }
        const size_t q0 = s.nom.find_first_not_of('.');
        const int q = static_cast<int>(q0 == std::string::npos ? s.nom.size() : q0);
        if (q != 0 && q < niveau) {
            while (niveau > q) {
                hhc += "</UL>\n";
                --niveau;
            }
        }
        // Comes after the closing above: a bookmark without page still brings the level back but
        // adds no entry and opens no list.
        if (s.page.empty()) continue;
        if (!s.titre.empty()) hhc += entree(s.titre, s.page);
        if (q != 0) {
            hhc += "<UL>\n";
            ++niveau;
        }
        for (const std::string& m : s.motsCles) hhk += entree(m, s.page);
    }
    // Counts down to 0, so the list opened by kDebutListe is closed too; hhk has only that one.
    for (; niveau > 0; --niveau) hhc += "</UL>\n";
    hhc += "</BODY></HTML>\n";
    hhk += "</UL>\n</BODY></HTML>\n";
}

// Splits nom;titre;page, where missing parts stay empty and the page keeps any further ';'. The
// value .plan;Le plan;plan.htm gives the name .plan, that title and page, and the keyword plan.
Signet SignetIndex(const std::string& valeur)
{
    Signet s;
    const size_t a = valeur.find(';');
    const size_t b = a == std::string::npos ? a : valeur.find(';', a + 1);
    s.nom = trim(valeur.substr(0, a));
    if (a != std::string::npos) s.titre = trim(valeur.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    if (b != std::string::npos) s.page = trim(valeur.substr(b + 1));
    if (s.nom.empty()) s.nom = ".";
    const size_t points = s.nom.find_first_not_of('.');
    if (s.nom.size() > 1 && points != std::string::npos) s.motsCles.push_back(s.nom.substr(points));
    return s;
}

// Returns -2 when no bookmark was found, -1 when a file could not be written, otherwise what
// ConstruitAide returns. Bookmarks keep the order of entrees, on which the nesting depends.
int CompileSignetsListe(const std::string& projet, const std::vector<std::string>& entrees)
{
    const std::string racine = DOS::GetPName(projet.c_str(), "UR");
    std::vector<Signet> signets;
    for (const std::string& e : entrees) {
        const size_t egal = e.find('=');
        if (egal == std::string::npos) continue;
        const std::string cle = majuscules(trim(e.substr(0, egal)));
        const std::string valeur = trim(e.substr(egal + 1));
        mprintf("\n File :%s ", valeur.c_str());
        if (cle == "INDEX") {
            signets.push_back(SignetIndex(valeur));
        } else if (cle == "FHTM") {
            const std::string chemin = barres(valeur);
            // chemin is opened, rel goes into the links. A path outside the project folder stays
            // whole, and one with a drive is then left out by ConstruitAide.
            std::string rel = chemin;
            if (rel.size() >= racine.size() && sys::equalsNoCase(std::string_view(rel).substr(0, racine.size()), racine))
                rel = rel.substr(racine.size());
            std::string brut;
            if (!sys::readFile(chemin, brut)) continue;
            std::string texte;
            // Line ends vanish and only the first blank of a run is kept, so space, tab, space
            // becomes one space.
            for (size_t i = 0; i < brut.size(); ++i) {
                const char c = brut[i];
                if (c == '\r' || c == '\n') continue;
                if ((c == ' ' || c == '\t') && !texte.empty() && (texte.back() == ' ' || texte.back() == '\t')) continue;
                texte += c;
            }
            for (size_t q; (q = texte.find("&quot;")) != std::string::npos;) texte.replace(q, 6, "'");
            for (Signet& s : SignetsDePage(texte, rel)) {
                std::string cles;
                for (const std::string& m : s.motsCles) cles += (cles.empty() ? "" : ",") + m;
                mprintf("\n Index=%s ", cles.c_str());
                mprintf(" Title=%s ", s.titre.c_str());
                signets.push_back(std::move(s));
            }
        }
    }
    // Tested before the old files are moved, so an empty result leaves the existing contents and
    // index alone.
    if (signets.empty()) {
        mMessageBox(0, "", "pas de SIGNETS Trouvés");
        return -2;
    }
    const std::string p = sansExtension(projet);
    if (sys::fileExists(p + ".hhc")) sys::moveFile(p + ".hhc", p + "_Table_of_Contents.bak", true);
    if (sys::fileExists(p + ".hhk")) sys::moveFile(p + ".hhk", p + "_Index.bak", true);
    std::string hhc, hhk;
    EcritSignets(signets, hhc, hhk);
    if (!sys::replaceFile(p + ".hhc", hhc) || !sys::replaceFile(p + ".hhk", hhk)) {
        mprintf("\n%s res=%d\n", p.c_str(), -1);
        return -1;
    }
    return ConstruitAide(projet);
}

// ---- the build step

namespace {

// The Local values of a contents or index file, without their anchors.
void pagesDe(const std::string& texte, std::vector<std::string>& pages, std::set<std::string>& vues)
{
    // vues holds uppercase forms, pages the first spelling met: a.htm#x then A.HTM#y give one
    // page, a.htm. ConstruitAide passes the same pair for contents and index, so a page in both is
    // listed once.
    size_t i = 0;
    while ((i = ifind(texte, "<param", i)) != std::string::npos) {
        const size_t f = texte.find('>', i);
        const std::string tag = texte.substr(i, f == std::string::npos ? std::string::npos : f - i);
        i = f == std::string::npos ? texte.size() : f;
        bool a = false, b = false;
        if (!sys::equalsNoCase(attribut(tag, "name", a), "Local")) continue;
        std::string v = attribut(tag, "value", b);
        const size_t diese = v.find('#');
        if (diese != std::string::npos) v.resize(diese);
        v = barres(v);
        if (!v.empty() && vues.insert(majuscules(v)).second) pages.push_back(v);
    }
}

// The folder's contents page: the contents as nested links.
std::string sommaire(const std::string& hhc, const std::string& titre)
{
    std::string out = "<HTML>\n<HEAD>\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n<TITLE>" +
                      titre + "</TITLE>\n</HEAD>\n<BODY>\n";
    size_t i = 0;
    while (i < hhc.size()) {
        if (hhc[i] != '<') {
            ++i;
            continue;
        }
        // ifind returning i itself means the tag starts here; any other '<' is stepped over, so
        // only lists and objects reach the output.
        if (ifind(hhc, "<UL>", i) == i) {
            out += "<ul>\n";
            i += 4;
        } else if (ifind(hhc, "</UL>", i) == i) {
            out += "</ul>\n";
            i += 5;
        } else if (ifind(hhc, "<OBJECT", i) == i) {
            const size_t f = ifind(hhc, "</OBJECT>", i);
            const std::string objet = hhc.substr(i, f == std::string::npos ? std::string::npos : f - i);
            i = f == std::string::npos ? hhc.size() : f + 9;
            std::string nom, local;
            size_t k = 0;
            while ((k = ifind(objet, "<param", k)) != std::string::npos) {
                const size_t g = objet.find('>', k);
                const std::string tag = objet.substr(k, g == std::string::npos ? std::string::npos : g - k);
                k = g == std::string::npos ? objet.size() : g;
                bool a = false, b = false;
                const std::string n = attribut(tag, "name", a);
                if (sys::equalsNoCase(n, "Name") && nom.empty()) nom = attribut(tag, "value", b);
                if (sys::equalsNoCase(n, "Local") && local.empty()) local = attribut(tag, "value", b);
            }
            for (char& c : local)
                if (c == '\\') c = '/';
            if (!local.empty()) out += "<li><a href=\"" + local + "\">" + nom + "</a></li>\n";
        } else {
            ++i;
        }
    }
    return out + "</BODY>\n</HTML>\n";
}

// True also means nothing to do: a path that leaves the folder, a missing file or a directory is
// passed over without an error. Only a failed copy gives false. vers must end with a backslash, so
// that rfind finds one.
bool copieRelatif(const std::string& depuis, const std::string& vers, const std::string& rel)
{
    if (!relatifSur(rel) || !sys::fileExists(depuis + rel) || sys::isDirectory(depuis + rel)) return true;
    const std::string cible = vers + rel;
    sys::createDirectories(cible.substr(0, cible.rfind('\\')));
    return sys::copyFile(depuis + rel, vers + rel, false);
}

}  // namespace

// Copies into a folder named after the project, beside it. The .hhc and .hhk files alone say which
// pages are taken. Returns 0, or -1 after a failed folder creation, copy or write.
int ConstruitAide(const std::string& projet)
{
    const std::string base = DOS::GetPName(projet.c_str(), "UR");
    const std::string p = sansExtension(projet);
    const std::string dossier = p + "\\";
    bool ok = sys::createDirectories(p);
    std::string hhc, hhk;
    sys::readFile(p + ".hhc", hhc);
    sys::readFile(p + ".hhk", hhk);
    std::vector<std::string> pages;
    std::set<std::string> vues;
    pagesDe(hhc, pages, vues);
    pagesDe(hhk, pages, vues);
    std::set<std::string> copies;
    for (const std::string& page : pages) {
        if (!relatifSur(page)) continue;
        ok = copieRelatif(base, dossier, page) && ok;
        // What the page uses: its images and scripts.
        std::string texte;
        if (!sys::readFile(base + page, texte)) continue;
        const size_t sep = page.rfind('\\');
        // src is relative to the page: image\x.gif in sous\a.htm becomes sous\image\x.gif.
        const std::string repPage = sep == std::string::npos ? std::string() : page.substr(0, sep + 1);
        size_t i = 0;
        while ((i = ifind(texte, "src=", i)) != std::string::npos) {
            size_t v = i + 4;
            i = v;
            std::string valeur;
            if (v < texte.size() && (texte[v] == '\'' || texte[v] == '"')) {
                const size_t f = texte.find(texte[v], v + 1);
                if (f == std::string::npos) break;
                valeur = texte.substr(v + 1, f - v - 1);
            } else {
                const size_t f = texte.find_first_of(" \t\r\n>", v);
                valeur = texte.substr(v, f == std::string::npos ? std::string::npos : f - v);
            }
            const std::string rel = barres(repPage + valeur);
            // A colon marks an address or a drive, not a file below the page's folder. insert
            // comes last, so only values that passed the other tests are remembered, and a file
            // used by several pages is copied once.
            if (valeur.empty() || valeur.find(':') != std::string::npos || !copies.insert(majuscules(rel)).second) continue;
            ok = copieRelatif(base, dossier, rel) && ok;
        }
    }
    const std::string titre = DOS::GetPName(projet.c_str(), "N");
    // Unlike the copies, this write is skipped once something failed; the links come from the
    // contents alone, not the index.
    ok = ok && sys::replaceFile(dossier + "index.htm", sommaire(hhc, titre));
    const int res = ok ? 0 : -1;
    mprintf("\n%s res=%d\n", dossier.c_str(), res);
    return res;
}

}  // namespace zuvuzerevu
