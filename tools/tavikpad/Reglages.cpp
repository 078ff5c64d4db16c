/*
 * Loads the text window's settings from a private INI file into one shared object and writes back
 * what changed. Numeric reads go through entier, so malformed text falls back to a default. The
 * Lit methods fill a current field and, for settings that are written only on change, a twin
 * ending in 0; Ecrit compares the two, so the Lit calls have to come before it. On a first start
 * LitVue and LitPage also write their defaults at once. The recent list and the window placement
 * bypass Ecrit and have their own write calls.
 */
#include "tools/tavikpad/Reglages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/ini.h"

namespace tavikpad {

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kRecents = "Recent File List";
constexpr std::size_t kRecentsMax = 15;

// Accepts text only if the whole of it is one int: trailing blanks go, one leading '+' goes
// because from_chars rejects it, and the end pointer has to reach the end of the text. "+12 "
// gives 12; "12px", " 12", an empty string and an out-of-range number give nullopt.
std::optional<int> entier(std::string_view t)
{
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int v = 0;
    const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return v;
}

int lit(const char* section, const char* cle, int defaut)
{
    const auto v = sys::profileValue(CReglages::fichier(), section, cle);
    if (!v) return defaut;
    return entier(*v).value_or(defaut);
}

std::string lit(const char* section, const char* cle, const std::string& defaut)
{
    return sys::profileValue(CReglages::fichier(), section, cle).value_or(defaut);
}

void ecrit(const char* section, const char* cle, const std::string& valeur)
{
    sys::writeProfileString(section, cle, valeur.c_str(), CReglages::fichier());
}

void ecrit(const char* section, const char* cle, int valeur)
{
    ecrit(section, cle, std::to_string(valeur));
}

// A font of the profile: none (height 0) unless its numbers are whole.
ui::LogFont litPolice(const char* section)
{
    // f stays the default font and is what every rejection returns; values go into lu first, so a
    // half-read font never gets out.
    ui::LogFont f;
    const auto fic = CReglages::fichier();
    const auto hauteur = sys::profileValue(fic, section, "Height");
    if (!hauteur) return f;
    const auto h = entier(*hauteur);
    if (!h || *h == 0) return f;
    ui::LogFont lu;
    lu.height = *h;
    lu.charSet = 1;
    lu.faceName = "System";
    const struct {
        const char* cle;
        int* champ;
    } k[] = {{"Weight", &lu.weight},
             {"Italic", &lu.italic},
             {"Underline", &lu.underline},
             {"PitchAndFamily", &lu.pitchAndFamily},
             {"CharSet", &lu.charSet}};
    for (const auto& c : k) {
        const auto v = sys::profileValue(fic, section, c.cle);
        if (!v) continue;
        const auto n = entier(*v);
        // A missing key keeps the value already in lu, but one malformed number discards the whole
        // font.
        if (!n) return f;
        *c.champ = *n;
    }
    if (const auto nom = sys::profileValue(fic, section, "FaceName")) lu.faceName = nom->substr(0, 31);
    return lu;
}

// Writes the fields that differ from avant, or all of them when avant is null: ~x never equals x,
// so each number then counts as changed. A font of height 0 is written as its height alone, and
// the other keys are left as they are.
void ecritPolice(const char* section, const ui::LogFont& f, const ui::LogFont* avant)
{
    if (f.height == 0) {
        if (!avant || avant->height != 0) ecrit(section, "Height", 0);
        return;
    }
    const struct {
        const char* cle;
        int v, a;
    } k[] = {{"Height", f.height, avant ? avant->height : ~f.height},
             {"Weight", f.weight, avant ? avant->weight : ~f.weight},
             {"Italic", f.italic, avant ? avant->italic : ~f.italic},
             {"Underline", f.underline, avant ? avant->underline : ~f.underline},
             {"PitchAndFamily", f.pitchAndFamily, avant ? avant->pitchAndFamily : ~f.pitchAndFamily},
             {"CharSet", f.charSet, avant ? avant->charSet : ~f.charSet}};
    for (const auto& c : k)
        if (c.v != c.a) ecrit(section, c.cle, c.v);
    if (!avant || avant->faceName != f.faceName) ecrit(section, "FaceName", f.faceName);
}

// Compares just the fields the profile stores; a change of outPrecision, clipPrecision or quality
// alone therefore causes no write.
bool egales(const ui::LogFont& a, const ui::LogFont& b)
{
    return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline &&
           a.pitchAndFamily == b.pitchAndFamily && a.charSet == b.charSet && a.faceName == b.faceName;
}

}  // namespace

std::string CReglages::fichier()
{
    std::string dossier = sys::getEnv("SystemRoot").value_or("C:\\WINDOWS");
    if (!dossier.empty() && dossier.back() != '\\') dossier += '\\';
    return dossier + "TAVIKPAD.INI";
}

CReglages& reglages()
{
    static CReglages r;
    return r;
}

void CReglages::LitShowCmd()
{
    showCmd = showCmd0 = lit(kSettings, "ShowCmd", 3);
}

