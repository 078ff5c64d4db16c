// The parcel exports of the cadastral web service dialog, against the fake
// service on loopback (dudi_factice.py) in headless Chromium, on a copy of
// the sample office database: the affair's workbook read back by openpyxl,
// the land-consolidation file by the sqlite3 shell. The editor and the
// system's "open" are recorded, not run.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fundal/tests/DossierDeTest.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/parcelles/CDudi.h"
#include "tavikgen/tests/BaseBureau.h"
#include "tavikgen/tests/DudiFactice.h"

namespace {

using json = nlohmann::json;

// A Windows path, as the exports and the database connections take it; sys::hostPath turns it into
// a real path when an outside program has to read the file.
constexpr const char* kClasseur = "C:\\CHANTIERS\\CLIENTS\\A\\AF-1234\\BUREAUTIQUE\\DUDI_AF-1234.XLS";
// The keys of the sample affair's parcels and of the fake service's others.
constexpr const char* kBK112 = "45234000BK0112";
// A key is five characters of commune, five of section and four of parcel number: 45234000BK0113
// is 45234, 000BK, 0113. The tests append one more digit to each key before handing it to an
// export.
constexpr const char* kBK113 = "45234000BK0113";
constexpr const char* kBK114 = "45234000BK0114";
// The only key outside 45234 that has owners: it brings in a second commune and leads to an
// account that the file already holds.
constexpr const char* kCL204 = "41018000CL0204";
constexpr const char* kZZ1 = "45001000ZZ0001";  // the service knows no owners for it

// What openpyxl reads of a workbook: {sheet: [row as {column: value}]}.
json classeur(const std::string& chemin)
{
    // Starts at a failing value, so a run that never sets it is not taken for a success.
    int rc = -1;
    // The copy gets the .xlsx name because openpyxl refuses the .xls extension. data_only gives
    // the stored results of formulas instead of their text. The first row of a sheet supplies the
    // column names, empty cells become null, and default=str turns dates and other values JSON
    // lacks into text.
    const std::string out = tavik::test::runProgram(
        {"/usr/bin/python3", "-c",
         "import json, shutil, sys, tempfile, os, openpyxl\n"
         "t = os.path.join(tempfile.mkdtemp(), 'c.xlsx'); shutil.copy(sys.argv[1], t)\n"
         "wb = openpyxl.load_workbook(t, data_only=True)\n"
         "r = {}\n"
         "for ws in wb.worksheets:\n"
         "  rows = list(ws.iter_rows(values_only=True))\n"
         "  r[ws.title] = [dict(zip(rows[0], x)) for x in rows[1:]] if rows else []\n"
         "print(json.dumps(r, default=str))\n",
         sys::hostPath(chemin)},
        &rc);
    EXPECT_EQ(rc, 0) << out;
    // After a failed run the test goes on with an empty object, so the later lookups fail as well;
    // the program's output shown just above tells the cause.
    return rc == 0 ? json::parse(out) : json::object();
}

// The rows of a sheet whose column holds the value.
std::vector<json> rangs(const json& c, const char* feuille, const char* colonne, const json& valeur)
{
    // The comparison keeps the JSON type: the text "45234" does not match the number 45234. Rows
    // stay in the order of the sheet, which the check of the links relies on. Callers take at(0),
    // which throws and so fails the test when nothing matches.
    std::vector<json> r;
    // The sheet must exist, since operator[] on a const json cannot add a missing key. A missing
    // column is allowed for by contains().
    for (const json& x : c[feuille])
        if (x.contains(colonne) && x[colonne] == valeur) r.push_back(x);
    return r;
}

// Text comes back without its JSON quotes, anything else as dump() writes it, so 99 gives 99
// whether the cell held a number or text. An empty cell gives <vide>, distinct from an empty text.
std::string texte(const json& v)
{
    return v.is_null() ? "<vide>" : v.is_string() ? v.get<std::string>() : v.dump();
}

// Gives each test its own environment, office files, loopback service and dialog. SetUp builds
// them in the order they depend on one another, and TearDown takes them apart starting with the
// dialog.
class Exports : public DossierDeTest {
protected:
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs;
    // it therefore has to cope with members that were never filled.
    void SetUp() override
    {
        DossierDeTest::SetUp();
        for (const char* v : {"PATH", "VISUAL", "TEMP", "TMP"}) {
            // Copied into a string at once, since the setenv calls below may invalidate the
            // pointer from getenv. The "\x01" marks a variable that was not set, so that it can be
            // told from one set to an empty value.
            const auto e = std::getenv(v);
            avant_.emplace_back(v, e ? std::string(e) : std::string("\x01"));
        }
        // No xdg-open: openings are recorded; the editor records its file.
        ::setenv("PATH", "/nonexistent", 1);
        // The script has to work with the useless PATH set above: it names /bin/sh in full, and
        // echo is built into the shell. It appends its arguments, so several launches would give
        // several lines.
        tavik::test::writeHostFile(host + "/editeur.sh", "#!/bin/sh\necho \"$@\" >> " + host + "/editeur.log\n");
        ::chmod((host + "/editeur.sh").c_str(), 0755);
        ::setenv("VISUAL", (host + "/editeur.sh").c_str(), 1);
        ::setenv("TEMP", (win + "\\tmp").c_str(), 1);
        ::unsetenv("TMP");
        bureau::prepareBase();
        // A fatal failure inside a called function leaves only that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_EQ(g_InitGesUlme(), 1);
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/INI/services.ini"), "C:\\TAVIK_32\\INI\\services.ini",
                                  false));
        // The folder has to exist before the workbook template is copied into it.
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32\\REF\\ACCESS\\DUDI"));
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/DUDI/DUDI.XLS"),
                                  "C:\\TAVIK_32\\REF\\ACCESS\\DUDI\\DUDI.XLS", false));
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/Remembrement.mdb"),
                                  "C:\\TAVIK_32\\REF\\ACCESS\\Remembrement.mdb", false));
        service_ = std::make_unique<dudi::Factice>(host + "/service");
        ASSERT_TRUE(service_->pret());
        // The address is known only once the fake service runs, and it is written before the
        // dialog is created so that the dialog finds it in place.
        ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[DUDI]\r\nSPDCLINK00=" + service_->base() + "index.asp\r\n");
        dudi_ = CDudi::CreateCDudi(0, -1);
        g_DudiPrenoms = 0;  // first names as the service gives them
        ASSERT_NE(dudi_, nullptr);
        ASSERT_TRUE(sys::isWindow(dudi_->GetHWnd()));
    }
    void TearDown() override
    {
        // Deleted through the class's own pointer rather than dudi_; when SetUp stopped before
        // creating a dialog and the pointer is null, delete does nothing.
        delete CDudi::g_FirstDudi;
        service_.reset();
        // Repeated until the result is no longer positive, not just once to match the single
        // g_InitGesUlme of SetUp.
        while (g_CloseGesUlme() > 0) {
        }
        for (const auto& [v, e] : avant_) {
            if (e == "\x01") ::unsetenv(v.c_str());
            else ::setenv(v.c_str(), e.c_str(), 1);
        }
    }
    // The documents handed to the system's "open" since the last call.
    std::vector<std::string> ouverts()
    {
        // One path to a line, in the order of the openings. Launches of the editor are not here:
        // they go to editeur.log.
        std::string log = tavik::test::readHostFile(tavik::test::rootPath() + "/trace/documents.log");
        std::vector<std::string> r;
        // Starts where the last call stopped. With "a\nb\n" and lu_ at 0 it returns a and b and
        // sets lu_ to 4, so the next call returns only what was added since. A last line without a
        // line feed is taken whole and ends the loop.
        for (std::size_t p = lu_; p < log.size();) {
            const std::size_t f = log.find('\n', p);
            r.push_back(log.substr(p, f - p));
            p = f == std::string::npos ? log.size() : f + 1;
        }
        lu_ = log.size();
        return r;
    }
    // The sqlite3 shell on the file, texts in Windows-1252 both ways.
    std::string remembrement(const std::string& sql, const std::string& base)
    {
        return sys::fromUtf8(bureau::shell(sys::toUtf8(sql), base.c_str()));
    }
    // A copy of the reference land-consolidation file in the test's folder.
    std::string fichierRemembrement(const std::string& nom)
    {
        const std::string f = P(nom);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), f, false));
        return f;
    }
    void execute(const std::string& base, const std::vector<std::string>& sql)
    {
        // A connection of its own, closed before returning, so that nothing still holds the file
        // when an export or the sqlite3 shell opens it.
        db::Connection c;
        c.open("Data Source=" + base + ";");
        for (const std::string& s : sql) c.execute(s);
        c.close();
    }

    std::unique_ptr<dudi::Factice> service_;
    // Not owned: TearDown deletes the dialog through CDudi::g_FirstDudi.
    CDudi* dudi_ = nullptr;
    std::vector<std::pair<std::string, std::string>> avant_;
    // Length of documents.log, in bytes, already returned by ouverts().
    std::size_t lu_ = 0;
};

