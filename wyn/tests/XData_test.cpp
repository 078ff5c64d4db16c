// The per-drawing variable store and the extended data of the application
// WYN, on drawings read back by python3-ezdxf, and the S_XDT* functions
// through cadconsole scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/encoding.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "widgal/tables/CTbl.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauGattrib.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/tests/Imprime.h"
#include "wyn/tests/Python.h"
#include "wyn/tests/StylesAides.h"
#include "wyn/vectorbase/Dictionnaire.h"
#include "wyn/vectorbase/Variables.h"
#include "wyn/vectorbase/XData.h"

namespace {

// The texts of a section as stored.
std::vector<std::string> items(cad::Database& db, const char* section)
{
    // A missing section and an empty one both give an empty list. A caller that must tell them
    // apart has to ask dic_xrecord itself.
    std::vector<std::string> v;
    // Mode 0 only looks the section up and gives null when it is not there. Mode 1, used further
    // down to write, makes the entry.
    cad::Xrecord* x = dic_xrecord(sys::toUtf16(section), 0, &db);
    if (!x) return v;
    // Only the text member is printed, so an integer group shows as its code and a colon: (70, 4)
    // becomes "70:".
    for (const cad::Group& g : x->data()) v.push_back(std::to_string(g.code) + ":" + sys::fromUtf16(g.s));
    x->close();
    return v;
}

using Items = std::vector<std::string>;

}  // namespace

