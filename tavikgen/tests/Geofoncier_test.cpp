// The surveyors' portal exchange against a fake portal on loopback
// (testsupport/serveur_https.py: Python's http.server over TLS with a
// certificate of a test CA made by openssl), on a copy of the sample
// office database read back with the sqlite3 shell. The fake portal logs
// every request with its fields parsed by urllib.parse.parse_qs and its
// multipart parts by Python's email parser; shapely checks the outlines.
#include "tavikgen/office/Geofoncier.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/net/http.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "fundal/geodesy/CtesProj.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GeofTextes.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/tests/BaseBureau.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"
#include "testsupport/serveur_https.h"
#include "widgal/widgets/Ressources.h"

namespace {

using bureau::shell;
using json = nlohmann::json;

// Given to the connection by motDePasseEssai and to the fake portal by SetUp, so the two agree.
// One test also searches the console and the files for it, so it must be a text that cannot turn
// up by chance.
constexpr const char* kMdp = "Mdp-S3cret!x";
constexpr const char* kLogin = "geometre";
// SetUp sets it back to 0, so a test reads how many times motDePasseEssai was asked since its own
// start. Typing in the masked box does not count here.
int g_Demandes = 0;

// Answers in place of the masked box once it is put in GeofConnexion::s_DemandeMotDePasse. It
// fills mdp and returns true each time, so a refusal or a cancelled entry cannot be tried with it.
bool motDePasseEssai(std::string& mdp)
{
    ++g_Demandes;
    mdp = kMdp;
    return true;
}

// The assertion sits in a helper, so a failed write ends only ecrit: the test is marked as failed
// but goes on with the old file.
void ecrit(const char* chemin, const std::string& texte) { ASSERT_TRUE(sys::replaceFile(chemin, texte)); }

// Reads the portal's whole log again at each call, one JSON object per line in the order of the
// log. The result is a snapshot: a test that sends more must call it again, and comparing two
// sizes tells how many requests came in between.
std::vector<json> requetes(const tavik::test::ServeurHttps& s)
{
    std::vector<json> r;
    std::ifstream in(s.dir() + "/requetes.jsonl");
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) r.push_back(json::parse(l));
    return r;
}

// The first value of a field parsed by parse_qs.
std::string champ(const json& r, const char* nom)
{
    // parse_qs gives each field a list of values, hence the [0]. The word returned for a missing
    // field keeps "not sent" apart from "sent empty", which the commune without parcels relies on.
    if (!r.contains("form") || !r["form"].contains(nom)) return "<absent>";
    return r["form"][nom][0].get<std::string>();
}

// A statement on the office connection (the shell cannot write tables
// whose indexes use the suite's collation).
void exec(const std::string& sql, const std::vector<db::Value>& valeurs = {})
{
    // A refused statement becomes a failure that shows the SQL and the driver's text, and the test
    // goes on, rather than an exception that ends it with no hint of the statement.
    try {
        g_pConnGesUlme->execute(sql, nullptr, db::adCmdText, valeurs);
    } catch (const db::Error& e) {
        ADD_FAILURE() << sql << " : " << e.description();
    }
}

// The code goes to the interpreter as one argument without a shell, so only Python's own quoting
// counts. Trailing newlines are cut so that the output of a print compares directly with a text
// such as "True".
std::string python(const std::string& code)
{
    int rc = -1;
    std::string out = tavik::test::runProgram({"/usr/bin/python3", "-c", code}, &rc);
    EXPECT_EQ(rc, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Gives each test its own copy of the office database, its own fake portal and settings that point
// at it. SetUp puts back the static state of the connection and of the window, because tests in
// one process share it, and TearDown undoes the hooks.
class Portail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy inherited from the caller's environment could take the requests meant for the
        // local portal, and an inherited temporary folder could move the files that the document
        // test expects under C:\Temp.
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy", "TEMP",
                              "TMP"})
            ::unsetenv(v);
        // Closes until no count is left, since a connection kept open by an earlier test would
        // still refer to the database file that is replaced just below.
        while (g_CloseGesUlme() > 0) {
        }
        ASSERT_TRUE(sys::createDirectories("C:\\GES"));
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/GESULME/datas.mdb"), bureau::kBase, false));
        // The online mode and the database path must be in the shared settings before
        // g_InitGesUlme runs, because the call takes no argument and works on the copy made above.
        pvg->EnLigne = 1;
        std::strcpy(pvg->BaseGestion, bureau::kBase);
        ASSERT_EQ(g_InitGesUlme(), 1);
        // Names the test CA as the one to trust; without it the portal's "good" certificate would
        // be refused like the "untrusted" one. The object is a member so that the setting lasts as
        // long as the test.
        ini_ = std::make_unique<tavik::test::PlatformIni>("[NET]\nCaFile=" + tavik::test::pkiHttps() + "/ca.pem\n");
        // The portal's port is known only once it runs, so the call to reglages, which writes that
        // port into the settings, has to come after this.
        serveur_ = std::make_unique<tavik::test::ServeurHttps>("portail", "good", kLogin, kMdp);
        ASSERT_GT(serveur_->port(), 0);
        // Drops what the connection holds for the whole process, such as the password and the
        // settings already read. Without it the counts of password requests would depend on which
        // tests ran before.
        GeofConnexion::Oublie();
        GeofConnexion::s_DemandeMotDePasse = &motDePasseEssai;
        g_Demandes = 0;
        InstalleConnexionGeofoncier();
        reglages();
        // The error text is a static member, so a message from an earlier test would otherwise
        // still be there when a test expects it empty.
        CDialGesUlme::m_GeofError.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the office connection it works on is still open; that
        // connection is closed at the end of this method.
        CGesUlme::DeleteCDialGesUlme();
        CDialGesUlme::s_ChoixFichier = nullptr;
        GeofConnexion::s_DemandeMotDePasse = nullptr;
        GeofConnexion::Oublie();
        // Empties the hooks through which the map dialogs log in, so that none outlives the test.
        // The portal and the platform settings go later, with the fixture object itself.
        g_GeofConnexion = {};
        while (g_CloseGesUlme() > 0) {
        }
    }
    std::string adresse() const { return "https://127.0.0.1:" + std::to_string(serveur_->port()); }
    // Rewrites the whole file, so lines added by an earlier call are lost. The text in plus lands
    // at the end, still inside [GEOFONCIER]. A null serveur means the test's own portal. Once a
    // connection has read the settings, GeofConnexion::Oublie is needed before a change counts.
    // The zone holds an '&' on purpose: it must be encoded to arrive whole.
    void reglages(const std::string& plus = "", const char* serveur = nullptr)
    {
        ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[GEOFONCIER]\r\nHttpServeur=" + std::string(serveur ? serveur : adresse().c_str()) +
                                                    "\r\nlogin=" + kLogin +
                                                    "\r\nzone=Bretagne&Nord\r\nenr_cab_createur=CAB-29"
                                                    "\r\nenr_cab_detenteur=CAB-35\r\nenr_ge_createur=GE-1234\r\n" +
                                                    plus);
    }
    // An affair with its parcels (commune, section, number, former number,
    // x, y) marked for the portal.
    struct Parcelle {
        const char* insee;
        // Kept as typed in the office, digits included: "12AB" is split into the prefix 012 and
        // the letters AB only when it is sent.
        const char* section;
        // A former number of 0 means there is none. Parcel 45 with former number 44 gives two
        // entries in the cadastre field, while parcel 7 with 0 gives one.
        int num, anc, x, y;
    };
    void affaire(const std::string& ref, const std::vector<Parcelle>& parcelles, const char* objet = nullptr)
    {
        // The values are chosen to be changed on the way out: the '&' of the title is sent as '/',
        // the code "B 1" as "B1", and only the part of the commune before ';' is used. Day 46000,
        // counted from 30 December 1899, is 9 December 2025, the enr_date_dossier expected later.
        // The second date is what the batch compares with DAT_AURIGE.
        exec("INSERT INTO GAFFAIRES (REF_ARC, ATITRE, NOM_RESCHA, TCOM_INSEE, GOpCode, DAT_OUVERT, DAT_DERMOU) "
             "VALUES (?, 'Bornage & division', 'Martin', '29019;Brest', 'B 1', ?, ?);",
             {db::Value(ref), db::Value(46000.0), db::Value(46010.0)});
        // An empty list leaves the affair without any parcel, which is how the batch test gets its
        // "Pas de parcelle" error.
        for (const Parcelle& p : parcelles)
            exec("INSERT INTO GPARCELLES (REF_ARC, TCOM_INSEE, PSECTION, NUM_PAR, ANC_PAR, CENT_X, CENT_Y, GEOF) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, True);",
                 {db::Value(ref), db::Value(p.insee), db::Value(p.section), db::Value(p.num), db::Value(p.anc),
                  db::Value(p.x), db::Value(p.y)});
        // Without objet no outline row is written.
        if (objet)
            exec("INSERT INTO GCHTMinMax (REF_ARC, NOM_CHT, OBJECT) VALUES (?, 'GEOFONCIER', ?);",
                 {db::Value(ref), db::Value(objet)});
    }
    // The office window showing an affair on its affair page.
    CDialAffaire* pageAffaire(const char* ref)
    {
        // The window's map buttons need the projections.
        EXPECT_TRUE(sys::copyFile(bureau::source("samples/Projections.DEF"), "C:\\TAVIK_32\\INI\\Projections.DEF", false));
        // Must follow the copy of Projections.DEF, and come before the window is made.
        CtesProj::InitProjections(1);
        exec("UPDATE GAFFAIRES SET BudjetPrev=5 WHERE REF_ARC=?;", {db::Value(ref)});  // the save asks for one
        CDialGesUlme* d = bureau::fenetre();
        if (!d) return nullptr;
        // Loads the affair into a window that may already exist. The check on the number field
        // that follows catches a load that left another affair on the page; the clicks of the test
        // would then act on the wrong one.
        d->UpdateDialog(ref);
        EXPECT_EQ(d->m_DialAffaire.itemText(IDC_AFF_NUMERO), ref);
        return &d->m_DialAffaire;
    }
    // Declared before the portal, so it is destroyed after it: the trust setting is still in force
    // while the portal shuts down.
    std::unique_ptr<tavik::test::PlatformIni> ini_;
    std::unique_ptr<tavik::test::ServeurHttps> serveur_;
};