// ------------------------------------------------------------- the workbook

TEST_F(Exports, WorkbookRowsAreFoundAgainByTheirKeys)
{
    // Drops whatever is already in the log, so that the next call returns only this export's
    // openings.
    ouverts();
    CStringArray cles{std::string(kBK112) + "3", std::string(kBK114) + "0", std::string(kZZ1) + "1"};
    {
        ui::Driver d;
        d.answer(ui::IDYES);  // the affair's folder does not exist yet: made
        EXPECT_EQ(dudi_->UpdateExcel(cles, "AF-1234", 2, 15), 10);
        // Guards boxes()[0] below. Only the first and the last box are pinned; others may come
        // between them.
        ASSERT_GE(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes()[0].text.rfind("L'affaire n'est pas encore crée ;", 0), 0u) << d.boxes()[0].text;
        EXPECT_EQ(d.boxes().back().text, "Attention il y a 1 ERREURS ");
    }
    // Opened for the user; the service's error in the errors file, shown in the editor.
    EXPECT_EQ(ouverts(), std::vector<std::string>{kClasseur});
    const std::string erreurs = lit("C:\\CHANTIERS\\CLIENTS\\A\\AF-1234\\BUREAUTIQUE\\DUDI_AF-1234_Errors.TXT");
    // rfind with position 0 tests the start of the text. The key 45001000ZZ0001 shows here cut
    // into its three parts.
    EXPECT_EQ(erreurs.rfind("ERR:********* Problème Sur Propriétaires de la Parcelle : Insee:45001 Sect:000ZZ No 0001", 0),
              0u)
        << erreurs;
    EXPECT_EQ(erreurs.substr(erreurs.size() - 2), "\r\n");
    EXPECT_EQ(erreurs.find("\n\n"), std::string::npos);
    // The editor may write its log after the export has returned, hence a wait of at most 100
    // times 50 ms, 5 seconds, which ends as soon as the log has content.
    for (int i = 0; i < 100 && tavik::test::readHostFile(host + "/editeur.log").empty(); ++i) ::usleep(50000);
    EXPECT_NE(tavik::test::readHostFile(host + "/editeur.log").find("DUDI_AF-1234_Errors.TXT"), std::string::npos);

    json c = classeur(kClasseur);
    // openpyxl's output is UTF-8; it is converted so that it compares equal to the accented
    // literals of this file.
    auto param = [&](const char* cle) { return sys::fromUtf8(texte(rangs(c, "PARAM", "CLE", cle).at(0)["VALEUR"])); };
    EXPECT_EQ(param("NO_AFFAIRE"), "AF-1234");
    EXPECT_EQ(param("OBJET"), "Lotissement des Prés");
    // Each commune is a key of its own, with its name and department joined by a colon; COMMUNE
    // and DEPARTEMENT below hold the same two parts separately.
    EXPECT_EQ(param("45234"), "Orléans:Loiret");
    EXPECT_EQ(param("45001"), ":");  // a commune the office database does not know
    EXPECT_EQ(param("COMMUNE"), "Orléans");
    EXPECT_EQ(param("DEPARTEMENT"), "Loiret");
    // One row for each key sent, including the parcel whose owners the service does not know.
    ASSERT_EQ(c["PARCELLES"].size(), 3u);
    const json p112 = rangs(c, "PARCELLES", "ACleParc", kBK112).at(0);
    EXPECT_EQ(p112["AGEOF"], 1);
    EXPECT_EQ(p112["ASELECT"], 1);
    EXPECT_EQ(p112["AINSEE"], "45234");
    EXPECT_EQ(p112["ASect"], "000BK");
    // The number loses its leading zeros and stays text, whereas the area below is a real number.
    EXPECT_EQ(p112["ANParc"], "112");
    EXPECT_EQ(p112["ASurfCad"], 1500);
    EXPECT_EQ(p112["ANat"], "SOL");
    EXPECT_EQ(p112["Alieudit"], "LES PRES");
    const json p114 = rangs(c, "PARCELLES", "ACleParc", kBK114).at(0);
    EXPECT_EQ(p114["AGEOF"], 0);
    EXPECT_EQ(p114["ASELECT"], 3);
    EXPECT_EQ(rangs(c, "PARCELLES", "ACleParc", kZZ1).at(0)["ASELECT"], 2);
    // Persons: a man with a department of birth of 3 digits, a company, a
    // married woman with an address of one line, the units' owners.
    const json tour = rangs(c, "PERSONNES", "PNom", "DE LA TOUR").at(0);
    EXPECT_EQ(tour["PTitre"], "M");
    EXPECT_EQ(tour["Pprenom"], "Pierre");
    EXPECT_EQ(tour["PAutrePrenom"], "Yves");
    // Text, day first: 1 February 1950. The land-consolidation test checks the same birth date as
    // a true date.
    EXPECT_EQ(tour["PDnais"], "01/02/1950");
    EXPECT_EQ(tour["PDepNais"], "45");
    EXPECT_EQ(tour["Plnais"], "ORLEANS");
    EXPECT_EQ(tour["PMmeMr"], "Monsieur");
    EXPECT_EQ(tour["PADres1"], "1 RUE HAUTE");
    EXPECT_TRUE(tour["PADres2"].is_null());
    // Postcode and town share one cell here; the land-consolidation file splits them into two
    // fields.
    EXPECT_EQ(tour["PADresCp"], "45000 ORLEANS");
    EXPECT_EQ(tour["PSELECT"], 2);
    const json sci = rangs(c, "PERSONNES", "PNom", "SCI DU PONT").at(0);
    // For a company the title column holds its nine-digit number.
    EXPECT_EQ(sci["PTitre"], "123456789");
    EXPECT_EQ(sci["PMmeMr"], "Madame, Monsieur");
    const json martin = rangs(c, "PERSONNES", "PNom", "MARTIN").at(0);
    EXPECT_EQ(martin["PTitre"], "F");
    EXPECT_EQ(martin["PNomUsage"], "DURAND");
    EXPECT_EQ(martin["PCNom"], "DURAND");
    EXPECT_EQ(martin["PCprenom"], "Paul Henri");
    EXPECT_EQ(martin["PADres1"], "7 RUE BASSE");
    // The single line of the address goes to PADres1, and no postcode is taken from it.
    EXPECT_TRUE(martin["PADresCp"].is_null());
    const auto lot1 = rangs(c, "PERSONNES", "Pprenom", "LOT1");
    ASSERT_EQ(lot1.size(), 1u);
    // 4 marks the owner of a unit, as ISelect does in ILOT_PERS, against 2 for DE LA TOUR, who
    // owns the parcel itself.
    EXPECT_EQ(lot1[0]["PSELECT"], 4);
    ASSERT_EQ(c["PERSONNES"].size(), 5u);
    // The numbers must be unique and run from 1 without a gap; sorting them leaves the order of
    // the rows free.
    std::vector<int> numeros;
    for (const json& x : c["PERSONNES"]) numeros.push_back(x["PIndex"].get<int>());
    std::sort(numeros.begin(), numeros.end());
    EXPECT_EQ(numeros, (std::vector<int>{1, 2, 3, 4, 5}));
    // Units: a share with "/" and one without.
    const json cave = rangs(c, "LOTS", "LCleLot", std::string(kBK114) + "_0001_002").at(0);
    EXPECT_EQ(cave["LCleParc"], kBK114);
    EXPECT_EQ(cave["LNoLot"], 1);
    // A share without "/" fills LTantieme alone. The other unit's 30/100 is split into the number
    // 30 and the text 100.
    EXPECT_EQ(cave["LTantieme"], 7);
    EXPECT_TRUE(cave["LNTantieme"].is_null());
    EXPECT_EQ(cave["LInfosLot"], "CAVE");
    EXPECT_EQ(cave["LSELECT"], 3);
    const json grenier = rangs(c, "LOTS", "LCleLot", std::string(kBK114) + "_0002_002").at(0);
    EXPECT_EQ(grenier["LTantieme"], 30);
    EXPECT_EQ(grenier["LNTantieme"], "100");
    EXPECT_EQ(rangs(c, "ILOT_PERS", "ICleLot", std::string(kBK114) + "_0001_002").at(0)["ISelect"], 4);

    // An older link of the parcel, to a person who is no owner any more.
    {
        db::Connection x;
        x.open(std::string("Data Source=") + kClasseur + ";");
        x.execute(std::string("INSERT INTO [REL_PERS$] (RCleParc, RPIndex, RSelect, RDroit) VALUES ('") + kBK112 +
                  "', 99, 2, 'NU')");
        // Closed before the next block, which opens the same file with every other access denied.
        x.close();
    }
    // While another program holds the workbook: the question, then cancel.
    {
        sys::File tenu;
        ASSERT_TRUE(tenu.open(kClasseur, sys::File::Read | sys::File::Write, sys::Share::DenyAll));
        ui::Driver d;
        // Retry finds the file still held and brings the same box again; cancel then ends the
        // export with 0. That makes two boxes. The lock goes with tenu at the end of the block, so
        // the next export can write.
        d.answer(ui::IDRETRY).answer(ui::IDCANCEL);
        EXPECT_EQ(dudi_->UpdateExcel(cles, "AF-1234", 2, 15), 0);
        ASSERT_EQ(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes()[1].text, std::string("Le fichier :'") + kClasseur +
                                         "' est vérouillé par un Programme;\nVeuillez fermer ce Programme avant de "
                                         "continuer");
    }
    // The second export rewrites the rows it wrote.
    {
        ui::Driver d;
        EXPECT_EQ(dudi_->UpdateExcel(cles, "AF-1234", 0, 15), 10);
    }
    EXPECT_TRUE(ouverts().empty());  // flags 0: nothing opened
    const json c2 = classeur(kClasseur);
    // The same counts as after the first export: rows are found by their keys and rewritten, not
    // appended.
    EXPECT_EQ(c2["PARCELLES"].size(), 3u);
    EXPECT_EQ(c2["PERSONNES"].size(), 5u);
    EXPECT_EQ(c2["LOTS"].size(), 2u);
    EXPECT_EQ(c2["ILOT_PERS"].size(), 2u);
    std::string liens;
    for (const json& x : rangs(c2, "REL_PERS", "RCleParc", kBK112))
        liens += texte(x["RPIndex"]) + ":" + texte(x["RSelect"]) + ":" + texte(x["RDroit"]) + " ";
    // The numbers given to the persons are read back instead of assumed. If they were 1 and 2, the
    // text would be "1:2:PP 2:2:US 99:0:NU ": the link to 99 keeps its row and its right, but its
    // RSelect drops from 2 to 0.
    const std::string tourNo = texte(rangs(c2, "PERSONNES", "PNom", "DE LA TOUR").at(0)["PIndex"]);
    const std::string sciNo = texte(rangs(c2, "PERSONNES", "PNom", "SCI DU PONT").at(0)["PIndex"]);
    EXPECT_EQ(liens, tourNo + ":2:PP " + sciNo + ":2:US 99:0:NU ");
}

