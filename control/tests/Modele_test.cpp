// The template engine: parsing (indentation, modules, HEAD, malformed
// modules and their recovery, the answer line), the field rules against a
// Python model written from their description (tests/data/champs.py) over
// the documented cases and generated ones, and the page break, style, commune
// and HEAD rules.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "control/modele/CModele.h"
#include "control/objets/CHtml.h"
#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/files.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"

namespace {

using json = nlohmann::json;

// It adds nothing to DossierDeTest: the tests below take win, ecrit and lit from there, and the
// separate name gives them a suite of their own.
class Modele : public DossierDeTest {};

// A missing module is recorded as a failure, yet the null pointer is still returned, because
// ASSERT_ cannot be used in a function that returns a value. A test that goes on to read the
// module stops on null with its own ASSERT_TRUE.
CSubModule* module(CModele& m, const char* nom)
{
    CSubModule* s = m.GetModule(nom);
    EXPECT_NE(s, nullptr) << nom;
    return s;
}

// Callers compare the whole list, so a box too many or in another order fails just as a missing
// one does.
std::vector<std::string> boites(const ui::Driver& d)
{
    std::vector<std::string> r;
    for (const auto& b : d.boxes()) r.push_back(b.text);
    return r;
}

// The end of the message, starting with the quote that closes the module's name; a test puts "Le
// module :'" and the name in front.
const std::string kMalDelimite =
    "' est mal délimité.\nTout Module se présente de la Forme:\n<!--$SUB MONMODULE\n  Code du module...\n-->\n"
    "  Format du Module\n<!--/$SUB-->";

// Bytes as JSON text (\u00XX for what is not printable ASCII), and back.
std::string enJson(const std::string& s)
{
    std::string r = "\"";
    // The unsigned type is needed: as a negative char, E9 would count as below 0x20 and print as
    // ffffffe9, which does not fit the eight characters of u.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            r += u;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

// The reverse of enJson, for the texts that Python sends back. It holds only for code points up to
// FF, which take one or two bytes in UTF-8; a longer sequence would be misread.
std::string deJson(const json& j)
{
    const std::string utf8 = j.get<std::string>();
    std::string r;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {  // two-byte UTF-8 of a code point below 0x100
            // For é the bytes are C3 A9: C3 & 1F is 3, moved up six bits it gives C0, and A9 & 3F
            // adds 29, so the result is E9. The second byte is then skipped.
            r += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        }
    }
    return r;
}

// One call on the template. Which fields count depends on op: texte for using, usingdiv and style,
// a and b for write, a alone for pagebreak, none for usingend.
struct Etape {
    std::string op;
    std::string texte;
    // Only using reads this: it tells a null pointer from an empty text, and when it is set texte
    // is ignored.
    bool nul = false;
    int a = 0, b = 0;
};

// The steps run in order on a single module with this format, so each one starts from the buffer
// and position the former left.
struct Cas {
    std::string format;
    std::vector<Etape> etapes;
};

// Gives the pair [op, argument] that champs.py reads; usingend carries null. Texts go through
// enJson and json::parse so that they are held as UTF-8: a raw E9 byte would make the later dump()
// throw. A new op needs a branch here, one in parEngine and one in the Python model.
json etapeJson(const Etape& e)
{
    if (e.op == "using") return json::array({e.op, e.nul ? json(nullptr) : json::parse(enJson(e.texte))});
    if (e.op == "usingdiv" || e.op == "style") return json::array({e.op, json::parse(enJson(e.texte))});
    if (e.op == "write") return json::array({e.op, json::array({e.a, e.b})});
    if (e.op == "pagebreak") return json::array({e.op, e.a});
    return json::array({e.op, nullptr});
}

// The engine's side of a case: buffer, results and what was written.
json parEngine(const Cas& c, const std::string& sortie)
{
    // A new template for each case, so that no page count, buffer or current module passes from
    // one case to the next.
    CModele m;
    CSubModule* s = m.AddModule("M");
    // The format is set directly, not through Parse, so the field rules get it exactly as the case
    // spells it, line feeds included.
    s->m_Format = c.format;
    m.Module("M");
    // The cases write to the same path one after the other. Without the deletion, a failed opening
    // would let the text of the former case be read back as this one's.
    sys::deleteFile(sortie);
    m.OpenW(sortie.c_str(), "wb");
    json r = json::array();
    // Each known op pushes one result, so the array has the length of the steps and can be
    // compared position by position with Python's.
    for (const Etape& e : c.etapes) {
        if (e.op == "using") r.push_back(m.Using(e.nul ? nullptr : e.texte.c_str(), 0));
        else if (e.op == "usingdiv") r.push_back(m.UsingDiv(e.texte.c_str()));
        else if (e.op == "usingend") r.push_back(m.UsingEnd());
        else if (e.op == "write") r.push_back(m.WriteBuffer(e.a, e.b));
        else if (e.op == "pagebreak") r.push_back(m.PageBreak(e.a));
        else if (e.op == "style") r.push_back(m.AddStyle(e.texte.c_str()));
    }
    // Closed before the reading, so that what was written has reached the file.
    m.CloseW();
    std::string ecrit;
    sys::readFile(sortie, ecrit);
    // The texts are kept here as raw ANSI bytes, not UTF-8. They can be compared or taken out with
    // get, but dump() on this object would throw at an é.
    return {{"buffer", s->m_Texte4}, {"results", r}, {"written", ecrit}};
}

// Generated cases: formats of fields, colours, divisions and tags; texts
// of words, commas, line feeds, tags and numbers.
std::vector<Cas> casGeneres()
{
    // The seed is fixed and the numbers are reduced with %, because the standard defines the
    // output of mt19937 but not that of its distributions. A case number thus means the same case
    // on every run. One more draw anywhere below changes all that follows it.
    std::mt19937 alea(90);
    // Pieces are joined without regard to balance: tags may stay open, and neighbouring fields
    // merge, as "###" and "##.##" give "#####.##". The colours are there because their # must be
    // told from a field's.
    const std::vector<std::string> morceaux = {
        "<td>", "</td>", "###", "##.##", "#.###", "####+", "###-", "#####_###", "##_##", "######", "#+",
        "<div class=l>", "</div>", "<DIV>", "</DIV>", " style=\"color:#FF0000\"", " bgcolor=\"#abc\"",
        "<font color=#00f>", "color:#fff;", "x", " : ", "<br>", "\n", "é", "<b>", "</b>"};
    const std::vector<std::string> mots = {"ab", "cd", "ef", "rue", "de la", "Gare", ",", ";", ":", "+", " ",
                                           "\n", "12.5", "3", "-7.25", "1234567", "<b>gras</b>", "été",
                                           "a,b", "x;y", "0.125", "   ", "<i>", "</i>"};
    std::vector<Cas> cas;
    for (int n = 0; n < 400; ++n) {
        Cas c;
        const int pieces = 2 + static_cast<int>(alea() % 8);
        for (int k = 0; k < pieces; ++k) c.format += morceaux[alea() % morceaux.size()];
        const int etapes = 1 + static_cast<int>(alea() % 5);
        for (int k = 0; k < etapes; ++k) {
            Etape e;
            // Out of ten draws five give using, two usingdiv, and one each write, style and
            // pagebreak.
            const unsigned choix = alea() % 10;
            if (choix < 5) {
                e.op = "using";
                // The words are drawn even for a null step; they are then ignored, by etapeJson as
                // by parEngine.
                if (alea() % 12 == 0) e.nul = true;
                const int nm = static_cast<int>(alea() % 5);
                // Zero to four words, so the empty text comes up as well.
                for (int w = 0; w < nm; ++w) e.texte += mots[alea() % mots.size()];
            } else if (choix < 7) {
                e.op = "usingdiv";
                const int nm = static_cast<int>(alea() % 3);
                for (int w = 0; w < nm; ++w) e.texte += mots[alea() % mots.size()];
            } else if (choix == 7) {
                e.op = "write";
                // From -1 to 2. The cast comes before the subtraction, as an unsigned 0 minus 1
                // would wrap round to a huge number.
                e.a = static_cast<int>(alea() % 4) - 1;
                e.b = static_cast<int>(alea() % 3);
            } else if (choix == 8) {
                e.op = "style";
                // One style with its final semicolon and one without, as both may be added to a
                // style attribute that already exists.
                e.texte = alea() % 2 ? "color:red" : "width:10px;";
            } else {
                e.op = "pagebreak";
                e.a = static_cast<int>(alea() % 3) - 1;
            }
            c.etapes.push_back(e);
        }
        // Every generated case ends with the same two steps, so the rest of the format and the
        // written file are compared whatever was drawn before.
        c.etapes.push_back({"usingend", "", false, 0, 0});
        c.etapes.push_back({"write", "", false, 0, 0});
        cas.push_back(std::move(c));
    }
    return cas;
}

// A null t becomes a step marked nul, not an empty text, so U(nullptr) and U("") stay two
// different cases.
Etape U(const char* t) { return t ? Etape{"using", t, false, 0, 0} : Etape{"using", "", true, 0, 0}; }
Etape UE() { return {"usingend", "", false, 0, 0}; }
Etape UD(const char* t) { return {"usingdiv", t, false, 0, 0}; }
// option goes into a and lignes into b, the order in which parEngine hands them to WriteBuffer.
Etape W(int option, int lignes) { return {"write", "", false, option, lignes}; }
Etape PB(int t) { return {"pagebreak", "", false, t, 0}; }
Etape ST(const char* s) { return {"style", s, false, 0, 0}; }

}  // namespace

