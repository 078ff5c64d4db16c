// Invoice and quote numbers: the counter table, the request to a fake
// head-office server in Python on loopback, two processes allocating from
// one counter, a writer killed while it rewrites the counter.
#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "tavikgen/adresses/Facture.h"
#include "testsupport/child.h"

namespace {

constexpr const char* kFactures = "G:\\FACT\\ULME\\Factures_ULME_24.TXT";
constexpr const char* kDevis = "G:\\FACT\\ULME\\Devis_ULME_24.TXT";

std::string dossierIni(char store)
{
    char local[261] = {}, reference[261] = {};
    tavik_32(local, reference);
    return std::string(store == 'L' ? local : reference) + "INI\\";
}

std::string lit(const char* chemin)
{
    std::string s;
    if (!sys::readFile(chemin, s)) return "<absent>";
    return s;
}

// The boxes shown, and the answer the next one gets.
std::vector<std::string> g_boites;
int g_reponse = sys::IDNO;
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    g_boites.emplace_back(texte);
    return g_reponse;
}

class Facture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys::deleteFile(dossierIni('L') + "VB.ini");
        sys::deleteFile(dossierIni('R') + "VB.def");
        ::mkdir((tavik::test::rootPath() + "/drives/g").c_str(), 0755);
        ASSERT_TRUE(sys::createDirectories("G:\\FACT\\ULME"));
        sys::deleteFile(kFactures);
        sys::deleteFile(kDevis);
        sets_ini("VB", "FACTURATION", "L", "LIEU", "01");
        sets_ini("VB", "FACTURATION", "L", "DIR_FACTURE", "G:\\FACT");
        g_boites.clear();
        g_reponse = sys::IDNO;
        avant_ = sys::setMessageBoxHandler(boite);
    }
    void TearDown() override
    {
        sys::setMessageBoxHandler(avant_);
        facture::g_AttenteVerrouMs = 5000;
    }
    sys::MessageBoxHandler avant_ = nullptr;
};

}  // namespace

TEST_F(Facture, TheCounterTable)
{
    const char* absent = nullptr;
    const struct {
        const char* serveur;  // SERVEUR_SIEGE and SERVEUR_DEVIS
        unsigned flags;
        const char* avant;    // the counter; null: missing
        const char* numero;
        const char* apres;
    } cas[] = {
        // On the server: no place part for an invoice.
        {"", 2, absent, "F24-00001", "DER_NO=00001\n"},
        {"", 0, "DER_NO=00041\n", "F24-00042", "DER_NO=00042\n"},
        {"", 0, "der_no=7\r\n", "F24-00008", "DER_NO=00008\n"},
        {"", 0, "DER_NO=-5\n", "F24-00001", "DER_NO=00001\n"},
        {"", 0, "DER_NO=\n", "F24-00001", "DER_NO=00001\n"},
        // Short and blank lines go, the others stay in their order.
        {"", 0, "ENTETE\r\n\r\nab\nDER_NO=00003\r\n   \nFIN!\nxyz", "F24-00004", "ENTETE\nDER_NO=00004\nFIN!\n"},
        {"", 0, "Compteur du siege\n", "F24-00001", "Compteur du siege\nDER_NO=00001\n"},
        // A mail "server" is none to ask: local, with the place.
        {"MAIL:compta@office", 0, "DER_NO=00006\n", "F24-01-00007", "DER_NO=00007\n"},
        {"mailto", 0, "DER_NO=00006\n", "F24-01-00007", "DER_NO=00007\n"},
        {"127.0.0.1", 2, "DER_NO=00006\n", "F24-00007", "DER_NO=00007\n"},
        {"X", 0, "DER_NO=00006\n", "F24-00007", "DER_NO=00007\n"},  // one character: no server
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.avant ? c.avant : "(absent)") + " " + c.serveur);
        sys::deleteFile(kFactures);
        if (c.avant) {
            ASSERT_TRUE(sys::replaceFile(kFactures, c.avant));
        }
        sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", c.serveur);
        EXPECT_STREQ(GetFactureDevis(c.flags, "ULME", "24", "essai"), c.numero);
        EXPECT_EQ(lit(kFactures), c.apres);
    }
    EXPECT_TRUE(g_boites.empty());

    // Quotes start with "D" and keep the place, on the server too, from their own counter.
    sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", "");
    ASSERT_TRUE(sys::replaceFile(kDevis, "DER_NO=00006\n"));
    EXPECT_STREQ(GetFactureDevis(3, "ULME", "24", "essai"), "D24-01-00007");
    EXPECT_STREQ(GetFactureDevis(1, "ULME", "24", "essai"), "D24-01-00008");
    EXPECT_EQ(lit(kDevis), "DER_NO=00008\n");

    // The log: one file per number under en_cours, its line with the note.
    std::string log;
    ASSERT_TRUE(sys::readFile("G:\\FACT\\ULME\\Devis\\en_cours\\24\\D24-01-00008.log", log));
    EXPECT_NE(log.find(";01;"), std::string::npos) << log;
    EXPECT_NE(log.find("Creation Nouveau No de Devis ; D24-01-00008 (G:\\FACT\\ULME\\Devis\\en_cours\\24\\D24-01-00008) ;essai"),
              std::string::npos)
        << log;
    // Without a note: date, place and station.
    EXPECT_STREQ(GetFactureDevis(1, "ULME", "24", nullptr), "D24-01-00009");
    ASSERT_TRUE(sys::readFile("G:\\FACT\\ULME\\Devis\\en_cours\\24\\D24-01-00009.log", log));
    EXPECT_NE(log.find(";Lieu:01;Poste:"), std::string::npos) << log;
}

