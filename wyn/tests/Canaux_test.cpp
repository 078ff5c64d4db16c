// Channels: DXF files written and read through numbered channels, checked
// with python3-ezdxf; buffers and positions; modes, companions and the
// close; redirection; filters and copies.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/fault.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"

namespace {

using wyntest::Sortie;
using wyntest::type;

// Maps a path as the program sees it to the host file behind it. The first two characters, drive
// letter and colon, are dropped and each backslash becomes a slash: C:\CANAUX\JEU.DXF gives
// drives/c/CANAUX/JEU.DXF under the test root. The drive letter is not looked at, so the result is
// on drive C whatever was passed.
std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

bool existe(const std::string& windows) { return sys::fileExists(windows); }

// Runs the ezdxf script; the first argument is its sub-command: lire, r12, lw or compte. A failing
// exit code is recorded without stopping the caller, with the script's output in the message, and
// the output is returned even then.
std::string python(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/canaux_ezdxf.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Starts at -1, so that an exit code nobody filled in does not pass for success.
    int rc = -1;
    std::string out = tavik::test::runProgram(argv, &rc, 120000);
    EXPECT_EQ(rc, 0) << out;
    return out;
}

void texte(_UENT* r, int code, const char* t)
{
    std::string c = t;
    e_write(r, code, c.data());
}

// The three coordinates travel as one group under the first code: 10 carries x, y and z together,
// where a DXF file splits them over 10, 20 and 30. collecte reads the same triple back.
void point(_UENT* r, int code, double x, double y, double z = 0)
{
    const double p[3] = {x, y, z};
    e_write(r, code, p);
}

void reel(_UENT* r, int code, double v) { e_write(r, code, &v); }

// Builds a LINE outside any channel. The caller owns the record and releases it with e_libere.
_UENT* ligne(double x1, double y1, double x2, double y2, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    texte(r, 8, calque);
    point(r, 10, x1, y1);
    point(r, 11, x2, y2);
    return r;
}

// The angle is in radians, as records hold it; the degrees appear in the file alone. The caller
// releases the record.
_UENT* texte_r(double x, double y, const char* t, double angle, const char* calque = "TXT")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "TEXT");
    texte(r, 8, calque);
    point(r, 10, x, y);
    reel(r, 40, 1.5);
    reel(r, 50, angle);
    texte(r, 1, t);
    return r;
}

// Both angles are in radians, like the one of texte_r.
_UENT* arc(double x, double y, double rayon, double a1, double a2)
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "ARC");
    texte(r, 8, "ARC");
    point(r, 10, x, y);
    reel(r, 40, rayon);
    reel(r, 50, a1);
    reel(r, 51, a2);
    return r;
}

// A polyline of n vertices along x, 3D when z is not 0, each vertex of
// that width.
_UENT* polyligne(int n, double largeur, double z = 0, const char* ltype = nullptr, const char* calque = "POLY")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "POLYLINE");
    texte(r, 8, calque);
    if (ltype) texte(r, 6, ltype);
    if (z != 0) {
        // Bit 8 of group 70 marks a 3D polyline in DXF; its vertices carry 32 to match.
        const int16_t f = 8;
        e_write(r, 70, &f);
    }
    for (int i = 0; i < n; ++i) {
        _UENT* v = e_ajoute(2, r);
        type(v, "VERTEX");
        // With z = 1.5 and n = 3 the vertices are (0.25, 0, 1.5), (10.25, 5, 3) and (20.25, 10,
        // 4.5). The quarter in x shows how the extents are rounded to one decimal.
        point(v, 10, 10.0 * i + 0.25, 5.0 * i, z * (i + 1));
        if (z != 0) {
            const int16_t f3d = 32;
            e_write(v, 70, &f3d);
        }
        if (largeur != 0) {
            // 0.25 of form 2, qualifier 3: 0.2523 in a DXF file.
            e_ecrit_larg(v, largeur);
            // Set after e_ecrit_larg, directly in the vertex, since that call receives the width
            // alone.
            v->v.forme = 2;
            v->v.qualificatif = 3;
        }
    }
    // Called once the vertices are all attached, as insert_r does after its attribute.
    e_complete(r);
    return r;
}

// A block reference with one attribute hung below it. The attribute is a sub-record added with 1,
// where polyligne adds its vertices with 2.
_UENT* insert_r()
{
    _UENT* m = e_alloc(1, nullptr);
    type(m, "INSERT");
    texte(m, 8, "BORNES");
    texte(m, 2, "BORNE");
    point(m, 10, 100, 200);
    _UENT* a = e_ajoute(1, m);
    type(a, "ATTRIB");
    texte(a, 8, "BORNES");
    point(a, 10, 101, 201);
    reel(a, 40, 1);
    texte(a, 1, "B12");
    texte(a, 2, "NUM");
    e_complete(m);
    return m;
}

// Every group of a record and its sub-records, one "code=value" a line.
int collecte(int code, const void* valeur, int type_r, void* contexte)
{
    // The context is the string that groupes hands to e_sparcourt; each call appends one line to
    // it, so the order of the lines is the order of the walk.
    std::string& s = *static_cast<std::string*>(contexte);
    char t[300];
    double p[3] = {0, 0, 0};
    int16_t court = 0;
    int32_t entier = 0;
    // type_r tells how the bytes behind valeur are laid out: three doubles, one double, a 16-bit
    // or 32-bit integer, a text or two bytes. Reading with the wrong layout would run past the
    // value.
    const auto* o = static_cast<const uint8_t*>(valeur);
    switch (type_r) {
    case 5002:
    case 5009:
        // Copied out with memcpy because an untyped pointer promises no alignment for a double.
        std::memcpy(p, valeur, sizeof p);
        std::snprintf(t, sizeof t, "%d=%.6f;%.6f;%.6f\n", code, p[0], p[1], p[2]);
        break;
    case 5001:
    case 5004:
    case 5008:
        std::memcpy(p, valeur, 8);
        std::snprintf(t, sizeof t, "%d=%.6f\n", code, p[0]);
        break;
    case 5003:
        std::memcpy(&court, valeur, 2);
        std::snprintf(t, sizeof t, "%d=%d\n", code, court);
        break;
    case 5010:
        std::memcpy(&entier, valeur, 4);
        std::snprintf(t, sizeof t, "%d=%d\n", code, entier);
        break;
    case 5005:
        // The line is cut to the 300 bytes of t, so two texts that differ only beyond that length
        // would compare equal.
        std::snprintf(t, sizeof t, "%d=%s\n", code, static_cast<const char*>(valeur));
        break;
    case 5857:
        std::snprintf(t, sizeof t, "%d=%d,%d\n", code, o[0], o[1]);
        break;
    default:
        // For any other type the line holds the code and the type, not the value: two records then
        // compare equal as long as both have such a group at the same place.
        std::snprintf(t, sizeof t, "%d:%d\n", code, type_r);
    }
    // Whatever the locale, a decimal point.
    for (char* c = t; *c; ++c)
        if (*c == ',') *c = '.';
    // The commas replaced include those inside texts and byte pairs, so the pair 3,4 is collected
    // as 3.4. Compare the result with another collected string, or write expected values with
    // points.
    s += t;
    return 1;
}

// Flattens a record to one string, which lets the cases compare whole records with a single
// equality.
std::string groupes(_UENT* r)
{
    std::string s;
    e_sparcourt(r, collecte, 0, 1000, 0, 0, &s);
    return s;
}

