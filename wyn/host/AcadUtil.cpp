/*
 * Bridges the program's Windows-1252 text and plain C++ values to the CAD host's UTF-16 strings,
 * result buffers, object ids and status codes. Text passes through large() and etroit(), and
 * system variables through typed ResBuf values that are released here. The space, table, purge and
 * renaming functions take a null database as slot 0 of db_courante(), itself falling back on the
 * host's working database. They collect ids first and open the objects afterwards, so the drawing
 * can change during a loop. The slots, the beep count, the last view height and the document lock
 * flag are shared state without any locking of their own.
 */
#include "wyn/host/AcadUtil.h"

#include <sys/file.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "platform/sys/keystate.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

// --- Print routines.

std::u16string formatLarge(const char16_t* format, va_list args)
{
    // A small printf of its own for wide formats: %s takes a wide text, %hs and %S a Windows-1252
    // one, and the numeric conversions are handed to formatC one at a time. A null format gives an
    // empty text.
    std::u16string out;
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        // Flags, width and precision are gathered into a narrow format that the numeric
        // conversions use; %s, %S, %c and %p go out without them. The letters h, l and w are kept
        // apart, since they choose which type va_arg must read.
        std::string conversion = "%";
        ++p;
        while (*p && std::strchr("-+ #0123456789.", static_cast<char>(*p))) conversion += static_cast<char>(*p++);
        bool court = false, longue = false;
        while (*p == u'h' || *p == u'l' || *p == u'w') {
            if (*p == u'h') court = true;
            if (*p == u'l') longue = true;
            ++p;
        }
        const char16_t c = *p;
        // A format that ends in the middle of a conversion stops here, and the pending percent
        // sign is not printed.
        if (!c) break;
        switch (c) {
        case u'%': out += u'%'; break;
        case u's':
        case u'S': {
            if (court || c == u'S') {
                const char* s = va_arg(args, const char*);
                out += sys::toUtf16(s ? s : "(null)");
            } else {
                const char16_t* s = va_arg(args, const char16_t*);
                out += s ? s : u"(null)";
            }
            break;
        }
        case u'c': out += static_cast<char16_t>(va_arg(args, int)); break;
        case u'f': case u'g': case u'e': case u'G': case u'E':
            out += sys::toUtf16(fundal::formatC((conversion + static_cast<char>(c)).c_str(), va_arg(args, double)));
            break;
        case u'p':
            out += sys::toUtf16(fundal::formatC("%p", va_arg(args, void*)));
            break;
        default:
            // The argument must be read with the type the caller passed: long after an l, int
            // otherwise. An h changes nothing here, because a short is promoted to int in a
            // variable argument list.
            if (longue)
                out += sys::toUtf16(fundal::formatC((conversion + "l" + static_cast<char>(c)).c_str(), va_arg(args, long)));
            else
                out += sys::toUtf16(fundal::formatC((conversion + static_cast<char>(c)).c_str(), va_arg(args, int)));
        }
    }
    return out;
}

namespace {

// Formats into a fixed buffer and cuts the result to taille - 1 characters: with 2048, a text of
// 3000 comes back as 2047. The min() matters because the formatter's count may exceed what was
// stored. A failed conversion gives an empty text.
std::string formatEtroit(size_t taille, const char* format, va_list args)
{
    std::string s(taille, '\0');
    const int n = fundal::vsnprintfC(s.data(), taille, format, args);
    if (n < 0) return {};
    s.resize(std::min<size_t>(static_cast<size_t>(n), taille - 1));
    return s;
}

// Error beeps since the last beep_reinit(); it goes on counting after the sound is cut off.
int beeps = 0;

}  // namespace

// Returns the number of Windows-1252 characters sent. An empty or failed format sends nothing to
// the host and returns 0.
int print_acad(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string s = formatEtroit(2048, format, ap);
    va_end(ap);
    if (s.empty()) return 0;
    cad::printText(sys::toUtf16(s));
    return static_cast<int>(s.size());
}

int wprint_acad(const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::u16string s = formatLarge(format, ap);
    va_end(ap);
    cad::printText(s);
    return static_cast<int>(s.size());
}

// The text is converted to UTF-8 for the standard output, but the returned length is the one
// before conversion, so an accented letter counts as one.
int print_stdout(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string s = formatEtroit(2048, format, ap);
    va_end(ap);
    std::fputs(sys::toUtf8(s).c_str(), stdout);
    return static_cast<int>(s.size());
}

int wprint_stdout(const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::u16string s = formatLarge(format, ap);
    va_end(ap);
    std::fputs(sys::toUtf8(sys::fromUtf16(s)).c_str(), stdout);
    return static_cast<int>(s.size());
}

// Sends one text to the console, the trace and the host's command line. The text is formatted once
// and then passed as an argument of "%s", so a percent sign inside it isn't taken for a new
// conversion.
int dpri(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const std::string s = formatEtroit(20000, format, ap);
    va_end(ap);
    mprintf("%s", s.c_str());
    wyn_trace.trace("\ndpri:%s", s.c_str());
    return print_acad("%s", s.c_str());
}

// The wide counterpart goes to the trace and the command line, not to mprintf. The text is cut to
// 20000 units before both.
int wdpri(const char16_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::u16string s = formatLarge(format, ap);
    va_end(ap);
    if (s.size() > 20000) s.resize(20000);
    wyn_trace.trace("\ndpri:%s", sys::fromUtf16(s).c_str());
    cad::printText(s);
    return static_cast<int>(s.size());
}

int prompt_str(const char* texte) { return cad::prompt(large(texte)); }

int menu_cmd_str(const char* texte) { return cad::menuCommand(large(texte)); }

void beep_reinit() { beeps = 0; }
int beep_compte() { return beeps; }

// Sounds the first five errors after a reset, the fifth with a notice, and from the sixth on only
// counts. A zero frequency or duration is replaced by 4000 or 50.
void beep_erreur(int frequence, int duree)
{
    ++beeps;
    if (beeps > 5) return;
    if (beeps == 5) _print("\n**** plus de %d Beep d'erreurs >> Arrèt des Beep ******", 5);
    int p[3] = {frequence ? frequence : 4000, duree ? duree : 50, 0};
    DOS::Bip(p);
}

// --- Strings.

