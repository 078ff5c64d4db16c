/*
 * Turns the text of an HTML template into named modules, fills the fields of a module's format
 * with text and sends the result to the output file. Parse cuts the text and stores the modules
 * among the variables; Module then picks the current one, m_pSub, without which the field and
 * buffer calls return 0. Using, UsingDiv and UsingEnd copy the format from the position m_N1
 * onwards into the buffer m_Texte4, and WriteBuffer sends that buffer out. Secondary templates
 * write through their master's file and raise its counters. Adding or removing variables raises a
 * generation number, which makes the name cache of Cherche stale, and drops m_pSub when its module
 * goes.
 */
#include "control/modele/CModele.h"

#include <algorithm>
#include <cstring>

#include "control/modele/Outils.h"
#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"

namespace {

constexpr const char* kOuverture = "<!--$SUB ";
constexpr const char* kFermeture = "<!--/$SUB-->";
constexpr const char* kSautPage =
    "\n<DIV clear='all' style='page-break-before:always;height:0px;line-height:0px'> </DIV>\n";

void boite(const std::string& texte)
{
    sys::messageBox(0, texte, "Tavik", sys::MB_OK | sys::MB_ICONWARNING);
}

// Line ends made single line feeds, then the blanks at the start of every
// line dropped (empty lines with them).
std::string normalise(const std::string& brut)
{
    std::string t;
    t.reserve(brut.size());
    bool debut = true;
    for (std::size_t i = 0; i < brut.size(); ++i) {
        char c = brut[i];
        if (c == '\r') {
            // The '\n' that follows ends the line on the next turn; a '\r' on its own becomes the
            // line feed itself.
            if (i + 1 < brut.size() && brut[i + 1] == '\n') continue;
            c = '\n';
        }
        // debut stays true through a whole run of blanks and line feeds, so "a\n\n \tb" becomes
        // "a\nb".
        if (debut && (c == ' ' || c == '\t' || c == '\n')) continue;
        t += c;
        debut = c == '\n';
    }
    return t;
}

// These continue a field, but field() starts one at a '#': in "+##" the '+' is copied as plain
// text.
bool estChamp(char c) { return c == '#' || c == '+' || c == '-' || c == '.' || c == '_'; }

// The visible length of a line up to its first line feed (tags not counted).
std::size_t visible(std::string_view l)
{
    // A tag left open hides the rest of the line from the count.
    std::size_t n = 0;
    bool balise = false;
    for (char c : l) {
        if (c == '\n') break;
        if (balise) {
            if (c == '>') balise = false;
        } else if (c == '<') {
            balise = true;
        } else {
            ++n;
        }
    }
    return n;
}

// The offset in l after count visible characters (tags not counted).
std::size_t apresVisibles(std::string_view l, std::size_t count)
{
    std::size_t n = 0, i = 0;
    bool balise = false;
    for (; i < l.size() && l[i] != '\n'; ++i) {
        if (balise) {
            if (l[i] == '>') balise = false;
            continue;
        }
        if (l[i] == '<') {
            balise = true;
            continue;
        }
        // The test comes at the next visible character, so tags standing right after the last
        // counted one fall before the offset. With "ab" in bold followed by "cd" and a count of 2,
        // the offset is that of 'c' and the closing tag stays with the printed part.
        if (n == count) break;
        ++n;
    }
    return i;
}

}  // namespace

// A master points to itself, so m_pMaitre can be followed without a null test, and m_pMaitre ==
// this tells a master from a secondary.
CModele::CModele(CModele* maitre) : m_pMaitre(maitre ? maitre : this) {}

CModele::~CModele()
{
    try {
        // Secondaries go first, while the output file they write through is still open. The catch
        // is needed because an exception leaving a destructor ends the program.
        CloseModele(0xF);
        if (m_pFile) std::fclose(m_pFile);
        m_pFile = nullptr;
        for (int i = 0; i < m_Variables.GetSize(); ++i) liberObjet(*m_Variables.GetAt(i));
    } catch (...) {
    }
    OublieModele(this);
}