// Reads every entity of a channel; their groups.
std::vector<std::string> relit(const std::string& nom, int* fin = nullptr)
{
    // One string per entity: the vertices or attributes of an entity are lines of its own string,
    // not further elements.
    std::vector<std::string> lus;
    // Channels 7 here and 8 in types are not opened by the cases themselves, so both helpers can
    // run while a case keeps other channels busy.
    EXPECT_EQ(d_ropen(7, nom.c_str(), nullptr), 1) << nom;
    _UENT* r = nullptr;
    int n;
    while ((n = DGETES(7, &r)) > 0) lus.push_back(groupes(r));
    // The value that ended the loop, 0 or below; the cases expect -1 when the file was read to its
    // end.
    if (fin) *fin = n;
    d_rclose(7);
    // The same record pointer is handed to DGETES on each turn, so one release after the loop is
    // enough.
    e_libere(&r);
    return lus;
}

// The types of the records and sub-records read, one name each.
std::string types(const std::string& nom)
{
    // Walks the chain of sub-records behind each entity until a null link or a genre of 0. A blank
    // follows each name, the last included, so expected lists end in a blank.
    std::string t;
    EXPECT_EQ(d_ropen(8, nom.c_str(), nullptr), 1) << nom;
    _UENT* r = nullptr;
    while (DGETES(8, &r) > 0)
        for (_UENT* x = r; x && x->genre; x = x->suivant) t += std::string(ent_types[x->type].nom) + " ";
    d_rclose(8);
    e_libere(&r);
    return t;
}

bool contient(const std::string& texte, const std::string& partie)
{
    return texte.find(partie) != std::string::npos;
}

// Fixture that gives each case an empty C:\CANAUX and the standard redirections. Channels and
// redirections are global state, so what one case leaves behind would reach the next.
struct Canaux : ::testing::Test {
    void SetUp() override
    {
        // Each case starts from an empty folder, whatever ran before it.
        std::error_code e;
        // The error code overload reports a failure in e instead of throwing; the result is not
        // looked at.
        std::filesystem::remove_all(hote("C:\\CANAUX"), e);
        sys::createDirectories("C:\\CANAUX");
        io_std();
    }
    void TearDown() override
    {
        // An ASSERT that fails leaves its case at once, possibly with channels open; this runs
        // after the case either way, and the redirections are reset after it.
        d_ferme_tout(0, 1);
        io_std();
    }
};


// The records of the writing test: every type, widths and forms, texts of
// the DOS code page, extended data of "WYN" and of another application.
std::vector<_UENT*> jeu()
{
    std::vector<_UENT*> r;
    r.push_back(ligne(1.5, 2.25, 3.125, 4.0625, "ROUTE"));
    // The bytes EB and E0 are the accented letters of the Windows code page, which makes the
    // change to the DOS page visible in the file. The angle is pi/6, expected as 30 degrees.
    r.push_back(texte_r(5, 6, "No\xEBl \xE0 Paris", std::atan(1.0) * 4 / 6));
    // From 0 to pi/2, expected in the file as 0 to 90 degrees.
    r.push_back(arc(20, 30, 2.5, 0, std::atan(1.0) * 2));
    // The insertion point (100, 200) gives the upper x and y of the expected LIMIT$. The attribute
    // at (101, 201) does not widen them.
    r.push_back(insert_r());
    _UENT* p = polyligne(3, 0.25);
    // Groups 42 and 43 of a polyline have no place of their own in the older version: there they
    // go out as extended data, #_LARG_$0.3500 and #_ALIS_$0.5000.
    reel(p, 42, 0.35);
    reel(p, 43, 0.5);
    r.push_back(p);
    // Its last vertex, at z = 1.5 * 3 = 4.5, gives the height in the expected LIMIT$.
    r.push_back(polyligne(3, 0, 1.5, nullptr, "P3D"));
    _UENT* x = ligne(7, 8, 9, 10, "XD");
    // A group 1001 opens the data of one application and the 1000 groups after it belong to that
    // application, so the order of these four calls matters.
    texte(x, 1001, "WYN");
    texte(x, 1000, "brut sans separateur");
    texte(x, 1001, "KRB");
    texte(x, 1000, "autre valeur");
    r.push_back(x);
    return r;
}

TEST_F(Canaux, WrittenFilesReadByEzdxfAndReadBack)
{
    struct Cas {
        const char* mode;
        double version;
    };
    // The letter picks ASCII or binary, and the digits after it bring the version down to 12.1.
    // The version field is not passed to the channel; it selects which expectations apply below.
    for (const Cas c : {Cas{"A", 15.1}, Cas{"A4  0", 12.1}, Cas{"B", 15.1}, Cas{"B4  0", 12.1}}) {
        SCOPED_TRACE(c.mode);
        std::vector<_UENT*> r = jeu();
        char titre[200] = "Plan de bornage";
        ASSERT_EQ(d_wopen(2, "C:\\CANAUX\\JEU", c.mode, titre, 0), 1);
        // An empty text goes out as a question mark and so does not read back equal to its source.
        // That is why it is kept out of r, and why the counts below are r.size() + 1 and the
        // indices k + 1.
        _UENT* vide = texte_r(1, 1, "", 0);
        EXPECT_EQ(d_putes(vide, 2), 1);
        for (_UENT* x : r) EXPECT_EQ(d_putes(x, 2), 1);
        EXPECT_EQ(d_wclose(2, 0), 1);
        const std::string j = python({"lire", hote("C:\\CANAUX\\JEU.DXF")});
        // Head records.
        EXPECT_TRUE(contient(j, "\"head\": [\"TITRE$Plan de bornage")) << j;
        // The extents of the points written (the arc left out): x from
        // 0.25 to 100, y from 0 to 200, z from 0 to 4.5.
        EXPECT_TRUE(contient(j, "\"LIMIT$,0.2,0.0,0.0,100.00,99.8,200.0,4.5")) << j;
        EXPECT_TRUE(contient(j, c.version < 14 ? "\"DXF_INFO$WYN_VER=V15.0;DXF_VER=12.1000 *\""
                                               : "\"DXF_INFO$WYN_VER=V15.0;DXF_VER=15.1000 *\""))
            << j;
        // Entities: counts, layers, coordinates at 4 decimals, degrees.
        EXPECT_TRUE(contient(j, "\"type\": \"TEXT\", \"layer\": \"TXT\", \"insert\": [1.0, 1.0, 0.0], \"height\": 1.5, \"text\": \"?\"")) << j;
        // Layer and both ends keep their four decimals: 4.0625 would show any shorter rounding.
        EXPECT_TRUE(contient(j, "\"type\": \"LINE\", \"layer\": \"ROUTE\", \"start\": [1.5, 2.25, 0.0], \"end\": [3.125, 4.0625, 0.0]")) << j;
        EXPECT_TRUE(contient(j, "\"rotation\": 30.0")) << j;
        EXPECT_TRUE(contient(j, "\"start_angle\": 0.0, \"end_angle\": 90.0")) << j;
        EXPECT_TRUE(contient(j, "\"attribs\": [[\"NUM\", \"B12\"]]")) << j;
        // Each vertex is listed as its point, start width, end width and group 70 flag: 0 here in
        // 2D, 32 for the 3D one checked next.
        EXPECT_TRUE(contient(j, "[[0.25, 0.0, 0.0], 0.2523, 0.2523, 0], [[10.25, 5.0, 0.0], 0.2523, 0.2523, 0]")) << j;
        EXPECT_TRUE(contient(j, "[[0.25, 0.0, 1.5], 0, 0, 32]")) << j;
        // The data of the other application must come through under its own name, not merged into
        // that of WYN.
        EXPECT_TRUE(contient(j, "\"KRB\": [[1001, \"KRB\"], [1000, \"autre valeur\"]]")) << j;
        EXPECT_TRUE(contient(j, "[1000, \"brut sans separateur\"]")) << j;
        if (c.version < 14.0) {
            EXPECT_TRUE(contient(j, "[1000, \"#_LARG_$0.3500\"], [1000, \"#_ALIS_$0.5000\"]")) << j;
            // Texts in the DOS code page.
            EXPECT_TRUE(contient(j, "\"cp850\": 1}")) << j;
        } else {
            EXPECT_FALSE(contient(j, "#_LARG_")) << j;
        }
        // Counts top-level entities in the script's answer: the seven of jeu and the empty text
        // make 8. A dropped or doubled entity shows here even when the searches above succeed.
        size_t n = 0;
        for (size_t k = 0; (k = j.find("\"type\":", k)) != std::string::npos; ++k) ++n;
        EXPECT_EQ(n, r.size() + 1);

        // Read back through a channel: equal field by field.
        int fin = 0;
        const std::vector<std::string> lus = relit("C:\\CANAUX\\JEU.DXF", &fin);
        EXPECT_EQ(fin, -1);
        // Has to stop the case on a mismatch, because the loop below indexes lus by the size of r.
        ASSERT_EQ(lus.size(), r.size() + 1);
        EXPECT_TRUE(contient(lus[0], "1=?\n"));
        // Compares with the records in memory rather than with fixed strings, so widths, angles,
        // attributes and extended data must survive both directions in the four modes.
        for (size_t k = 0; k < r.size(); ++k) EXPECT_EQ(lus[k + 1], groupes(r[k])) << k;
        e_libere(&vide);
        // By reference, since e_libere takes the address of the pointer.
        for (_UENT*& x : r) e_libere(&x);
    }
}

