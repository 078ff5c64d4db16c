/*
 * Converts the service's HTML tables into lines of fields separated by ';', and those lines back
 * into fields and persons. The DudiLigne functions walk rows and cells with element, which moves a
 * pointer through the text, and pass each kept cell to a DudiValeur function. CDudiChamps::Depack
 * later reads the fields by position, so the cell order written here and the indexes read there
 * must change together. DudiFaitPersonne finally builds a person from the unpacked owner fields,
 * separating names, birth place and address.
 */
#include "tavikgen/parcelles/DudiTextes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "tavikgen/frame/Textes.h"
#include "tavikgen/office/TexteWeb.h"

int g_DudiPrenoms = 0;

namespace {

bool blanc(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string sansBlancs(const std::string& s) { return std::string(textes::sansBlancs(s, textes::kBlancsEtFins)); }

using textes::derniers;

char majuscule(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char minuscule(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of mark (ASCII, upper case) in s from a, any case; npos when none.
std::size_t trouveCasse(const std::string& s, const char* mark, std::size_t a = 0)
{
    const std::size_t n = std::strlen(mark);
    // Written as i + n <= size so that a text shorter than the mark is skipped without an unsigned
    // subtraction wrapping round.
    for (std::size_t i = a; i + n <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < n && majuscule(s[i + k]) == mark[k]) ++k;
        if (k == n) return i;
    }
    return std::string::npos;
}

using textes::remplaceTout;

// The text before the first '<' (the whole cell without one), trimmed.
std::string avantBalise(const std::string& c)
{
    return sansBlancs(c.substr(0, c.find('<')));
}

// The next element's text from p (empty and false at the end).
bool element(const char*& p, const char* balise, std::string& out)
{
    return GetXmlValue(out, p, balise, 1) >= 0;
}

// The integer two characters after the n-th comma from a; 0 when none.
int entierApresVirgule(const std::string& s, std::size_t a, int n)
{
    std::size_t p = a;
    for (int k = 0; k < n; ++k) {
        p = s.find(',', p);
        if (p == std::string::npos) return 0;
        ++p;
    }
    p += 1;  // the comma's next character is the quote
    return p < s.size() ? std::atoi(s.c_str() + p) : 0;
}

// The blank ending the first word of 3 characters or more; npos when none.
std::size_t finPremierMot(const std::string& s)
{
    // Words of one or two letters are passed over but stay in the part before the result: in "DE
    // LA TOUR JEAN" the blanks at 2 and 5 are refused and 10 is returned.
    std::size_t debut = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ' ') continue;
        if (i - debut >= 3) return i;
        debut = i + 1;
    }
    return std::string::npos;
}

}  // namespace

DudiIdent DudiNormalise(const char* insee, const char* section, const char* numero)
{
    DudiIdent id;
    // Padding on the left and keeping the right end gives a fixed width for null, short and long
    // input: "1004" becomes "01004".
    id.insee = derniers(std::string("000000") + (insee ? insee : ""), 5);
    std::string s = derniers(std::string("000000") + (section ? section : ""), 5);
    for (char& c : s) c = majuscule(c);
    // Three characters of prefix, then two of section: "A" is padded to "0000A", giving the prefix
    // "000" and, once its zero is removed, the section "A".
    id.prefixe = s.substr(0, 3);
    id.section = s.substr(3);
    while (!id.section.empty() && (id.section[0] == '0' || id.section[0] == ' ')) id.section.erase(0, 1);
    id.numero = derniers(std::string("0000") + (numero ? numero : ""), 4);
    return id;
}

std::string DudiValeurParcelle(const std::string& cellule)
{
    const std::string c = sansBlancs(cellule);
    if (c.find('<') == std::string::npos) return c;
    // Reading c[0] is valid here because the text contains a '<' and so is not empty.
    if (c[0] == '<') {
        const std::size_t in = trouveCasse(c, "<INPUT");
        const std::size_t v = in == std::string::npos ? in : trouveCasse(c, "VALUE=", in);
        if (v != std::string::npos) {
            std::string reste = sansBlancs(c.substr(v + 6));
            std::size_t fin;
            if (!reste.empty() && reste[0] == '"') {
                reste.erase(0, 1);
                fin = reste.find('"');
            } else {
                fin = reste.find(' ');
            }
            // A missing end is npos, the largest value, so the minimum picks whichever mark
            // exists; with neither, substr takes the rest. From value="AB 12"> the result is AB
            // 12.
            fin = std::min(fin, reste.find('>'));
            return sansBlancs(reste.substr(0, fin));
        }
    }
    return avantBalise(c);
}