CString CModele::Parse(std::string brut, const char* chemin)
{
    const std::string t = normalise(brut);
    // The choice of a current module does not outlast a new Parse: Module must be called again.
    // Modules of an earlier template stay unless a new one takes their name.
    m_pSub = nullptr;
    std::size_t depart = 0;
    const std::size_t body = trouveSansCasse(t, "<body", 0);
    // Without a body tag no HEAD module is made, and modules are searched from the start of the
    // text.
    if (body == std::string::npos) {
        boite("Votre Modèle n'a pas d'élément <body>");
    } else {
        std::size_t fin = t.find('>', body);
        if (fin == std::string::npos) fin = t.size();
        std::string tete = t.substr(0, fin);
        const std::size_t base = tete.find("<base href=");
        if (base != std::string::npos) {
            const std::size_t gt = tete.find('>', base);
            tete.erase(base, gt == std::string::npos ? std::string::npos : gt - base + 1);
        }
        // tete was cut just before the '>' of the body tag, or at the end of the text when there
        // is none; this closes the tag.
        tete += ">\r\n";
        CVariable* ancienne = m_Variables.find("HEAD");
        // A head under 101 bytes does not replace a HEAD module already there. A second template
        // starting directly with a bare body tag gives 8 bytes, so the first template's head is
        // kept; with no earlier HEAD module, the short one is stored.
        if (!(ancienne && ancienne->m_Type == CVariable::Module && tete.size() < 101)) {
            CSubModule* head = AddModule("HEAD");
            head->m_Format = tete;
            // With the buffer already filled, WriteBuffer can send the head without a Using call
            // before it.
            head->m_Texte4 = tete;
        }
        // When the body tag has no '>', fin is the text's size and fin + 1 would lie past the end.
        depart = std::min(t.size(), fin + 1);
    }
    int crees = 0;
    std::size_t p = depart;
    for (;;) {
        const std::size_t ouvre = trouveSansCasse(t, kOuverture, p);
        if (ouvre == std::string::npos) break;
        std::size_t i = ouvre + std::strlen(kOuverture);
        while (i < t.size() && t[i] == ' ') ++i;
        // A name takes the codes 48 to 127, so '-', '.', blanks and accented bytes end it: "ART-1"
        // names the module ART and leaves "-1" as the start of its code.
        const std::size_t debutNom = i;
        while (i < t.size() && static_cast<unsigned char>(t[i]) > 47 && static_cast<unsigned char>(t[i]) < 128) ++i;
        const std::string nomModule = t.substr(debutNom, i - debutNom);
        while (i < t.size() && static_cast<unsigned char>(t[i]) <= 32) ++i;
        const std::size_t finCode = t.find("-->", i);
        const std::size_t ferme = t.find(kFermeture, i);
        const std::size_t suivant = trouveSansCasse(t, kOuverture, i);
        // The closing marker ends in "-->" itself. When the code's own "-->" is missing, the
        // search finds the marker's one, 9 characters after ferme, and finCode > ferme shows it.
        // An opening marker before the closing one means that two modules run into each other.
        const bool malFormee = finCode == std::string::npos || ferme == std::string::npos || finCode > ferme ||
                               (suivant != std::string::npos && suivant < ferme);
        if (malFormee) {
            boite("Le module :'" + nomModule +
                  "' est mal délimité.\nTout Module se présente de la Forme:\n<!--$SUB MONMODULE\n  Code du "
                  "module...\n-->\n  Format du Module\n<!--/$SUB-->");
            // A missing marker ends the search; in the other cases the module is still stored
            // after the message.
            if (finCode == std::string::npos || ferme == std::string::npos) break;
        }
        // The code runs to "-->", cut at the closing marker when that comes first.
        const std::size_t codeFin = std::min(finCode, ferme);
        std::string code = t.substr(i, codeFin - i);
        std::string format;
        if (finCode < ferme) {
            std::size_t f = finCode + 3;
            while (f < ferme && static_cast<unsigned char>(t[f]) <= 32) ++f;
            // A format may start with its own comment opener, which is left out of it. With an
            // empty format, f stands on the closing marker, which begins with the same four
            // characters; without the '/' test, f would pass ferme and the length ferme - f would
            // wrap round.
            if (t.compare(f, 4, "<!--") == 0 && t.compare(f, 5, "<!--/") != 0) {
                f += 4;
                while (f < ferme && static_cast<unsigned char>(t[f]) <= 32) ++f;
            }
            format = t.substr(f, ferme - f);
        }
        // p moves on before the name is tested, so the continue below does not meet the same
        // module again.
        p = ferme + std::strlen(kFermeture);
        if (nomModule.empty()) {
            boite("Probleme de Création de Module ");
            continue;
        }
        CSubModule* m = AddModule(nomModule.c_str());
        if (!m) continue;
        m->m_Code = std::move(code);
        m->m_Format = std::move(format);
        // A name met twice counts twice, though the later module replaces the earlier; HEAD is not
        // counted.
        ++crees;
    }
    m_strModele = chemin ? chemin : "";
    SetStr("$MODELE", m_strModele.c_str());
    char reponse[900];
    // snprintf cuts the answer at 899 characters, so a very long path loses its end and the
    // closing ';'.
    std::snprintf(reponse, sizeof reponse, "Open Modele Ok;Esclave=%d;NSub=%d;Path=%s;", GetNoEsclave(), crees,
                  m_strModele.c_str());
    return reponse;
}

