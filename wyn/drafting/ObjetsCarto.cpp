/*
 * Object data is reached by calling the mapping module's LISP functions through argument lists and
 * reading the result lists they return. Reading goes from the entity to its tables, from a table's
 * definition to its column names, and from a column to its value turned into text. The conversion
 * command takes the composed text entries apart again, so the layout built in ut_od_lit and the
 * offsets used in SAMTOXDATA must change together. Result lists are held by an owning pointer, and
 * a call that fails gives an empty one.
 */
#include "wyn/drafting/ObjetsCarto.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/sys/encoding.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Wyn.h"

namespace {

// Lets the owning pointer release a whole result list, on early returns and loop continues too.
struct Liberateur {
    void operator()(cad::ResBuf* r) const { cad::relRb(r); }
};
using Chaine = std::unique_ptr<cad::ResBuf, Liberateur>;

// An object-data function called with the entity and its texts (and the
// record 0 when asked); null on failure.
Chaine appel(const char* fonction, const int64_t entite[2], std::initializer_list<const char*> textes,
             bool enregistrement)
{
    // The function name leads the list, then come its arguments in the order the function expects:
    // entity, texts, record number.
    Cresbuf args;
    args.AddStr(cad::RTSTR, fonction);
    cad::AdsName nom = {entite[0], entite[1]};
    args.AddName(cad::RTENAME, nom);
    for (const char* t : textes) args.AddStr(cad::RTSTR, t);
    const int32_t zero = 0;
    if (enregistrement) args.AddLong(cad::RTLONG, &zero);
    cad::ResBuf* r = nullptr;
    // A failed call may still have set r, so it is released here before null is returned.
    if (cad::invoke(args.head, &r) != cad::RTNORM) {
        cad::relRb(r);
        return nullptr;
    }
    return Chaine(r);
}

Chaine definition(const char* table)
{
    Cresbuf args;
    args.AddStr(cad::RTSTR, "ade_odtabledefn");
    args.AddStr(cad::RTSTR, table);
    cad::ResBuf* r = nullptr;
    if (cad::invoke(args.head, &r) != cad::RTNORM) {
        cad::relRb(r);
        return nullptr;
    }
    return Chaine(r);
}

std::string texte(const cad::ResBuf* r) { return r && r->resval.rstring ? sys::fromUtf16(r->resval.rstring) : ""; }

std::vector<std::string> tables(const int64_t entite[2])
{
    std::vector<std::string> t;
    Chaine r = appel("ade_odgettables", entite, {}, false);
    for (const cad::ResBuf* p = r.get(); p; p = p->rbnext)
        if (p->restype == cad::RTSTR) t.push_back(texte(p));
    return t;
}

// With tous, each type gives some text, an unknown one a message with its number. Without it, long
// integers and unknown types return false and leave out untouched. A real of 12.5 becomes
// "12.500000".
bool valeur_texte(const cad::ResBuf* v, std::string& out, bool tous)
{
    char b[64];
    switch (v->restype) {
    case cad::RTSTR: out = texte(v); return true;
    case cad::RTSHORT: std::snprintf(b, sizeof b, "%d", v->resval.rint); break;
    case cad::RTLONG:
        if (!tous) return false;
        std::snprintf(b, sizeof b, "%d", v->resval.rlong);
        break;
    case cad::RTREAL:
        // The C rules, whatever the user's locale.
        out = fundal::formatC("%f", v->resval.rreal);
        return true;
    default:
        if (!tous) return false;
        std::snprintf(b, sizeof b, "Err,Type Inconnu %d", v->restype);
    }
    out = b;
    return true;
}

// On true the caller owns ss and must free it; on false there is nothing left to free, an empty
// set having been released here.
bool selection(const char* invite, cad::AdsName ss)
{
    _print("%s", invite);
    ss[0] = ss[1] = 0;
    int32_t n = 0;
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return false;
    if (cad::ssLength(ss, n) != cad::RTNORM || n == 0) {
        cad::ssFree(ss);
        return false;
    }
    return true;
}

}  // namespace