// Two nonzero first bytes mark a text already narrowed, but a wide text that
// starts with one of Windows-1252's characters above U+00FF (euro, oe, S caron,
// curly quotes...) has them too. Read as narrow, those characters would start
// with a control byte or with "\xac " (not sign and space), which no narrow
// text does: such a start is taken as wide.
static bool premier_large_sans_doute(char16_t c)
{
    // Only characters that narrow to 0x80-0x9f are in doubt. The euro U+20AC has the bytes AC 20
    // and is caught by the last test; U+2019 has 19 20 and oe U+0153 has 53 01, caught by the
    // control byte tests. U+2030 has 30 20, which reads as "0 ", so it stays narrow.
    const int etroit = sys::unicodeToCp1252(c);
    if (c < 0x100 || etroit < 0x80 || etroit > 0x9f) return false;
    const auto b0 = static_cast<unsigned char>(c & 0xff);
    const auto b1 = static_cast<unsigned char>(c >> 8);
    return b0 < 0x20 || b1 < 0x20 || b0 == 0xac;
}

// Narrows a wide text in its own memory and returns the same address as char*. A wide ASCII text
// has a zero second byte, which sends it to the loop; two nonzero bytes mean the work was already
// done, so calling it twice is harmless.
char* wstr_retrecit(char16_t* texte)
{
    if (!texte) return nullptr;
    char* octets = reinterpret_cast<char*>(texte);
    if (octets[0] && octets[1] && !premier_large_sans_doute(texte[0])) return octets;
    // Working in place holds because the write position never passes the read position: byte i
    // lies in unit i / 2, which has been read by then. Going from the end would destroy units not
    // yet read.
    size_t i = 0;
    for (; texte[i]; ++i) {
        const int c = sys::unicodeToCp1252(texte[i]);
        octets[i] = static_cast<char>(c < 0 ? '?' : c);
    }
    octets[i] = 0;
    return octets;
}

// Copies at most n characters, or the whole text when n is negative; a null source counts as
// empty. As with strncpy, a source of n characters or more leaves no final zero: "ABCDE" with n =
// 4 gives A, B, C, D and nothing after. Unlike strncpy, the rest of the buffer isn't filled.
char* wstr_copie_strn(char* dest, const char16_t* source, int n)
{
    if (!dest) return dest;
    int i = 0;
    for (; source && source[i] && (n < 0 || i < n); ++i) {
        const int c = sys::unicodeToCp1252(source[i]);
        dest[i] = static_cast<char>(c < 0 ? '?' : c);
    }
    if (n < 0 || i < n) dest[i] = 0;
    return dest;
}

char* wstr_copie_str(char* dest, const char16_t* source) { return wstr_copie_strn(dest, source, -1); }

// Here n counts the final zero, unlike in wstr_copie_strn: "ABCDE" with n = 4 gives "ABC" and its
// zero. With n = 0 nothing is written, and a negative n copies the whole text.
char16_t* str_copie_wstrn(char16_t* dest, const char* source, int n)
{
    if (!dest) return dest;
    int i = 0;
    for (; source && source[i] && (n < 0 || i < n - 1); ++i)
        dest[i] = static_cast<char16_t>(sys::cp1252ToUnicode(static_cast<unsigned char>(source[i])));
    if (n < 0 || i < n) dest[i] = 0;
    return dest;
}

char16_t* str_copie_wstr(char16_t* dest, const char* source) { return str_copie_wstrn(dest, source, -1); }

// The caller must provide room for both texts and the final zero; no size is checked.
char* wstr_cat_str(char* dest, const char16_t* source)
{
    if (dest) wstr_copie_str(dest + std::strlen(dest), source);
    return dest;
}