// Files written by ezdxf's r12writer (no header) and the entities of an
// R2000 drawing, read directly.
TEST_F(Canaux, EzdxfInputsReadDirectly)
{
    // The same drawing in ASCII and then in binary must give the same records.
    for (const char* bin : {"0", "1"}) {
        SCOPED_TRACE(bin);
        python({"r12", hote("C:\\CANAUX\\R12.DXF"), bin});
        EXPECT_EQ(types("C:\\CANAUX\\R12.DXF"), "LINE CIRCLE ARC POLYLINE VERTEX VERTEX VERTEX SEQEND TEXT POINT ");
        const std::vector<std::string> lus = relit("C:\\CANAUX\\R12.DXF");
        // Ten names above but six records, because the polyline's three vertices and SEQEND belong
        // to its record. So index 3 is the polyline and 4 the text.
        ASSERT_EQ(lus.size(), 6u);
        EXPECT_TRUE(contient(lus[0], "8=ROUTE\n10=1.500000;2.500000;0.000000\n11=3.250000;4.750000;0.000000\n")) << lus[0];
        EXPECT_TRUE(contient(lus[3], "10=4.000000;3.000000;3.000000")) << lus[3];
        EXPECT_TRUE(contient(lus[4], "1=Borne 12\n")) << lus[4];
        // 30 degrees in the file becomes pi/6 = 0.523599 in the record.
        EXPECT_TRUE(contient(lus[4], "50=0.523599")) << lus[4];
    }
    python({"lw", hote("C:\\CANAUX\\LW.DXF")});
    // The whole drawing takes the side database's road; bit 16 refuses it.
    EXPECT_EQ(d_ropen(3 | 65536, "C:\\CANAUX\\LW.DXF", nullptr), 65536);
    EXPECT_EQ(d_canaux.lecture[3], nullptr);
    // Its ENTITIES alone are parsed directly.
    const std::string tout = tavik::test::readHostFile(hote("C:\\CANAUX\\LW.DXF"));
    // The cut stops right before ENDSEC and so keeps the code 0 line that precedes it. The rebuilt
    // tail therefore starts with the word ENDSEC and not with another code.
    const size_t debut = tout.find("ENTITIES"), fin = tout.find("ENDSEC", debut);
    ASSERT_NE(fin, std::string::npos);
    tavik::test::writeHostFile(hote("C:\\CANAUX\\LWENT.DXF"),
                               "  0\r\nSECTION\r\n  2\r\n" + tout.substr(debut, fin - debut) + "ENDSEC\r\n  0\r\nEOF\r\n");
    EXPECT_EQ(types("C:\\CANAUX\\LWENT.DXF"), "POLYLINE VERTEX VERTEX VERTEX SEQEND LINE ");
    ASSERT_EQ(d_ropen(4, "C:\\CANAUX\\LWENT.DXF", nullptr), 1);
    _UENT* r = nullptr;
    ASSERT_GT(DGETES(4, &r), 0);
    // The sub-records follow the entity in the same chain, so the first vertex is the next record.
    _UENT* v = r->suivant;
    ASSERT_EQ(v->type, T_VERTEX);
    // The width's last two decimals are taken apart into form and qualifier, the reverse of what
    // writes 0.25 with form 2 and qualifier 3 as 0.2523.
    EXPECT_EQ(v->v.largeur, 12000);
    EXPECT_EQ(v->v.forme, 3);
    EXPECT_EQ(v->v.qualificatif, 4);
    EXPECT_DOUBLE_EQ(v->v.pt[2], 2.5);  // the pending elevation
    EXPECT_EQ(std::string(r->e.calque), "LIM");
    d_rclose(4);
    e_libere(&r);
}

// An entity and a 255-character line slid across the 2,495-byte buffer
// boundary, one byte at a time, in ASCII and binary.
TEST_F(Canaux, EntitiesAcrossTheBufferBoundary)
{
    const std::string longue(255, 'L');
    for (const bool binaire : {false, true}) {
        // In ASCII one TEXT entity takes 281 bytes: 9 for the type, 12 for the layer and 260 for
        // the text. The 700 steps therefore move more than two whole entities past a fixed spot,
        // and the boundary falls in turn on codes, values and line ends.
        for (int decalage = 0; decalage < 700; ++decalage) {
            std::string f;
            // Appends one group: in binary a single byte for the code and a text closed by a zero
            // byte, in ASCII two lines ending in CR LF. The one-byte form is enough because the
            // codes used here are 0, 1, 2 and 8.
            auto groupe = [&](int code, const std::string& v) {
                if (binaire) {
                    f += static_cast<char>(code);
                    f += v;
                    f += '\0';
                } else {
                    f += std::to_string(code) + "\r\n" + v + "\r\n";
                }
            };
            // The length is given explicitly: 18 letters, CR, LF and the byte 1A make 21. The zero
            // byte added after them completes the 22-byte mark of a binary DXF file.
            if (binaire) f += std::string("AutoCAD Binary DXF\r\n\x1a", 21) + '\0';
            // The padding is split so that no padding line is longer than 252 characters, below
            // the 255 of the texts under test: a shift of 620 gives PAD with 120 letters, then two
            // lines of 250.
            groupe(1, "PAD" + std::string(decalage % 250, 'p'));
            for (int k = 0; k < decalage / 250; ++k) groupe(1, std::string(250, 'q'));
            groupe(0, "SECTION");
            groupe(2, "ENTITIES");
            for (int k = 0; k < 8; ++k) {
                groupe(0, "TEXT");
                groupe(8, "CALQUE" + std::to_string(k));
                groupe(1, longue);
            }
            groupe(0, "ENDSEC");
            groupe(0, "EOF");
            tavik::test::writeHostFile(hote("C:\\CANAUX\\GLISSE.DXF"), f);
            ASSERT_EQ(d_ropen(5, "C:\\CANAUX\\GLISSE.DXF", nullptr), 1) << decalage;
            _UENT* r = nullptr;
            int n = 0;
            while (DGETES(5, &r) > 0) {
                ASSERT_EQ(std::string(static_cast<char*>(e_read(r, 1))), longue) << decalage << " " << n;
                // The layer carries the entity's number, which catches an entity skipped or read
                // twice that the identical texts would hide.
                ASSERT_EQ(std::string(r->e.calque), "CALQUE" + std::to_string(n)) << decalage;
                ++n;
            }
            // Eight entities are written; a smaller count means that reading stopped early at this
            // shift.
            EXPECT_EQ(n, 8) << decalage << (binaire ? " binary" : " ascii");
            d_rclose(5);
            e_libere(&r);
        }
    }
}