// ------------------------------------------------------------ modules

CSubModule* CModele::AddModule(const char* nom)
{
    if (!nom || !*nom) return nullptr;
    auto* m = new CSubModule;
    m->m_Nom = nom;
    // The copy of the name in the module is held to 19 characters, while the variable is made from
    // the full name.
    if (m->m_Nom.size() > 19) m->m_Nom.resize(19);
    Ajoute(new CVariable(nom, CVariable::Module, m));
    return m;
}

CSubModule* CModele::GetModule(const char* nom)
{
    if (!nom || !*nom) return nullptr;
    CVariable* v = m_Variables.find(nom);
    // Modules share their names with the other variables, so a text or number of this name gives
    // null.
    return v && v->m_Type == CVariable::Module ? static_cast<CSubModule*>(v->m_Value.pointeur) : nullptr;
}

int CModele::Module(const char* nom)
{
    CSubModule* m = GetModule(nom);
    if (!m) return -3;
    // The master's count covers writes by its secondaries too: once one of them has called
    // WriteBuffer, HEAD can no longer be chosen. A refused call leaves the former m_pSub current.
    if (sys::equalsNoCase(nom, "HEAD") && m_pMaitre->m_nWrite > 0) return -3;
    m_pSub = m;
    return 1;
}

int CModele::GetBuffer(CString& texte, int option)
{
    if (!m_pSub) return 0;
    texte = m_pSub->m_Texte4;
    // Bit 1 rewinds the format and bit 2 empties the buffer, after the text has been copied out; 3
    // does both.
    if (option & 1) m_pSub->m_N1 = 0;
    if (option & 2) m_pSub->m_Texte4.clear();
    return 1;
}

int CModele::SetBuffer(const char* texte, int rembobine)
{
    if (!m_pSub) return 0;
    m_pSub->m_Texte4 = texte ? texte : "";
    if (rembobine) m_pSub->m_N1 = 0;
    return 1;
}

// ------------------------------------------------------------ fields

int CModele::Using(const char* texte, int option)
{
    if (!m_pSub) return 0;
    return field(texte, option);
}

