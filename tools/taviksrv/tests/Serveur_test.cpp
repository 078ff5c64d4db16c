// The request server in the test's process, on a loopback address of the
// test's own, against Python's sockets and CWSocket: the grammar and its
// four commands (the address book and the SQL bases read back by the
// sqlite3 shell), the bursts that make a request, the idle close on a
// clock of the test, and the limits: the peers listed, the size of a
// request, the connections open, SQLCMD's bases, one invoice at a time.
#include "tools/taviksrv/Serveur.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/net/sockets.h"
#include "platform/sys/files.h"
#include "tavikgen/adresses/Facture.h"
#include "tavikgen/tests/Carnet.h"
#include "testsupport/child.h"
#include "tools/taviksrv/tests/Aides.h"
#include "widgal/net/CWSocket.h"

using serveur::hex;
using serveur::py;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kBase = "G:\\BASES\\ESSAI.MDB";

// The fixture behind the protocol tests: a server in this process, settings written through
// sets_ini, and files under G:. A test writes its settings first and then calls demarre; to try
// another setting it stops the server, writes the value and calls demarre again. The server's
// callbacks run against members of the fixture, so TearDown stops the server before anything else
// goes.
class Protocole : public carnet::Carnet {
protected:
    void SetUp() override
    {
        carnet::Carnet::SetUp();
        // The counters other tests of the process numbered.
        std::error_code ignore;
        // An empty host path skips the removal. Errors are dropped because the folder need not
        // exist yet. Without this cleanup the invoice counters would go on from earlier tests, and
        // expectations such as F24-00001 would fail.
        if (const std::string f = sys::hostPath("G:\\FACT"); !f.empty()) std::filesystem::remove_all(f, ignore);
        hote_ = serveur::adresseLibre();
        // The server is given its address through the settings, so this comes before demarre. The
        // tests then connect to the same hote_.
        ASSERT_GT(sets_ini("VB", "TAVIKSERVEUR", "L", "ADRESSE", hote_.c_str()), 0);
        ASSERT_TRUE(sys::createDirectories("G:\\FACT\\ULME"));
        ASSERT_TRUE(sys::createDirectories("G:\\BASES"));
        sets_ini("VB", "FACTURATION", "L", "DIR_FACTURE", "G:\\FACT");
        sets_ini("VB", "FACTURATION", "L", "LIEU", "01");
    }
    void TearDown() override
    {
        // The pointer is null when a test ended before demarre. Otherwise a server that does not
        // stop properly fails the test here, whatever the test itself checked.
        if (serveur_) {
            EXPECT_TRUE(serveur_->arrete());
        }
        serveur_.reset();
        // ConcurrentGetFactureNeverMeetTheCountersLock lowers this global to 1 ms; putting it back
        // keeps that from reaching the tests that follow in the same process.
        facture::g_AttenteVerrouMs = 5000;
        carnet::Carnet::TearDown();
    }

    // Starts the server and waits until it listens.
    void demarre(taviksrv::Commandes* commandes = nullptr, bool horloge = false)
    {
        // A second call in the same test replaces the previous server. The callbacks below are set
        // before lance, so the server has them from its start.
        serveur_ = std::make_unique<taviksrv::Serveur>("taviksrv");
        serveur_->commandes = commandes;
        // The mutex is there because the server writes while the test's thread may be copying the
        // lines in lignes(). The text arrives as a view and is kept as a string of its own.
        serveur_->sortie = [this](std::string_view t) {
            std::lock_guard<std::mutex> g(lignes_m_);
            lignes_.emplace_back(t);
        };
        // A clock that moves only when the test moves it.
        const Clock::time_point base = Clock::now();
        // The base is fixed once and the offset starts at 0, so this clock stands still however
        // long the test really takes. Each reading is also counted, which lets a test wait until
        // the server has looked at the time.
        if (horloge)
            serveur_->horloge = [this, base] {
                ++lectures_;
                return base + std::chrono::milliseconds(decalage_.load());
            };
        serveur_->lance();
        const auto fin = Clock::now() + std::chrono::seconds(20);
        // A server that no longer listens ends the wait early, and the assertion below then fails
        // without using up the 20 s.
        while (!serveur_->pret() && serveur_->ecoute() && Clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(serveur_->pret());
    }

    std::vector<std::string> python(const std::string& code) { return serveur::python(hote_, code); }

    std::string commande(const std::string& requete)
    {
        // The length is given explicitly, from the string's own size. The result is copied into a
        // string that the test can keep across later calls.
        return CWSocket::ServeurCommand(hote_.c_str(), requete.data(), static_cast<int>(requete.size()), 0);
    }

    std::vector<std::string> lignes()
    {
        std::lock_guard<std::mutex> g(lignes_m_);
        return lignes_;
    }

    // A database of its own for SQLCMD, with a table T (A LONG).
    void base(const char* chemin = kBase)
    {
        // The file is deleted first because CREATE TABLE would fail on a table T left by an
        // earlier run, and old rows would upset the counts.
        sys::deleteFile(chemin);
        carnet::shell("CREATE TABLE T (A LONG);", chemin);
    }

    std::string hote_;
    std::unique_ptr<taviksrv::Serveur> serveur_;
    // Milliseconds added to the test's clock. It is atomic because the test moves it while the
    // server reads it.
    std::atomic<long long> decalage_{0};
    std::atomic<int> lectures_{0};  // of the clock
    std::mutex lignes_m_;
    std::vector<std::string> lignes_;
};

// Commands that record what reaches them.
class Enregistreur : public taviksrv::CommandesSuite {
public:
    // Joins the four arguments with bars, so that an empty field still shows: flags 3 and three
    // empty strings give "3|||". The reply is the same for all calls, so a test tells them apart
    // by appels alone.
    std::string facture(unsigned flags, const std::string& dossier, const std::string& serie,
                        const std::string& note) override
    {
        std::lock_guard<std::mutex> g(m);
        appels.push_back(std::to_string(flags) + "|" + dossier + "|" + serie + "|" + note);
        return "F24-00042";
    }
    std::mutex m;
    std::vector<std::string> appels;
};

}  // namespace