TEST(Magasin, KeyedAndArraySections)
{
    _print = imprimeTest;
    cad::Database db(true);
    // Reading from a drawing without the store makes it, empty.
    EXPECT_EQ(Dicrvar("autocad", "entete", &db), "");
    {
        // The smart pointers close both dictionaries at the end of this block, before the writes
        // below need to open the store again.
        cad::ObjectPtr<cad::Dictionary> nod(db.namedObjectsDictionaryId(), cad::OpenMode::Read);
        cad::ObjectId id;
        ASSERT_EQ(nod->getAt(u"TAVIK_32", id), cad::eOk);
        cad::ObjectPtr<cad::Dictionary> d(id, cad::OpenMode::Read);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->numEntries(), 0u);
    }
    EXPECT_EQ(Dicwvar("RuraZovar", "Titre", "premier", &db), 1);
    EXPECT_EQ(Dicwvar("RURAZOVAR", "TITRE", "second", &db), 1);
    // Section and key ignore case and are kept in capitals, so the second write replaced the first
    // instead of adding an item. An item is KEY;value.
    EXPECT_EQ(items(db, "RURAZOVAR"), (Items{"1:TITRE;second"}));
    EXPECT_EQ(Dicrvar("rurazovar", "titre", &db), "second");
    // Two items of one key and a foreign group written by another program.
    {
        cad::Xrecord* x = dic_xrecord(u"AUTOCAD", 1, &db);
        ASSERT_TRUE(x);
        // The doubled key and the integer group are put in directly, because Dicwvar itself leaves
        // one item per key and writes texts.
        x->setData({cad::Group(1, u"DIALCARTO;a"), cad::Group(70, int64_t{4}), cad::Group(1, u"SAUVEG;x;y;z"),
                    cad::Group(1, u"DIALCARTO;b")});
        x->close();
    }
    // The key ends at the first ";" and the rest is the value, so a value may itself contain ";".
    EXPECT_EQ(Dicrvar("autocad", "sauveg", &db), "x;y;z");
    EXPECT_EQ(Dicwvar("autocad", "dialcarto", "c;d", &db), 1);
    // A write drops each item of its key and appends the new one at the end: both DIALCARTO items
    // go, "c;d" comes last, and the integer group and SAUVEG keep their order.
    EXPECT_EQ(items(db, "AUTOCAD"), (Items{"70:", "1:SAUVEG;x;y;z", "1:DIALCARTO;c;d"}));
    EXPECT_EQ(Dicrvar("autocad", "dialcarto", &db), "c;d");
    // An empty value removes the key.
    EXPECT_EQ(Dicwvar("autocad", "sauveg", "", &db), 1);
    EXPECT_EQ(Dicrvar("autocad", "sauveg", &db), "");
    // An empty key and a null section are refused with 0. An empty value is not a refusal, it is
    // the removal tested above.
    EXPECT_EQ(Dicwvar("autocad", "", "x", &db), 0);
    EXPECT_EQ(Dicwvar(nullptr, "a", "x", &db), 0);
    // Arrays.
    EXPECT_EQ(Dicwvar("acadzones", std::vector<std::string>{"Z1;ZONE", "Z2"}, &db), 0);
    // The 0 just above does not mean that nothing was stored, as the next read finds both items.
    // The leftover element shows that DicrvarTab replaces the content of the vector instead of
    // adding to it.
    std::vector<std::string> v{"reste"};
    EXPECT_EQ(DicrvarTab("ACADZONES", v, &db), 2);
    EXPECT_EQ(v, (Items{"Z1;ZONE", "Z2"}));
    // Arrays and keyed values share one storage form, so the array item "Z1;ZONE" also answers as
    // key Z1 with value ZONE.
    EXPECT_EQ(Dicrvar("ACADZONES", "z1", &db), "ZONE");
    // AUTOCAD still holds an integer group and one text. The count is 1 because the array read
    // takes texts alone.
    EXPECT_EQ(DicrvarTab("AUTOCAD", v, &db), 1);
    const std::string chemin = "C:\\MAGASIN.DXF";
    // A foreign entry of the named-object dictionary stays.
    {
        cad::ObjectPtr<cad::Dictionary> nod(db.namedObjectsDictionaryId(), cad::OpenMode::Write);
        cad::ObjectId id;
        auto* x = new cad::Xrecord;
        x->setData({cad::Group(1, u"étranger")});
        // After setAt the dictionary's database owns the record, so it is closed and not deleted.
        ASSERT_EQ(nod->setAt(u"ACME", x, id), cad::eOk);
        x->close();
    }
    ASSERT_EQ(db.saveAs(chemin), cad::eOk);
    // ezdxf reads the file independently of the platform's own reader. The keys are sorted so that
    // the result does not hang on the order in the dictionary.
    const std::string script =
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1])\n"
        "s = d.rootdict['TAVIK_32']\n"
        "print(s.dxftype(), sorted(s.keys()))\n"
        "for k in sorted(s.keys()):\n"
        "    print(k, [(t.code, t.value) for t in s[k].tags])\n"
        "print([(t.code, t.value) for t in d.rootdict['ACME'].tags])\n";
    // The integer group comes back with its value 4 here, which items() could not show. The two
    // escaped bytes are "é" in UTF-8, as Python prints it.
    EXPECT_EQ(python(script, chemin),
              "DICTIONARY ['ACADZONES', 'AUTOCAD', 'RURAZOVAR']\n"
              "ACADZONES [(1, 'Z1;ZONE'), (1, 'Z2')]\n"
              "AUTOCAD [(70, 4), (1, 'DIALCARTO;c;d')]\n"
              "RURAZOVAR [(1, 'TITRE;second')]\n"
              "[(1, '\xC3\xA9tranger')]\n");
    // An empty array removes the section's entry.
    EXPECT_EQ(Dicwvar("ACADZONES", std::vector<std::string>{}, &db), 1);
    EXPECT_EQ(DicrvarTab("ACADZONES", v, &db), 0);
    // Mode 0 must not bring the removed section back, so null is expected and there is nothing to
    // close.
    cad::Xrecord* x = dic_xrecord(u"ACADZONES", 0, &db);
    EXPECT_FALSE(x);
}