// Orders by character code and returns exactly -1, 0 or 1. A null text counts as empty, and the
// loop then ends at index 0, so the null pointer is never indexed.
int wstr_cmp_str(const char16_t* w, const char* s)
{
    for (size_t i = 0;; ++i) {
        const int a = w ? w[i] : 0;
        const int b = s ? static_cast<signed char>(s[i]) : 0;
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
}

// Negating is enough to swap the operands because the result is limited to -1, 0 and 1.
int str_cmp_wstr(const char* s, const char16_t* w) { return -wstr_cmp_str(w, s); }

int snprintf_c(char* buffer, size_t taille, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = fundal::vsnprintfC(buffer, taille, format, ap);
    va_end(ap);
    return n;
}

// Null is accepted and gives an empty text, which lets callers pass optional arguments straight
// on; etroit() does the same the other way.
std::u16string large(const char* narrow) { return sys::toUtf16(narrow ? narrow : ""); }

std::string etroit(const char16_t* wide) { return sys::fromUtf16(wide ? wide : u""); }

// --- System variables.

namespace {
int pose(const char16_t* nom, cad::ResBuf& v)
{
    const int r = cad::setVar(nom, &v);
    return r;
}
}  // namespace

// The text travels in a node allocated by the host's library, so it is released with relRb() and
// not with clearValue() as in the getters. A null value sets an empty text.
int setvar_wstr(const char16_t* nom, const char16_t* valeur)
{
    cad::ResBuf* v = cad::newRbString(cad::RTSTR, valeur ? valeur : u"");
    const int r = pose(nom, *v);
    cad::relRb(v);
    return r;
}

// The temporary wide text lives until the end of the full expression, so its pointer stays valid
// throughout the call.
int setvar_str(const char16_t* nom, const char* valeur) { return setvar_wstr(nom, large(valeur).c_str()); }

// The value is cut to 16 bits: 70000 would be sent as 4464. Callers must stay within -32768 to
// 32767.
int setvar_short(const char16_t* nom, int valeur)
{
    cad::ResBuf v{};
    v.restype = cad::RTSHORT;
    v.resval.rint = static_cast<int16_t>(valeur);
    return pose(nom, v);
}

int setvar_real(const char16_t* nom, double valeur)
{
    cad::ResBuf v{};
    v.restype = cad::RTREAL;
    v.resval.rreal = valeur;
    return pose(nom, v);
}

int setvar_point(const char16_t* nom, const double point[3])
{
    cad::ResBuf v{};
    v.restype = cad::RTPOINT;
    std::memcpy(v.resval.rpoint, point, sizeof v.resval.rpoint);
    return pose(nom, v);
}

// valeur changes only when the variable was read and holds a text; a variable of another type
// still returns RTNORM with valeur as it was. The text is copied before clearValue() releases the
// host's one.
int getvar_wstr(const char16_t* nom, std::u16string& valeur)
{
    cad::ResBuf v{};
    const int r = cad::getVar(nom, &v);
    if (r != cad::RTNORM) return r;
    if (v.restype == cad::RTSTR && v.resval.rstring) valeur = v.resval.rstring;
    cad::clearValue(&v);
    return r;
}

// Unlike getvar_wstr, a successful read of a variable that isn't a text empties valeur, because
// the local text starts empty and is copied on RTNORM.
int getvar_str(const char16_t* nom, std::string& valeur)
{
    std::u16string w;
    const int r = getvar_wstr(nom, w);
    if (r == cad::RTNORM) valeur = sys::fromUtf16(w);
    return r;
}

// Whole-number variables are accepted too and converted. For any other type the result is RTNORM
// with valeur unchanged, so callers should set a default first.
int getvar_real(const char16_t* nom, double& valeur)
{
    cad::ResBuf v{};
    const int r = cad::getVar(nom, &v);
    if (r != cad::RTNORM) return r;
    if (v.restype == cad::RTREAL || v.restype == cad::RTANG) valeur = v.resval.rreal;
    else if (v.restype == cad::RTSHORT) valeur = v.resval.rint;
    else if (v.restype == cad::RTLONG) valeur = v.resval.rlong;
    cad::clearValue(&v);
    return r;
}

// Takes short and long variables. A real one is not rounded: valeur keeps its former content
// although RTNORM is returned.
int getvar_short(const char16_t* nom, int& valeur)
{
    cad::ResBuf v{};
    const int r = cad::getVar(nom, &v);
    if (r != cad::RTNORM) return r;
    if (v.restype == cad::RTSHORT) valeur = v.resval.rint;
    else if (v.restype == cad::RTLONG) valeur = v.resval.rlong;
    cad::clearValue(&v);
    return r;
}

// A 2D variable fills x and y and leaves point[2] alone, so the caller must set z beforehand, as
// taille_pixel() and vue_coins() do.
int getvar_point(const char16_t* nom, double point[3])
{
    cad::ResBuf v{};
    const int r = cad::getVar(nom, &v);
    if (r != cad::RTNORM) return r;
    if (v.restype == cad::RTPOINT || v.restype == cad::RT3DPOINT) {
        point[0] = v.resval.rpoint[0];
        point[1] = v.resval.rpoint[1];
        if (v.restype == cad::RT3DPOINT) point[2] = v.resval.rpoint[2];
    }
    cad::clearValue(&v);
    return r;
}

namespace {
// Keeps the last height read, so that taille_pixel() still has a value when VIEWSIZE can't be
// read.
double hauteurVue = 0;
}  // namespace

// Drawing units covered by one pixel: view height over screen height, so a view 297 units high on
// 990 pixels gives 0.3. When the screen height is unknown the result is 0, which callers must not
// divide by.
double taille_pixel()
{
    getvar_real(u"VIEWSIZE", hauteurVue);
    double ecran[3] = {0, 0, 0};
    getvar_point(u"SCREENSIZE", ecran);
    return ecran[1] > 0 ? hauteurVue / ecran[1] : 0;
}

// Adds the four corners of the view counterclockwise from the lower left, turned back by the view
// twist around the view centre. VIEWSIZE gives only the height; the width follows from the
// screen's proportions: height 100 on 800 x 400 pixels gives h = 50 and l = 100. With an unknown
// screen size the view is taken as square.
int vue_coins(Cresbuf& coins)
{
    double centre[3] = {0, 0, 0}, ecran[3] = {0, 0, 0}, taille = 0, torsion = 0;
    getvar_point(u"VIEWCTR", centre);
    getvar_real(u"VIEWSIZE", taille);
    getvar_point(u"SCREENSIZE", ecran);
    getvar_real(u"VIEWTWIST", torsion);
    const double h = taille / 2, l = ecran[1] > 0 ? h * ecran[0] / ecran[1] : h;
    const double c = std::cos(-torsion), s = std::sin(-torsion);
    const double coinsEcran[4][2] = {{-l, -h}, {l, -h}, {l, h}, {-l, h}};
    for (const auto& k : coinsEcran) {
        const double p[3] = {centre[0] + k[0] * c - k[1] * s, centre[1] + k[0] * s + k[1] * c, centre[2]};
        coins.AddPoint(cad::RTPOINT, p);
    }
    return 1;
}

// --- Prompts with defaults.

namespace {
// A prompt that contains a percent sign is itself the format for the value; otherwise the default
// format adds it, so "Hauteur" with 5 gives "Hauteur <5> :". A prompt with its own conversion must
// therefore match the type of the value.
template <class T>
std::u16string inviteAvec(const char16_t* invite, T valeur, const char* defaut)
{
    const std::string texte = etroit(invite ? invite : u"");
    if (texte.find('%') != std::string::npos) return sys::toUtf16(fundal::formatC(texte.c_str(), valeur));
    return sys::toUtf16(fundal::formatC(defaut, texte.c_str(), valeur));
}

// The host applies initGet to the next input only, so each prompt function calls this just before
// its question. The 0 lets the user answer with Enter, which keeps the default.
void motsCles(const char16_t* mots) { cad::initGet(0, mots ? mots : u""); }
}  // namespace

std::u16string invite_defaut(const char16_t* invite, double valeur) { return inviteAvec(invite, valeur, "%s <%f> :"); }
std::u16string invite_defaut(const char16_t* invite, int valeur) { return inviteAvec(invite, valeur, "%s <%d> :"); }

// The host writes into a copy, so valeur keeps the default after Enter, a key word or a cancel.
// The status is returned as it came, for the caller to tell these cases apart. The distance and
// integer versions work the same way.
int get_real_defaut(const char16_t* invite, double& valeur, const char16_t* mots)
{
    motsCles(mots);
    double v = valeur;
    const int r = cad::getReal(invite_defaut(invite, valeur), v);
    if (r == cad::RTNORM) valeur = v;
    return r;
}

int get_dist_defaut(const char16_t* invite, double& valeur, const char16_t* mots)
{
    motsCles(mots);
    double v = valeur;
    const int r = cad::getDist(nullptr, invite_defaut(invite, valeur), v);
    if (r == cad::RTNORM) valeur = v;
    return r;
}

int get_int_defaut(const char16_t* invite, int& valeur, const char16_t* mots)
{
    motsCles(mots);
    int v = valeur;
    const int r = cad::getInt(invite_defaut(invite, valeur), v);
    if (r == cad::RTNORM) valeur = v;
    return r;
}

// The host asks and answers in the user coordinate system, while base and point are in world
// coordinates, hence a conversion on each side. A null base means no rubber band line, and point
// is written only on RTNORM.
int get_point_wcs(const double* base, const char16_t* invite, double point[3])
{
    cad::Point3 b{}, p{};
    if (base) pt_wcs_vers_ucs_copie(base, &b.x);
    const int r = cad::getPoint(base ? &b : nullptr, invite ? invite : u"", p);
    if (r == cad::RTNORM) pt_ucs_vers_wcs_copie(&p.x, point);
    return r;
}

// Builds the shape to be dragged at zero size: a circle for form 1, otherwise a closed polyline
// with its four vertices on the base point, which update() then moves apart. The jig owns the
// entity and deletes it in its destructor.
GetFormeJig::GetFormeJig(const double base[3], int forme) : forme_(forme), base_{base[0], base[1], base[2]}
{
    point_ = pointAvant_ = base_;
    cad::Database* d = db_courante(0);
    // The shape is drawn at the drawing's current elevation, not at the z of the base point;
    // without a database it lies at 0.
    const double z = d ? d->headerReal("$ELEVATION", 0) : 0;
    if (forme_ == 1) {
        entite_ = new cad::Circle({base_.x, base_.y, z}, {0, 0, 1}, 0);
    } else {
        auto* pl = new cad::LwPolyline();
        for (int i = 0; i < 4; ++i) pl->addVertexAt(i, base_.x, base_.y);
        pl->setClosed(true);
        pl->setElevation(z);
        entite_ = pl;
    }
    entite_->setLayer(u"0", true);
    entite_->setLinetype(u"CONTINUOUS");
}

GetFormeJig::~GetFormeJig() { delete entite_; }

// Reads the cursor as a distance for the circle and as a point for the rectangle. Answering
// kNoChange for an unmoved cursor spares a useless update. The members change only on a normal
// answer, so after a cancel they hold the last accepted position.
cad::Jig::DragStatus GetFormeJig::sampler()
{
    if (forme_ == 1) {
        double d = distance_;
        const DragStatus s = acquireDist(d, base_);
        if (s != kNormal) return s;
        if (d == distanceAvant_) return kNoChange;
        distanceAvant_ = distance_ = d;
        return kNormal;
    }
    cad::Point3 p = point_;
    const DragStatus s = acquirePoint(p, base_);
    if (s != kNormal) return s;
    if (p.x == pointAvant_.x && p.y == pointAvant_.y && p.z == pointAvant_.z) return kNoChange;
    pointAvant_ = point_ = p;
    distance_ = std::hypot(p.x - base_.x, p.y - base_.y);
    return kNormal;
}

// Vertex 0 stays on the base corner. From (0,0) to (4,3), vertices 1 to 3 become (0,3), (4,3) and
// (4,0), which keeps the sides parallel to the axes.
bool GetFormeJig::update()
{
    if (auto* c = cad::objectCast<cad::Circle>(entite_)) {
        c->setRadius(distance_);
    } else if (auto* pl = cad::objectCast<cad::LwPolyline>(entite_)) {
        pl->setPointAt(1, base_.x, point_.y);
        pl->setPointAt(2, point_.x, point_.y);
        pl->setPointAt(3, point_.x, base_.y);
    }
    return true;
}

namespace {
// Gives the jig's outcome the same codes as the command line prompts, so callers handle both
// alike. A status not listed becomes RTERROR.
int statutJig(cad::Jig::DragStatus s)
{
    switch (s) {
    case cad::Jig::kNormal: return cad::RTNORM;
    case cad::Jig::kNull: return cad::RTNONE;
    case cad::Jig::kCancel: return cad::RTCAN;
    default: return cad::RTERROR;
    }
}
}  // namespace

// A null centre returns 0 without asking anything. Enter is accepted and comes back as RTNONE;
// rayon is written only on RTNORM.
int get_rayon_jig(const double* centre, const char16_t* invite, double& rayon)
{
    if (!centre) return 0;
    GetFormeJig jig(centre, 1);
    jig.setDispPrompt(invite ? invite : u"");
    jig.setUserInputControls(cad::Jig::kNullResponseAccepted);
    const int s = statutJig(jig.drag());
    if (s == cad::RTNORM) rayon = jig.distance();
    return s;
}

// coin is read without a null test, unlike the centre in get_rayon_jig(). oppose is written only
// on RTNORM.
int get_rectangle_jig(const double coin[3], const char16_t* invite, double oppose[3])
{
    GetFormeJig jig(coin, 2);
    jig.setDispPrompt(invite ? invite : u"");
    jig.setUserInputControls(cad::Jig::kNullResponseAccepted);
    const int s = statutJig(jig.drag());
    if (s == cad::RTNORM) {
        oppose[0] = jig.point().x;
        oppose[1] = jig.point().y;
        oppose[2] = jig.point().z;
    }
    return s;
}

// --- Databases and spaces.

namespace {
// Databases put in place of the host's working one; a null slot means the working database. They
// are not owned here.
cad::Database* bases[2] = {nullptr, nullptr};
cad::Database* source = nullptr;

cad::Database* base(cad::Database* db) { return db ? db : db_courante(0); }
}  // namespace

// Passing null gives the slot back to the working database. The table cache is reset with each
// change, so the slots must not be written from elsewhere without doing the same. Returns 0 for a
// slot other than 0 or 1.
int db_courante_fixe(cad::Database* db, int slot)
{
    if (slot < 0 || slot > 1) return 0;
    bases[slot] = db;
    tbl_cache_raz();
    return 1;
}

// A slot out of range isn't an error: it gives the working database, as an empty slot does.
cad::Database* db_courante(int slot)
{
    if (slot >= 0 && slot <= 1 && bases[slot]) return bases[slot];
    return cad::workingDatabase();
}

int db_source_fixe(cad::Database* db)
{
    source = db;
    return 1;
}

// Has no fallback: the result is null until db_source_fixe() has been given a database.
cad::Database* db_source() { return source; }

// The caller owns the result. Lack of memory gives null; any other exception passes through.
cad::Database* db_nouvelle(bool dessin_defaut, bool sans_document)
{
    try {
        return new cad::Database(dessin_defaut, sans_document);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {
// Space numbers: 1 model, 0 paper, negative the space in use.
bool espaceModele(int espace, cad::Database* db)
{
    // For a negative number, a database other than the working one counts as in model space, since
    // the two variables describe only the working drawing. There, paper space is in use when
    // TILEMODE is 0 and CVPORT is 1. The starting values 1 and 2 mean model space if the variables
    // can't be read.
    if (espace >= 0) return espace == 1;
    int tile = 1, vport = 2;
    if (db != cad::workingDatabase()) return true;
    cad::getVarInt(u"TILEMODE", tile);
    cad::getVarInt(u"CVPORT", vport);
    return !(tile == 0 && vport == 1);
}
}  // namespace

cad::ObjectId espace_id(int espace, cad::Database* db)
{
    cad::Database* d = base(db);
    if (!d) return cad::ObjectId();
    return espaceModele(espace, d) ? d->modelSpaceId() : d->paperSpaceId();
}

// Adds to the vector without emptying it and returns its total size: 3 ids already there and 5 in
// the space give 8. A space that can't be opened adds nothing.
int espace_ids(std::vector<cad::ObjectId>& ids, int espace, cad::Database* db)
{
    cad::ObjectPtr<cad::BlockTableRecord> b(espace_id(espace, db), cad::OpenMode::Read);
    if (b) {
        const auto v = b->entityIds();
        ids.insert(ids.end(), v.begin(), v.end());
    }
    return static_cast<int>(ids.size());
}

// The caller must delete the iterator. It walks a list taken now, so entities added later are not
// met.
IterateurIds* espace_iterateur(int espace, cad::Database* db)
{
    std::vector<cad::ObjectId> ids;
    espace_ids(ids, espace, db);
    return new IterateurIds(std::move(ids));
}

// The type is the DXF group code that names the record: 2 block, 6 linetype, 7 text style, 8
// layer. Another type or no database gives null, while a table that can't be opened gives an empty
// iterator; the caller deletes it.
IterateurIds* table_iterateur(int type, cad::Database* db)
{
    int kind;
    switch (type) {
    case 2: kind = cad::kBlockTable; break;
    case 6: kind = cad::kLinetypeTable; break;
    case 7: kind = cad::kTextStyleTable; break;
    case 8: kind = cad::kLayerTable; break;
    default: return nullptr;
    }
    cad::Database* d = base(db);
    if (!d) return nullptr;
    cad::ObjectPtr<cad::SymbolTable> t(d->symbolTableId(kind), cad::OpenMode::Read);
    return new IterateurIds(t ? t->recordIds() : std::vector<cad::ObjectId>());
}

// The extents are recomputed first, because the limits are copied from the header's extents.
int db_limites_maj(cad::Database* db)
{
    cad::Database* d = base(db);
    if (!d) return 0;
    d->updateExt();
    d->setHeaderPoint("$LIMMIN", d->headerPoint("$EXTMIN"), true);
    d->setHeaderPoint("$LIMMAX", d->headerPoint("$EXTMAX"), true);
    return 1;
}

namespace {
// Entities of both spaces.
std::vector<cad::ObjectId> entitesDesEspaces(cad::Database* d)
{
    std::vector<cad::ObjectId> ids;
    for (cad::ObjectId sp : {d->modelSpaceId(), d->paperSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(sp, cad::OpenMode::Read);
        if (!b) continue;
        const auto v = b->entityIds();
        ids.insert(ids.end(), v.begin(), v.end());
    }
    return ids;
}

// An application's extended data removed: the chain of its name alone.
bool retireXdata(cad::Object* o, std::u16string_view appli)
{
    // Without data under that name the object isn't touched, so the result tells whether something
    // was really removed. Both chains are released here.
    cad::ResBuf* x = o->xData(appli);
    if (!x) return false;
    cad::relRb(x);
    cad::ResBuf* seul = cad::newRbString(1001, appli);
    o->setXData(seul);
    cad::relRb(seul);
    return true;
}

// Names of the applications an object carries extended data for.
std::vector<std::u16string> applisXdata(const cad::Object* o)
{
    std::vector<std::u16string> noms;
    cad::ResBuf* x = o->xData();
    // An object's extended data is one chain in which each 1001 node opens the part of one
    // application.
    for (cad::ResBuf* r = x; r; r = r->rbnext)
        if (r->restype == 1001 && r->resval.rstring) noms.emplace_back(r->resval.rstring);
    cad::relRb(x);
    return noms;
}
}  // namespace

// Each letter asks for one cleaning: D erases the tavik_draw entities, T removes the TRACES
// extended data, and 2, 6, 7, 8 erase unused blocks, linetypes, text styles and layers. Returns
// the number of objects erased or stripped, -1 without letters and 0 without a database. Entities
// come before tables, so definitions that only erased entities used can go in the same call.
int db_purge(const char* lettres, cad::Database* db)
{
    if (!lettres || !*lettres) return -1;
    cad::Database* d = base(db);
    if (!d) return 0;
    const std::string l = lettres;
    int n = 0;
    if (l.find_first_of("DT") != std::string::npos) {
        for (cad::ObjectId id : entitesDesEspaces(d)) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (!e) continue;
            // With both letters, an entity of the erased class is counted once and its extended
            // data isn't looked at.
            if (l.find('D') != std::string::npos && e->isA()->name == "tavik_draw") {
                e->erase();
                ++n;
            } else if (l.find('T') != std::string::npos && retireXdata(e.get(), u"TRACES")) {
                ++n;
            }
        }
        sd_ini(0, 0);
    }
    const struct {
        char lettre;
        int kind;
    } tables[] = {{'2', cad::kBlockTable}, {'6', cad::kLinetypeTable}, {'7', cad::kTextStyleTable}, {'8', cad::kLayerTable}};
    for (const auto& t : tables) {
        if (l.find(t.lettre) == std::string::npos) continue;
        cad::ObjectPtr<cad::SymbolTable> table(d->symbolTableId(t.kind), cad::OpenMode::Read);
        if (!table) continue;
        std::vector<cad::ObjectId> ids = table->recordIds();
        table->close();
        // purge() narrows the list to the records nothing refers to; only those are erased below.
        // Each table gets a single pass, with the blocks first.
        d->purge(ids);
        for (cad::ObjectId id : ids) {
            cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
            if (o && o->erase() == cad::eOk) ++n;
        }
    }
    return n;
}

// Strips the extended data of every application not named in applis_gardees, from the entities of
// all the blocks and from the records of seven tables. The block records themselves are only read.
// The result counts removals, so an object losing the data of two applications counts twice.
int xdata_epure(cad::Database* db, const char* applis_gardees)
{
    cad::Database* d = base(db);
    if (!d) return 0;
    const std::u16string gardees = large(applis_gardees);
    // An application is kept when its name occurs anywhere in the list, whatever the case:
    // "ACAD,TRACES" keeps ACAD, and would also keep one called CAD. A null list keeps none that
    // has a name.
    auto garde = [&](const std::u16string& nom) {
        std::u16string a = nom, g = gardees;
        for (auto& c : a) c = static_cast<char16_t>(std::towupper(c));
        for (auto& c : g) c = static_cast<char16_t>(std::towupper(c));
        return g.find(a) != std::u16string::npos;
    };
    int n = 0;
    auto epure = [&](cad::ObjectId id) {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Write);
        if (!o) return;
        // The names are gathered in a separate list first, because each removal changes the chain
        // they come from.
        for (const auto& a : applisXdata(o.get()))
            if (!garde(a) && retireXdata(o.get(), a)) ++n;
    };
    cad::ObjectPtr<cad::SymbolTable> blocs(d->blockTableId(), cad::OpenMode::Read);
    std::vector<cad::ObjectId> idsBlocs = blocs ? blocs->recordIds() : std::vector<cad::ObjectId>();
    if (blocs) blocs->close();
    for (cad::ObjectId b : idsBlocs) {
        cad::ObjectPtr<cad::BlockTableRecord> r(b, cad::OpenMode::Read);
        if (!r) continue;
        const auto ids = r->entityIds();
        // The record is closed before its entities are opened for writing; the ids were copied, so
        // they remain usable.
        r->close();
        for (cad::ObjectId id : ids) epure(id);
    }
    for (int kind : {cad::kLayerTable, cad::kTextStyleTable, cad::kLinetypeTable, cad::kViewTable, cad::kUcsTable,
                     cad::kViewportTable, cad::kDimStyleTable}) {
        cad::ObjectPtr<cad::SymbolTable> t(d->symbolTableId(kind), cad::OpenMode::Read);
        if (!t) continue;
        const auto ids = t->recordIds();
        t->close();
        for (cad::ObjectId id : ids) epure(id);
    }
    return n;
}

// Flag 2 covers model space and flag 1 paper space, so 3 cleans both and 0 none. Only proxies
// whose erasure succeeded are counted; those inside block definitions are not visited.
int proxies_efface(cad::Database* db, int flags)
{
    cad::Database* d = base(db);
    if (!d) return 0;
    int n = 0;
    for (int espace : {1, 0}) {
        if (!(flags & (espace == 1 ? 2 : 1))) continue;
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, espace, d);
        for (cad::ObjectId id : ids) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e && e->isKindOf(cad::ProxyEntity::desc()) && e->erase() == cad::eOk) ++n;
        }
    }
    return n;
}

