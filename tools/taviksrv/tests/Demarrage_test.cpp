// The program itself: a new start ends the running server (asked through
// its marker, ended 5 s later when it does not stop), /U, /SS and -ss, the
// online mode, a listener that cannot bind; the suite's clients
// (GetFactureDevis, CDadresses::UpdateSynchroSiege) against the program
// serving another root, as a head office would; invoice numbers for 64
// clients at once, and a server killed among them.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/net/sockets.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/adresses/Facture.h"
#include "tavikgen/tests/Carnet.h"
#include "testsupport/child.h"
#include "tools/taviksrv/tests/Aides.h"
#include "widgal/net/CWSocket.h"

using Clock = std::chrono::steady_clock;

namespace {

const std::string kProgramme = TAVIKSRV_BINARY;

// A window like a server's marker, in a process that never reads its
// messages: it cannot be asked to stop.
TAVIK_CHILD(marqueurSourd)
{
    sys::registerClass("Message", sys::defWindowProc);
    const sys::Hwnd h = sys::createWindow("Message", "CtaviksrvApp", 0, sys::Rect{0, 0, 1, 1});
    std::printf("%s\n", h ? "pret" : "echec");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

class Programme : public ::testing::Test {
protected:
    void SetUp() override
    {
        hote_ = serveur::adresseLibre();
        ASSERT_GT(sets_ini("VB", "TAVIKSERVEUR", "L", "ADRESSE", hote_.c_str()), 0);
    }
    void TearDown() override
    {
        for (pid_t p : lances_) {
            if (::kill(p, 0) == 0) ::kill(p, SIGKILL);
            tavik::test::waitChild(p, 10000);
        }
    }

    pid_t lance(const std::vector<std::string>& options, int* sortie = nullptr)
    {
        std::vector<std::string> argv{kProgramme};
        argv.insert(argv.end(), options.begin(), options.end());
        const pid_t p = tavik::test::startProgram(argv, sortie);
        if (p > 0) lances_.push_back(p);
        return p;
    }

    int execute(const std::vector<std::string>& options, std::string* sortie = nullptr)
    {
        std::vector<std::string> argv{kProgramme};
        argv.insert(argv.end(), options.begin(), options.end());
        int rc = -1;
        const std::string s = tavik::test::runProgram(argv, &rc, 60000);
        if (sortie) *sortie = s;
        return rc;
    }

    // Whether a server answers on the host within ms.
    static bool repond(const std::string& hote, int ms)
    {
        const auto fin = Clock::now() + std::chrono::milliseconds(ms);
        do {
            if (std::string(CWSocket::ServeurCommand(hote.c_str(), "TEST=x", 0, 0)) == "TavikServer a bien recu:x")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < fin);
        return false;
    }

    // The exit code of a child that ended on its own (0), or was killed.
    static int fin(pid_t p) { return tavik::test::waitChild(p, 20000); }

    std::string hote_;
    std::vector<pid_t> lances_;
};

}  // namespace

TEST_F(Programme, UnloadStopsARunningServer)
{
    const pid_t a = lance({"/SS"});
    ASSERT_GT(a, 0);
    ASSERT_TRUE(repond(hote_, 30000));
    EXPECT_EQ(execute({"/U"}), 0);
    EXPECT_EQ(fin(a), 0) << "asked to stop, it ended by itself";
    EXPECT_EQ(CWSocket::ServeurCommand(hote_.c_str(), "TEST=x", 0, 0), std::string());
}

TEST_F(Programme, ASecondServeReplacesTheFirstBeforeBinding)
{
    const pid_t a = lance({"/SS"});
    ASSERT_GT(a, 0);
    ASSERT_TRUE(repond(hote_, 30000));
    // Lower case and '-': the same. It could bind only once the first had
    // left the port.
    int sortie = -1;
    const pid_t b = lance({"autre", "-ss"}, &sortie);
    ASSERT_GT(b, 0);
    EXPECT_EQ(fin(a), 0);
    EXPECT_TRUE(repond(hote_, 30000));
    EXPECT_TRUE(sys::processAlive(b));
    EXPECT_EQ(execute({"-u", "/SS"}), 0) << "U ends the reading of the options";
    EXPECT_EQ(fin(b), 0);
    const std::string s = tavik::test::readCaptured(sortie);
    EXPECT_EQ(s.find("ERROR"), std::string::npos) << s;
    EXPECT_NE(s.find(sys::toUtf8("Envoyé:(25) TavikServer a bien recu:x")), std::string::npos) << s;
}

TEST_F(Programme, WithoutOptionsTheRunningServerEndsAndSoDoesTheStart)
{
    const pid_t a = lance({"/SS"});
    ASSERT_GT(a, 0);
    ASSERT_TRUE(repond(hote_, 30000));
    EXPECT_EQ(execute({"autre", "SS"}), 0) << "an argument without '/' or '-' is no option";
    EXPECT_EQ(fin(a), 0);
    EXPECT_FALSE(repond(hote_, 200));
}

TEST_F(Programme, AServerThatDoesNotStopIsEndedAfterFiveSecondsAndOnlyTheSuitesOwn)
{
    int sortie = -1;
    const pid_t sourd = tavik::test::startChild("marqueurSourd", {}, &sortie);
    ASSERT_GT(sourd, 0);
    ASSERT_EQ(tavik::test::readLine(sortie), "pret");
    // The program's name on two other processes: one of this root, one of
    // another.
    const std::string copie = tavik::test::rootPath() + "/copie/taviksrv";
    tavik::test::writeHostFile(copie, tavik::test::readHostFile("/usr/bin/sleep"));
    ASSERT_EQ(::chmod(copie.c_str(), 0755), 0);
    const pid_t ici = tavik::test::startProgram({copie, "60"});
    const pid_t ailleurs = tavik::test::startProgram({"/usr/bin/env", "TAVIK_ROOT=/tmp/tavik-autre-racine", copie, "60"});
    ASSERT_GT(ici, 0);
    ASSERT_GT(ailleurs, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // env has become the copy

    const auto debut = Clock::now();
    EXPECT_EQ(execute({"/U"}), 0);
    EXPECT_GE(Clock::now() - debut, std::chrono::seconds(5)) << "5 s given to stop";
    EXPECT_EQ(fin(sourd), 128 + SIGKILL);
    tavik::test::readCaptured(sortie);
    EXPECT_EQ(fin(ici), 128 + SIGKILL);
    EXPECT_TRUE(sys::processAlive(ailleurs)) << "another root's process was ended";
    ::kill(ailleurs, SIGKILL);
    fin(ailleurs);
}

TEST_F(Programme, TheOnlineModeIsPublished)
{
    ASSERT_TRUE(pvg);
    pvg->EnLigne = 0;
    ASSERT_GT(sets_ini("GESULME", "GESULME", "R", "EnLigne", "5"), 0);
    EXPECT_EQ(execute({}), 0);
    EXPECT_EQ(pvg->EnLigne, 5);
    sets_ini("GESULME", "GESULME", "R", "EnLigne", nullptr);
}

TEST_F(Programme, AListenerThatCannotBindShowsItsBoxAndEnds)
{
    std::uint32_t a = 0;
    ASSERT_TRUE(net::resolve(hote_, a));
    const net::Socket pris = net::openStream();
    ASSERT_TRUE(net::bind(pris, a, serveur::kPort));
    ASSERT_TRUE(net::listen(pris, 5));
    std::string sortie;
    EXPECT_EQ(execute({"/SS"}, &sortie), 1);
    EXPECT_NE(sortie.find("taviksrv ERROR : taviksrv ERROR=10048"), std::string::npos) << sortie;
    net::close(pris);
}

namespace {

// A head office: the program serving a root of its own, with its address
// book and its invoice counters.
class Siege : public carnet::Carnet {
protected:
    void SetUp() override
    {
        carnet::Carnet::SetUp();
        // The counters other tests of the process numbered here.
        std::error_code ignore;
        if (const std::string f = sys::hostPath("G:\\FACT"); !f.empty()) std::filesystem::remove_all(f, ignore);
        racine_ = tavik::test::rootPath() + "/siege";
        for (const char* d : {"", "/drives", "/drives/c", "/drives/c/TAVIK_32", "/drives/c/TAVIK_32/DLL",
                              "/drives/c/TAVIK_32/INI", "/drives/g", "/drives/g/gestion", "/drives/g/gestion/ULME",
                              "/drives/g/FACT"})
            ::mkdir((racine_ + d).c_str(), 0755);
        tavik::test::writeHostFile(racine_ + "/drives/g/gestion/ULME/adresses.mdb",
                                   tavik::test::readHostFile(std::string(TAVIK_SOURCE_DIR) +
                                                             "/samples/gestion/ULME/adresses.mdb"));
        hote_ = serveur::adresseLibre();
        tavik::test::writeHostFile(racine_ + "/drives/c/TAVIK_32/INI/VB.ini",
                                   "[GESTION]\r\nDISQUE=G:\\gestion\\\r\n[FACTURATION]\r\nDIR_FACTURE=G:\\FACT\r\n"
                                   "LIEU=07\r\n[TAVIKSERVEUR]\r\nADRESSE=" +
                                       hote_ + "\r\n");
        serveur_ = tavik::test::startProgram({"/usr/bin/env", "TAVIK_ROOT=" + racine_, kProgramme, "/SS"});
        ASSERT_GT(serveur_, 0);
        const auto fin = Clock::now() + std::chrono::seconds(30);
        while (std::string(CWSocket::ServeurCommand(hote_.c_str(), "TEST=x", 0, 0)).empty() && Clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", hote_.c_str());
        sets_ini("VB", "FACTURATION", "L", "SERVEUR_DEVIS", hote_.c_str());
        sets_ini("VB", "FACTURATION", "L", "DIR_FACTURE", "G:\\FACT");
        sets_ini("VB", "FACTURATION", "L", "LIEU", "01");
    }
    void TearDown() override
    {
        int rc = -1;
        tavik::test::runProgram({"/usr/bin/env", "TAVIK_ROOT=" + racine_, kProgramme, "/U"}, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(tavik::test::waitChild(serveur_, 20000), 0);
        carnet::Carnet::TearDown();
    }
    std::string siege(const std::string& sql)
    {
        int rc = -1;
        std::string out = tavik::test::runProgram(
            {"/usr/bin/sqlite3", racine_ + "/drives/g/gestion/ULME/adresses.mdb", sql}, &rc);
        EXPECT_EQ(rc, 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    std::string racine_, hote_;
    pid_t serveur_ = -1;
};

}  // namespace

TEST_F(Siege, InvoiceNumbersComeFromTheHeadOfficesCounter)
{
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "pour M. Dupré"), "F24-00001");
    EXPECT_STREQ(GetFactureDevis(1, "ULME", "24", nullptr), "D24-07-00001") << "the head office's place";
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "essai"), "F24-00002");
    EXPECT_EQ(tavik::test::readHostFile(racine_ + "/drives/g/FACT/ULME/Factures_ULME_24.TXT"), "DER_NO=00002\n");
    std::string local;
    EXPECT_FALSE(sys::readFile("G:\\FACT\\ULME\\Factures_ULME_24.TXT", local)) << "nothing counted here";
}

TEST_F(Siege, AnAddressChangedHereIsWrittenThere)
{
    _ConnectionPtr c = connexion();
    carnet::shell(sys::toUtf8("UPDATE ADRESSES SET NOM = 'Nom changé ici', NotSync = 1 WHERE AdrNo = 12;"));
    MyRecordsetPtr rs;
    ASSERT_EQ(rs.Open("SELECT * FROM ADRESSES WHERE AdrNo = 12", c, db::adCmdText, db::adOpenDynamic,
                      db::adLockOptimistic),
              0);
    EXPECT_EQ(CDadresses::UpdateSynchroSiege('A', &rs), 18);
    ASSERT_EQ(rs.Update(0), 0);
    EXPECT_EQ(carnet::shell("SELECT NotSync FROM ADRESSES WHERE AdrNo = 12;"), "0") << "the head office said OK";
    EXPECT_EQ(siege("SELECT NOM FROM ADRESSES WHERE AdrNo = 12;"), sys::toUtf8("Nom changé ici"));
    EXPECT_EQ(siege("SELECT VILLE FROM ADRESSES WHERE AdrNo = 12;"), carnet::shell("SELECT VILLE FROM ADRESSES WHERE AdrNo = 12;"));

    // A person the head office does not have yet is added there.
    carnet::shell(sys::toUtf8("INSERT INTO PERSONNES (PersNo, CODE, AdrNo, NOM, PRENOM) VALUES (500, 'NOUVEAU', 12, 'Neuf', 'Léa');"));
    ASSERT_EQ(rs.Open("SELECT * FROM PERSONNES WHERE PersNo = 500", c, db::adCmdText, db::adOpenDynamic,
                      db::adLockOptimistic),
              0);
    EXPECT_GE(CDadresses::UpdateSynchroSiege('P', &rs), 5);
    ASSERT_EQ(rs.Update(0), 0);
    EXPECT_EQ(siege("SELECT NOM || ',' || PRENOM || ',' || AdrNo FROM PERSONNES WHERE PersNo = 500;"), sys::toUtf8("Neuf,Léa,12"));
}

namespace {

// The program serving invoice numbers from a root of its own, to 64
// clients of 500 requests each, from 8 peer addresses (the bound of each).
class Numeros : public ::testing::Test {
protected:
    static constexpr int kClients = 64, kRequetes = 500;

    void SetUp() override
    {
        racine_ = tavik::test::rootPath() + "/numeros";
        for (const char* d : {"", "/drives", "/drives/c", "/drives/c/TAVIK_32", "/drives/c/TAVIK_32/DLL",
                              "/drives/c/TAVIK_32/INI", "/drives/g", "/drives/g/FACT"})
            ::mkdir((racine_ + d).c_str(), 0755);
        hote_ = serveur::adresseLibre();
        tavik::test::writeHostFile(racine_ + "/drives/c/TAVIK_32/INI/VB.ini",
                                   "[FACTURATION]\r\nDIR_FACTURE=G:\\FACT\r\nLIEU=07\r\n[TAVIKSERVEUR]\r\nADRESSE=" +
                                       hote_ + "\r\n");
    }
    void TearDown() override
    {
        if (serveur_ > 0) {
            ::kill(serveur_, SIGKILL);
            tavik::test::waitChild(serveur_, 20000);
        }
    }

    void demarre()
    {
        serveur_ = tavik::test::startProgram({"/usr/bin/env", "TAVIK_ROOT=" + racine_, kProgramme, "/SS"});
        ASSERT_GT(serveur_, 0);
        const auto fin = Clock::now() + std::chrono::seconds(30);
        while (std::string(CWSocket::ServeurCommand(hote_.c_str(), "TEST=x", 0, 0)).empty() && Clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_LT(Clock::now(), fin);
    }

    void tue()
    {
        ::kill(serveur_, SIGKILL);
        EXPECT_EQ(tavik::test::waitChild(serveur_, 20000), 128 + SIGKILL);
        serveur_ = -1;
    }

    // The counter's value in the file, -1 when it cannot be read.
    long compteur()
    {
        const std::string c = tavik::test::readHostFile(racine_ + "/drives/g/FACT/ULME/Factures_ULME_24.TXT");
        return c.rfind("DER_NO=", 0) == 0 ? std::atol(c.c_str() + 7) : -1;
    }

    // Client c: its requests, each reply a number kept in acquis; a
    // connection that fails is made again, once relance is set (when
    // attente is given, it says so there first).
    void client(int c, std::vector<long>& acquis, std::atomic<int>& total, std::atomic<bool>& relance,
                std::atomic<int>* attente)
    {
        const std::string source = "127.0.0." + std::to_string(2 + c % 8);
        const std::string requete = "GETFACTURE=0\xFEULME\xFE" "24\xFE" "client " + std::to_string(c) + "\xFE";
        const auto limite = Clock::now() + std::chrono::seconds(240);
        int fd = -1;
        bool perdu = false;
        while (static_cast<int>(acquis.size()) < kRequetes && Clock::now() < limite) {
            if (perdu && !relance) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (fd < 0) {
                fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{}, b{};
                a.sin_family = b.sin_family = AF_INET;
                ::inet_pton(AF_INET, source.c_str(), &a.sin_addr);
                ::inet_pton(AF_INET, hote_.c_str(), &b.sin_addr);
                b.sin_port = htons(serveur::kPort);
                const timeval t{10, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
                    ::close(fd);
                    fd = -1;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
            }
            char r[64];
            ssize_t n = ::send(fd, requete.data(), requete.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(requete.size())
                            ? ::recv(fd, r, sizeof r, 0)
                            : -1;
            if (n < 5 || std::string(r, 4) != "F24-") {
                ::close(fd);
                fd = -1;
                if (!attente) ++echecs_;
                if (!perdu && attente) ++*attente;
                perdu = attente != nullptr;
                continue;
            }
            acquis.push_back(std::atol(std::string(r + 4, static_cast<std::size_t>(n - 4)).c_str()));
            ++total;
        }
        if (fd >= 0) ::close(fd);
    }

    std::string racine_, hote_;
    pid_t serveur_ = -1;
    std::atomic<int> echecs_{0};
};

}  // namespace

TEST_F(Numeros, SixtyFourClientsGetDistinctNumbersAndTheCounterTheirCount)
{
    demarre();
    std::vector<std::vector<long>> acquis(kClients);
    std::atomic<int> total{0};
    std::atomic<bool> relance{true};
    std::vector<std::thread> t;
    for (int c = 0; c < kClients; ++c)
        t.emplace_back([&, c] { client(c, acquis[static_cast<std::size_t>(c)], total, relance, nullptr); });
    for (auto& x : t) x.join();
    EXPECT_EQ(echecs_.load(), 0) << "requests unanswered";
    std::set<long> tous;
    for (const auto& a : acquis) {
        EXPECT_EQ(a.size(), static_cast<std::size_t>(kRequetes));
        tous.insert(a.begin(), a.end());
    }
    EXPECT_EQ(tous.size(), static_cast<std::size_t>(kClients * kRequetes)) << "a number given twice";
    EXPECT_EQ(compteur(), total.load()) << "the counter advanced by the numbers given";
    EXPECT_EQ(*tous.begin(), 1);
    EXPECT_EQ(*tous.rbegin(), total.load());
}

TEST_F(Numeros, AServerKilledMidwayNeverGivesANumberTwice)
{
    demarre();
    std::vector<std::vector<long>> acquis(kClients);
    std::atomic<int> total{0}, perdus{0};
    std::atomic<bool> relance{false};
    std::vector<std::thread> t;
    for (int c = 0; c < kClients; ++c)
        t.emplace_back([&, c] { client(c, acquis[static_cast<std::size_t>(c)], total, relance, &perdus); });
    // Killed in the middle of the burst; every client then has its
    // connection fail and has read all it was sent.
    auto limite = Clock::now() + std::chrono::seconds(120);
    while (total < kClients * kRequetes / 4 && Clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tue();
    limite = Clock::now() + std::chrono::seconds(60);
    while (perdus < kClients && Clock::now() < limite) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(perdus.load(), kClients);
    std::set<long> avant;
    std::size_t recus = 0;
    for (const auto& a : acquis) {
        avant.insert(a.begin(), a.end());
        recus += a.size();
    }
    EXPECT_EQ(avant.size(), recus) << "a number given twice before the kill";
    const long apresLeCoup = compteur();
    EXPECT_GE(apresLeCoup, *avant.rbegin()) << "a number given before its counter was written";

    // Restarted, it goes on from the counter.
    demarre();
    relance = true;
    for (auto& x : t) x.join();
    std::set<long> tous;
    for (const auto& a : acquis) {
        EXPECT_EQ(a.size(), static_cast<std::size_t>(kRequetes));
        tous.insert(a.begin(), a.end());
    }
    EXPECT_EQ(tous.size(), static_cast<std::size_t>(kClients * kRequetes)) << "a number given twice";
    EXPECT_GE(compteur(), *tous.rbegin());
    EXPECT_EQ(compteur(), apresLeCoup + static_cast<long>(kClients * kRequetes - recus));
}
