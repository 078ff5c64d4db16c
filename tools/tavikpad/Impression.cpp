/*
 * Makes the header and footer text of a printed page, finds where each page starts and draws one
 * page. Both pagine and dessine_page break the text into rows with lignes and take their limits
 * from bande, so they agree only with the same zone, font and tab width, and with tete and pied
 * flags that match the margins drawn. Between them a page is just the text position of its first
 * row; dessine_page breaks the whole text again on each call.
 */
#include "tools/tavikpad/Impression.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/frfr.h"
#include "platform/ui/Print.h"

namespace tavikpad {

namespace {

constexpr std::size_t kTempsMax = 127;

std::string deux(int v, bool diese)
{
    char t[16];
    std::snprintf(t, sizeof t, diese ? "%d" : "%02d", v);
    return t;
}

struct Ligne {
    std::size_t debut;  // the text's position of its first character
    std::string texte;  // as shown, tabs expanded
};

// Gives at least one row, even for an empty text, and a final CR LF adds an empty row. The
// positions strictly increase, which lets dessine_page pick a page's rows by position alone.
std::vector<Ligne> lignes(const std::string& texte, const MiseEnPage& m)
{
    const ui::FontInfo f = ui::fontInfo(m.police);
    // At least one column, even for a zone narrower than a character or a font width of 0; 800
    // pixels at 8 per character give 100.
    const int largeur = std::max(1, (m.zone.right - m.zone.left) / std::max(1, f.width));
    const std::size_t w = static_cast<std::size_t>(largeur);
    const std::size_t tab = static_cast<std::size_t>(std::max(1, m.tabulation));
    std::vector<Ligne> sortie;
    std::size_t i = 0;
    for (;;) {
        const std::size_t fin = std::min(texte.find("\r\n", i), texte.size());
        // One line of the text, broken at the width (after a blank when
        // there is one within it).
        std::size_t debut = i;
        std::string vue;
        std::size_t origine = i, dernierBlanc = std::string::npos, vueBlanc = 0;
        for (std::size_t k = i; k < fin; ++k) {
            const char c = texte[k];
            const std::size_t avant = vue.size();
            // Fills up to the next tab stop of the current row: with stops every 8 and 3
            // characters so far, 5 blanks are added.
            if (c == '\t') vue.append(tab - vue.size() % tab, ' ');
            else vue += c;
            if (c == ' ' || c == '\t') {
                dernierBlanc = k;
                vueBlanc = vue.size();
            }
            // At width 5, "abc defg" overflows on "e" (k = 5); the last blank is at 3, so the row
            // is "abc " and the next starts at 4. Without an earlier blank, or when the
            // overflowing character is itself a blank, the cut falls just before k.
            if (vue.size() > w) {
                std::size_t coupe = k, vueCoupe = avant;
                if (dernierBlanc != std::string::npos && dernierBlanc < k) {
                    coupe = dernierBlanc + 1;
                    vueCoupe = vueBlanc;
                }
                // Reached, for example, by a tab of 8 at width 5. Cutting after the character
                // makes progress; otherwise k would come back to the same place forever.
                if (coupe == origine) {  // a character wider than the line
                    coupe = k + 1;
                    vueCoupe = vue.size();
                }
                sortie.push_back({debut, vue.substr(0, std::min(vueCoupe, vue.size()))});
                debut = origine = coupe;
                vue.clear();
                dernierBlanc = std::string::npos;
                k = coupe - 1;
            }
        }
        sortie.push_back({debut, vue});
        if (fin >= texte.size()) break;
        i = fin + 2;
    }
    return sortie;
}

int hauteur(const MiseEnPage& m)
{
    return std::max(1, ui::fontInfo(m.police).height);
}

// The text's rows: the top of the first and the bottom they must not pass.
void bande(const MiseEnPage& m, bool tete, bool pied, int& haut, int& bas)
{
    // Each quarter is rounded down by itself, as for the rules drawn in dessine_page: h = 18 gives
    // 18 + 4 + 4 = 26 pixels for a header and as many for a footer.
    const int h = hauteur(m);
    haut = m.zone.top + (tete ? h + h / 4 + h / 4 : 0);
    bas = m.zone.bottom - (pied ? h + 2 * (h / 4) : 0);
}

}  // namespace

std::string formate_temps(const std::string& format, std::time_t t)
{
    std::tm l{};
    localtime_r(&t, &l);
    std::string r;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            r += c;
            continue;
        }
        std::size_t j = i + 1;
        const bool diese = format[j] == '#';
        if (diese && j + 1 < format.size()) ++j;
        const char k = format[j];
        const std::string date = sys::fr::formatDate(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, diese);
        const std::string heure = sys::fr::formatTime(l.tm_hour, l.tm_min, l.tm_sec);
        switch (k) {
        case 'a': r += sys::fr::kDaysShort[l.tm_wday]; break;
        case 'A': r += sys::fr::kDays[l.tm_wday]; break;
        case 'b': r += sys::fr::kMonthsShort[l.tm_mon]; break;
        case 'B': r += sys::fr::kMonths[l.tm_mon]; break;
        case 'c': r += date + " " + heure; break;
        case 'x': r += date; break;
        case 'X': r += heure; break;
        case 'd': r += deux(l.tm_mday, diese); break;
        case 'H': r += deux(l.tm_hour, diese); break;
        // Hours 0 and 12 both show as 12, and 13 as 1.
        case 'I': r += deux(l.tm_hour % 12 == 0 ? 12 : l.tm_hour % 12, diese); break;
        case 'j': {
            char b[8];
            std::snprintf(b, sizeof b, diese ? "%d" : "%03d", l.tm_yday + 1);
            r += b;
            break;
        }
        case 'm': r += deux(l.tm_mon + 1, diese); break;
        case 'M': r += deux(l.tm_min, diese); break;
        case 'p': break;
        case 'S': r += deux(l.tm_sec, diese); break;
        case 'y': r += deux(l.tm_year % 100, diese); break;
        case 'Y': r += std::to_string(l.tm_year + 1900); break;
        case 'U':
        case 'W':
        case 'w':
        case 'z':
        case 'Z': {
            char b[64];
            const char f[3] = {'%', k, 0};
            const std::size_t n = std::strftime(b, sizeof b, f, &l);
            std::string v(b, n);
            // Drops one zero only: week "07" becomes "7" and "00" becomes "0".
            if (diese && (k == 'U' || k == 'W') && v.size() > 1 && v[0] == '0') v.erase(0, 1);
            r += v;
            break;
        }
        case '%': r += '%'; break;
        default: r.append(format, i, j - i + 1); break;
        }
        i = j;
    }
    if (r.size() > kTempsMax) return {};
    return r;
}