TEST_F(Protocole, TheGrammarAsPythonSpeaksIt)
{
    demarre();
    const std::string echo = "TavikServer a bien recu:abc";
    // One connection: each request waits for its reply, or for none.
    const auto r = python(R"(
c = connecte()
dit(echange(c, b'TEST=abc', 100))
c.sendall(b'0TEST=abc')
dit('rien', lit(c, 100, 1.0))
dit(echange(c, b'1TEST=abc', 100))
dit(echange(c, b'test=abc', 100))
dit(echange(c, b'tEsT=a=b', 100))
dit(echange(c, b'TEST abc', 100))
dit(echange(c, b'AUTRE=abc', 100))
dit(echange(c, b'=abc', 100))
dit(echange(c, b'TEST\x00=abc', 100))
dit(echange(c, b'2TEST=abc', 100))
dit(echange(c, b'TEST=', 100))
dit(echange(c, b'TEST=premier', 100))
dit(echange(c, b'TEST=second', 100))
dit(fin(c, 0.5))
)");
    // One line for each dit. Two of them are no reply: r[1], the silence after flag 0, and r[13],
    // the state of the connection at the end. The other twelve are replies.
    ASSERT_EQ(r.size(), 14u);
    EXPECT_EQ(r[0], hex(echo));
    EXPECT_EQ(r[1], "rien ") << "flag 0: no reply";
    EXPECT_EQ(r[2], hex(echo));
    EXPECT_EQ(r[3], hex(echo)) << "the word without regard to case";
    EXPECT_EQ(r[4], hex("TavikServer a bien recu:a=b")) << "the first '=' ends the word";
    EXPECT_EQ(r[5], hex("$ERROR$")) << "no '='";
    EXPECT_EQ(r[6], hex("$ERROR$"));
    EXPECT_EQ(r[7], hex("$ERROR$"));
    EXPECT_EQ(r[8], hex("$ERROR$")) << "a zero byte ends the request";
    EXPECT_EQ(r[9], hex("$ERROR$")) << "any other first byte is part of the word";
    EXPECT_EQ(r[10], hex("TavikServer a bien recu:"));
    EXPECT_EQ(r[11], hex("TavikServer a bien recu:premier"));
    EXPECT_EQ(r[12], hex("TavikServer a bien recu:second")) << "replies in order";
    EXPECT_EQ(r[13], "ouverte:") << "the connection stays open";

    // Each reply is on the standard output, with the bytes sent.
    const auto l = lignes();
    // Twelve replies for fourteen results. The request with flag 0 leaves no line, so from there
    // on the index is one behind r: l[4] belongs to r[5], the request without '='. The number in
    // brackets is the reply's length, here 24 bytes of prefix and 3 of text.
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "\n Envoyé:(27) TavikServer a bien recu:abc\n");
    EXPECT_EQ(l[4], "\n Envoyé:(7) $ERROR$\n");
}

TEST_F(Protocole, CWSocketRoundTrips)
{
    demarre();
    EXPECT_STREQ(CWSocket::ServeurCommand(hote_.c_str(), "TEST=Dupré", 0, 0), "TavikServer a bien recu:Dupré");
    EXPECT_STREQ(CWSocket::ServeurCommand(hote_.c_str(), "0TEST=x", 0, 0), "") << "no reply, then the close";
    EXPECT_STREQ(CWSocket::ServeurCommand(hote_.c_str(), "TEST", 0, 0), "$ERROR$");
    // Several requests on one connection, each after the previous reply.
    CWSocket s;
    ASSERT_EQ(s.Connect(hote_.c_str()), 1);
    char buf[200];
    for (const char* mot : {"un", "deux", "trois"}) {
        const std::string req = std::string("TEST=") + mot;
        // With a length of 0 the whole C string goes out, and Send returns its size.
        ASSERT_EQ(s.Send(req.c_str(), 0), static_cast<int>(req.size()));
        // The reply is read before the next request is sent. Two requests sent back to back could
        // arrive as one burst and be taken for a single request.
        const int n = s.Recv(buf, sizeof buf);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), std::string("TavikServer a bien recu:") + mot);
    }
    s.Close();
}