// The boxes a run showed, for the failure messages.
std::string boites(const ui::Driver& d)
{
    std::string t;
    for (const auto& b : d.boxes()) t += "[" + b.title + "] " + b.text + "\n";
    return t;
}

// A portal map dialog without a page: the scripts it is asked to run are
// kept.
struct CarteGeofoncier : CGeoFoncierDlg {
    std::vector<std::string> scripts;
    // Returning 0 tells the dialog that the script ran, so the caller goes on as it would with a
    // real page. A null script is kept as an empty text rather than passed to std::string, which
    // must not be built from null.
    HRESULT ExecScript(const char* script, web::Page*) override
    {
        scripts.push_back(script ? script : "");
        return 0;
    }
};

TEST_F(Portail, SchemePortAndHostOfTheAddress)
{
    const struct {
        const char* serveur;
        // Taken from the address if it names one, otherwise from the scheme: 443 for https in any
        // letter case, and 80 for http or for an address with no scheme at all.
        int port;
        // The host loses the scheme and a trailing slash but keeps a port that was written out, so
        // ":8443" stays. Backslashes after the scheme are read as slashes.
        const char* hote;
        int connecte;
    } cas[] = {{"https://portail.example", 443, "portail.example", 1},
               {"HTTPS://portail.example/", 443, "portail.example", 1},
               {"https:\\\\portail.example", 443, "portail.example", 1},
               {"https://127.0.0.1:8443", 8443, "127.0.0.1:8443", 1},
               {"http://portail.example", 80, "portail.example", 0},
               {"portail.example", 80, "portail.example", 0}};
    for (const auto& c : cas) {
        CDialGesUlme::m_GeofError.clear();
        // With 0 the constructor does not connect, which leaves room to replace m_Serveur before
        // Connecter parses it. The other tests pass 1 and get a connection straight away.
        GeofConnexion g(0);
        g.m_Serveur = c.serveur;
        EXPECT_EQ(g.Connecter(), c.connecte) << c.serveur;
        EXPECT_EQ(g.m_Port, c.port) << c.serveur;
        EXPECT_EQ(g.m_Hote, c.hote) << c.serveur;
        // Credentials only over https: one line in the error log.
        EXPECT_EQ(CDialGesUlme::m_GeofError.empty(), c.connecte == 1) << c.serveur << CDialGesUlme::m_GeofError;
    }
    EXPECT_EQ(g_Demandes, 1);  // the password is asked once per process
}

TEST_F(Portail, APasswordOfThreeCharactersCountsAsMissing)
{
    // With no hook set, the connection shows its own masked box, which the driver below fills in
    // through the keyboard.
    GeofConnexion::s_DemandeMotDePasse = nullptr;  // the masked box itself
    std::string console = tavik::test::consoleOutput([] {
        ui::Driver d;
        // Three characters is the longest entry still treated as no password; the message is then
        // the one for a missing passwd key. The entry is not held either, which is why the next
        // connection shows the box again.
        d.type(IDC_MOTDEPASSE, "abc").key(ui::VK_RETURN);
        GeofConnexion g(1);
        EXPECT_FALSE(g.m_hConnect);
    });
    EXPECT_NE(console.find("Manque champ [GEOFONCIER]:passwd"), std::string::npos) << console;
    {
        ui::Driver d;
        d.type(IDC_MOTDEPASSE, kMdp).key(ui::VK_RETURN);
        GeofConnexion g(1);
        EXPECT_TRUE(g.m_hConnect);
    }
    // Held for the process: no box the third time.
    GeofConnexion::s_DemandeMotDePasse = &motDePasseEssai;
    GeofConnexion g(1);
    EXPECT_TRUE(g.m_hConnect);
    // The hook was set again just before the third connection, so a count of 0 shows that the
    // password typed in the second box was reused and nobody was asked.
    EXPECT_EQ(g_Demandes, 0);
}

TEST_F(Portail, IncompleteSettingsNameTheMissingKeys)
{
    // The length rule holds for the other settings too: the login "abc" has three characters and
    // counts as missing, while the zone "Z123" has four and is accepted. The three enr_ keys are
    // left out altogether.
    ecrit("C:\\TAVIK_32\\INI\\GESULME.ini", "[GEOFONCIER]\r\nHttpServeur=" + adresse() + "\r\nlogin=abc\r\nzone=Z123\r\n");
    ui::Driver d;
    std::string console = tavik::test::consoleOutput([] {
        GeofConnexion g(1);
        EXPECT_FALSE(g.m_hConnect);
    });
    for (const char* k : {"login", "enr_cab_createur", "enr_cab_detenteur", "enr_ge_createur"})
        EXPECT_NE(console.find(std::string("Manque champ [GEOFONCIER]:") + k + "\n"), std::string::npos) << k;
    EXPECT_EQ(console.find("Manque champ [GEOFONCIER]:zone"), std::string::npos);
    // Four keys are missing but the user sees one box; the names of the keys go to the console.
    // The connection made next fails on the same settings and must not add a second box.
    ASSERT_EQ(d.boxes().size(), 1u);
    GeofConnexion g(1);  // the box only once
    EXPECT_EQ(d.boxes().size(), 1u);
}

TEST_F(Portail, ReferencesAreLookedUpAndRepliesSearched)
{
    GeofConnexion g(1);
    ASSERT_TRUE(g.m_hConnect);
    CString r;
    // The two lengths sit on either side of the rule in CheminDossier: a text of up to 19
    // characters is taken as a reference and asked of the portal, while one of 20 or more is taken
    // as a reply and searched for a path.
    const std::string ref19(19, 'R'), ref20(20, 'R');
    EXPECT_EQ(g.CheminDossier(r, ref19.c_str()), "");
    auto q = requetes(*serveur_);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]["verb"], "GET");
    EXPECT_EQ(q[0]["query"]["enr_ref_dossier"][0], ref19);
    EXPECT_EQ(q[0]["query"]["zone"][0], "Bretagne&Nord");
    EXPECT_EQ(q[0]["query"]["enr_cab_createur"][0], "CAB-29");
    EXPECT_EQ(g.CheminDossier(r, ref20.c_str()), "");
    EXPECT_EQ(requetes(*serveur_).size(), 1u);  // searched, not sent
    // The extra element only makes the text longer than 19 characters. "<id>123</id>" alone has 12
    // and would be sent to the portal as a reference.
    EXPECT_EQ(g.CheminDossier(r, "<id>123</id><autre>xxxxxxxxxx</autre>"), "/dossiersoge/dossiers/123");
    // An id without its closing tag gives no path, so a reply cut short cannot lead to a wrong
    // dossier number.
    EXPECT_EQ(CheminDansTexte("<id>123"), "");
    EXPECT_EQ(CheminDansTexte("<dossier href=\"/dossiersoge/dossiers/77\">"), "/dossiersoge/dossiers/77");
}

// Follows one request from the path built by RequeteDossiers to what the portal parsed. Asked as a
// POST with no body, RequeteHttp cuts the path at '?', sends the rest as a form and ends the path
// with a slash.
TEST_F(Portail, APostWithoutBodyMovesTheQueryIntoTheBody)
{
    GeofConnexion g(1);
    CString chemin, r;
    g.RequeteDossiers(chemin, 0);
    EXPECT_EQ(chemin, "/dossiersoge/dossiers?zone=Bretagne%26Nord");
    g.RequeteHttp(r, chemin.c_str(), "POST");
    const auto q = requetes(*serveur_);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]["verb"], "POST");
    EXPECT_EQ(q[0]["path"], "/dossiersoge/dossiers/");
    // The path held "Bretagne%26Nord". Getting the '&' back shows that the query was moved as it
    // stood: encoded a second time it would read "%26" here, and decoded too early it would have
    // split the field in two.
    EXPECT_EQ(q[0]["form"]["zone"][0], "Bretagne&Nord");
    EXPECT_EQ(q[0]["ctype"], "application/x-www-form-urlencoded;charset=UTF-8");
    // The agent name is a fixed word followed by host and port, held to 30 characters. With a port
    // of five digits it has 26, so nothing is cut here.
    EXPECT_EQ(q[0]["agent"], ("HttpGesUlme127.0.0.1:" + std::to_string(serveur_->port())).substr(0, 30));
}

