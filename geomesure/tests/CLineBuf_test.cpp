// Table records: values by code, the fixed fields, the text form and its
// element boundaries, the ASCII export formats.
#include "geomesure/tables/CLineBuf.h"

#include "fundal/geometry/angles.h"

#include <string>

#include <gtest/gtest.h>

#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

std::string valeur(CLineBuf& r, const char* code)
{
    CString v;
    r.GetValue(__Code(code), v);
    return v;
}

std::string ligne(CLineBuf& r, char sep)
{
    CString s;
    r.ToString(s, sep);
    return s;
}

TEST(CLineBuf, ValuesKeepTheirPlace)
{
    CLineBuf r;
    EXPECT_EQ(r.AddValue(CODE("05"), ""), nullptr);
    EXPECT_EQ(r.AddValue(CODE("05"), nullptr), nullptr);
    EXPECT_STREQ(r.AddValue(CODE("05"), "P1"), "05=P1");
    r.AddValue(CODE("07"), "100.0000");
    r.AddValue(__Code("APP"), "1234");
    EXPECT_EQ(ligne(r, ';'), "05=P1;07=100.0000;APP=1234");
    r.SetValue(CODE("05"), "un nom bien plus long");
    r.SetValue(CODE("05"), "P");
    EXPECT_EQ(ligne(r, ';'), "05=P;07=100.0000;APP=1234");
    EXPECT_EQ(r.SetValue(CODE("07"), ""), nullptr);  // removes it, the others keep their order
    EXPECT_EQ(ligne(r, ';'), "05=P;APP=1234");
    r.SetValue(CODE("09"), "12.5");
    EXPECT_EQ(ligne(r, ';'), "05=P;APP=1234;09=12.5");
    CString v;
    EXPECT_EQ(r.GetValue(CODE("08"), v), 0);
    EXPECT_EQ(v, "");
    double d = 42;
    EXPECT_EQ(r.GetReal(CODE("08"), d), 0);
    EXPECT_EQ(d, 42);  // untouched
    EXPECT_EQ(r.GetReal(CODE("09"), d), 1);
    EXPECT_EQ(d, 12.5);
    r.SetValue(CODE("09"), "nan");
    EXPECT_EQ(r.GetReal(CODE("09"), d), 0);  // never a NaN
}

TEST(CLineBuf, FixedFields)
{
    CLinesBuf t;
    CLineBuf* r = t.NewLineBuf(0);
    t.Add(r, 1);
    t.m_Flags = 0;
    EXPECT_STREQ(r->SetValue(CODE("TY"), "vé"), "VE");  // upper-cased, accent removed
    EXPECT_EQ(t.m_Flags, 3u);  // every store marks the table
    EXPECT_EQ(valeur(*r, "OK"), "1");
    r->SetValue(CODE("OK"), "0");
    EXPECT_EQ(valeur(*r, "OK"), "0");
    r->SetValue(CODE("OK"), "");
    EXPECT_EQ(valeur(*r, "OK"), "0");
    r->SetValue(CODE("OK"), "oui");
    EXPECT_EQ(valeur(*r, "OK"), "1");
    r->SetValue(CODE("ID"), "17");
    EXPECT_EQ(r->m_Index, 17);
    EXPECT_EQ(valeur(*r, "ID"), "17");
    r->AddValue(CODE("05"), "P1");
    EXPECT_EQ(valeur(*r, "LI"), "TY=VE 05=P1");  // the table's separator, blank
    r->m_Flags |= 16;
    CString v;
    EXPECT_EQ(r->GetValue(CODE("05"), v), 3);
    r->m_Flags |= 1;
    EXPECT_EQ(r->GetValue(CODE("05"), v), 1);
    EXPECT_EQ(r->SetValue(CODE("LI"), "TY=S 02=ST1"), nullptr);
    EXPECT_EQ(valeur(*r, "02"), "ST1");
    EXPECT_EQ(valeur(*r, "05"), "");
}

TEST(CLineBuf, TextFormRoundTrips)
{
    const struct {
        const char* texte;
        char sep;
        int valeurs;
        const char* relu;  // null: the same text
    } kCas[] = {
        {"TY=V;05=P1;07=100.5", ';', 3, nullptr},
        {"*TY=V;05=P1;07=100.5", ';', 3, nullptr},
        {"TY=V 05=Borne Nord 07=12", ' ', 3, nullptr},  // blanks inside a value
        {"TY=V 05=A 07=12", ' ', 3, nullptr},
        {"TY=V;05=a;b;07=c", ';', 3, nullptr},          // ";b;": one character is no element
        {"TY=V;05=a;;;07=c", ';', 3, "TY=V;05=a;07=c"},  // a run counts as its last
        {"TY=V;60=x;y=z", ';', 2, "TY=V;60=x"},           // a boundary, but "=" second: dropped
        {"TY=V;60=liste;longue;de texte", ';', 2, "TY=V;60=liste"},  // no "=" follows: boundaries
        {"TY=V;PRIS=GPR1;APP=12", ';', 3, nullptr},
        {"  TY=S;02=ST 1 ;03= 1.55", ';', 3, "TY=S;02=ST 1;03=1.55"},
        {"'TY=V;05=P1;07=100.5", ';', 1, nullptr},       // commented out: kept verbatim
        {"   ' une note", ';', 1, "' une note"},
        {"TY=V;X=1;05=P1", ';', 2, "TY=V;05=P1"},        // "=" second: dropped
        {"TY=V;0 5=P;06=1", ';', 3, "TY=V;05=P;06=1"},   // a blank inside a code
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.texte);
        CLineBuf r;
        EXPECT_EQ(r.FromString(c.texte, c.sep, 0), c.valeurs);
        EXPECT_EQ(ligne(r, c.sep), c.relu ? c.relu : c.texte);
    }
}