// --- Zone prefixes.

namespace {

// Goes through the Windows-1252 table, so accented letters are raised too; characters from 256 up
// stay as they are.
std::u16string majusculesLarges(std::u16string s)
{
    for (auto& c : s)
        if (c < 256) c = static_cast<char16_t>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// An empty prefix fits any text, so callers that give it another meaning test for it first.
bool commencePar(const std::u16string& texte, const std::u16string& debut, bool sansCasse)
{
    if (texte.size() < debut.size()) return false;
    const std::u16string t = texte.substr(0, debut.size());
    return sansCasse ? majusculesLarges(t) == majusculesLarges(debut) : t == debut;
}

// The entity and its sub-entities (attributes, vertices, end of sequence).
std::vector<cad::ObjectId> avecSousEntites(cad::ObjectId id)
{
    // Sub-entities carry a layer of their own, so moving an entity must move them as well. If the
    // entity can't be opened the list holds its id alone, and the caller then meets the failure
    // itself.
    std::vector<cad::ObjectId> ids{id};
    cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
    if (!e) return ids;
    if (auto* ref = cad::objectCast<cad::BlockReference>(e.get())) {
        const auto a = ref->attributeIds();
        ids.insert(ids.end(), a.begin(), a.end());
        if (!ref->seqendId().isNull()) ids.push_back(ref->seqendId());
    } else if (auto* pl = cad::objectCast<cad::PolylineBase>(e.get())) {
        const auto v = pl->vertexIds();
        ids.insert(ids.end(), v.begin(), v.end());
        if (!pl->seqendId().isNull()) ids.push_back(pl->seqendId());
    }
    return ids;
}

}  // namespace

// Gives blocks and layers a new zone prefix, or strips it when nouveau is null or empty. "Z1"
// becomes "Z1$" for layers and "Z1|" for blocks. A null ancien means no filter, a nonempty one
// limits the change to names starting with it, and an empty one to layers without a '$'. Flag 2
// leaves the blocks out; flag 1 redirects block references when stripping. Returns 0 in all cases,
// failures being reported by a message only.
int zone_prefixe_renomme(const char* nouveau, cad::Database* db, int flags, const char* ancien,
                         cad::Database* reference)
{
    (void)reference;
    cad::Database* d = base(db);
    if (!d) return 0;
    // An empty name stays empty instead of becoming "$", which is what lets the tests below
    // recognise "no prefix".
    auto prefixeCalque = [](const char* p) {
        std::u16string s = large(p);
        if (!s.empty() && s.back() != u'$') s += u'$';
        return s;
    };
    auto prefixeBloc = [](std::u16string s) {
        for (auto& c : s)
            if (c == u'$') c = u'|';
        return s;
    };
    const bool avecNouveau = nouveau && *nouveau;
    const std::u16string nouveauL = prefixeCalque(nouveau), nouveauB = prefixeBloc(nouveauL);
    const bool avecAncien = ancien != nullptr;
    const std::u16string ancienL = prefixeCalque(ancien), ancienB = prefixeBloc(ancienL);

    // 1. Blocks.
    if (!(flags & 2)) {
        cad::ObjectPtr<cad::SymbolTable> table(d->blockTableId(), cad::OpenMode::Read);
        std::vector<cad::ObjectId> blocs = table ? table->recordIds() : std::vector<cad::ObjectId>();
        if (table) table->close();
        // purge() cuts down the list it is given, so it gets a copy: blocs keeps all the records
        // to rename, inutilises ends with those nothing refers to.
        std::vector<cad::ObjectId> inutilises = blocs;
        d->purge(inutilises);
        for (cad::ObjectId id : blocs) {
            cad::ObjectPtr<cad::BlockTableRecord> b(id, cad::OpenMode::Write);
            if (!b || b->isFromExternalReference()) continue;
            const std::u16string nom = b->name();
            if (avecNouveau) {
                if (avecAncien && !ancienB.empty() && !commencePar(nom, ancienB, true)) continue;
                // The old prefix ends at the first bar: with the new prefix "B|", "A|PORTE" and a
                // plain "PORTE" both become "B|PORTE".
                const size_t barre = nom.find(u'|');
                const std::u16string base = barre == std::u16string::npos ? nom : nom.substr(barre + 1);
                // Names starting with '*' belong to the host and are never given a prefix. Those
                // of the model and paper spaces are left entirely alone.
                if (nom.empty() || nom[0] != u'*') {
                    b->setName(nouveauB + base);
                } else if (!commencePar(nom, u"*Model", true) && !commencePar(nom, u"*Paper", true)) {
                    // Only blocks nothing refers to: a used anonymous block
                    // (a dimension's, a hatch's) keeps the drawing whole.
                    if (std::find(inutilises.begin(), inutilises.end(), id) != inutilises.end()) b->erase();
                }
            } else {
                // When stripping, "A|PORTE" becomes "PORTE"; a name without a bar is left as it
                // is, and ancien isn't consulted.
                const size_t barre = nom.find(u'|');
                if (barre != std::u16string::npos) b->setName(nom.substr(barre + 1));
            }
        }
    }

    // 2. Entities of both spaces.
    int inaccessibles = 0;
    std::vector<cad::ObjectId> ids;
    for (cad::ObjectId sp : {d->modelSpaceId(), d->paperSpaceId()}) {
        cad::ObjectPtr<cad::BlockTableRecord> b(sp, cad::OpenMode::Read);
        if (!b) continue;
        const auto v = b->entityIds();
        ids.insert(ids.end(), v.begin(), v.end());
    }
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (!e) {
            ++inaccessibles;
            continue;
        }
        // A reference to "A|PORTE" is pointed at "PORTE" when the drawing has a block of that
        // name; otherwise it keeps its block.
        if (!avecNouveau && (flags & 1)) {
            if (auto* ref = cad::objectCast<cad::BlockReference>(e.get())) {
                cad::ObjectPtr<cad::BlockTableRecord> bloc(ref->blockTableRecord(), cad::OpenMode::Read);
                const std::u16string nom = bloc ? bloc->name() : std::u16string();
                const size_t barre = nom.find(u'|');
                if (bloc) bloc->close();
                cad::ObjectId cible;
                if (barre != std::u16string::npos &&
                    !(cible = d->recordId(cad::kBlockTable, nom.substr(barre + 1))).isNull())
                    ref->setBlockTableRecord(cible);
            }
        }
        const std::u16string calque = e->layer();
        // Layers whose name begins with '$' are left out whatever the prefixes.
        if (!calque.empty() && calque[0] == u'$') continue;
        if (avecAncien && !ancienL.empty() && !commencePar(calque, ancienL, true)) continue;
        // An empty ancien selects the layers that have no prefix yet, so those with a '$' are
        // passed over.
        if (avecAncien && ancienL.empty() && calque.find(u'$') != std::u16string::npos) continue;
        const std::u16string nom = nouveauL + large(STR::Layer(etroit(calque.c_str()).c_str()));
        // Renaming a layer record changes the layer of all its entities at once, so entities met
        // later in the loop already show the new name.
        if (nom == calque) continue;
        const cad::ObjectId calqueId = e->layerId();
        // The entity must be closed here: when the layer can't be renamed, its id is opened for
        // writing again below, which would fail while this pointer held it. The layer's name and
        // id were read before.
        e->close();
        bool renomme = false;
        // Layer "0" can't be renamed in the host. Its entities, like those of a layer whose
        // renaming is refused, are moved one by one to the layer nom with their sub-entities.
        if (calque != u"0") {
            cad::ObjectPtr<cad::LayerTableRecord> l(calqueId, cad::OpenMode::Write);
            renomme = l && l->setName(nom) == cad::eOk;
        }
        if (!renomme) {
            for (cad::ObjectId sous : avecSousEntites(id)) {
                cad::ObjectPtr<cad::Entity> se(sous, cad::OpenMode::Write);
                if (se) se->setLayer(nom, true);
                else ++inaccessibles;
            }
        }
    }
    if (inaccessibles)
        _print("\n**** Error %d Entités Zone %s Sont innaccessibles (plan bloqué ou autre)\n", inaccessibles,
               nouveau ? nouveau : "");
    return 0;
}