TEST_F(Protocole, ARequestIsOneBurst)
{
    demarre();
    // 500 bytes fill a fresh buffer: one more read, 100 ms, before the
    // reply; 499 do not. 1,200 bytes grow it twice; the buffer keeps its
    // size, so that 500 bytes then leave room.
    const auto r = python(R"(
c = connecte()
for n in (500, 499, 1200, 500):
    t = time.monotonic()
    c.sendall(b'TEST=' + b'x' * (n - 5))
    rep = lit(c, n - 5 + 24)
    dit(n, len(rep), rep[:24], int((time.monotonic() - t) * 1000))
# Two sends 50 ms apart within the burst of a full buffer: one request.
c2 = connecte()
c2.sendall(b'TEST=' + b'y' * 495)
time.sleep(0.02)
c2.sendall(b'zz')
dit(lit(c2, 600)[-4:])
)");
    ASSERT_EQ(r.size(), 5u);
    const std::string prefixe = hex("TavikServer a bien recu:");
    // The request's size, then the reply's: the 5 bytes of "TEST=" go and the 24 of the prefix
    // come, so 500 gives 500 - 5 + 24 = 519.
    const int attendus[][2] = {{500, 519}, {499, 518}, {1200, 1219}, {500, 519}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(r[static_cast<std::size_t>(i)]);
        std::istringstream l(r[static_cast<std::size_t>(i)]);
        int n = 0, longueur = 0, ms = 0;
        std::string p;
        l >> n >> longueur >> p >> ms;
        EXPECT_EQ(n, attendus[i][0]);
        EXPECT_EQ(longueur, attendus[i][1]);
        EXPECT_EQ(p, prefixe);
        // Only the first request has its time checked. The last one has the same 500 bytes but
        // comes after the buffer has grown, and the other times are shown in the trace without
        // being bounded.
        if (i == 0) {
            EXPECT_GE(ms, 100) << "a full buffer waits 100 ms for more";
        }
    }
    // The first send is exactly 500 bytes, 5 and 495, so the server is still waiting for more when
    // "zz" comes. Ending in "yyzz" shows that both sends went into one request; taken apart, "zz"
    // would have been a request without '='.
    EXPECT_EQ(r[4], hex("yyzz"));
}

TEST_F(Protocole, AnIdleConnectionIsClosedAfterTenSecondsOfTheClock)
{
    demarre(nullptr, true);
    std::uint32_t a = 0;
    ASSERT_TRUE(net::resolve(hote_, a));
    const net::Socket s = net::openStream();
    ASSERT_TRUE(net::connect(s, a, serveur::kPort, 5000));
    // A receive of 0 bytes is the orderly end sent by the server. A timeout gives another value,
    // so it counts as still open.
    const auto fermee = [&](int ms) {
        char c;
        const int n = net::receive(s, &c, 1, ms);
        return n == 0;
    };
    // A request, then silence: the wait starts again after the reply,
    // once the server has read the clock.
    ASSERT_EQ(net::send(s, "TEST=a", 6, 5000), 6);
    char buf[64];
    ASSERT_EQ(net::receive(s, buf, sizeof buf, 5000), 25);
    // The reply can reach the test before the server begins its next wait. Moving the clock at
    // that moment would start the ten seconds from the moved time, and the close at 10.001 s would
    // not come. A further reading of the clock is awaited first.
    const int lues = lectures_;
    const auto limite = Clock::now() + std::chrono::seconds(10);
    while (lectures_ == lues && Clock::now() < limite) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    decalage_ += 9999;
    EXPECT_FALSE(fermee(300)) << "open at 9.999 s";
    // Tells a connection that is open and silent from one that was broken, which fermee would also
    // report as not closed.
    EXPECT_EQ(net::lastError(), net::WSAETIMEDOUT);
    decalage_ += 2;
    EXPECT_TRUE(fermee(5000)) << "closed at 10.001 s";
    net::close(s);
    // The peer sees the end before the server has necessarily finished with the connection, so the
    // count is polled rather than read once.
    const auto fin = Clock::now() + std::chrono::seconds(5);
    while (serveur_->connexions() > 0 && Clock::now() < fin) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(serveur_->connexions(), 0);
}

TEST_F(Protocole, GetFactureAllocatesHere)
{
    sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", "127.0.0.1");  // never asked: flag 2
    demarre();
    // The literal is cut after \xFE because a hexadecimal escape in C++ takes all the hex digits
    // that follow: "\xFE24" would be one escape, out of range. "\xFEULME" needs no cut, since U is
    // not a hex digit. The other tables here are written the same way.
    EXPECT_EQ(commande("GETFACTURE=0\xFEULME\xFE" "24\xFEpour M. Dupré\xFE"), "F24-00001");
    // Flag 1 numbers from a counter of its own: it gives 00001 although an F number is already
    // out, and the next F number is still 00002. The 01 in the middle is the LIEU set in SetUp.
    EXPECT_EQ(commande("GETFACTURE=1\xFEULME\xFE" "24\xFE\xFE"), "D24-01-00001");
    EXPECT_EQ(commande("getfacture= 0 \xFE ULME \xFE 24 "), "F24-00002") << "fields trimmed";
    std::string compteur;
    ASSERT_TRUE(sys::readFile("G:\\FACT\\ULME\\Factures_ULME_24.TXT", compteur));
    // The file holds the last number given, not the next one. It stands at 2 after two F invoices,
    // the D one not being counted in it.
    EXPECT_EQ(compteur, "DER_NO=00002\n");
    // A folder code that climbs out of the root gives no number.
    EXPECT_EQ(commande("GETFACTURE=0\xFE..\xFE" "24\xFE"), "");
}