void CReglages::LitVue()
{
    tabStops = tabStops0 = lit(kSettings, "TabStops", 32);
    ligneMax = lit(kSettings, "ligne_max", 5001);
    wordWrap = wordWrap0 = lit(kSettings, "WordWrap", 1);
    iVersion = lit(kSettings, "IVersion", 0);
    font = font0 = litPolice("Font");
    printFont = printFont0 = litPolice("PrintFont");
    // Replaces the view values just read, whatever they were. The remembered copies are set too,
    // so Ecrit sees no change and does not write them again.
    if (iVersion < 1) {
        iVersion = 1;
        ecrit(kSettings, "IVersion", 1);
        ui::LogFont f;
        f.height = -12;
        f.weight = 700;
        f.outPrecision = 3;
        f.clipPrecision = 2;
        f.quality = 1;
        f.pitchAndFamily = 0x31;
        f.charSet = 0;
        f.faceName = "Courier New";
        font = font0 = f;
        ecritPolice("Font", f, nullptr);
        // Height 0 makes ecritPolice write that one key, although f still holds the Courier New
        // fields; in memory the printer font becomes a default LogFont.
        f.height = 0;
        printFont = printFont0 = ui::LogFont{};
        ecritPolice("PrintFont", f, nullptr);
        wordWrap = wordWrap0 = 1;
        ecrit(kSettings, "WordWrap", 1);
    }
}

void CReglages::LitPage()
{
    pageVersion = lit("PageSetup", "Version", 0);
    // Has to precede the reads below, which then pick up the values written here.
    if (pageVersion < 1) {
        pageVersion = 1;
        ecrit("PageSetup", "Version", 1);
        ecrit("PageSetup", "Header", std::string("P:&p le %c &t"));
        ecrit("PageSetup", "Footer", std::string());
        ecrit("PageSetup", "HeaderTime", 1);
        ecrit("PageSetup", "FooterTime", 1);
    }
    header = header0 = lit("PageSetup", "Header", std::string("P:&p le %c &t"));
    footer = footer0 = lit("PageSetup", "Footer", std::string());
    headerTime = headerTime0 = lit("PageSetup", "HeaderTime", 1);
    footerTime = footerTime0 = lit("PageSetup", "FooterTime", 1);
}

void CReglages::LitRecents()
{
    recents.clear();
    // Empty or absent slots are skipped, so gaps close: File1 and File3 become entries 0 and 1,
    // and EcritRecents later stores them as File1 and File2.
    for (std::size_t i = 1; i <= kRecentsMax; ++i) {
        const std::string cle = "File" + std::to_string(i);
        const auto v = sys::profileValue(fichier(), kRecents, cle);
        if (v && !v->empty()) recents.push_back(*v);
    }
}

void CReglages::EcritRecents() const
{
    for (std::size_t i = 1; i <= kRecentsMax; ++i) {
        const std::string cle = "File" + std::to_string(i);
        if (i <= recents.size()) ecrit(kRecents, cle.c_str(), recents[i - 1]);
        else sys::writeProfileString(kRecents, cle.c_str(), nullptr, fichier());
    }
}

void CReglages::AjouteRecent(const std::string& chemin)
{
    if (chemin.empty()) return;
    // Removing the old entry first keeps each path unique without regard to case, and the new
    // spelling wins: adding B to a, b, c gives B, a, c.
    std::erase_if(recents, [&](const std::string& r) { return sys::equalsNoCase(r, chemin); });
    recents.insert(recents.begin(), chemin);
    if (recents.size() > kRecentsMax) recents.resize(kRecentsMax);
}

void CReglages::EcritLigneMax() const
{
    ecrit(kSettings, "ligne_max", ligneMax);
}

void CReglages::Ecrit()
{
    if (header != header0) ecrit("PageSetup", "Header", header);
    if (footer != footer0) ecrit("PageSetup", "Footer", footer);
    if (headerTime != headerTime0) ecrit("PageSetup", "HeaderTime", headerTime);
    if (footerTime != footerTime0) ecrit("PageSetup", "FooterTime", footerTime);
    if (tabStops != tabStops0) ecrit(kSettings, "TabStops", tabStops);
    if (wordWrap != wordWrap0) ecrit(kSettings, "WordWrap", wordWrap);
    if (!egales(font, font0)) ecritPolice("Font", font, &font0);
    if (!egales(printFont, printFont0)) ecritPolice("PrintFont", printFont, &printFont0);
    EcritLigneMax();
    if (showCmd != showCmd0) ecrit(kSettings, "ShowCmd", showCmd);
    // Bring the remembered copies up to date, so that a second call writes only later changes,
    // apart from ligne_max.
    header0 = header;
    footer0 = footer;
    headerTime0 = headerTime;
    footerTime0 = footerTime;
    tabStops0 = tabStops;
    wordWrap0 = wordWrap;
    font0 = font;
    printFont0 = printFont;
    showCmd0 = showCmd;
}

bool CReglages::LitPlacement(Placement& p)
{
    const auto v = sys::profileValue(fichier(), kSettings, "WindowPos");
    if (!v) return false;
    // Parsed into a local so that p keeps its old values on failure. %n does not count towards the
    // result of sscanf, hence the comparison with 10.
    Placement l;
    int n = 0;
    if (std::sscanf(v->c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%n", &l.flags, &l.showCmd, &l.minX, &l.minY, &l.maxX,
                    &l.maxY, &l.left, &l.top, &l.right, &l.bottom, &n) != 10)
        return false;
    p = l;
    return true;
}

void CReglages::EcritPlacement(const Placement& p)
{
    // Large enough: two unsigned of 10 digits, eight ints of 11 characters and nine commas make
    // 117 characters plus the terminator.
    char t[200];
    std::snprintf(t, sizeof t, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY,
                  p.left, p.top, p.right, p.bottom);
    ecrit(kSettings, "WindowPos", std::string(t));
}

}  // namespace tavikpad