void gs_regenere() { cad::runCommandText(u"_REGEN\n"); }

// --- Coordinates.

namespace {
// Codes are 0 for world and 1 for user coordinates. The result goes through a local point, so in
// and out may be the same array, as the in-place versions require. On failure out isn't touched.
int traduit(const double in[3], double out[3], int de, int vers)
{
    cad::Point3 r{};
    const int s = cad::trans(cad::Point3{in[0], in[1], in[2]}, de, vers, false, r);
    if (s == cad::RTNORM) {
        out[0] = r.x;
        out[1] = r.y;
        out[2] = r.z;
    }
    return s;
}
}  // namespace

int pt_ucs_vers_wcs(double point[3]) { return traduit(point, point, 1, 0); }
int pt_wcs_vers_ucs(double point[3]) { return traduit(point, point, 0, 1); }
int pt_ucs_vers_wcs_copie(const double in[3], double out[3]) { return traduit(in, out, 1, 0); }
int pt_wcs_vers_ucs_copie(const double in[3], double out[3]) { return traduit(in, out, 0, 1); }

// --- Documents and resources.

namespace {
// Set while some verrou_doc holds the document lock.
bool verrouTenu = false;
}  // namespace

// Nested requests succeed without locking again and leave their own verrou unmarked, so only the
// holder that really took the lock releases it.
int doc_verrouille(verrou_doc& verrou)
{
    if (verrouTenu) return cad::RTNORM;
    const int r = cad::lockDocument(cad::curDocument(), cad::LockMode::Write);
    if (r == cad::RTNORM) verrou.tenu = verrouTenu = true;
    return r;
}

