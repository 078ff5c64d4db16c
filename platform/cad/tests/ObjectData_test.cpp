// Object data: tables, records attached to entities, the ade_od* functions
// of LISP, and their round trip through DXF (read by ezdxf too).
#include <string>

#include <gtest/gtest.h>

#include "platform/cad/tests/ConsoleRun.h"
#include "platform/cad/tests/Fixture.h"

using cadtest::console;
using cadtest::ConsoleRun;
using tavik::test::rootPath;

namespace {

// Two tables, a line with two records of the first and one of the second,
// a circle with one of the second.
const char* const kTables =
    "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))\n"
    "(setq a (entlast))\n"
    "(entmake '((0 . \"CIRCLE\") (10 5.0 5.0 0.0) (40 . 2.0)))\n"
    "(setq b (entlast))\n"
    "(setq defs (list"
    " (ade_oddefinetab '((\"tablename\" . \"Parcelle\") (\"tabledesc\" . \"Parcelles\")"
    " (\"columns\" ((\"colname\" . \"Numero\") (\"coldesc\" . \"ident\") (\"coltype\" . \"integer\") (\"defaultval\" . \"7\"))"
    " ((\"colname\" . \"Nom\") (\"coltype\" . \"character\") (\"defaultval\" . \"?\"))"
    " ((\"colname\" . \"Surface\") (\"coltype\" . \"real\") (\"defaultval\" . 0))"
    " ((\"colname\" . \"Centre\") (\"coltype\" . \"point\")))))"
    " (ade_oddefinetab '((\"tablename\" . \"Reseau\") (\"columns\" ((\"colname\" . \"Type\") (\"coltype\" . \"Character\")))))))\n"
    "(setq adds (list (ade_odaddrecord a \"Parcelle\") (ade_odaddrecord a \"PARCELLE\") (ade_odaddrecord a \"Reseau\")"
    " (ade_odaddrecord b \"Reseau\")))\n"
    "(setq sets (list (ade_odsetfield a \"Parcelle\" \"Numero\" 0 70000) (ade_odsetfield a \"parcelle\" \"NOM\" 0 \"Dupont\")"
    " (ade_odsetfield a \"Parcelle\" \"Surface\" 0 12.5) (ade_odsetfield a \"Parcelle\" \"Centre\" 0 '(1.0 2.0 3.0))"
    " (ade_odsetfield a \"Parcelle\" \"Surface\" 1 3) (ade_odsetfield a \"Reseau\" \"Type\" 0 \"EU\")"
    " (ade_odsetfield b \"Reseau\" \"Type\" 0 \"EP\")))\n";

}  // namespace

