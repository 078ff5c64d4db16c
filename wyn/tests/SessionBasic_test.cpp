// The BASIC session against basicrun, a process of its own: the start from
// the settings, the turns, the calls through the shared block with every
// kind of argument, the refusals of forged messages and of lengths beyond
// the blocks. The expected lines are written by hand from the layouts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/ipc.h"
#include "platform/sys/messages.h"
#include "platform/sys/process.h"
#include "testsupport/child.h"
#include "wyn/channels/Listes.h"
#include "wyn/host/Basic.h"
#include "wyn/host/SessionBasic.h"
#include "wyn/host/Wyn.h"

namespace {

int g_marques = 0;

// The text argument back, padded with blanks: its length.
int echoS(int)
{
    char t[64];
    const int n = b2c_lit_arg(t, 63, 'S', 0);
    b2c_ecrit_res(t, n, 's', 0);
    return n;
}

// A list argument back: its heads go to native order and back.
int echoL(int)
{
    unsigned char l[300];
    const int n = b2c_lit_arg(l, sizeof l, 'L', 0);
    return b2c_ecrit_res(l, n, 'l', 0);
}

// A 16-bit, a 32-bit integer and a real in the BASIC order: their sum as a
// big-endian 32-bit integer; the status plus one.
int somme(int statut)
{
    std::uint16_t a = 0;
    std::uint32_t b = 0;
    unsigned char r[8] = {};
    b2c_lit_arg(&a, 2, 'b', 0);
    b2c_lit_arg(&b, 4, 'b', 2);
    b2c_lit_arg(r, 8, 'b', 6);
    std::uint64_t bits = 0;
    for (unsigned char c : r) bits = bits << 8 | c;
    double reel;
    std::memcpy(&reel, &bits, 8);
    const std::int32_t s = static_cast<std::int16_t>(b2c_swap16(a)) +
                           static_cast<std::int32_t>(b2c_swap32(b)) + static_cast<int>(reel);
    const std::uint32_t o = b2c_swap32(static_cast<std::uint32_t>(s));
    b2c_ecrit_res(&o, 4, 'b', 0);
    return statut + 1;
}

// A pending list of a short (7) and a text ("ok"), values already in the
// BASIC order as the list writer leaves them.
int liste(int)
{
    b2c_liste_resultat = {17, 0, 0xFE, 0xFE, 0x8B, 0x13, 6, 0, 0, 7, 0x8D, 0x13, 7, 0, 'o', 'k', 0};
    return 0;
}

// The BASIC result list through the coded-value list's -1: a layer name
// padded to 32 bytes, a list opening, a short, a free text, an orientation
// of 0 radians (100 grads), a wide text and a list end (ignored).
int listeCodee(int)
{
    const int16_t sept = 7;
    const double zero = 0;
    liste_ajoute(LISTE_BASIC, 8, "Z", 0, 0);
    liste_ajoute(LISTE_BASIC, cad::RTLB, nullptr, 0, 0);
    liste_ajoute(LISTE_BASIC, 70, &sept, 0, 0);
    liste_ajoute(LISTE_BASIC, 1, "abc", 0, 0);
    liste_ajoute(LISTE_BASIC, 50, &zero, 0, 0);
    liste_ajoute_w(LISTE_BASIC, 1, u"\u00e9");
    liste_ajoute(LISTE_BASIC, cad::RTLE, nullptr, 0, 0);
    return 0;
}

// Input beyond the first block: byte 10 and bytes 296-299.
int longue(int)
{
    unsigned char tout[300], dix = 0;
    const int n = b2c_lit_arg(tout, sizeof tout, 'b', 0);
    b2c_lit_arg(&dix, 1, 'b', 10);
    b2c_ecrit_res(&dix, 1, 'b', 0);
    b2c_ecrit_res(tout + 296, 4, 'b', 1);
    return n;
}

int plante(int)
{
    throw std::runtime_error("plante");
}

int marque(int statut)
{
    ++g_marques;
    return statut;
}

const b2c_fonc kTable[] = {
    {"ECHOS", 0, echoS, ""},   {"ECHOL", 0, echoL, ""},   {"SOMME", 0, somme, ""},
    {"LISTE", 0, liste, ""},   {"LISTEC", 0, listeCodee, ""}, {"LONG", 0, longue, ""},   {"PLANTE", 0, plante, ""},
    {"MARQUE", 0, marque, ""}, {"RETACAD", 1, RETACAD, ""}, {"", 0, nullptr, ""},
};

// The runner's results once they hold the line given: the runner writes a
// call's line after its answer, while the turn is already back here.
std::string lit(const char* chemin, const std::string& ligne)
{
    std::string s;
    for (int i = 0; i < 1000; ++i) {
        if (sys::readFile(chemin, s) && s.find(ligne) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return s;
}

// Serves the hidden window until the child ends; its exit code.
int sertJusquaFin(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        sys::Msg m;
        while (sys::peekMessage(m)) sys::dispatchMessage(m);
        sys::waitMessage(10);
    }
    return tavik::test::waitChild(pid, 0);
}

// Another process writes a call into the block and sends the message.
TAVIK_CHILD(forge)
{
    const sys::Hwnd fenetre = static_cast<sys::Hwnd>(std::stoul(args.at(0)));
    sys::SharedMemory bloc;
    if (!bloc.open(basic::nomPartage(fenetre), sizeof(b2c_partage)) || bloc.created()) return 3;
    auto* p = static_cast<b2c_partage*>(bloc.data());
    std::strcpy(p->nom, "MARQUE");
    p->statut = 77;
    p->lg_entree = 0;
    p->cap_sortie = 8;
    p->lg_sortie = 1234;
    p->resultat = 99;
    sys::sendMessage(fenetre, sys::registerWindowMessage("WM_TAVIK_B2C"), 0, 0);
    return p->statut == 77 && p->lg_sortie == 1234 && p->resultat == 99 ? 0 : 1;
}

TEST(SessionBasic, TurnsCallsAndRefusals)
{
    cad::createHostWindows();
    mode_acad = 1;
    b2c_table_installe(kTable);
    g_marques = 0;
    ASSERT_TRUE(sys::createDirectories("C:\\T"));
    std::string longue = "x:";
    for (int i = 0; i < 300; ++i) {
        static const char kHex[] = "0123456789abcdef";
        longue += kHex[(i % 256) >> 4];
        longue += kHex[i % 16];
    }
    ASSERT_TRUE(sys::replaceFile("C:\\T\\essai.bas",
                                 "# premier tour\n"
                                 "ECHOS 0 cap=8 \"AB  \"\n"
                                 "ECHOL 0 cap=32 L[5003:w:7 5005:\"abc\"]\n"
                                 "SOMME 9 cap=4 w:-2 l:70000 d:1.5\n"
                                 "LISTE 0 cap=32\n"
                                 "LISTEC 0 cap=80\n"
                                 "LONG 0 cap=5 " + longue + "\n"
                                 "RETACAD 5\n"
                                 "# second tour\n"
                                 "MARQUE 1 lg=70000\n"
                                 "MARQUE 2 cap=2000000\n"
                                 "MARQUE 3\n"
                                 "PLANTE 4\n"));
    ASSERT_EQ(sets_ini("tavik", "BASIC2C", "L", "cmd_b2c",
                       "ACAD.exe C:\\T\\essai.bas -o C:\\T\\sortie.txt"),
              1);

    EXPECT_EQ(b2c_lance(0), 0);
    ASSERT_EQ(b2c_lance(1), 2);
    const b2c_etat_session s = b2c_session;
    EXPECT_NE(s.fen_cachee, 0u);
    EXPECT_EQ(sys::getClassName(s.fen_cachee), "B2c_Class");
    EXPECT_EQ(sys::getParent(s.fen_cachee), static_cast<sys::Hwnd>(cad::documentWindow()));
    EXPECT_EQ(pvg->hWndB2c, 0u);
    EXPECT_EQ(sys::getWindowThreadProcessId(s.fen_basic), s.thread_basic);
    EXPECT_STREQ(s.partage->texte, "efgh");
    EXPECT_EQ(b2c_lance(0), 1);  // running: nothing started
    EXPECT_EQ(b2c_lance(1), 1);

    EXPECT_EQ(b2c_attend_retour(0), 1);
    EXPECT_EQ(b2c_attend_retour(1), 0);
    EXPECT_EQ(b2c_session.etat, 1);
    EXPECT_EQ(lit("C:\\T\\sortie.txt", "RETACAD"),
              "ECHOS statut=2 resultat=0 lg_sortie=8 sortie=4142202020202020\n"
              "ECHOL statut=17 resultat=0 lg_sortie=17 sortie=0011fefe138b00060007138d0007616263\n"
              "SOMME statut=10 resultat=0 lg_sortie=4 sortie=0001116f\n"
              "LISTE statut=0 resultat=0 lg_sortie=17 sortie=0011fefe138b00060007138d00076f6b00\n"
              "LISTEC statut=0 resultat=0 lg_sortie=77 sortie=004dfefe000800245a" + [] {
                  std::string blancs;
                  for (int i = 0; i < 31; ++i) blancs += "20";
                  return blancs;
              }() +
              "139800040046000600070001000861626320" "0032000c0000000000005940" "00010006e920" "00\n"
              "LONG statut=300 resultat=0 lg_sortie=5 sortie=0a28292a2b\n"
              "RETACAD statut=5 resultat=0 lg_sortie=0 sortie=\n");

    // Between turns: a message from another process, or posted, runs
    // nothing and leaves the block as it was.
    int code = -1;
    const pid_t enfant = tavik::test::startChild("forge", {std::to_string(s.fen_cachee)});
    ASSERT_GT(enfant, 0);
    code = sertJusquaFin(enfant);
    EXPECT_EQ(code, 0);
    sys::postMessage(s.fen_cachee, sys::registerWindowMessage("WM_TAVIK_B2C"), 0, 0);
    sys::Msg m;
    while (sys::peekMessage(m)) sys::dispatchMessage(m);
    EXPECT_EQ(g_marques, 0);
    EXPECT_EQ(s.partage->statut, 77);
    EXPECT_EQ(s.partage->lg_sortie, 1234u);

    // Second turn: lengths beyond the blocks refused, a call served, a
    // handler that throws ends the turn with 6; then the script ends.
    EXPECT_EQ(b2c_attend_retour(1), 0);
    EXPECT_EQ(sys::waitForExit(s.pid_basic, 10000), sys::WAIT_OBJECT_0);
    EXPECT_EQ(g_marques, 1);
    const std::string sortie = lit("C:\\T\\sortie.txt", "PLANTE");
    EXPECT_NE(sortie.find("RETACAD statut=5 resultat=0 lg_sortie=0 sortie=\n"
                          "MARQUE statut=1 resultat=0 lg_sortie=0 sortie=\n"
                          "MARQUE statut=2 resultat=0 lg_sortie=0 sortie=\n"
                          "MARQUE statut=3 resultat=0 lg_sortie=0 sortie=\n"
                          "PLANTE statut=4 resultat=6 lg_sortie=0 sortie=\n"),
              std::string::npos)
        << sortie;
    EXPECT_FALSE(sys::isWindow(b2c_session.fen_basic));
    EXPECT_EQ(b2c_lance(0), 0);

    b2c_fin();
    EXPECT_FALSE(sys::isWindow(s.fen_cachee));
    EXPECT_EQ(b2c_session.fen_cachee, 0u);
    b2c_table_installe(nullptr);
}

TEST(SessionBasic, StartFailureAndTyping)
{
    cad::createHostWindows();
    ASSERT_EQ(sets_ini("tavik", "BASIC2C", "L", "cmd_b2c", "PasUnProgramme.exe"), 1);
    EXPECT_EQ(b2c_lance(1), 0);
    EXPECT_NE(b2c_session.fen_cachee, 0u);  // kept for a later attempt

    // Typing "run:" into the runtime's window: r, u, n and a carriage
    // return, the character in lParam.
    const sys::Hwnd cible = b2c_session.fen_cachee;
    b2c_session.fen_basic = cible;
    EXPECT_EQ(b2c_tape("run:", 1), 4);
    EXPECT_EQ(b2c_tape(nullptr, 1), 0);
    std::string tape;
    sys::Msg m;
    std::vector<sys::WParam> touches;
    while (sys::peekMessage(m, cible, sys::WM_CHAR, sys::WM_CHAR)) {
        tape += static_cast<char>(m.lParam);
        touches.push_back(m.wParam);
    }
    EXPECT_EQ(touches, (std::vector<sys::WParam>{'R', 'U', 'N', '\r'}));
    EXPECT_EQ(tape, "run\r");
    b2c_session.fen_basic = 0;
    b2c_fin();
}

}  // namespace