// Returns the number of lines written, 1 for a null text, and 0 when no field is left or when,
// with bit 1 of option, a further line is due but no closing DIV follows. In that last case the
// first line is already in the buffer and m_N1 is past the field.
int CModele::field(const char* texte, int option)
{
    CSubModule& s = *m_pSub;
    const std::string& f = s.m_Format;
    // The clamp keeps a negative or too large m_N1 from reading outside the format.
    std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, s.m_N1)), f.size());
    // 1. the next field start
    std::size_t debut = pos;
    for (;; ++debut) {
        debut = f.find('#', debut);
        // Neither the buffer nor m_N1 has changed at this point, so UsingEnd can still copy the
        // rest of the format.
        if (debut == std::string::npos) {
            const std::string m = "Using(" + std::string(texte ? texte : "") + ") : Pas assez de Champ '###' dans " + f;
            mprintf("%s", m.c_str());
            boite(m);
            return 0;
        }
        // In "color:#FF0000" the '#' follows ':' and precedes 'F', so it is passed over; in ":##"
        // the next character is a '#', code 35, and the field is taken.
        const bool couleur = debut + 1 < f.size() && static_cast<unsigned char>(f[debut + 1]) >= 48 && debut > 0 &&
                             (f[debut - 1] == '"' || f[debut - 1] == ':');
        if (!couleur) break;
    }
    // 2. the text before it
    s.m_Texte4.append(f, pos, debut - pos);
    // 3. the field
    std::size_t finChamp = debut;
    char mode = 0;
    std::size_t point = std::string::npos, dernierDiese = 0;
    bool blancs = false;
    while (finChamp < f.size() && estChamp(f[finChamp])) {
        const char c = f[finChamp];
        // The last sign of the run wins. Signs, points and '_' count in the width as well: "##+"
        // is three columns wide.
        if (c == '+' || c == '-') mode = c;
        else if (c == '.' && point == std::string::npos) point = finChamp;
        else if (c == '_') blancs = true;
        else if (c == '#') dernierDiese = finChamp;
        ++finChamp;
    }
    const std::string_view motif(f.data() + debut, finChamp - debut);
    const std::size_t largeur = motif.size();
    int decimales = 0;
    // In "###.##" the point is at 3 and the last '#' at 5, which gives 2 decimals; "###." gives 0
    // and the text is not treated as a number.
    if (point != std::string::npos && dernierDiese > point) decimales = static_cast<int>(dernierDiese - point);
    decimales = std::min(decimales, 9);
    // Set before the text is looked at, so a null text uses up its field too.
    s.m_N1 = static_cast<std::int32_t>(finChamp);
    // 4. no text: the field is skipped
    if (!texte) return 1;
    // 5. line by line (the text is copied only when numbers are formatted)
    std::string copie;
    if (decimales > 0) copie = texte;
    std::string_view reste = decimales > 0 ? std::string_view(copie) : std::string_view(texte);
    std::size_t r = 0;
    int lignes = 1;
    for (;;) {
        std::string_view ligne = reste.substr(r);
        if (decimales > 0) {
            const std::size_t lf = ligne.find('\n');
            const std::string nombre = formatFixe(nombreC(ligne.substr(0, lf)), decimales);
            copie.replace(r, lf == std::string_view::npos ? std::string::npos : lf, nombre);
            // The replacement can move the storage of copie, so the views reste and ligne must be
            // taken again.
            reste = copie;
            ligne = reste.substr(r);
        }
        const std::size_t lf = ligne.find('\n');
        const std::size_t longueurLigne = lf == std::string_view::npos ? ligne.size() : lf;
        std::size_t coupe = longueurLigne;  // offset in ligne where the printed part ends
        std::size_t saute = longueurLigne;  // where the rest begins
        // Most lines fit: no tag to skip when the bytes alone fit.
        if ((longueurLigne > largeur && visible(ligne) > largeur) && mode != '-') {
            // Without a sign the cut falls right at the width: "ABCDEF" in "###" prints "ABC", a
            // br tag, then "DEF", and returns 2.
            const std::size_t limite = apresVisibles(ligne, largeur);
            coupe = saute = limite;
            if (mode == '+') {
                // One more visible character is looked at, so that a space just after a word
                // filling the width counts. In six columns "abcdef gh" finds the space at 6 and
                // prints "abcdef" whole.
                const std::size_t bout = std::min(longueurLigne, apresVisibles(ligne, largeur + 1));
                std::size_t espace = std::string::npos, ponct = std::string::npos;
                for (std::size_t k = 0; k < bout; ++k) {
                    if (ligne[k] == ' ') espace = k;
                    if (k < limite && std::strchr(";+:,", ligne[k])) ponct = k;
                }
                if (espace != std::string::npos && (ponct == std::string::npos || espace > ponct)) {
                    coupe = saute = espace;
                } else if (ponct != std::string::npos) {
                    // A punctuation mark stays on the printed line, unlike a space, so it has to
                    // lie inside the width: "ab,cdefgh" in six columns is cut after "ab,".
                    coupe = saute = ponct + 1;
                }
            }
        }
        const std::string_view imprime = ligne.substr(0, coupe);
        if (blancs) {
            // Right-aligned in the field's columns, its '_' columns left blank.
            std::string cadre(largeur, ' ');
            std::size_t k = imprime.size();
            // Filled from the right: "1234" in "##_###" becomes " 1 234". Characters still left
            // when the columns run out are not written.
            for (std::size_t c = largeur; c-- > 0 && k > 0;) {
                if (motif[c] == '_') continue;
                cadre[c] = imprime[--k];
            }
            s.m_Texte4 += cadre;
        } else {
            s.m_Texte4.append(imprime);
        }
        r += saute;
        if (r >= reste.size()) break;
        // 6. the next line
        if (option & 1) {
            // The further line goes into the same DIV, with the text around the field repeated.
            // For a DIV holding "a# b" and the text "x\ny", the buffer gets "ax b", then "a" and
            // "y"; UsingDiv adds the last " b" and the closing tag.
            const std::size_t finDiv = trouveSansCasse(f, "</DIV", finChamp);
            if (finDiv == std::string::npos) return 0;
            s.m_Texte4.append(f, finChamp, finDiv - finChamp);
            const std::size_t ouvre = rtrouveSansCasse(f, "<DIV", debut);
            if (ouvre != std::string::npos) {
                const std::size_t gt = f.find('>', ouvre);
                if (gt != std::string::npos && gt < debut) s.m_Texte4.append(f, gt + 1, debut - gt - 1);
            }
        } else {
            s.m_Texte4 += "<br>";
        }
        // Drops the character the cut stopped on when its code is below '/', such as a line feed,
        // a space or a '-'. Without this step, a line feed at r would give an empty line turn
        // after turn and the loop would not end. A text ending in a line feed gets a last empty
        // line: "a\n" returns 2.
        if (static_cast<unsigned char>(reste[r]) < '/') ++r;
        ++lignes;
    }
    return lignes;
}