TEST(Magasin, ForeignStoreOfAnotherProgramLeftAlone)
{
    _print = imprimeTest;
    g_imprime.clear();
    // ezdxf puts an XRECORD where the store's dictionary would be.
    const std::string chemin = "C:\\ETRANGER.DXF";
    python("import sys, ezdxf\n"
           "d = ezdxf.new('R2010')\n"
           "x = d.objects.add_xrecord(d.rootdict.dxf.handle)\n"
           "x.reset([(1, 'AUTOCAD;garde'), (70, 9)])\n"
           "d.rootdict['TAVIK_32'] = x\n"
           "d.saveas(sys.argv[1])\n",
           chemin);
    // The database is made with false because readDxf fills it, unlike the ready-made drawing that
    // true gives in the other tests.
    cad::Database db(false);
    ASSERT_EQ(db.readDxf(chemin), cad::eOk);
    // With an entry of the wrong type under the store's name, reads give nothing and writes report
    // 0. The section name is the text before ";" in the foreign record, so a reader that ignored
    // the type could mistake it for data.
    EXPECT_EQ(Dicrvar("AUTOCAD", "X", &db), "");
    EXPECT_EQ(Dicwvar("AUTOCAD", "X", "1", &db), 0);
    std::vector<std::string> v;
    EXPECT_EQ(DicrvarTab("AUTOCAD", v, &db), 0);
    // Saving after the refused calls and reading again proves that the foreign record was neither
    // replaced nor emptied.
    ASSERT_EQ(db.saveAs(chemin), cad::eOk);
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "x = d.rootdict['TAVIK_32']\n"
                     "print(x.dxftype(), [(t.code, t.value) for t in x.tags])\n",
                     chemin),
              "XRECORD [(1, 'AUTOCAD;garde'), (70, 9)]\n");
}

namespace {

// Makes a record whose one name field is chosen by DXF group code: 2 fills the block, 7 the text
// style, anything else the line type. Nothing checks lengths: the type must fit in 15 characters
// and the name in its field. The caller frees the record with e_libere.
_UENT* record(const char* type, int code, const char* nom)
{
    _UENT* r = e_alloc(1, nullptr);
    char t[16];
    std::strcpy(t, type);
    e_write(r, 0, t);
    std::strcpy(code == 2 ? r->e.bloc : code == 7 ? r->e.style : r->e.ltype, nom);
    return r;
}

// Gives "KEY=value " for each key in list order, with a trailing space. A missing block and a
// block without keys both give "", so tests that care also call xd_appli_cherche.
std::string cles(_UENT* r, const char* appli = "WYN")
{
    std::string t;
    if (XdAppli* a = xd_appli_cherche(r, appli))
        for (const XdCle* k = a->premiere; k; k = k->suivant) t += std::string(k->cle) + "=" + k->valeur + " ";
    return t;
}

}  // namespace

TEST(XData, KeysOfRecords)
{
    _print = imprimeTest;
    _UENT* r = record("LINE", 6, "ROUTE");
    EXPECT_EQ(xd_ecrit(r, "Num", "17"), 1);
    EXPECT_EQ(xd_ecrit_appli(r, "ACME", "Code", "A"), 1);
    EXPECT_EQ(xd_ecrit_appli(r, "ACME", "Autre", "B"), 1);
    // xd_ecrit_wyn stores the key in capitals, whereas xd_ecrit keeps the caller's spelling:
    // "route" becomes ROUTE but Num stays Num.
    EXPECT_EQ(xd_ecrit_wyn(r, "route", "A12"), 1);
    EXPECT_EQ(cles(r), "Num=17 ROUTE=A12 ");
    char texte[8];
    ASSERT_TRUE(xd_lit_texte(r, "num", texte, sizeof texte));
    EXPECT_STREQ(texte, "17");
    // A failed look-up empties the buffer, so the "17" of the previous call cannot be taken for an
    // answer.
    EXPECT_FALSE(xd_lit_texte(r, "absent", texte, sizeof texte));
    EXPECT_STREQ(texte, "");
    // An empty value removes the key from the application's own block.
    EXPECT_EQ(xd_ecrit_appli(r, "ACME", "code", ""), 1);
    EXPECT_EQ(cles(r, "ACME"), "Autre=B ");
    EXPECT_EQ(cles(r), "Num=17 ROUTE=A12 ");
    // Removing a key from an application the record does not have succeeds, and must not create an
    // empty block on the way.
    EXPECT_EQ(xd_ecrit_appli(r, "AUTRE", "x", nullptr), 1);
    EXPECT_FALSE(xd_appli_cherche(r, "AUTRE"));
    EXPECT_EQ(xd_ecrit(r, "num", nullptr), 1);
    EXPECT_EQ(cles(r), "ROUTE=A12 ");
    // An empty application name or an empty key is refused with 0, even with a value to store.
    EXPECT_EQ(xd_ecrit_appli(r, "", "x", "y"), 0);
    EXPECT_EQ(xd_ecrit_appli(r, "WYN", "", "y"), 0);
    // The list: raw groups, then (key value) per key.
    const char brut[] = "BRUT";
    // Group 1001 selects the application that the following 1000 belongs to, so these two calls
    // cannot be swapped.
    xd_lit_groupe(r, 1001, "WYN");
    xd_lit_groupe(r, 1000, brut);
    liste_codee* l = xd_vers_liste(r);
    // The raw group comes first although it was added after ROUTE. The keys of ACME then follow
    // those of WYN without any mark of their application.
    EXPECT_EQ(stylestest::texte(l), "<1000> (\"ROUTE\" \"A12\") (\"Autre\" \"B\")");
    liste_free(l);
    // XDT 0 refuses the changes of WYN keys.
    variables_generales.XDT = 0;
    g_imprime.clear();
    EXPECT_EQ(xd_ecrit_wyn(r, "X", "1"), 0);
    EXPECT_EQ(xd_cle_supprime(r, "ROUTE"), 0);
    // The message appears twice, once for each refused call; the buffer was cleared just before so
    // that nothing else is in it.
    EXPECT_EQ(g_imprime,
              "\nManipulation de XDATA interdite (VARMOD)...    \nManipulation de XDATA interdite (VARMOD)...    ");
    // XDT is global to the process, so it is put back for the tests that run after this one.
    variables_generales.XDT = 1;
    e_libere(&r);
}