// The same template is parsed in two layouts, the second with tabs, blanks, CR LF and empty lines.
// Modules and head must come out identical, so the layout of a template file has no effect on the
// page.
TEST_F(Modele, IndentationAndEmptyLinesGo)
{
    const std::string plat =
        "<html><head><title>T</title></head>\n<body>\n<!--$SUB LIGNE x=1; -->\n<tr><td>###</td></tr>\n"
        "<!--/$SUB-->\n<!--$SUB PIED -->\n<p>fin ###</p>\n<!--/$SUB-->\n";
    const std::string indente =
        "  <html><head><title>T</title></head>\r\n\r\n\t<body>\r\n    <!--$SUB LIGNE x=1; -->\r\n\r\n"
        "\t\t<tr><td>###</td></tr>\r\n  <!--/$SUB-->\r\n\r\n   \r\n<!--$SUB PIED -->\n  \t<p>fin ###</p>\n"
        "\t<!--/$SUB-->\n";
    CModele a, b;
    // NSub is 2 for LIGNE and PIED: the HEAD module, made from what precedes them, is not counted.
    EXPECT_EQ(a.Parse(plat, "C:\\M\\a.htm"), "Open Modele Ok;Esclave=0;NSub=2;Path=C:\\M\\a.htm;");
    b.Parse(indente, "C:\\M\\b.htm");
    for (const char* nom : {"LIGNE", "PIED", "HEAD"}) {
        CSubModule* x = module(a, nom);
        CSubModule* y = module(b, nom);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->m_Code, y->m_Code) << nom;
        EXPECT_EQ(x->m_Format, y->m_Format) << nom;
    }
    // The LIGNE module: its code with the trailing blank, its format the
    // table row and its line feed.
    EXPECT_EQ(module(a, "LIGNE")->m_Code, "x=1; ");
    // The line feed after the opening "-->" is dropped while the one that ends the row is kept.
    EXPECT_EQ(module(a, "LIGNE")->m_Format, "<tr><td>###</td></tr>\n");
    EXPECT_EQ(module(a, "PIED")->m_Code, "");
    // The std::string on one side makes this a comparison of texts; two char pointers would be
    // compared by address.
    EXPECT_EQ(a.Variable("$MODELE")->lpctstr(), std::string("C:\\M\\a.htm"));
}

