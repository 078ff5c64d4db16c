// The expression language: a table of statements and what they leave,
// the messages of its errors on the text window, recordsets walked by a
// self-calling module over SQLite files made by the sqlite3 shell (rows
// compared with the shell's own output), parameters bound by .Open, other
// statements refused, and 10^5 rows walked on a constant stack.
#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "control/modele/CModele.h"
#include "fundal/tests/DossierDeTest.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace {

// Expected rows come from the sqlite3 shell and actual ones from the evaluator, so that two
// separate readers of the same file are compared. A test makes its file with base, attaches it
// with connecte, then runs statements on the variable rs.
class Evaluateur : public DossierDeTest {
protected:
    // A database made by the sqlite3 shell; its Windows path.
    std::string base(const std::string& nom, const std::string& sql)
    {
        const std::string chemin = win + "\\" + nom;
        // Starts at -1 so that a run which sets no exit code is not taken for a success.
        int rc = -1;
        // The shell is a host program and needs the host's path; the connection is later given the
        // Windows path that is returned.
        const std::string out = tavik::test::runProgram({"/usr/bin/sqlite3", sys::hostPath(chemin), sql}, &rc);
        EXPECT_EQ(rc, 0) << out;
        return chemin;
    }
    // With '|' between columns and ';' after each row, the whole result is one line, such as
    // "Dupont|Lyon;Martin|Aval;". The WALK module below builds its text in the same shape, so the
    // two compare directly.
    std::string shell(const std::string& chemin, const std::string& sql)
    {
        int rc = -1;
        return tavik::test::runProgram(
            {"/usr/bin/sqlite3", "-separator", "|", "-newline", ";", sys::hostPath(chemin), sql}, &rc);
    }
    // Call it before any statement that uses rs: the recordset is added here under that name but
    // selects nothing until a script runs rs.Open.
    static void connecte(CModele& m, const std::string& chemin)
    {
        m.m_pCon = std::make_shared<db::Connection>();
        m.m_pCon->open("Data Source=" + chemin);
        m.Ajoute(new CVariable("rs", CVariable::Recordset, new MyRecordsetPtr));
    }
};

// Renders a variable with its kind, so that a number and a text of the same digits stay distinct:
// 1 gives #1.000000 and the text 1 gives "1" in quotes. A variable that was made but never given a
// value shows as its type number, which is how a failed assignment is told from a name that was
// never created.
std::string valeur(CModele& m, const char* nom)
{
    CVariable* v = m.Variable(nom);
    if (!v) return "(absente)";
    if (v->m_Type == CVariable::Nombre) return "#" + std::to_string(v->m_Value.nombre);
    if (const char* t = v->lpctstr()) return std::string("\"") + t + "\"";
    return "(type " + std::to_string(v->m_Type) + ")";
}

// Must format as valeur does, with the six decimals of std::to_string: 3.5 becomes #3.500000 on
// both sides.
std::string nombre(double d) { return "#" + std::to_string(d); }

// One row of the shell's output, without its ';'.
std::string ligne(std::string s)
{
    if (!s.empty() && s.back() == ';') s.pop_back();
    return s;
}

// The addresses of a frame the internal function PILE saw.
std::uintptr_t g_bas = UINTPTR_MAX, g_haut = 0;
// Called from a script, it notes how far apart the stack frames of its successive calls lie. The
// volatile local is there for its address, and g_haut - g_bas is the spread. Both globals persist
// between calls, so a measure must reset them first.
int pile(CModele*, const char*&, CVariable&)
{
    volatile char ici = 0;
    const auto a = reinterpret_cast<std::uintptr_t>(&ici);
    g_bas = std::min(g_bas, a);
    g_haut = std::max(g_haut, a);
    return 1;
}

}  // namespace