TEST_F(Protocole, GetFactureFieldsAsTheAllocationReceivesThem)
{
    Enregistreur e;
    demarre(&e);
    // The allocation receives the request's flags with bit 2 set: 0 becomes 2, 1 becomes 3, and 2
    // stays 2. Missing fields arrive empty and those after the note are dropped. The text stops at
    // its first line break, so in the last case the series "24" is lost with the rest of the line.
    const struct {
        const char* requete;
        const char* appel;
    } cas[] = {
        {"GETFACTURE=1", "3|||"},
        {"GETFACTURE=0\xFEULME\xFE" "24\xFEnote\xFE", "2|ULME|24|note"},
        {"GETFACTURE=x\xFE" "a", "2|a||"},  // no number: 0
        {"GETFACTURE=2\xFE" "a\xFE" "b\xFE" "c\xFE" "d\xFE" "e", "2|a|b|c"},
        {"GETFACTURE=0\xFEULME\xFE" "24\xFEnote\r\n\xFEsuite", "2|ULME|24|note"},
        {"GETFACTURE=0\xFEULME\nX\xFE" "24", "2|ULME||"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(hex(c.requete));
        EXPECT_EQ(commande(c.requete), "F24-00042");
    }
    // The replies carry what facture returned, so all the calls have been recorded once the last
    // reply is in, and in the order of the table, since the requests were sent one after another.
    ASSERT_EQ(e.appels.size(), std::size(cas));
    for (std::size_t i = 0; i < std::size(cas); ++i) EXPECT_EQ(e.appels[i], cas[i].appel) << i;
}

TEST_F(Protocole, ConcurrentGetFactureNeverMeetTheCountersLock)
{
    // An allocation that finds the counter locked gives up at once: only
    // the server's serialisation keeps every request served.
    facture::g_AttenteVerrouMs = 1;
    demarre();
    // Eight clients of 50 requests each, 400 in all, on the same counter. The request is inserted
    // between two raw strings as a Python literal, and 9 is the length of a number such as
    // F24-00001.
    const auto r = python(R"(
import threading
res = []
def client():
    c = connecte()
    for i in range(50):
        c.sendall()" + py("GETFACTURE=0\xFEULME\xFE" "24\xFE") + R"()
        res.append(lit(c, 9))
t = [threading.Thread(target=client) for _ in range(8)]
for x in t: x.start()
for x in t: x.join()
for n in sorted(res): dit(n.decode())
)");
    ASSERT_EQ(r.size(), 400u);
    // The five digits are padded with zeros, so sorting the texts sorts the numbers. Comparing
    // them with 1 to 400 in turn shows both a number given twice and one skipped; an empty reply
    // would sort first and fail at once.
    for (std::size_t i = 0; i < r.size(); ++i) {
        char attendu[32];
        std::snprintf(attendu, sizeof attendu, "F24-%05u", static_cast<unsigned>(i + 1));
        ASSERT_EQ(r[i], attendu);
    }
}

TEST_F(Protocole, MajAdresseUpdatesOrAddsOneRow)
{
    demarre();
    // The cases build on each other and must keep their order. Row 12 is renamed by the first, and
    // the refused ones at the end check that it still has that name; row 99 from the second is
    // part of the count of 9. The reply counts the fields taken, key included: in the case of
    // person 77, the unknown PINCONNU and PTEL without its bar are left out, which gives 2.
    const struct {
        const char* requete;
        const char* reponse;
        const char* requeteShell;
        const char* attendu;
    } cas[] = {
        {"MAJADRESSE=A;AAdrNo|12\xFF" "ANOM|Nouveau nom\xFF", "2 Champs OK", "SELECT NOM FROM ADRESSES WHERE AdrNo = 12;",
         "Nouveau nom"},
        {"MAJADRESSE=A;AAdrNo|99\xFF" "ACODE|NEUF\xFF" "AVILLE|Tours\xFF", "3 Champs OK",
         "SELECT CODE || ',' || VILLE FROM ADRESSES WHERE AdrNo = 99;", "NEUF,Tours"},
        {"MAJADRESSE=P;PPersNo|2\xFF" "PPRENOM|Anne\xFF", "2 Champs OK", "SELECT PRENOM FROM PERSONNES WHERE PersNo = 2;",
         "Anne"},
        {"MAJADRESSE=P;PpErSnO|77\xFF" "PNOM|Martin\xFF" "PINCONNU|x\xFF" "PTEL\xFF", "2 Champs OK",
         "SELECT NOM FROM PERSONNES WHERE PersNo = 77;", "Martin"},
        // The key missing, empty or not ended; no field set; another kind;
        // no ';': nothing changes.
        {"MAJADRESSE=A;ANOM|Sans clé\xFF", "$ERROR$", "SELECT COUNT(*) FROM ADRESSES;", "9"},
        {"MAJADRESSE=A;AAdrNo|\xFF" "ANOM|Vide\xFF", "$ERROR$", "SELECT COUNT(*) FROM ADRESSES;", "9"},
        {"MAJADRESSE=A;ANOM|x\xFF" "AAdrNo|50", "$ERROR$", "SELECT COUNT(*) FROM ADRESSES;", "9"},
        {"MAJADRESSE=A;AAdrNo|abc\xFF" "AINCONNU|x\xFF", "$ERROR$", "SELECT COUNT(*) FROM ADRESSES;", "9"},
        {"MAJADRESSE=X;XAdrNo|12\xFF" "XNOM|x\xFF", "$ERROR$", "SELECT NOM FROM ADRESSES WHERE AdrNo = 12;",
         "Nouveau nom"},
        {"MAJADRESSE=A,AAdrNo|12\xFF" "ANOM|x\xFF", "$ERROR$", "SELECT NOM FROM ADRESSES WHERE AdrNo = 12;",
         "Nouveau nom"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(hex(c.requete));
        EXPECT_EQ(commande(c.requete), c.reponse);
        EXPECT_EQ(carnet::shell(c.requeteShell), c.attendu);
    }
    // Person 77 is included. Neither the update of person 2 nor the refused requests changed the
    // number of rows.
    EXPECT_EQ(carnet::shell("SELECT COUNT(*) FROM PERSONNES;"), "7");
}

TEST_F(Protocole, SqlCmdIsOffUnlessASettingTurnsItOn)
{
    base();
    // The base is listed, so the refusal below can come only from SQLCMD not being turned on.
    sets_ini("VB", "TAVIKSERVEUR", "L", "SQLCMD_BASES", kBase);
    demarre();
    EXPECT_EQ(commande(std::string("SQLCMD=") + kBase + "\xFEINSERT INTO T VALUES (1)"), "$ERROR$");
    EXPECT_EQ(carnet::shell("SELECT COUNT(*) FROM T;", kBase), "0");
}

TEST_F(Protocole, SqlCmdRunsOnTheListedBasesAndTheInvoiceFolders)
{
    base();
    ASSERT_TRUE(sys::createDirectories("G:\\gestion\\ULME"));
    base("G:\\gestion\\ULME\\Factures.mdb");
    ASSERT_TRUE(sys::createDirectories("G:\\AUTRE\\ULME"));
    base("G:\\AUTRE\\ULME\\Factures.mdb");
    sets_ini("VB", "TAVIKSERVEUR", "L", "SQLCMD", "1");
    // The list is written with a space after the semicolon and in another case than kBase, so both
    // must be tolerated for the requests below to pass. AUTRE.MDB is listed but never created: it
    // serves for the opening error further down.
    sets_ini("VB", "TAVIKSERVEUR", "L", "SQLCMD_BASES", "G:\\BASES\\AUTRE.MDB; g:\\bases\\essai.mdb");
    sets_ini("VB", "GESTION", "L", "DISQUE", nullptr);
    demarre();
    const std::string b = std::string("SQLCMD=") + kBase;
    // The reply is the number of statements that succeeded. A failed one does not stop those after
    // it: in the first case the insert into NULLE fails and the third still runs, giving 2. A
    // request without any statement is an error, whereas one whose only statement fails answers
    // "0".
    const struct {
        std::string requete;
        const char* reponse;
    } cas[] = {
        {b + "\xFEINSERT INTO T VALUES (1)\xFEINSERT INTO NULLE VALUES (2)\xFE INSERT INTO T VALUES (3) ", "2"},
        {b, "$ERROR$"},
        {b + "\xFE", "$ERROR$"},
        // The text ends at its first line break: a statement cut there
        // fails, those after it are dropped.
        {b + "\xFEINSERT INTO T VALUES (4)\r\n\xFEINSERT INTO T VALUES (5)", "1"},
        {b + "\xFEINSERT INTO T\nVALUES (6)", "0"},
        // Not listed, or climbing out of the invoice folder: nothing runs.
        {"SQLCMD=G:\\BASES\\..\\BASES\\ESSAI.MDB\xFEINSERT INTO T VALUES (7)", "$ERROR$"},
        {"SQLCMD=$FACTURE:..\xFEINSERT INTO T VALUES (7)", "$ERROR$"},
        {"SQLCMD=$FACTURE:ULME\\..\\..\\BASES\xFEINSERT INTO T VALUES (7)", "$ERROR$"},
        {"SQLCMD=$FACTURE:a:b\xFEINSERT INTO T VALUES (7)", "$ERROR$"},
        {"SQLCMD=$FACTURE:\xFEINSERT INTO T VALUES (7)", "$ERROR$"},
        // DISQUE unset: the folder under G:\gestion\.
        {"SQLCMD=$facture:ULME\xFEINSERT INTO T VALUES (8)", "1"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(hex(c.requete));
        EXPECT_EQ(commande(c.requete), c.reponse);
    }
    // The values name the statements that ran. 5 was dropped after the line break, 6 was cut, and
    // 7 is the value in all the refused requests, so none of them may appear.
    EXPECT_EQ(carnet::shell("SELECT group_concat(A) FROM T;", kBase), "1,3,4");
    EXPECT_EQ(carnet::shell("SELECT group_concat(A) FROM T;", "G:\\gestion\\ULME\\Factures.mdb"), "8");
    // A listed base that cannot be opened: the error's code and text.
    const std::string r = commande("SQLCMD=G:\\BASES\\AUTRE.MDB\xFEINSERT INTO T VALUES (9)");
    // rfind from position 0 looks at the beginning of the text alone, so this is a test of the
    // prefix. What follows the code is checked only for the name of the base.
    EXPECT_EQ(r.rfind("$ERROR:-2147467259;", 0), 0u) << r;
    EXPECT_NE(r.find("AUTRE.MDB"), std::string::npos) << r;
    // DISQUE set: its folder.
    serveur_->arrete();
    // The setting is changed while no server runs, and the next demarre makes a new one. The same
    // folder code ULME must now reach the other base, which until here is empty.
    sets_ini("VB", "GESTION", "L", "DISQUE", "G:\\AUTRE\\");
    demarre();
    EXPECT_EQ(commande("SQLCMD=$FACTURE:ULME\xFEINSERT INTO T VALUES (10)"), "1");
    EXPECT_EQ(carnet::shell("SELECT group_concat(A) FROM T;", "G:\\AUTRE\\ULME\\Factures.mdb"), "10");
}

TEST_F(Protocole, OnlyTheListedPeersAreServed)
{
    sets_ini("VB", "TAVIKSERVEUR", "L", "CLIENTS", "127.0.0.9, 127.0.1.0/24;illisible 10.0.0.0/33");
    demarre();
    const auto r = python(R"(
for source in ('127.0.0.9', '127.0.1.200', '127.0.0.8', '127.0.2.1'):
    c = connecte(source)
    c.sendall(b'TEST=abc')
    dit(source, fin(c, 5.0) if source in ('127.0.0.8', '127.0.2.1') else lit(c, 27))
)");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "127.0.0.9 " + hex("TavikServer a bien recu:abc"));
    EXPECT_EQ(r[1], "127.0.1.200 " + hex("TavikServer a bien recu:abc"));
    EXPECT_EQ(r[2], "127.0.0.8 fin:") << "closed at once, unanswered";
    EXPECT_EQ(r[3], "127.0.2.1 fin:");
    const auto l = lignes();
    // The two warnings come before the replies on the output, in the order of the list. The lines
    // of the replies follow them, hence a minimum and not an exact count.
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], "\n CLIENTS : entrée illisible ignorée 'illisible'\n");
    EXPECT_EQ(l[1], "\n CLIENTS : entrée illisible ignorée '10.0.0.0/33'\n");
}

TEST_F(Protocole, TheListenerBindsTheSettingsAddressOnly)
{
    demarre();
    std::uint32_t a = 0;
    ASSERT_TRUE(net::resolve(hote_, a));
    const net::Socket s = net::openStream();
    EXPECT_FALSE(net::connect(s, a + 1, serveur::kPort, 5000));
    EXPECT_EQ(net::lastError(), net::WSAECONNREFUSED);
    net::close(s);
}

TEST_F(Protocole, ARequestBeyond64KiBEndsItsConnection)
{
    demarre();
    // 65536 bytes are still accepted and give 65536 - 5 + 24 = 65555 in return; one byte more
    // gives nothing and the end of the connection. The read asks for 70000 so that it is not the
    // one that limits the length.
    const auto r = python(R"(
for n in (65536, 65537, 70 * 1024):
    c = connecte()
    envoie(c, b'TEST=' + b'x' * (n - 5))
    rep = lit(c, 70000, 5.0)
    dit(n, len(rep), fin(c, 1.0))
)");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "65536 65555 ouverte:");
    EXPECT_EQ(r[1], "65537 0 fin:");
    EXPECT_EQ(r[2], "71680 0 fin:");
}

TEST_F(Protocole, ASixtyFifthConnectionIsClosed)
{
    demarre();
    // 8 peer addresses of 8 connections each: the whole bound, none of an
    // address's own.
    const auto r = python(R"(
cs = []
for i in range(64):
    c = connecte('127.0.0.%d' % (2 + i // 8))
    attendu = b'TavikServer a bien recu:%d' % i
    if echange(c, b'TEST=%d' % i, len(attendu)) != attendu:
        dit('non servie', i)
    cs.append(c)
c = connecte('127.0.0.10')
c.sendall(b'TEST=65')
dit('65e', fin(c, 5.0))
cs.pop().close()
time.sleep(0.5)
c = connecte('127.0.0.10')
dit('apres', echange(c, b'TEST=encore', 30))
)");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "65e fin:");
    EXPECT_EQ(r[1], "apres " + hex("TavikServer a bien recu:encore"));
}

TEST_F(Protocole, APeerAddressHasAtMostItsBound)
{
    sets_ini("VB", "TAVIKSERVEUR", "L", "MaxParAdresse", "3");
    demarre();
    const auto r = python(R"(
cs = []
for i in range(3):
    c = connecte('127.0.0.2')
    dit(echange(c, b'TEST=%d' % i, 25))
    cs.append(c)
c = connecte('127.0.0.2')
c.sendall(b'TEST=3')
dit('4e', fin(c, 5.0))
c = connecte('127.0.0.3')
dit('autre', echange(c, b'TEST=a', 25))
cs.pop().close()
time.sleep(0.5)
c = connecte('127.0.0.2')
dit('apres', echange(c, b'TEST=b', 25))
)");
    ASSERT_EQ(r.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)], hex("TavikServer a bien recu:" + std::to_string(i)));
    EXPECT_EQ(r[3], "4e fin:") << "closed at once, unanswered";
    EXPECT_EQ(r[4], "autre " + hex("TavikServer a bien recu:a"));
    EXPECT_EQ(r[5], "apres " + hex("TavikServer a bien recu:b")) << "a slot of the address freed";
}

TEST_F(Protocole, SlowPeersLeaveTheOthersServed)
{
    demarre();
    // Peers that send a byte every half second and read nothing: 64 from
    // one address, then 60 from eight. Meanwhile a peer of another address
    // asks 20 times on a new connection each time.
    const struct {
        // The third number is how many slow connections must still be open at the end. From a
        // single address the default bound of 8 applies and the other 56 are closed. From eight
        // addresses, 60 make 7 or 8 for each, so all stay, and 4 places of the 64 are left for the
        // peer that asks.
        int lents, adresses, ouvertes;
    } cas[] = {{64, 1, 8}, {60, 8, 60}};
    for (const auto& c : cas) {
        SCOPED_TRACE(std::to_string(c.lents) + " slow peers from " + std::to_string(c.adresses));
        // The two counts are put in front of the script as Python variables, so the same raw
        // string serves both cases.
        const auto r = python("LENTS, ADRESSES = " + std::to_string(c.lents) + ", " + std::to_string(c.adresses) + R"(
import threading
lents = []
verrou = threading.Lock()
arret = False
# Each peer dribbles from the moment it is connected.
def goutte():
    while not arret:
        with verrou:
            tous = list(lents)
        for s in tous:
            try:
                s.send(b'T')
            except OSError:
                pass
        time.sleep(0.5)
t = threading.Thread(target=goutte)
t.start()
for i in range(LENTS):
    s = socket.socket()
    s.bind(('127.0.0.%d' % (2 + i % ADRESSES), 0))
    s.settimeout(60)
    s.connect((HOTE, PORT))
    s.send(b'T')
    with verrou:
        lents.append(s)
time.sleep(0.5)
for k in range(20):
    debut = time.monotonic()
    c = connecte('127.0.0.200')
    rep = echange(c, b'TEST=%d' % k, 24 + len(str(k)))
    c.close()
    dit(rep, int((time.monotonic() - debut) * 1000))
    time.sleep(0.1)
arret = True
t.join()
# Those the server closed have their end waiting, after the replies.
ouvertes = 0
for s in lents:
    s.setblocking(False)
    ferme = False
    try:
        while True:
            b = s.recv(65536)
            if not b:
                ferme = True
                break
    except BlockingIOError:
        pass
    except OSError:
        ferme = True
    ouvertes += 0 if ferme else 1
dit('ouvertes', ouvertes)
)");
        ASSERT_EQ(r.size(), 21u);
        for (int k = 0; k < 20; ++k) {
            std::istringstream l(r[static_cast<std::size_t>(k)]);
            std::string rep;
            int ms = -1;
            l >> rep >> ms;
            EXPECT_EQ(rep, hex("TavikServer a bien recu:" + std::to_string(k))) << k;
            EXPECT_LT(ms, 1000) << k;
        }
        EXPECT_EQ(r[20], "ouvertes " + std::to_string(c.ouvertes));
        const auto fin = Clock::now() + std::chrono::seconds(10);
        // The next case counts its own connections against the same server, so the slow ones of
        // this case must be gone first. They end with the Python process.
        while (serveur_->connexions() > 0 && Clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(serveur_->connexions(), 0);
    }
}

namespace {

// A connection to the test's server from a loopback address of its own,
// or -1; tampon, when given, the size of its buffers both ways.
int connecteDepuis(const std::string& hote, const char* source, int tampon = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The sizes are set before connect because the receive buffer decides the window offered when
    // the connection is made. Small buffers make the replies back up after few requests.
    if (tampon > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &tampon, sizeof tampon);
    }
    // The port stays at zero, so bind fixes the source address and the system chooses a free port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &a.sin_addr);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_port = htons(serveur::kPort);
    ::inet_pton(AF_INET, hote.c_str(), &b.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
        ::close(fd);
        return -1;
    }
    // The descriptor belongs to the caller, who closes it.
    return fd;
}

// What the peer sent, waited for at most ms: the bytes, "<fin>" at its end,
// "" when nothing came.
std::string recoit(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return "";
    // A single read: it returns what has arrived by then, which may be less than a whole long
    // reply. The callers use it for replies of about a kilobyte, for silence and for the end.
    char b[70000];
    const ssize_t n = ::recv(fd, b, sizeof b, 0);
    // A connection reset counts as an end too, since the server may close with bytes of the peer
    // still unread.
    if (n <= 0) return "<fin>";
    return std::string(b, static_cast<std::size_t>(n));
}

}  // namespace

TEST_F(Protocole, ARequestNotWholeWithinTenSecondsOfTheClockEndsItsConnection)
{
    demarre(nullptr, true);
    // Once the bytes sent are in, the server has read them after three
    // more looks at the clock (one may come before, one after the read,
    // one as it waits for more).
    const auto lues = [this] {
        const int l = lectures_;
        const auto limite = Clock::now() + std::chrono::seconds(10);
        while (lectures_ < l + 3 && Clock::now() < limite) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // 500 bytes fill a fresh buffer exactly, which makes the server wait for more instead of
    // answering at once.
    const std::string bloc(500, 'x');
    // A burst that stops is a request, answered.
    int fd = connecteDepuis(hote_, "127.0.0.2");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, ("TEST=" + bloc.substr(5)).data(), 500, 0), 500);
    lues();
    // 90 ms is less than the 100 ms that end a burst, so the next 500 bytes belong to the same
    // request.
    decalage_ += 90;
    ASSERT_EQ(::send(fd, bloc.data(), 500, 0), 500);
    lues();
    EXPECT_EQ(recoit(fd, 100), "") << "its burst goes on";
    // Now 100 ms of the clock have gone by since the last bytes, and the burst is over. The
    // request is 1000 bytes, 995 of them after "TEST=", and they come back behind the 24 of the
    // prefix.
    decalage_ += 100;
    EXPECT_EQ(recoit(fd, 5000).size(), 24u + 995u);
    ::close(fd);

    // One that goes on filling the buffer is closed when the clock is 10 s
    // past its first bytes, unanswered.
    fd = connecteDepuis(hote_, "127.0.0.2");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, ("TEST=" + bloc.substr(5)).data(), 500, 0), 500);
    lues();
    const long long debut = decalage_;
    // Each step stays under 100 ms, so the burst never ends by itself. The loop makes 111 steps
    // and stops at 9990 ms, 10 short of the limit. By then 56000 bytes have been sent, less than
    // 64 KiB, so the size of the request cannot be what closes the connection.
    while (decalage_ - debut + 90 < 10000) {
        decalage_ += 90;
        ASSERT_EQ(::send(fd, bloc.data(), 500, 0), 500);
        lues();
    }
    EXPECT_EQ(recoit(fd, 300), "") << "open and silent " << decalage_ - debut << " ms after";
    // The clock is now at 10080 ms from the first bytes, but just 90 ms from the last ones: the
    // burst has not ended, so the limit for the whole request is what acts.
    decalage_ += 90;
    EXPECT_EQ(recoit(fd, 5000), "<fin>") << decalage_ - debut << " ms after";
    ::close(fd);
}

