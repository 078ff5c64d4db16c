// System variables, trans, views and the status bar (SysVars.h).
#include "platform/cad/SysVars.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <unistd.h>

#include "platform/cad/Annotative.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Layouts.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"

namespace cad {
namespace {

// kVport: kept in the drawing's current viewport (*ACTIVE), by its group
// code there.
enum : unsigned { kHeader = 1, kReadOnly = 2, kComputed = 4, kPositive = 8, kLayer = 16,
                  kLinetype = 32, kStyle = 64, kNotNegative = 128, kVport = 256 };

// One row of the variable table. The flags decide where a value lives: kComputed asks the running
// state, kVport the active viewport, kHeader the drawing's header under "$" plus the name, and a
// row with none of these stays in the session map. dflt is text that parseDefault reads according
// to type.
struct VarDef {
    const char* name;
    int16_t type;
    const char* dflt;
    unsigned flags;
    int16_t code;  // group code in the drawing's header
    double lo, hi;  // integers: the range
};

// Fills the range columns of real variables. setVarChecked compares only integers with lo and hi,
// so the limits on reals come from kPositive and kNotNegative.
constexpr double kAny = 1e300;

// Every variable the plug-ins read or write, with the platform's defaults.
const VarDef kVars[] = {
    {"ACADLSPASDOC", RTSHORT, "0", 0, 0, 0, 1},
    {"ACADPREFIX", RTSTR, "", kReadOnly | kComputed, 0, 0, 0},
    {"ACADVER", RTSTR, "19.0s", kReadOnly, 0, 0, 0},
    {"ANGBASE", RTREAL, "0", kHeader, 50, -kAny, kAny},
    {"ANGDIR", RTSHORT, "0", kHeader, 70, 0, 1},
    {"APERTURE", RTSHORT, "10", 0, 0, 1, 50},
    {"AREA", RTREAL, "0", kReadOnly, 0, 0, 0},
    {"ATTDIA", RTSHORT, "0", 0, 0, 0, 1},
    {"ATTMODE", RTSHORT, "1", kHeader, 70, 0, 2},
    {"ATTREQ", RTSHORT, "1", 0, 0, 0, 1},
    {"AUNITS", RTSHORT, "0", kHeader, 70, 0, 4},
    {"AUPREC", RTSHORT, "0", kHeader, 70, 0, 8},
    {"BLIPMODE", RTSHORT, "0", 0, 0, 0, 1},
    {"CANNOSCALE", RTSTR, "1:1", kComputed, 0, 0, 0},
    {"CDATE", RTREAL, "0", kReadOnly | kComputed, 0, 0, 0},
    {"CECOLOR", RTSTR, "BYLAYER", kHeader, 62, 0, 0},
    {"CELTSCALE", RTREAL, "1", kHeader | kPositive, 40, 0, kAny},
    {"CELTYPE", RTSTR, "BYLAYER", kHeader | kLinetype, 6, 0, 0},
    {"CELWEIGHT", RTSHORT, "-1", kHeader, 370, -3, 211},
    {"CLAYER", RTSTR, "0", kHeader | kLayer, 8, 0, 0},
    {"CLAYOUT", RTSTR, "Model", kReadOnly | kComputed, 0, 0, 0},
    {"CMDACTIVE", RTSHORT, "0", kReadOnly | kComputed, 0, 0, 0},
    {"CMDDIA", RTSHORT, "1", 0, 0, 0, 1},
    {"CMDECHO", RTSHORT, "1", 0, 0, 0, 1},
    {"CMDNAMES", RTSTR, "", kReadOnly | kComputed, 0, 0, 0},
    {"CPROFILE", RTSTR, "<<Profil sans nom>>", kReadOnly | kComputed, 0, 0, 0},
    {"CTAB", RTSTR, "Model", kComputed, 0, 0, 0},
    {"CVPORT", RTSHORT, "2", kComputed, 0, 1, 32767},
    {"DATE", RTREAL, "0", kReadOnly | kComputed, 0, 0, 0},
    {"DBMOD", RTSHORT, "0", kReadOnly | kComputed, 0, 0, 0},
    {"DEMANDLOAD", RTSHORT, "3", 0, 0, 0, 3},
    {"DIMSCALE", RTREAL, "1", kHeader | kNotNegative, 40, 0, kAny},
    {"DRAWORDERCTL", RTSHORT, "3", 0, 0, 0, 3},
    {"DTEXTED", RTSHORT, "2", 0, 0, 0, 2},
    {"DWGNAME", RTSTR, "Dessin1.dwg", kReadOnly | kComputed, 0, 0, 0},
    {"DWGPREFIX", RTSTR, "", kReadOnly | kComputed, 0, 0, 0},
    {"DWGTITLED", RTSHORT, "0", kReadOnly | kComputed, 0, 0, 0},
    {"DYNMODE", RTSHORT, "3", 0, 0, -3, 3},
    {"ELEVATION", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"ERRNO", RTSHORT, "0", 0, 0, -32768, 32767},
    {"EXPERT", RTSHORT, "0", 0, 0, 0, 5},
    {"EXTMAX", RT3DPOINT, "-1e20,-1e20,-1e20", kHeader | kReadOnly, 10, 0, 0},
    {"EXTMIN", RT3DPOINT, "1e20,1e20,1e20", kHeader | kReadOnly, 10, 0, 0},
    {"FIELDEVAL", RTSHORT, "31", 0, 0, 0, 31},
    {"FILEDIA", RTSHORT, "1", 0, 0, 0, 1},
    {"FILLMODE", RTSHORT, "1", kHeader, 70, 0, 1},
    {"GRIDMODE", RTSHORT, "0", 0, 0, 0, 1},
    {"GRIDUNIT", RTPOINT, "10,10", kVport | kPositive, 15, 0, 0},
    {"HIGHLIGHT", RTSHORT, "1", 0, 0, 0, 1},
    {"HPDRAWORDER", RTSHORT, "3", 0, 0, 0, 4},
    {"INSBASE", RT3DPOINT, "0,0,0", kHeader, 10, 0, 0},
    {"INSUNITS", RTSHORT, "6", kHeader, 70, 0, 24},
    {"INSUNITSDEFSOURCE", RTSHORT, "6", 0, 0, 0, 24},
    {"INSUNITSDEFTARGET", RTSHORT, "6", 0, 0, 0, 24},
    {"ISAVEBAK", RTSHORT, "1", 0, 0, 0, 1},
    {"LASTANGLE", RTREAL, "0", kReadOnly, 0, 0, 0},
    {"LASTPOINT", RT3DPOINT, "0,0,0", 0, 0, 0, 0},
    {"LENSLENGTH", RTREAL, "50", kReadOnly | kComputed, 0, 0, 0},
    {"LIMCHECK", RTSHORT, "0", kHeader, 70, 0, 1},
    {"LIMMAX", RTPOINT, "420,297", kHeader, 10, 0, 0},
    {"LIMMIN", RTPOINT, "0,0", kHeader, 10, 0, 0},
    {"LISPINIT", RTSHORT, "1", 0, 0, 0, 1},
    {"LOGINNAME", RTSTR, "", kReadOnly | kComputed, 0, 0, 0},
    {"LTSCALE", RTREAL, "1", kHeader | kPositive, 40, 0, kAny},
    {"LUNITS", RTSHORT, "2", kHeader, 70, 1, 5},
    {"LUPREC", RTSHORT, "4", kHeader, 70, 0, 8},
    {"MBUTTONPAN", RTSHORT, "1", 0, 0, 0, 1},
    {"MEASUREINIT", RTSHORT, "1", 0, 0, 0, 1},
    {"MEASUREMENT", RTSHORT, "1", kHeader, 70, 0, 1},
    {"MENUBAR", RTSHORT, "0", 0, 0, 0, 1},
    {"MENUECHO", RTSHORT, "0", 0, 0, 0, 15},
    {"MENUNAME", RTSTR, "acad", kReadOnly, 0, 0, 0},
    {"MIRRTEXT", RTSHORT, "0", kHeader, 70, 0, 1},
    {"MODEMACRO", RTSTR, "", 0, 0, 0, 0},
    {"NOMUTT", RTSHORT, "0", 0, 0, 0, 1},
    {"ORTHOMODE", RTSHORT, "0", kHeader, 70, 0, 1},
    {"OSMODE", RTSHORT, "4133", 0, 0, 0, 32767},
    {"PDMODE", RTSHORT, "0", kHeader, 70, 0, 100},
    {"PDSIZE", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"PICKADD", RTSHORT, "1", 0, 0, 0, 2},
    {"PICKBOX", RTSHORT, "3", 0, 0, 0, 50},
    {"PICKFIRST", RTSHORT, "1", 0, 0, 0, 1},
    {"PLATFORM", RTSTR, "Linux", kReadOnly, 0, 0, 0},
    {"PLINEGEN", RTSHORT, "0", kHeader, 70, 0, 1},
    {"PLINEWID", RTREAL, "0", kHeader | kNotNegative, 40, 0, kAny},
    {"PROXYGRAPHICS", RTSHORT, "1", kHeader, 70, 0, 1},
    {"PROXYNOTICE", RTSHORT, "1", 0, 0, 0, 1},
    {"PROXYSHOW", RTSHORT, "1", 0, 0, 0, 2},
    {"PSLTSCALE", RTSHORT, "1", kHeader, 70, 0, 1},
    {"QPMODE", RTSHORT, "-1", 0, 0, -2, 2},
    {"REGENMODE", RTSHORT, "1", kHeader, 70, 0, 1},
    {"SAVEFILEPATH", RTSTR, "", 0, 0, 0, 0},
    {"SAVENAME", RTSTR, "", kReadOnly, 0, 0, 0},
    {"SAVETIME", RTSHORT, "10", 0, 0, 0, 600},
    {"SCREENSIZE", RTPOINT, "1600,900", kReadOnly | kComputed, 0, 0, 0},
    {"SDI", RTSHORT, "0", 0, 0, 0, 3},
    {"SECURELOAD", RTSHORT, "1", 0, 0, 0, 2},
    {"SHORTCUTMENU", RTSHORT, "11", 0, 0, 0, 31},
    {"SNAPMODE", RTSHORT, "0", 0, 0, 0, 1},
    {"SNAPUNIT", RTPOINT, "10,10", kVport | kPositive, 14, 0, 0},
    {"SORTENTS", RTSHORT, "127", 0, 0, 0, 127},
    {"TARGET", RT3DPOINT, "0,0,0", kReadOnly | kComputed, 0, 0, 0},
    {"TDCREATE", RTREAL, "0", kHeader | kReadOnly, 40, 0, 0},
    {"TDUPDATE", RTREAL, "0", kHeader | kReadOnly, 40, 0, 0},
    {"TEXTEVAL", RTSHORT, "0", 0, 0, 0, 1},
    {"TEXTSIZE", RTREAL, "2.5", kHeader | kPositive, 40, 0, kAny},
    {"TEXTSTYLE", RTSTR, "Standard", kHeader | kStyle, 7, 0, 0},
    {"THICKNESS", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"TILEMODE", RTSHORT, "1", kHeader, 70, 0, 1},
    {"TOOLTIPS", RTSHORT, "1", 0, 0, 0, 1},
    {"UCSNAME", RTSTR, "", kReadOnly | kComputed, 0, 0, 0},
    {"UCSORG", RT3DPOINT, "0,0,0", kReadOnly | kComputed, 0, 0, 0},
    {"UCSXDIR", RT3DPOINT, "1,0,0", kReadOnly | kComputed, 0, 0, 0},
    {"UCSYDIR", RT3DPOINT, "0,1,0", kReadOnly | kComputed, 0, 0, 0},
    {"USERI1", RTSHORT, "0", kHeader, 70, -32768, 32767},
    {"USERI2", RTSHORT, "0", kHeader, 70, -32768, 32767},
    {"USERI3", RTSHORT, "0", kHeader, 70, -32768, 32767},
    {"USERI4", RTSHORT, "0", kHeader, 70, -32768, 32767},
    {"USERI5", RTSHORT, "0", kHeader, 70, -32768, 32767},
    {"USERR1", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"USERR2", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"USERR3", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"USERR4", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"USERR5", RTREAL, "0", kHeader, 40, -kAny, kAny},
    {"USERS1", RTSTR, "", 0, 0, 0, 0},
    {"USERS2", RTSTR, "", 0, 0, 0, 0},
    {"USERS3", RTSTR, "", 0, 0, 0, 0},
    {"USERS4", RTSTR, "", 0, 0, 0, 0},
    {"USERS5", RTSTR, "", 0, 0, 0, 0},
    {"VIEWCTR", RT3DPOINT, "0,0,0", kReadOnly | kComputed, 0, 0, 0},
    {"VIEWDIR", RT3DPOINT, "0,0,1", kReadOnly | kComputed, 0, 0, 0},
    {"VIEWMODE", RTSHORT, "0", kReadOnly, 0, 0, 0},
    {"VIEWSIZE", RTREAL, "1000", kReadOnly | kComputed, 0, 0, 0},
    {"VIEWTWIST", RTREAL, "0", kReadOnly | kComputed, 0, 0, 0},
    {"VTENABLE", RTSHORT, "3", 0, 0, 0, 7},
    {"WHIPARC", RTSHORT, "0", 0, 0, 0, 1},
    {"WORLDUCS", RTSHORT, "1", kReadOnly | kComputed, 0, 0, 0},
    {"ZOOMFACTOR", RTSHORT, "60", 0, 0, 3, 100},
};

// Finds a variable by name without regard to ASCII case, by binary search. The table must
// therefore stay in strcmp order of its upper-case names: a row added out of place could be
// missed, or hide its neighbours. Returns null for an unknown name.
const VarDef* findVar(std::u16string_view name)
{
    // Upper-cased on the stack: every prompt reads a few variables.
    char up[48];
    // Leaves room for the terminating zero, so a name of 47 characters is the longest that gets
    // searched.
    if (name.size() >= sizeof up) return nullptr;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        // The names in the table are plain ASCII, so any other character already means there is no
        // match, and the narrowing cast below loses nothing.
        if (c > 127) return nullptr;
        up[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    up[name.size()] = 0;
    auto it = std::lower_bound(std::begin(kVars), std::end(kVars), up,
                               [](const VarDef& d, const char* n) { return std::strcmp(d.name, n) < 0; });
    // lower_bound gives the first row not less than the name, which may be a different variable,
    // hence the second comparison.
    return it != std::end(kVars) && std::strcmp(it->name, up) == 0 ? it : nullptr;
}

// A value on its way between the table, the drawing and a ResBuf. type tells which member counts:
// i for integers, d[0] for reals, d for points, s for strings. The other members keep their zero
// or empty state.
struct Value {
    int16_t type = RTNONE;
    double d[3] = {0, 0, 0};
    int64_t i = 0;
    std::u16string s;
};

// Turns the default text of a row into a typed value. readVar starts from it, so it is also what a
// caller gets when neither the drawing nor the session holds anything.
Value parseDefault(const VarDef& v)
{
    Value out;
    out.type = v.type;
    std::string t = v.dflt;
    switch (v.type) {
    case RTSTR: out.s = sys::toUtf16(t); break;
    case RTSHORT: case RTLONG: { int64_t x = 0; parseInt(t, x); out.i = x; break; }
    case RTREAL: { double x = 0; parseReal(t, x); out.d[0] = x; break; }
    default: {
        size_t p = 0;
        // Splits a point at its commas and leaves missing coordinates at 0. "420,297" gives 420
        // from positions 0 to 2, then 297 from position 4 to the end, and z stays 0.
        for (int k = 0; k < 3 && p <= t.size(); ++k) {
            size_t q = t.find(',', p);
            double x = 0;
            parseReal(t.substr(p, q == std::string::npos ? std::string::npos : q - p), x);
            out.d[k] = x;
            if (q == std::string::npos) break;
            p = q + 1;
        }
    }
    }
    return out;
}

// Values that have no place in a drawing, keyed by the table's upper-case name. The key says
// nothing of the document, so a value set here holds for every drawing of the process. Header and
// viewport variables also land here when there is no database or active viewport to hold them.
std::map<std::string, Value>& session()
{
    static std::map<std::string, Value> m;
    return m;
}

// State of the one progress meter. While on is false the other members mean nothing, and position
// updates are refused.
struct StatusBar {
    std::u16string label;
    int low = 0, high = 0, pos = 0;
    bool on = false;
};
StatusBar& statusBar()
{
    static StatusBar s;
    return s;
}

// May be null when no drawing is open, so callers test it before use.
Database* db() { return workingDatabase(); }

// Raises only a to z. Accented letters pass unchanged, which is enough for the colour keywords it
// is compared with.
std::u16string upper(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

// Works out a variable from the running state instead of a stored value. It returns false for a
// name it does not handle, and readVar then goes on to the default and the stored value. A new
// kComputed row needs a branch here to have any effect.
bool computed(const VarDef& v, Value& out)
{
    const std::string n = v.name;
    Document* doc = curDocument();
    out.type = v.type;
    if (n == "CMDNAMES") { out.s = cmdNamesText(); return true; }
    if (n == "CANNOSCALE") {
        out.s = currentAnnotationScaleName(db());
        return true;
    }
    if (n == "CMDACTIVE") { out.i = cmdActiveBits(); return true; }
    if (n == "DWGNAME" || n == "DWGPREFIX" || n == "DWGTITLED") {
        std::string f = doc ? doc->fileName() : "";
        // Either separator ends the folder part, since file names may carry Windows or Unix paths.
        const size_t slash = f.find_last_of("\\/");
        if (n == "DWGTITLED") { out.i = f.empty() ? 0 : 1; return true; }
        if (f.empty()) {
            out.s = n == "DWGNAME" ? u"Dessin1.dwg" : u"";
            if (n == "DWGPREFIX") {
                // A drawing without a file reports the working directory as its folder, in Windows
                // form. The closing backslash is added so that a caller can append a file name
                // directly.
                std::string cwd = sys::windowsPath(".");
                if (!cwd.empty() && cwd.back() != '\\') cwd += '\\';
                out.s = sys::toUtf16(cwd);
            }
            return true;
        }
        // The folder keeps its last separator and the name starts after it. For "C:\plans\a.dwg"
        // the separator is at 8, giving "a.dwg" and "C:\plans\". Without a separator the whole
        // text is the name and the folder is empty.
        out.s = sys::toUtf16(n == "DWGNAME" ? f.substr(slash == std::string::npos ? 0 : slash + 1)
                                             : f.substr(0, slash == std::string::npos ? 0 : slash + 1));
        return true;
    }
    if (n == "DATE" || n == "CDATE") {
        const auto now = std::chrono::system_clock::now();
        const double secs = std::chrono::duration<double>(now.time_since_epoch()).count();
        if (n == "DATE") { out.d[0] = 2440587.5 + secs / 86400.0; return true; }
        const std::time_t t = static_cast<std::time_t>(secs);
        std::tm tm{};
        localtime_r(&t, &tm);
        // Packs local time as YYYYMMDD.HHMMSS; tm counts years from 1900 and months from 0, hence
        // the two corrections. 5 March 2024 at 14:30:15 becomes 20240305.143015.
        out.d[0] = (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100 + tm.tm_mday +
                   (tm.tm_hour * 10000.0 + tm.tm_min * 100 + tm.tm_sec) / 1e6;
        return true;
    }
    if (n == "DBMOD") { out.i = db() && db()->undoGroupCount() > 0 ? 1 : 0; return true; }
    if (n == "LOGINNAME") {
        // getenv gives null when USER is not set, and the variable then reads as an empty string.
        const char* u = getenv("USER");
        out.s = sys::toUtf16(sys::fromUtf8(u ? u : ""));
        return true;
    }
    if (n == "ACADPREFIX") { out.s = u"C:\\TAVIK_32\\"; return true; }
    if (n == "CPROFILE") { out.s = currentProfile(); return true; }
    // Both names read the same layout. They differ on writing: CLAYOUT is read-only, while CTAB
    // switches the layout in setVarChecked.
    if (n == "CLAYOUT" || n == "CTAB") {
        out.s = db() ? currentLayoutName(db()) : u"Model";
        return true;
    }
    if (n == "CVPORT") { out.i = currentViewportNumber(); return true; }
    if (n == "SCREENSIZE") {
        double w, h;
        screenSize(w, h);
        out.d[0] = w;
        out.d[1] = h;
        return true;
    }
    // The variables from here on depend on the view or the UCS, so those handled above never fetch
    // the view.
    const ViewState view = currentView();
    if (n == "VIEWCTR") {
        Point3 w;
        // The view keeps its centre in display coordinates (2) and the variable reports it in the
        // UCS (1). The result code can be ignored because both systems are known and neither is 3.
        trans(view.center, 2, 1, false, w);
        out.d[0] = w.x; out.d[1] = w.y; out.d[2] = w.z;
        return true;
    }
    if (n == "VIEWSIZE") { out.d[0] = view.height; return true; }
    if (n == "VIEWTWIST") { out.d[0] = view.twist; return true; }
    if (n == "LENSLENGTH") { out.d[0] = view.lensLength; return true; }
    if (n == "VIEWDIR" || n == "TARGET") {
        Point3 p = n == "VIEWDIR" ? view.direction : view.target, u;
        // The direction is converted as a displacement, so the UCS origin does not shift it; the
        // target is a real point and does take the origin into account.
        trans(p, 0, 1, n == "VIEWDIR", u);
        out.d[0] = u.x; out.d[1] = u.y; out.d[2] = u.z;
        return true;
    }
    const DocState& st = docState();
    auto put = [&](const Vec3& p) { out.d[0] = p.x; out.d[1] = p.y; out.d[2] = p.z; return true; };
    if (n == "UCSORG") return put(st.ucsOrigin);
    if (n == "UCSXDIR") return put(st.ucsX);
    if (n == "UCSYDIR") return put(st.ucsY);
    if (n == "WORLDUCS") {
        // The Z axis needs no test of its own, as it is always derived from X and Y.
        out.i = st.ucsOrigin == kOrigin && st.ucsX == kXAxis && st.ucsY == kYAxis;
        return true;
    }
    if (n == "UCSNAME") { out.s = u""; return true; }
    return false;
}

// Looks up the viewport record for reading only. It gives null when there is no database or no
// such record, and readVar and writeVar then treat the variable as a session one.
ViewportTableRecord* activeViewport()
{
    return db() ? objectCast<ViewportTableRecord>(peek(db()->recordId(kViewportTable, u"*ACTIVE"))) : nullptr;
}

// Reads a variable from the first place that applies: computed state, active viewport, drawing
// header, then session map. writeVar follows the same order for the stored kinds, and the two must
// stay in step or a value written would not be read back.
bool readVar(const VarDef& v, Value& out)
{
    if ((v.flags & kComputed) && computed(v, out)) return true;
    // This replaces whatever computed may have left in out, and sets the type that getVar reports.
    out = parseDefault(v);
    if (v.flags & kVport) {
        if (auto* vp = activeViewport()) {
            // Of the two kVport rows, code 14 is the snap spacing and the other one the grid
            // spacing.
            const Point3 p = v.code == 14 ? vp->snapIncrements() : vp->gridIncrements();
            out.d[0] = p.x;
            out.d[1] = p.y;
            return true;
        }
    }
    if ((v.flags & kHeader) && db()) {
        const GroupList* g = db()->headerVariable(std::string("$") + v.name);
        if (g && !g->empty()) {
            const Group& x = g->front();
            switch (v.type) {
            case RTSTR:
                if (x.kind == ValueKind::String) out.s = x.s;
                else if (std::string(v.name) == "CECOLOR") {
                    out.s = x.i == 256 ? u"BYLAYER" : x.i == 0 ? u"BYBLOCK" : sys::toUtf16(std::to_string(x.i));
                }
                break;
            case RTSHORT: case RTLONG:
                // A header may hold the number as a real, in which case its fraction is cut off:
                // 2.7 reads as 2.
                out.i = x.kind == ValueKind::Real ? static_cast<int64_t>(x.d[0]) : x.i;
                break;
            default:
                out.d[0] = x.d[0]; out.d[1] = x.d[1]; out.d[2] = x.d[2];
                // Only a point group carries y and z for a point variable, so for any other kind
                // they are cleared.
                if (x.kind != ValueKind::Point && v.type != RTREAL) out.d[1] = out.d[2] = 0;
                // A real variable stored as an integer group has its number in i, not in d[0].
                if (v.type == RTREAL && x.kind != ValueKind::Real) out.d[0] = static_cast<double>(x.i);
                // The header holds the file's degrees.
                if (v.type == RTREAL && isAngleCode(v.code)) out.d[0] = dxfRadians(out.d[0]);
            }
        }
        // With a drawing open, a header variable never falls through to the session map. If the
        // header lacks it, the caller gets the default, so a value set earlier without a drawing
        // does not leak in.
        return true;
    }
    auto it = session().find(v.name);
    if (it != session().end()) out = it->second;
    return true;
}

// Stores a value without checking it. setVarChecked validates before calling; setVarDirect does
// not, so there its caller answers for the value.
void writeVar(const VarDef& v, const Value& val)
{
    if (v.flags & kVport) {
        if (auto* vp = activeViewport()) {
            // The record found by activeViewport serves only for its id; the change is made
            // through a pointer opened for writing.
            ObjectPtr<ViewportTableRecord> w(vp->objectId(), OpenMode::Write);
            if (w) {
                const Point3 p{val.d[0], val.d[1], 0};
                if (v.code == 14) w->setSnapIncrements(p);
                else w->setGridIncrements(p);
                return;
            }
        }
    }
    if ((v.flags & kHeader) && db()) {
        const std::string h = std::string("$") + v.name;
        switch (v.type) {
        case RTSTR:
            if (std::string(v.name) == "CECOLOR") {
                const std::u16string u = upper(val.s);
                // Stays 256 for BYLAYER. BYBLOCK becomes 0, and other text is parsed as a colour
                // number.
                int64_t c = 256;
                if (u == u"BYBLOCK") c = 0;
                else if (u != u"BYLAYER") parseInt(narrow(u), c);
                db()->setHeaderVariable(h, {Group(62, c)});
            } else {
                db()->setHeaderVariable(h, {Group(v.code, val.s)});
            }
            break;
        case RTSHORT: case RTLONG: db()->setHeaderVariable(h, {Group(v.code, val.i)}); break;
        case RTREAL:
            // Angles are radians in memory and degrees in the header. readVar converts back with
            // the same isAngleCode test, so both sides must agree on which codes are angles.
            db()->setHeaderVariable(h, {Group(v.code, isAngleCode(v.code) ? dxfDegrees(val.d[0]) : val.d[0])});
            break;
        default:
            // The last argument is the number of coordinates, so a 2D variable such as LIMMIN goes
            // to the header without a z.
            db()->setHeaderVariable(h, {Group(v.code, Point3{val.d[0], val.d[1], val.d[2]}, v.type == RTPOINT ? 2 : 3)});
        }
        return;
    }
    session()[v.name] = val;
}

// Tells the user why a change was refused. It does not stop anything itself, so callers return
// RTERROR right after it.
void refuse(std::u16string_view name, std::u16string_view why)
{
    printText(u"\n** " + std::u16string(name) + u" : " + std::u16string(why) + u"\n");
}

// UCS to world. Only the origin, X and Y are stored, and Z is computed as X cross Y, so the system
// is always right-handed.
Matrix3d ucsMatrix()
{
    const DocState& st = docState();
    return Matrix3d::alignCoordSys(st.ucsOrigin, st.ucsX, st.ucsY, st.ucsX.cross(st.ucsY).normal());
}

// World to display coordinates of the current view.
Matrix3d worldToDcs() { return viewWorldToDcs(currentView()); }

// Display of model space to the paper-space display (the active viewport's scale).
Matrix3d dcsToPsdcs()
{
    Database* d = db();
    // With TILEMODE on, the model tab is shown and there is no sheet to map to, so the two
    // displays coincide.
    if (!d || d->headerInt("$TILEMODE", 1) != 0) return Matrix3d();
    auto* ps = objectCast<BlockTableRecord>(peek(d->paperSpaceId()));
    if (!ps) return Matrix3d();
    const int cv = currentViewportNumber();
    for (ObjectStub* s : ps->entityStubs()) {
        auto* vp = objectCast<Viewport>(s->object);
        // Only the live viewport whose number equals CVPORT counts. Numbers below 2 are left out
        // because 1 means working on the sheet itself, where no scale applies.
        if (!vp || (s->flags & ObjectStub::kErased) || vp->number() != cv || vp->number() < 2) continue;
        const double k = vp->customScale();
        const Point3 c = vp->centerPoint(), vc = vp->viewCenter();
        // Scales about the origin, then shifts so that the view centre falls on the viewport's
        // centre. With k 0.5, c (100,50) and vc (40,20) the shift is (80,40), and vc goes to
        // (20,10), then to (100,50).
        return Matrix3d::translation({c.x - vc.x * k, c.y - vc.y * k, 0}) * Matrix3d::scaling(k, kOrigin);
    }
    return Matrix3d();
}

// A system of trans: 0-3, or an object system; false when unknown.
bool systemMatrix(const ResBuf* rb, Matrix3d& toWorld, int& code)
{
    // Stays -1 for an entity or a normal vector. trans relies on this to refuse pairing those
    // systems with the paper-space display.
    code = -1;
    if (!rb) return false;
    switch (rb->restype) {
    case RTSHORT: code = rb->resval.rint; break;
    case RTLONG: code = rb->resval.rlong; break;
    case RTENAME: {
        ObjectId id;
        if (getObjectId(id, rb->resval.rlname) != eOk) return false;
        auto* e = objectCast<Entity>(peek(id));
        if (!e) return false;
        // An entity stands for its own coordinate system, which is worked out from its normal
        // alone.
        toWorld = Matrix3d::planeToWorld(e->normal());
        return true;
    }
    case RTPOINT: case RT3DPOINT: {
        const Vector3 n{rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]};
        // A zero vector defines no plane, so it is refused before being normalised.
        if (n.length() == 0) return false;
        toWorld = Matrix3d::planeToWorld(n.normal());
        return true;
    }
    default: return false;
    }
    switch (code) {
    case 0: toWorld = Matrix3d(); return true;
    case 1: toWorld = ucsMatrix(); return true;
    // The helper goes from world to display, and this function must return the way to world, hence
    // the inverse. The same holds for system 3.
    case 2: toWorld = worldToDcs().inverse(); return true;
    case 3: toWorld = (dcsToPsdcs() * worldToDcs()).inverse(); return true;
    default: return false;
    }
}

}  // namespace

// Selections ask the editor which viewport is current.
[[maybe_unused]] const bool kViewportSourceSet = (setViewportNumberSource(currentViewportNumber), true);

Matrix3d viewWorldToDcs(const ViewState& v)
{
    // A view without a direction is treated as a plan view, looking down the world Z axis.
    const Vector3 dir = v.direction.length() > 0 ? v.direction.normal() : kZAxis;
    const Matrix3d toPlane = Matrix3d::planeToWorld(dir).inverse();
    // Read from right to left: the target moves to the origin, the view plane is turned onto XY,
    // and the twist is applied about the view axis. The target therefore always ends at (0,0,0),
    // and changing the order would break that.
    return Matrix3d::rotation(v.twist, kZAxis, kOrigin) * toPlane * Matrix3d::translation(-v.target);
}

int currentViewportNumber()
{
    // Reads the map directly. Going through getVar would come back here by way of computed and
    // never end.
    auto it = session().find("CVPORT");
    // On a sheet it is the number last set, or 1 when none was. The model tab always answers 2, so
    // a CVPORT set there shows only once a sheet is current.
    if (db() && db()->headerInt("$TILEMODE", 1) == 0) return it != session().end() ? static_cast<int>(it->second.i) : 1;
    return 2;
}

// Reads a variable into out, which is overwritten without freeing what it held. A string result is
// a new buffer that belongs to the caller, who releases it with clearValue.
int getVar(std::u16string_view name, ResBuf* out)
{
    const VarDef* v = findVar(name);
    if (!v || !out) return RTERROR;
    Value val;
    readVar(*v, val);
    out->rbnext = nullptr;
    out->restype = val.type;
    switch (val.type) {
    case RTSTR: {
        // The size is in bytes, two per UTF-16 unit plus the terminator: "Model" takes 12.
        auto* p = static_cast<char16_t*>(newBuffer((val.s.size() + 1) * 2));
        std::copy(val.s.begin(), val.s.end(), p);
        p[val.s.size()] = 0;
        out->resval.rstring = p;
        break;
    }
    case RTSHORT: out->resval.rint = static_cast<int16_t>(val.i); break;
    case RTLONG: out->resval.rlong = static_cast<int32_t>(val.i); break;
    case RTREAL: out->resval.rreal = val.d[0]; break;
    default: std::copy(val.d, val.d + 3, out->resval.rpoint);
    }
    return RTNORM;
}

// Frees the string a getVar result may hold. The pointer is then cleared, so a second call does
// nothing; other types own no buffer and are left alone.
void clearValue(ResBuf* value)
{
    if (value && value->restype == RTSTR && value->resval.rstring) {
        delBuffer(value->resval.rstring);
        value->resval.rstring = nullptr;
    }
}

// Sets a variable without messages, reactor events, or the read-only, range and existence checks.
// The value is filed by the type of rb and later read by the type of the variable, so the two must
// be of the same kind. Unknown names are ignored.
void setVarDirect(std::u16string_view name, const ResBuf& rb)
{
    const VarDef* v = findVar(name);
    if (!v) return;
    Value val;
    val.type = v->type;
    if (rb.restype == RTSTR) val.s = rb.resval.rstring ? rb.resval.rstring : u"";
    else if (rb.restype == RTSHORT) val.i = rb.resval.rint;
    else if (rb.restype == RTLONG) val.i = rb.resval.rlong;
    else if (rb.restype == RTREAL) val.d[0] = rb.resval.rreal;
    else std::copy(rb.resval.rpoint, rb.resval.rpoint + 3, val.d);
    if (std::string(v->name) == "CVPORT") { session()["CVPORT"] = val; return; }
    writeVar(*v, val);
}

namespace {
int setVarChecked(std::u16string_view name, const VarDef* v, const std::u16string& nm, const ResBuf* rb);
}  // namespace

// The editor's reactors hear of every change asked.
int setVar(std::u16string_view name, const ResBuf* rb)
{
    // An unknown name raises no reactor events; setVarChecked only prints the refusal.
    const VarDef* v = findVar(name);
    if (!v) return setVarChecked(name, nullptr, {}, rb);
    const std::u16string nm = sys::toUtf16(v->name);
    // Sent before any check, so a change that ends up refused is announced too. The closing call
    // is always made and says through its flag whether the value was taken.
    raiseEditor([&](EditorReactor* r) { r->sysVarWillChange(nm.c_str()); });
    const int rc = setVarChecked(name, v, nm, rb);
    raiseEditor([&](EditorReactor* r) { r->sysVarChanged(nm.c_str(), rc == RTNORM); });
    return rc;
}

namespace {

// v: the variable of name (null when unknown), nm its name.
int setVarChecked(std::u16string_view name, const VarDef* v, const std::u16string& nm, const ResBuf* rb)
{
    if (!v) {
        refuse(name, u"variable inconnue");
        return RTERROR;
    }
    if (!rb) { refuse(nm, u"valeur manquante"); return RTERROR; }
    if (v->flags & kReadOnly) {
        refuse(nm, u"variable en lecture seule");
        return RTERROR;
    }
    Value val;
    val.type = v->type;
    const int16_t t = rb->restype;
    const bool isInt = t == RTSHORT || t == RTLONG;
    const bool isReal = isInt || t == RTREAL || t == RTANG || t == RTORINT;
    // For a type that is not numeric this number means nothing; it is used only after the isInt or
    // isReal test below has passed.
    const double num = t == RTSHORT ? rb->resval.rint : t == RTLONG ? rb->resval.rlong : rb->resval.rreal;
    switch (v->type) {
    case RTSHORT: case RTLONG:
        if (!isInt) { refuse(nm, u"un entier est attendu"); return RTERROR; }
        // Both ends are allowed: LUNITS takes 1 and 5 and refuses 0 and 6.
        if (num < v->lo || num > v->hi) {
            refuse(nm, u"un entier de " + sys::toUtf16(std::to_string(static_cast<long>(v->lo))) + u" à " +
                           sys::toUtf16(std::to_string(static_cast<long>(v->hi))) + u" est attendu");
            return RTERROR;
        }
        // Within 0 to 100, the remainder by 32 must lie between 0 and 4: 34 leaves 2 and is
        // accepted, 37 leaves 5 and is refused.
        if (std::string(v->name) == "PDMODE" && static_cast<int>(num) % 32 > 4) {
            refuse(nm, u"valeur refusée");
            return RTERROR;
        }
        val.i = static_cast<int64_t>(num);
        break;
    case RTREAL:
        if (!isReal) { refuse(nm, u"un nombre est attendu"); return RTERROR; }
        // kPositive refuses zero as well, while kNotNegative lets it through: LTSCALE cannot be 0
        // but DIMSCALE can.
        if (((v->flags & kPositive) && num <= 0) || ((v->flags & kNotNegative) && num < 0)) {
            refuse(nm, u"la valeur doit être positive");
            return RTERROR;
        }
        val.d[0] = num;
        break;
    case RTSTR: {
        if (t != RTSTR) { refuse(nm, u"un texte est attendu"); return RTERROR; }
        val.s = rb->resval.rstring ? rb->resval.rstring : u"";
        const int kind = (v->flags & kLayer) ? kLayerTable : (v->flags & kLinetype) ? kLinetypeTable
                       : (v->flags & kStyle) ? kTextStyleTable : -1;
        // A layer, linetype or text style must exist and not be erased before it can become
        // current. Without a drawing there is no table to look in, and the name is kept as given.
        if (kind >= 0 && db()) {
            ObjectId id = db()->recordId(kind, val.s);
            if (id.isNull() || id.isErased()) {
                refuse(nm, u"\"" + val.s + u"\" n'existe pas");
                return RTERROR;
            }
            // Keeps the name as the table record spells it, rather than as the caller typed it.
            val.s = recordName(id.stub());
        }
        if (std::string(v->name) == "CECOLOR") {
            const std::u16string u = upper(val.s);
            int64_t c = 0;
            // 0 and 256 are refused as numbers, since the header uses them for BYBLOCK and
            // BYLAYER, which must be given by name.
            if (u != u"BYLAYER" && u != u"BYBLOCK" && (!parseInt(narrow(u), c) || c < 1 || c > 255)) {
                refuse(nm, u"couleur de 1 à 255, BYLAYER ou BYBLOCK attendue");
                return RTERROR;
            }
            // The keywords are stored in capitals whatever the case typed, so "ByLayer" becomes
            // "BYLAYER".
            if (u == u"BYLAYER" || u == u"BYBLOCK") val.s = u;
        }
        break;
    }
    default:
        if (t != RTPOINT && t != RT3DPOINT) { refuse(nm, u"un point est attendu"); return RTERROR; }
        // Only x and y are tested, as the variables with this flag are 2D spacings.
        if ((v->flags & kPositive) && (rb->resval.rpoint[0] <= 0 || rb->resval.rpoint[1] <= 0)) {
            refuse(nm, u"les valeurs doivent être positives");
            return RTERROR;
        }
        std::copy(rb->resval.rpoint, rb->resval.rpoint + 3, val.d);
        // A 2D point brings no z of its own, so the third number of the buffer must not be taken
        // over.
        if (t == RTPOINT && v->type == RT3DPOINT) val.d[2] = 0;
        break;
    }
    if (std::string(v->name) == "CVPORT") {
        session()["CVPORT"] = val;
        return RTNORM;
    }
    if (std::string(v->name) == "CTAB") {
        if (!db() || setCurrentLayout(db(), val.s) != eOk) {
            refuse(nm, u"présentation \"" + val.s + u"\" introuvable");
            return RTERROR;
        }
        // A sheet shown is worked on in paper space, as its tab opens.
        Value papier;
        // Without this reset, a viewport number left from the sheet shown before would carry over
        // to the new one.
        papier.type = RTSHORT;
        papier.i = 1;
        session()["CVPORT"] = papier;
        return RTNORM;
    }
    if (std::string(v->name) == "CANNOSCALE") {
        // The drawing keeps it in its variable dictionary.
        if (!db() || setCurrentAnnotationScale(db(), val.s) != eOk) {
            refuse(nm, u"échelle d'annotation attendue (\"1:100\")");
            return RTERROR;
        }
        return RTNORM;
    }
    writeVar(*v, val);
    return RTNORM;
}

}  // namespace

// Reads an integer variable. On failure v is left untouched, and a string value of the wrong kind
// is freed before returning. The other typed readers keep the same rule.
bool getVarInt(std::u16string_view name, int& v)
{
    ResBuf rb{};
    if (getVar(name, &rb) != RTNORM) return false;
    if (rb.restype == RTSHORT) v = rb.resval.rint;
    else if (rb.restype == RTLONG) v = rb.resval.rlong;
    else { clearValue(&rb); return false; }
    return true;
}

bool getVarReal(std::u16string_view name, double& v)
{
    ResBuf rb{};
    if (getVar(name, &rb) != RTNORM) return false;
    // Integer variables are not converted: asking for LUNITS as a real returns false.
    if (rb.restype != RTREAL) { clearValue(&rb); return false; }
    v = rb.resval.rreal;
    return true;
}

bool getVarString(std::u16string_view name, std::u16string& v)
{
    ResBuf rb{};
    if (getVar(name, &rb) != RTNORM) return false;
    // A value that is not a string owns no buffer, so nothing needs freeing here.
    if (rb.restype != RTSTR) return false;
    // The text is copied before clearValue releases the buffer it came from.
    v = rb.resval.rstring;
    clearValue(&rb);
    return true;
}

bool getVarPoint(std::u16string_view name, Point3& v)
{
    ResBuf rb{};
    if (getVar(name, &rb) != RTNORM) return false;
    if (rb.restype != RTPOINT && rb.restype != RT3DPOINT) { clearValue(&rb); return false; }
    v = {rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]};
    return true;
}

bool setVarInt(std::u16string_view name, int v)
{
    ResBuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<int16_t>(v);
    // A number too big for 16 bits is passed on as a long, so that the range check sees it whole.
    // Cut to 16 bits, 70000 would become 4464, and OSMODE would accept it.
    if (v < -32768 || v > 32767) { rb.restype = RTLONG; rb.resval.rlong = v; }
    return setVar(name, &rb) == RTNORM;
}

bool setVarReal(std::u16string_view name, double v)
{
    ResBuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = v;
    return setVar(name, &rb) == RTNORM;
}

bool setVarString(std::u16string_view name, std::u16string_view v)
{
    // The copy supplies the terminator that a string_view may lack, and lives until setVar has
    // returned.
    std::u16string s(v);
    ResBuf rb{};
    rb.restype = RTSTR;
    rb.resval.rstring = s.data();
    return setVar(name, &rb) == RTNORM;
}

bool setVarPoint(std::u16string_view name, const Point3& p)
{
    ResBuf rb{};
    // 2D variables accept this type too, so one setter serves both kinds of point.
    rb.restype = RT3DPOINT;
    rb.resval.rpoint[0] = p.x;
    rb.resval.rpoint[1] = p.y;
    rb.resval.rpoint[2] = p.z;
    return setVar(name, &rb) == RTNORM;
}

// Gives the names in table order, which is alphabetical.
std::vector<std::u16string> sysVarNames()
{
    std::vector<std::u16string> out;
    for (const VarDef& v : kVars) out.push_back(sys::toUtf16(v.name));
    return out;
}

// trans.
int trans(const Point3& pt, const ResBuf* from, const ResBuf* to, bool disp, Point3& result)
{
    Matrix3d mf, mt;
    int cf, ct;
    if (!systemMatrix(from, mf, cf) || !systemMatrix(to, mt, ct)) return RTERROR;
    // The paper-space display only meets the display.
    if ((cf == 3 && ct != 2 && ct != 3) || (ct == 3 && cf != 2 && cf != 3)) return RTERROR;
    // Goes through world coordinates: the source system to world, then world to the target system.
    const Matrix3d m = mt.inverse() * mf;
    // A displacement is turned and scaled but not shifted. With the UCS origin at (10,0,0) and its
    // axes along the world's, the world point (15,0,0) becomes (5,0,0), while the same
    // displacement stays (15,0,0).
    result = disp ? m.applyVector(pt) : m.apply(pt);
    return RTNORM;
}

int trans(const Point3& pt, int from, int to, bool disp, Point3& result)
{
    ResBuf a{}, b{};
    a.restype = b.restype = RTSHORT;
    a.resval.rint = static_cast<int16_t>(from);
    b.resval.rint = static_cast<int16_t>(to);
    return trans(pt, &a, &b, disp, result);
}

void setUcs(const Point3& origin, const Vector3& x, const Vector3& y)
{
    DocState& st = docState();
    const Vector3 xn = x.normal();
    // y made perpendicular to x, in the plane of x and y.
    const Vector3 yn = (y - xn * xn.dot(y)).normal();
    // A zero axis, or y parallel to x, defines no plane. The current UCS is then kept, and the
    // caller is not told.
    if (xn.length() == 0 || yn.length() == 0) return;
    st.ucsOrigin = origin;
    st.ucsX = xn;
    st.ucsY = yn;
}

Matrix3d ucsToWorld() { return ucsMatrix(); }

// Returns a copy; changing it has no effect until it is handed to setCurrentView.
ViewState currentView() { return docState().view; }

void setCurrentView(const ViewState& view)
{
    DocState& st = docState();
    // The view being left is saved first, so the newest entry is at the back. Beyond ten entries
    // the oldest is dropped from the front.
    st.previousViews.push_back(st.view);
    if (st.previousViews.size() > 10) st.previousViews.erase(st.previousViews.begin());
    st.view = view;
}

// A fixed size, which is also what SCREENSIZE reports.
void screenSize(double& w, double& h)
{
    w = 1600;
    h = 900;
}

int setStatusBarProgressMeter(std::u16string_view label, int low, int high)
{
    auto& s = statusBar();
    // Replaces any meter already running. It must be switched on before the next call, which
    // answers -1 for a meter that is off.
    s = {std::u16string(label), low, high, low, true};
    setStatusBarProgressMeterPos(low);
    return 0;
}

int setStatusBarProgressMeterPos(int pos)
{
    auto& s = statusBar();
    if (!s.on) return -1;
    s.pos = pos;
    // At least 1, so that equal or reversed limits cannot cause a division by zero.
    const int span = std::max(1, s.high - s.low);
    // From 10 to 50, position 20 gives 10 * 100 / 40 = 25 percent. Positions outside the limits
    // show as 0 or 100.
    const int pct = std::clamp((pos - s.low) * 100 / span, 0, 100);
    // Drawn only when standard error is a terminal, which keeps the bar out of redirected logs.
    // The position is stored either way for statusBarText.
    if (isatty(2)) {
        std::string bar(30, ' ');
        // 25 percent fills 25 * 30 / 100 = 7 of the 30 cells, rounded down.
        std::fill(bar.begin(), bar.begin() + pct * 30 / 100, '#');
        std::fprintf(stderr, "\r%s [%s] %3d%%", sys::toUtf8(sys::fromUtf16(s.label)).c_str(), bar.c_str(), pct);
        std::fflush(stderr);
    }
    return 0;
}

void restoreStatusBar()
{
    auto& s = statusBar();
    if (s.on && isatty(2)) {
        // Returns to the start of the line and erases it, since the bar was drawn without a line
        // break.
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    // Resets the meter even when nothing was drawn; position updates then return -1 until a new
    // one is started.
    s = {};
}

// The label and percentage as text, worked out as for the drawn bar, for example "Regen 25%". It
// is empty when no meter is running.
std::u16string statusBarText()
{
    const auto& s = statusBar();
    if (!s.on) return u"";
    const int span = std::max(1, s.high - s.low);
    return s.label + u" " + sys::toUtf16(std::to_string(std::clamp((s.pos - s.low) * 100 / span, 0, 100))) + u"%";
}

}  // namespace cad