TEST_F(Portail, PdfUploadIsAClosedMultipartBody)
{
    affaire("P1", {{"29019", "AB", 12, 0, 1000, 2000}});
    // The dossier must exist on the portal first, because EnvoiPdf looks it up before it uploads.
    ASSERT_NE(CDialGesUlme::SendGeofoncier("P1", 0), "");
    ASSERT_EQ(CDialGesUlme::m_GeofError, "");
    std::string pdf = "%PDF-1.4\n";
    // The factor 7 is odd, so the bytes run through all 256 values, zero and line ends included. A
    // body handled as text, or cut at a zero byte, would not compare equal. The dashes added after
    // the loop look like the end of a multipart body and must stay part of the file.
    for (int i = 0; i < 200000; ++i) pdf += static_cast<char>((i * 7) % 256);
    pdf += "\r\n--\r\n";
    ecrit("C:\\GES\\doc.pdf", pdf);
    GeofConnexion g(1);
    CString r;
    // The null type and the 0 ask for the defaults, seen below as the code "AM" and a document
    // that is not visible.
    g.EnvoiPdf(r, "P1", "C:\\GES\\doc.pdf", "Plan & PV", nullptr, 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    // The upload is the last request, since the lookup of the dossier goes before it.
    const json& envoi = q.back();
    EXPECT_EQ(envoi["path"], "/dossiersoge/documents");
    EXPECT_EQ(envoi["query"]["doc_description"][0], "Plan & PV");
    EXPECT_EQ(envoi["query"]["doc_code"][0], "AM");
    EXPECT_EQ(envoi["query"]["doc_visible"][0], "false");
    EXPECT_EQ(envoi["query"]["form_name"][0], "DocFoncierUlme");
    EXPECT_TRUE(envoi["closed"].get<bool>());
    ASSERT_EQ(envoi["parts"].size(), 1u);
    EXPECT_EQ(envoi["parts"][0]["name"], "DocFoncierUlme");
    EXPECT_EQ(envoi["parts"][0]["filename"], "doc.pdf");
    EXPECT_EQ(envoi["parts"][0]["type"], "application/pdf");
    // Compares the part saved by the portal byte for byte, so a line end lost or added next to the
    // boundary shows up.
    EXPECT_EQ(tavik::test::readHostFile(serveur_->dir() + "/part_" + std::to_string(envoi["parts"][0]["file"].get<int>()) + ".bin"),
              pdf);

    // 5,120,000 bytes: nothing sent, no error.
    ecrit("C:\\GES\\gros.pdf", "%PDF" + std::string(5120000 - 4, 'x'));
    // The file has exactly the limit, 4 bytes of header and 5119996 of filler, so this pins down
    // that the limit itself is already too large.
    g.EnvoiPdf(r, "P1", "C:\\GES\\gros.pdf");
    EXPECT_EQ(r, "");
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    EXPECT_EQ(requetes(*serveur_).size(), q.size() + 1);  // the dossier's lookup only
}

TEST_F(Portail, EveryFieldOfADossierIsParsedBack)
{
    // Each parcel tests one rule. The first has a section with leading digits and a former number;
    // the second has a section of one letter and two digits, which loses its digits; the third
    // keeps "A1". The last two share their centre, so the three parcels give two points in
    // localisant.
    affaire("A1", {{"29019", "12AB", 45, 44, 150000, 6800000}, {"29019", "A12", 7, 0, 150100, 6800100},
                   {"29019", "A1", 8, 0, 150100, 6800100}},
            "{GEOFONCIER;150000,6800000!100,0!100,100!}");
    exec("INSERT INTO GDOC_ARP (REF_ARC, NUM_DOCARP) VALUES ('A1', '2024 01');");
    exec("INSERT INTO GDOC_ARP (REF_ARC, NUM_DOCARP) VALUES ('A1', '2024/02');");
    const std::string replies = CDialGesUlme::SendGeofoncier("A1", 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    // With no survey report named in the settings, one POST is all the portal sees: a new dossier
    // needs no lookup first.
    ASSERT_EQ(q.size(), 1u);
    const json& r = q[0];
    EXPECT_EQ(r["verb"], "POST");
    EXPECT_TRUE(r["ascii"].get<bool>());
    // The expected cadastre has the former number right after its parcel, and section A1 before A
    // because the rows are in the order of the stored sections, A1 before A12. The space in "2024
    // 01" is dropped and the document numbers are joined by ';'. The outline's offsets count from
    // its first point and the ring is closed by repeating that point.
    const std::pair<const char*, std::string> attendus[] = {
        {"zone", "Bretagne&Nord"},
        {"enr_cab_createur", "CAB-29"},
        {"enr_cab_detenteur", "CAB-35"},
        {"enr_ge_createur", "GE-1234"},
        {"enr_date_dossier", "2025-12-09"},
        {"enr_visible", "true"},
        {"enr_memo", "<![CDATA[Bornage / division(Martin)]]>"},
        {"op_code", "B1"},
        {"dmpc_ref", "202401;2024/02"},
        {"enr_ref_dossier", "A1"},
        {"enr_code_insee", "29019"},
        {"enr_rfu", "-1"},
        {"cadastre", "012,AB,45;012,AB,44;000,A1,8;000,A,7"},
        {"localisant", "150000,6800000;150100,6800100"},
        {"enr_the_geom_wkt", "POLYGON((150000 6800000,150100 6800000,150100 6800100,150000 6800000))"}};
    for (const auto& [nom, valeur] : attendus) EXPECT_EQ(champ(r, nom), valeur) << nom;
    // Lets another library read the outline: a right triangle with two sides of 100 has an area of
    // 5000, so swapped or misplaced coordinates would be noticed.
    EXPECT_EQ(python("from shapely import wkt\ng = wkt.loads('" + champ(r, "enr_the_geom_wkt") +
                     "')\nprint(g.geom_type, g.is_valid, g.area)"),
              "Polygon True 5000.0");
    // Sent: DAT_AURIGE written, and a second batch sends nothing.
    EXPECT_NE(shell("SELECT DAT_AURIGE IS NOT NULL FROM GAFFAIRES WHERE REF_ARC='A1' COLLATE BINARY;"), "0");
    // Takes the sample's other affairs out of the batch. A1 stays eligible by its code, so only
    // the date written by the sending can keep it from going out again.
    exec("UPDATE GAFFAIRES SET GOpCode='0' WHERE REF_ARC<>'A1';");
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("", 0), 0);
    EXPECT_EQ(requetes(*serveur_).size(), 1u);
}

TEST_F(Portail, AFailedExchangeIsReportedWithThePlatformsCode)
{
    affaire("F1", {{"29019", "AB", 12, 0, 1000, 2000}});
    std::string mort;
    {
        // Started only to obtain a port. The server is gone at the end of the block, so the
        // address is well formed but nobody listens there.
        tavik::test::ServeurHttps s("echo", "good");
        mort = "https://127.0.0.1:" + std::to_string(s.port());
    }
    reglages("", mort.c_str());
    GeofConnexion::Oublie();
    GeofConnexion g(1);
    // The handle is valid although the server is dead: nothing goes over the network until a
    // request is made, so the failure appears in RequeteHttp.
    ASSERT_TRUE(g.m_hConnect);
    CString r;
    // 12029 is WinINet's code for "cannot connect", shown in decimal and then in hexadecimal
    // (2efd).
    EXPECT_EQ(g.RequeteHttp(r, "/dossiersoge/dossiers"), "** Problème de Connection HTTP (Err=12029=2efd)\n");
    CDialGesUlme::SendGeofoncier("F1", 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "** Problème de Connection HTTP (Err=12029=2efd)\n\n");
    // The date stays empty after a failure, so the affair is still due and a later batch takes it
    // again.
    EXPECT_EQ(shell("SELECT DAT_AURIGE IS NULL FROM GAFFAIRES WHERE REF_ARC='F1' COLLATE BINARY;"), "1");
}

TEST_F(Portail, PointTable)
{
    // AjoutePoint returns the rank given to the point, counted from 1, or 0 when the same point is
    // already held. The table is passed by reference because it can grow past the size asked for
    // here.
    TablePoints t = NouvelleTablePoints(3);
    EXPECT_EQ(AjoutePoint(t, 7, 10, 20), 1);
    EXPECT_EQ(AjoutePoint(t, 8, 10, 20), 0);  // the same point
    EXPECT_EQ(AjoutePoint(t, 9, 0, 5), 2);
    EXPECT_EQ(AjoutePoint(t, 10, 0, 5), 3);   // x 0 is never a duplicate
    EXPECT_EQ(AjoutePoint(t, 11, 30, 40), 4);  // beyond the size asked: the table grows
    // Four points were stored but the two with x 0 are left out of the list, so only ranks 1 and 4
    // remain.
    EXPECT_EQ(ListePoints(t), "10,20;30,40");
    EXPECT_EQ(t[0], 0);
    // Entry 1 of the table holds the number of points stored, here 4, the two with x 0 included.
    EXPECT_EQ(t[1], 4);
}

TEST_F(Portail, OutlinesAndSections)
{
    // Two points enclose nothing, so the result is empty; the next case shows that three are
    // enough.
    EXPECT_EQ(ContourWkt("{X;1000,2000!10,0!}"), "");
    EXPECT_EQ(ContourWkt("{X;1000,2000!10,0!10,10!}"), "POLYGON((1000 2000,1010 2000,1010 2010,1000 2000))");
    std::string longue = "{X;1000,2000!";
    // Adds 69 offsets to the first point, 70 points in all. The result has 61: ContourWkt keeps at
    // most 60 and then repeats the first one, so even a shortened outline is closed.
    for (int i = 1; i < 70; ++i) longue += std::to_string(i) + "," + std::to_string(i * i % 17) + "!";
    const std::string w = ContourWkt((longue + "}").c_str());
    EXPECT_EQ(python("from shapely import wkt\ng = wkt.loads('" + w + "')\nprint(len(g.exterior.coords), "
                     "g.exterior.coords[0] == g.exterior.coords[-1])"),
              "61 True");
    // Leading digits become a prefix of three figures, 000 if there are none, and are removed from
    // the section: "1A" gives 001 and A. Digits after the letter stay in "A1" but are dropped from
    // "A12".
    const struct {
        const char *avant, *prefixe, *apres;
    } cas[] = {{"12AB", "012", "AB"}, {"A12", "000", "A"}, {"A1", "000", "A1"}, {"1A", "001", "A"},
               {"123ZE", "123", "ZE"}, {"ZE", "000", "ZE"}};
    for (const auto& c : cas) {
        // RegleSection works on s in place and writes the prefix into p, so s must be a fresh copy
        // for each row.
        CString s = c.avant, p;
        RegleSection(s, p);
        EXPECT_EQ(p + "," + s, std::string(c.prefixe) + "," + c.apres) << c.avant;
    }
}

TEST_F(Portail, AnExistingDossierIsLookedUpAndEveryFieldPut)
{
    affaire("E1", {{"29019", "AB", 12, 0, 1000, 2000}});
    CDialGesUlme::SendGeofoncier("E1", 0);
    ASSERT_EQ(CDialGesUlme::m_GeofError, "");
    // Changes the affair between the two sendings so that the fields of the PUT can be told from
    // those of the first POST.
    exec("UPDATE GAFFAIRES SET ATITRE='Nouveau titre' WHERE REF_ARC='E1';");
    CDialGesUlme::SendGeofoncier("E1", 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    // One request for the first sending, three for the second: the POST is tried again, the portal
    // does not accept it for a known reference, the dossier is looked up, and the same fields go
    // out as a PUT to the path found.
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1]["verb"], "POST");
    EXPECT_EQ(q[2]["verb"], "GET");
    EXPECT_EQ(q[2]["query"]["enr_ref_dossier"][0], "E1");
    EXPECT_EQ(q[3]["verb"], "PUT");
    EXPECT_EQ(q[3]["path"], "/dossiersoge/dossiers/100/");
    EXPECT_EQ(q[3]["form"], q[1]["form"]);
    EXPECT_EQ(champ(q[3], "enr_memo"), "<![CDATA[Nouveau titre(Martin)]]>");
}