TEST_F(Evaluateur, StatementsAndWhatTheyLeave)
{
    // Each row gives the code, the expected return of Eval, the variable to read and its
    // rendering. In "1 < 2 + 5" the comparison yields 1, then 1 + 5 is 6; "n = 5; n--; n += 10; n
    // *= 2" goes 4, 14, 28. The +? operator puts its separator in only when both sides have text.
    // A // comment must end with a line feed, or the statement fails. A name of 39 characters is
    // accepted and found by its first 19; the one of 51 is refused and creates nothing.
    const struct {
        const char* code;
        int retour;
        const char* nom;
        std::string attendu;
    } cas[] = {
        {"x = 2 + 3 * 4", 0, "x", nombre(14)},
        {"x = (2 + 3) * 4", 0, "x", nombre(20)},
        {"x = 1 < 2 + 5", 0, "x", nombre(6)},  // the comparison binds first
        {"x = 10 - 4 - 3", 0, "x", nombre(3)},
        {"x = 2 * -3 + 1", 0, "x", nombre(-5)},
        {"x = 7 / 2", 0, "x", nombre(3.5)},
        {"x = !0 + !5", 0, "x", nombre(1)},
        {"x = 3 >= 3; y = 2 != 2; z = \"a\" < \"b\"", 0, "x", nombre(1)},
        {"x = 3 >= 3; y = 2 != 2", 0, "y", nombre(0)},
        {"n = 0; n++", 0, "n", nombre(1)},
        {"n = 5; n--; n += 10; n *= 2", 0, "n", nombre(28)},
        {"t = \"ab\"; t++", -3, "t", "\"ab\""},
        {"t = \"ab\"; t += \"cd\"", 0, "t", "\"abcd\""},
        {"x = \"a\\nb\"", 0, "x", "\"a\r\nb\""},
        {"x = \"a\\r\\nb\\\"c\\\\\"", 0, "x", "\"a\r\nb\"c\\\""},
        {"x = 1; 0 && x = 5", 0, "x", nombre(1)},
        {"x = 1; 1 && x = 5", 0, "x", nombre(5)},
        {"x = 1; 0 || x = 7", 0, "x", nombre(7)},
        {"x = 1; 1 || x = 7", 0, "x", nombre(1)},
        {"rue = \"1 rue Haute\"; ville = \"Aval\"; a = rue +?(\", \", ville)", 0, "a", "\"1 rue Haute, Aval\""},
        {"rue = \"\"; ville = \"Aval\"; a = rue +?(\", \", ville)", 0, "a", "\"Aval\""},
        {"rue = \"1 rue Haute\"; ville = \"\"; a = rue +?(\", \", ville)", 0, "a", "\"1 rue Haute\""},
        {"x = 1 // commentaire\ny = 2", 0, "y", nombre(2)},
        {"x = 1 // commentaire final", -3, "x", "(type 0)"},
        // An assigned name is made before its right side runs.
        {"x = inconnue + 1", -3, "x", "(type 0)"},
        {"{a = 1; b = a + 1} c = 3", 0, "b", nombre(2)},
        {"{a = 1; b = a + 1} c = 3", 0, "c", "(absente)"},  // nothing after a block
        {"x = (1 + 2", -3, "x", "(type 0)"},
        {"x = 1 )", -3, "x", nombre(1)},
        {"x = [1]", -3, "x", "(type 0)"},
        {"x = a.b", -3, "x", "(type 0)"},
        {"x = 12 34", 0, "x", nombre(12)},  // digits and blanks after a number are skipped
        {"un_nom_de_variable_trop_long_de_quarante_caracteres = 1", -3, "un_nom_de_variable_", "(absente)"},
        {"un_nom_de_variable_long_de_39_caractere = 4", 0, "un_nom_de_variable_", nombre(4)},
    };
    // A new model for each row, so that a variable left by one row cannot satisfy the next. The
    // variable is read even after a return of -3, since what a failed statement leaves behind is
    // part of the expectation.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        CModele m;
        CVariable r;
        EXPECT_EQ(m.Eval(c.code, r), c.retour);
        EXPECT_EQ(valeur(m, c.nom), c.attendu);
    }
}

TEST_F(Evaluateur, ErrorsArePrintedWithTheStatement)
{
    // The return codes are carried out of the captured block and checked after it, together with
    // the printed text.
    int inconnue = 0, commentaire = 0;
    const std::string texte = tavik::test::consoleOutput([&] {
        CModele m;
        CVariable r;
        inconnue = m.Eval("x = 1; y = absente * 2", r);
        commentaire = m.Eval("z = 3 // sans fin de ligne", r);
        CVariable t;
        m.Eval("s = \"ab\"; s++", t);
        m.Eval("x = 1 +?(\"a\")", t);
    });
    EXPECT_EQ(inconnue, -3);
    EXPECT_EQ(commentaire, -3);
    // The report cuts the failing statement where reading stopped: the part read comes before
    // "Suite:", the rest after it. The earlier statement x = 1 is not repeated.
    EXPECT_NE(texte.find("\nVariable ou Fonction :'absente' Inconnue \n**Erreur en :\ny = absente \nSuite:* 2"),
              std::string::npos)
        << texte;
    // Here the cut falls between the two slashes, since the comment's missing line end is noticed
    // while the second is still unread.
    EXPECT_NE(texte.find("\n**Erreur en :\nz = 3 /\nSuite:/ sans fin de ligne"), std::string::npos) << texte;
    EXPECT_NE(texte.find("la fonction :'+?' est de la forme : var1 +?(debut,fin)"), std::string::npos) << texte;
}