TEST_F(Modele, HeadLosesItsBaseAndStaysWhenTheNextIsShort)
{
    CModele m;
    // The base tag must go without a trace, and a CR LF is added after the body tag, so the
    // expected head ends with "\r\n" although the template has a bare line feed there.
    const std::string tete = "<html><head><base href=\"http://ailleurs/\"><title>Rapport</title></head><BODY bgcolor=white>";
    m.Parse(tete + "\n<!--$SUB A -->a<!--/$SUB-->", "C:\\M\\t.htm");
    CSubModule* head = module(m, "HEAD");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->m_Format, "<html><head><title>Rapport</title></head><BODY bgcolor=white>\r\n");
    EXPECT_EQ(head->m_Texte4, head->m_Format);  // its buffer writes the head
    // A later template whose head is under 101 characters keeps it ...
    m.Parse("<html><body>\n<!--$SUB B -->b<!--/$SUB-->", "C:\\M\\u.htm");
    EXPECT_EQ(module(m, "HEAD")->m_Format, head->m_Format);
    // ... one of 101 characters or more replaces it.
    const std::string longue = "<html><head><title>" + std::string(90, 'x') + "</title></head><body>";
    m.Parse(longue + "\n<!--$SUB C -->c<!--/$SUB-->", "C:\\M\\v.htm");
    EXPECT_EQ(module(m, "HEAD")->m_Format, longue.substr(0, longue.size() - 1) + ">\r\n");
    // A further Parse adds its modules to those already there: A and B are still found after C was
    // read.
    EXPECT_TRUE(m.GetModule("A") && m.GetModule("B") && m.GetModule("C"));
}