TEST_F(Portail, PointsRefusedAsNotUniqueAreMovedInOrder)
{
    // Parcels 12 and 13 share a centre, so one move has to be written back to both of them.
    affaire("U1", {{"29019", "AB", 12, 0, 1000, 2000}, {"29019", "AB", 13, 0, 1000, 2000}, {"29019", "AC", 1, 0, 3000, 4000}});
    tavik::test::writeHostFile(serveur_->dir() + "/refus.json",
                               R"({"1000,2000": -1, "1000,2001": -1, "1000,1999": -1, "3000,4000": -1, "3000,4001": -1,
                                   "3000,3999": -1, "3001,4000": -1, "3001,4001": -1, "3001,3999": -1, "2999,4000": -1,
                                   "2999,4001": -1, "2999,3999": -1})");
    CDialGesUlme::SendGeofoncier("U1", 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    std::vector<std::string> essais;
    // A PUT with a single field is a trial of one point; the final PUT also carries only
    // localisant, so it appears in this list as well if its form has no other field.
    for (const json& r : q)
        if (r["verb"] == "PUT" && r["form"].size() == 1) essais.push_back(champ(r, "localisant"));
    // The trial order is x, then x+1, then x-1, and for each of them y, y+1, y-1. The first point
    // is accepted at its fourth trial, 1001,2000. The second has all nine positions refused and is
    // given up.
    EXPECT_EQ(essais, (std::vector<std::string>{"1000,2000", "1000,2001", "1000,1999", "1001,2000", "3000,4000",
                                                 "3000,4001", "3000,3999", "3001,4000", "3001,4001", "3001,3999",
                                                 "2999,4000", "2999,4001", "2999,3999"}));
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q.back()["verb"], "PUT");
    EXPECT_EQ(champ(q.back(), "localisant"), "1001,2000");  // the point refused nine times is no longer sent
    // One POST for the dossier, 4 + 9 = 13 trials, and a last PUT with the points that are left.
    EXPECT_EQ(q.size(), 1u + 13u + 1u);
    // The accepted move is stored for both parcels of the shared centre, while the point given up
    // keeps the coordinates it had in the database.
    EXPECT_EQ(shell("SELECT NUM_PAR, CENT_X, CENT_Y FROM GPARCELLES WHERE REF_ARC='U1' COLLATE BINARY ORDER BY NUM_PAR;"),
              "1|3000|4000\n12|1001|2000\n13|1001|2000");
}

TEST_F(Portail, TwoCommunesGiveTwoDossiers)
{
    // One affair with a parcel in each of two communes. The first commune keeps the plain
    // reference and the next gets the suffix _001; cadastre and localisant must each hold only the
    // parcels of their own commune.
    affaire("C1", {{"29019", "AB", 12, 0, 1000, 2000}, {"29020", "ZK", 3, 0, 5000, 6000}});
    CDialGesUlme::SendGeofoncier("C1", 0);
    EXPECT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(champ(q[0], "enr_ref_dossier"), "C1");
    EXPECT_EQ(champ(q[0], "enr_code_insee"), "29019");
    EXPECT_EQ(champ(q[0], "cadastre"), "000,AB,12");
    EXPECT_EQ(champ(q[0], "localisant"), "1000,2000");
    EXPECT_EQ(champ(q[1], "enr_ref_dossier"), "C1_001");
    EXPECT_EQ(champ(q[1], "enr_code_insee"), "29020");
    EXPECT_EQ(champ(q[1], "cadastre"), "000,ZK,3");
    EXPECT_EQ(champ(q[1], "localisant"), "5000,6000");
}

TEST_F(Portail, BatchCountsErrorsAndWritesItsLog)
{
    affaire("B1", {{"29019", "AB", 12, 0, 1000, 2000}});
    affaire("B2", {});  // no parcel, no outline
    exec("UPDATE GAFFAIRES SET GOpCode='0' WHERE REF_ARC NOT IN ('B1','B2');");
    ui::Driver d;
    // The return value counts the affairs sent, not those tried: B1 goes out and B2 is refused
    // before any request, so the portal sees one.
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("", 1), 1);
    EXPECT_EQ(requetes(*serveur_).size(), 1u);
    ASSERT_GE(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].text, "\n 1 Affaires envoyées (OK) , 1 en erreurs\n");
    EXPECT_NE(d.boxes()[1].text.find("B2 : Pas de parcelle ; Pensez à Cocher les Parcelles à Envoyer"), std::string::npos);
    // The log lies beside the office database and takes its name from it, datas.mdb giving
    // datas_Geofoncier.log.
    std::string log = tavik::test::readHostFile(sys::hostPath("C:\\GES\\datas_Geofoncier.log"));
    EXPECT_NE(log.find("****** Poste:"), std::string::npos) << log;
    EXPECT_NE(log.find("Affaires OK:\nB1;\n *****ERREURS****\nError on:\nB2 : Pas de parcelle"), std::string::npos) << log;
    EXPECT_NE(log.find("********** FIN ENVOI GEOFONCIER du "), std::string::npos) << log;

    // Without a connection nothing is sent and the affair counts as an error.
    exec("UPDATE GAFFAIRES SET DAT_DERMOU=DAT_AURIGE+1 WHERE REF_ARC='B1';");
    reglages("", "http://127.0.0.1:1");
    GeofConnexion::Oublie();  // the settings are read again
    // B1 was made due again by a modification date later than its sending date. It is therefore
    // tried, fails for want of a connection and is not counted as sent.
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("", 0), 0);
    log = tavik::test::readHostFile(sys::hostPath("C:\\GES\\datas_Geofoncier.log"));
    EXPECT_NE(log.find("B1 : ** GEOFONCIER : adresse du serveur sans https"), std::string::npos) << log;
    EXPECT_NE(log.find("** Pas de connexion GEOFONCIER"), std::string::npos) << log;
}

TEST_F(Portail, ATypedQueryNameMustNameAStoredQueryOrTable)
{
    ui::Driver d;
    const std::string avant = shell("SELECT count(*) FROM GAFFAIRES;");
    // The text must match a stored name as a whole. This one starts like a valid query but names
    // nothing, so the result is -3, and the row count checked below shows that the second
    // statement was not run.
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("SELECT * FROM GAFFAIRES; DELETE FROM GAFFAIRES", 1), -3);
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("Pas_De_Requete", 1), -3);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].text.rfind("Problème de requète ou d'Ouverture de la DATABASE:", 0), 0u);
    EXPECT_EQ(shell("SELECT count(*) FROM GAFFAIRES;"), avant);
    // In the database a stored query is a view, so this creates a name that the batch accepts. Its
    // own filter leaves only Q1, and the other affairs need not be excluded.
    exec("CREATE VIEW EnvoiTest AS SELECT * FROM GAFFAIRES WHERE REF_ARC='Q1';");
    affaire("Q1", {{"29019", "AB", 12, 0, 1000, 2000}});
    EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("EnvoiTest", 0), 1);
}