TEST_F(Canaux, PositionsCodesAbove255AndCode26)
{
    for (const char* mode : {"A", "B"}) {
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\POS", mode, nullptr, 0), 1);
        for (int k = 0; k < 400; ++k) {
            _UENT* l = ligne(k, 2 * k, k + 1, 2 * k + 1, "L");
            // Codes 1001 and 1000 do not fit in one byte, so the binary pass exercises their
            // longer form, with a different text for each entity.
            texte(l, 1001, "WYN");
            texte(l, 1000, ("valeur " + std::to_string(k)).c_str());
            EXPECT_EQ(d_putes(l, 1), 1);
            e_libere(&l);
        }
        ASSERT_EQ(d_wclose(1, 0), 1);
        ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\POS.DXF", nullptr), 1);
        std::vector<long> positions;
        std::vector<std::string> lus;
        _UENT* r = nullptr;
        while (DGETES(2, &r) > 0) {
            // Asked after the read, yet it is the place of the record just read: going back to it
            // returns that same record, as checked below.
            positions.push_back(d_getpos(2, 3));
            lus.push_back(groupes(r));
        }
        ASSERT_EQ(lus.size(), 400u);
        EXPECT_TRUE(contient(lus[399], "1000=valeur 399\n")) << lus[399];
        // Back to any entity: the same record again.
        for (size_t k : {398u, 397u, 390u, 0u, 123u, 250u, 7u, 399u}) {
            // The first jump comes after the end of the file was reached, so a position must work
            // again from there. The order mixes short steps back with jumps across the file, which
            // is longer than one buffer.
            EXPECT_EQ(d_setpos(2, positions[k]), positions[k]);
            EXPECT_GT(DGETES(2, &r), 0) << mode << " " << k;
            EXPECT_EQ(groupes(r), lus[k]) << k;
        }
        d_rclose(2);
        e_libere(&r);
    }
    // Code 26 ends the file.
    tavik::test::writeHostFile(hote("C:\\CANAUX\\FIN.DXF"),
                               "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n10\r\n1\r\n20\r\n2\r\n26\r\n\r\n0\r\nLINE\r\n");
    // The POINT is still open when code 26 arrives: it is delivered as it stands, the LINE behind
    // it is not read, and the end answers -1.
    int fin = 0;
    EXPECT_EQ(relit("C:\\CANAUX\\FIN.DXF", &fin).size(), 1u);
    EXPECT_EQ(fin, -1);
}

// LIMIT$ holds every point written, a first one at x = 0 included; TITRE$
// the title given at open, however short, else the replaced file's.
TEST_F(Canaux, ExtentsAndTitleOfANewFile)
{
    // Each line is given as x1, y1, x2, y2. The expected text holds the lower corner, 100.00, then
    // the size of the box, not its upper corner.
    struct Cas {
        std::vector<std::array<double, 4>> lignes;
        const char* limites;
    };
    // The first two cases draw the same box in opposite directions. In the third, x runs from 0 to
    // 7 and y from 1 to 9, hence a corner of 0.0, 1.0 and a size of 7.0, 8.0; in the fourth, 1000
    // to 1100 and 2000 to 2050 give 100.0 and 50.0.
    const Cas cas[] = {
        {{{0, 0, 10, 0}, {0, 5, 10, 5}, {0, 10, 10, 10}}, "LIMIT$,0.0,0.0,0.0,100.00,10.0,10.0,0.0"},
        {{{10, 10, 0, 10}, {10, 5, 0, 5}, {10, 0, 0, 0}}, "LIMIT$,0.0,0.0,0.0,100.00,10.0,10.0,0.0"},
        {{{2, 3, 0, 4}, {7, 9, 5, 1}}, "LIMIT$,0.0,1.0,0.0,100.00,7.0,8.0,0.0"},
        {{{1000, 2000, 1100, 2050}}, "LIMIT$,1000.0,2000.0,0.0,100.00,100.0,50.0,0.0"},
    };
    for (const Cas& c : cas) {
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\LIM", "A", nullptr, 0), 1);
        for (const auto& l : c.lignes) {
            _UENT* r = ligne(l[0], l[1], l[2], l[3]);
            EXPECT_EQ(d_putes(r, 1), 1);
            e_libere(&r);
        }
        ASSERT_EQ(d_wclose(1, 0), 1);
        EXPECT_TRUE(contient(tavik::test::readHostFile(hote("C:\\CANAUX\\LIM.DXF")), std::string("\r\n") + c.limites + " "))
            << c.limites;
    }
    // A box of zeros is empty; one whose lower x is 0 is not.
    double boite[6] = {0, 0, 0, 0, 0, 0};
    // The box holds the three lower values, then the three upper ones. After a it is (0, 5, 1)
    // twice. If a lower x of 0 counted as empty, b would replace a and the result would start at
    // 10, 8, 2.
    const double a[3] = {0, 5, 1}, b[3] = {10, 8, 2};
    EXPECT_EQ(d_limites_maj(boite, a), 1);
    EXPECT_EQ(d_limites_maj(boite, b), 1);
    EXPECT_EQ(std::vector<double>(boite, boite + 6), (std::vector<double>{0, 5, 1, 10, 8, 2}));

    struct Titre {
        const char* donne;  // nullptr: no buffer
        const char* ecrit;
    };
    // An empty title and no buffer at all behave alike: both take the title of the file being
    // replaced, whose first word comes back in capitals. A given title is written as it is.
    for (const Titre t : {Titre{"Lot 3", "Lot 3"}, Titre{"Plan du lot", "Plan du lot"}, Titre{"", "ANCIEN plan"},
                          Titre{nullptr, "ANCIEN plan"}}) {
        SCOPED_TRACE(t.donne ? t.donne : "null");
        char ancien[200] = "Ancien plan";
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\TITRE", "A", ancien, 0), 1);
        ASSERT_EQ(d_wclose(1, 0), 1);
        char titre[200] = "";
        // Left empty for both the empty and the null case; the null one is told apart at the open
        // below.
        if (t.donne) std::snprintf(titre, sizeof titre, "%s", t.donne);
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\TITRE", "A", t.donne ? titre : nullptr, 0), 1);
        ASSERT_EQ(d_wclose(1, 0), 1);
        const std::string f = tavik::test::readHostFile(hote("C:\\CANAUX\\TITRE.DXF"));
        EXPECT_TRUE(contient(f, std::string("\r\nTITRE$") + t.ecrit + " ")) << f.substr(0, 120);
    }
}