TEST(XData, EpurationByTheStyleElement)
{
    // The place of the name tells what an element applies to: a line type after one ";", a block
    // after two, a text style after three. The trailing fields are the keys it allows, A and C for
    // block B and Z for TIRETS.
    wau_jeu* jeu = wau_charge(stylestest::ecrit("XD.WAU", stylestest::crlf({"G,D,;;B,,,,,A,C", "G,D,;TIRETS,,,,,Z"})).c_str());
    ASSERT_TRUE(jeu);
    // The result is the number of keys removed, negative when none is left. With A and C allowed,
    // "A B2 C D" loses B2 and D and gives 2; "X Y" loses both and gives -2. With nothing removed
    // it is 0, whether keys remain or there were none.
    const struct {
        const char* type;
        int code;
        const char* nom;
        std::vector<const char*> cles;
        int resultat;
        const char* reste;
        bool bloc;  // the WYN block is still there
    } cas[] = {
        {"INSERT", 2, "B", {"A", "B2", "C", "D"}, 2, "A=1 C=1 ", true},
        {"INSERT", 2, "B", {"X", "Y"}, -2, "", false},
        {"LINE", 6, "TIRETS", {"Z"}, 0, "Z=1 ", true},
        {"TEXT", 7, "B", {"A"}, -1, "", false},  // no element ";;;B"
        {"INSERT", 2, "B", {}, 0, "", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.type) + " " + c.nom);
        _UENT* r = record(c.type, c.code, c.nom);
        for (const char* k : c.cles) xd_ecrit(r, k, "1");
        EXPECT_EQ(xd_epure(jeu, r), c.resultat);
        EXPECT_EQ(cles(r), c.reste);
        // Without raw groups, a block that loses its last key goes with it, which the empty text
        // from cles() alone would not show.
        EXPECT_EQ(xd_appli_cherche(r, "WYN") != nullptr, c.bloc);
        e_libere(&r);
    }
    // A raw group keeps the emptied block; the keyed table works as the set.
    _UENT* r = record("INSERT", 2, "B");
    const char brut[] = "BRUT";
    xd_lit_groupe(r, 1001, "WYN");
    xd_lit_groupe(r, 1000, brut);
    xd_ecrit(r, "Q", "1");
    // Q is not allowed and goes, so the result is -1, yet the block stays for its raw group. A
    // negative result therefore means no keys left, not no block left.
    EXPECT_EQ(xd_epure(wau_table(jeu, WAU_GATTRIB), r), -1);
    EXPECT_TRUE(xd_appli_cherche(r, "WYN"));
    // 10000 stands apart from any count of this test: it answers a first argument that is no style
    // set or table, be it another kind of object or null.
    EXPECT_EQ(xd_epure(r, r), 10000);
    EXPECT_EQ(xd_epure(nullptr, r), 10000);
    e_libere(&r);
    wau_detache(jeu);
    wau_libere(jeu);
}

