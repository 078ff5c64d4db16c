// The land-consolidation tests: a consolidation database (the cadastre's
// fixture, read back with the sqlite3 shell) named by a chantier file, a
// drawing written by ezdxf from a list of entities
// (data/remembrement_dessin.py), the console host run on a script with
// the test plug-in, and the Python oracles of data/remembrement_oracle.py.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/CadastreAides.h"
#include "wyn/tests/ConsoleAides.h"
#include "wyn/tests/Python.h"

namespace rembtest {

// The code point of a Windows-1252 byte.
inline unsigned cp1252(unsigned char c)
{
    static const unsigned k80[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    return c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
}

// A JSON text of a C string (the texts of the tests are ASCII or
// Windows-1252 bytes, written as \u escapes of their code points).
inline std::string json(const std::string& t)
{
    std::string r = "\"";
    for (unsigned char c : t) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            char h[8];
            std::snprintf(h, sizeof h, "\\u%04x", c >= 0x80 ? cp1252(c) : c);
            r += h;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

// A number as JSON writes it, whatever the process locale.
inline std::string nombre(double v)
{
    char t[40];
    const auto r = std::to_chars(t, t + sizeof t, v);
    return std::string(t, r.ptr);
}

struct Attr {
    std::string tag, texte;
};

// One entity of the fixture drawing.
struct Ent {
    std::string json;
};
inline Ent bloc(const std::string& nom, double x, double y, const std::vector<Attr>& attributs,
                const std::string& calque = "0", const std::vector<std::string>& xdata = {})
{
    std::string a;
    for (const Attr& t : attributs) a += (a.empty() ? "" : ", ") + ("[" + json(t.tag) + ", " + json(t.texte) + "]");
    std::string x_;
    for (const std::string& v : xdata) x_ += (x_.empty() ? "" : ", ") + json(v);
    const std::string xy = "\"x\": " + nombre(x) + ", \"y\": " + nombre(y);
    return {"{\"bloc\": " + json(nom) + ", " + xy + ", \"calque\": " + json(calque) + ", \"attributs\": [" + a +
            "], \"xdata\": [" + x_ + "]}"};
}
inline Ent poly(const std::vector<std::pair<double, double>>& points, const std::string& calque = "0",
                const std::vector<std::string>& xdata = {}, const char* type = "LWPOLYLINE")
{
    std::string p;
    for (const auto& [x, y] : points) {
        p += (p.empty() ? "" : ", ") + ("[" + nombre(x) + ", " + nombre(y) + "]");
    }
    std::string x_;
    for (const std::string& v : xdata) x_ += (x_.empty() ? "" : ", ") + json(v);
    return {"{\"poly\": [" + p + "], \"calque\": " + json(calque) + ", \"xdata\": [" + x_ + "], \"type\": \"" + type +
            "\"}"};
}
inline Ent vue(const std::string& nom, double x, double y, double hauteur)
{
    return {"{\"vue\": " + json(nom) + ", \"x\": " + nombre(x) + ", \"y\": " + nombre(y) + ", \"hauteur\": " +
            nombre(hauteur) + "}"};
}

// The drawing written by ezdxf under the test root; its Windows path.
inline std::string dessin(const std::vector<Ent>& entites)
{
    // The process in the name: a request names its session by the drawing's
    // name, and the suite's processes share the table of sessions.
    static int serie = 0;
    const std::string racine =
        tavik::test::rootPath() + "/rememb" + std::to_string(getpid()) + "_" + std::to_string(++serie);
    std::string j = "[";
    for (const Ent& e : entites) j += (j.size() > 1 ? ",\n" : "\n") + e.json;
    j += "]";
    tavik::test::writeHostFile(racine + ".json", j);
    lanceOracle("remembrement_dessin.py", {racine + ".json", racine + ".dxf"});
    return "Z:" + racine + ".dxf";
}

// The consolidation database with its rows, and a chantier that names it;
// the LISP line that makes that chantier current.
struct Base {
    std::string chemin, cht;
    // In the fixture's own folder, or as the file named.
    explicit Base(const std::vector<std::string>& lignes = {}, const std::string& fichier = "")
    {
        if (fichier.empty()) {
            chemin = cadtest::baseParcelles(lignes);
        } else {
            chemin = fichier;
            sys::createDirectories(fichier.substr(0, fichier.rfind('\\')));
            db::createDatabase(chemin);
            db::Connection c;
            c.open("Data Source=" + db::quoteConnectionValue(chemin));
            for (const char* t : cadtest::kSchema) c.execute(t);
            for (const std::string& l : lignes) c.execute(l);
            c.close();
        }
        static int serie = 0;
        cht = "C:\\CHT" + std::to_string(++serie) + "\\REM.CHT";
        sys::createDirectories(cht.substr(0, cht.rfind('\\')));
        sys::replaceFile(cht, "$VARCHT;TITRE;Remembrement\n$FUNDAL;FICHIERS;" + chemin + "\n");
        chtdef.m_Fichiers = chemin;
    }
    std::string chantier() const
    {
        std::string c;
        for (char ch : cht) c += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        return "(S_CHTDEF \"" + c + "\")\n";
    }
    // Windows-1252 both ways; the shell speaks UTF-8.
    std::string sql(const std::string& requete) const
    {
        return sys::fromUtf8(cadtest::sqlite(chemin, sys::toUtf8(requete)));
    }
};

// The console host in the test's process on the drawing, the chantier
// made current first; what it printed.
inline std::string console(const Base& b, const std::string& script, const std::string& dessin = "",
                           const std::vector<std::string>& options = {})
{
    std::vector<std::string> o = options;
    if (!dessin.empty()) {
        o.push_back("-i");
        o.push_back(dessin);
    }
    return wyntest::console(wyntest::kTag + b.chantier() + script, o);
}

}  // namespace rembtest