int CModele::UsingDiv(const char* texte)
{
    if (!m_pSub) return 0;
    CSubModule& s = *m_pSub;
    const std::string& f = s.m_Format;
    const std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, s.m_N1)), f.size());
    if (texte && *texte) {
        const int n = field(texte, 1);
        if (n == 0) return 0;
        const std::size_t apres = static_cast<std::size_t>(s.m_N1);
        const std::size_t finDiv = trouveSansCasse(f, "</DIV", apres);
        // With no closing DIV after the field, m_N1 stays right behind the field and the rest is
        // left for the next call.
        if (finDiv == std::string::npos) return n;
        std::size_t gt = f.find('>', finDiv);
        gt = gt == std::string::npos ? f.size() : gt + 1;
        s.m_Texte4.append(f, apres, gt - apres);
        s.m_N1 = static_cast<std::int32_t>(gt);
        return n;
    }
    // For an empty or null text the next DIV is left out whole: the format before it is copied and
    // m_N1 jumps past its closing tag, or to the end of the format when it has none. With no DIV
    // ahead, nothing moves and 0 is returned.
    const std::size_t div = trouveSansCasse(f, "<DIV", pos);
    if (div == std::string::npos) return 0;
    s.m_Texte4.append(f, pos, div - pos);
    const std::size_t finDiv = trouveSansCasse(f, "</DIV", div);
    std::size_t gt = finDiv == std::string::npos ? std::string::npos : f.find('>', finDiv);
    gt = gt == std::string::npos ? f.size() : gt + 1;
    s.m_N1 = static_cast<std::int32_t>(gt);
    return 1;
}