TEST(XData, KeysOnDrawingObjects)
{
    cad::Database db(true);
    {
        cad::ObjectPtr<cad::RegAppTable> t(db.regAppTableId(), cad::OpenMode::Write);
        auto* a = new cad::RegAppTableRecord;
        a->setName(u"WYN");
        // A successful add hands the record to the table, so it is only closed; after a failed one
        // it still belongs to this code and is deleted.
        if (t->add(a) == cad::eOk) a->close();
        else delete a;
    }
    auto* l = new cad::Line({0, 0, 0}, {1, 0, 0});
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        // The line stays open after it is appended, and the calls below work on it through this
        // pointer until l->close(), which has to come before the save.
        ms->appendEntity(id, l);
    }
    // An application the drawing does not know: the platform's own status.
    cad::ResBuf* x = cad::groupsToRb({cad::Group(1001, u"ACME"), cad::Group(1000, u"a")});
    EXPECT_EQ(l->setXData(x), cad::eRegappIdNotFound);
    // setXData does not take over the chain, whether it accepts it or not, so the caller releases
    // it each time.
    cad::relRb(x);
    // Extended data must begin with an application name in group 1001; a lone 1000 is therefore
    // invalid input, not an unknown application.
    x = cad::groupsToRb({cad::Group(1000, u"sans appli")});
    EXPECT_EQ(l->setXData(x), cad::eInvalidInput);
    cad::relRb(x);
    ASSERT_TRUE(xd_ecrit_objet(l, "Num", "17"));
    ASSERT_TRUE(xd_ecrit_objet(l, "ROUTE", "A12"));
    ASSERT_TRUE(xd_objet_ecrit(l, "ACME", "Code", "X"));  // registered on the way
    char texte[16];
    // On a drawing object the reader returns the group code of the value, 1000 for a text, and -1
    // when the key is missing. Keys match whole: "nu" does not find "Num".
    EXPECT_EQ(xd_lit_objet(l, "num", texte, sizeof texte), 1000);
    EXPECT_STREQ(texte, "17");
    EXPECT_EQ(xd_lit_objet(l, "nu", texte, sizeof texte), -1);
    EXPECT_STREQ(texte, "");
    ASSERT_TRUE(xd_ecrit_objet(l, "num", "18"));
    ASSERT_TRUE(xd_ecrit_objet(l, "route", ""));
    EXPECT_FALSE(xd_ecrit_objet(l, "", "x"));
    l->close();
    ASSERT_EQ(db.saveAs("C:\\XDATA.DXF"), cad::eOk);
    // An item is stored as key$value. The replaced key takes the spelling of the last write, num
    // and not Num, and the emptied ROUTE is gone.
    EXPECT_EQ(python("import sys, ezdxf\n"
                     "d = ezdxf.readfile(sys.argv[1])\n"
                     "e = d.modelspace()[0]\n"
                     "print([tuple(t) for t in e.get_xdata('WYN')], [tuple(t) for t in e.get_xdata('ACME')])\n",
                     "C:\\XDATA.DXF"),
              "[(1000, 'num$18')] [(1000, 'Code$X')]\n");
}

namespace {

// Runs a script in the console host with the test plug-in loaded and returns its whole output.
// Errors are appended after the normal output, so their place in the text says nothing of when
// they came. Each call overwrites the same script file.
std::string console(const std::string& script)
{
    const std::string path = tavik::test::rootPath() + "/xd.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-s", path, "-k", "-l", WYN_TESTPLUGIN}, in, out, err);
    return out.str() + err.str();
}

}  // namespace

