// CCalPlani: the .CAL report and file, the .XYZ and .TXT files, the
// listings of the selected sheets.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <string>

#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/host/Wyn.h"

namespace {

// printf into a text, numbers with the C rules (the plug-in runs in the C
// locale).
void ajoute(std::string& t, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends to the end of t and leaves what is already there, so a report grows call by call. The
// arguments are plain printf arguments: a std::string has to be passed through c_str().
void ajoute(std::string& t, const char* format, ...)
{
    va_list a;
    va_start(a, format);
    t += fundal::vformatC(format, a);
    va_end(a);
}

// Numbers read with the C rules while it lives, whatever the locale.
struct LectureC {
    // The calling thread's locale as found at construction; the destructor puts it back, so nested
    // objects must end in the reverse order of their creation, as locals do.
    locale_t avant;
    LectureC()
    {
        // Built at the first use and kept for the life of the process, so later objects cost two
        // uselocale calls. If newlocale fails, c is null, and uselocale with a null locale changes
        // nothing.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        avant = uselocale(c);
    }
    ~LectureC() { uselocale(avant); }
    // A copy would restore the old locale a second time, possibly while another reader still
    // counts on the C rules.
    LectureC(const LectureC&) = delete;
    LectureC& operator=(const LectureC&) = delete;
};

// Text-mode line ends on disk.
std::string crlf(const std::string& t)
{
    // Puts '\r' before each '\n' whatever precedes it, so the text must arrive with bare '\n':
    // "\r\n" would come out as "\r\r\n".
    std::string r;
    r.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// The lines of a text file, without their line ends; false when unread.
bool lignes(const std::string& chemin, std::vector<std::string>& out)
{
    // Lines are added to out, which is not emptied first. A last line without '\n' still counts
    // and a final '\n' adds no empty line: "a\r\nb\n" gives "a" and "b". An empty file gives true
    // and no line.
    std::string b;
    if (!sys::readFile(chemin, b)) return false;
    size_t i = 0;
    while (i < b.size()) {
        size_t j = b.find('\n', i);
        if (j == std::string::npos) j = b.size();
        std::string l = b.substr(i, j - i);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(std::move(l));
        i = j + 1;
    }
    return true;
}

// The local date and time as the C library's "%c" of the C locale.
std::string dateC()
{
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char b[64];
    std::strftime(b, sizeof b, "%m/%d/%y %H:%M:%S", &l);
    return b;
}

// The range test keeps a type number outside 0 to 5 from indexing past the table; the report then
// shows an empty name. nomGenre does the same for 0 to 4.
const char* nomType(int t) { return t >= 0 && t <= 5 ? cal_types_calage[t] : ""; }
const char* nomGenre(int g) { return g >= 0 && g <= 4 ? cal_types_point[g] : ""; }

std::string majuscules(std::string s)
{
    // Changes the letters a to z alone; accented bytes stay as they are, whatever the encoding or
    // the locale.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool commenceParSansCasse(const std::string& l, size_t pos, const char* mot)
{
    // A line too short to hold the whole word at pos is refused before any character is read. The
    // unsigned char casts matter because tolower is undefined for negative values, which accented
    // bytes can be.
    const size_t n = std::strlen(mot);
    if (l.size() < pos + n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(l[pos + i])) != std::tolower(static_cast<unsigned char>(mot[i])))
            return false;
    return true;
}

// The text from pos on, empty when the line is shorter.
std::string apres(const std::string& l, size_t pos) { return pos < l.size() ? l.substr(pos) : std::string(); }

// Reads as far as the text looks like a number and ignores the rest; no number gives 0. strtod
// follows the thread's locale, so the caller must hold a LectureC.
double nombre(const std::string& l, size_t pos) { return pos < l.size() ? std::strtod(l.c_str() + pos, nullptr) : 0; }

// Stars of a ratio, at most six.
std::string barre(double r)
{
    // The bounds come before the conversion to int, so an infinite ratio gives six stars. A NaN
    // fails both comparisons and gives none.
    const int n = r >= 6 ? 6 : (r >= 1 ? static_cast<int>(r) : 0);
    return std::string(static_cast<size_t>(n), '*');
}

}  // namespace

std::string cal_cle_mesure(const CCalPlani::CMesure& m, int colonne)
{
    // snprintf takes its decimal separator from the locale, so without this the keys would vary
    // with it.
    LectureC enC;
    char b[64];
    // The sign is dropped so that point -7 sorts next to point 7. Widening to long long comes
    // first because the smallest int has no positive counterpart.
    const long long n = std::llabs(static_cast<long long>(m.m_Numero));
    // The fields are zero-padded because TrieMesures compares the keys as text: active point 7 of
    // sheet 3 gives "10300007" for column 0, and point 12 gives "10300012" after it. Text order
    // follows number order among non-negative values printed at the same width. Most keys end with
    // a second criterion, the point number or the other coordinate, to separate ties.
    switch (colonne) {
    case 0: std::snprintf(b, sizeof b, "%d%02d%05lld", m.active() ? 1 : 0, m.m_Feuille, n); break;
    case 1: std::snprintf(b, sizeof b, "%02d%05lld", m.m_Feuille, n); break;
    case 2: std::snprintf(b, sizeof b, "%05lld", n); break;
    case 3: std::snprintf(b, sizeof b, "%08.3f%08.3f", m.x, m.y); break;
    case 4: std::snprintf(b, sizeof b, "%08.3f%08.3f", m.y, m.x); break;
    case 5: std::snprintf(b, sizeof b, "%08.3f%08.3f", m.X, m.Y); break;
    case 6: std::snprintf(b, sizeof b, "%08.3f%08.3f", m.Y, m.X); break;
    case 7: std::snprintf(b, sizeof b, "%d%05lld", m.m_Genre, n); break;
    case 8: std::snprintf(b, sizeof b, "%08.4f%05lld", m.m_Poids, n); break;
    case 9: std::snprintf(b, sizeof b, "%08.3f%08.3f", std::fabs(m.eX), std::fabs(m.eY)); break;
    case 10: std::snprintf(b, sizeof b, "%08.3f%08.3f", std::fabs(m.eY), std::fabs(m.eX)); break;
    case 11: std::snprintf(b, sizeof b, "%08.4f%05lld", m.eD, n); break;
    // An unknown column gives every measure the same empty key, so the sort leaves the list as it
    // is.
    default: b[0] = 0; break;
    }
    return b;
}

namespace {

std::string cleMesure(const CCalPlani::CMesure& m, int colonne) { return cal_cle_mesure(m, colonne); }

}  // namespace

void CCalPlani::CFeuille::TrieMesures(int colonne)
{
    // The column counts from 1 and its sign gives the direction: 3 sorts upwards on key column 2,
    // -3 downwards on the same one, and 0 keeps the present order.
    if (colonne == 0) return;
    const int c = std::abs(colonne) - 1, signe = colonne < 0 ? -1 : 1;
    auto& v = m_Mesures;
    // Bubble sort: each pass carries the greatest key to the end, so the next pass can stop one
    // place earlier. Only a strict difference causes a swap, so measures with equal keys keep
    // their order in both directions.
    for (size_t fin = v.size(); fin > 1; --fin) {
        bool echange = false;
        for (size_t i = 0; i + 1 < fin; ++i)
            if (signe * cleMesure(*v[i], c).compare(cleMesure(*v[i + 1], c)) > 0) {
                // The owning pointers change places, not the measures, so a raw pointer such as
                // m_pMesure stays valid through a sort.
                std::swap(v[i], v[i + 1]);
                echange = true;
            }
        // A pass without a swap proves the list sorted, so an already sorted list costs a single
        // pass.
        if (!echange) break;
    }
}

int CCalPlani::RetireFeuille(const std::string& chemin)
{
    int n = 0;
    // The index moves on only when nothing was erased, since after an erase the next sheet sits at
    // the same place.
    for (size_t i = 0; i < m_Feuilles.size();) {
        if (m_Feuilles[i]->m_Chemin == chemin) {
            // The current sheet and measure are forgotten before the erase, which destroys the
            // sheet with its measures and would leave both pointers dangling.
            if (m_pFeuille == m_Feuilles[i].get()) m_pFeuille = nullptr;
            for (const auto& m : m_Feuilles[i]->m_Mesures)
                if (m.get() == m_pMesure) m_pMesure = nullptr;
            m_Feuilles.erase(m_Feuilles.begin() + static_cast<long>(i));
            ++n;
        } else ++i;
    }
    // Keeps m_Index equal to the position in the list; the listings print it plus one as the sheet
    // number.
    for (size_t i = 0; i < m_Feuilles.size(); ++i) m_Feuilles[i]->m_Index = static_cast<int>(i);
    return n;
}

// --- The .CAL file.

int CCalPlani::EcritCal(CFeuille* f, std::string* out)
{
    // Refuses a missing sheet and a path too short to hold one character and ".CAL". With out
    // given, the report is only appended there and no file is touched; otherwise it replaces the
    // sheet's file. Returns 0 when refused or when the file cannot be written.
    if (!f || f->m_Chemin.size() < 5) return 0;
    std::string t;
    char societe[1001] = {};
    // The buffer is zero-filled and one byte longer than the size passed, so it stays terminated.
    // A name under 10 characters is treated as missing.
    if (gets_ini("TAVIK", "GENERAL", "LR", "CODSOC", societe, 1000) < 10 || std::strlen(societe) < 10)
        std::strcpy(societe, "Société Inconnue");
    // Sorts the sheet's own list, so the order seen elsewhere changes too, even when the report
    // only goes to out.
    f->TrieMesures(m_ColonneTri);
    ajoute(t, "%s\n\n** RAPPORT DE CALAGE **\n\n", societe);
    ajoute(t, "Service           : %s\nDate              : %s\n", f->m_Service.c_str(), dateC().c_str());
    ajoute(t, "Dorovevor         : %s\nCommune           : %s\n", f->m_Operateur.c_str(), f->m_Commune.c_str());
    ajoute(t, "Feuille           : %s\nFichier           : %s\n", f->m_NomFeuille.c_str(), f->NomFichier().c_str());
    if (f->m_NomImage.size() > 1) ajoute(t, "Nom Image         : %s\n", f->m_NomImage.c_str());
    int actives = 0, n = 0;
    double somme = 0;
    for (const auto& m : f->m_Mesures)
        if (m->m_Numero > 0) {
            ++actives;
            ++n;
            somme += m->eD;
        }
    ajoute(t, "Echelle           : 1/%d\nNombre de Points  : %d\n\n", f->m_Echelle, actives);
    // LitCal finds the type by searching this line for the name with a space before it, and relies
    // on the line having no colon.
    ajoute(t, "-------------------------------------- TRANSFORMATION %s ---------------------------------------\n\n",
           nomType(f->m_Type));
    ajoute(t, "Tolérance Cadastrale (cm) : Tol = %.2f\n", f->m_Tolerance * 100);
    t += "1* No -- x(saisi) -- y(saisi) ------ X(m) ------ Y(m) - eX(cm) - eY(cm) - eD(cm) -- eD/Tol -- eD/Moy "
         "!TypeXY - Poids -\n";
    // The 0.001 keeps the division defined when no point is counted, giving a mean of 0; with four
    // errors of 0.10 m it gives 0.4 / 4.001, practically 0.10.
    const double moyenne = somme / (n + 0.001);
    for (const auto& mp : f->m_Mesures) {
        const CMesure& m = *mp;
        // Points with a negative number keep the dots: they are left out of the adjustment and do
        // not enter the mean.
        std::string bt = "......", bm = "......";
        if (m.m_Numero >= 0) {
            // The ratio is scaled by 2.7 and cut to whole stars: an error of 0.30 m against a
            // tolerance of 0.40 m gives 0.30 * 2.7 / 0.40 = 2.025, so two stars.
            bt = barre(m.eD * 2.7 / f->m_Tolerance);
            bm = barre(m.eD * 2.7 / moyenne);
        }
        // LitCal depends on this layout: five characters for the number, then x, y, X, Y, and
        // after the '!' one space, the type name and the weight.
        ajoute(t, "%5d%12.2f%12.2f%12.2f%12.2f%9.1f%9.1f%9.1f %9s %9s ! %-10s%8.4f\n", m.m_Numero, m.x, m.y, m.X, m.Y,
               m.eX * 100, m.eY * 100, m.eD * 100, bt.c_str(), bm.c_str(), nomGenre(m.m_Genre), m.m_Poids);
    }
    t += std::string(118, '-') + "\n";
    ajoute(t, "Ecart moyen quadratique (cm) : Moy =  %.1f   Tol = 2.7 eq\n\n", f->m_Emq * 100);
    // Changed in the sheet itself, because the two coefficients below divide by the scale.
    if (f->m_Echelle == 0) f->m_Echelle = 1000;
    const double A = f->A(), B = f->B(), C = f->C(), D = f->D();
    double g = 0;
    if (C != 0) {
        // Direction of the x axis in gons, brought into 0 to 400: A = 1 and C = 1 give 50, A = 1
        // and C = -1 give -50, then 350.
        g = std::atan2(C, A) * 200 / M_PI;
        if (g < 0) g += 400;
    }
    const double ex = std::sqrt(A * A + C * C) / f->m_Echelle * f->m_FacteurEchelle;
    const double ey = std::sqrt(B * B + D * D) / f->m_Echelle * f->m_FacteurEchelle;
    ajoute(t, "Coefficient d'Echelle en x = %.8f  Gisement = %.4f\n", ex, g + 100);
    ajoute(t, "Coefficient d'Echelle en y = %.8f  Gisement = %.4f\n", ey, g);
    ajoute(t, "Rapport d'echelle X/Y = %.8f\n\n", ex / ey);
    t += std::string(50, '-') + " Matrice de Calage " + std::string(50, '-') + "\n";
    // The explicit sign of the second and third terms separates them once LitCal has removed the
    // spaces: "X=1.00000000x+0.50000000y+100.00000000".
    ajoute(t, "X =%13.8f x %+13.8f y %+13.8f\n", A, B, f->Tx());
    ajoute(t, "Y =%13.8f x %+13.8f y %+13.8f\n", C, D, f->Ty());
    t += std::string(118, '-') + "\n\n";
    if (out) {
        *out += t;
        return 1;
    }
    // The existing file is archived before it is replaced, so the order of these two calls
    // matters.
    if (sys::fileExists(f->m_Chemin)) DOS::Archive(f->m_Chemin.c_str(), 'B', 0, 0, 0);
    if (!sys::replaceFile(f->m_Chemin, crlf(t))) return 0;
    _print("\nCalage :\"%s\" Sauvegardé\n", f->m_Chemin.c_str());
    return 1;
}

CCalPlani::CFeuille* CCalPlani::LitCal(const char* source, int flags)
{
    if (!source || !*source) return nullptr;
    // The path is copied before RetireFeuille runs, which may destroy the sheet that source points
    // into.
    const std::string chemin = majuscules(DOS::GetPName(source, "URN")) + ".CAL";
    // Any sheet already loaded from this path goes first, so reading a file again replaces it
    // instead of listing it twice.
    RetireFeuille(chemin);
    m_Feuilles.push_back(std::make_unique<CFeuille>());
    // The list holds pointers, so f stays valid if the list later grows and its storage moves.
    CFeuille* f = m_Feuilles.back().get();
    f->m_Index = static_cast<int>(m_Feuilles.size() - 1);
    f->m_Chemin = chemin;

    // The missing defaults are filled in on the object itself, so later sheets get them too.
    if (m_nType < 1) m_nType = 1;
    if (m_nEchelle <= 0) m_nEchelle = 1000;
    if (m_sCommune.size() < 2) m_sCommune = chtdef.m_Titre.c_str();
    f->m_Commune = m_sCommune;
    f->m_Type = m_nType;
    f->m_Echelle = m_nEchelle;
    f->m_Service = !chtdef.m_Service.empty() ? chtdef.m_Service : m_sService;
    const size_t prefixe = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "N")).size();
    const std::string nom = f->NomFichier();
    // Drops as many leading characters as the project name has, without comparing them; a file
    // name no longer than that gives an empty sheet name.
    f->m_NomFeuille = nom.size() > prefixe ? nom.substr(prefixe) : std::string();
    f->m_Tolerance = m_nEchelle / 2500;