int CModele::UsingEnd()
{
    if (!m_pSub) return 0;
    CSubModule& s = *m_pSub;
    const std::size_t pos = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, s.m_N1)), s.m_Format.size());
    s.m_Texte4.append(s.m_Format, pos, std::string::npos);
    // With the position at the end, a second call adds nothing until the format is rewound.
    s.m_N1 = static_cast<std::int32_t>(s.m_Format.size());
    return 1;
}

int CModele::WriteBuffer(int option, int lignes)
{
    if (!m_pSub) return 0;
    // Counted even when no output file is open; Module goes by this count to refuse HEAD.
    ++m_pMaitre->m_nWrite;
    CSubModule& s = *m_pSub;
    if (option & 1) s.m_N1 = 0;
    std::FILE* out = fichier();
    // Below 1, lignes means the whole buffer. It is kept unless option has bit 2, so a second call
    // would write the same text again. The result here is a number of bytes, below it is the
    // number of lines asked for.
    if (lignes < 1) {
        const std::size_t n = out ? std::fwrite(s.m_Texte4.data(), 1, s.m_Texte4.size(), out) : 0;
        if (option & 2) s.m_Texte4.clear();
        return static_cast<int>(n);
    }
    std::size_t fin = 0;
    for (int i = 0; i < lignes && fin < s.m_Texte4.size(); ++i) {
        const std::size_t br = trouveSansCasse(s.m_Texte4, "<br", fin);
        const std::size_t div = trouveSansCasse(s.m_Texte4, "</div", fin);
        // npos is the largest value, so the minimum picks whichever tag exists and is npos when
        // both are missing.
        const std::size_t tag = std::min(br, div);
        if (tag == std::string::npos) {
            fin = s.m_Texte4.size();
            break;
        }
        const std::size_t gt = s.m_Texte4.find('>', tag);
        fin = gt == std::string::npos ? s.m_Texte4.size() : gt + 1;
    }
    if (out) std::fwrite(s.m_Texte4.data(), 1, fin, out);
    // What was taken leaves the buffer whatever the option, and without a file too. With 2 lines
    // asked from "a", "b" and "c" parted by br tags, "a" and "b" go with their tags and "c" stays.
    s.m_Texte4.erase(0, fin);
    return lignes;
}

int CModele::Write(const char* texte, int longueur)
{
    std::FILE* out = fichier();
    if (!out || !texte) return 0;
    // A positive length is taken as given, so texte must hold that many bytes; otherwise the text
    // ends at its zero byte.
    const std::size_t n = longueur > 0 ? static_cast<std::size_t>(longueur) : std::strlen(texte);
    return static_cast<int>(std::fwrite(texte, 1, n, out));
}

int CModele::PageBreak(int test)
{
    ++m_pMaitre->m_nPage;
    if (m_pMaitre != this) ++m_nPage;
    // A negative test just counts the page, 0 writes the break on any call, and a positive value
    // holds it back on the first page: on a new master, PageBreak(1) writes nothing the first time
    // and a break the second. The count tested is the master's, the one returned is this
    // template's own.
    if (test >= 0 && !(test != 0 && m_pMaitre->m_nPage < 2)) Write(kSautPage, 0);
    return static_cast<int>(m_nPage);
}

