// Helpers of the style-table tests: table files written under the test's
// root (drive C:, folder WAU, which the WAU folders name), and coded-value
// lists written as text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/system/DOS.h"
#include "platform/cad/ResBuf.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"
#include "wyn/channels/Listes.h"

namespace stylestest {

// Writes a table file C:\WAU\<nom> (bytes as given) and points the WAU
// folders there; its Windows path.
inline std::string ecrit(const std::string& nom, const std::string& octets)
{
    tavik::test::writeHostFile(tavik::test::rootPath() + "/drives/c/WAU/" + nom, octets);
    // The library frees the folder list at exit.
    if (!DOS::chemins_WAU || std::strcmp(DOS::chemins_WAU, "C:\\WAU\\;") != 0) {
        std::free(DOS::chemins_WAU);
        DOS::chemins_WAU = strdup("C:\\WAU\\;");
    }
    return "C:\\WAU\\" + nom;
}

// Lines joined with CR LF, as the tables are written.
inline std::string crlf(std::initializer_list<std::string> lignes)
{
    std::string t;
    for (const auto& l : lignes) t += l + "\r\n";
    return t;
}

// The list as LISP prints it: (, ), . and values.
inline std::string texte(const liste_codee* l)
{
    std::string t;
    char n[64];
    for (const cad::ResBuf* r = liste_tete(l); r; r = r->rbnext) {
        switch (r->restype) {
        case cad::RTLB: t += "("; continue;
        case cad::RTLE:
            if (!t.empty() && t.back() == ' ') t.pop_back();
            t += ") ";
            continue;
        case cad::RTDOTE: t += ". "; continue;
        case cad::RTSTR: t += "\"" + sys::fromUtf16(r->resval.rstring ? r->resval.rstring : u"") + "\" "; continue;
        case cad::RTSHORT: std::snprintf(n, sizeof n, "%d ", r->resval.rint); break;
        case cad::RTLONG: std::snprintf(n, sizeof n, "%dL ", r->resval.rlong); break;
        case cad::RTREAL: std::snprintf(n, sizeof n, "%g ", r->resval.rreal); break;
        default: std::snprintf(n, sizeof n, "<%d> ", r->restype); break;
        }
        t += n;
    }
    if (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace stylestest