TEST_F(Modele, MalformedModulesTheirMessagesAndRecovery)
{
    // Each row gives a text, the boxes it must raise, the modules it must leave and their number.
    // nsub is the size of modules in every row, even when parsing stopped early.
    const struct {
        const char* nom;
        std::string texte;
        std::vector<std::string> boites;
        std::vector<std::string> modules;  // name=format of those made
        int nsub;
    } cas[] = {
        {"no body", "<!--$SUB A -->a<!--/$SUB-->",
         {"Votre Modèle n'a pas d'élément <body>"}, {"A=a"}, 1},
        // Its "-->" is the closing marker's own: cut there, parsing goes on.
        {"no -->", "<body><!--$SUB A a<!--/$SUB--><!--$SUB B -->b<!--/$SUB-->",
         {"Le module :'A" + kMalDelimite}, {"A=", "B=b"}, 2},
        {"no closing marker", "<body><!--$SUB A -->a<!--$SUB B -->b",
         {"Le module :'A" + kMalDelimite}, {}, 0},
        {"--> after the closing marker", "<body><!--$SUB A a<!--/$SUB-->x--><!--$SUB B -->b<!--/$SUB-->",
         {"Le module :'A" + kMalDelimite}, {"A=", "B=b"}, 2},
        {"next module first", "<body><!--$SUB A -->a<!--$SUB B -->b<!--/$SUB--><!--$SUB C -->c<!--/$SUB-->",
         {"Le module :'A" + kMalDelimite}, {"A=a<!--$SUB B -->b", "C=c"}, 2},
        {"no name", "<body><!--$SUB -x -->a<!--/$SUB--><!--$SUB D -->d<!--/$SUB-->",
         {"Probleme de Création de Module "}, {"D=d"}, 1},
        {"skipped comment opening", "<body><!--$SUB E x--> <!-- <p>###</p><!--/$SUB-->", {}, {"E=<p>###</p>"}, 1},
    };
    // In "next module first" the first closing marker found is B's. It ends A, whose format
    // becomes "a<!--$SUB B -->b", so B is never made and parsing goes on at C. With no closing
    // marker at all, nothing can be cut and no module is made.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new driver for each row, so the list of boxes starts empty and holds this row's
        // messages only.
        ui::Driver d;
        CModele m;
        const std::string r = m.Parse(c.texte, "C:\\M\\x.htm");
        EXPECT_EQ(boites(d), c.boites);
        // A malformed module does not make Parse fail: the answer still says Ok, and only NSub and
        // the boxes show what happened.
        EXPECT_EQ(r, "Open Modele Ok;Esclave=0;NSub=" + std::to_string(c.nsub) + ";Path=C:\\M\\x.htm;");
        std::vector<std::string> faits;
        for (int i = 0; i < m.m_Variables.GetSize(); ++i) {
            const CVariable* v = m.m_Variables.GetAt(i);
            // The table also holds variables that are not modules, such as $MODELE. The type is
            // tested before pointeur is read as a CSubModule.
            if (v->m_Type != CVariable::Module || std::string(v->m_Name) == "HEAD") continue;
            faits.push_back(std::string(v->m_Name) + "=" + static_cast<CSubModule*>(v->m_Value.pointeur)->m_Format);
        }
        EXPECT_EQ(faits, c.modules);
    }
}