TEST(XDataLisp, FunctionsThroughCadconsole)
{
    // The style file must exist before the script runs, since its first line loads it.
    stylestest::ecrit("XD.WAU", stylestest::crlf({"G,D,;;B,,,,,A,C"}));
    // Each princ starts with its own tag, such as W or R2, and the checks below look for that tag
    // with its result. The lines depend on each other: record r and entity e carry their keys from
    // one step to the next.
    const std::string out = console(
        "(setq s (car (S_WAULOAD \"C:\\\\WAU\\\\XD.WAU\")))\n"
        "(setq r (TSTRECORD \"INSERT\" \"B\"))\n"
        "(princ (list \"W\" (S_XDTWRITE r \"route\" \"A12\" \"a\" \"1\" \"c\" \"2\" \"d\" \"3\")))\n"
        "(princ (list \"R\" (S_XDTREAD r)))\n"
        "(princ (list \"W2\" (S_XDTWRITE r \"route\" 5)))\n"
        "(princ (list \"W3\" (S_XDTWRITE r \"x\")))\n"
        "(princ (list \"E\" (S_XDTEPURE s r)))\n"
        "(princ (list \"R2\" (S_XDTREAD r)))\n"
        "(princ (list \"D\" (S_XDTDEL r) (S_XDTDEL r)))\n"
        // On a drawing entity: written back through its record, then removed.
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (-3 (\"WYN\" (1000 . \"ROUTE$A12\")))))\n"
        "(setq e (entlast))\n"
        "(princ (list \"WE\" (S_XDTWRITE e \"route\" \"B7\" \"z\" \"9\")))\n"
        "(princ (list \"XE\" (cdr (assoc -3 (entget e '(\"WYN\"))))))\n"
        "(princ (list \"DE\" (S_XDTDEL e)))\n"
        "(princ (list \"RD\" (S_XDTREAD e) (assoc -3 (entget e '(\"WYN\")))))\n"
        "(TSTVARMOD \"XDT\" nil)\n"
        "(princ (list \"W0\" (S_XDTWRITE r \"k\" \"v\")))\n"
        "(TSTVARMOD \"XDT\" 1)\n"
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0) (-3 (\"WYN\" (1000 . \"ROUTE$A12\") "
        "(1000 . \"BRUT\") (1000 . \"NUM$3$4\")))))\n"
        "(princ (list \"RE\" (S_XDTREAD (entlast))))\n"
        "(entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 1.0 0.0 0.0)))\n"
        "(princ (list \"RV\" (S_XDTREAD (entlast))))\n"
        "(princ (list \"BAD\" (S_XDTREAD 3)))\n");

    SCOPED_TRACE(out);
    EXPECT_NE(out.find("(W T)"), std::string::npos);
    EXPECT_NE(out.find("(R ((ROUTE A12) (A 1) (C 2) (D 3)))"), std::string::npos);
    EXPECT_NE(out.find("(W2 T)"), std::string::npos);
    // A key without a value makes the argument list incomplete and the call gives nil.
    EXPECT_NE(out.find("(W3 nil)"), std::string::npos);
    // Only D is removed here. ROUTE, which the style does not allow either, had already gone with
    // W2, where the integer 5 in place of a text deleted the key.
    EXPECT_NE(out.find("(E 1)"), std::string::npos);
    EXPECT_NE(out.find("(R2 ((A 1) (C 2)))"), std::string::npos);
    // The second deletion finds no block left and gives nil.
    EXPECT_NE(out.find("(D T nil)"), std::string::npos);
    EXPECT_NE(out.find("Manipulation de XDATA interdite (VARMOD)"), std::string::npos);
    EXPECT_EQ(out.find("(W0 T)"), std::string::npos);
    // An item without "$" is not a key and is left out. The others split at the first "$", so
    // NUM$3$4 gives the value 3$4.
    EXPECT_NE(out.find("(RE ((ROUTE A12) (NUM 3$4)))"), std::string::npos);
    EXPECT_NE(out.find("(RV nil)"), std::string::npos);
    EXPECT_NE(out.find("(BAD nil)"), std::string::npos);
    EXPECT_NE(out.find("(WE T)"), std::string::npos);
    // The entity itself is read with entget here, which shows that the write reached the drawing:
    // ROUTE was replaced in place and Z added after it, both in capitals.
    EXPECT_NE(out.find("(XE ((WYN (1000 . ROUTE$B7) (1000 . Z$9))))"), std::string::npos);
    EXPECT_NE(out.find("(DE T)"), std::string::npos);
    EXPECT_NE(out.find("(RD nil nil)"), std::string::npos);
}