TEST_F(Evaluateur, ModulesAreCalledAndReturnTheirLastValue)
{
    CModele m;
    // Modules are declared in page comments: the first word after $SUB is the name, the rest its
    // code.
    m.Parse("<body>\n<!--$SUB DOUBLE y = x * 2 -->\n<!--/$SUB-->\n<!--$SUB CHEZ z = 1; DOUBLE; z = 2 -->\n<!--/$SUB-->",
            "C:\\M\\m.htm");
    CVariable r;
    // Modules work on the model's own variables: DOUBLE reads the x set just before, leaves y at
    // 42, and that last value becomes the call's result, stored in v.
    EXPECT_EQ(m.Eval("x = 21; v = DOUBLE", r), 0);
    EXPECT_EQ(valeur(m, "y"), nombre(42));
    EXPECT_EQ(valeur(m, "v"), nombre(42));
    // CHEZ sets z to 1, calls DOUBLE, then sets z to 2: a final 2 shows that the caller resumes
    // after the inner module returns.
    EXPECT_EQ(m.Execute("CHEZ", r), 0);
    EXPECT_EQ(valeur(m, "z"), nombre(2));
    EXPECT_EQ(m.Execute("ABSENT", r), -3);
    EXPECT_EQ(m.m_pSub, nullptr);  // the current module is given back
    // A module is not a value: assigning to one is refused.
    EXPECT_EQ(m.Eval("DOUBLE = 3", r), -3);
    // The refused assignment has not replaced or removed the module.
    EXPECT_NE(m.GetModule("DOUBLE"), nullptr);
}

TEST_F(Evaluateur, RecordsetWalkMatchesTheShell)
{
    const std::string db = base("villes.mdb",
                                "CREATE TABLE T (ID INTEGER, NOM TEXT, VILLE TEXT);"
                                "INSERT INTO T VALUES (1,'Dupont','Lyon'),(2,'Martin','Aval'),(3,'Durand','Mont'),"
                                "(4,'Petit','Lyon');");
    // WALK adds the current row to t, moves on, and calls itself as long as nEof is true, meaning
    // a row is still there. The rows are therefore read by self-calls, with no loop in the
    // language.
    CModele m;
    // A line feed is a blank inside a statement: statements end with ';'.
    m.Parse("<body>\n<!--$SUB WALK\nt = t + rs!NOM + \"|\" + rs!VILLE + \";\";\nrs.MoveNext;\nrs.nEof && WALK\n-->"
            "\n<!--/$SUB-->",
            "C:\\M\\w.htm");
    connecte(m, db);
    CVariable r;
    // The test on nEof before the first call matters: WALK reads a row before it checks for the
    // end, so it must not start on an empty result. ORDER BY gives both readers the same row
    // order.
    ASSERT_EQ(m.Eval("t = \"\"; rs.Open(\"SELECT NOM, VILLE FROM T ORDER BY ID\"); rs.nEof && WALK", r), 0);
    EXPECT_EQ(valeur(m, "t"), "\"" + shell(db, "SELECT NOM, VILLE FROM T ORDER BY ID") + "\"");
    EXPECT_EQ(m.Eval("e = rs.Eof", r), 0);
    EXPECT_EQ(valeur(m, "e"), nombre(1));

    // MoveFirst is written so; MOVENEXT in any case.
    ui::Driver d;
    EXPECT_EQ(m.Eval("rs.moveFirst", r), -3);
    // Asserted, not just expected, because the next line reads the first box.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Commande '.moveFirst' Inconnue pour Le recordSet :'rs'");
    // After the walk the recordset stands past its end. MoveFirst returns to Dupont and MOVENEXT
    // goes on to Martin, the row that OFFSET 1 picks in the shell.
    EXPECT_EQ(m.Eval("rs.MoveFirst; rs.MOVENEXT; n = rs!NOM", r), 0);
    EXPECT_EQ(valeur(m, "n"), "\"" + ligne(shell(db, "SELECT NOM FROM T ORDER BY ID LIMIT 1 OFFSET 1")) + "\"");
    EXPECT_EQ(m.Eval("rs.close", r), 0);
}