TEST_F(Modele, OpenModeleFindsTheTemplateInItsFolders)
{
    ecrit("C:\\MODELES\\Facture.htm", "<html><body>\n<!--$SUB L -->###<!--/$SUB-->\n");
    // Two folders separated by a semicolon: the template is only in the second, so the search must
    // go on past the first.
    ASSERT_NE(sets_ini("TAVIK", "GENERAL", "L", "DIRMODELE", "C:\\AUTRE\\;C:\\MODELES\\"), 0);
    CModele m;
    EXPECT_EQ(m.FindModele("file:///Facture"), "C:\\MODELES\\Facture.htm");
    EXPECT_EQ(m.OpenModele("Facture"), "Open Modele Ok;Esclave=0;NSub=1;Path=C:\\MODELES\\Facture.htm;");
    EXPECT_EQ(m.OpenModele("Absent"), "");
    // Each name is followed by "|", the last one too. An empty pattern lists them all, and "Fac*"
    // matches without giving the extension.
    EXPECT_EQ(m.GetModeles(""), "Facture.htm|");
    EXPECT_EQ(m.GetModeles("Fac*"), "Facture.htm|");
    EXPECT_EQ(m.GetModeles("Rien*"), "");
}

TEST_F(Modele, FieldsAgainstThePythonModel)
{
    ui::Driver d;  // the boxes of the fields that are missing
    // The checks at the end of this test use the positions 0, 1, 2, 3 and 12, so a new case
    // belongs at the end of this list. There are 18 cases here; in a failure, number 18 or above
    // is generated case i - 18.
    std::vector<Cas> cas = {
        {"<td>###.##</td>", {U("12.5"), U(nullptr)}},
        {"#####_###", {U("12345678")}},
        {"####+", {U("ab cd ef")}},
        {"<p>##########</p>", {U("premier\nsecond")}},
        {"<p><b>###</b></p>", {U("<i>ab</i>cd")}},
        {"<DIV class=a>Nom: ### fin</DIV>", {UD("Jean\nPaul")}},
        {"avant<div>rien ###</div>après", {UD("")}},
        {"<td>###</td>", {U("a<br>b"), W(-1, 0)}},
        {"x<br>y<br>z</div>w", {UE(), W(1, 2), W(0, 0)}},
        {"<td style=\"color:red\">###</td>", {U("1"), ST("width:5px")}},
        {"<td>###</td>", {U("2"), ST("width:5px")}},
        {"<td style=\"a:b;\">", {UE(), ST("c:d")}},
        {"###", {PB(1), PB(1), PB(-1), PB(0)}},
        {"<a href=\"#top\" style=\"color:#F00\">###</a>", {U("lien")}},
        {"#", {U("abc")}},
        {"###-", {U("une ligne longue")}},
        {"####+", {U("mot,autre:fin")}},
        {"##.#####", {U("3.14159265\n2")}},
    };
    const std::vector<Cas> generes = casGeneres();
    cas.insert(cas.end(), generes.begin(), generes.end());
    json entree = json::array();
    for (const Cas& c : cas) {
        json etapes = json::array();
        for (const Etape& e : c.etapes) etapes.push_back(etapeJson(e));
        entree.push_back({{"format", json::parse(enJson(c.format))}, {"steps", etapes}});
    }
    const std::string fichier = tavik::test::rootPath() + "/cas.json";
    // All cases go to Python in one file and one run, and the answers come back as an array in the
    // same order.
    tavik::test::writeHostFile(fichier, entree.dump());
    int rc = -1;
    const std::string sortie =
        tavik::test::runProgram({"/usr/bin/python3", TAVIK_SOURCE_DIR "/control/tests/data/champs.py", fichier}, &rc);
    ASSERT_EQ(rc, 0) << sortie;
    const json attendu = json::parse(sortie);
    // This must stop the test: indexing a const json array past its end is undefined.
    ASSERT_EQ(attendu.size(), cas.size());
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << " format " << cas[i].format);
        const json moteur = parEngine(cas[i], win + "\\sortie.htm");
        EXPECT_EQ(moteur["buffer"].get<std::string>(), deJson(attendu[i]["buffer"]));
        // The return values are compared too, not just the texts, so an engine that fills the
        // buffer rightly but reports another number fails.
        EXPECT_EQ(moteur["results"], attendu[i]["results"]);
        EXPECT_EQ(moteur["written"].get<std::string>(), deJson(attendu[i]["written"]));
    }
    // The documented cases, spelled out.
    const json a = parEngine(cas[0], win + "\\s.htm");
    // Two # after the point give two decimals, 12.5 becoming 12.50. The "</td>" is absent because
    // the text after a field is copied only by a later step, and the null Using found no second
    // field.
    EXPECT_EQ(a["buffer"], "<td>12.50");
    // The eight digits fill the eight #, and the "_" between them comes out as a blank.
    EXPECT_EQ(parEngine(cas[1], win + "\\s.htm")["buffer"], "12345 678");
    const json c = parEngine(cas[2], win + "\\s.htm");
    // "ab cd" is as wide as the five characters of "####+", so the break falls on the blank after
    // it, which "<br>" replaces. The result 2 agrees with the two lines.
    EXPECT_EQ(c["buffer"], "ab cd<br>ef");
    EXPECT_EQ(c["results"][0], 2);
    EXPECT_EQ(parEngine(cas[3], win + "\\s.htm")["buffer"], "<p>premier<br>second");
    // The page number goes up by one at each call, for the arguments 1, 1, -1 and 0 alike.
    EXPECT_EQ(parEngine(cas[12], win + "\\s.htm")["results"], json::array({1, 2, 3, 4}));
}