// ------------------------------------------------------------- the land-consolidation file

TEST_F(Exports, AccessSharesAccountsBetweenTheSameOwners)
{
    const std::string base = fichierRemembrement("REMB.MDB");
    // An earlier owner and her account, the last of FOLIOS.
    execute(base, {"INSERT INTO Personnes (PIndex, PTitre, PNom, Pprenom, PDnais) VALUES (5, 'Mme', 'DUPONT', "
                   "'MARIE-ANNE', #4/3/1960#)",
                   "INSERT INTO Personnes (PIndex, PTitre, PNom) VALUES (6, 'Mr', 'AUTRE')",
                   "INSERT INTO FOLIOS VALUES ('000003', 6, 1, 'N', 'U')",
                   "INSERT INTO FOLIOS VALUES ('000007', 5, 1, 'P', 'P')",
                   "INSERT INTO COMPTES (CFOLIO, NomCourt) VALUES ('000007', 'Mme DUPONT')"});
    ouverts();
    CStringArray cles{std::string(kBK112) + "1", std::string(kBK113) + "1", std::string(kBK114) + "0",
                      std::string(kCL204) + "0"};
    {
        ui::Driver d;
        d.close(ui::IDOK);  // the file dialog on the given path
        // UpdateAccess returns 0 in all these tests, whether it wrote, was cancelled or refused a
        // query, so the boxes and the file's content have to tell the outcome.
        EXPECT_EQ(dudi_->UpdateAccess(cles, base.c_str(), 2, 3, nullptr), 0);
        EXPECT_TRUE(d.boxes().empty()) << d.boxes()[0].text;
    }
    // The five-character code is split in two, 45234 into 45 and 234, and the communes are
    // numbered in the order in which the keys bring them.
    EXPECT_EQ(remembrement("SELECT CIndex, Ccodep, Ccocom, CCommune, \"CDépartement\" FROM COMMUNES ORDER BY CIndex;",
                           base),
              "1|45|234|Orléans|Loiret\n2|41|018|Blois|Loir-et-Cher");
    // BK0112 and BK0113 have the same owners and share the new account 000008; BK0114 gets 000009;
    // CL0204 takes the existing 000007. A dash stands for a null street number, and the place name
    // is read through its index in LIEUDITS.
    EXPECT_EQ(remembrement("SELECT ACommune, ASect, ANParc, ASurfCad, ifnull(ANoVoie,'-'), LNom, AFolio FROM PApport "
                           "LEFT JOIN LIEUDITS ON ALieudit = LIndex ORDER BY AIndex;",
                           base),
              "1|000BK|112|1500.0|-|LES PRES|000008\n"
              "1|000BK|113|250.0|12|RUE DES LILAS|000008\n"
              "1|000BK|114|90.0|-|LE CLOS|000009\n"
              "2|000CL|204|400.0|-|LA FORET|000007");
    // The new accounts: their owners in order, with both right characters.
    EXPECT_EQ(remembrement("SELECT FOLIO, PTitre, PNom, FNoOrdre, FDroitReel, FCodeDem FROM FOLIOS JOIN Personnes ON "
                           "FPersonne = PIndex WHERE FOLIO > '000007' COLLATE BINARY ORDER BY FOLIO COLLATE BINARY, FNoOrdre;",
                           base),
              "000008|Mr|DE LA TOUR|1|P|P\n000008|*|SCI DU PONT|2|U|S\n000009|Mme|MARTIN|1|P|P");
    // The short name is the title and name of the first owner only: 000008 also belongs to SCI DU
    // PONT, which does not appear. 000003 is missing because the test gave it a row in FOLIOS but
    // none in COMPTES.
    EXPECT_EQ(remembrement("SELECT CFOLIO, NomCourt FROM COMPTES ORDER BY CFOLIO COLLATE BINARY;", base),
              "000007|Mme DUPONT\n000008|Mr DE LA TOUR\n000009|Mme MARTIN");
    // Unlike the workbook, the file puts "*" in the title of a company and its number in a field
    // of its own.
    EXPECT_EQ(remembrement("SELECT PTitre, PSIREN FROM Personnes WHERE PNom = 'SCI DU PONT' COLLATE BINARY;", base), "*|123456789");
    // Access counts days from 30 December 1899, which is Julian day 2415018.5. Adding that lets
    // sqlite's date() read the value: 18295 gives 1950-02-01.
    EXPECT_EQ(remembrement("SELECT Pprenom, PAutrePr, date(PDnais + 2415018.5), PDepNais, Plnais, PADres1, "
                           "PADresCp, PADresv FROM Personnes WHERE PNom = 'DE LA TOUR' COLLATE BINARY;",
                           base),
              "Pierre|Yves|1950-02-01|45|ORLEANS|1 RUE HAUTE|45000|ORLEANS");
    EXPECT_EQ(remembrement("SELECT PNomUsage, PPrenomUsage, PCNom, PCprenoms, PADres1, ifnull(PADresCp,'-') FROM "
                           "Personnes WHERE PNom = 'MARTIN' COLLATE BINARY;",
                           base),
              "DURAND|Paul Henri|DURAND|Paul Henri|7 RUE BASSE|-");
    // The owner of CL0204 was recognised as the person inserted above, not added a second time.
    EXPECT_EQ(remembrement("SELECT COUNT(*) FROM Personnes WHERE PNom = 'DUPONT' COLLATE BINARY;", base), "1");
    // A parcel with two kinds of land use has two rows, tied to it by its AIndex; rowid gives them
    // in the order they were written.
    EXPECT_EQ(remembrement("SELECT ZANat, ZASurf FROM ZEVPapport JOIN PApport ON ZANo = AIndex WHERE ANParc = '113' "
                           "COLLATE BINARY ORDER BY ZEVPapport.rowid;",
                           base),
              "VIGNE|250.0\nPRE|0.0");
    // Opened for the user: the file, then the buffer, which holds every line.
    const std::vector<std::string> vus = ouverts();
    ASSERT_EQ(vus.size(), 2u);
    EXPECT_EQ(vus[0], base);
    const std::string tampon = vus[1];
    // The buffer goes to the folder that SetUp put in TEMP.
    EXPECT_EQ(tampon.rfind(win + "\\tmp\\~DUDI_BUFFER_", 0), 0u) << tampon;
    const std::string lignes = lit(tampon);
    EXPECT_EQ(lignes.rfind(std::string("REFARR:") + kBK112 + "1\r\nPARC:45234BK0112;", 0), 0u) << lignes;
    EXPECT_NE(lignes.find("\r\nPROP:;SCI DU PONT;123456789;"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(sys::hostPath(tampon).c_str(), &st), 0);
    // Readable and writable by its owner alone, as the buffer holds the names of the parcels'
    // owners. The mask leaves out the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Again, the same parcels: no new person, account or place name; a
    // buffer of its own; without flag 1 it is not kept.
    {
        ui::Driver d;
        d.close(ui::IDOK);
        EXPECT_EQ(dudi_->UpdateAccess(cles, base.c_str(), 2, 3, nullptr), 0);
    }
    const std::vector<std::string> vus2 = ouverts();
    ASSERT_EQ(vus2.size(), 2u);
    EXPECT_NE(vus2[1], tampon);
    // The second run left the first buffer as it was.
    EXPECT_EQ(lit(tampon), lignes);
    {
        ui::Driver d;
        d.close(ui::IDOK);
        EXPECT_EQ(dudi_->UpdateAccess(cles, base.c_str(), 0, 3, nullptr), 0);
    }
    EXPECT_TRUE(ouverts().empty());
    // The buffers of the first two runs remain; that of the third, run with flags 0, is gone.
    EXPECT_EQ(tavik::test::listHostDir(host + "/tmp").size(), 2u);
    // Totals after three runs. Persons: the 2 inserted and 3 from the service. FOLIOS: 2 inserted
    // and 3 new rows, two of them for account 000008. ZEVPapport: 5 for 4 parcels, since BK0113
    // has two.
    EXPECT_EQ(remembrement("SELECT (SELECT COUNT(*) FROM Personnes), (SELECT COUNT(*) FROM FOLIOS), (SELECT COUNT(*) "
                           "FROM COMPTES), (SELECT COUNT(*) FROM LIEUDITS), (SELECT COUNT(*) FROM PApport), (SELECT "
                           "COUNT(*) FROM ZEVPapport);",
                           base),
              "5|5|3|4|4|5");
}

TEST_F(Exports, AccessFileChosenOrMadeFromTheReference)
{
    // A new file: declined once (the dialog again), then made from the reference.
    const std::string neuf = P("NEUF.MDB");
    CStringArray cles{std::string(kBK112) + "0"};
    {
        ui::Driver d;
        // The answers are queued in the order the dialogs come: name typed, OK, creation declined;
        // the same name again, OK, creation accepted; then OK on the reference.
        d.type(1148, neuf).close(ui::IDOK).answer(ui::IDNO);
        d.type(1148, neuf).close(ui::IDOK).answer(ui::IDYES);
        d.close(ui::IDOK);  // the reference proposed
        EXPECT_EQ(dudi_->UpdateAccess(cles, "AF-1234", 0, 3, nullptr), 0);
        ASSERT_EQ(d.boxes().size(), 2u);
        EXPECT_EQ(d.boxes()[0].text, "Creer ce Fichier '" + neuf + "' ?");
    }
    // With no earlier account in the new file, numbering starts at 000001.
    EXPECT_EQ(remembrement("SELECT ASect, ANParc, AFolio FROM PApport;", neuf), "000BK|112|000001");
    EXPECT_EQ(remembrement("SELECT COUNT(*) FROM CHANTIER;", neuf), "5");
    // Cancelled: nothing asked of the service.
    const std::string avant = service_->heard("r['path'] if r['path'] == '/cdc_resultat.asp' else ''");
    {
        ui::Driver d;
        d.close(ui::IDCANCEL);
        EXPECT_EQ(dudi_->UpdateAccess(cles, "AF-1234", 0, 3, nullptr), 0);
    }
    // The text is the same as before the cancelled run, so no result page was requested in
    // between.
    EXPECT_EQ(service_->heard("r['path'] if r['path'] == '/cdc_resultat.asp' else ''"), avant);
    // A connection given: used as it is and left open. The service's error
    // goes to the errors file beside the database.
    auto c = std::make_shared<db::Connection>();
    c->open("Data Source=" + neuf + ";");
    CStringArray autre{std::string(kBK113) + "0", std::string(kZZ1) + "0"};
    {
        ui::Driver d;
        // No file dialog is scripted and the name passed is not a file: the connection alone
        // decides where the rows go.
        EXPECT_EQ(dudi_->UpdateAccess(autre, "ignoré", 0, 3, &c), 0);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, "Attention il y a 1 ERREURS ");
    }
    // state() is a set of bits, so the open flag is tested with & and not by equality.
    EXPECT_TRUE(c->state() & db::adStateOpen);
    c->close();
    EXPECT_EQ(lit(P("NEUF_Errors.TXT")).rfind("ERR:********* Problème Sur Propriétaires de la Parcelle : Insee:45001", 0),
              0u);
    // The parcel without owners has no account.
    EXPECT_EQ(remembrement("SELECT ANParc, ifnull(AFolio, '-') FROM PApport ORDER BY AIndex;", neuf),
              "112|000001\n113|000001\n1|-");
}