TEST(CadObjectData, TablesRecordsAndFields)
{
    ConsoleRun r = console(
        std::string(kTables) +
        "(princ (list \"R1\" defs adds sets))\n"
        "(princ (list \"R2\" (ade_odtablelist) (ade_odgettables a) (ade_odgettables b)"
        " (ade_odrecordqty a \"Parcelle\") (ade_odrecordqty b \"Parcelle\") (ade_odrecordqty a \"Inconnue\")))\n"
        "(princ (list \"R3\" (ade_odgetfield a \"Parcelle\" \"Numero\" 0) (ade_odgetfield a \"Parcelle\" \"Nom\" 0)"
        " (ade_odgetfield a \"Parcelle\" \"Surface\" 0) (ade_odgetfield a \"Parcelle\" \"Centre\" 0)"
        " (ade_odgetfield a \"Parcelle\" \"Numero\" 1) (ade_odgetfield a \"Parcelle\" \"Nom\" 1)"
        " (ade_odgetfield a \"Parcelle\" \"Surface\" 1) (ade_odgetfield b \"Reseau\" \"Type\" 0)))\n"
        // Refused: a value of another type, a real with decimals into an
        // integer, a record or a column or a table that is not there, a
        // table defined twice, definitions without type or columns.
        "(princ (list \"R4\" (ade_odsetfield a \"Parcelle\" \"Numero\" 0 \"abc\") (ade_odsetfield a \"Parcelle\" \"Numero\" 0 1.5)"
        " (ade_odsetfield a \"Parcelle\" \"Numero\" 0 2.0) (ade_odgetfield a \"Parcelle\" \"Numero\" 0)"
        " (ade_odgetfield a \"Parcelle\" \"Numero\" 2) (ade_odgetfield a \"Parcelle\" \"Rien\" 0)"
        " (ade_odgetfield b \"Parcelle\" \"Numero\" 0) (ade_odaddrecord a \"Inconnue\")"
        " (ade_oddefinetab '((\"tablename\" . \"reseau\") (\"columns\" ((\"colname\" . \"X\") (\"coltype\" . \"real\")))))"
        " (ade_oddefinetab '((\"tablename\" . \"T2\") (\"columns\" ((\"colname\" . \"X\")))))"
        " (ade_oddefinetab '((\"tablename\" . \"T3\")))"
        " (ade_oddefinetab '((\"tablename\" . \"T4\") (\"columns\" ((\"colname\" . \"X\") (\"coltype\" . \"integer\") (\"defaultval\" . \"x\")))))"
        " (ade_odtablelist)))\n"
        // The definition as read, and a copy of it under another name.
        "(setq d (ade_odtabledefn \"parcelle\"))\n"
        "(princ (list \"R5\" d))\n"
        "(princ (list \"R6\" (ade_oddefinetab (subst '(\"TableName\" . \"Copie\") (assoc \"TableName\" d) d))"
        " (cdr (assoc \"Columns\" (ade_odtabledefn \"Copie\")))))\n"
        // Record 0 deleted: the second becomes record 0. An erased entity
        // shows none, and gets them back when restored.
        "(princ (list \"R7\" (ade_oddelrecord a \"Parcelle\" 0) (ade_oddelrecord a \"Parcelle\" 3)"
        " (ade_odrecordqty a \"Parcelle\") (ade_odgetfield a \"Parcelle\" \"Numero\" 0)"
        " (progn (entdel b) (ade_odgettables b)) (progn (entdel b) (ade_odgettables b))"
        " (ade_oddeletetab \"Copie\") (ade_oddeletetab \"Copie\") (ade_odtablelist)))\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const char* const expected[] = {
        "(R1 (T T) (T T T T) (T T T T T T T))",
        "(R2 (Parcelle Reseau) (Parcelle Reseau) (Reseau) 2 0 nil)",
        "(R3 70000 Dupont 12.5 (1.0 2.0 3.0) 7 ? 3.0 EP)",
        "(R4 nil nil T 2 nil nil nil nil nil nil nil nil (Parcelle Reseau))",
        "(R5 ((TableName . Parcelle) (Description . Parcelles) (Columns ((ColName . Numero) (Description . ident)"
        " (ColType . Integer) (DefaultVal . 7)) ((ColName . Nom) (Description . ) (ColType . Character) (DefaultVal . ?))"
        " ((ColName . Surface) (Description . ) (ColType . Real) (DefaultVal . 0.0)) ((ColName . Centre)"
        " (Description . ) (ColType . Point) (DefaultVal 0.0 0.0 0.0)))))",
        "(R6 T (((ColName . Numero) (Description . ident) (ColType . Integer) (DefaultVal . 7)) ((ColName . Nom)",
        "(R7 T nil 1 7 nil (Reseau) T nil (Parcelle Reseau))",
    };
    for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
}

TEST(CadObjectData, DxfRoundTripReadByEzdxf)
{
    const std::string out = rootPath() + "/od.dxf", again = rootPath() + "/od2.dxf";
    ConsoleRun r = console(std::string(kTables) + "(princ (list \"R1\" defs adds sets))\n", {"-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("(R1 (T T) (T T T T) (T T T T T T T))"), std::string::npos) << r.out;
    int status = 0;
    const std::string seen = cadtest::python("entity_records_check.py", {out, "TAVIK_OBJECT_DATA"}, &status);
    ASSERT_EQ(status, 0) << seen;
    const char* const expected[] = {
        "TABLE Parcelle\n  DEF 300=Parcelles 2=Numero 300=ident 70=1 90=7 2=Nom 300= 70=3 1=? 2=Surface 300= 70=2 40=0"
        " 2=Centre 300= 70=4 10=(0,0,0)\n",
        "  REC 330=LINE 90=70000 1=Dupont 40=12.5 10=(1,2,3)\n",
        "  REC 330=LINE 90=7 1=? 40=3 10=(0,0,0)\n",
        "TABLE Reseau\n  DEF 2=Type 300= 70=3 1=\n  REC 330=LINE 1=EU\n  REC 330=CIRCLE 1=EP\n",
        "audit errors=0",
    };
    for (const char* e : expected) EXPECT_NE(seen.find(e), std::string::npos) << e << "\n" << seen;
    // Read back by the host: the same values on the same entities, and
    // written again the same.
    r = console("(setq a (entnext) b (entnext a))\n"
                "(princ (list \"B1\" (ade_odtablelist) (ade_odgettables a) (ade_odgettables b) (ade_odrecordqty a \"Parcelle\")"
                " (ade_odgetfield a \"Parcelle\" \"Numero\" 0) (ade_odgetfield a \"Parcelle\" \"Centre\" 0)"
                " (ade_odgetfield a \"Parcelle\" \"Surface\" 1) (ade_odgetfield b \"Reseau\" \"Type\" 0)))\n",
                {"-i", out, "-o", again});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(B1 (Parcelle Reseau) (Parcelle Reseau) (Reseau) 2 70000 (1.0 2.0 3.0) 3.0 EP)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(cadtest::python("entity_records_check.py", {again, "TAVIK_OBJECT_DATA"}, &status), seen);
}
