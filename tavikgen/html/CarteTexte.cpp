/*
 * Converts text between the host and its map page, without keeping any state. One group builds
 * script: dessinObjets turns object records into drawing calls on top of teteDessin, and
 * scriptTampon cleans a buffer. The other reads text: polygons, commands, numbers and page
 * addresses. The number readers don't depend on the locale and report how much they read, so
 * callers can tell a zero from no number.
 */
#include "tavikgen/html/CarteTexte.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace carte {

namespace {

// Quotes become entities so that a title can't end the quoted script argument it is put in. A
// backslash becomes the entity of a slash, so C:\a is shown as C:/a. An ampersand is left alone,
// which lets entities already in the text through. Null adds nothing.
void ajouteEchappe(std::string& out, const char* t)
{
    for (; t && *t; ++t) {
        switch (*t) {
        case '\'': out += "&#39;"; break;
        case '"': out += "&quot;"; break;
        case '\\': out += "&#47;"; break;
        default: out += *t;
        }
    }
}

// " %.1f,%.1f" with the C rules, whatever the process's locale.
void ajoutePoint(std::string& out, double x, double y)
{
    char buf[128];
    // The leading blank separates points; dessinObjets drops the one before the first.
    out += ' ';
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
    out.append(buf, r.ptr);
    out += ',';
    r = std::to_chars(buf, buf + sizeof buf, y, std::chars_format::fixed, 1);
    out.append(buf, r.ptr);
}

// strtod with the C rules: blanks, an optional sign, then what from_chars
// reads; the end of what was read (t itself when nothing).
const char* reel(const char* t, const char* fin, double& v)
{
    const char* p = t;
    while (p < fin && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
    bool moins = false;
    if (p < fin && (*p == '+' || *p == '-')) moins = *p++ == '-';
    // from_chars accepts a minus of its own, so without this test "+-5" would be read as -5.
    if (p < fin && (*p == '+' || *p == '-')) return t;
    double x = 0;
    const auto r = std::from_chars(p, fin, x);
    if (r.ec == std::errc::invalid_argument || r.ptr == p) return t;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves x: an overflow gives infinity, an underflow 0, as strtod.
        const std::string_view lu(p, static_cast<std::size_t>(r.ptr - p));
        const std::size_t e = lu.find_first_of("eE");
        x = e != std::string_view::npos && e + 1 < lu.size() && lu[e + 1] == '-' ? 0.0 : HUGE_VAL;
    }
    v = moins ? -x : x;
    return r.ptr;
}

// atoi over a view: optional blanks and sign, digits; clamped to int.
int entier(std::string_view t, std::size_t& i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' || t[i] == '\f' ||
                            t[i] == '\v'))
        ++i;
    bool moins = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) moins = t[i++] == '-';
    long long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        // Past ten thousand million the value stops growing, so it can't overflow, but the digits
        // are still consumed and i ends after the whole number. The result is then clamped:
        // 99999999999999 gives 2147483647.
        if (v < 10000000000LL) v = v * 10 + (t[i] - '0');
        ++i;
    }
    if (moins) v = -v;
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