TEST(CLineBuf, BoundariesOfTheBlankSeparator)
{
    CLineBuf r;
    r.FromString("05=P 1 06=1.6 07=Rue de la Paix 60=x", ' ', 0);
    EXPECT_EQ(valeur(r, "05"), "P 1");
    EXPECT_EQ(valeur(r, "06"), "1.6");
    EXPECT_EQ(valeur(r, "07"), "Rue de la Paix");
    // Accented letters are not "above the blank": no new code starts there.
    r.FromString("05=A é1=2", ' ', 0);
    EXPECT_EQ(valeur(r, "05"), "A é1=2");
}

TEST(CLineBuf, DevalidatedAndEmptyLines)
{
    CLineBuf r;
    EXPECT_EQ(r.FromString("*TY=V;05=P1", ';', 0), 2);
    EXPECT_EQ(valeur(r, "OK"), "0");
    EXPECT_EQ(r.FromString("*", ';', 0), 0);
    EXPECT_EQ(r.FromString("TY=S;02=A", ';', 0), 2);
    EXPECT_EQ(valeur(r, "OK"), "1");  // mode 0 clears the flags
    CLineBuf vide;
    CString s = "avant";
    EXPECT_EQ(vide.ToString(s, ';'), 0);
    EXPECT_EQ(s, "avant");
}

TEST(CLineBuf, MergeModes)
{
    CLineBuf r;
    r.FromString("TY=V;05=P1;07=1", ';', 0);
    EXPECT_EQ(r.FromString("07=2;08=3", ';', 1), 2);
    EXPECT_EQ(ligne(r, ';'), "TY=V;05=P1;07=2;08=3");
    // Merging a commented-out line keeps it commented out.
    EXPECT_EQ(r.FromString("'09=4", ';', 1), 1);
    EXPECT_EQ(ligne(r, ';'), "'TY=V;05=P1;07=2;08=3;09=4");
    CLineBuf autre;
    autre.FromString("05=P2;10=100", ';', 0);
    CLineBuf cible;
    cible.FromString("TY=V;05=P1;07=1", ';', 0);
    EXPECT_EQ(cible.UpdateFrom(&autre), 1);
    EXPECT_EQ(ligne(cible, ';'), "TY=V;05=P2;07=1;10=100");
}

TEST(CLineBuf, AsciiFormats)
{
    CLineBuf r;
    r.FromString("05=ABC;07=123.45678;08=x;09=1234567890", ';', 0);
    const struct {
        const char* format;
        const char* ligne;
    } kCas[] = {
        {"%05(-8)", "     ABC"},
        {"%05(8)|", "ABC     |"},
        {"%07(10.3)|", "123.457   |"},
        {"%07(-10.1)", "     123.5"},
        {"%09(4)", "1234"},          // cut to the width
        {"%09(-4)", "1234"},         // right-aligned too: cut, never dropped
        {"%09(-10)", "1234567890"},
        {"%05;%07", "ABC;123.45678"},
        {"P=%05(3) %08(2.2)", "ABC 0."},   // after the key; a text reads as 0
        {"%06(5)*", "     *"},             // absent: blanks
        {"%05(4", "ABC 4"},                // no ")": goes on after "("
        {"", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.format);
        CString out = "reste";
        const int n = r.FormatASCII(out, c.format);
        if (!*c.format) {
            EXPECT_EQ(n, 0);
            continue;
        }
        EXPECT_EQ(out, c.ligne);
        EXPECT_EQ(n, static_cast<int>(out.size()));
    }
}

TEST(CLineBuf, ProblemSegments)
{
    CLineBuf r;
    r.AddPbSeg(1.5, _RVIDE);
    r.AddPbSeg(2.0, 4.0);
    EXPECT_EQ(r.m_NbPbSeg, 2);
    EXPECT_EQ(r.m_SomPbSeg1, 3.5);
    EXPECT_EQ(r.m_SomPbSeg2, 4.0);
}

}  // namespace