TEST_F(Portail, DocumentsAreReadBackAndOnlyPdfsOpened)
{
    affaire("R1", {{"29019", "AB", 12, 0, 1000, 2000}});
    // The survey report named by the settings ("%s": the affair).
    reglages("ReportPdf=C:\\PV\\%s.pdf\r\n");
    ASSERT_TRUE(sys::createDirectories("C:\\PV"));
    const std::string pv = "%PDF-1.5 rapport R1";
    ecrit("C:\\PV\\R1.pdf", pv);
    // With ReportPdf set and the file present, the sending also uploads the report, after the
    // dossier itself. It goes out as a visible document of type PV, unlike a plain EnvoiPdf call
    // with its defaults.
    CDialGesUlme::SendGeofoncier("R1", 0);
    ASSERT_EQ(CDialGesUlme::m_GeofError, "");
    const auto q = requetes(*serveur_);
    ASSERT_EQ(q.back()["path"], "/dossiersoge/documents");
    EXPECT_EQ(q.back()["query"]["doc_code"][0], "PV");
    EXPECT_EQ(q.back()["query"]["doc_description"][0], "PV de Bornage definitif");
    EXPECT_EQ(q.back()["query"]["doc_visible"][0], "true");
    // A document that is not a PDF, under a label that climbs folders.
    ecrit("C:\\GES\\faux.pdf", "MZ not a pdf");
    GeofConnexion g(1);
    CString r;
    g.EnvoiPdf(r, "R1", "C:\\GES\\faux.pdf", "..\\..\\x:y/../evil");

    // Static because the lambda put in s_Ouvre has to convert to a plain function pointer: it can
    // capture nothing but may use static objects. It is cleared since it would keep its contents
    // if the test ran twice.
    static std::vector<std::string> ouverts;
    ouverts.clear();
    // The opener is a static member, so the former one is kept and put back as soon as
    // ReadGeofoncier returns; otherwise later tests would record here instead of opening.
    auto* avant = CDialGesUlme::s_Ouvre;
    CDialGesUlme::s_Ouvre = [](const std::string& f) {
        ouverts.push_back(f);
        return true;
    };
    ui::Driver d;
    d.answer(ui::IDYES);
    const std::string texte = CDialGesUlme::ReadGeofoncier("R1", 0);
    CDialGesUlme::s_Ouvre = avant;
    // Two documents come back but one box is shown: the file that does not start as a PDF is
    // reported in the error text without a question.
    EXPECT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(texte.find("<doc_libelle>PV de Bornage definitif</doc_libelle>"), std::string::npos) << texte;
    ASSERT_EQ(ouverts.size(), 1u);
    EXPECT_EQ(ouverts[0], "C:\\Temp\\~PV de Bornage definitif.pdf");
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath(ouverts[0])), pv);
    // The file that is not a PDF is still written under its cleaned name; it is just not handed to
    // the opener.
    EXPECT_EQ(tavik::test::readHostFile(sys::hostPath("C:\\Temp\\~xyevil.pdf")), "MZ not a pdf");
    EXPECT_NE(CDialGesUlme::m_GeofError.find("Document non PDF"), std::string::npos);
    // Dots, slashes, backslashes and the colon are dropped from the label, so it cannot lead out
    // of the temporary folder. An empty label gets a default name, and an extension already there
    // in capitals is not doubled.
    EXPECT_EQ(NomDocument("..\\..\\x:y/../evil"), "xyevil.pdf");
    EXPECT_EQ(NomDocument(""), "MyDoc.pdf");
    EXPECT_EQ(NomDocument("Plan.PDF"), "Plan.PDF");
}

TEST_F(Portail, ThePasswordIsNeverPrintedLoggedOrWritten)
{
    // Puts an old-style password key in the settings: it must be reported as ignored, and its
    // value must not reach the console either.
    reglages(std::string("passwd=") + "Ancien-Secret\r\n");
    affaire("S1", {{"29019", "AB", 12, 0, 1000, 2000}});
    exec("UPDATE GAFFAIRES SET GOpCode='0' WHERE REF_ARC<>'S1';");
    ui::Driver d;
    std::string console = tavik::test::consoleOutput([] {
        EXPECT_EQ(CDialGesUlme::AffaireExportVersGeoFoncier("", 0), 1);
        CDialGesUlme::ReadGeofoncier("S1", 0);
        // The map dialogs' login goes through the connection.
        std::string reponse;
        ASSERT_TRUE(g_GeofConnexion.login);
        // Port 0 accepts no connection, so the login has to come back with false. It is inside the
        // captured block so that whatever the failure prints is searched as well.
        EXPECT_TRUE(g_GeofConnexion.login((std::string("https://127.0.0.1:") + "0").c_str(), reponse) == false);
    });
    {
        std::string reponse;
        const std::string a = adresse() + "/?login=''";
        EXPECT_TRUE(g_GeofConnexion.login(a.c_str(), reponse));
        const auto q = requetes(*serveur_);
        EXPECT_EQ(q.back()["verb"], "POST");
        EXPECT_EQ(q.back()["path"], "/");
        EXPECT_EQ(champ(q.back(), "username"), kLogin);
        // The portal's log shows "ok" in the password field rather than the password itself; the
        // user name is logged as sent.
        EXPECT_EQ(champ(q.back(), "password"), "ok");
    }
    EXPECT_NE(console.find("la clé passwd des réglages est ignorée"), std::string::npos);
    EXPECT_NE(console.find("****** Retour *****"), std::string::npos);
    EXPECT_EQ(console.find(kMdp), std::string::npos);
    EXPECT_EQ(console.find("Ancien-Secret"), std::string::npos);
    // Every file the run wrote under the test's root, but the fake portal's.
    const std::string b64 = python("import base64; print(base64.b64encode(b'" + std::string(kLogin) + ":" + kMdp +
                                   "').decode())");
    int fichiers = 0;
    // Walks the test's whole file tree and looks for the password both as it stands and in the
    // base64 form of login:password used by HTTP Basic authentication.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tavik::test::rootPath())) {
        if (!e.is_regular_file() || e.path().string().find("/https") != std::string::npos ||
            e.path().string().find("/pki") != std::string::npos)
            continue;
        const std::string t = tavik::test::readHostFile(e.path().string());
        ++fichiers;
        EXPECT_EQ(t.find(kMdp), std::string::npos) << e.path();
        EXPECT_EQ(t.find(b64), std::string::npos) << e.path();
    }
    // Guards against a search that finds nothing because it read nothing: the run must have left
    // at least three files to look through.
    EXPECT_GT(fichiers, 2);
    EXPECT_EQ(g_Demandes, 1);
}

// ------------------------------------------------------------- connection

TEST_F(Portail, UntrustedExpiredOrMisnamedCertificatesFailBeforeAnyRequest)
{
    // Each certificate breaks one check, and each has its own platform code, so a test that got
    // the wrong refusal would not pass.
    const struct {
        const char* cert;
        int code;
    } cas[] = {{"untrusted", net::ERROR_INTERNET_INVALID_CA},
               {"wronghost", net::ERROR_INTERNET_SEC_CERT_CN_INVALID},
               {"expired", net::ERROR_INTERNET_SEC_CERT_DATE_INVALID}};
    affaire("C1", {{"29019", "AB", 12, 0, 1000, 2000}});
    for (const auto& c : cas) {
        tavik::test::ServeurHttps s("portail", c.cert, kLogin, kMdp);
        ASSERT_GT(s.port(), 0);
        reglages("", ("https://127.0.0.1:" + std::to_string(s.port())).c_str());
        // Without this the connection would go on with the address of the server of the previous
        // round.
        GeofConnexion::Oublie();
        char attendu[80];
        std::snprintf(attendu, sizeof attendu, "** Problème de Connection HTTP (Err=%d=%x)\n", c.code, c.code);
        GeofConnexion g(1);
        // The connection object is valid at this point because the certificate is only seen during
        // the handshake, which the first request starts.
        ASSERT_TRUE(g.m_hConnect) << c.cert;
        CString r;
        EXPECT_EQ(g.RequeteHttp(r, "/dossiersoge/dossiers"), attendu) << c.cert;
        CDialGesUlme::SendGeofoncier("C1", 0);
        EXPECT_EQ(CDialGesUlme::m_GeofError, std::string(attendu) + "\n") << c.cert;
        // The handshake failed: the portal heard no request, so neither the
        // login nor the password.
        EXPECT_TRUE(requetes(s).empty()) << c.cert;
    }
    EXPECT_EQ(shell("SELECT DAT_AURIGE IS NULL FROM GAFFAIRES WHERE REF_ARC='C1' COLLATE BINARY;"), "1");
}