std::string texte_marge(const std::string& modele, int page, const std::string& chemin, const std::string& titre,
                        std::time_t quand)
{
    std::string t = modele;
    auto premier = [&t](const char* code, const std::string& par) {
        const std::size_t at = t.find(code);
        if (at != std::string::npos) t.replace(at, 2, par);
    };
    premier("&p", std::to_string(page));
    premier("&f", chemin);
    premier("&t", titre);
    // Done last, so the page number, path and title count towards the 127 characters.
    return formate_temps(t, quand);
}

std::vector<std::size_t> pagine(const std::string& texte, const MiseEnPage& m, bool tete, bool pied)
{
    int haut = 0, bas = 0;
    bande(m, tete, pied, haut, bas);
    // At least 1, since the loop below steps by it. With h = 18, header and footer, a zone 1000
    // pixels high leaves 948, so 52 rows, and pages start at rows 0, 52, 104.
    const std::size_t parPage = static_cast<std::size_t>(std::max(1, (bas - haut) / hauteur(m)));
    const std::vector<Ligne> l = lignes(texte, m);
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < l.size(); i += parPage) pages.push_back(l[i].debut);
    if (pages.empty()) pages.push_back(0);
    return pages;
}

void dessine_page(ui::Canvas& c, const std::string& texte, const std::vector<std::size_t>& pages, std::size_t n,
                  const MiseEnPage& m)
{
    const int h = hauteur(m);
    c.selectFont(m.police);
    c.setBkMode(ui::TRANSPARENT);
    c.setTextColor(ui::rgb(0, 0, 0));
    ui::Pen plume;
    c.selectPen(plume);
    if (!m.tete.empty()) {
        c.textOut(m.zone.left, m.zone.top, m.tete);
        const int y = m.zone.top + h + h / 4;
        c.moveTo(m.zone.left, y);
        c.lineTo(m.zone.right, y);
    }
    int haut = 0, bas = 0;
    bande(m, !m.tete.empty(), !m.pied.empty(), haut, bas);
    if (n < pages.size()) {
        // The last page has no successor; npos lets it run to the last row.
        const std::size_t debut = pages[n], fin = n + 1 < pages.size() ? pages[n + 1] : std::string::npos;
        int y = haut;
        for (const Ligne& l : lignes(texte, m)) {
            if (l.debut < debut) continue;
            if (l.debut >= fin) break;
            if (y + h > bas) break;
            c.textOut(m.zone.left, y, l.texte);
            y += h;
        }
    }
    if (!m.pied.empty()) {
        c.textOut(m.zone.left, m.zone.bottom - h, m.pied);
        const int y = m.zone.bottom - h - h / 4;
        c.moveTo(m.zone.left, y);
        c.lineTo(m.zone.right, y);
    }
}

ui::Rect zone_imprimable()
{
    return ui::Rect{24, 24, ui::kA4Width - 24, ui::kA4Height - 24};
}

}  // namespace tavikpad
