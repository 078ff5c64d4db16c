// The mail sender against a real SMTP server on 127.0.0.1 (aiosmtpd), its
// mails read back with Python's email parser; and against scripted peers
// for the greetings and the replies that arrive in pieces.
#include "widgal/net/SendMail.h"

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/tests/DossierDeTest.h"
#include "fundal/tests/fenetre_texte.h"
#include "testsupport/child.h"
#include "testsupport/loopback.h"

namespace {

using tavik::test::LoopbackServer;
using tavik::test::readHostFile;

// Run in two ways: "serve" is the server the fixture keeps running, "read" prints what a stored
// mail contains.
const std::string kScript = TAVIK_SOURCE_DIR "/widgal/tests/smtp_serveur.py";

// An aiosmtpd server for the test, kept mails in the test's folder.
class Mail : public DossierDeTest {
protected:
    void SetUp() override
    {
        DossierDeTest::SetUp();
        int fd = -1;
        pid_ = tavik::test::startProgram(
            {"/usr/bin/python3", kScript, "serve", host, "geometre", "s3cret"}, &fd);
        ASSERT_GT(pid_, 0);
        // The script's first line of output is its port. Waiting for it, 30 s at most, keeps a
        // test from sending before the port is known.
        const std::string ligne = tavik::test::readLine(fd, 30000);
        ::close(fd);
        // atoi gives 0 for an empty line or for text such as a Python error, so the check that
        // follows fails and shows the line.
        port_ = std::atoi(ligne.c_str());
        ASSERT_GT(port_, 0) << ligne;
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp has failed, and pid_ may then still be -1. Passed
        // to kill, -1 would signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            // Waits for the server to end after the signal, so that no child is left behind for
            // the next test.
            tavik::test::waitChild(pid_, 10000);
        }
    }

