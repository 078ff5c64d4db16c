// Group codes: their result types against ezdxf, reading and writing a
// record's fields by code, extended data through the record writer, the
// canonical enumeration and the element printer against golden files, and
// the copies of records into and out of lists.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "wyn/tests/Aides.h"
#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "testsupport/child.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/B2cListes.h"
#include "wyn/vectorbase/XData.h"

namespace {

using wyntest::Sortie;
using wyntest::type;
// A reference, not a copy: clearing g_sortie empties the helper's own string. A test that expects
// one exact message clears it just before the call that prints.
std::string& g_sortie = wyntest::texte();

using wyntest::golden;

// Works on a copy because e_write trims texts inside the caller's buffer, and a string literal
// must not be written to. The caller therefore sees only the return value, not the trimmed text.
int ecrit(_UENT* r, int code, const char* texte)
{
    std::string t = texte;
    return e_write(r, code, t.data());
}

int ecrit(_UENT* r, int code, double v) { return e_write(r, code, &v); }

// Has its own name because an int given to ecrit would convert to double, and e_write would then
// read the bytes of a real where it expects 16 bits. The cast keeps the low 16 bits: 0x8000 | 1 is
// 32769 and arrives as -32767, bit 15 still set.
int ecritCourt(_UENT* r, int code, int v)
{
    const int16_t c = static_cast<int16_t>(v);
    return e_write(r, code, &c);
}

// Use it only with codes whose value is a double, since the pointer is cast unchecked. A null
// result becomes -999.0 so that it can't be confused with 0.0, which is what an empty real reads
// as.
double reel(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    return v ? *static_cast<const double*>(v) : -999.0;
}

// Copies the text out at once, so the result no longer depends on the pointer e_read gave. Null
// shows as "(null)", distinct from a text that is present but empty.
std::string texte(_UENT* r, int code)
{
    const void* v = e_read(r, code);
    return v ? static_cast<const char*>(v) : "(null)";
}

// Reduces the result types to the words the Python script prints. A type with no word here keeps
// its number, for example "?5019", so that a mismatch names it.
std::string classe(int type)
{
    switch (type) {
    case cad::RTSTR: return "str";
    case cad::RTREAL: case cad::RTANG: case cad::RTORINT: return "float";
    case cad::RTPOINT: case cad::RT3DPOINT: return "point";
    case cad::RTSHORT: case cad::RTLONG: return "int";
    case RTBIN_CODEE: return "bin";
    case cad::RTENAME: return "ref";
    default: return "?" + std::to_string(type);
    }
}

TEST(Codes, StandardCodesAgreeWithEzdxf)
{
    Sortie s;
    int rc = -1;
    const std::string sortie = tavik::test::runProgram(
        {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/ezdxf_types.py"}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    std::istringstream lignes(sortie);
    int code, n = 0;
    std::string attendu;
    std::string differents;
    // Extraction stops at the first line that isn't a number and a word. Mismatches are collected
    // rather than asserted one by one, as "code:ours/ezdxf", so a single comparison covers the
    // whole list and its order.
    while (lignes >> code >> attendu) {
        ++n;
        const std::string vu = classe(dxf_code_type(code));
        if (vu != attendu) differents += std::to_string(code) + ":" + vu + "/" + attendu + " ";
    }
    // An empty or truncated script output would leave few mismatches or none; this bound keeps
    // such a run from passing as agreement.
    EXPECT_GT(n, 300);
    // The handles kept as text: the entity handle and the extended data's.
    EXPECT_EQ(differents, "5:str/ref 105:str/ref 1005:str/ref ");
}

TEST(Codes, TheTableOfThePseudoAndResultTypeCodes)
{
    // The size is in bytes, and texts have one for each code: 9 for code 0, 32 for code 8, 20 for
    // code 100. Rows from 5000 up give their own code as type, except 5007, which gives 5006.
    const struct {
        int code, type, taille;
    } kCas[] = {
        {-3, -3, 0},      {-1, 5006, 16},   {0, 5005, 9},     {8, 5005, 32},    {19, 5002, 24},
        {50, 5008, 8},    {51, 5004, 8},    {100, 5005, 20},  {110, 5009, 24},  {800, 5006, 16},
        {806, 5006, 16},  {810, 5003, 2},   {814, 5003, 2},   {820, 5005, 0},   {822, 5005, 3},
        {823, 5001, 8},   {830, 5830, 0},   {850, 5001, 8},   {851, 5003, 2},   {852, 5852, 4},
        {855, 5855, 8},   {856, 5856, 16},  {857, 5857, 2},   {860, 5006, 16},  {870, 5003, 2},
        {900, 5830, 4},   {1001, 5005, 8},  {1003, 5005, 31}, {1071, 5010, 4},  {5000, 5000, 0},
        {5001, 5001, 8},  {5002, 5002, 24}, {5003, 5003, 2},  {5004, 5004, 8},  {5005, 5005, 0},
        {5006, 5006, 16}, {5007, 5006, 16}, {5008, 5008, 8},  {5009, 5009, 24}, {5010, 5010, 4},
        {5014, 5014, 8},  {5016, 5016, 0},  {5019, 5019, 0},  {5020, 5020, 0},  {5021, 5021, 0},
        {5830, 5830, 0},  {5852, 5852, 4},  {5855, 5855, 8},  {5856, 5856, 16}, {5857, 5857, 2},
    };
    for (const auto& c : kCas) {
        // Starts at -1 because 0 is an expected size in several rows; a call that left the size
        // unset would otherwise pass there.
        int taille = -1;
        EXPECT_EQ(dxf_code_type(c.code, &taille), c.type) << c.code;
        EXPECT_EQ(taille, c.taille) << c.code;
    }
    // Known to neither the table nor the host: a warning, then 5000 and
    // size 0, which writers refuse.
    Sortie s;
    int taille = -1;
    EXPECT_EQ(dxf_code_type(155, &taille), 5000);
    EXPECT_EQ(taille, 0);
    _UENT* r = e_alloc(1, nullptr);
    const double v = 1;
    EXPECT_EQ(e_write(r, 155, &v), 0);
    // A refused write must leave no trace: the list that takes the other codes is still null, not
    // holding an element of size 0.
    EXPECT_EQ(r->e.extra, nullptr);
    e_libere(&r);
}

TEST(Codes, ReadAndWriteByKind)
{
    Sortie s;
    _UENT* poly = e_alloc(1, nullptr);
    type(poly, "POLYLINE");
    // The vertex hangs from poly, which later reads rely on: several codes read on v are answered
    // from the polyline. It isn't released by itself; the test frees only poly.
    _UENT* v = e_ajoute(2, poly);
    type(v, "VERTEX");
    _UENT* texteR = e_alloc(1, nullptr);
    type(texteR, "TEXT");
    _UENT* ligne = e_alloc(1, nullptr);
    type(ligne, "LINE");
    _UENT* calc = e_alloc(4, nullptr);
    const double pi = _200rd;

    // Kind 1: an empty real reads 0.0, also after writing the empty real.
    EXPECT_EQ(reel(texteR, 40), 0.0);
    ecrit(texteR, 40, _RVIDE);
    EXPECT_EQ(reel(texteR, 40), 0.0);
    // Angle 50 brought into (-pi, pi] on a TEXT only.
    ecrit(texteR, 50, 3.5);
    // 3.5 is above pi, so one turn is taken off and about -2.7832 is read. The LINE below keeps
    // 3.5 under the same code.
    EXPECT_DOUBLE_EQ(reel(texteR, 50), 3.5 - 2 * pi);
    ecrit(ligne, 50, 3.5);
    EXPECT_EQ(reel(ligne, 50), 3.5);
    ecrit(texteR, 50, 2 * pi + 1e-9);
    // Taking off the turn leaves about 1e-9, yet exactly 0.0 is expected: a remainder that small
    // counts as zero.
    EXPECT_EQ(reel(texteR, 50), 0.0);
    // Texts trimmed in the caller's buffer, then cut to their fields.
    char calque[] = "  Bati  ";
    // Calls e_write directly with a writable array, since the copy made by ecrit would hide the
    // trimming this checks.
    EXPECT_EQ(e_write(texteR, 8, calque), 1);
    EXPECT_STREQ(calque, "Bati");
    EXPECT_EQ(texte(texteR, 8), "Bati");
    ecrit(texteR, 5, "0123456789");
    EXPECT_EQ(texte(texteR, 5), "01234567");
    ecrit(texteR, 6, std::string(40, 'L').c_str());
    EXPECT_EQ(texte(texteR, 6), std::string(31, 'L'));
    ecrit(texteR, 100, "AcDbText");
    // A return of 1 means the code was accepted, not that it was stored: "AcDbEntity" leaves the
    // earlier "AcDbText" in place.
    EXPECT_EQ(ecrit(texteR, 100, "AcDbEntity"), 1);
    EXPECT_STREQ(texteR->e.sous_classe, "AcDbText");
    EXPECT_EQ(ecrit(texteR, 410, "Model"), 1);
    // A text never written reads as "" and not as null. Writing "" further down brings the field
    // itself back to null, so the two states are one.
    EXPECT_EQ(texte(texteR, 1), "");
    ecrit(texteR, 1, "Borne");
    EXPECT_EQ(texte(texteR, 1), "Borne");
    ecrit(texteR, 1, "");
    EXPECT_EQ(texteR->e.texte, nullptr);
    // Code 30 on an unset point sets x and y to 0.
    ecrit(ligne, 31, 7.5);
    // Code 31 is the z of the point read as code 11, so the 7.5 comes back in p[2].
    const double* p = static_cast<const double*>(e_read(ligne, 11));
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[2], 7.5);
    // 330 and 370 are given as values.
    const int64_t id = 0x1234;
    e_write(ligne, 330, &id);
    // The returned pointer is itself the value here. It must be converted and never dereferenced,
    // unlike the results of the other codes.
    EXPECT_EQ(reinterpret_cast<int64_t>(e_read(ligne, 330)), 0x1234);
    ecritCourt(ligne, 370, 25);
    EXPECT_EQ(reinterpret_cast<intptr_t>(e_read(ligne, 370)), 25);
    // A normal within 1e-10 of z is ignored.
    const double z[3] = {0, 0, 1 - 1e-11};
    EXPECT_EQ(e_write(ligne, 210, z), 1);
    EXPECT_EQ(ligne->e.repere, nullptr);
    // Other codes below 1000 go to the extra list; -3 and 67's read.
    EXPECT_EQ(ecrit(ligne, 300, "libre"), 1);
    EXPECT_EQ(texte(ligne, 300), "libre");
    EXPECT_EQ(e_write(ligne, -3, "x"), 0);
    ecritCourt(ligne, 67, 1);
    // Code 67 goes one way: the write lands in c67 while e_read still answers null, so the field
    // has to be checked directly.
    EXPECT_EQ(e_read(ligne, 67), nullptr);
    EXPECT_EQ(ligne->e.c67, 1);
    EXPECT_EQ(ecrit(ligne, 822, "42"), 1);
    EXPECT_EQ(texte(ligne, 822), "42");

    // Kind 2: widths in hundred-thousandths; 41 falls back to the
    // polyline's 42; 6 and 8 through the main record.
    ecrit(v, 40, 45.5);
    EXPECT_EQ(reel(v, 40), 45.5);
    EXPECT_EQ(reel(v, 41), 45.5);
    ecrit(v, 41, 0.0);
    ecrit(poly, 42, 0.25);
    // Codes 40 and 41 share one stored width on a vertex: writing 41 as 0.0 also wipes the 45.5
    // written under 40. At zero, 41 takes the polyline's 0.25 while 40 gives the plain 0.0.
    EXPECT_EQ(reel(v, 41), 0.25);
    EXPECT_EQ(reel(v, 40), 0.0);
    ecrit(poly, 6, "TIRETS");
    EXPECT_EQ(ecrit(v, 6, "tirets"), 1);
    // "tirets" matches the polyline's "TIRETS" regardless of case, so the vertex stores nothing
    // and goes on reading the polyline's name, in the polyline's spelling. Only a different name,
    // such as "AXE", is kept on the vertex.
    EXPECT_EQ(v->v.ltype[0], 0);
    EXPECT_EQ(texte(v, 6), "TIRETS");
    ecrit(v, 6, "AXE");
    EXPECT_EQ(texte(v, 6), "AXE");
    EXPECT_EQ(texte(v, 8), "0");
    // A vertex has no layer of its own: it reads the polyline's, "0" here, and a write is refused.
    EXPECT_EQ(ecrit(v, 8, "Autre"), 0);
    ecrit(v, 39, 0.123456);
    // 0.123456 is 12345.6 hundred-thousandths, stored rounded as 12346 and read back as 0.12346.
    EXPECT_EQ(reel(v, 39), 0.12346);
    ecrit(v, 822, "23");
    // The two characters of "23" go to separate fields, the first to forme and the second to
    // qualificatif.
    EXPECT_EQ(v->v.forme, 2);
    EXPECT_EQ(v->v.qualificatif, 3);
    const unsigned char quatre[4] = {1, 2, 3, 4};
    e_write(v, 900, quatre);
    EXPECT_EQ(std::memcmp(e_read(v, 900), quatre, 4), 0);

    // Kind 4.
    ecrit(calc, 44, 4.25);
    EXPECT_EQ(reel(calc, 44), 4.25);
    const int8_t tag = -3;
    e_write(calc, 813, &tag);
    // Written from 8 bits but read back as 16, so the sign has to be extended: -3 must not return
    // as 253.
    EXPECT_EQ(*static_cast<const int16_t*>(e_read(calc, 813)), -3);
    EXPECT_EQ(e_read(calc, 8), nullptr);

    // Pseudo-codes.
    ent_handle h;
    std::memcpy(h, e_read(v, 800), sizeof h);
    EXPECT_EQ(eh_record(h), v);
    std::memcpy(h, e_read(v, 801), sizeof h);
    // With a single vertex under poly, both 801 and 803 lead to the polyline. 802 leads to no
    // record, which is given as a handle of two zeros rather than as a null pointer.
    EXPECT_EQ(eh_record(h), poly);
    std::memcpy(h, e_read(v, 803), sizeof h);
    EXPECT_EQ(eh_record(h), poly);
    std::memcpy(h, e_read(v, 802), sizeof h);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 0);
    // A record's own handle can be read but not set.
    EXPECT_EQ(e_write(v, 800, h), 0);
    const int64_t source[2] = {12, 34};
    e_write(poly, 805, source);
    // Written on the polyline under 805 and read from the vertex under 804, so the vertex reaches
    // the source held by its main record.
    EXPECT_EQ(std::memcmp(e_read(v, 804), source, 16), 0);
    EXPECT_EQ(*static_cast<const int16_t*>(e_read(v, 810)), 2);
    EXPECT_EQ(*static_cast<const int16_t*>(e_read(v, 811)), T_VERTEX);
    EXPECT_EQ(ecritCourt(v, 870, 5), 0);  // not numbered
    // Only the main record takes a number, and a negative one is refused even there.
    EXPECT_EQ(ecritCourt(poly, 870, -5), 0);
    EXPECT_EQ(ecritCourt(poly, 870, 77), 1);
    EXPECT_EQ(poly->numero, 77);

    e_libere(&poly);
    e_libere(&texteR);
    e_libere(&ligne);
    e_libere(&calc);
    // A released record reads and writes nothing.
    _UENT* r = e_alloc(1, nullptr);
    _UENT* garde = r;
    e_libere(&r);
    (void)garde;
    EXPECT_EQ(e_write(nullptr, 8, "x"), 0);
    EXPECT_EQ(e_read(nullptr, 8), nullptr);
}

TEST(Codes, ExtendedDataThroughTheRecordWriter)
{
    Sortie s;
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    // Order matters: a 1000 needs a 1001 before it to say which application receives it.
    EXPECT_EQ(ecrit(r, 1000, "SANS"), 0);  // no current application
    EXPECT_EQ(ecrit(r, 1001, "wyn"), 1);
    EXPECT_EQ(ecrit(r, 1000, "route$A12"), 1);
    EXPECT_EQ(ecrit(r, 1000, "voie$A$B"), 1);
    EXPECT_EQ(ecrit(r, 1000, "brut sans separateur"), 1);
    const int16_t n = 7;
    EXPECT_EQ(e_write(r, 1070, &n), 1);
    XdAppli* a = xd_appli_cherche(r, "WYN");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(xd_cle_cherche(a, "Route")->valeur, "A12");
    // The value ends at the second separator, so "voie$A$B" keeps "A" and loses "B". Keys are
    // found whatever their case.
    EXPECT_STREQ(xd_cle_cherche(a, "VOIE")->valeur, "A");
    // The two raw groups are the string without a separator and the 1070.
    EXPECT_EQ(liste_compte(a->brut), 2);
    // The separator XDS splits when read and joins when listed.
    variables_generales.XDS = '#';
    EXPECT_EQ(ecrit(r, 1000, "NUM#17"), 1);
    EXPECT_STREQ(xd_cle_cherche(a, "NUM")->valeur, "17");
    liste_codee* l = static_cast<liste_codee*>(e_read(r, 1000));
    std::string vu;
    // The callback gets the target string through ctx and returns 1 to go on. The list is a
    // separate object, released below by liste_free.
    liste_parcourt(l, [](int c, void* v, int t, void* ctx) {
        auto* s2 = static_cast<std::string*>(ctx);
        *s2 += std::to_string(c) + "=";
        if (t == cad::RTSTR) *s2 += static_cast<const char*>(v);
        else if (t == cad::RTSHORT) *s2 += std::to_string(*static_cast<int16_t*>(v));
        *s2 += ";";
        return 1;
    }, &vu);
    liste_free(l);
    // Raw groups come first under their own codes, then the keys under 5005. ROUTE was written
    // with '$' but is listed with '#': key and value are stored apart and joined only on reading.
    EXPECT_EQ(vu, "1001=WYN;1000=brut sans separateur;1070=7;5005=ROUTE#A12;5005=VOIE#A;5005=NUM#17;");
    // The setting is global. Without '$' back in place, "ROUTE$" below would hold no separator and
    // go to the raw data.
    variables_generales.XDS = '$';
    // A key with no value removes it, while XDT allows it.
    variables_generales.XDT = 0;
    g_sortie.clear();
    EXPECT_EQ(ecrit(r, 1000, "ROUTE$"), 0);
    EXPECT_EQ(g_sortie, "\nManipulation de XDATA interdite (VARMOD)...    ");
    EXPECT_NE(xd_cle_cherche(a, "ROUTE"), nullptr);
    // This 0 means locked, not absent: with XDT at 1 the same call returns 1, and a repeat gives 0
    // because the key is then gone.
    EXPECT_EQ(xd_cle_supprime(r, "VOIE"), 0);
    variables_generales.XDT = 1;
    EXPECT_EQ(ecrit(r, 1000, "ROUTE$"), 1);
    EXPECT_EQ(xd_cle_cherche(a, "ROUTE"), nullptr);
    EXPECT_EQ(xd_cle_supprime(r, "VOIE"), 1);
    EXPECT_EQ(xd_cle_supprime(r, "VOIE"), 0);
    // Value buffers: capacity 8, then 15, kept for a shorter value.
    XdCle* k = xd_cle_ecrit(a, nullptr, "K", "abc");
    // Both capacities are the text length plus five: 3 + 5 = 8 for "abc", 10 + 5 = 15 for
    // "abcdefghij".
    EXPECT_EQ(k->capacite, 8u);
    xd_cle_ecrit(a, k, "K", "abcdefghij");
    EXPECT_EQ(k->capacite, 15u);
    char* tampon = k->valeur;
    xd_cle_ecrit(a, k, "K", "ab");
    EXPECT_EQ(k->capacite, 15u);
    // A value that fits is written in place, so a pointer to the buffer stays valid.
    EXPECT_EQ(k->valeur, tampon);
    // Another application: raw groups only; freeing the keys keeps a block
    // that still has raw data, removes one that has none.
    ecrit(r, 1001, "AUTRE");
    ecrit(r, 1000, "x$y");
    XdAppli* b = xd_appli_cherche(r, "AUTRE");
    // "x$y" holds the separator but isn't split under this application; it stays whole in the raw
    // data.
    EXPECT_EQ(b->premiere, nullptr);
    EXPECT_EQ(liste_compte(b->brut), 1);
    EXPECT_EQ(xd_libere(r, nullptr, 1), 1);
    EXPECT_EQ(xd_appli_cherche(r, "WYN"), a);
    EXPECT_EQ(a->premiere, nullptr);
    _UENT* copie = e_alloc(1, nullptr);
    EXPECT_EQ(xd_copie(copie, r), 2);
    EXPECT_NE(xd_appli_cherche(copie, "AUTRE"), nullptr);
    e_libere(&copie);
    e_libere(&r);
    // The last 1001 made a block of r current. It must not outlive the record, or a later 1000
    // would write into released memory.
    EXPECT_EQ(xd_courante, nullptr);
}

// Enumerations written one code a line: "code type value".
std::string g_lignes;
// The type decides how v is read, so it must match the data. Types without a case leave t empty,
// which gives lines with a trailing space such as "5016 5016 ".
int ligne(int code, const void* v, int type, void*)
{
    char t[200] = "";
    switch (type) {
    case cad::RTSTR: std::snprintf(t, sizeof t, "%s", v ? static_cast<const char*>(v) : "(null)"); break;
    case cad::RTREAL: case cad::RTANG: case cad::RTORINT:
        snprintf_c(t, sizeof t, "%.6f", *static_cast<const double*>(v));
        break;
    case cad::RTPOINT: case cad::RT3DPOINT: {
        const double* p = static_cast<const double*>(v);
        snprintf_c(t, sizeof t, "%.4f,%.4f,%.4f", p[0], p[1], p[2]);
        break;
    }
    case cad::RTSHORT: std::snprintf(t, sizeof t, "%d", *static_cast<const int16_t*>(v)); break;
    case cad::RTLONG: std::snprintf(t, sizeof t, "%d", *static_cast<const int32_t*>(v)); break;
    case RTFORMES: {
        const auto* f = static_cast<const uint8_t*>(v);
        std::snprintf(t, sizeof t, "%d %d", f[0], f[1]);
        break;
    }
    // Prints only bits 8 to 15 of the first word, so 0x0201 gives 2; the rest of the handle stays
    // out of the golden text.
    case cad::RTENAME: std::snprintf(t, sizeof t, "kind %d", static_cast<int>((static_cast<const int64_t*>(v)[0] >> 8) & 0xFF)); break;
    default: break;
    }
    g_lignes += std::to_string(code) + " " + std::to_string(type) + " " + t + "\n";
    return 1;
}

// Prints the same lines as ligne but has its own address, so it can be registered in
// e_ecrivain_dxf and told apart from ligne.
int ligneDxf(int code, const void* v, int type, void* c)
{
    return ligne(code, v, type, c);
}

_UENT* vertex(_UENT* m, double x, double y, const char* lt = nullptr, int drapeaux = 0)
{
    _UENT* v = e_ajoute(2, m);
    type(v, "VERTEX");
    const double p[3] = {x, y, 0};
    e_write(v, 10, p);
    if (lt) ecrit(v, 6, lt);
    if (drapeaux) ecritCourt(v, 70, drapeaux);
    return v;
}

TEST(Codes, CanonicalEnumerationOfEveryType)
{
    Sortie s;
    // The reset must follow this write, so that the new setting decides which applications pass.
    // The name is in lower case here and "CADASTRE" on the record below.
    ASSERT_NE(sets_ini("TAVIK", "ACAD", "L", "APPLIS", "cadastre"), 0);
    e_applis_dxf_raz();
    g_lignes.clear();
    std::string tout;
    // Moves the lines gathered so far under a title and empties g_lignes, so it must come after
    // the walk it names.
    auto section = [&](const char* titre) {
        tout += std::string("# ") + titre + "\n" + g_lignes;
        g_lignes.clear();
    };
    // Every type of the table with a few fields, as the printer's count.
    for (int t = 1; t < nb_ent_types - 1; ++t) {
        if (ent_types[t].role != 1 && ent_types[t].role != 2) continue;
        // The condition groups as (role 1 or ATTRIB) ? 1 : 2, so an ATTRIB gets a kind 1 record
        // whatever its role.
        _UENT* r = e_alloc(ent_types[t].role == 1 || t == T_ATTRIB ? 1 : 2, nullptr);
        r->type = static_cast<int8_t>(t);
        if (r->genre == 1) {
            ecrit(r, 8, "");
            ecritCourt(r, 70, 0);
            ecrit(r, 40, 2.5);
            ecritCourt(r, 62, 0);
        } else {
            const double p[3] = {1, 2, 3};
            e_write(r, 10, p);
        }
        e_parcourt(r, ligne, 1, 0, 1);
        section(ent_types[t].nom);
        e_libere(&r);
    }
    // A POLYLINE's elevation into its unset point 10, none passed as 38;
    // and one without elevation.
    _UENT* p = e_alloc(1, nullptr);
    type(p, "POLYLINE");
    ecrit(p, 38, 12.0);
    ecritCourt(p, 70, 8);
    e_parcourt(p, ligne, 2, 0, 0);
    section("POLYLINE elevation 12, mode 2");
    // Reuses the record in place: p stays valid, but its elevation and type are gone, so the type
    // is set again.
    e_alloc(1, p);
    type(p, "POLYLINE");
    e_parcourt(p, ligne, 0, 0, 0);
    section("POLYLINE without elevation");
    // Runs: split at bit 15, and (negative count) at linetype changes.
    ecrit(p, 6, "CONTINU");
    // The second and third vertices have no linetype and take the polyline's CONTINU. The linetype
    // thus changes after the first vertex and again after the third, while only the third carries
    // bit 15.
    vertex(p, 0, 0, "AXE");
    vertex(p, 1, 0);
    vertex(p, 2, 0, nullptr, 0x8000 | 1);
    vertex(p, 3, 0, "AXE");
    vertex(p, 4, 0, "AXE");
    e_seqend(p, 1);
    e_sparcourt(p, ligne, 1, 100, 0, 0);
    section("runs, positive count: at bit 15 only");
    e_sparcourt(p, ligne, 1, -100, 0, 0);
    section("runs, negative count: at linetype changes too");
    EXPECT_STREQ(p->e.ltype, "CONTINU");
    e_sparcourt(p, ligne, 1, 4, 0, 0);
    section("four records at most");
    // The channel writer: width with its forms, and the applications
    // whose raw data it takes.
    _UENT* v = p->suivant;
    ecrit(v, 40, 0.25);
    ecrit(v, 822, "23");
    ecrit(v, 42, 0.5);
    e_parcourt(v, ligne, 4, 0, 1);
    section("vertex, mode 4");
    e_ecrivain_dxf = ligneDxf;
    e_parcourt(v, ligneDxf, 0, 0, 0);
    section("vertex to a DXF channel");
    _UENT* l = e_alloc(1, nullptr);
    type(l, "LINE");
    for (const char* app : {"WYN", "AUTRE", "CADASTRE"}) {
        ecrit(l, 1001, app);
        ecrit(l, 1000, "brut");
        ecrit(l, 1000, "CLE$v");
    }
    e_parcourt(l, ligneDxf, 0, 0, 0);
    section("applications to a DXF channel");
    // The writer is global: it is cleared so that the next walk counts as one to another target
    // and later tests start without it.
    e_ecrivain_dxf = nullptr;
    e_parcourt(l, ligne, 0, 0, 0);
    section("applications elsewhere");
    // A calculation record: skipped when its tag 2 is not above 0.
    _UENT* c = e_alloc(4, nullptr);
    const double pt[3] = {1, 1, 0};
    e_write(c, 11, pt);
    EXPECT_EQ(e_parcourt(c, ligne, 0, 0, 0), 0);
    e_parcourt(c, ligne, 0, 1, 0);
    section("calculation record with its tags");
    golden("enumeration.txt", tout);
    e_libere(&p);
    e_libere(&l);
    e_libere(&c);
}

TEST(Codes, ElementPrinter)
{
    Sortie s;
    const double reel = 2.5, point[3] = {1, 2, 3}, vide[3] = {_RVIDE, 0, 0};
    const int16_t court = 5, dg = 0x0808;
    const int32_t entier = 70000;
    const int64_t nom[2] = {0x0201, 0x1234};
    const unsigned char bin[6] = {3, 0, 0xAB, 0xCD, 0xEF, 0};
    const float flottant = 1.5f;
    const uint32_t zone[2] = {0xAB, 0xCD};
    const uint8_t formes[2] = {2, 3};
    const struct {
        int code;
        const void* v;
    } kCas[] = {
        {0, "LINE"}, {1, ""}, {10, point}, {11, vide}, {40, &reel}, {40, &_RVIDE}, {50, &reel},
        {70, &court}, {851, &dg}, {90, &entier}, {-1, nom}, {800, nom}, {310, bin}, {5016, nullptr},
        {5017, nullptr}, {5018, nullptr}, {5000, nullptr}, {852, &flottant}, {855, zone},
        {856, zone}, {857, formes}, {-3, nullptr}, {-999, nullptr},
    };
    // The element address is a fixed fake one, so the golden text is the same in each run;
    // liste_dump may print it but must not read through it.
    for (const auto& c : kCas) liste_dump(c.code, reinterpret_cast<const void*>(0x10), c.v);
    golden("liste_dump.txt", g_sortie);
}

TEST(Codes, RecordsIntoListsByMode)
{
    Sortie s;
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    ecrit(r, 8, "Bati");
    const double p[3] = {1, 2, 3};
    e_write(r, 10, p);
    // Takes each type from the code, since the elements hold only a code and a value. The result
    // is returned as a copy, so the next call may clear g_lignes.
    auto image = [](liste_codee* l) {
        g_lignes.clear();
        for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
            if (e->restype == CODE_FIN_LISTE) continue;
            ligne(e->restype, uval_rbval(e->restype, &e->resval), dxf_code_type(e->restype), nullptr);
        }
        return g_lignes;
    };
    // Modes 1 and 2 with codes, an absent one, and -9 for the whole record.
    liste_codee* l = e_vers_liste(nullptr, r, 1, "8,40,-9", 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->capacite, 3000);
    EXPECT_EQ(image(l), "8 5005 Bati\n40 5001 0.000000\n0 5005 LINE\n8 5005 Bati\n10 5002 1.0000,2.0000,3.0000\n");
    liste_free(l);
    l = e_vers_liste(nullptr, r, 2, "8,11", 0);
    // Mode 2 puts 5016 and 5017 around the record. Point 11 was never set, so its x shows the
    // empty real, about -2.3562, whereas mode 1 above gave 0 for the unset real 40.
    EXPECT_EQ(image(l), "5016 5016 \n8 5005 Bati\n11 5002 -2.3562,0.0000,0.0000\n5017 5017 \n");
    liste_free(l);
    // Mode 0: nothing as soon as a listed code is found.
    EXPECT_EQ(e_vers_liste(nullptr, r, 0, "8", 0), nullptr);
    l = e_vers_liste(nullptr, r, 0, "999", 0);
    // Mode 0 answers with what is missing: 999 isn't on the record and comes back without a value.
    EXPECT_EQ(image(l), "999 5005 \n");
    liste_free(l);
    // The whole record, and the chain.
    l = e_vers_liste(nullptr, r, 1, "", 0);
    EXPECT_EQ(image(l), "0 5005 LINE\n8 5005 Bati\n10 5002 1.0000,2.0000,3.0000\n");
    liste_free(l);
    _UENT* m = e_alloc(1, nullptr);
    type(m, "POLYLINE");
    for (int i = 0; i < 3; ++i) {
        _UENT* v = e_ajoute(2, m);
        type(v, "VERTEX");
    }
    l = e_s_vers_liste(nullptr, m, 2, "0", 0, 0);
    // Four records, each giving 5016, its code 0 and 5017: 4 x 3 = 12.
    EXPECT_EQ(liste_compte(l), 12);
    liste_free(l);
    l = e_s_vers_liste(nullptr, m, 1, "0", 2, 0);
    // The limit of 2 counts the main record, so only one of the three vertices follows it.
    EXPECT_EQ(image(l), "0 5005 POLYLINE\n0 5005 VERTEX\n");
    liste_free(l);
    // Mode 3: the BASIC result list.
    std::vector<unsigned char> sortie(200, '#');
    b2c_ctx = b2c_contexte{};
    b2c_ctx.sortie = sortie.data();
    b2c_ctx.cap_sortie = 200;
    EXPECT_EQ(e_vers_liste(nullptr, r, 3, "8,-9", 0), LISTE_BASIC);
    // 8 (32 bytes), then 0, 8 and 10 of the whole record.
    ASSERT_EQ(b2c_liste_resultat.size(), 4u + 36 + 13 + 36 + 28 + 1);
    EXPECT_EQ(b2c_liste_resultat[0], b2c_liste_resultat.size());
    b2c_liste_resultat.clear();
    b2c_ctx = b2c_contexte{};
    e_libere(&r);
    e_libere(&m);
    EXPECT_EQ(e_vers_liste(nullptr, r, 1, "", 0), nullptr);
}