TEST_F(Modele, WithoutAFieldUsingSaysSo)
{
    ui::Driver d;
    CModele m;
    m.AddModule("M")->m_Format = "<td>rien</td>";
    m.Module("M");
    EXPECT_EQ(m.Using("x", 0), 0);
    // The box names both the text that found no place and the format, and the buffer stays empty:
    // a refused Using copies no part of the format.
    EXPECT_EQ(boites(d), std::vector<std::string>{"Using(x) : Pas assez de Champ '###' dans <td>rien</td>"});
    EXPECT_EQ(m.GetModule("M")->m_Texte4, "");
    // Without a current module nothing happens.
    CModele vide;
    EXPECT_EQ(vide.Using("x", 0), 0);
    EXPECT_EQ(vide.WriteBuffer(-1, 0), 0);
    EXPECT_EQ(vide.AddStyle("a:b"), 0);
}

TEST_F(Modele, CommuneDeAndHeadAfterAWrite)
{
    // The vowel test ignores case and counts y as a vowel; an empty name gets the short form as
    // well.
    EXPECT_EQ(CModele::CommuneDe("AVAL"), "D'AVAL");
    EXPECT_EQ(CModele::CommuneDe("MONT"), "DE MONT");
    EXPECT_EQ(CModele::CommuneDe("yvoire"), "D'yvoire");
    EXPECT_EQ(CModele::CommuneDe(""), "D'");
    CModele m;
    m.Parse("<html><body>\n<!--$SUB L -->###<!--/$SUB-->", "C:\\M\\h.htm");
    ASSERT_TRUE(m.OpenW((win + "\\h.out").c_str(), nullptr));
    EXPECT_EQ(m.Module("HEAD"), 1);
    // WriteBuffer returns the number of bytes written, here 12 for the two tags and 2 for the CR
    // LF.
    EXPECT_EQ(m.WriteBuffer(-1, 0), static_cast<int>(std::string("<html><body>\r\n").size()));
    // Once written, the head cannot be chosen again and answers -3, just like a module that does
    // not exist. A page thus gets a single head, while L can still be chosen.
    EXPECT_EQ(m.Module("HEAD"), -3);
    EXPECT_EQ(m.Module("L"), 1);
    EXPECT_EQ(m.Module("ABSENT"), -3);
    m.CloseW();
    EXPECT_EQ(lit(win + "\\h.out"), "<html><body>\r\n");
}