std::string DudiValeurLot(const std::string& cellule)
{
    const std::string c = sansBlancs(cellule);
    if (!c.empty() && c[0] == '<') {
        const std::size_t t = c.find("Titulaires(");
        if (t != std::string::npos) {
            const std::size_t a = t + 11;
            // The script call's fourth argument is the division and its fifth the lot:
            // Titulaires('1','2','3','001','12') gives $CLE=0012_001, the form DudiCleLot reads
            // back.
            const int division = entierApresVirgule(c, a, 3), lot = entierApresVirgule(c, a, 4);
            if (division <= 0 || lot <= 0) return {};
            char cle[48];
            std::snprintf(cle, sizeof cle, "$CLE=%04d_%.3d", lot, division);
            return cle;
        }
    }
    return DudiValeurParcelle(c);
}

std::string DudiValeurTitulaire(const std::string& cellule)
{
    std::string c = sansBlancs(cellule);
    if (trouveCasse(c, "<FONT") == 0) {
        const char* p = c.c_str();
        std::string dans;
        element(p, "FONT", dans);
        c = dans;
    }
    if (c.find("<br/>") != std::string::npos) {
        // Line breaks become '|' because DudiFaitPersonne cuts the address there; blanks around
        // the bar are dropped so that the pieces come out trimmed.
        remplaceTout(c, "<br/>", "|");
        remplaceTout(c, " |", "|");
        remplaceTout(c, "| ", "|");
    }
    return sansBlancs(c);
}

std::string DudiLigneParcelle(const DudiIdent& id, const std::string& rangee)
{
    std::string ligne = "PARC:" + id.insee + id.section + id.numero + ";" + id.insee;
    const char* p = rangee.c_str();
    std::string cellule;
    for (int i = 0; element(p, "td", cellule); ++i) {
        // The first cell is skipped, but the INSEE code was already put in field 1, so cell i
        // lands in field i + 1: cell 5, the surface, is Depack's field 6.
        if (i == 0) continue;
        std::string v = DudiValeurParcelle(cellule);
        if (i == 5) {
            // Digits alone are kept because atoi would stop at a thousands blank: "1 250" gives
            // 1250. A cell without digits gives 0.
            std::string chiffres;
            for (char c : v)
                if (c >= '0' && c <= '9') chiffres += c;
            v = std::to_string(std::atoi(chiffres.c_str()));
        }
        ligne += ";" + v;
    }
    return ligne;
}

void DudiLignesLots(const std::string& table, std::vector<std::string>& lignes)
{
    const char* p = table.c_str();
    std::string rangee, cellule;
    for (int r = 0; element(p, "tr", rangee); ++r) {
        // The first row is skipped and the row index numbers the lines, so the first unit is
        // LOTS:0001. Here cell i is field i, without the shift of the parcel line.
        if (r == 0) continue;
        char tete[32];
        std::snprintf(tete, sizeof tete, "LOTS:%04d", r);
        std::string ligne = tete;
        const char* q = rangee.c_str();
        for (int i = 0; element(q, "td", cellule); ++i)
            if (i > 0) ligne += ";" + DudiValeurLot(cellule);
        lignes.push_back(std::move(ligne));
    }
}

bool DudiLignesTitulaires(const std::string& page, const std::string& tete, std::vector<std::string>& lignes)
{
    const std::size_t f = page.find("\"frmTitulaires\"");
    const std::size_t m = f == std::string::npos ? f : page.find("Adresse des titulaires de droit", f);
    // False means that the page is not an owners page; an owners page without rows returns true
    // and adds nothing.
    if (m == std::string::npos) return false;
    const char* p = page.c_str() + m;
    std::string rangee, cellule;
    while (element(p, "tr", rangee)) {
        std::string ligne = tete;
        const char* q = rangee.c_str();
        while (element(q, "td", cellule)) ligne += ";" + DudiValeurTitulaire(cellule);
        lignes.push_back(ligne + ";");
    }
    return true;
}

int DudiCleLot(const std::string& ligne, std::string& cle, int& lot, int& division)
{
    if (ligne.rfind("LOTS:", 0) != 0) return 0;
    const std::size_t c = ligne.find("$CLE=");
    if (c == std::string::npos) return 0;
    // The key has 8 characters, four for the lot, '_' and three for the division: 0012_001 gives
    // lot 12 and division 1.
    cle = ligne.substr(c + 5, 8);
    lot = std::atoi(cle.substr(0, 4).c_str());
    division = cle.size() > 5 ? std::atoi(cle.c_str() + 5) : 0;
    return 1;
}