    int envoie(const char* login, const char* password, const char* sender, const char* to,
               const char* subject, const char* body, const char* attachments)
    {
        return SendMail("127.0.0.1", port_, login, password, sender, to, subject, body, attachments);
    }
    // The envelope of mail n: sender, recipients, login.
    std::string enveloppe(int n) const { return readHostFile(host + "/" + std::to_string(n) + ".env"); }
    // What the email parser reads of mail n (headers, then the parts).
    std::string lu(int n) const
    {
        int rc = -1;
        const std::string out = tavik::test::runProgram(
            {"/usr/bin/python3", kScript, "read", host + "/" + std::to_string(n) + ".eml"}, &rc);
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
    // The decoded bytes of part p of mail n.
    std::string partie(int n, int p) const
    {
        return readHostFile(host + "/" + std::to_string(n) + ".eml." + std::to_string(p));
    }
    int mails() const
    {
        int n = 0;
        // Counts the mails alone: the envelopes end in ".env" and the decoded parts in a part
        // number, so neither matches.
        for (const std::string& f : tavik::test::listHostDir(host)) n += f.ends_with(".eml");
        return n;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

// Every byte value, and more than one Base64 line.
std::string binaire()
{
    std::string s;
    // 7 and 256 have no common factor, so any 256 steps in a row give every byte value once. 700
    // bytes make 936 Base64 characters, well over the 76 a MIME line may hold.
    for (int i = 0; i < 700; ++i) s += static_cast<char>(i * 7 % 256);
    return s;
}

}  // namespace

TEST_F(Mail, PlainMailWithCopiesAndAttachmentsArrivesByteForByte)
{
    ecrit(P("donnees.bin"), binaire());
    ecrit(P("vide.txt"), "");
    // The list is split at semicolons. The blank after one is dropped, a missing file is passed
    // over without failing the mail, an empty file still makes a part, and the last semicolon adds
    // nothing.
    const std::string pieces = P("donnees.bin") + "; " + P("absent.txt") + ";" + P("vide.txt") + ";";
    // A line holding a single dot ends an SMTP message, so dots at the start of a line must be
    // doubled on the way and restored on arrival. The text also ends on such a dot, with no line
    // end after it.
    const char* corps = "Bonjour,\r\n.\r\n..deux points\r\nÉté à Noël\r\n.";
    ASSERT_EQ(envoie("", "inutile", "exp@tavik.fr", "a@x.fr; b@y.fr;", "Relevé n°5", corps,
                     pieces.c_str()),
              1);
    // An empty login greets with HELO and logs in with nothing.
    EXPECT_EQ(enveloppe(1), "exp@tavik.fr\na@x.fr,b@y.fr\n-\n");
    // The first recipient becomes To and the next Cc. Part 1 is the body, so the attachments start
    // at part 2.
    EXPECT_EQ(lu(1),
              "From: <exp@tavik.fr>\nTo: <a@x.fr>\nCc: <b@y.fr>\nSubject: Relevé n°5\ndate UTC\n"
              "part 1 text/plain windows-1252 -\n"
              "part 2 application/octet-stream - donnees.bin\n"
              "part 3 application/octet-stream - vide.txt\n"
              "defects -\n");
    EXPECT_EQ(partie(1, 1), corps) << "lines of dots arrive as they were written";
    EXPECT_EQ(partie(1, 2), binaire());
    EXPECT_EQ(partie(1, 3), "");
}

TEST_F(Mail, LoginFromTheSettingsAndAnHtmlBody)
{
    // The fields are host, port, sender, login and password, in that order, separated by
    // semicolons.
    const std::string reglage = "127.0.0.1;" + std::to_string(port_) + ";Bureau <bureau@tavik.fr>;geometre;s3cret";
    ASSERT_GT(sets_ini("TAVIK", "GENERAL", "L", "MAILLOGIN", reglage.c_str()), 0);
    // The "html:" prefix selects the HTML type and is not sent. Display names stay in the headers
    // while the envelope keeps just the addresses, and a null subject leaves out the Subject line.
    ASSERT_EQ(SendMailAuto("Jean Dupont <jd@x.fr>", nullptr, "html:<p>Été</p>", nullptr), 1);
    EXPECT_EQ(enveloppe(1), "bureau@tavik.fr\njd@x.fr\ngeometre\n");
    EXPECT_EQ(lu(1),
              "From: Bureau <bureau@tavik.fr>\nTo: Jean Dupont <jd@x.fr>\ndate UTC\n"
              "part 1 text/html windows-1252 -\ndefects -\n");
    EXPECT_EQ(partie(1, 1), "<p>Été</p>");
    // Arguments given are kept; those missing come from the setting.
    ASSERT_EQ(SendMail(nullptr, 0, nullptr, nullptr, "autre@tavik.fr", "c@x.fr", "s", "b", nullptr), 1);
    // The sender given wins over the setting, but the login still comes from it: the two are
    // filled in separately.
    EXPECT_EQ(enveloppe(2), "autre@tavik.fr\nc@x.fr\ngeometre\n");
}

TEST_F(Mail, RefusalsGiveFailureAndThePasswordIsNeverPrinted)
{
    const std::string console = tavik::test::consoleOutput([&] {
        EXPECT_EQ(envoie("geometre", "mauvais", "e@x.fr", "a@x.fr", "s", "b", nullptr), 0);
        EXPECT_EQ(envoie(nullptr, nullptr, "e@x.fr", "a@x.fr;refus@x.fr", "s", "b", nullptr), 0);
        EXPECT_EQ(envoie(nullptr, nullptr, "e@x.fr", ";a@x.fr", "s", "b", nullptr), 0) << "no recipient";
    });
    // Nothing at all is printed for a refusal, which is more than keeping the password out.
    EXPECT_EQ(console, "");
    EXPECT_EQ(mails(), 0);
    // With the right password, the same server takes it.
    EXPECT_EQ(envoie("geometre", "s3cret", "e@x.fr", "a@x.fr", "s", "b", nullptr), 1);
}

TEST(MailRefuse, LineBreaksInHeadersAreRefusedBeforeAnyConnection)
{
    // This peer would refuse at the greeting, which also gives 0. The result alone therefore does
    // not show where the mail was stopped; the count of connections at the end does.
    LoopbackServer peer([](int fd) { tavik::test::sendAll(fd, "554 non\r\n"); });
    const int port = peer.port();
    // Each case puts a line break in one argument: the subject, with CR LF and with LF alone, then
    // the sender, the recipients and the attachments. SMTP commands and mail headers end at a line
    // break, so what follows it would be read as a further command or header.
    const struct {
        const char *sender, *to, *subject, *attachments;
    } cas[] = {
        {"e@x.fr", "a@x.fr", "Objet\r\nBcc: c@x.fr", nullptr},
        {"e@x.fr", "a@x.fr", "Objet\nX", nullptr},
        {"e@x.fr>\r\nRCPT TO:<c@x.fr", "a@x.fr", "s", nullptr},
        {"e@x.fr", "a@x.fr\r\nb@x.fr", "s", nullptr},
        {"e@x.fr", "a@x.fr", "s", "C:\\a.txt\r\nC:\\b.txt"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(SendMail("127.0.0.1", port, nullptr, nullptr, c.sender, c.to, c.subject, "b", c.attachments), 0);
    EXPECT_EQ(peer.accepted(), 0);
}

namespace {

// A scripted SMTP peer: each reply is sent line by line, 30 ms apart; a
// client that speaks before a reply is whole is noted "TROP TOT".
class Scenario {
public:
    // greeting, then one reply for each command line (the message counts
    // as one, up to its final ".").
    explicit Scenario(std::vector<std::string> replies)
        : replies_(std::move(replies)), server_([this](int fd) { joue(fd); })
    {
    }
    int port() const { return server_.port(); }
    // What the client sent, once the peer has played its part (at most 20 s).
    std::vector<std::string> recu()
    {
        // The wait gives up the lock while it sleeps, so the peer's thread can go on noting lines.
        // After 20 s whatever has been noted is returned, as a copy.
        std::unique_lock<std::mutex> g(lock_);
        fin_.wait_for(g, std::chrono::seconds(20), [this] { return fini_; });
        return recu_;
    }

private:
    bool apresData()
    {
        std::lock_guard<std::mutex> g(lock_);
        return !recu_.empty() && recu_.back() == "DATA\r\n";
    }
    // Called from the peer's thread while the test may be reading recu_. It takes the lock itself,
    // as apresData does, so neither may be called with lock_ held: a std::mutex cannot be locked
    // twice by one thread.
    void note(std::string s)
    {
        std::lock_guard<std::mutex> g(lock_);
        recu_.push_back(std::move(s));
    }
    bool repond(int fd, const std::string& reply)
    {
        for (size_t debut = 0; debut < reply.size();) {
            // One line is taken at a time, with its "\n". Each reply has to end with one: without
            // it find gives npos, npos + 1 wraps to 0, and the loop would start the reply again.
            const size_t fin = reply.find('\n', debut) + 1;
            // The pause comes between lines, not before the first. Bytes waiting after it mean
            // that the client took an unfinished reply for the whole one.
            if (debut) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                if (tavik::test::pending(fd)) note("TROP TOT");
            }
            if (!tavik::test::sendAll(fd, reply.substr(debut, fin - debut))) return false;
            debut = fin;
        }
        return true;
    }
    void joue(int fd)
    {
        // fini_ is set however the scenario ends, early returns included, so recu() need not wait
        // out its 20 s.
        joueScenario(fd);
        std::lock_guard<std::mutex> g(lock_);
        fini_ = true;
        fin_.notify_all();
    }
    void joueScenario(int fd)
    {
        for (size_t i = 0; i < replies_.size(); ++i) {
            // Reply 0 is the greeting, which the server sends before the client has said anything.
            if (i) {
                std::string ligne = tavik::test::receiveLine(fd, 20000);
                if (ligne.empty()) return;
                // After DATA the lines are gathered until one holding a single dot. This relies on
                // the command having been noted last, exactly as "DATA\r\n".
                if (apresData())
                    while (!ligne.ends_with("\r\n.\r\n")) {
                        const std::string suite = tavik::test::receiveLine(fd, 20000);
                        if (suite.empty()) return;
                        ligne += suite;
                    }
                // The message is noted as a fixed word, so the tests compare the course of the
                // exchange without its text.
                note(ligne.ends_with("\r\n.\r\n") ? "(message)" : ligne);
            }
            if (!replies_[i].empty() && !repond(fd, replies_[i])) return;
        }
        // One more line is read after the last reply, with no answer to it: this is where the
        // client's QUIT is caught.
        const std::string fin = tavik::test::receiveLine(fd, 20000);
        if (!fin.empty()) note(fin);
    }

    std::vector<std::string> replies_;
    std::mutex lock_;
    std::vector<std::string> recu_;
    bool fini_ = false;
    std::condition_variable fin_;
    // Declared last, it is also built last, so joue finds the lock and the replies ready.
    LoopbackServer server_;  // last: stopped before the members it uses
};

}  // namespace

TEST(MailScenario, RepliesOfSeveralLinesAreReadWhole)
{
    // In SMTP a hyphen after the code announces further lines and a space marks the last one. The
    // greeting, two of the "250" replies and the refusal are sent that way.
    Scenario s({"220-essai.local\r\n220-bienvenue\r\n220 pret\r\n",
                "250-essai.local\r\n250-8BITMIME\r\n250 AUTH LOGIN\r\n", "334 VXNlcm5hbWU6\r\n",
                "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 ok\r\n", "250-ok\r\n250 vu\r\n",
                "550-refuse\r\n550 non\r\n"});
    EXPECT_EQ(SendMail("127.0.0.1", s.port(), "geometre", "s3cret", "e@x.fr", "a@x.fr;refus@x.fr", "s",
                       "b", nullptr),
              0);
    // An early command would show up here as "TROP TOT". With a login the client greets with EHLO.
    // The refused second recipient ends the exchange: no DATA is sent, but QUIT still is.
    EXPECT_EQ(s.recu(), (std::vector<std::string>{"EHLO ULME\r\n", "AUTH LOGIN\r\n", "Z2VvbWV0cmU=\r\n",
                                                  "czNjcmV0\r\n", "MAIL FROM: <e@x.fr>\r\n",
                                                  "RCPT TO:<a@x.fr>\r\n", "RCPT TO:<refus@x.fr>\r\n",
                                                  "QUIT\r\n"}));
}

TEST(MailScenario, AcceptedOnlyWhenTheLastReplyIs250)
{
    for (const char* fin : {"250-recu\r\n250 fin\r\n", "554-non\r\n554 refuse\r\n"}) {
        Scenario s({"220 pret\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 allez\r\n", fin});
        // A null subject and a null body do not stop the mail; the result depends on the final
        // reply alone.
        EXPECT_EQ(SendMail("127.0.0.1", s.port(), nullptr, nullptr, "e@x.fr", "a@x.fr", nullptr, nullptr,
                           nullptr),
                  fin[0] == '2')
            << fin;
        EXPECT_EQ(s.recu(), (std::vector<std::string>{"HELO ULME\r\n", "MAIL FROM: <e@x.fr>\r\n",
                                                      "RCPT TO:<a@x.fr>\r\n", "DATA\r\n", "(message)",
                                                      "QUIT\r\n"}));
    }
}

TEST(MailScenario, AGreetingOtherThan220OrNoneAtAll)
{
    Scenario refus({"554 non\r\n"});
    EXPECT_EQ(SendMail("127.0.0.1", refus.port(), nullptr, nullptr, "e@x.fr", "a@x.fr", "s", "b", nullptr), 0);
    // After a greeting other than 220 the client says QUIT without greeting the server first.
    EXPECT_EQ(refus.recu(), std::vector<std::string>{"QUIT\r\n"});
    // A server that takes the connection and says nothing: the greeting's
    // 10 s run out.
    LoopbackServer muet([](int fd) { tavik::test::receiveAll(fd, 30000); });
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMail("127.0.0.1", muet.port(), nullptr, nullptr, "e@x.fr", "a@x.fr", "s", "b", nullptr), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
    // No server: the console says so.
    int libre;
    {
        // Creating a server and letting it go yields a port that was free a moment ago and has
        // nothing listening on it. The inner scope is needed: the server must be gone before the
        // call below.
        LoopbackServer parti([](int) {});
        libre = parti.port();
    }
    // Unlike the refusals above, which print nothing, a connection that cannot be made writes this
    // one line.
    EXPECT_EQ(tavik::test::consoleOutput([&] {
                  EXPECT_EQ(SendMail("127.0.0.1", libre, nullptr, nullptr, "e@x.fr", "a@x.fr", "s", "b", nullptr), 0);
              }),
              "Could not connect to server");
}