TEST_F(Exports, AccessWithoutKeysTakesItsQuery)
{
    const std::string base = fichierRemembrement("SANS.MDB");
    // The commune row is needed because PApport holds only its index; 45 and 234 make up the code
    // of the parcel. Of the two parcels only 112 lacks an account.
    execute(base, {"INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (1, '45', '234')",
                   "INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, '000BK', '112')",
                   "INSERT INTO PApport (ACommune, ASect, ANParc, AFolio) VALUES (1, '000BK', '113', '000099')"});
    auto papport = [&] { return remembrement("SELECT ANParc, ifnull(AFolio, '-') FROM PApport ORDER BY AIndex;", base); };
    // 112 with a dash and 113 with 000099; each refused query must leave exactly this.
    const std::string initial = papport();
    // What the user types, and the box that ends the export.
    struct Cas {
        const char* requete;
        const char* message;
    } cas[] = {
        {"SELECT * FROM PApport; DELETE FROM PApport", "Requète invalide ; on Quitte"},
        {"DELETE FROM PApport", "Requète invalide ; on Quitte"},
        {"UPDATE PApport SET AFolio = 'X'", "Requète invalide ; on Quitte"},
        {"SELECT * FROM Absente", "Requète invalide ; on Quitte"},
        {"SELECT ACommune FROM PApport",
         "Manque le Champ :'AINSEE'\nManque le Champ :'ASECT'\nManque le Champ :'ANPARC'\n"},
        {"SELECT *, '45234' AS AINSEE FROM PApport WHERE ANParc = '0'", "Pas de Parcelles à Traiter"},
    };
    // Refused in turn: two statements, a DELETE, an UPDATE, an unknown table, a result lacking the
    // needed columns, and one without rows. Missing columns are all listed in a single box. The
    // last query adds AINSEE by an alias because PApport has no such column.
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.requete);
        CStringArray vide;
        ui::Driver d;
        // The first OK accepts the file, then the query is typed over the proposed one and
        // confirmed.
        d.close(ui::IDOK).type(1000, k.requete).close(ui::IDOK);
        EXPECT_EQ(dudi_->UpdateAccess(vide, base.c_str(), 0, 3, nullptr), 0);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].text, k.message);
        EXPECT_EQ(papport(), initial);
    }
    // The proposed query: the contributed parcels without an account.
    {
        CStringArray vide;
        ui::Driver d;
        // The second OK accepts the proposed query unchanged.
        d.close(ui::IDOK).close(ui::IDOK);
        EXPECT_EQ(dudi_->UpdateAccess(vide, base.c_str(), 0, 3, nullptr), 0);
        EXPECT_TRUE(d.boxes().empty());
    }
    // 112 gets 000001: the 000099 that stands only in PApport does not push the numbering up, and
    // 113 keeps it.
    EXPECT_EQ(papport(), "112|000001\n113|000099");
    // This covers every request since the start of the test, so the six refused queries asked
    // nothing of the service. The number 112 is sent padded to four digits.
    EXPECT_EQ(service_->heard("r['query']['txtDnupla'][0] if r['path'] == '/cdc_resultat.asp' else ''"), "0112\n");
    // The file's own ReqDudi: used without asking.
    execute(base, {"INSERT INTO PApport (ACommune, ASect, ANParc) VALUES (1, '000BK', '114')",
                   "CREATE VIEW ReqDudi AS SELECT '45234' AS AINSEE, ASect, ANParc FROM PApport WHERE ANParc = '114'"});
    {
        CStringArray vide;
        ui::Driver d;
        // Only the file dialog is answered, as no query is asked for when the file has its own
        // view.
        d.close(ui::IDOK);
        EXPECT_EQ(dudi_->UpdateAccess(vide, base.c_str(), 0, 3, nullptr), 0);
        EXPECT_TRUE(d.boxes().empty());
    }
    // The view selects 114 alone, which gets the next account, 000002; the two other parcels stay
    // as they were.
    EXPECT_EQ(papport(), "112|000001\n113|000099\n114|000002");
}

}  // namespace