std::string SeparePrenoms(std::string& nom)
{
    std::size_t b = finPremierMot(nom);
    if (b == std::string::npos) return {};
    // The first names are copied out before nom is cut. Without a usable blank, nom stays whole
    // and the result is empty.
    std::string prenoms = sansBlancs(nom.substr(b + 1));
    nom.erase(b);
    // A two-letter word in D after the name is taken as a particle: "DURAND DE LA TOUR JEAN" gives
    // the name "DURAND DE LA TOUR" and the first name "JEAN".
    if (prenoms.size() > 2 && (prenoms[0] == 'D' || prenoms[0] == 'd') && prenoms[2] == ' ') {
        const std::size_t b2 = finPremierMot(prenoms);
        if (b2 != std::string::npos) {
            nom += " " + prenoms.substr(0, b2);
            prenoms = sansBlancs(prenoms.substr(b2 + 1));
        }
    }
    if ((g_DudiPrenoms & 0x1) && !prenoms.empty()) {
        bool debut = true;
        for (char& c : prenoms) {
            // Only a blank, comma or semicolon starts a new capital: "JEAN PIERRE" gives "Jean
            // Pierre", but "JEAN-PIERRE" gives "Jean-pierre". Letters outside ASCII are unchanged.
            c = debut ? majuscule(c) : minuscule(c);
            debut = c == ' ' || c == ',' || c == ';';
        }
    }
    return prenoms;
}

int CDudiChamps::Depack(const char* ligne)
{
    if (!ligne) return 0;
    int sorte = 0;
    if (std::strncmp(ligne, "PARC:", 5) == 0) sorte = 1;
    else if (std::strncmp(ligne, "PROP:", 5) == 0) sorte = 2;
    else if (std::strncmp(ligne, "LOTS:", 5) == 0) sorte = 3;
    else if (std::strncmp(ligne, "PROL:", 5) == 0) sorte = 4;
    if (!sorte) return 0;
    // Separe needs a writable buffer, and ligne is const; the copy lives until the fields have
    // been read.
    std::vector<char> copie(ligne, ligne + std::strlen(ligne) + 1);
    MyPCharArray champs;
    const int n = STR::Separe(copie.data(), ';', champs, 50);
    if (n < 2) return 0;
    // A field beyond the end reads as empty, so short lines need no tests below. Members belonging
    // to other kinds of line keep their earlier values.
    auto f = [&](int i) { return std::string(i < n && champs[static_cast<unsigned>(i)] ? champs[static_cast<unsigned>(i)] : ""); };
    switch (sorte) {
    case 1:
        m_Insee = derniers("00000" + f(1), 5);
        m_Section = f(3) + f(4);
        m_NoParc = f(5);
        m_SurfCad = std::atof(f(6).c_str());
        m_Nature = f(7);
        m_LieuDit = f(8);
        // Rebuilt at fixed widths 5, 5 and 4: INSEE 01004, section AB and number 12 give
        // 01004000AB0012.
        m_CleParc = m_Insee + derniers("00000" + m_Section, 5) + derniers("00000" + m_NoParc, 4);
        break;
    case 2:
    case 4:
        m_CleProp = f(0).size() > 5 ? f(0).substr(5) : "";
        m_DateNais.clear();
        m_LieuNais.clear();
        m_NomConjoint.clear();
        m_Nom = f(1);
        m_Titre = f(2);
        // Birth data are accepted only from a line long enough to hold them and with a date of
        // more than 8 characters, since these cells are not in every row.
        if (n > 6 && f(3).size() > 8) {
            m_DateNais = f(3);
            m_LieuNais = f(4);
        }
        if (n > 7 && f(5).size() > 2) m_NomConjoint = f(5);
        // Right and address are the last two fields, counted from the end because the number of
        // cells before them varies.
        if (n > 2) {
            m_Droit = f(n - 2);
            m_Adresse = f(n - 1);
        }
        break;
    default: {
        m_LotCellule4 = f(4);
        m_NoLot = f(5);
        m_InfosLot = f(6);
        m_Tantiemes.clear();
        for (char c : f(7))
            if (!blanc(c)) m_Tantiemes += c;
        m_NomPropLot = f(8);
        m_CleLot = f(9);
        // Removes the $CLE= mark, leaving a key that can be compared with the m_CleProp of the
        // unit's owners.
        const std::size_t e = m_CleLot.find('=');
        if (e != std::string::npos && e > 0) m_CleLot.erase(0, e + 1);
        break;
    }
    }
    return sorte;
}