// Does nothing for a verrou that didn't take the lock. The document current at this moment is the
// one unlocked, so it must not change between the two calls.
int doc_deverrouille(verrou_doc& verrou)
{
    if (!verrou.tenu) return cad::RTNORM;
    verrou.tenu = verrouTenu = false;
    return cad::unlockDocument(cad::curDocument());
}

void CTemporaryResourceOverride::InitRessource(void*) {}
void CTemporaryResourceOverride::Active(void*) {}

// --- Numbers.

bool bit_teste(uint32_t mot, int n) { return n >= 0 && n < 32 && (mot >> n) & 1u; }

namespace {
bool vide(double v) { return v == _RVIDE; }
}  // namespace

// Grades are shifted by 100 against radians: 100 gr is 0 rd, 300 gr is pi and 0 gr is -pi/2. The
// empty value gives 0 rd, and in the inverse function 100 gr, so the two agree.
double angle_gr_vers_rd(double g) { return vide(g) ? 0 : (g - 100) * M_PI / 200; }
double angle_rd_vers_gr(double r) { return vide(r) ? 100 : arrondi(r * 200 / M_PI + 100, 5); }
double angle_dg_vers_rd(double d) { return vide(d) ? 0 : d * M_PI / 180; }

// Returns the remaining seconds: 3725.5 gives 1, 2 and 5.5. Truncation is towards zero, so for a
// negative value no part is positive: -3725.5 gives -1, -2 and -5.5.
double sec_vers_dms(double secondes, int& heures, int& minutes)
{
    heures = static_cast<int>(secondes / 3600);
    secondes -= heures * 3600.0;
    minutes = static_cast<int>(secondes / 60);
    return secondes - minutes * 60.0;
}