TEST_F(Canaux, BadInputsFailCleanly)
{
    EXPECT_EQ(d_ropen(1, "C:\\CANAUX\\ABSENT.DXF", nullptr), 0);
    tavik::test::writeHostFile(hote("C:\\CANAUX\\SANS.DXF"), "0\r\nSECTION\r\n2\r\nBLOCKS\r\n0\r\nENDSEC\r\n");
    // Well-formed groups but no ENTITIES section: the open fails rather than giving a channel
    // without entities.
    EXPECT_EQ(d_ropen(1, "C:\\CANAUX\\SANS.DXF", nullptr), 0);
    tavik::test::writeHostFile(hote("C:\\CANAUX\\VIDE.DXF"), "");
    EXPECT_EQ(d_ropen(1, "C:\\CANAUX\\VIDE.DXF", nullptr), 0);
    // A group code that is no number before ENTITIES.
    tavik::test::writeHostFile(hote("C:\\CANAUX\\CODE.DXF"), "0\r\nSECTION\r\nabc\r\nX\r\n2\r\nENTITIES\r\n");
    EXPECT_EQ(d_ropen(1, "C:\\CANAUX\\CODE.DXF", nullptr), 0);
    // A refused open must leave no channel behind, otherwise the number would look taken.
    EXPECT_EQ(d_canaux.lecture[1], nullptr);
    EXPECT_EQ(d_ropen(51, "C:\\CANAUX\\SANS.DXF", nullptr), 0);
    // Number 11 is refused for writing, with a name and a mode that are accepted on other
    // channels.
    EXPECT_EQ(d_wopen(11, "C:\\CANAUX\\X", "A", nullptr, 0), 0);
}