std::string DudiPremierPrenom(const std::string& prenoms, std::string& autres)
{
    autres.clear();
    std::size_t debut = 0;
    for (std::size_t i = 0; i < prenoms.size(); ++i) {
        if (prenoms[i] != ' ') continue;
        if (i - debut >= 3) {
            autres = sansBlancs(prenoms.substr(i + 1));
            // Short words stay with the name that follows them: "JO ANNE MARIE" gives "JO ANNE"
            // and leaves "MARIE" in autres.
            return prenoms.substr(0, i);
        }
        debut = i + 1;
    }
    return prenoms;
}

DudiPersonne DudiFaitPersonne(const CDudiChamps& c, bool remembrement)
{
    DudiPersonne p;
    p.titre = c.m_Titre;
    p.nom = c.m_Nom;
    p.nomUsage = c.m_Nom;
    p.nomConjoint = c.m_NomConjoint;
    p.dateNais = c.m_DateNais;
    p.civilite = "Madame, Monsieur";
    // Land consolidation uses its own titles, and a title of more than 7 characters is moved to
    // siren. This comes before the tests below, which therefore accept both spellings.
    if (remembrement) {
        if (p.titre == "F") p.titre = "Mme";
        else if (p.titre == "M") p.titre = "Mr";
        else if (p.titre.size() > 7) p.siren = p.titre, p.titre = "*";
    }
    const bool femme = p.titre == "F" || p.titre == "Mme";
    const bool homme = p.titre == "M" || p.titre == "Mr";
    if (femme || homme) {
        // SeparePrenoms shortens p.nom in place, so the usual name must be copied again
        // afterwards. Owners with another title keep their full name.
        const std::string prenoms = SeparePrenoms(p.nom);
        p.prenom = DudiPremierPrenom(prenoms, p.autresPrenoms);
        p.nomUsage = p.nom;
        p.prenomUsage = p.prenom;
        p.civilite = femme ? "Madame" : "Monsieur";
    }
    // For land consolidation any spouse's name is split, whatever the title; otherwise it needs a
    // man or woman and more than 2 characters.
    if (remembrement ? !p.nomConjoint.empty() : (femme || homme) && p.nomConjoint.size() > 2) {
        p.prenomsConjoint = SeparePrenoms(p.nomConjoint);
        if (femme) {
            // With "DURAND MARIE" and the spouse "MARTIN PAUL", nom stays DURAND and nomUsage
            // becomes MARTIN; prenomUsage stays MARIE, or becomes PAUL for land consolidation.
            p.nomUsage = p.nomConjoint;
            if (remembrement) p.prenomUsage = p.prenomsConjoint;
        }
    }
    // A birth place opening with a department number of 3 or more digits.
    p.lieuNais = c.m_LieuNais;
    const int n = STR::Num(c.m_LieuNais.c_str(), 0);
    if (n > 2) {
        std::string dep = c.m_LieuNais.substr(0, static_cast<std::size_t>(n));
        // One leading zero is dropped: "075 PARIS" gives department 75 and place PARIS, while 974
        // stays as it is.
        if (!dep.empty() && dep[0] == '0') dep.erase(0, 1);
        p.depNais = sansBlancs(dep);
        p.lieuNais = sansBlancs(c.m_LieuNais.substr(static_cast<std::size_t>(n)));
    }
    const std::string& a = c.m_Adresse;
    // The first piece is the street and the last the postal line; a middle piece goes to adresse2.
    // Bars after the second stay in adresseCp.
    const std::size_t b1 = a.find('|');
    if (b1 == std::string::npos) {
        p.adresse1 = a;
    } else {
        p.adresse1 = a.substr(0, b1);
        const std::string reste = a.substr(b1 + 1);
        const std::size_t b2 = reste.find('|');
        if (b2 == std::string::npos) {
            p.adresseCp = reste;
        } else {
            p.adresse2 = reste.substr(0, b2);
            p.adresseCp = reste.substr(b2 + 1);
        }
    }
    // A first blank at position 5 marks a five-character postal code: "01000 BOURG" is split into
    // 01000 and BOURG. The town must be read before the erase; other forms stay whole.
    if (remembrement && p.adresseCp.find(' ') == 5) {
        p.ville = p.adresseCp.substr(6);
        p.adresseCp.erase(5);
    }
    return p;
}