TEST_F(Evaluateur, OpenBindsItsValuesAndTakesOneSelect)
{
    const std::string db = base("p.mdb",
                                "CREATE TABLE T (ID INTEGER, NOM TEXT, VILLE TEXT);"
                                "INSERT INTO T VALUES (1,'Dupont','Lyon'),(2,'O''Brien','Aval'),(3,'Petit','Lyon');");
    CModele m;
    connecte(m, db);
    CVariable r;
    ASSERT_EQ(m.Eval("v = \"Aval\"; rs.Open(\"SELECT NOM FROM T WHERE VILLE = ?\", v); n = rs!NOM", r), 0);
    EXPECT_EQ(valeur(m, "n"), "\"" + ligne(shell(db, "SELECT NOM FROM T WHERE VILLE = 'Aval'")) + "\"");
    // Values fill the question marks in the order given. Lyon has the rows 1 and 3, and only 3 is
    // above 1, so the count is 1. It is expected in quotes because the field arrives as text, even
    // for a count.
    ASSERT_EQ(m.Eval("rs.Open(\"SELECT COUNT(*) AS N FROM T WHERE VILLE = ? AND ID > ?\", \"Lyon\", 1); c = rs!N", r), 0);
    EXPECT_EQ(valeur(m, "c"), "\"1\"");
    // A value is never SQL text.
    ASSERT_EQ(m.Eval("v = \"x' OR '1'='1\"; rs.Open(\"SELECT NOM FROM T WHERE VILLE = ?\", v); f = rs.nEof", r), 0);
    // An nEof of 0 means no row: the whole value, quotes included, was compared with VILLE, and no
    // town has that name.
    EXPECT_EQ(valeur(m, "f"), nombre(0));
    int second = 0, verbe = 0;
    const std::string texte = tavik::test::consoleOutput([&] {
        second = m.Eval("rs.Open(\"SELECT 1; DELETE FROM T\")", r);
        verbe = m.Eval("rs.Open(\"DELETE FROM T\")", r);
    });
    EXPECT_EQ(second, -3);
    EXPECT_EQ(verbe, -3);
    EXPECT_NE(texte.find("Commande '.Open' Inconnue pour Le recordSet :'rs'"), std::string::npos) << texte;
    m.m_pCon->close();
    // Three rows still in the file prove that neither DELETE ran; the return codes alone would not
    // show it.
    EXPECT_EQ(shell(db, "SELECT COUNT(*) FROM T"), "3;");
    EXPECT_EQ(m.Eval("rs.Open(\"SELECT NOM FROM T\"", r), -3);  // no ')'
    // The recordset given as its own argument moves out of its variable.
    for (const char* code : {"rs.Open(rs)", "rs.Open(\"SELECT NOM FROM T\", rs)", "rs.Open(rs \"SELECT NOM FROM T\")"})
        EXPECT_EQ(m.Eval(code, r), -3) << code;
}

TEST_F(Evaluateur, ASelfCallingModuleWalksOnAConstantStack)
{
    const std::string db = base("grand.mdb",
                                "CREATE TABLE B (ID INTEGER, NOM TEXT);"
                                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                                "INSERT INTO B SELECT x, 'n' || x FROM c;");
    CModele m;
    // PILE comes first so that every pass records its frame. The self-call stands last, after the
    // &&, with nothing left to do once it returns: this is the form whose frames can be reused,
    // and adding a statement after it would change what is tested.
    m.Parse("<body>\n<!--$SUB PAS PILE; n = n + 1; rs.MoveNext; rs.nEof && PAS -->\n<!--/$SUB-->", "C:\\M\\p.htm");
    m.SetFonction("PILE", pile);
    connecte(m, db);
    CVariable r;
    g_bas = UINTPTR_MAX;
    g_haut = 0;
    ASSERT_EQ(m.Eval("n = 0; rs.Open(\"SELECT ID FROM B\"); rs.nEof && PAS", r), 0);
    EXPECT_EQ(valeur(m, "n"), nombre(100000));
    // With 100,000 calls, even one byte of stack kept per call would exceed this limit many times
    // over, so passing means the frames are reused.
    EXPECT_LT(g_haut - g_bas, 4096u) << "the walk's frames moved over " << g_haut - g_bas << " bytes";
    // Nesting that is not a last call is bounded.
    m.Parse("<body>\n<!--$SUB R k = k + 1; R; k -->\n<!--/$SUB-->", "C:\\M\\r.htm");
    // In R the final k follows the self-call, so each level has to wait for the inner one and the
    // calls truly nest. Nothing in R ends the recursion; only the evaluator's own limit does,
    // reported by -3 and the message.
    int rr = 0;
    const std::string texte = tavik::test::consoleOutput([&] { rr = m.Eval("k = 0; R", r); });
    EXPECT_EQ(rr, -3);
    EXPECT_NE(texte.find("*** Probleme de Plantage dans le module :'R'****"), std::string::npos) << texte.substr(0, 300);
    CVariable* k = m.Variable("k");
    ASSERT_TRUE(k);
    // As k grows by one per level, it gives the depth reached. The range leaves the exact limit
    // free: above 100 so that ordinary nesting still works, at most 10,000 so that the recursion
    // is cut.
    EXPECT_LE(k->m_Value.nombre, 10000);
    EXPECT_GT(k->m_Value.nombre, 100);
}