// Splits an angle whose digits are written as degrees, minutes and seconds: 123456 gives 12, 34
// and 56. The seconds are rounded to the nearest whole.
void dmmss_decompose(double valeur, int& degres, int& minutes, int& secondes)
{
    degres = static_cast<int>(valeur / 10000);
    const double reste = valeur - degres * 10000.0;
    minutes = static_cast<int>(reste / 100);
    secondes = static_cast<int>(std::floor(reste - minutes * 100.0 + 0.5));
}

// A positive width pads with zeros or keeps only the low digits: 5 gives "00000101" with width 8
// and "01" with width 2. With width 0 the digits are written as they are, "101". The buffer must
// hold the width plus one, or 33 bytes without a width.
char* binaire_ecrit(char* buffer, uint32_t valeur, int largeur)
{
    std::string chiffres;
    // The test comes last so that zero still gives one digit.
    do {
        chiffres.insert(chiffres.begin(), (valeur & 1u) ? '1' : '0');
        valeur >>= 1;
    } while (valeur);
    if (largeur > static_cast<int>(chiffres.size())) chiffres.insert(0, static_cast<size_t>(largeur) - chiffres.size(), '0');
    else if (largeur > 0) chiffres.erase(0, chiffres.size() - static_cast<size_t>(largeur));
    std::memcpy(buffer, chiffres.c_str(), chiffres.size() + 1);
    return buffer;
}