TEST_F(Portail, APlainHttpPortalIsNeverContacted)
{
    affaire("H1", {{"29019", "AB", 12, 0, 1000, 2000}});
    // Would answer any request with success, so a connection made by mistake would not fail by
    // itself; the count of accepted connections at the end is what proves that there was none.
    tavik::test::LoopbackServer http([](int fd) {
        tavik::test::receiveSome(fd, 2000);
        tavik::test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    reglages("", ("http://127.0.0.1:" + std::to_string(http.port())).c_str());
    GeofConnexion::Oublie();
    {
        GeofConnexion g(1);
        EXPECT_FALSE(g.m_hConnect);
    }
    EXPECT_NE(CDialGesUlme::m_GeofError.find("adresse du serveur sans https"), std::string::npos)
        << CDialGesUlme::m_GeofError;
    CDialGesUlme::SendGeofoncier("H1", 0);
    // The literal is split after \xE9 because a hexadecimal escape takes all the hex digits that
    // follow, and the next letter, 'e', is one of them.
    EXPECT_EQ(CDialGesUlme::m_GeofError,
              "** GEOFONCIER : adresse du serveur sans https refus\xE9" "e (identifiants)\n"
              "** Pas de connexion GEOFONCIER\n");
    CDialGesUlme::ReadGeofoncier("H1", 0);
    EXPECT_EQ(http.accepted(), 0);
}

// ------------------------------------------------------------- affair page

TEST_F(Portail, AffairPageSendsTheAffairAndSaysSo)
{
    affaire("G1", {{"29019", "AB", 12, 0, 1000, 2000}});
    CDialAffaire* p = pageAffaire("G1");
    ASSERT_NE(p, nullptr);
    CDialGesUlme* d = p->m_pDialGesUlme;
    ASSERT_NE(d->m_ModifAffaire, 0u);  // never sent
    // An affair with unsent changes has its button enabled. After a successful sending the flag is
    // 0 and the button is disabled, which is what the checks below the first run look for.
    ASSERT_TRUE(ui::Window(p->item(IDC_AFF_GEOF)).isEnabled());
    {
        ui::Driver pilote;
        pilote.click(IDC_AFF_GEOF).answer(ui::IDOK);
        pilote.run(p->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u) << boites(pilote);
        EXPECT_EQ(pilote.boxes()[0].text, "Mise à Jour réussie");
    }
    EXPECT_EQ(d->m_ModifAffaire, 0u);
    EXPECT_FALSE(ui::Window(p->item(IDC_AFF_GEOF)).isEnabled());
    const auto q = requetes(*serveur_);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]["verb"], "POST");
    EXPECT_EQ(champ(q[0], "enr_ref_dossier"), "G1");
    EXPECT_EQ(shell("SELECT DAT_AURIGE IS NOT NULL FROM GAFFAIRES WHERE REF_ARC='G1' COLLATE BINARY;"), "1");
    // A failed sending shows no success.
    reglages("", "http://127.0.0.1:1");
    GeofConnexion::Oublie();
    // The sending that worked disabled the button, so it is enabled by hand here to let the second
    // click reach the handler.
    ui::Window(p->item(IDC_AFF_GEOF)).enable(true);
    ui::Driver echec;
    echec.click(IDC_AFF_GEOF);
    echec.run(p->hwnd());
    EXPECT_TRUE(echec.boxes().empty()) << boites(echec);
    EXPECT_NE(CDialGesUlme::m_GeofError.find("** Pas de connexion GEOFONCIER\n"), std::string::npos);
}

// Receives the path and filter offered to the file chooser, so a test can check it. If it is still
// empty, the chooser was not opened.
std::string g_Initial;
std::string g_Choisi;
// Plays the user in the file chooser: it returns the file in g_Choisi, and an empty g_Choisi
// stands for Cancel.
bool choixEssai(const std::string& initial, std::string& choisi)
{
    g_Initial = initial;
    choisi = g_Choisi;
    return !g_Choisi.empty();
}

TEST_F(Portail, PdfButtonAsksFileVisibilityDescriptionAndTypeThenUploads)
{
    // Gives the affairs numbered 1000 to 1999 their folder. Affair 1500 falls in that range, so
    // the chooser must start in its own subfolder, C:\CHANTIERS\AFF\1500.
    ecrit("C:\\TAVIK_32\\INI\\services.ini", "1000;1999;C:\\CHANTIERS\\AFF\\;x\r\n");
    affaire("1500", {{"29019", "AB", 12, 0, 1000, 2000}});
    CDialGesUlme::s_ChoixFichier = &choixEssai;
    g_Initial.clear();
    g_Choisi.clear();
    // Not on the portal yet.
    CDialAffaire* p = pageAffaire("1500");
    ASSERT_NE(p, nullptr);
    {
        ui::Driver pilote;
        pilote.click(IDC_AFF_PDFGEOF);
        pilote.run(p->hwnd());
        ASSERT_EQ(pilote.boxes().size(), 1u) << boites(pilote);
        EXPECT_EQ(pilote.boxes()[0].text, "Affaire non Accessible dans Geofoncier");
    }
    // The lookup comes before the chooser: for an affair the portal does not hold, the user gets
    // the message without first being made to pick a file.
    EXPECT_EQ(g_Initial, "");
    ASSERT_NE(CDialGesUlme::SendGeofoncier("1500", 0), "");
    ASSERT_EQ(CDialGesUlme::m_GeofError, "");
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 5000; ++i) pdf += static_cast<char>((i * 13) % 256);
    ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\AFF\\1500"));
    ecrit("C:\\CHANTIERS\\AFF\\1500\\Plan.bornage.pdf", pdf);
    // Cancelling the file chooser ends it: nothing sent.
    const std::size_t avant = requetes(*serveur_).size();
    {
        ui::Driver pilote;
        pilote.click(IDC_AFF_PDFGEOF);
        pilote.run(p->hwnd());
        EXPECT_TRUE(pilote.boxes().empty()) << boites(pilote);
    }
    EXPECT_EQ(g_Initial, "C:\\CHANTIERS\\AFF\\1500\\*.PDF");
    EXPECT_EQ(requetes(*serveur_).size(), avant + 1);  // the dossier's lookup only
    // The whole dialogue: visible, a description, a refused type, then "pb".
    g_Choisi = "C:\\CHANTIERS\\AFF\\1500\\Plan.bornage.pdf";
    std::string description, type;
    // Selects the whole proposal, so that the text typed next replaces it instead of being added
    // to it.
    auto tout = [] { ui::Edit(sys::getFocus()).setSel(0, -1); };
    {
        ui::Driver pilote;
        // The steps run in the order of the dialogue: visible, the description read and replaced,
        // the type read and replaced. "xx" is refused and the box comes back, hence one more
        // selection before "pb".
        pilote.click(IDC_AFF_PDFGEOF)
            .answer(ui::IDYES)
            .call([&] { description = ui::Window(sys::getFocus()).text(); })
            .call(tout)
            .type(IDC_EDIT_LIGNE, "Plan & PV sign\xE9")
            .key(ui::VK_RETURN)
            .call([&] { type = ui::Window(sys::getFocus()).text(); })
            .call(tout)
            .type(IDC_EDIT_LIGNE, "xx")
            .key(ui::VK_RETURN)
            .call(tout)
            .type(IDC_EDIT_LIGNE, "pb")
            .key(ui::VK_RETURN)
            .answer(ui::IDOK);
        pilote.run(p->hwnd());
        // Only the visibility question and the final message are boxes: the refused type just asks
        // again, without a message.
        ASSERT_EQ(pilote.boxes().size(), 2u) << boites(pilote);
        EXPECT_EQ(pilote.boxes()[0].text, "Dossier Visible ?");
        EXPECT_EQ(pilote.boxes()[1].text, "Envoi Pdf Réussi");
    }
    // The proposed description is the file name with its dots turned into spaces.
    EXPECT_EQ(description, "Plan bornage pdf");
    EXPECT_EQ(type, "PV");
    const auto q = requetes(*serveur_);
    const json& envoi = q.back();
    EXPECT_EQ(envoi["path"], "/dossiersoge/documents");
    // The '&' survives the encoding of the query, while the accented letter is sent without its
    // accent. The type typed in small letters goes out in capitals.
    EXPECT_EQ(envoi["query"]["doc_description"][0], "Plan & PV signe");
    EXPECT_EQ(envoi["query"]["doc_code"][0], "PB");
    EXPECT_EQ(envoi["query"]["doc_visible"][0], "true");
    ASSERT_EQ(envoi["parts"].size(), 1u);
    EXPECT_EQ(envoi["parts"][0]["filename"], "Plan.bornage.pdf");
    EXPECT_EQ(tavik::test::readHostFile(serveur_->dir() + "/part_" +
                                        std::to_string(envoi["parts"][0]["file"].get<int>()) + ".bin"),
              pdf);
    // Cancelling the type's box ends it too.
    const std::size_t envois = requetes(*serveur_).size();
    ui::Driver annule;
    // No to the visibility, Return to accept the description, then Escape in the type's box. The
    // last step before the upload must still be able to stop it.
    annule.click(IDC_AFF_PDFGEOF).answer(ui::IDNO).key(ui::VK_RETURN).key(ui::VK_ESCAPE);
    annule.run(p->hwnd());
    EXPECT_EQ(annule.boxes().size(), 1u) << boites(annule);
    EXPECT_EQ(requetes(*serveur_).size(), envois + 1);  // the lookup, no upload
}