int CModele::AddStyle(const char* style)
{
    if (!m_pSub || !style) return 0;
    std::string& b = m_pSub->m_Texte4;
    // The style goes to the last complete tag in the buffer, so AddStyle must follow the call that
    // wrote that tag.
    const std::size_t gt = b.rfind('>');
    if (gt == std::string::npos) return 0;
    const std::size_t lt = b.rfind('<', gt);
    if (lt == std::string::npos) return 0;
    const std::string_view balise(b.data() + lt, gt - lt);
    const std::size_t attr = trouveSansCasse(balise, "style=", 0);
    if (attr != std::string::npos) {
        const std::size_t ouvre = lt + attr + 6;
        const char q = ouvre < gt ? b[ouvre] : 0;
        std::size_t fermeQ = (q == '"' || q == '\'') ? b.find(q, ouvre + 1) : std::string::npos;
        if (fermeQ == std::string::npos || fermeQ > gt) {
            // Unquoted: the value runs to the next blank or the tag's end.
            fermeQ = b.find_first_of(" >", ouvre);
        }
        std::string ajout;
        // The ';' parts the new style from a value already there: "a:b" with "color:red" added
        // becomes "a:b;color:red". An empty quoted value gets none, since its closing quote is at
        // ouvre + 1.
        if (fermeQ > ouvre + 1 && b[fermeQ - 1] != ';') ajout = ";";
        ajout += style;
        b.insert(fermeQ, ajout);
        return 1;
    }
    std::string ajout = " style=\"";
    ajout += style;
    if (ajout.back() != ';') ajout += ';';
    ajout += '"';
    b.insert(gt, ajout);
    return 1;
}

CString CModele::CommuneDe(const char* nom)
{
    const std::string n = nom ? nom : "";
    // "ANGERS" gives "D'ANGERS" and "LYON" gives "DE LYON"; Y counts as a vowel, and an empty or
    // null name gives "D'" alone.
    if (n.empty() || std::strchr("aeiouyAEIOUY", n[0])) return "D'" + n;
    return "DE " + n;
}

// ------------------------------------------------------------ output file