int ut_od_lit(const int64_t entite[2], std::vector<std::string>& entrees)
{
    entrees.clear();
    // The result of tables() is a complete copy, so the calls made inside the loop do not disturb
    // it.
    for (const std::string& table : tables(entite)) {
        Chaine d = definition(table.c_str());
        for (const cad::ResBuf* p = d.get(); p; p = p->rbnext) {
            if (p->restype != cad::RTSTR || !sys::equalsNoCase(texte(p), "ColName")) continue;
            // The definition holds dotted pairs: the text "ColName", then the dot's own node, then
            // the column's name. The name is therefore two nodes on, and a list that ends early is
            // skipped.
            const cad::ResBuf* c = p->rbnext ? p->rbnext->rbnext : nullptr;
            if (!c || c->restype != cad::RTSTR) continue;
            const std::string colonne = texte(c);
            Chaine v = appel("ade_odgetfield", entite, {table.c_str(), colonne.c_str()}, true);
            if (!v) continue;
            std::string t;
            valeur_texte(v.get(), t, true);
            char tete[600];
            // The type code is written between ":" and "=", as in "T/C:5005=abc"; its four digits
            // are what SAMTOXDATA counts on.
            std::snprintf(tete, sizeof tete, "%s/%s:%d=", table.c_str(), colonne.c_str(), v->restype);
            entrees.push_back(tete + t);
        }
    }
    return static_cast<int>(entrees.size());
}

std::string& ut_od_champ(std::string& sortie, const int64_t entite[2], const char* champ, const char* defaut)
{
    sortie.clear();
    const std::string s = champ ? champ : "";
    const size_t bar = s.find('/');
    std::string table = s, colonne = defaut ? defaut : "";
    // The first "/" divides, so "T/A/B" means column "A/B" of table "T". With "/T" the position is
    // 0, the text is not divided and the default column applies.
    if (bar != std::string::npos && bar >= 1) {
        table = s.substr(0, bar);
        colonne = s.substr(bar + 1);
    }
    Chaine v = appel("ade_odgetfield", entite, {table.c_str(), colonne.c_str()}, true);
    // Passing false means that a long integer leaves the result empty here, although ut_od_lit
    // would show it.
    if (v) valeur_texte(v.get(), sortie, false);
    return sortie;
}

void SAMTOXDATA()
{
    cad::AdsName ss;
    if (!selection("Conversion des DATA OBJECT Autocad Map en Xdata\nEntités à traiter:\n", ss)) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    for (const cad::ObjectId& id : ids) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) != cad::eOk) continue;
        const int64_t e[2] = {nom[0], nom[1]};
        std::vector<std::string> entrees;
        // Read before the object is opened for writing, since the LISP functions must reach the
        // entity themselves. An entity without entries is skipped here and keeps the extended data
        // it had.
        if (ut_od_lit(e, entrees) < 1) continue;
        cad::Object* o = nullptr;
        if (cad::openObject(o, id, cad::OpenMode::Write) != cad::eOk) continue;
        Cresbuf x;
        x.AddStr(1001, "RIZEDE");
        for (const std::string& t : entrees) {
            const size_t deux = t.find(':');
            if (deux == std::string::npos) continue;
            // Skips ":", four digits and "=", six characters in all. In "T/C:5005=abc" the colon
            // is at 3, the value starts at 9, and the text stored is "T/C$abc". An entry too short
            // for this gives an empty value.
            const std::string valeur = deux + 6 <= t.size() ? t.substr(deux + 6) : std::string();
            x.AddStr(1000, (t.substr(0, deux) + "$" + valeur).c_str());
        }
        cad::ErrorStatus es = o->setXData(x.head);
        // An application the drawing lacks: registered, then once more.
        if (es == cad::eRegappIdNotFound && cad::regApp(u"RIZEDE") == cad::RTNORM) es = o->setXData(x.head);
        o->close();
    }
}

void SAMDELOD()
{
    cad::AdsName ss;
    if (!selection("Effacement des DATA OBJECT Autocad Map\nEntités à traiter:\n", ss)) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    for (const cad::ObjectId& id : ids) {
        cad::AdsName nom;
        if (cad::getAdsName(nom, id) != cad::eOk) continue;
        const int64_t e[2] = {nom[0], nom[1]};
        // The table names are gathered once before the first deletion, so deleting records does
        // not change the list being walked.
        for (const std::string& table : tables(e)) {
            Cresbuf args;
            args.AddStr(cad::RTSTR, "ade_oddelrecord");
            args.AddName(cad::RTENAME, nom);
            args.AddStr(cad::RTSTR, table.c_str());
            const int32_t zero = 0;
            args.AddLong(cad::RTLONG, &zero);
            cad::ResBuf* r = nullptr;
            const int st = cad::invoke(args.head, &r);
            // Released whatever the status, as a failing call may also have filled it.
            cad::relRb(r);
            mprintf("\n %d ", st);
        }
    }
}