TEST_F(Facture, WithoutARootOrWithAPathForANameNoNumber)
{
    sets_ini("VB", "FACTURATION", "L", "DIR_FACTURE", "G:");
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "essai"), "");
    ASSERT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(g_boites[0], "Vous devez déclarer un Dossier pour Nos de Factures");
    // Folder codes and series from the network never leave the root.
    sets_ini("VB", "FACTURATION", "L", "DIR_FACTURE", "G:\\FACT");
    for (const char* nom : {"..", "a\\..\\..", "../x", "C:x"}) {
        EXPECT_STREQ(GetFactureDevis(2, nom, "24", "essai"), "") << nom;
        EXPECT_STREQ(GetFactureDevis(2, "ULME", nom, "essai"), "") << nom;
    }
    EXPECT_EQ(lit(kFactures), "<absent>");
}

TEST_F(Facture, AsksTheHeadOfficeServer)
{
    // A fake server in Python: one request read to the client's end of
    // sending, a number in reply, the request printed in hexadecimal.
    const char* script = R"(
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind((sys.argv[2], 28123))
s.listen(1)
print('pret', flush=True)
c, _ = s.accept()
recu = b''
while True:
    b = c.recv(4096)
    if not b:
        break
    recu += b
c.sendall(sys.argv[1].encode())
c.close()
print(recu.hex(), flush=True)
)";
    // The request port is fixed: a loopback address of this test's own, so
    // that tests running side by side never share it.
    const unsigned r = static_cast<unsigned>(::getpid());
    const std::string adresse = "127." + std::to_string(1 + r % 250) + "." + std::to_string(1 + (r / 250) % 250) + "." +
                                std::to_string(2 + (r / 62500) % 250);
    int sortie = -1;
    pid_t serveur = tavik::test::startProgram({"/usr/bin/python3", "-c", script, "F24-01-00099", adresse}, &sortie);
    ASSERT_GT(serveur, 0);
    ASSERT_EQ(tavik::test::readLine(sortie), "pret");
    sets_ini("VB", "FACTURATION", "L", "SERVEUR_SIEGE", adresse.c_str());
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "pour M. Dupré"), "F24-01-00099");
    std::string attendu;
    char hex[3];
    for (unsigned char o : std::string("GETFACTURE=0\xFEULME\xFE" "24\xFEpour M. Dupré\xFE")) {
        std::snprintf(hex, sizeof hex, "%02x", o);
        attendu += hex;
    }
    EXPECT_EQ(tavik::test::readLine(sortie), attendu);
    EXPECT_EQ(tavik::test::waitChild(serveur, 10000), 0);
    tavik::test::readCaptured(sortie);
    EXPECT_EQ(lit(kFactures), "<absent>");
    EXPECT_TRUE(g_boites.empty());

    // An error reply is no number: the question, as without a server.
    serveur = tavik::test::startProgram({"/usr/bin/python3", "-c", script, "$ERROR$", adresse}, &sortie);
    ASSERT_GT(serveur, 0);
    ASSERT_EQ(tavik::test::readLine(sortie), "pret");
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "essai"), "");
    EXPECT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(tavik::test::waitChild(serveur, 10000), 0);
    tavik::test::readCaptured(sortie);
    g_boites.clear();

    // No server any more: the question; no gives nothing, yes a local number with the place.
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "essai"), "");
    ASSERT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(g_boites[0], "Serveur de Nos de Factures Non Disponible\r\nVoulez vous une Facture en Local ?");
    EXPECT_EQ(lit(kFactures), "<absent>");
    g_reponse = sys::IDYES;
    EXPECT_STREQ(GetFactureDevis(0, "ULME", "24", "essai"), "F24-01-00001");
    // The quote server is its own setting: none set, no question.
    g_boites.clear();
    EXPECT_STREQ(GetFactureDevis(1, "ULME", "24", "essai"), "D24-01-00001");
    EXPECT_TRUE(g_boites.empty());
}

TAVIK_CHILD(factures)
{
    const int n = std::stoi(args.at(0));
    std::string tous;
    for (int i = 0; i < n; ++i) {
        const char* r = GetFactureDevis(2, "ULME", "24", args.at(1).c_str());
        if (!*r) return 2;
        tous += std::string(r) + "\n";
    }
    std::fputs(tous.c_str(), stdout);
    return 0;
}