TEST_F(Portail, LookingTheAffairUpShowsItAndAsksTheMapToFindIt)
{
    affaire("V1", {{"29019", "AB", 12, 0, 1000, 2000}});
    ASSERT_NE(CDialGesUlme::SendGeofoncier("V1", 0), "");
    CarteGeofoncier carte;
    // The dialog registers itself when it is built, and the office page finds the map through this
    // pointer. If another map were registered, the scripts would not arrive in carte.
    ASSERT_EQ(vfVar.pGeofoncier, &carte);
    ASSERT_TRUE(carte.create(ui::kWindowClass, "GEOFONCIER", ui::WS_POPUP, {0, 0, 200, 100}, 0));
    CDialAffaire* p = pageAffaire("V1");
    ASSERT_NE(p, nullptr);
    ui::Driver pilote;
    const std::string console = tavik::test::consoleOutput([&] {
        pilote.click(IDC_AFF_VOIRGEOF);
        pilote.run(p->hwnd());
    });
    EXPECT_TRUE(pilote.boxes().empty()) << boites(pilote);  // the result is in the text window
    EXPECT_NE(console.find("Résultat GEOFONCIER de l'Affaire : V1"), std::string::npos) << console;
    EXPECT_NE(console.find("<dossier><id>100</id>"), std::string::npos) << console;
    EXPECT_EQ(carte.scripts, std::vector<std::string>{"searchDossier('V1');"});
    // An affair the portal does not hold: its message, the map not asked.
    affaire("V2", {});
    // The helper pageAffaire sets the budget for the affair it opens, but V2 is loaded into the
    // window directly, so the save needs it set here.
    exec("UPDATE GAFFAIRES SET BudjetPrev=5 WHERE REF_ARC='V2';");
    p->m_pDialGesUlme->UpdateDialog("V2");
    ui::Driver absent;
    tavik::test::consoleOutput([&] {
        absent.click(IDC_AFF_VOIRGEOF);
        absent.run(p->hwnd());
    });
    ASSERT_EQ(absent.boxes().size(), 1u) << boites(absent);
    EXPECT_EQ(absent.boxes()[0].text, "Affaire 'V2' Non Trouvée en Géofoncier");
    // Still the one script of V1: an affair the portal does not hold must not make the map search.
    EXPECT_EQ(carte.scripts.size(), 1u);
    carte.destroy();
}

}  // namespace

// ------------------------------------------------------------ a land-consolidation file

namespace {

// The folder's number, 1234, is what the proposed affair number and the dossier names such as
// 1234_R001 come from.
constexpr const char* kChtRemb = "C:\\CHANTIERS\\AFF\\1234\\REMEMB.CHT";
constexpr const char* kRemb = "C:\\CHANTIERS\\AFF\\1234\\REMB.MDB";

// The office window of the process, deleted with the object.
struct Fenetre {
    // May be null, so each test checks it before using the window. Being a local object, it also
    // removes the window when an assertion leaves the test early.
    CDialGesUlme* d = CGesUlme::CDialGesUlme(0, 3);
    ~Fenetre() { CGesUlme::DeleteCDialGesUlme(); }
};

// from_chars does not depend on the locale's decimal sign, but it does not skip blanks either, so
// they are skipped first. A text that holds no number gives 0.
double reel(const std::string& t)
{
    double v = 0;
    const std::size_t d = t.find_first_not_of(" \t");
    if (d != std::string::npos) std::from_chars(t.data() + d, t.data() + t.size(), v);
    return v;
}

// cs2cs from CC47 to Lambert 93 (both RGF93), in metres.
std::pair<double, double> versL93(double x, double y)
{
    // The buffer takes x in its first 30 characters, a blank, then y. to_chars writes a point as
    // decimal sign in any locale, which is the form cs2cs reads.
    char entree[64];
    char* fin = std::to_chars(entree, entree + 30, x, std::chars_format::fixed, 4).ptr;
    *fin++ = ' ';
    fin = std::to_chars(fin, entree + 62, y, std::chars_format::fixed, 4).ptr;
    int rc = -1;
    const std::string out = tavik::test::runProgram(
        {"/bin/sh", "-c", "echo '" + std::string(entree, fin) + "' | cs2cs EPSG:3947 EPSG:2154 -f %.4f"}, &rc);
    EXPECT_EQ(rc, 0) << out;
    const std::size_t tab = out.find_first_of(" \t");
    return {reel(out), tab == std::string::npos ? 0 : reel(out.substr(tab))};
}

}  // namespace

// Adds a land-consolidation chantier to the portal fixture: its text file names the database and
// the CC47 projection, while the office works in Lambert 93, so the centres have to be converted
// on the way out.
class Remembrement : public Portail {
protected:
    void SetUp() override
    {
        Portail::SetUp();
        // A failed assertion in the base SetUp only leaves that method. Without this check the
        // set-up would go on with no portal or database.
        if (HasFatalFailure()) return;
        for (const std::string& d : {std::string(pvg->DirRef) + "INI", std::string(pvg->DirLocal) + "INI"}) {
            ASSERT_TRUE(sys::createDirectories(d));
            ASSERT_TRUE(sys::copyFile(bureau::source("samples/Projections.DEF"), d + "\\Projections.DEF", false));
        }
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/INI/services.ini"),
                                  std::string(pvg->DirLocal) + "INI\\services.ini", false));
        CtesProj::InitProjections(1);
        // The expected points are Lambert 93 coordinates, so the office's own projection has to be
        // the "L-93" entry of the file just loaded; these two checks make a different default fail
        // here and not in the comparisons.
        ASSERT_NE(CtesProj::g_pProjDefGesulme, nullptr);
        ASSERT_EQ(CtesProj::g_pProjDefGesulme, CtesProj::GetProjection("L-93"));
        ASSERT_TRUE(sys::createDirectories("C:\\CHANTIERS\\AFF\\1234"));
        ecrit(kChtRemb, "'Remembrement de Saran\r\n$VARCHT;TITRE;Aménagement de Saran\r\n$VARCHT;DWG_DXF;.DXF\r\n"
                        "$VARCHT;TABLES_DEF;STYLES.WAU;TABLE.LGN;TABLE.SYM;CARTOUCHE.DWG\r\n"
                        "$FUNDAL;FICHIERS;C:\\CHANTIERS\\AFF\\1234\\REMB.MDB\r\n$GESULME;PROJECTION;LZ93-CC47:\r\n");
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), kRemb, false));
        // Communes 1 and 3, and one whose code has 4 characters.
        base({"UPDATE CHANTIER SET VALEUR = '12/05/2021' WHERE NOM = 'pvdatclo'",
              "UPDATE CHANTIER SET VALEUR = 'GE-99' WHERE NOM = 'enr_ge_createur'",
              "INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (1, '45', '302'), (2, '45', '01'), (3, '45', '232')",
              "INSERT INTO PApport (ACommune, ASect, ANParc, AXyCentro) VALUES (1, 'BK', '113', '1618100.0,6301050.0'),"
              " (1, 'BK', '112', '1618000.4,6301000.7'), (1, 'AB', '0', '1617000,6300000'), (1, 'BK', '114', 'x'),"
              " (2, 'ZZ', '1', '1,1')",
              "INSERT INTO PNouvelles (NCommune, NSect, NNParc, NXyCentro) VALUES (1, 'ZA', '7', '1618200.9,6300900.1')"});
    }
    // Uses a connection of its own and closes it before returning, so the export then opens a file
    // that nobody else holds.
    void base(const std::vector<std::string>& sql)
    {
        db::Connection c;
        c.open(std::string("Data Source=") + kRemb + ";");
        for (const std::string& s : sql) c.execute(s);
        c.close();
    }
    // The dialogue up to the two questions: the chantier, its file, the
    // title and number kept.
    static void debut(ui::Driver& d)
    {
        d.type(1148, kChtRemb).close(ui::IDOK);  // the chantier
        d.close(ui::IDOK);                       // its land-consolidation file
        d.close(ui::IDOK).close(ui::IDOK);       // title and number as proposed
    }
    std::vector<json> dossiersEnvoyes()
    {
        std::vector<json> r;
        // Keeps the creations of dossiers only; lookups and uploads have another verb or path, so
        // a test can count dossiers without them.
        for (const json& q : requetes(*serveur_))
            if (q["verb"] == "POST" && q["path"] == "/dossiersoge/dossiers/") r.push_back(q);
        return r;
    }
};