// Rounds the coordinates of the points in an entity's list (codes 10 to 15), choosing x, y and z
// by flags 1, 2 and 4; z is rounded with 0, not n. The entity is rewritten only if a point
// changed, and the result counts points, not coordinates.
int rb_arrondi_points(cad::ResBuf* liste, int n, int flags)
{
    int changes = 0;
    for (cad::ResBuf* r = liste; r; r = r->rbnext) {
        if (r->restype < 10 || r->restype > 15) continue;
        double* p = r->resval.rpoint;
        const double avant[3] = {p[0], p[1], p[2]};
        if (flags & 1) p[0] = arrondi(p[0], n);
        if (flags & 2) p[1] = arrondi(p[1], n);
        if (flags & 4) p[2] = arrondi(p[2], 0);
        if (std::memcmp(avant, p, sizeof avant) != 0) ++changes;
    }
    if (changes) cad::entMod(liste);
    // The list is released in all cases: the caller hands it over and must not use it afterwards.
    cad::relRb(liste);
    return changes;
}

// Posts the text to the drawing window as typed characters. Posting only queues them, so nothing
// has been carried out when the function returns. At most 200 characters are sent and the number
// sent is returned. A length below 1 means the whole text; a given length must not exceed it.
int acad_tape(const char* texte, int longueur)
{
    if (!texte) return 0;
    const int n = longueur < 1 ? static_cast<int>(std::strlen(texte)) : longueur;
    const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
    sys::postMessage(vue, sys::WM_KEYDOWN, sys::VK_CONTROL, 0);
    sys::postMessage(vue, sys::WM_KEYUP, sys::VK_CONTROL, 0);
    int envoyes = 0;
    for (int i = 0; i < n && envoyes < 200; ++i, ++envoyes) {
        char c = texte[i];
        // A backslash followed by n or r, written as two characters, is sent as one Enter, so the
        // six characters LINE\n count as five. The i + 1 < n test keeps the look ahead within the
        // given length.
        if (c == '\\' && i + 1 < n && (texte[i + 1] == 'n' || texte[i + 1] == 'r')) {
            c = '\r';
            ++i;
        }
        // The unsigned cast keeps accented letters between 128 and 255; a signed char would post a
        // negative code.
        sys::postMessage(vue, sys::WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    return envoyes;
}

// --- Counter files.

long uid_suivant(const char* nom, long pas)
{
    // Reserves pas consecutive numbers in a counter file and returns the first: with 10 in the
    // file and a step of 5, the file goes to 15 and the caller owns 11 to 15. A result of 0 means
    // that nothing was reserved.
    if (pas < 1) pas = 1;
    char local[260] = "";
    tavik_32(local, nullptr);
    const std::string chemin = std::string(local) + "INI\\" + (nom && *nom ? nom : "ENTITY") + ".UID";
    // Callers of every process take their turn: each number is given once.
    sys::WriteLock verrou(chemin);
    // The lock is held until the function returns, so reading and replacing the counter form one
    // step for the other processes.
    if (!verrou.locked()) return 0;
    std::string texte;
    // A missing file starts the counter at 0, but one that exists and can't be read is refused:
    // starting again from 0 would give out numbers already used.
    if (sys::fileExists(chemin) && !sys::readFile(chemin, texte)) return 0;
    long courant = 0, maximum = -1;
    std::sscanf(texte.c_str(), "%ld,%ld", &courant, &maximum);
    // The file holds the current number and optionally a maximum; a maximum below 1 sets no limit.
    // The last test keeps courant + pas from overflowing.
    if (!(maximum < 1 || courant < maximum) || courant > LONG_MAX - pas) {
        _print("\nCompteur %s épuisé : %ld sur %ld\n", chemin.c_str(), courant, maximum);
        return 0;
    }
    char ligne[64];
    if (maximum == -1 || maximum == -2) std::snprintf(ligne, sizeof ligne, "%ld\n", courant + pas);
    else std::snprintf(ligne, sizeof ligne, "%ld,%ld\n", courant + pas, maximum);
    // The new value must be on disk before the number is given; if the replacement fails, the
    // caller gets 0 rather than a number that could be given again.
    if (!sys::replaceFile(chemin, ligne)) return 0;
    return courant + 1;
}
