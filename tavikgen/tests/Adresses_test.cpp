// The address book on a copy of the sample book: where it is found, the
// workgroup password prompt, the windows of numbers (also from two
// processes), the field-list texts, the push to a head-office server on
// loopback, the searches against hand-written queries of the sqlite3 shell,
// and the dialogs driven by ui::Driver.
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/adresses/CmodifAdresse.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/tests/Carnet.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"
#include "widgal/net/CWSocket.h"

using namespace carnet;

namespace {

// Every file under a host folder, read whole.
void fichiers(const std::string& dossierHote, const std::function<void(const std::string&, const std::string&)>& f)
{
    // A folder that cannot be opened is passed over without a failure, and no handle is left to
    // close.
    DIR* d = ::opendir(dossierHote.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const std::string nom = e->d_name;
        // Without this test the walk would enter "." again and again and never end.
        if (nom == "." || nom == "..") continue;
        const std::string chemin = dossierHote + "/" + nom;
        struct stat st {};
        // lstat looks at a symbolic link itself and does not follow it, so a link is neither
        // folder nor regular file here and is skipped. A link back to a parent folder cannot make
        // the walk loop.
        if (::lstat(chemin.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) fichiers(chemin, f);
        else if (S_ISREG(st.st_mode)) f(chemin, tavik::test::readHostFile(chemin));
    }
    ::closedir(d);
}

}  // namespace

// GetConnection runs here with an empty code, a null code and the code of an office that has no
// book. The paths are compared without regard to case and after fullPath, since the setting and
// the code may spell one file differently.
TEST_F(Carnet, TheBookIsFoundByTheOfficeCodeAndTheSettings)
{
    ui::Driver d;
    _ConnectionPtr c;
    // No code: ULME under DISQUE.
    ASSERT_EQ(ADR::GetConnection(c, ""), 1);
    EXPECT_TRUE(sys::equalsNoCase(c->dataSource(), sys::fullPath(kCarnet)));
    // A setting of two characters is no path; a longer one is.
    ASSERT_TRUE(sys::createDirectories("C:\\AUTRE"));
    // The second book has the same content as the first, so only the data source path tells which
    // of the two was opened.
    ASSERT_TRUE(sys::copyFile(kCarnet, "C:\\AUTRE\\carnet.mdb", false));
    // "C:" is ignored, and the path falls back to the one built from DISQUE and ULME.
    sets_ini("VB", "ADRESSES", "L", "ULME_MDB", "C:");
    ASSERT_EQ(ADR::GetConnection(c, nullptr), 1);
    EXPECT_TRUE(sys::equalsNoCase(c->dataSource(), sys::fullPath(kCarnet)));
    sets_ini("VB", "ADRESSES", "L", "ULME_MDB", "C:\\AUTRE\\carnet.mdb");
    ASSERT_EQ(ADR::GetConnection(c, nullptr), 1);
    EXPECT_TRUE(sys::equalsNoCase(c->dataSource(), sys::fullPath("C:\\AUTRE\\carnet.mdb")));
    // Another office without a book: the provider's text in a box, 0, closed.
    EXPECT_EQ(ADR::GetConnection(c, "SUD"), 0);
    // The count is asserted first because the next line indexes box 0.
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_NE(d.boxes()[0].text.find("G:\\gestion\\SUD\\adresses.mdb"), std::string::npos) << d.boxes()[0].text;
    // After a failure the pointer may be null or may hold a connection that is not open; the test
    // accepts both.
    EXPECT_FALSE(c && (c->state() & db::adStateOpen));
}

TEST_F(Carnet, AnInvalidPasswordBringsUpThePromptAndLeavesNoTrace)
{
    // The ';' matters: written unquoted into a connection string it would end the Password value
    // at "Zq7" and start a new key.
    const std::string secret = "Zq7;Gx!41";
    std::vector<std::string> chaines;
    // ADR::s_Ouvre gets a lambda without captures, which can reach a static but not a local. This
    // function object keeps references to the test's locals, so the hook must not outlive the
    // test; the fixture's TearDown puts the plain opener back.
    static std::function<void(db::Connection&, const std::string&, const std::string&)> faux;
    faux = [&](db::Connection& c, const std::string& chaine, const std::string& mdp) {
        chaines.push_back(chaine);
        // The string is recorded before this check, so refused attempts are counted as well. The
        // throw is what makes GetConnection ask for a password.
        if (mdp != secret) throw db::Error(-2147217843, "Mot de passe non valide.");
        c.open(chaine);
    };
    ADR::s_Ouvre = [](db::Connection& c, const std::string& s, const std::string& m) { faux(c, s, m); };
    sets_ini("VB", "ADRESSES", "L", "SYSTEM_MDW", "C:\\TAVIK_32\\INI\\groupe;x.mdw");
    _ConnectionPtr c;
    int r = 0;
    const std::string console = tavik::test::consoleOutput([&] {
        ui::Driver d;
        // A wrong one first, then the right one.
        d.call([] { EXPECT_EQ(ui::currentModalDialog()->text(), "Mot de PASSE"); })
            .type(IDC_MOTDEPASSE, "faux")
            .key(ui::VK_RETURN)
            .type(IDC_MOTDEPASSE, secret)
            .key(ui::VK_RETURN);
        r = ADR::GetConnection(c, nullptr);
        EXPECT_TRUE(d.boxes().empty());
    });
    EXPECT_EQ(r, 1);
    // Three attempts: one before any prompt, one with "faux", one with the right password. The
    // first has no workgroup file in its string; that key comes in with the prompt.
    ASSERT_EQ(chaines.size(), 3u);
    EXPECT_EQ(chaines[0].find("system database"), std::string::npos);
    // The password and the workgroup file as values: a ';' adds no key.
    EXPECT_NE(chaines[2].find("jet oledb:system database=\"C:\\TAVIK_32\\INI\\groupe;x.mdw\";Password=\"" + secret + "\";"),
              std::string::npos)
        << chaines[2];
    // What the open connection gives back must not hold the password, although the string it was
    // opened with did.
    EXPECT_EQ(c->connectionString().find(secret), std::string::npos) << c->connectionString();
    EXPECT_EQ(c->connectionString().find("Password"), std::string::npos);
    EXPECT_EQ(console.find(secret), std::string::npos);
    // The whole test root is searched after the connection is made. The part after the ';' is
    // looked for by itself too, in case something stored the password cut at that character.
    fichiers(tavik::test::rootPath(), [&](const std::string& chemin, const std::string& octets) {
        EXPECT_EQ(octets.find(secret), std::string::npos) << chemin;
        EXPECT_EQ(octets.find("Gx!41"), std::string::npos) << chemin;
    });

    // Cancelled: the provider's text, 0.
    chaines.clear();
    ui::Driver d;
    // Escape closes the prompt without a password. GetConnection then shows the text of the first
    // error and does not try to open again, hence one string in the list.
    d.key(ui::VK_ESCAPE);
    EXPECT_EQ(ADR::GetConnection(c, nullptr), 0);
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Mot de passe non valide.");
    EXPECT_EQ(chaines.size(), 1u);
    // The default workgroup file.
    sets_ini("VB", "ADRESSES", "L", "SYSTEM_MDW", nullptr);
    // Emptied so that index 1 below is the attempt that follows the prompt, index 0 being the one
    // before it.
    chaines.clear();
    ui::Driver d2;
    d2.type(IDC_MOTDEPASSE, secret).key(ui::VK_RETURN);
    EXPECT_EQ(ADR::GetConnection(c, nullptr), 1);
    ASSERT_EQ(chaines.size(), 2u);
    // This path has no ';' and is expected without quotes, unlike the one set earlier in the test.
    EXPECT_NE(chaines[1].find("jet oledb:system database=f:\\tavik_32\\ini\\system.mdw;Password="), std::string::npos);
}

// The last argument picks the setting: 0 uses ULME_NOS_ADR, 1 uses ULME_NOS_PERS. The low bound of
// the window moves up with the numbers given, so two calls in a row differ even when no record is
// inserted between them.
TEST_F(Carnet, NumbersComeFromTheOfficeWindow)
{
    _ConnectionPtr c = connexion();
    // Only a low bound: the high one stays; nothing in the window yet.
    sets_ini("VB", "ADRESSES", "R", "ULME_NOS_ADR", "500");
    // With a low bound of 500 and no record above it the answer is 501, and the setting becomes
    // "501,999000000".
    EXPECT_EQ(NouveauNumero(c, nullptr, 0), 501);
    char buf[100] = {};
    gets_ini("VB", "ADRESSES", "R", "ULME_NOS_ADR", buf, sizeof buf);
    EXPECT_STREQ(buf, "501,999000000");
    // An empty code means the same office as a null one: the count goes on from 501 to 502.
    EXPECT_EQ(NouveauNumero(c, "", 0), 502);
    // A window holding numbers: one more than the largest inside it.
    sets_ini("VB", "ADRESSES", "R", "ULME_NOS_ADR", "100,200");
    // The largest AdrNo between 100 and 200 in the sample book is 121, which gives 122. In the
    // next window, 10 to 100, it is 42, which gives 43.
    EXPECT_EQ(NouveauNumero(c, nullptr, 0), 122);
    sets_ini("VB", "ADRESSES", "R", "ULME_NOS_ADR", "10,100");
    EXPECT_EQ(NouveauNumero(c, nullptr, 0), 43);
    // No setting: 1 to 999000000.
    EXPECT_EQ(NouveauNumero(c, nullptr, 1), 8);
    gets_ini("VB", "ADRESSES", "R", "ULME_NOS_PERS", buf, sizeof buf);
    EXPECT_STREQ(buf, "8,999000000");
    // The local store is not read; a used-up window gives nothing.
    sets_ini("VB", "ADRESSES", "L", "ULME_NOS_PERS", "5000,6000");
    // The low bound stored by the previous call was 8, so 9 follows. Had the "L" setting been
    // read, the answer would have been above 5000.
    EXPECT_EQ(NouveauNumero(c, nullptr, 1), 9);
    sets_ini("VB", "ADRESSES", "R", "SUD_NOS_ADR", "120,122");
    // The book holds 121, so the next number would be 122, which is the high bound itself; the
    // call gives 0 and not that number.
    EXPECT_EQ(NouveauNumero(c, "SUD", 0), 0);
}

// Body of the child process: it takes 500 numbers and inserts a record for each, with the code
// from its first argument. Results 2 and 3 tell a failed connection from a failed number, and the
// parent accepts 0 alone.
TAVIK_CHILD(numeros)
{
    _ConnectionPtr c;
    if (ADR::GetConnection(c, nullptr) != 1) return 2;
    for (int i = 0; i < 500; ++i) {
        const std::int32_t n = NouveauNumero(c, nullptr, 0);
        if (n <= 0) return 3;
        c->execute("INSERT INTO ADRESSES (AdrNo, CODE) VALUES (?, ?)", nullptr, db::adCmdText,
                   {db::Value(n), db::Value(args.at(0))});
    }
    return 0;
}

TEST_F(Carnet, TwoProcessesNeverTakeOneNumber)
{
    // The window is wide enough for the 1000 numbers of both children, and its low bound makes
    // 1001 the first of them.
    sets_ini("VB", "ADRESSES", "R", "ULME_NOS_ADR", "1000,900000");
    const pid_t a = tavik::test::startChild("numeros", {"PA"});
    // Both children are started before either is waited for, so that their calls can overlap.
    const pid_t b = tavik::test::startChild("numeros", {"PB"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::waitChild(a, 240000), 0);
    EXPECT_EQ(tavik::test::waitChild(b, 240000), 0);
    // Equal total and distinct counts show that no number was given twice. With 1000 records, a
    // minimum of 1001 and a maximum of 2000 show that none was skipped either.
    EXPECT_EQ(shell("SELECT count(*) || '/' || count(DISTINCT AdrNo) || '/' || min(AdrNo) || '/' || max(AdrNo) FROM "
                    "ADRESSES WHERE CODE COLLATE BINARY IN ('PA', 'PB');"),
              "1000/1000/1001/2000");
}

// An entry is a name, '|', a value and a closing 0xFF. GetValue looks in the person's text when
// the name starts with a capital P and in the address text otherwise; letter case does not matter
// in the match itself.
TEST(ADR, GetValueReadsTheEntryOfItsText)
{
    ADR a;
    EXPECT_STREQ(a.GetValue("ANOM"), "");
    // The literals are cut after \xFF because a hex escape takes in the hex digits that follow,
    // and the A of "ANOM" is one. The address text holds a PNOM entry on purpose, to show which
    // text is searched, and its last entry has no closing 0xFF.
    a.m_Adresse = "AAdrNo|12\xFF" "ANOM|SCI Les Prés\xFF" "ACP|45000\xFF" "ANOMBRE|7\xFF" "AVIDE|\xFF" "PNOM|dans l'adresse\xFF" "AFIN|sans fin";
    a.m_Personne = "PPersNo|1\xFF" "PNOM|Lefèvre\xFF";
    const struct {
        const char* nom;
        const char* valeur;
    } cas[] = {
        {"ANOM", "SCI Les Prés"},     {"anom", "SCI Les Prés"},  // small letters: the address
        {"AAdrNo", "12"},             {"ACP", "45000"},
        {"ANOMBRE", "7"},             {"ANO", ""},               // a name's start is not a name
        {"AVIDE", ""},                {"AFIN", ""},              // no 0xFF after it
        {"PNOM", "Lefèvre"},                                     // P: the person only
        {"pnom", "dans l'adresse"},                              // small p: the address
        {"PPRENOM", ""},              {"", ""},
        {"SCI Les Prés", ""},         {"|", ""},
    };
    for (const auto& c : cas) EXPECT_STREQ(a.GetValue(c.nom), c.valeur) << c.nom;
    EXPECT_STREQ(a.GetValue(nullptr), "");
    // Assignment and copy construction are both tried, each checked on one of the two texts.
    ADR b;
    b = a;
    ADR c2(a);
    EXPECT_EQ(b.m_Adresse, a.m_Adresse);
    EXPECT_EQ(c2.m_Personne, a.m_Personne);
    EXPECT_EQ(ADR().m_AdrNo, -1);
    EXPECT_EQ(ADR().m_PersNo, 0);
}

// SetAdresse checks the reference and passes an accepted one to the s_SetAdresseToAffaire hook,
// whose result it returns. The hooks are static members and this test has no fixture, so it sets
// them back itself.
TEST(ADR, SetAdresseRefusesWhatIsNoAffair)
{
    static std::vector<std::string> appels;
    // A static list survives a repeated run of the test in one process, so it is emptied first.
    appels.clear();
    ADR::s_SetAdresseToAffaire = [](ADR&, const char* ref, const char* texte) {
        appels.push_back(std::string(ref) + "|" + texte);
        return 1;
    };
    ADR a;
    const struct {
        const char* ref;
        int resultat;
    } cas[] = {{"A$12000-4", 0}, {"A$03-1000", 1}, {"A$   ", 0}, {"A$", 0}, {"B$12-1", 0}, {nullptr, 0},
               {"A$ 45001 ", 1}, {"A$-000", 0},  {"A$0-000", 1},    {"A$7000", 0}};
    // The message replaces a null reference by "null", since a null char pointer must not be
    // streamed as text.
    for (const auto& c : cas) EXPECT_EQ(a.SetAdresse(c.ref, "client", nullptr), c.resultat) << (c.ref ? c.ref : "null");
    // The refused references never reach the hook. The accepted ones arrive in order, without "A$"
    // and without blanks: "A$ 45001 " becomes "45001".
    EXPECT_EQ(appels, (std::vector<std::string>{"03-1000|client", "45001|client", "0-000|client"}));
    ADR::s_SetAdresseToAffaire = nullptr;
    // With no hook, a reference accepted a moment ago gives 0.
    EXPECT_EQ(a.SetAdresse("A$03-1000", "client", nullptr), 0);
    // An affair reference for GetAdresse goes to the office window's hook.
    static std::string vu;
    // Unlike the other hook this one may have a value before the test, so it is kept and put back
    // at the end.
    auto* const defaut = ADR::s_GetAdresseAffaire;
    ADR::s_GetAdresseAffaire = [](ADR&, const char* ref) {
        vu = ref;
        return 7;
    };
    // The "$A$" mark and the blanks around the reference are taken off before the hook sees it,
    // and the hook's 7 comes back as the result.
    EXPECT_EQ(a.GetAdresse("", "", "$A$ AF-1234 ", ""), 7);
    EXPECT_EQ(vu, "AF-1234");
    ADR::s_GetAdresseAffaire = nullptr;
    EXPECT_EQ(a.GetAdresse("", "", "$A$ AF-1234", ""), 0);
    ADR::s_GetAdresseAffaire = defaut;
}

namespace {

// The head office's request server on a loopback address of its own: it
// records each request and answers "%d Champs OK".
class Siege {
public:
    // The handler captures this object and can run as soon as server_ exists, so it may use
    // nothing that is built after server_.
    explicit Siege(std::string reponse = "") : reponse_(std::move(reponse)), server_([this](int fd) { sert(fd); }, CWSocket::kPort) {}
    const std::string& hote() const { return server_.address(); }
    std::vector<std::string> requetes()
    {
        // Returns a copy made under the lock, because a connection may be adding its request at
        // the same moment.
        std::lock_guard<std::mutex> g(lock_);
        return requetes_;
    }

private:
    void sert(int fd)
    {
        std::string r;
        // The request is gathered piece by piece until a receive gives nothing more; it may arrive
        // in several parts.
        for (;;) {
            const std::string morceau = tavik::test::receiveSome(fd, 5000);
            if (morceau.empty()) break;
            r += morceau;
        }
        {
            // The request is stored before the reply is sent, so a client that has its answer
            // finds its request in requetes().
            std::lock_guard<std::mutex> g(lock_);
            requetes_.push_back(r);
        }
        int champs = 0;
        // Each entry ends with 0xFF, so counting that byte counts the fields: three entries give
        // "3 Champs OK". A reply given to the constructor replaces this text.
        for (char c : r) champs += c == '\xFF';
        tavik::test::sendAll(fd, reponse_.empty() ? std::to_string(champs) + " Champs OK" : reponse_);
    }
    std::string reponse_;
    std::mutex lock_;
    std::vector<std::string> requetes_;
    // Must stay the last member: it is built after the lock and the list its handler uses, and
    // destroyed before them.
    tavik::test::LoopbackServer server_;
};

std::string utf8(const std::string& cp1252)
{
    const std::string hote = tavik::test::rootPath() + "/requete.bin";
    tavik::test::writeHostFile(hote, cp1252);
    // The value -1 keeps a program that never ran from passing for a success.
    int rc = -1;
    const std::string out = tavik::test::runProgram({"/usr/bin/iconv", "-f", "CP1252", "-t", "UTF-8", hote}, &rc);
    EXPECT_EQ(rc, 0);
    return out;
}

}  // namespace

// The result of UpdateSynchroSiege does not tell whether the server took the record: 18 comes back
// for a good reply, an error reply and no server. NotSync tells it, 0 after a good push and 1
// after a failed one.
TEST_F(Carnet, ARecordIsPushedToTheHeadOffice)
{
    _ConnectionPtr c = connexion();
    // Starts at 1 so that the 0 read later can only come from the push.
    shell("UPDATE ADRESSES SET NotSync = 1 WHERE AdrNo = 12;");
    MyRecordsetPtr rs;
    auto ouvre = [&](const char* sql) {
        // A failed ASSERT inside this lambda leaves the lambda alone, and the test goes on with
        // the next statement.
        ASSERT_EQ(rs.Open(sql, c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic), 0);
    };
    // No server set, or too short: nothing sent.
    ouvre("SELECT * FROM ADRESSES WHERE AdrNo = 12");
    EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 0);
    sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", "a.b.c");
    EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 0);
    {
        // The server lives as long as this block. Its address stays in the settings afterwards.
        Siege siege;
        sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", siege.hote().c_str());
        ouvre("SELECT * FROM ADRESSES WHERE AdrNo = 12");
        // Kind 0 is sent as an address: the request checked below begins with MAJADRESSE=A.
        EXPECT_EQ(CDadresses::UpdateSynchroSiege(0, &rs), 18);
        // The shell reads the database file itself, so the record is saved before it is queried.
        ASSERT_EQ(rs.Update(0), 0);
        // Four fields are not sent.
        ouvre("SELECT AdrNo, CODE, NOM, VILLE FROM ADRESSES WHERE AdrNo = 15");
        EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 0);
        ouvre("SELECT * FROM PERSONNES WHERE PersNo = 2");
        EXPECT_EQ(CDadresses::UpdateSynchroSiege('P', &rs), 14);
        ASSERT_EQ(rs.Update(0), 0);
        const auto r = siege.requetes();
        // Three pushes were made, but the record of four fields sent nothing, so two requests are
        // recorded.
        ASSERT_EQ(r.size(), 2u);
        // Read back as the server reads it, then in the suite's code page.
        const std::string adresse = sys::fromUtf8(utf8(r[0]));
        const std::string date = shell("SELECT DATE FROM ADRESSES WHERE AdrNo = 12;");
        // rfind at position 0 tests the start of the text. Each name is the column name with the
        // kind letter before it, AdrNo giving AAdrNo, which is the form GetValue reads.
        EXPECT_EQ(adresse.rfind("MAJADRESSE=A;AAdrNo|12\xFF" "ACODE|SCIPRES\xFF" "ANOM|SCI Les Prés\xFF" "AADR1|1", 0), 0u)
            << adresse;
        // The leading 0xFF ties the match to the start of an entry, so a name that merely ends in
        // AVILLE would not do.
        EXPECT_NE(adresse.find("\xFF" "AVILLE|Orléans\xFF"), std::string::npos);
        EXPECT_NE(adresse.find("\xFF" "AMEMO|Gérant : M. Lefèvre\xFF"), std::string::npos);
        EXPECT_EQ(adresse.find("AADR2|"), std::string::npos);  // Null: no entry
        EXPECT_NE(r[1].find("MAJADRESSE=P;PPersNo|2\xFF" "PCODE|LEFEVRE\xFF"), std::string::npos);
        EXPECT_NE(date, "45352.0");  // stamped
    }
    EXPECT_EQ(shell("SELECT NotSync FROM ADRESSES WHERE AdrNo = 12;"), "0");
    EXPECT_EQ(shell("SELECT NotSync FROM PERSONNES WHERE PersNo = 2;"), "0");
    // An error reply, then no server: NotSync 1.
    {
        Siege siege("$ERROR$");
        sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", siege.hote().c_str());
        ouvre("SELECT * FROM ADRESSES WHERE AdrNo = 12");
        EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 18);
        ASSERT_EQ(rs.Update(0), 0);
        EXPECT_EQ(shell("SELECT NotSync FROM ADRESSES WHERE AdrNo = 12;"), "1");
        // Set back to 0, so that the final 1 must come from the push without a server.
        shell("UPDATE ADRESSES SET NotSync = 0 WHERE AdrNo = 12;");
    }
    ouvre("SELECT * FROM ADRESSES WHERE AdrNo = 12");
    EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 18);
    ASSERT_EQ(rs.Update(0), 0);
    EXPECT_EQ(shell("SELECT NotSync FROM ADRESSES WHERE AdrNo = 12;"), "1");
}