TEST_F(Modele, SecondariesWriteIntoTheMastersFileAndCountPages)
{
    CModele maitre;
    ASSERT_TRUE(maitre.OpenW((win + "\\sec\\m.htm").c_str(), "wb"));  // the folder is made
    // With true the secondary is made if number 3 does not exist; with false, as in the last line
    // of this test, it is only looked up.
    CModele* e = maitre.Esclave(3, true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetNoEsclave(), 3);
    EXPECT_EQ(maitre.GetNoEsclave(), 0);
    EXPECT_TRUE(e->OpenW("ignored", nullptr));  // the master's file is open
    // The ten # leave room for the seven letters of "esclave", so the text stays on one line and
    // the file content is easy to predict.
    e->AddModule("S")->m_Format = "<p>##########</p>";
    e->Module("S");
    e->Using("esclave", 0);
    e->UsingEnd();
    e->WriteBuffer(-1, 0);
    EXPECT_EQ(e->PageBreak(1), 1);
    // The page break was asked of the secondary, but the count is kept by the master.
    EXPECT_EQ(maitre.m_nPage, 1u);
    EXPECT_EQ(e->Write("!", 0), 1);
    e->CloseW();  // a secondary closes nothing
    EXPECT_EQ(maitre.Write("?", 0), 1);
    maitre.CloseW();
    // The order is that of the calls, whichever template made them: the secondary's buffer, its
    // "!", then the master's "?", which shows the file was still open after the secondary's
    // CloseW.
    EXPECT_EQ(lit(win + "\\sec\\m.htm"), "<p>esclave</p>!?");
    // Setting this bit by hand is enough for GetNoEsclave to give -1 in place of 3.
    e->m_Etat |= 1;
    EXPECT_EQ(e->GetNoEsclave(), -1);
    EXPECT_EQ(maitre.CloseModele(1), 1);
    // The master no longer knows number 3, so the pointer e is not to be used past the closing.
    EXPECT_EQ(maitre.Esclave(3, false), nullptr);
}

TEST(MyStreamOnCString, UnicodeBecomesAnsiAndAFullReadEmpties)
{
    MyStreamOnCString s;
    const unsigned char utf16[] = {0xFF, 0xFE, 'R', 0, 0xE9, 0, 'v', 0};  // mark, "Rév"
    // The FF FE mark makes this block UTF-16: its eight bytes become three characters. The next
    // block has no mark and is added as it is, giving five bytes in all.
    s.Write(utf16, sizeof utf16);
    s.Write("é!", 2);  // already ANSI
    EXPECT_EQ(s.Texte(), "Rév" "é!");
    char b[8] = {};
    EXPECT_EQ(s.Read(b, 2), 2u);
    EXPECT_EQ(std::string(b, 2), "Ré");
    // Eight bytes are asked for and three are left: the count returned is what was really copied,
    // not the size of b.
    EXPECT_EQ(s.Read(b, 8), 3u);
    EXPECT_EQ(std::string(b, 3), "vé!");
    EXPECT_EQ(s.Texte(), "");  // all read: rewound and emptied
    EXPECT_EQ(s.Read(b, 8), 0u);
}