TEST_F(Remembrement, OneDossierPerCommuneAndKind)
{
    Fenetre f;
    ASSERT_NE(f.d, nullptr);
    ui::Driver d;
    debut(d);
    d.close(ui::IDCANCEL);                        // the date: the closing date proposed, kept
    d.answer(ui::IDYES).answer(ui::IDYES);        // old and new parcels
    const std::string console = tavik::test::consoleOutput([&] { f.d->OnAmenageAccessExportGeoFoncier(); });
    // The department '45' and the commune '01' make a code of four characters instead of five.
    // Commune 2 is reported and gets no dossier, while communes 1 and 3 go on.
    EXPECT_NE(console.find("\nNo Insee ERRONNE (No Commune:2)"), std::string::npos) << console;
    EXPECT_EQ(CDialGesUlme::m_GeomCreateur, "GE-99");
    std::vector<std::string> boites;
    for (const auto& b : d.boxes()) boites.push_back(b.text);
    // The order matters: both questions come first, then for each commune the old parcels under
    // 1234_R001 and the new ones under the same name with _001.
    EXPECT_EQ(boites, (std::vector<std::string>{"Envoyer les parcelles Anciennes ", "Envoyer les parcelles Nouvelles ",
                                                "Affaire : 1234_R001 Envoyée correctement à Géofoncier",
                                                "Affaire : 1234_R001_001 Envoyée correctement à Géofoncier",
                                                "Affaire : 1234_R003 Envoyée correctement à Géofoncier",
                                                "Affaire : 1234_R003_001 Envoyée correctement à Géofoncier"}));
    const auto q = dossiersEnvoyes();
    ASSERT_EQ(q.size(), 4u);
    // The date of the file, 12/05/2021, is day first and goes out as 2021-05-12, and the title
    // loses its accent. The creator here is the one of the settings, GE-1234, not the GE-99 read
    // from the chantier's database.
    const std::pair<const char*, std::string> communs[] = {
        {"zone", "Bretagne&Nord"},     {"enr_cab_createur", "CAB-29"}, {"enr_cab_detenteur", "CAB-35"},
        {"enr_ge_createur", "GE-1234"}, {"enr_date_dossier", "2021-05-12"}, {"enr_visible", "true"},
        {"enr_memo", "<![CDATA[Amenagement de Saran]]>"}, {"op_code", "Ca"},  {"enr_rfu", "-1"}};
    for (const json& r : q)
        for (const auto& [nom, valeur] : communs) EXPECT_EQ(champ(r, nom), valeur) << nom;
    EXPECT_EQ(champ(q[0], "enr_ref_dossier"), "1234_R001");
    EXPECT_EQ(champ(q[0], "enr_code_insee"), "45302");
    // Number 0 left out (its centre taken); an unreadable centre still listed.
    EXPECT_EQ(champ(q[0], "cadastre"), "000,BK,112;000,BK,113;000,BK,114");
    // The new parcels' dossier carries the old list and the old points' box.
    EXPECT_EQ(champ(q[1], "enr_ref_dossier"), "1234_R001_001");
    EXPECT_EQ(champ(q[1], "cadastre"), "000,BK,112;000,BK,113;000,BK,114;000,ZA,7");
    // Centres converted from the chantier's CC47 to the office's Lambert 93
    // and truncated to whole metres: within 1 m of cs2cs.
    auto point = [](const std::string& t, std::size_t i) {
        // Finds the i-th "x,y" pair of a list separated by ';'. If the list is shorter, the vector
        // stays empty, which the size check in the loop below turns into a clear failure.
        std::vector<double> v;
        std::size_t p = 0;
        for (std::size_t k = 0; k <= i && p <= t.size(); ++k) {
            const std::size_t fin = std::min(t.find(';', p), t.size());
            const std::string un = t.substr(p, fin - p);
            if (k == i) v = {reel(un.substr(0, un.find(','))), reel(un.substr(un.find(',') + 1))};
            p = fin + 1;
        }
        return v;
    };
    const std::string loc0 = champ(q[0], "localisant"), loc1 = champ(q[1], "localisant");
    // The ranks follow the parcel numbers: 0, 112, 113. Number 114 has no readable centre and so
    // adds no point, and the new parcel is the single point of the second dossier.
    const struct {
        const std::string* texte;
        std::size_t rang;
        double x, y;
    } centres[] = {{&loc0, 0, 1617000, 6300000},
                   {&loc0, 1, 1618000.4, 6301000.7},
                   {&loc0, 2, 1618100.0, 6301050.0},
                   {&loc1, 0, 1618200.9, 6300900.1}};
    std::vector<std::vector<long>> l93;
    for (const auto& c : centres) {
        SCOPED_TRACE(*c.texte);
        const auto [rx, ry] = versL93(c.x, c.y);
        const std::vector<double> v = point(*c.texte, c.rang);
        ASSERT_EQ(v.size(), 2u);
        // Truncating to whole metres loses up to one metre, so a tolerance of 1.0 is the tightest
        // that suits each point.
        EXPECT_NEAR(v[0], rx, 1.0);
        EXPECT_NEAR(v[1], ry, 1.0);
        l93.push_back({static_cast<long>(v[0]), static_cast<long>(v[1])});
    }
    EXPECT_EQ(loc1.find(';'), std::string::npos);  // only the new parcels' points
    // Builds the expected outline from the truncated points: the corners go from the lower left
    // up, across, down and back, and the first is repeated to close the ring. The order must
    // match, because the texts are compared as they stand.
    auto boite = [](const std::vector<std::vector<long>>& pts) {
        long x0 = pts[0][0], y0 = pts[0][1], x1 = x0, y1 = y0;
        for (const auto& p : pts) x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
        char b[200];
        std::snprintf(b, sizeof b, "POLYGON((%ld %ld,%ld %ld,%ld %ld,%ld %ld,%ld %ld))", x0, y0, x0, y1, x1, y1, x1, y0, x0, y0);
        return std::string(b);
    };
    // The first box spans the three old centres; the second also takes in the new one, although
    // its localisant lists only that one.
    EXPECT_EQ(champ(q[0], "enr_the_geom_wkt"), boite({l93[0], l93[1], l93[2]}));
    EXPECT_EQ(champ(q[1], "enr_the_geom_wkt"), boite(l93));
    EXPECT_EQ(python("from shapely import wkt\nprint(wkt.loads('" + champ(q[1], "enr_the_geom_wkt") + "').is_valid)"),
              "True");
    // A commune without parcels: its dossiers, with no outline and no points.
    EXPECT_EQ(champ(q[2], "enr_ref_dossier"), "1234_R003");
    EXPECT_EQ(champ(q[2], "enr_code_insee"), "45232");
    EXPECT_EQ(champ(q[3], "enr_ref_dossier"), "1234_R003_001");
    for (const json& r : {q[2], q[3]}) {
        // The fields are left out altogether and not sent empty, which the marker returned by
        // champ makes visible.
        EXPECT_EQ(champ(r, "enr_the_geom_wkt"), "<absent>");
        EXPECT_EQ(champ(r, "localisant"), "<absent>");
        EXPECT_EQ(champ(r, "cadastre"), "<absent>");
    }
}

TEST_F(Remembrement, TheDateIsAskedUntilItReadsAndBothNoOnlyWalk)
{
    Fenetre f;
    ASSERT_NE(f.d, nullptr);
    // Today's date in local time, in the form the date box shows; it is the proposal expected when
    // the file gives no usable date.
    const std::string aujourdhui = [] {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char b[16];
        std::strftime(b, sizeof b, "%d/%m/%Y", &tm);
        return std::string(b);
    }();
    // Each row follows one path through the date box. The closing date is proposed first, then
    // jdatart, then today if the value is empty or "0". In the first row 31/02 does not exist,
    // 1850 is refused and "1/3/2020" lacks its zeros; each refused text is shown again until
    // 01/03/2020 is accepted. Cancelling keeps the date proposed and goes on, while confirming an
    // empty box ends the export.
    struct Cas {
        std::vector<std::string> sql;     // the file's dates
        std::vector<std::string> saisies;  // typed and confirmed; "\x01" cancels
        std::vector<std::string> proposees;  // what each date box showed
        bool questions;                     // went on to the two questions
    } cas[] = {
        {{}, {"31/02/2020", "15/03/1850", "1/3/2020", "01/03/2020"}, {"12/05/2021", "31/02/2020", "15/03/1850", "1/3/2020"}, true},
        {{"DELETE FROM CHANTIER WHERE NOM = 'pvdatclo'", "UPDATE CHANTIER SET VALEUR = '20/06/2019' WHERE NOM = 'jdatart'"},
         {"\x01"}, {"20/06/2019"}, true},
        {{"UPDATE CHANTIER SET VALEUR = '' WHERE NOM = 'pvdatclo'"}, {""}, {aujourdhui}, false},
        {{"UPDATE CHANTIER SET VALEUR = '0' WHERE NOM = 'pvdatclo'"}, {"\x01"}, {aujourdhui}, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.proposees.front());
        // Starts from the template again, since the statements of the previous row changed or
        // deleted its dates.
        ASSERT_TRUE(sys::copyFile(bureau::source("samples/TAVIK_32/ACCESS/Remembrement.mdb"), kRemb, false));
        base({"UPDATE CHANTIER SET VALEUR = '12/05/2021' WHERE NOM = 'pvdatclo'",
              "INSERT INTO COMMUNES (CIndex, Ccodep, Ccocom) VALUES (1, '45', '302'), (2, '45', '01')",
              "INSERT INTO PApport (ACommune, ASect, ANParc, AXyCentro) VALUES (1, 'BK', '113', '1618100.0,6301050.0')"});
        if (!c.sql.empty()) base(c.sql);
        std::vector<std::string> vues;
        ui::Driver d;
        debut(d);
        for (const std::string& s : c.saisies) {
            // Reads the box before anything is typed. The steps are only queued here and run
            // later, inside the export, so vues fills up while the dialogue is open.
            d.call([&] { vues.push_back(ui::currentModalDialog()->itemText(1000)); });
            if (s == "\x01") d.close(ui::IDCANCEL);
            else if (s.empty()) d.call([] { ui::currentModalDialog()->setItemText(1000, ""); }).close(ui::IDOK);
            else d.type(1000, s).close(ui::IDOK);
        }
        d.answer(ui::IDNO).answer(ui::IDNO);
        const std::string console = tavik::test::consoleOutput([&] { f.d->OnAmenageAccessExportGeoFoncier(); });
        EXPECT_EQ(vues, c.proposees);
        // When the empty date ends the export, the two answers queued above are not used and no
        // box is shown.
        EXPECT_EQ(d.boxes().size(), c.questions ? 2u : 0u);
        // Both No: nothing sent, the communes walked all the same.
        EXPECT_TRUE(dossiersEnvoyes().empty());
        // The message about commune 2 shows that the walk took place; it must be missing in the
        // row that stopped at the date.
        EXPECT_EQ(console.find("No Insee ERRONNE (No Commune:2)") != std::string::npos, c.questions) << console;
    }
}