    LectureC enC;
    std::vector<std::string> texte;
    if (!lignes(chemin, texte)) {
        _print("Fichier :'%s' Introuvable", chemin.c_str());
        // With bit 1 of flags an unreadable file cancels the new sheet. Without it the caller gets
        // a sheet holding just the defaults, which serves to start a new one.
        if (flags & 1) {
            m_Feuilles.pop_back();
            return nullptr;
        }
        return f;
    }
    // Reading state: 0 waits for the Service line, 1 reads the head, 2 the points, 3 the error and
    // the matrix.
    int etat = 0;
    bool demiPixel = false, xyDabord = true;
    double coefX = 0;
    for (std::string l : texte) {
        while (!l.empty() && (l.back() == ' ' || static_cast<signed char>(l.back()) <= 20)) l.pop_back();
        if (l.size() < 11) continue;
        const size_t dp = l.find(':');
        // Tested ahead of the state, so a Service line met further down sends the reading back to
        // the head.
        if (dp != std::string::npos && l.compare(0, 10, "Service   ") == 0) {
            f->m_Service = apres(l, dp + 2);
            etat = 1;
            continue;
        }
        if (etat == 1) {
            if (l.compare(0, 10, "Chantier =") == 0) demiPixel = true;
            // The head: " No -" at 2; the layout that starts "1* X" has it
            // further on.
            if (l.compare(2, 5, " No -") == 0 || (l.compare(0, 4, "1* X") == 0 && l.find(" No -", 2) != std::string::npos)) {
                f->m_Mesures.clear();
                const size_t px = l.find(" x("), pX = l.find(" X(");
                // True when x, y stand before X, Y on the point lines; the order is taken from the
                // column titles.
                xyDabord = l.compare(0, 4, "1* X") == 0 || (px != std::string::npos && pX != std::string::npos && pX > px);
                // The weights computed in state 2 divide by the scale, so it must not be 0 from
                // here on.
                if (f->m_Echelle == 0) f->m_Echelle = 1000;
                etat = 2;
            } else if (dp != std::string::npos) {
                // Values sit at fixed distances from the colon: 8 for the tolerance, where ": Tol
                // = 40.00" in centimetres becomes 0.4 m, and 4 for the scale, which skips ": 1/"
                // so that ": 1/2000" gives 2000.
                if (commenceParSansCasse(l, dp, ": Tol =")) f->m_Tolerance = nombre(l, dp + 8) / 100;
                else if (commenceParSansCasse(l, 0, "Dorovevor   ")) f->m_Operateur = apres(l, dp + 2);
                else if (commenceParSansCasse(l, 0, "Commune   ")) f->m_Commune = apres(l, dp + 2);
                else if (commenceParSansCasse(l, 0, "Sheet   ") || commenceParSansCasse(l, 0, "Feuille   "))
                    f->m_NomFeuille = apres(l, dp + 2);
                else if (commenceParSansCasse(l, 0, "Scale   ") || commenceParSansCasse(l, 0, "Echelle   "))
                    f->m_Echelle = static_cast<int>(std::strtol(apres(l, dp + 4).c_str(), nullptr, 10));
                else if (commenceParSansCasse(l, 0, "Nom Image")) f->m_NomImage = apres(l, dp + 2);
            } else {
                for (int t = 1; t <= 5; ++t)
                    if (l.find(std::string(" ") + cal_types_calage[t], 1) != std::string::npos) {
                        f->m_Type = t;
                        break;
                    }
            }
        } else if (etat == 2) {
            if (l.compare(0, 10, "----------") == 0) {
                etat = 3;
                continue;
            }
            int n = static_cast<int>(std::strtol(l.c_str(), nullptr, 10));
            // A line without a usable number gets a free one. A number already present in the
            // sheet updates that measure, so the last such line wins.
            if (n == 0) n = f->NumeroLibre();
            CMesure* m = f->ChercheMesure(n);
            if (!m) {
                f->m_Mesures.push_back(std::make_unique<CMesure>());
                m = f->m_Mesures.back().get();
            }
            m->m_Numero = n;
            m->m_Feuille = f->m_Index;
            m->m_Genre = PT_FIXE;
            double v[4] = {0, 0, 0, 0};
            // The number column is skipped by position. A coordinate that cannot be read stays 0.
            std::sscanf(l.c_str() + 5, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
            if (xyDabord) m->x = v[0], m->y = v[1], m->X = v[2], m->Y = v[3];
            else m->X = v[0], m->Y = v[1], m->x = v[2], m->y = v[3];
            if (demiPixel) {
                // Applied when the head held a "Chantier =" line: x 100.00 and y 200.00 become
                // 99.50 and 200.50.
                m->x -= 0.5;
                m->y += 0.5;
            }
            const double e = f->m_Echelle;
            // Default weight, the square of 1000 over the scale: 1 at 1/1000, 0.25 at 1/2000, 4 at
            // 1/500. A weight written after the type name replaces it.
            m->m_Poids = (1000 / e) * (1000 / e);
            const size_t b = l.find('!');
            if (b != std::string::npos && b + 2 < l.size()) {
                // The first letter alone decides the type; with no match the point stays PT_FIXE.
                for (int g = 1; g <= 4; ++g)
                    if (l[b + 2] == cal_types_point[g][0]) m->m_Genre = static_cast<std::int8_t>(g);
                size_t i = b + 2;
                while (i < l.size() && l[i] != ' ') ++i;
                while (i < l.size() && l[i] == ' ') ++i;
                if (i < l.size()) m->m_Poids = std::strtod(l.c_str() + i, nullptr);
            }
        } else if (etat == 3) {
            std::string s;
            for (char c : l)
                if (c != ' ') s += c;
            // Once the spaces are gone, a negative term written after a plus sign reads "+-",
            // which sscanf would refuse.
            for (size_t i; (i = s.find("+-")) != std::string::npos;) s.replace(i, 2, "-");
            const size_t eg = s.find('=');
            if (s.find("Echelleenx=") != std::string::npos) coefX = nombre(s, eg + 1);
            else if (s.find("(cm):M") != std::string::npos) f->m_Emq = nombre(s, eg + 1) / 100;
            else if (s.compare(0, 2, "X=") == 0)
                std::sscanf(s.c_str() + 2, "%lfx%lfy%lf", &f->A(), &f->B(), &f->Tx());
            else if (s.compare(0, 2, "Y=") == 0) {
                // The X line must come first, since A and C are both needed below.
                std::sscanf(s.c_str() + 2, "%lfx%lfy%lf", &f->C(), &f->D(), &f->Ty());
                // Inverse of the coefficient in EcritCal, which is r / scale * factor: with scale
                // 1000, r = 0.5 and a coefficient of 1, the factor is 2000. It is rounded to seven
                // decimals, and stays 1 when either value is 0.
                f->m_FacteurEchelle = 1;
                const double r = std::sqrt(f->A() * f->A() + f->C() * f->C());
                if (coefX != 0 && r != 0)
                    f->m_FacteurEchelle = std::round(f->m_Echelle * coefX / r * 1e7) / 1e7;
            }
        }
    }
    return f;
}

// --- Terrain points and links.

int CCalPlani::LitPointsXYZ(const std::string& chemin)
{
    LectureC enC;
    std::vector<std::string> texte;
    if (!lignes(chemin, texte)) return -1;
    int n = 0;
    for (const std::string& l : texte) {
        int no = 0, genre = 0;
        double X = 0, Y = 0, Z = 0;
        // Number, X and Y are required; Z and the type may be missing. A Y of 0 also rejects the
        // line. Z is read only to reach the type and is not stored.
        if (std::sscanf(l.c_str(), "%d %lf %lf %lf %d", &no, &X, &Y, &Z, &genre) < 3 || Y == 0) continue;
        CElementPoint* p = Point(no, true);
        if (!p) continue;
        p->X = X;
        p->Y = Y;
        p->m_Genre = genre;
        ++n;
    }
    return n;
}

int CCalPlani::EcritPointsXYZ(const std::string& chemin)
{
    std::string t;
    int n = 0, i = CTbl::iBOF;
    while (CElement* e = m_Points->iNext(i)) {
        const auto* p = static_cast<const CElementPoint*>(e);
        ajoute(t, "%5d %8.4f %8.4f %8.4f %d %d\n", p->m_Numero, p->X, p->Y, p->Z, p->m_Genre, p->m_NbMesures);
        ++n;
    }
    // Gives the number of points written, or -1 when the file cannot be replaced, so 0 means an
    // empty table and not a failure.
    return sys::replaceFile(chemin, crlf(t)) ? n : -1;
}

int CCalPlani::LitLiensTXT(CFeuille* f, const std::string& chemin)
{
    LectureC enC;
    std::vector<std::string> texte;
    if (!f || !lignes(chemin, texte)) return -1;
    int n = 0;
    for (std::string l : texte) {
        size_t a = l.find_first_not_of(" \t");
        if (a == std::string::npos) continue;
        l = l.substr(a);
        // An apostrophe as first visible character marks a comment line.
        if (l[0] == '\'') continue;
        // Commas and spaces both separate fields, so decimals need a point: "1,5" would read as
        // two fields.
        std::replace(l.begin(), l.end(), ',', ' ');
        int no = 0, genre = 0;
        double x = 0, y = 0, z = 0, X = 0, Y = 0, Z = 0;
        std::sscanf(l.c_str(), "%d %lf %lf %lf %lf %lf %lf %d", &no, &x, &y, &z, &X, &Y, &Z, &genre);
        // Also drops short lines, since Y is the sixth field and stays 0 when the line ends before
        // it.
        if (Y == 0) continue;
        const double d[2] = {x, y}, t[2] = {X, Y};
        setDataFromPoints(f, no, genre, d, t);
        ++n;
    }
    return n;
}

// --- Listings.

bool CCalPlani::ListingEcran(const std::string& chemin, bool editer)
{
    std::string t = std::string(55, '=') + "\n| COMPENSATION de Feuilles Cadatre état écran Courant |\n" + std::string(55, '=');
    t += "\n\nListe des Feuilles (Sélectionnées et EMQ) :\n";
    t += "\n  No    TypeCal   Echelle    Emq        Nom\n";
    for (const auto& f : m_Feuilles)
        if (f->m_Selection)
            ajoute(t, " %.4d %-12s %5d %10.4f   %-35s \n", f->m_Index + 1, nomType(f->m_Type), f->m_Echelle, f->m_Emq,
                   f->NomFichier().c_str());
    t += "\nListe des observations et des écarts (Les Nos négatifs ne sont pas pris dans la compensation):\n";
    t += "Feuille No Pt   Type            X              Y       Poids      Ex       Ey      Edist\n";
    for (const auto& f : m_Feuilles) {
        if (!f->m_Selection) continue;
        for (const auto& m : f->m_Mesures)
            ajoute(t, "%6d %6d %-10s %13.4f %13.4f %8.5f %8.4f %8.4f %8.4f\n", f->m_Index + 1, m->m_Numero,
                   nomGenre(m->m_Genre), m->X, m->Y, m->m_Poids, m->eX, m->eY, m->eD);
    }
    t += "\n********* FIN DU LISTING **************\n";
    if (!sys::replaceFile(chemin, crlf(t))) return false;
    if (editer) EditIniFile(chemin.c_str(), nullptr, 0);
    return true;
}

bool CCalPlani::ListingCal(const std::string& chemin, bool editer)
{
    std::string t = std::string(120, '=') + "\n";
    for (const auto& f : m_Feuilles) {
        if (!f->m_Selection) continue;
        ajoute(t, "Fichier : %s \n\n", DOS::GetPName(f->m_Chemin.c_str(), "NE"));
        // With a text given, EcritCal adds its report there and leaves the .CAL file alone; the
        // files are written only after a Yes to the question below.
        EcritCal(f.get(), &t);
        t += std::string(120, '=') + "\n\n";
    }
    t += "\n********* FIN DU LISTING **************\n";
    if (!sys::replaceFile(chemin, crlf(t))) return false;
    // The editor gets the path as its one argument, never a command line.
    if (editer) EditIniFile(chemin.c_str(), nullptr, 0);
    if (sys::messageBox(0, "Sauver ces résultats dans les fichiers ---.CAL", "Wyn", sys::MB_YESNO) == sys::IDYES)
        for (const auto& f : m_Feuilles)
            if (f->m_Selection) EcritCal(f.get());
    return true;
}