TEST_F(Protocole, AReplyNotTakenWithinTenSecondsOfTheClockEndsItsConnection)
{
    demarre(nullptr, true);
    // A peer that sends requests of long replies and reads none, until
    // the replies waiting for it have stopped growing for a second: the
    // server is then stuck in a reply. A pause after each request keeps
    // them apart.
    const int fd = connecteDepuis(hote_, "127.0.0.2", 4096);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::string requete = "TEST=" + std::string(10000, 'x');
    const auto limite = Clock::now() + std::chrono::seconds(60);
    // The real time at which the number of unread bytes last changed. When it is a second old, the
    // replies are taken to be stuck.
    auto fige = Clock::now();
    int enAttente = -1;
    while (Clock::now() < limite && Clock::now() - fige < std::chrono::seconds(1)) {
        // The send does not block, and this loop too gives up after a second without change. Once
        // the server stops reading, the rest of the request can no longer leave, and a loop
        // waiting for that alone would not end.
        for (std::size_t fait = 0; fait < requete.size() && Clock::now() - fige < std::chrono::seconds(1);) {
            // MSG_NOSIGNAL keeps a connection already closed from killing the test with SIGPIPE;
            // the call then simply fails.
            const ssize_t n = ::send(fd, requete.data() + fait, requete.size() - fait, MSG_NOSIGNAL);
            if (n > 0) fait += static_cast<std::size_t>(n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // FIONREAD tells how many bytes wait to be read without taking them. Reading them would
        // make room and let the server's reply go on.
        int n = 0;
        ::ioctl(fd, FIONREAD, &n);
        if (n != enAttente) {
            enAttente = n;
            fige = Clock::now();
        }
    }
    // The loop must have ended because the replies stood still, not because the 60 s ran out.
    ASSERT_LT(Clock::now(), limite);
    ASSERT_GT(enAttente, 0) << "no reply came";
    ASSERT_EQ(serveur_->connexions(), 1);
    // The test's clock has not moved until now, so the blocked reply began at 0 whatever real time
    // the loop took. The offsets 9999 and then 10001 lie on either side of the ten seconds.
    decalage_ += 9999;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(serveur_->connexions(), 1) << "open at 9.999 s";
    decalage_ += 2;
    const auto fin = Clock::now() + std::chrono::seconds(5);
    while (serveur_->connexions() > 0 && Clock::now() < fin) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(serveur_->connexions(), 0) << "closed at 10.001 s";
    ::close(fd);
}

TEST(Reglages, TheDefaultsAndTheClientsList)
{
    const taviksrv::Reglages d;
    EXPECT_EQ(d.adresse, "127.0.0.1");
    EXPECT_FALSE(d.regles.sqlcmd);
    EXPECT_EQ(d.maxParAdresse, 8);
    const struct {
        std::uint32_t pair;
        bool admis;
    } defaut[] = {{0x7F000001, true}, {0x7FFEFDFC, true}, {0x80000001, false}, {0x0A000001, false}, {0, false}};
    for (const auto& c : defaut) EXPECT_EQ(d.admis(c.pair), c.admis) << std::hex << c.pair;

    std::vector<std::string> illisibles;
    taviksrv::Reglages r;
    r.clients = taviksrv::lisClients("192.168.1.0/24;10.1.2.3 , 0.0.0.0/0x 1.2.3 256.1.1.1 1.2.3.4/ 5.6.7.8/32", illisibles);
    EXPECT_EQ(illisibles, (std::vector<std::string>{"0.0.0.0/0x", "1.2.3", "256.1.1.1", "1.2.3.4/"}));
    const struct {
        std::uint32_t pair;
        bool admis;
    } liste[] = {{0xC0A80100, true}, {0xC0A801FF, true}, {0xC0A80200, false}, {0x0A010203, true},
                 {0x0A010204, false}, {0x05060708, true}, {0x7F000001, false}};
    for (const auto& c : liste) EXPECT_EQ(r.admis(c.pair), c.admis) << std::hex << c.pair;
    // A prefix of 0 compares no bit, so an address picked at random must pass.
    r.clients = taviksrv::lisClients("0.0.0.0/0", illisibles);
    EXPECT_TRUE(r.admis(0x01020304));
}