// A BASIC list argument: head, then elements {code, size, data}.
struct ListeBasic {
    // The first two bytes hold the place of the total size, which fin fills in.
    std::vector<unsigned char> o{0, 0, 0xFE, 0xFE};
    // The size written includes the 4 header bytes, so 8 bytes of data give 12. Code and size go
    // high byte first (800 is 03 20), while the data is copied as it lies in memory.
    void element(int code, const void* d, size_t n)
    {
        const uint16_t c = static_cast<uint16_t>(code), t = static_cast<uint16_t>(n + 4);
        o.push_back(static_cast<unsigned char>(c >> 8));
        o.push_back(static_cast<unsigned char>(c));
        o.push_back(static_cast<unsigned char>(t >> 8));
        o.push_back(static_cast<unsigned char>(t));
        const auto* b = static_cast<const unsigned char*>(d);
        o.insert(o.end(), b, b + n);
    }
    // Call it after the last element, as the total includes the head and everything added. It
    // returns a reference, so the object must outlive its use.
    const std::vector<unsigned char>& fin()
    {
        o[0] = static_cast<unsigned char>(o.size() >> 8);
        o[1] = static_cast<unsigned char>(o.size());
        return o;
    }
};

TEST(Codes, RecordsFilledFromTheBasicList)
{
    _UENT* a = e_alloc(1, nullptr);
    _UENT* b = e_alloc(1, nullptr);
    ent_handle ha, hb;
    eh_pose(ha, a);
    eh_pose(hb, b);
    unsigned char ka[8], kb[8];
    b2c_nom_cle(ha, ka);
    b2c_nom_cle(hb, kb);
    ListeBasic l;
    l.element(800, ka, 8);
    l.element(0, "LINE     ", 9);
    l.element(8, "Bati ", 5);
    // Only gives element a valid address: with a size of 0 no byte is read from it.
    const unsigned char rtlb[1] = {0};
    l.element(5016, rtlb, 0);
    l.element(800, kb, 8);
    l.element(8, "Voirie ", 7);
    const double x = 4.5;
    l.element(40, &x, 8);
    // Then a key of a record that is gone.
    _UENT* c = e_alloc(1, nullptr);
    ent_handle hc;
    eh_pose(hc, c);
    unsigned char kc[8];
    b2c_nom_cle(hc, kc);
    // Released after its key was taken, so the key is well formed but leads to no record.
    e_libere(&c);
    l.element(800, kc, 8);
    l.element(8, "Jamais ", 7);
    const std::vector<unsigned char>& octets = l.fin();
    b2c_ctx = b2c_contexte{};
    b2c_ctx.entree = octets.data();
    b2c_ctx.lg_entree = static_cast<uint32_t>(octets.size());
    b2c_ctx.ordre_basic = 1;
    EXPECT_EQ(e_depuis_liste(nullptr, 1), 0);
    // The stale key gives -4, but what came before it stays applied. "Jamais" must reach no
    // record: had b remained the target, its "Voirie" would be overwritten.
    EXPECT_EQ(e_depuis_liste(nullptr, 3), -4);
    EXPECT_EQ(a->type, T_LINE);
    EXPECT_STREQ(a->e.calque, "Bati");
    EXPECT_STREQ(b->e.calque, "Voirie");
    EXPECT_EQ(b->e.reels[2], 4.5);
    b2c_liste_argument.clear();
    // The context still points into the local list l, so it is reset before that goes out of
    // scope.
    b2c_ctx = b2c_contexte{};
    e_libere(&a);
    e_libere(&b);
}

TEST(Codes, OtherClassNamedByItsDrawingObject)
{
    cad::Database db(true);
    auto* c = new cad::Circle;
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_TRUE(ms);
        ASSERT_EQ(ms->appendEntity(id, c), cad::eOk);
        // Once appended, the circle belongs to the database: it is closed, not deleted. The
        // enclosing block also closes the model space before the record is read.
        c->close();
    }
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, id), cad::eOk);
    _UENT* r = e_alloc(1, nullptr);
    r->type = T_AUTRE;
    std::memcpy(r->source, nom, sizeof nom);
    // The type T_AUTRE doesn't say what the object is, so code 0 has to come from the drawing
    // object named in source.
    EXPECT_STREQ(static_cast<const char*>(e_read(r, 0)), "CIRCLE");
    e_libere(&r);
}

}  // namespace