TEST_F(Canaux, Modes)
{
    // B4 A5 on PLAN: a binary PLAN.DXF after a backup of the old one.
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\PLAN", "A", nullptr, 0), 1);
    _UENT* l = ligne(1, 1, 2, 2);
    d_putes(l, 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // Kept to recognise the backup by its bytes: the search below accepts any other file with PLAN
    // in its name and this content, so it does not depend on how backups are named.
    const std::string ancien = tavik::test::readHostFile(hote("C:\\CANAUX\\PLAN.DXF"));
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\PLAN", "B4 A5", nullptr, 0), 1);
    d_putes(l, 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    const std::string nouveau = tavik::test::readHostFile(hote("C:\\CANAUX\\PLAN.DXF"));
    // The binary mark shows that the letter B won over the ASCII file already there, and the
    // version line that B4 A5 stands for 15.1.
    EXPECT_EQ(nouveau.substr(0, 18), "AutoCAD Binary DXF");
    EXPECT_TRUE(contient(nouveau, "DXF_VER=15.1000"));
    bool sauvegarde = false;
    for (const std::string& n : tavik::test::listHostDir(hote("C:\\CANAUX")))
        if (n != "PLAN.DXF" && contient(n, "PLAN") &&
            tavik::test::readHostFile(hote("C:\\CANAUX\\") + "/" + n) == ancien)
            sauvegarde = true;
    EXPECT_TRUE(sauvegarde);

    // A .DWG name: a side database, saved even when empty.
    ASSERT_EQ(d_wopen(2, "C:\\CANAUX\\VIDE.DWG", "A", nullptr, 0), 1);
    // The mode asked for was A: the .DWG extension overrides it with W.
    EXPECT_EQ(d_canaux.ecriture[2]->o.mode, 'W');
    EXPECT_EQ(d_wclose(2, 0), 1);
    EXPECT_TRUE(existe("C:\\CANAUX\\VIDE.DWG"));

    // "S": appended before the old ENDSEC, merged LIMIT$, the title rewritten.
    ASSERT_EQ(d_wopen(3, "C:\\CANAUX\\AJOUT", "A", nullptr, 0), 1);
    _UENT* a = ligne(10, 20, 30, 40);
    d_putes(a, 3);
    ASSERT_EQ(d_wclose(3, 0), 1);
    // Two things are followed through the append: the new title replaces the old one, and its
    // accented letter reads back as the same byte.
    char titre[200] = "Titre ajout\xE9";
    ASSERT_EQ(d_wopen(3, "C:\\CANAUX\\AJOUT", "S", titre, 0), 1);
    _UENT* b = ligne(50, 60, 70, 80);
    d_putes(b, 3);
    ASSERT_EQ(d_wclose(3, 0), 1);
    EXPECT_EQ(types("C:\\CANAUX\\AJOUT.DXF"), "LINE LINE ");
    char lu[200] = "";
    ASSERT_EQ(d_ropen(4, "C:\\CANAUX\\AJOUT.DXF", lu), 1);
    // Twelve characters of title, then blanks: the title is padded in the file. Its first word
    // reads back in capitals.
    EXPECT_EQ(std::string(lu).substr(0, 17), "TITRE ajout\xE9     ") << lu;
    // Both ends of both lines.
    const double* info = d_rinfo(4);
    // Lower corner and size of the merged box: from (10, 20) to (70, 80) gives 10, 20 and a size
    // of 60 by 60. Taking the appended line alone would give 50, 60 and 20 by 20.
    EXPECT_EQ(info[0], 10);
    EXPECT_EQ(info[1], 20);
    EXPECT_EQ(info[3], 60);
    EXPECT_EQ(info[4], 60);
    d_rclose(4);

    // "s" on a new file: binary.
    ASSERT_EQ(d_wopen(5, "C:\\CANAUX\\NEUF", "s", nullptr, 0), 1);
    d_putes(a, 5);
    ASSERT_EQ(d_wclose(5, 0), 1);
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\NEUF.DXF")).substr(0, 18), "AutoCAD Binary DXF");
    e_libere(&l);
    e_libere(&a);
    e_libere(&b);
}

TEST_F(Canaux, CompanionFilesAndAbandon)
{
    _UENT* l = ligne(1, 1, 2, 2);
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COMP", "A", nullptr, 0), 1);
    d_putes(l, 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    const std::string ancien = tavik::test::readHostFile(hote("C:\\CANAUX\\COMP.DXF"));
    // Abandon: COMP.DXF untouched and nothing left beside it.
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COMP", "A", nullptr, 0), 1);
    // Two lines against the one already in the file, so that anything leaking from the abandoned
    // write would change the content.
    d_putes(l, 1);
    d_putes(l, 1);
    d_wclose(1, 1);
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\COMP.DXF")), ancien);
    // Written while a read channel holds it: COMP.DXS, then .BAK and .DXF.
    ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\COMP.DXF", nullptr), 1);
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COMP", "A", nullptr, 0), 1);
    _UENT* r = nullptr;
    while (DGETES(2, &r) > 0) {
        // Each record read goes out twice, so the result differs from the file being read: two
        // lines instead of one.
        d_putes(r, 1);
        d_putes(r, 1);
    }
    EXPECT_TRUE(existe("C:\\CANAUX\\COMP.DXS"));
    // The reader is closed before the writer, so the old file is free when the close puts the new
    // one in its place: the old content ends in COMP.BAK and the DXS is gone.
    d_rclose(2);
    ASSERT_EQ(d_wclose(1, 0), 1);
    EXPECT_FALSE(existe("C:\\CANAUX\\COMP.DXS"));
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\COMP.BAK")), ancien);
    EXPECT_EQ(types("C:\\CANAUX\\COMP.DXF"), "LINE LINE ");
    // The same with the abandon flag: the DXS goes, the DXF stays.
    const std::string deux = tavik::test::readHostFile(hote("C:\\CANAUX\\COMP.DXF"));
    ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\COMP.DXF", nullptr), 1);
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COMP", "A", nullptr, 0), 1);
    d_putes(l, 1);
    // Here the writer is closed first, while the reader still holds the drawing.
    d_wclose(1, 1);
    d_rclose(2);
    EXPECT_FALSE(existe("C:\\CANAUX\\COMP.DXS"));
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\COMP.DXF")), deux);
    e_libere(&l);
    e_libere(&r);
}

TEST_F(Canaux, PolylinesOfOneVertexDroppedAndOutOfLimits)
{
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\POLY", "A", nullptr, 0), 1);
    // Written first, between two entities and last but for the far line, so that dropping it is
    // tried in each position without harming its neighbours.
    _UENT* un = polyligne(1, 0);
    _UENT* deux = polyligne(2, 0);
    _UENT* l = ligne(1, 1, 2, 2);
    d_putes(un, 1);
    d_putes(l, 1);
    d_putes(un, 1);
    d_putes(deux, 1);
    d_putes(un, 1);
    // A point far away is reported and leaves the extents.
    _UENT* loin = ligne(1, 1, 5000000, 2);
    // A switch in the global channel state, not in the channel, so it is set back to 0 before the
    // close.
    d_canaux.hors_limites = 1;
    {
        // Captures the messages for the length of this block; they are read through
        // wyntest::texte, since the plain name is the group writer of this file.
        Sortie s;
        d_putes(loin, 1);
        d_putes(l, 1);
        EXPECT_TRUE(contient(wyntest::texte(), "X hors limites sur LINE")) << wyntest::texte();
        EXPECT_TRUE(contient(wyntest::texte(), "Xmini")) << wyntest::texte();
    }
    d_canaux.hors_limites = 0;
    ASSERT_EQ(d_wclose(1, 0), 1);
    // The far line is still in the file, as one of the last two: being out of limits keeps a point
    // from the extents, not the entity from the output.
    EXPECT_EQ(types("C:\\CANAUX\\POLY.DXF"), "LINE POLYLINE VERTEX VERTEX SEQEND LINE LINE ");
    const std::string f = tavik::test::readHostFile(hote("C:\\CANAUX\\POLY.DXF"));
    // The polyline alone sets the box: x from 0.25 to 10.25 and y from 0 to 5. The 5000000 of the
    // far line does not show.
    EXPECT_TRUE(contient(f, "LIMIT$,0.2,0.0,0.0,100.00,10.0,5.0,0.0")) << f.substr(0, 300);
    e_libere(&un);
    e_libere(&deux);
    e_libere(&l);
    e_libere(&loin);
}

// Every write, fsync and rename of a close failing in turn: the earlier
// file stays whole and the close fails.
TEST_F(Canaux, FaultsDuringCloseKeepTheEarlierFile)
{
    _UENT* l = ligne(1, 1, 2, 2);
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\PANNE", "A", nullptr, 0), 1);
    d_putes(l, 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    for (int n = 1;; ++n) {
        // Stops the case if the fault keeps firing, as the loop has no other bound.
        ASSERT_LT(n, 200);
        // Read again on each turn, because a close that succeeded in spite of its fault has
        // replaced the file.
        const std::string avant = tavik::test::readHostFile(hote("C:\\CANAUX\\PANNE.DXF"));
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\PANNE", "A", nullptr, 0), 1);
        for (int k = 0; k < 3; ++k) d_putes(l, 1);
        // Armed after the writes, so that the count starts with the calls made by the close: turn
        // n makes the nth one fail.
        sys::fault::failCall(n, EIO);
        const int r = d_wclose(1, 0);
        // Tells whether the fault fired. When it did not, n has passed the last call, the close
        // must have worked, and the loop is done.
        const bool tire = sys::fault::clear();
        if (!tire) {
            EXPECT_EQ(r, 1);
            break;
        }
        const std::string apres = tavik::test::readHostFile(hote("C:\\CANAUX\\PANNE.DXF"));
        // Two outcomes are allowed after a fault: success with the three new lines complete, or
        // failure with the earlier bytes unchanged. A mixture of both fails the case.
        if (r == 1) {
            EXPECT_EQ(types("C:\\CANAUX\\PANNE.DXF"), "LINE LINE LINE ") << n;
        } else {
            EXPECT_EQ(apres, avant) << n;
        }
    }
    e_libere(&l);
}

TEST_F(Canaux, Redirection)
{
    EXPECT_EQ(io_redir(100, 3), 1);
    EXPECT_EQ(io_redir(3, 100), 0);  // a loop
    // The chain is now 100 to 3 to 5, and the next call ends it at 255, which is nowhere.
    EXPECT_EQ(io_redir(3, 5), 1);
    EXPECT_EQ(io_redir(5, 255), 1);
    EXPECT_EQ(io_redir(101, 3), 0);
    EXPECT_EQ(io_redir(101, 255), 1);
    EXPECT_EQ(io_redir(101, 0), 1);
    EXPECT_EQ(io_redir(4, 4), 1);
    EXPECT_EQ(io_redir(0, 4), 0);
    EXPECT_EQ(io_redir(4, 102), 0);
    {
        Sortie s;
        // Three remain: 100 to 3, 3 to 5 and 5 to 255. Sending 101 to 0 cancelled its redirection,
        // sending 4 to itself added none, and the refused calls left no trace.
        EXPECT_EQ(io_liste(), 3);
        EXPECT_EQ(wyntest::texte(), tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                              "/wyn/tests/data/canaux/io_liste.txt"));
    }
    // 3 -> 5 -> nowhere: nothing written, 0.
    ASSERT_EQ(d_wopen(3, "C:\\CANAUX\\REDIR", "A", nullptr, 0), 1);
    _UENT* l = ligne(1, 1, 2, 2);
    // Channel 3 is open and could take the line, but the redirection is followed first and the 0
    // tells the caller that nothing was written.
    EXPECT_EQ(d_putes(l, 3), 0);
    io_std();
    // The same result with a single step to nowhere, without passing through 5.
    EXPECT_EQ(io_redir(3, 255), 1);
    EXPECT_EQ(d_putes(l, 3), 0);
    io_std();
    ASSERT_EQ(d_wclose(3, 0), 1);
    EXPECT_EQ(types("C:\\CANAUX\\REDIR.DXF"), "");
    e_libere(&l);
}

TEST_F(Canaux, FiltersAndCopies)
{
    filtre_dxf f{};
    // The first text selects types by letter: the LINE and the POLYLINE pass, the TEXT and the
    // MTEXT do not. Empty texts leave the other criteria open.
    d_filtre(&f, "lp", "", "", "", "");
    _UENT* l = ligne(0, 0, 1, 1, "VOIRIE$ROUTE_1");
    _UENT* p = polyligne(2, 0, 0, nullptr, "ROUTE$X");
    _UENT* t = texte_r(0, 0, "t", 0);
    _UENT* m = e_alloc(1, nullptr);
    type(m, "MTEXT");
    EXPECT_EQ(d_filtre_teste(&f, l), 1);
    EXPECT_EQ(d_filtre_teste(&f, p), 1);
    EXPECT_EQ(d_filtre_teste(&f, t), 0);
    EXPECT_EQ(d_filtre_teste(&f, m), 0);
    // The layer is compared by what follows the dollar sign: VOIRIE$ROUTE_1 counts as ROUTE_1 and
    // matches, ROUTE$X counts as X and does not.
    d_filtre(&f, "", "ROUTE*", "", "", "");
    EXPECT_EQ(d_filtre_teste(&f, l), 1);
    EXPECT_EQ(d_filtre_teste(&f, p), 0);
    // Without a filter the record passes.
    EXPECT_EQ(d_filtre_teste(nullptr, p), 1);

    // A copy into a closed first output sends everything to the second.
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\SOURCE", "A", nullptr, 0), 1);
    d_putes(l, 1);
    d_putes(p, 1);
    d_putes(t, 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\SOURCE.DXF", nullptr), 1);
    ASSERT_EQ(d_wopen(3, "C:\\CANAUX\\SECOND", "A", nullptr, 0), 1);
    // The answer is a set of bits: 2 for the first output and 4 for the second. Channel 4 is not
    // open, so the 2 is missing here, and it appears in the split copy below.
    EXPECT_EQ(d_copy(2, 4, 3), 1 | 4);
    ASSERT_EQ(d_wclose(3, 0), 1);
    EXPECT_EQ(types("C:\\CANAUX\\SECOND.DXF"), "LINE POLYLINE VERTEX VERTEX SEQEND TEXT ");
    // A filter splits them.
    d_setpos(2, 0);
    d_rclose(2);
    ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\SOURCE.DXF", nullptr), 1);
    // Attaches the filter to the read channel, where d_copy finds it. The letter is a capital
    // here, a small one above: both select lines.
    EXPECT_EQ(d_rtest(2, "L", "", "", "", ""), 1);
    ASSERT_EQ(d_wopen(3, "C:\\CANAUX\\UN", "A", nullptr, 0), 1);
    ASSERT_EQ(d_wopen(4, "C:\\CANAUX\\DEUX", "A", nullptr, 0), 1);
    // What passes the filter goes to channel 3 and the rest to channel 4, so no entity is lost
    // between the two files.
    EXPECT_EQ(d_copy(2, 3, 4), 1 | 2 | 4);
    ASSERT_EQ(d_wclose(3, 0), 1);
    ASSERT_EQ(d_wclose(4, 0), 1);
    EXPECT_EQ(types("C:\\CANAUX\\UN.DXF"), "LINE ");
    EXPECT_EQ(types("C:\\CANAUX\\DEUX.DXF"), "POLYLINE VERTEX VERTEX SEQEND TEXT ");
    e_libere(&l);
    e_libere(&p);
    e_libere(&t);
    e_libere(&m);
}

// Drawings of other programs (ezdxf's of every version, GDAL's) open
// through a side database holding all their model-space entities; with
// bit 16 they are refused.
TEST_F(Canaux, DrawingsOfOtherProgramsOpenThroughASideDatabase)
{
    const std::string donnees = std::string(TAVIK_SOURCE_DIR) + "/platform/cad/tests/data/";
    std::vector<std::string> fichiers;
    for (const char* n : {"ezdxf_R12.dxf", "ezdxf_R12_bin.dxf", "ezdxf_R2000.dxf", "ezdxf_R2013.dxf"}) {
        tavik::test::writeHostFile(hote("C:\\CANAUX\\") + "/" + n, tavik::test::readHostFile(donnees + n));
        fichiers.push_back(n);
    }
    tavik::test::writeHostFile(hote("C:\\CANAUX\\points.geojson"),
                               "{\"type\":\"FeatureCollection\",\"features\":["
                               "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[1,2]}},"
                               "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[0,0],[5,5],[9,2]]}}]}");
    int rc = -1;
    const std::string ogr = tavik::test::runProgram(
        {"/usr/bin/ogr2ogr", "-f", "DXF", hote("C:\\CANAUX\\OGR.DXF"), hote("C:\\CANAUX\\points.geojson")}, &rc);
    ASSERT_EQ(rc, 0) << ogr;
    fichiers.push_back("OGR.DXF");
    for (const std::string& n : fichiers) {
        SCOPED_TRACE(n);
        const std::string chemin = "C:\\CANAUX\\" + n;
        // The expected count comes from ezdxf, independent of the code under test. Output that is
        // no number gives 0, which the next line rejects.
        const long attendu = std::atol(python({"compte", hote("C:\\CANAUX\\") + "/" + n}).c_str());
        ASSERT_GT(attendu, 0);
        EXPECT_EQ(d_ropen(3 | 65536, chemin.c_str(), nullptr), 65536);
        EXPECT_EQ(d_canaux.lecture[3], nullptr);
        char titre[200] = "x";
        ASSERT_EQ(d_ropen(3, chemin.c_str(), titre), 1);
        // These drawings answer the same format whatever their own version, since the channel
        // reads from the side database and not from the file.
        EXPECT_EQ(d_canaux.lecture[3]->o.format, 15);
        EXPECT_EQ(d_compte(3), attendu);
        EXPECT_EQ(d_rpos(3), 1);
        EXPECT_EQ(d_rclose(3), 1);
    }
}

// Each close of a write channel appends its line to the chantier's .Log;
// without a chantier file nothing is written.
TEST_F(Canaux, CloseLineInTheChantierLog)
{
    // The chantier is global: its name is saved here and put back at the end, so that later cases
    // do not log into this folder.
    const std::string avant = chtdef.m_NomCht;
    // The name is enough; no .CHT file is created here. The log takes the same name with .Log as
    // its extension.
    chtdef.m_NomCht = "C:\\CANAUX\\AFFAIRE.CHT";
    _UENT* l = ligne(1, 1, 2, 2);
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\JOURNAL", "A", nullptr, 0), 1);
        d_putes(l, 1);
        ASSERT_EQ(d_wclose(1, 0), 1);
    }
    const std::string journal = tavik::test::readHostFile(hote("C:\\CANAUX\\AFFAIRE.Log"));
    size_t lignes = 0;
    // The line is sought up to its CR LF, and the count of two shows that the second close
    // appended instead of starting the log again.
    for (size_t k = 0; (k = journal.find("  Ferme :C:\\CANAUX\\JOURNAL.DXF\r\n", k)) != std::string::npos; ++k) ++lignes;
    EXPECT_EQ(lignes, 2u) << journal;
    // A search from the end limited to position 0, which is a test that the log starts with these
    // letters.
    EXPECT_EQ(journal.rfind("le ", 0), 0u) << journal;
    chtdef.m_NomCht = "";
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\JOURNAL", "A", nullptr, 0), 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // The close without a chantier must leave the log exactly as it was.
    EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\AFFAIRE.Log")), journal);
    chtdef.m_NomCht = avant;
    e_libere(&l);
}

// Old files: a 'P' linetype's polyline takes its width as group 42 at
// version 12.0 and below; arcs are halved at 12.1 and below; a file
// without DXF_INFO$ (15.1) keeps both as they are.
TEST_F(Canaux, OldVersionsWidthsAndHalvedArcs)
{
    // Builds a drawing whose first vertex has a bulge of 1, a half circle. With an empty info the
    // header line is left out altogether, which is how a file without a version is made.
    auto fichier = [](const char* info) {
        std::string f = info[0] ? std::string("1\r\n") + info + "\r\n" : "";
        f += "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n8\r\nL\r\n6\r\nPTIRETS\r\n66\r\n1\r\n"
             "0\r\nVERTEX\r\n8\r\nL\r\n10\r\n0\r\n20\r\n0\r\n40\r\n0.35\r\n41\r\n0.35\r\n42\r\n1\r\n"
             "0\r\nVERTEX\r\n8\r\nL\r\n10\r\n10\r\n20\r\n0\r\n40\r\n0.35\r\n41\r\n0.35\r\n"
             "0\r\nSEQEND\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
        return f;
    };
    struct Cas {
        const char* info;
        bool largeur, coupe;
    };
    for (const Cas c : {Cas{"DXF_INFO$WYN_VER=V15.0;DXF_VER=12.0000 *", true, true},
                        Cas{"DXF_INFO$WYN_VER=V15.0;DXF_VER=12.1000 *", false, true}, Cas{"", false, false}}) {
        SCOPED_TRACE(c.info);
        tavik::test::writeHostFile(hote("C:\\CANAUX\\ANCIEN.DXF"), fichier(c.info));
        ASSERT_EQ(d_ropen(6, "C:\\CANAUX\\ANCIEN.DXF", nullptr), 1);
        _UENT* r = nullptr;
        ASSERT_GT(DGETES(6, &r), 0);
        // Read from the polyline itself: the file gives the width on the vertices, and at 12.0 it
        // must have been carried up to the entity.
        const double w = *static_cast<double*>(e_read(r, 42));
        if (c.largeur) {
            EXPECT_NEAR(w, 0.35, 1e-12);
        } else {
            EXPECT_EQ(w, 0.0);
        }
        std::vector<_UENT*> sommets;
        // The type test ends the walk at SEQEND, which follows the vertices in the chain.
        for (_UENT* v = r->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) sommets.push_back(v);
        if (c.coupe) {
            // A half circle from (0,0) to (10,0): its middle (5,-5), two bulges tan(pi/8).
            ASSERT_EQ(sommets.size(), 3u);
            EXPECT_NEAR(sommets[1]->v.pt[0], 5, 1e-9);
            EXPECT_NEAR(std::fabs(sommets[1]->v.pt[1]), 5, 1e-9);
            // The bulge is the tangent of a quarter of the arc's angle: 180 degrees gives tan(45)
            // = 1, and each 90-degree half gives tan(22.5), about 0.4142.
            EXPECT_NEAR(sommets[0]->v.renflement, std::tan(std::atan(1.0) / 2), 1e-12);
            EXPECT_NEAR(sommets[1]->v.renflement, std::tan(std::atan(1.0) / 2), 1e-12);
        } else {
            ASSERT_EQ(sommets.size(), 2u);
            EXPECT_EQ(sommets[0]->v.renflement, 1.0);
        }
        d_rclose(6);
        e_libere(&r);
    }
}

// An old file's 'P' polyline whose first segment codes its width: the
// segment is read as a width only when it is no longer than the carto
// line's width / 100 (3.0 for a line the table lacks), or, without carto
// lines, than the fixed bound of its linetype (1.6 here).
TEST_F(Canaux, OldWidthSegmentBoundedByTheCartoLinesWidth)
{
    // The vertices (0, 0), (0, 2.5) and (10, 2.5) make a first segment 2.5 long, the length that
    // is tested against the bound.
    auto fichier = [](const char* ltype) {
        return std::string("1\r\nDXF_INFO$WYN_VER=V15.0;DXF_VER=12.0000 *\r\n"
                           "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n8\r\nL\r\n6\r\n") +
               ltype +
               "\r\n66\r\n1\r\n"
               "0\r\nVERTEX\r\n8\r\nL\r\n10\r\n0\r\n20\r\n0\r\n"
               "0\r\nVERTEX\r\n8\r\nL\r\n10\r\n0\r\n20\r\n2.5\r\n"
               "0\r\nVERTEX\r\n8\r\nL\r\n10\r\n10\r\n20\r\n2.5\r\n"
               "0\r\nSEQEND\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    };
    // Widths of 300 and 200 give bounds of 3.0 and 2.0, one on each side of the 2.5 segment.
    stylestest::ecrit("L.LGN", stylestest::crlf({"LC,PLARGE{CARTO!3,0!1,100000!254,300,0,0}",
                                                 "LC,PETROIT{CARTO!3,0!1,100000!254,200,0,0}"}));
    struct Cas {
        bool tables;
        const char* ltype;
        double largeur;  // 0: the segment stays a segment
    };
    // 2.5 is above the fixed 1.6, so it stays a segment; below 3.0 for PLARGE, so it is a width;
    // above 2.0 for PETROIT, a segment again; and below the 3.0 used for the absent PABSENT, a
    // width.
    for (const Cas c : {Cas{false, "PLARGE", 0}, Cas{true, "PLARGE", 2.5}, Cas{true, "PETROIT", 0},
                        Cas{true, "PABSENT", 2.5}}) {
        SCOPED_TRACE(std::string(c.ltype) + (c.tables ? " avec les lignes carto" : " sans"));
        if (c.tables) {
            // The reader finds the carto lines through this global, so the table must be loaded
            // before the drawing is opened.
            dialcarto_ecran = new dialcarto(nullptr);
            std::strcpy(dialcarto_ecran->lgn, "L.LGN");
            cartolgn d(dialcarto_ecran);
            ASSERT_GT(Wauload(&d), 0);
        }
        tavik::test::writeHostFile(hote("C:\\CANAUX\\LARGE.DXF"), fichier(c.ltype));
        ASSERT_EQ(d_ropen(6, "C:\\CANAUX\\LARGE.DXF", nullptr), 1);
        _UENT* r = nullptr;
        ASSERT_GT(DGETES(6, &r), 0);
        EXPECT_NEAR(std::fabs(*static_cast<double*>(e_read(r, 42))), c.largeur, 1e-12);
        int n = 0;
        for (_UENT* v = r->suivant; v && v->genre == 2 && v->type == T_VERTEX; v = v->suivant) ++n;
        EXPECT_EQ(n, c.largeur != 0 ? 2 : 3);  // the width segment's first vertex dropped
        d_rclose(6);
        e_libere(&r);
        // Deleting a null pointer does nothing, so the case without tables needs no test.
        // Resetting the global keeps the next case from using a freed table.
        delete dialcarto_ecran;
        dialcarto_ecran = nullptr;
    }
}

// A side database whose save fails in any call answers 0 and leaves the
// drawing it was to replace as it was.
TEST_F(Canaux, FailedSideDatabaseSaveKeepsTheDrawing)
{
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COTE.DWG", "W", nullptr, 0), 1);
    ASSERT_EQ(d_wclose(1, 0), 1);
    // Content of the first, untitled save, compared at the end with the file that a successful
    // save leaves.
    const std::string ancien = tavik::test::readHostFile(hote("C:\\CANAUX\\COTE.DWG"));
    ASSERT_FALSE(ancien.empty());
    int echecs = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 400);
        const std::string avant = tavik::test::readHostFile(hote("C:\\CANAUX\\COTE.DWG"));
        // The title makes the new drawing differ from the old one; with equal contents, a file
        // wrongly replaced would go unnoticed.
        char titre[200] = "Nouveau titre du plan";
        ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\COTE.DWG", "W", titre, 0), 1);
        // Armed after the open, so the calls counted are those of the save.
        sys::fault::failCall(n, EIO);
        const int r = d_wclose(1, 0);
        if (!sys::fault::clear()) {
            EXPECT_EQ(r, 1);
            // What a failure would have changed.
            EXPECT_NE(tavik::test::readHostFile(hote("C:\\CANAUX\\COTE.DWG")), ancien);
            break;
        }
        // A fault that the save survives is not judged; a save answering 0 must leave the drawing
        // byte for byte as it was before this turn.
        if (r == 0) {
            ++echecs;
            EXPECT_EQ(tavik::test::readHostFile(hote("C:\\CANAUX\\COTE.DWG")), avant) << n;
        }
    }
    // Makes sure that the check above ran at least once: the loop could otherwise end without a
    // single failed save.
    EXPECT_GT(echecs, 0);
}

}  // namespace