int tronque(double v)
{
    // Only NaN differs from itself. The bounds come before the cast because converting a double
    // outside the int range is undefined; inside it, -2.9 gives -2.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// Leaves the call open for the caller to add arguments and the closing bracket: DrawObj with title
// A, no tip and size 1 gives DrawObj('A','A',2,'black'. An empty tip takes the title, and sizes
// below 2 become 2.
std::string teteDessin(std::string_view fonction, const char* titre, const char* tip, long taille)
{
    std::string out(fonction);
    out += "('";
    ajouteEchappe(out, titre);
    out += "','";
    ajouteEchappe(out, tip && *tip ? tip : titre);
    out += "',";
    out += std::to_string(taille > 2 ? taille : 2);
    out += ",'black'";
    return out;
}

const char* couleurSorte(std::string_view sorte)
{
    if (sorte == "SG_TOPO") return "#ff0000";
    if (sorte == "SG_AURBA") return "#ff8080";
    if (sorte == "SG_ARURAL") return "#80ff80";
    if (sorte == "SG_AUTRE") return "#0000ff";
    return "#8080ff";
}

// Appends one DrawObj call for each record with at least three points and returns their number.
// Without conversion, "7,SG_TOPO,3,Bois;100,200!10,0!0,10!}" gives the title "Bois}", the colour
// #ff0000 and the points "100.0,200.0 110.0,200.0 100.0,210.0 100.0,200.0".
int dessinObjets(std::string& out, std::string_view objets, const char* suffixe, const char* tip, Conversion conv)
{
    int appels = 0;
    std::size_t debut = 0;
    while (debut < objets.size()) {
        const std::size_t fin = objets.find('}', debut);
        // A record without its brace, or of one character or less, ends the whole list instead of
        // being skipped.
        if (fin == std::string_view::npos || fin - debut <= 1) break;
        const std::string_view rec = objets.substr(debut, fin - debut);
        debut = fin + 1;
        const std::size_t pv = rec.find(';');
        const std::string_view tete = rec.substr(0, pv);
        // Fields of the head: identifier, kind, number, title.
        std::size_t v1 = tete.find(','), v2 = std::string_view::npos, v3 = std::string_view::npos;
        if (v1 != std::string_view::npos) v2 = tete.find(',', v1 + 1);
        if (v2 != std::string_view::npos) v3 = tete.find(',', v2 + 1);
        std::string_view sorte;
        if (v1 != std::string_view::npos) sorte = tete.substr(v1 + 1, v2 == std::string_view::npos ? tete.npos : v2 - v1 - 1);
        std::string titre;
        if (v3 != std::string_view::npos) {
            titre = tete.substr(v3 + 1);
            // The brace was cut off with the record's end and is put back into the title. Commas
            // inside a title survive, since only the first three separate fields.
            titre += '}';
        }
        if (suffixe) titre += suffixe;
        // Points: the first absolute, the others offsets from its raw values.
        std::string points;
        std::string premier;
        int n = 0;
        if (pv != std::string_view::npos) {
            std::string_view reste = rec.substr(pv + 1);
            int x0 = 0, y0 = 0;
            // A point counts only with its end mark: text after the last '!' or ';' is dropped.
            while (reste.find_first_of("!;") != std::string_view::npos) {
                std::size_t i = 0;
                int x = entier(reste, i);
                const std::size_t virgule = reste.find(',');
                const std::size_t finPt = reste.find_first_of("!;");
                int y = 0;
                // The comma must come before the end mark; otherwise it belongs to a later point,
                // and y stays 0.
                if (virgule != std::string_view::npos && virgule < finPt) {
                    std::size_t j = virgule + 1;
                    y = entier(reste, j);
                }
                if (n == 0) {
                    x0 = x;
                    y0 = y;
                } else {
                    // The sum is made in long long, as an int overflow would be undefined, then
                    // clamped to the int range.
                    x = static_cast<int>(static_cast<long long>(x0) + x > INT_MAX   ? INT_MAX
                                         : static_cast<long long>(x0) + x < INT_MIN ? INT_MIN
                                                                                    : x0 + static_cast<long long>(x));
                    y = static_cast<int>(static_cast<long long>(y0) + y > INT_MAX   ? INT_MAX
                                         : static_cast<long long>(y0) + y < INT_MIN ? INT_MIN
                                                                                    : y0 + static_cast<long long>(y));
                }
                double p[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
                if (!conv || !conv(p)) {
                    // The conversion may have changed p before failing, so the unconverted point
                    // is put back.
                    p[0] = x;
                    p[1] = y;
                }
                std::string pt;
                ajoutePoint(pt, p[0], p[1]);
                if (n == 0) premier = pt;
                points += pt;
                ++n;
                reste = reste.substr(finPt + 1);
            }
        }
        if (n <= 2) continue;
        out += teteDessin("DrawObj", titre.c_str(), tip, 2);
        out += ",'";
        out += couleurSorte(sorte);
        out += "','";
        // Starting at 1 drops the first blank. premier keeps its own, which separates it from the
        // last point, and closes the outline.
        out.append(points, 1, std::string::npos);
        out += premier;
        out += "');";
        ++appels;
    }
    return appels;
}

// Makes a buffer fit for one line of script: a CR LF pair becomes a single blank, a dollar sign a
// blank, and the backslash of an escaped apostrophe is dropped. Other backslashes stay.
std::string scriptTampon(std::string_view tampon)
{
    std::string out;
    out.reserve(tampon.size() + tampon.size() / 8);
    for (std::size_t i = 0; i < tampon.size(); ++i) {
        const char c = tampon[i];
        if (c == '"') out += "&quot;";
        else if (c == '\r' || c == '$') out += ' ';
        else if (c == '\n') continue;
        else if (c == '\\' && i + 1 < tampon.size() && tampon[i + 1] == '\'') continue;
        else out += c;
    }
    return out;
}

// Replaces the text with whole-number pairs and returns their count: "POLYGON((1.9 2.9, 3 4))"
// becomes "1,2;3,4;" and gives 2. Reading stops at the first character that starts no number, here
// the closing bracket, so later rings are ignored. A lone last number is dropped, and text without
// a pair becomes empty.
int polyVersXY(std::string& texte, Conversion conv)
{
    std::string_view t = texte;
    if (const std::size_t p = t.find("(("); p != std::string_view::npos) t.remove_prefix(p + 2);
    const char* c = t.data();
    const char* const finT = t.data() + t.size();
    std::string out;
    int n = 0;
    double pair[2];
    int k = 0;
    for (;;) {
        while (c < finT && (*c == ' ' || *c == ',' || *c == ';' || *c == '\t')) ++c;
        if (c >= finT) break;
        double v = 0;
        const char* fin = reel(c, finT, v);
        if (fin == c) break;
        c = fin;
        pair[k++] = v;
        if (k < 2) continue;
        k = 0;
        double p[3] = {pair[0], pair[1], 0.0};
        if (conv) conv(p);
        out += std::to_string(tronque(p[0]));
        out += ',';
        out += std::to_string(tronque(p[1]));
        out += ';';
        ++n;
    }
    texte = std::move(out);
    return n;
}

// Cuts at the first '=', so "A=b=c" gives "A" and "b=c". An empty argument is accepted, an empty
// name isn't, and on false both outputs keep their values.
bool litCommande(std::string_view valeur, std::string& commande, std::string& argument)
{
    const std::size_t egal = valeur.find('=');
    if (egal == std::string_view::npos || egal == 0) return false;
    commande = valeur.substr(0, egal);
    argument = valeur.substr(egal + 1);
    return true;
}

// Returns how many numbers were read and leaves the others untouched. "12, 5" gives 2, but "12 ,5"
// gives 1, as the comma must follow the first number directly. Digits are looked for beforehand
// because entier gives 0 both for "0" and for no number.
int litDeuxEntiers(std::string_view texte, int& a, int& b)
{
    std::size_t i = 0;
    const std::size_t d = texte.find_first_not_of(" \t\n\r\f\v");
    if (d == std::string_view::npos) return 0;
    std::size_t j = d;
    if (j < texte.size() && (texte[j] == '+' || texte[j] == '-')) ++j;
    if (j >= texte.size() || texte[j] < '0' || texte[j] > '9') return 0;
    a = entier(texte, i);
    if (i >= texte.size() || texte[i] != ',') return 1;
    ++i;
    std::size_t k = texte.find_first_not_of(" \t\n\r\f\v", i);
    if (k == std::string_view::npos) return 1;
    if (texte[k] == '+' || texte[k] == '-') ++k;
    if (k >= texte.size() || texte[k] < '0' || texte[k] > '9') return 1;
    b = entier(texte, i);
    return 2;
}

int litDeuxReels(std::string_view texte, double& a, double& b)
{
    const char* c = texte.data();
    const char* const finT = c + texte.size();
    double x = 0, y = 0;
    const char* fin = reel(c, finT, x);
    if (fin == c) return 0;
    a = x;
    if (fin >= finT || *fin != ',') return 1;
    c = fin + 1;
    fin = reel(c, finT, y);
    if (fin == c) return 1;
    b = y;
    return 2;
}

int litEntier(std::string_view texte)
{
    std::size_t i = 0;
    return entier(texte, i);
}

namespace {

std::string hote(std::string_view adresse)
{
    const std::size_t p = adresse.find("://");
    if (p == std::string_view::npos) return {};
    adresse.remove_prefix(p + 3);
    adresse = adresse.substr(0, adresse.find_first_of("/?#"));
    // The path is already cut off, so an '@' inside it can't pass for the end of the user part.
    if (const std::size_t a = adresse.rfind('@'); a != std::string_view::npos) adresse.remove_prefix(a + 1);
    std::string h(adresse.substr(0, adresse.find(':')));
    for (char& c : h)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return h;
}

}  // namespace

// Compares whole host names without regard to case or port. adresse must use https, while serveur
// may have another scheme; a serveur without "://" has no host here and gives false.
bool pageDuPortail(std::string_view adresse, std::string_view serveur)
{
    constexpr std::string_view https = "https://";
    if (adresse.size() < https.size()) return false;
    for (std::size_t i = 0; i < https.size(); ++i)
        if ((adresse[i] | 0x20) != https[i] && adresse[i] != https[i]) return false;
    const std::string h = hote(serveur);
    return !h.empty() && hote(adresse) == h;
}

std::string remplace(std::string s, std::string_view de, std::string_view par)
{
    if (de.empty()) return s;
    // The search resumes after the inserted text, so replacing "a" by "aa" ends. An empty de would
    // match at every position, hence the early return.
    for (std::size_t p = 0; (p = s.find(de, p)) != std::string::npos; p += par.size()) s.replace(p, de.size(), par);
    return s;
}

std::string_view sansBalise(std::string_view script)
{
    constexpr std::string_view ouvre = "<script>", ferme = "</script>";
    // Only an exact lower-case opening tag without attributes, at the very start, is cut. Without
    // a closing tag the rest is kept whole; text after one is dropped. The result is a view into
    // the caller's text and lives no longer than it.
    if (script.substr(0, ouvre.size()) != ouvre) return script;
    script.remove_prefix(ouvre.size());
    return script.substr(0, script.find(ferme));
}

}  // namespace carte