TEST_F(Facture, TwoProcessesGiveDistinctConsecutiveNumbers)
{
    int sa = -1, sb = -1;
    const pid_t a = tavik::test::startChild("factures", {"500", "A"}, &sa);
    const pid_t b = tavik::test::startChild("factures", {"500", "B"}, &sb);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(tavik::test::waitChild(a, 240000), 0);
    EXPECT_EQ(tavik::test::waitChild(b, 240000), 0);
    const std::string sortie = tavik::test::readCaptured(sa) + tavik::test::readCaptured(sb);
    std::set<std::string> numeros;
    std::size_t lignes = 0, debut = 0;
    for (std::size_t fin; (fin = sortie.find('\n', debut)) != std::string::npos; debut = fin + 1, ++lignes)
        numeros.insert(sortie.substr(debut, fin - debut));
    EXPECT_EQ(lignes, 1000u);
    ASSERT_EQ(numeros.size(), 1000u);
    EXPECT_EQ(*numeros.begin(), "F24-00001");
    EXPECT_EQ(*numeros.rbegin(), "F24-01000");  // zero-padded: text order is number order
    EXPECT_EQ(lit(kFactures), "DER_NO=01000\n");
}

TAVIK_CHILD(sans_fin)
{
    for (;;) {
        const char* r = GetFactureDevis(2, "ULME", "24", "boucle");
        if (!*r) return 2;
        std::puts(r);
        std::fflush(stdout);
    }
}

TEST_F(Facture, AWriterKilledMidwayLeavesAWholeCounter)
{
    // A large counter, so that the rewrite takes a while; the writer is
    // killed while its temporary stands beside the counter.
    std::string entete;
    for (int i = 0; i < 100000; ++i) entete += "Ligne de commentaire numero " + std::to_string(i) + "\n";
    ASSERT_TRUE(sys::replaceFile(kFactures, entete + "DER_NO=00010\n"));
    long dernier = 10;
    int enCours = 0;
    for (int tour = 0; tour < 3; ++tour) {
        int sortie = -1;
        const pid_t p = tavik::test::startChild("sans_fin", {}, &sortie);
        ASSERT_GT(p, 0);
        ASSERT_FALSE(tavik::test::readLine(sortie).empty());  // one allocation done
        for (int i = 0; i < 200000; ++i) {
            if (!sys::findFiles("G:\\FACT\\ULME\\.~Factures_ULME_24.TXT.*").empty()) {
                ::kill(p, SIGKILL);
                ++enCours;
                break;
            }
            ::usleep(100);
        }
        ::kill(p, SIGKILL);
        EXPECT_EQ(tavik::test::waitChild(p), 128 + SIGKILL);
        tavik::test::readCaptured(sortie);
        const std::string c = lit(kFactures);
        ASSERT_EQ(c.size(), entete.size() + 13) << "tour " << tour;
        ASSERT_EQ(c.compare(0, entete.size(), entete), 0);
        const long n = std::stol(c.substr(entete.size() + 7));
        EXPECT_GT(n, dernier);
        // The next allocation goes on from it at once (the lock went with
        // the process) and sweeps the dead writer's temporary.
        facture::g_AttenteVerrouMs = 1000;
        char attendu[32];
        std::snprintf(attendu, sizeof attendu, "F24-%05ld", n + 1);
        EXPECT_STREQ(GetFactureDevis(2, "ULME", "24", "apres"), attendu);
        EXPECT_TRUE(sys::findFiles("G:\\FACT\\ULME\\.~Factures_ULME_24.TXT.*").empty());
        dernier = n + 1;
    }
    EXPECT_EQ(enCours, 3);
}

TAVIK_CHILD(verrou)
{
    sys::WriteLock v(kFactures);
    std::puts(v.locked() ? "pris" : "rate");
    std::fflush(stdout);
    ::usleep(std::stoi(args.at(0)) * 1000);
    return 0;
}

TEST_F(Facture, ASecondAllocationWaitsForTheLockThenGivesUp)
{
    ASSERT_TRUE(sys::replaceFile(kFactures, "DER_NO=00020\n"));
    // Held longer than the wait: the empty text, no box, the counter as it was.
    int sortie = -1;
    pid_t p = tavik::test::startChild("verrou", {"3000"}, &sortie);
    ASSERT_EQ(tavik::test::readLine(sortie), "pris");
    facture::g_AttenteVerrouMs = 400;
    EXPECT_STREQ(GetFactureDevis(2, "ULME", "24", "essai"), "");
    EXPECT_TRUE(g_boites.empty());
    EXPECT_EQ(lit(kFactures), "DER_NO=00020\n");
    EXPECT_EQ(tavik::test::waitChild(p), 0);
    tavik::test::readCaptured(sortie);
    // Held a moment: the allocation waits for it and gets its number.
    p = tavik::test::startChild("verrou", {"500"}, &sortie);
    ASSERT_EQ(tavik::test::readLine(sortie), "pris");
    facture::g_AttenteVerrouMs = 5000;
    EXPECT_STREQ(GetFactureDevis(2, "ULME", "24", "essai"), "F24-00021");
    EXPECT_EQ(tavik::test::waitChild(p), 0);
    tavik::test::readCaptured(sortie);
}