bool CModele::CloseW()
{
    // A secondary leaves the master's file open and still answers true. Clearing m_pFile keeps the
    // destructor from closing it a second time.
    if (m_pMaitre == this && m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    return true;
}

// ------------------------------------------------------------ closing

int CModele::CloseModele(int quoi)
{
    // Clears the cancelled bit whatever is closed, so GetNoEsclave gives a slot number again. The
    // bits of quoi are 1 for the secondaries, 2 the hidden page, 4 the browser and 8 the database;
    // the result counts what was closed.
    m_Etat = 0;
    int n = 0;
    if (quoi & 1) {
        for (CModele*& e : m_pEsclaves) {
            if (!e) continue;
            delete e;
            // An emptied slot lets Esclave make a new secondary under the same number.
            e = nullptr;
            ++n;
        }
        m_NoEsclave = 0;
    }
    if ((quoi & 2) && m_pHtml) {
        m_pHtml.reset();
        ++n;
    }
    if ((quoi & 4) && m_pIE) {
        m_pIE.reset();
        ++n;
    }
    if ((quoi & 8) && m_pCon) {
        try {
            m_pCon->close();
        } catch (...) {
        }
        // A failed close counts as well, and m_pCon is kept, so a repeated call counts it again.
        ++n;
    }
    return n;
}

int CModele::GetNoEsclave() const
{
    if (m_Etat & 1) return -1;
    if (m_pMaitre == this) return 0;
    for (int i = 0; i < 10; ++i)
        if (m_pMaitre->m_pEsclaves[i] == this) return i + 1;
    return -1;
}

CModele* CModele::Esclave(int numero, bool cree)
{
    // A secondary gets null here, so templates nest one level deep.
    if (numero < 1 || numero > 9 || m_pMaitre != this) return nullptr;
    CModele*& e = m_pEsclaves[numero - 1];
    if (!e && cree) e = new CModele(this);
    return e;
}

// ------------------------------------------------------------ variables

CVariable* CModele::SetStr(const char* nom, const char* valeur)
{
    CVariable* v = m_Variables.find(nom);
    // A text variable is changed in place, so pointers to it and the entries of Cherche stay good.
    // A variable of another kind is replaced through Ajoute, and the returned pointer must be used
    // from then on.
    if (v && v->m_Type == CVariable::Texte) {
        *v->texte() = valeur ? valeur : "";
        return v;
    }
    return Ajoute(new CVariable(nom, valeur ? valeur : ""));
}

CVariable* CModele::SetDouble(const char* nom, double valeur)
{
    CVariable* v = m_Variables.find(nom);
    if (!v) v = Ajoute(new CVariable(nom));
    // The old value is let go before the kind changes, because liberObjet decides by m_Type.
    liberObjet(*v);
    v->Free();
    v->m_Type = CVariable::Nombre;
    v->m_Value.nombre = valeur;
    return v;
}

void CModele::SetFonction(const char* nom, CVariable::Evaluateur f)
{
    Ajoute(new CVariable(nom, f));
}

CVariable* CModele::Cherche(const char* nom)
{
    std::uint32_t h = 2166136261u;
    for (const char* c = nom; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    // The low six bits of the hash choose one of 64 slots; names falling on the same slot push
    // each other out.
    Trouve& t = m_Trouves[h & 63];
    // The generation is compared first because the variable of an older entry may be gone, and its
    // name must not be read then. Entries hold the generation plus one, so an untouched slot, at
    // 0, does not match a new template whose generation is 0.
    if (t.generation == m_nGeneration + 1 && t.variable && std::strcmp(t.variable->m_Name, nom) == 0) return t.variable;
    CVariable* v = m_Variables.find(nom);
    // A name not found is not kept, so it is searched again on the next call.
    if (v) t = {m_nGeneration + 1, v};
    return v;
}

CVariable* CModele::Ajoute(CVariable* v)
{
    ++m_nGeneration;
    // Adding a variable that is already in the list must not release its own object, hence the
    // test against v.
    if (CVariable* ancienne = m_Variables.find(v->m_Name); ancienne && ancienne != v) {
        if (ancienne->m_Type == CVariable::Module && ancienne->m_Value.pointeur == m_pSub) m_pSub = nullptr;
        liberObjet(*ancienne);
    }
    return m_Variables.add(v);
}

bool CModele::Supprime(const char* nom)
{
    ++m_nGeneration;
    CVariable* v = m_Variables.find(nom);
    if (!v) return false;
    // Tested before the deletion, while the variable can still be read, so that m_pSub does not
    // point to a module that is gone.
    if (v->m_Type == CVariable::Module && v->m_Value.pointeur == m_pSub) m_pSub = nullptr;
    liberObjet(*v);
    return m_Variables.del(nom);
}

int CModele::DelVarLoc()
{
    ++m_nGeneration;
    // Objects are released in a pass of their own, before the deletion, so the indexes do not
    // shift under the loop. Functions and names starting with '$', such as the $MODELE set by
    // Parse, are passed over.
    for (int i = 0; i < m_Variables.GetSize(); ++i) {
        CVariable& v = *m_Variables.GetAt(i);
        if (v.m_Name[0] == '$' || v.m_Type == CVariable::Fonction) continue;
        if (v.m_Type == CVariable::Module && v.m_Value.pointeur == m_pSub) m_pSub = nullptr;
        liberObjet(v);
    }
    return m_Variables.DelVarLoc();
}