namespace {

// The numbers a search lists, sorted, joined by ','.
std::string liste(_ConnectionPtr c, int quelle, const FiltresAdresses& f)
{
    // RequeteRecherche fills this list along with the statement; the two belong together and go
    // into the same Open.
    std::vector<db::Value> valeurs;
    const std::string sql = RequeteRecherche(quelle, f, valeurs);
    MyRecordsetPtr rs;
    EXPECT_EQ(rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, valeurs), 0) << sql;
    std::vector<int> n;
    for (; !rs.Eof(); rs.MoveNext()) {
        int v = 0;
        // quelle chooses the table and its key: 0 lists addresses by AdrNo, another value lists
        // persons by PersNo.
        rs.GetValue(quelle ? "PersNo" : "AdrNo", v);
        n.push_back(v);
    }
    // Sorted so that the order of the search's own rows does not matter. An empty result gives an
    // empty text, which is also what the shell prints for group_concat over no rows.
    std::sort(n.begin(), n.end());
    std::string s;
    for (int v : n) s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

}  // namespace

// Each filter runs on both tables. A row whose field the table does not have is dropped, not
// counted as a mismatch: VILLE with "orl" narrows the addresses and leaves the persons to the NOM
// row alone.
TEST_F(Carnet, SearchesListWhatTheShellLists)
{
    _ConnectionPtr c = connexion();
    const char* tout = "*AdrNo+Code+Nom+Prenom+Adr+Memo*";
    const struct Cas {
        // In order: value and field of the first row, value and field of the second, true to
        // require both rows or false for either, then the office code.
        FiltresAdresses f;
        // A condition of "1" expects the whole table and "0" expects nothing.
        const char* adresses;  // the shell's statement on ADRESSES
        const char* personnes;
    } cas[] = {
        {{"dup", "NOM", "orl", "VILLE", true, ""}, "NOM LIKE '%dup%' AND VILLE LIKE '%orl%'", "NOM LIKE '%dup%'"},
        {{"dup", "NOM", "orl", "VILLE", false, ""}, "NOM LIKE '%dup%' OR VILLE LIKE '%orl%'", "NOM LIKE '%dup%'"},
        {{"dup", "NOM", "cl", "PRENOM", true, ""}, "NOM LIKE '%dup%'", "NOM LIKE '%dup%' AND PRENOM LIKE '%cl%'"},
        {{"01", "TEL", "", "", false, ""}, "TEL LIKE '01%'", "TEL LIKE '01%'"},
        {{"12", "ADRNO", "", "", false, ""}, "AdrNo = 12", "1"},
        {{"", "", "5", "PERSNO", false, ""}, "1", "PersNo = 5"},
        {{"5", "PERSNO", "12", "ADRNO", true, ""}, "1", "1"},  // first row never PERSNO, second never ADRNO
        {{"42", tout, "", "", false, ""},
         "AdrNo = 42 OR CODE LIKE '%42%' OR NOM LIKE '%42%' OR ADR1 LIKE '%42%' OR ADR2 LIKE '%42%' OR MEMO LIKE '%42%'",
         "CODE LIKE '%42%' OR NOM LIKE '%42%' OR PRENOM LIKE '%42%' OR ADR1 LIKE '%42%' OR MEMO LIKE '%42%'"},
        {{"ENT", "TCLI", "", "", false, ""}, "TCLI = 'ENT' COLLATE NOCASE", "1"},
        {{"ent", "TCLI", "", "", false, "1"}, "TCLI = 'ENT' COLLATE NOCASE AND BUREAU COLLATE BINARY = '1'", "1"},
        {{"", "", "", "", false, "2"}, "BUREAU COLLATE BINARY = '2'", "1"},
        {{"'", "NOM", "'", "NOM", false, ""}, "NOM LIKE '%''%'", "NOM LIKE '%''%'"},
        {{"[Nord]", "NOM", "", "", false, ""}, "instr(NOM, '[Nord]') > 0", "instr(NOM, '[Nord]') > 0"},
        {{"100%", "MEMO", "[int", "MEMO", false, ""}, "instr(MEMO, '100%') > 0", "instr(MEMO, '[int') > 0"},
        {{"x' OR 1=1 --", "NOM", "", "", false, ""}, "0", "0"},
        {{"45", "CP", "", "", true, "1"}, "CP LIKE '45%' AND BUREAU COLLATE BINARY = '1'", "1"},
        {{"12", "CODE", "", "", false, ""}, "CODE LIKE '%12%'", "CODE LIKE '%12%'"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.f.valeur1 + " " + k.f.champ1 + " / " + k.f.valeur2 + " " + k.f.champ2);
        // The ORDER BY sits in the inner query so that group_concat receives the numbers in rising
        // order, as liste returns them.
        EXPECT_EQ(liste(c, 0, k.f),
                  shell(std::string("SELECT group_concat(AdrNo, ',') FROM (SELECT AdrNo FROM ADRESSES WHERE ") +
                        k.adresses + " ORDER BY AdrNo);"));
        EXPECT_EQ(liste(c, 1, k.f),
                  shell(std::string("SELECT group_concat(PersNo, ',') FROM (SELECT PersNo FROM PERSONNES WHERE ") +
                        k.personnes + " ORDER BY PersNo);"));
    }
    // ET with two rows that both apply: those matching both.
    EXPECT_EQ(liste(c, 0, {"dup", "NOM", "orl", "VILLE", true, ""}), "112");
    // Fixed numbers back up the comparison, which would also pass if both sides listed nothing.
    EXPECT_EQ(liste(c, 0, {"12", "ADRNO", "", "", false, ""}), "12");
    // The characters [ * % ? _ # are put in brackets, which makes a pattern match them as
    // themselves; a lone ']' stays as it is.
    EXPECT_EQ(MotifLitteral("a[b*c%d?e_f#g]"), "a[[]b[*]c[%]d[?]e[_]f[#]g]");
}

// Pairs are counted from the end, so an odd length leaves three characters in front: "12345" gives
// "123 45". Dots and blanks are dropped first, a '+' counts like a digit, and "1234" is left in
// one piece.
TEST(Telephone, GroupsOfTwoFromTheEnd)
{
    const struct {
        const char* tape;
        const char* range;
    } cas[] = {
        {"0123456789", "01 23 45 67 89"}, {"01.23.45.67.89", "01 23 45 67 89"}, {"01 23", "01 23"},
        {"012345678", "012 34 56 78"},    {"1234", "1234"},                     {"", ""},
        {"  0123456789 ", "01 23 45 67 89"}, {"01 23 45 67 89", "01 23 45 67 89"}, {"0123 456", "012 34 56"},
        {"+33123456789", "+3 31 23 45 67 89"}, {"12345", "123 45"},
    };
    for (const auto& c : cas) EXPECT_EQ(FormatTelephone(c.tape), c.range) << c.tape;
}
