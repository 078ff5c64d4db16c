// Menu macros sent to the host: the feeder thread types them into the
// console host with the plug-in loaded, while a scripted user answers the
// pauses once the feeder waits for them. Also the prompts in the console,
// the button menus, the shortcut-menu areas by context, the filtered menu,
// the queue under concurrent sends and the UI context's menu.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostThread.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/ui/Driver.h"
#include "testsupport/child.h"
#include "wyn/tests/Imprime.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Wyn.h"

namespace {

// What the feeder did (macro taken 0, piece typed 1, result 2), in order.
std::mutex g_m;
// Written from the feeder's thread and read by the test's thread, so every access here takes g_m.
std::vector<std::pair<int, std::string>> g_vus;

// Has the plain signature the plug-in's tst_observe export accepts. The text is copied into a
// string under the lock, so the caller's pointer need not outlive the call.
void observe(int genre, const char* texte)
{
    std::lock_guard<std::mutex> g(g_m);
    g_vus.emplace_back(genre, texte);
}

// Returns a copy of the events of one kind, in the order they came, so the caller can compare them
// without holding the lock while the feeder goes on.
std::vector<std::string> vus(int genre)
{
    std::lock_guard<std::mutex> g(g_m);
    std::vector<std::string> r;
    for (const auto& [k, t] : g_vus)
        if (k == genre) r.push_back(t);
    return r;
}

// Texts of the message boxes shown; session empties the list before it starts.
std::vector<std::string> g_boites;
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    // Records the text and answers OK at once, so a box never holds up the scripted run.
    g_boites.emplace_back(texte);
    return sys::IDOK;
}

// The plug-in's own copy of the feeder, read through its test exports.
struct Greffon {
    // The pointers are looked up again by each session after the plug-in is loaded, and must not
    // be called once that session has shut the host down.
    int (*etat)() = nullptr;
    int (*etatPause)() = nullptr;
    int (*serie)() = nullptr;
    void (*serieFixe)(int) = nullptr;
    int (*envoi)(const char*, int) = nullptr;
    void (*observe)(void (*)(int, const char*)) = nullptr;
};

// What the host printed since the current session began, joined into one string. The tests search
// it for the replies of the plug-in's commands.
std::string said;
Greffon g;

// Whether the user's turn has come: the feeder has nothing to type before
// the user answers.
bool tourUtilisateur()
{
    // State 0 means the feeder is idle. In state 3 a command must be active or asking for input,
    // otherwise the user's line could reach the host ahead of the macro's own text. In other
    // states the feeder is still working and the user must wait.
    switch (g.etat()) {
    case 0: return true;
    case 2: return g.etatPause() == 1;  // S_PAUSE waits for the answer
    case 3: {
        int actif = 0;
        cad::getVarInt(u"CMDACTIVE", actif);
        return actif != 0 || cad::isInputPending();
    }
    default: return false;
    }
}

// The console host with the test plug-in, its user's lines given in turn:
// "@envoi macro" sends a macro from the host's thread, "@echap" presses
// Escape and cancels, "@souris x y" moves the mouse over the view, "@vue"
// sets a view of 0.1 unit a pixel centred on (100, 50), "@serie n" sets
// the series number.
void session(std::deque<std::string> lignes, const std::function<void()>& avant = {},
             const std::function<void()>& apres = {})
{
    // These records are globals shared by the tests, so what an earlier session left must go
    // before anything new is recorded.
    said.clear();
    {
        std::lock_guard<std::mutex> l(g_m);
        g_vus.clear();
    }
    g_boites.clear();
    // Set before the plug-in is loaded, so what it prints while loading is recorded too.
    cad::setOutputSink([](std::u16string_view t) { said += sys::fromUtf16(t); });
    const sys::MessageBoxHandler boite_avant = sys::setMessageBoxHandler(boite);
    cad::createHostWindows();
    ASSERT_EQ(cad::loadModule(sys::windowsPath(WYN_TESTPLUGIN)), cad::RTNORM);
    cad::newDocument();
    // Relies on the plug-in being the last module in the list, having just been loaded.
    void* h = cad::loadedModules().back().handle;
    g.etat = reinterpret_cast<int (*)()>(dlsym(h, "tst_fil_etat"));
    g.etatPause = reinterpret_cast<int (*)()>(dlsym(h, "tst_etat_pause"));
    g.serie = reinterpret_cast<int (*)()>(dlsym(h, "tst_serie"));
    g.serieFixe = reinterpret_cast<void (*)(int)>(dlsym(h, "tst_serie_fixe"));
    g.envoi = reinterpret_cast<int (*)(const char*, int)>(dlsym(h, "tst_envoi"));
    g.observe = reinterpret_cast<void (*)(void (*)(int, const char*))>(dlsym(h, "tst_observe"));
    // Later calls go through these pointers without a null check, so a missing export has to stop
    // the session here.
    ASSERT_TRUE(g.etat && g.etatPause && g.serie && g.serieFixe && g.envoi && g.observe);
    // The observer is in place before the first line is read, so no macro goes unrecorded.
    g.observe(observe);
    if (avant) avant();
    // The host asks here for the user's next line. Returning true with kNoLine means nothing was
    // typed this time; returning false ends the input.
    cad::setLineReader([&lignes](std::u16string& line, std::u16string_view) {
        // Waits at most 2000 turns of up to 5 ms, about 10 seconds. After that the next line is
        // given even if the feeder has not finished, so a stuck feeder cannot hang the test.
        for (int i = 0; i < 2000; ++i) {
            // This callback occupies the host's thread while it waits, so calls the feeder has
            // queued for that thread must be run from here or the two would wait for each other.
            cad::runHostCalls();
            // Text from the feeder is waiting: go back without a line so that the host reads it
            // before the user's next answer.
            if (cad::isInputPending()) {
                line = cad::kNoLine;
                return true;
            }
            if (tourUtilisateur()) break;
            // The descriptor wakes the loop as soon as a host call is queued. The 5 ms limit lets
            // it also notice a change of state that comes without a call.
            pollfd p{cad::hostCallWakeFd(), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        // Tested after the wait, so the feeder gets its turn on the last macro before the input
        // ends.
        if (lignes.empty()) return false;
        const std::string l = lignes.front();
        lignes.pop_front();
        // The default for the "@" lines: they act directly and give the host no text to read.
        line = cad::kNoLine;
        if (l.rfind("@envoi ", 0) == 0) {
            g.envoi(l.substr(7).c_str(), 0);
        } else if (l == "@echap") {
            // Escape is given in both forms, as a key press in the key state and as the character
            // the prompt reads.
            sys::keyTap(sys::VK_ESCAPE);
            line = u"\x1b";
        } else if (l.rfind("@souris ", 0) == 0) {
            int x = 0, y = 0;
            std::istringstream(l.substr(8)) >> x >> y;
            // The position is packed as Windows does it, y in the high 16 bits and x in the low
            // ones: 810 440 becomes (440 << 16) | 810.
            sys::postMessage(cad::documentWindow(), sys::WM_MOUSEMOVE, 0, (y << 16) | x);
        } else if (l == "@vue") {
            cad::ViewState v;
            // At 0.1 unit a pixel, a height of 90 is 900 pixels, so the centre lies on row 450.
            // Row 440 is ten pixels higher, hence y = 51, and column 810 is ten to the right of
            // the centre, hence x = 101.
            v.center = {100, 50, 0};
            v.height = 90;
            cad::setCurrentView(v);
        } else if (l.rfind("@serie ", 0) == 0) {
            // Base 0 accepts both "1" and "0xFF020000". The latter is above the largest int, so it
            // is read as unsigned and becomes negative in the cast.
            g.serieFixe(static_cast<int>(std::stoul(l.substr(7), nullptr, 0)));
        } else {
            line = sys::toUtf16(l);
        }
        return true;
    });
    cad::runInput(false);
    // The input can end while the feeder is finishing. Its host calls still need this thread, so
    // they are run here until it is idle or about 10 seconds have passed.
    for (int i = 0; i < 2000 && g.etat() != 0; ++i) {
        cad::runHostCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g.etat(), 0) << "le fil travaille encore";
    // Runs while the plug-in is loaded and the host alive, so it can still call the exports and
    // read menu areas or variables.
    if (apres) apres();
    // The observer is detached before the host shuts down, and the reader, sink and box handler
    // are put back afterwards so the next test starts without them.
    g.observe(nullptr);
    cad::shutdownHost();
    cad::setLineReader(nullptr);
    cad::setOutputSink(nullptr);
    sys::setMessageBoxHandler(boite_avant);
}

// The search resumes one character after each match, so overlapping occurrences count: "aa" is
// found twice in "aaa".
size_t compte(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// Atomic, so the hook may count on one thread while the test reads on another.
std::atomic<int> g_entree{0};
sys::LResult crochet(int code, sys::WParam wParam, sys::LParam lParam)
{
    const auto* k = reinterpret_cast<const sys::KeyboardLLInfo*>(lParam);
    // Only the key going down counts, so a press and its release make one. Both the key code and
    // the scan code must be 0x0D. The 0 returned lets the key go on its way.
    if (code == sys::HC_ACTION && wParam == sys::WM_KEYDOWN && k->vkCode == 0x0D && k->scanCode == 0x0D) ++g_entree;
    return 0;
}

TEST(EnvoiMenus, MacrosTypedAsTheyAreWritten)
{
    int serieAvant = 0;
    g_entree = 0;
    const sys::Hhook h = sys::setWindowsHookEx(sys::WH_KEYBOARD_LL, crochet, 0);
    // The view and the mouse position are set before the macro sent with 1, because its backslash
    // is replaced by the point under the mouse.
    session({"(tstenvoi \"LINE;\" 0)", "(tstenvoi \"^C^CZOOM;E;\" 0)", "@vue", "@souris 810 440",
             "(tstenvoi \"TSTPOINT \\\\\" 1)", "(tstenvoi \"$HEX 0D\" 0)", "(tstenvoi \"$ST_rien\" 0)",
             "(tstenvoi \"\" 0)"},
            [&] { serieAvant = g.serie(); });
    sys::unhookWindowsHookEx(h);
    SCOPED_TRACE(said);
    using V = std::vector<std::string>;
    // A macro that does not end with ";" gets a return added, as "$ST_rien" shows. "$HEX 0D" and
    // the empty text are absent: neither goes through the queue.
    EXPECT_EQ(vus(0), (V{"LINE;", "\x03\x03ZOOM;E;", "TSTPOINT 101.0000,51.0000\r", "$ST_rien\r"}));
    // Three pieces for four macros taken: "$ST_rien" ends with result 0 without anything being
    // typed.
    EXPECT_EQ(vus(1), (V{"LINE\r", "\x03\x03ZOOM\rE\r", "TSTPOINT 101.0000,51.0000\r"}));
    EXPECT_EQ(vus(2), (V{"0", "0", "0", "0"}));
    EXPECT_NE(said.find("POINT 5100 101,51"), std::string::npos);
    // Six sends: five are accepted, "$HEX" among them, and the empty text alone is refused.
    EXPECT_EQ(compte(said, "ENVOI 1"), 5u);
    EXPECT_EQ(compte(said, "ENVOI 0"), 1u);
    EXPECT_EQ(g_entree, 1);  // "$HEX 0D": the key 0x0D once
}

TEST(EnvoiMenus, ARepeatedMacroRunsUntilTheUserCancels)
{
    // The leading star makes the macro start again after each point, so the three user lines
    // answer three rounds: two points, then the Escape that ends the repetition.
    session({"(tstenvoi \"*^C^CTSTPOINT \\\\\" 0)", "1,1", "2,2", "@echap"});
    SCOPED_TRACE(said);
    const size_t un = said.find("POINT 5100 1,1"), deux = said.find("POINT 5100 2,2"),
                 annule = said.find("POINT -5002");
    // All three must be found first, since npos would make the order checks below meaningless.
    ASSERT_NE(un, std::string::npos);
    ASSERT_NE(deux, std::string::npos);
    ASSERT_NE(annule, std::string::npos);
    EXPECT_LT(un, deux);
    EXPECT_LT(deux, annule);
    const std::vector<std::string> pieces = vus(1);
    ASSERT_GE(pieces.size(), 4u);
    // The two cancels are typed once as a piece of their own. Each round then types the command
    // with S_PAUSE in place of the backslash.
    EXPECT_EQ(pieces[0], "\x03\x03");
    EXPECT_EQ(pieces[1], "TSTPOINT (S_PAUSE)\r");
    // Three replies, two points and one cancel: no further round starts after the Escape.
    EXPECT_EQ(compte(said, "POINT "), 3u);
    const std::vector<std::string> r = vus(2);
    // The whole repetition gives a single result, not one for each round.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_GE(std::stoi(r[0]), 2);  // cancelled
}

TEST(EnvoiMenus, ANewerMacroStopsTheOlderAndUnloadingRefusesSending)
{
    // The second macro is sent while the first waits for its point. The series number then takes
    // the value under which sending is refused, and goes back to 1 before the session ends.
    session({"(tstenvoi \"*^C^CTSTPOINT \\\\\" 0)", "@envoi ^C^CTSTPOINT 5,5", "@serie 0xFF020000",
             "(tstenvoi \"TSTPOINT 6,6\" 0)", "(tstenvoi \"$HEX 0D\" 0)", "@serie 1"});
    SCOPED_TRACE(said);
    using V = std::vector<std::string>;
    // The first result belongs to the repeated macro, which ends with 8 because a newer one
    // arrived.
    EXPECT_EQ(vus(2), (V{"8", "0", "0"}));
    EXPECT_NE(said.find("POINT 5100 5,5"), std::string::npos);
    const V pieces = vus(1);
    ASSERT_FALSE(pieces.empty());
    // The last thing typed is the newer macro, so the older one did not start another round after
    // it.
    EXPECT_EQ(pieces.back(), "\x03\x03TSTPOINT 5,5\r");
    EXPECT_EQ(said.find("6,6"), std::string::npos);
    EXPECT_NE(said.find("ENVOI 0"), std::string::npos);  // "$HEX" refused
}

TEST(EnvoiMenus, DieselLispFollowingMacrosAndCmdstr)
{
    // DIESEL works out 2 × 1.25 and the 2.5 answers the prompt opened by the Lisp expression. The
    // doubled backslash in the second text separates two macros. The literal on the next line is
    // cut after \xA4 because the C of CMDSTR is a hexadecimal digit and would join the escape.
    session({"(tstenvoi \"(tstreel \\\"\\\") $M=$(*,2,1.25);\" 0)", "(tstenvoi \"TSTPOINT 1,2\\\\\\\\TSTPOINT 3,4\" 0)",
             "(tstenvoi \"(tstreel \\\"\\\" 1.5\" 0)", "CMDSTR", "(princ \xA4" "CMDSTR-OK\xA4)"});
    SCOPED_TRACE(said);
    EXPECT_NE(said.find("REEL 5100 2.5"), std::string::npos);
    const size_t a = said.find("POINT 5100 1,2"), b = said.find("POINT 5100 3,4");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_NE(said.find("CMDSTR-OK"), std::string::npos);
    const std::vector<std::string> pieces = vus(1);
    // The space after the closed expression is typed as a return, so the expression runs before
    // its answer comes.
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), "(tstreel \"\")\r2.5"), pieces.end());
    // The unbalanced expression is typed as it is; nothing waits for ever.
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), "(tstreel \"\" 1.5\r\r"), pieces.end());
    // Four results for three sends, because the second text holds two macros and each reports its
    // own.
    EXPECT_EQ(vus(2), (std::vector<std::string>{"0", "0", "0", "0"}));
}

TEST(EnvoiMenus, TheUIContextMenuOnARightClickAndTheAreasAfterACancel)
{
    // The choice of item 1 is prepared before the session, since the menu opens while the session
    // is running.
    ui::Driver d;
    d.menu(1);
    std::u16string b1, a1;
    session(
        {"TSTCONTEXTE", "1,1", "ZOOM", "@echap"},
        [] {
            // Both start from values other than the defaults, so the areas read at the end show
            // that something really put them back.
            cad::setVarInt(u"SHORTCUTMENU", 11);
            cad::menuCommand(u"B1=autre");
        },
        [&] {
            // Read inside the session, because the host is shut down by the time it returns.
            b1 = cad::menuArea(u"B1");
            a1 = cad::menuArea(u"A1");
        });
    SCOPED_TRACE(said);
    ASSERT_EQ(d.menus().size(), 1u);
    EXPECT_NE(d.menus()[0].items.find("Menu PPALE Pluvon"), std::string::npos) << d.menus()[0].items;
    EXPECT_NE(d.menus()[0].items.find("C'est le Bon Menu FIN"), std::string::npos) << d.menus()[0].items;
    EXPECT_EQ(d.menus()[0].chosen, 1);
    ASSERT_EQ(g_boites.size(), 1u);
    EXPECT_EQ(g_boites[0], "Conmmand 1 ");
    // The point prompt is still there after the menu closes and takes the user's answer.
    EXPECT_NE(said.find("POINT 5100 1,1"), std::string::npos);
    // The cancelled ZOOM put the shortcut areas back.
    EXPECT_EQ(b1, u"buttons1");
    EXPECT_EQ(a1, u"Aux");
}

// --- The prompts in the console (a script answers them).

std::string console(const std::string& script)
{
    // The answers come from the script file and the input stream stays empty. Errors are appended
    // after the normal output, so the order between the two streams is lost.
    const std::string path = tavik::test::rootPath() + "/invites.scr";
    tavik::test::writeHostFile(path, script);
    std::istringstream in;
    std::ostringstream out, err;
    cad::runConsole({"-k", "-s", path, "-l", WYN_TESTPLUGIN}, in, out, err);
    return out.str() + err.str();
}

TEST(Invites, PromptsWithKeywordsAndTheYesNoQuestion)
{
    // An empty answer takes the default and so does Escape for the integer, which gives 5 both
    // times. For the real number Escape returns -5002 and leaves 2.5. In the yes/no question 6 is
    // yes and 7 is no, and Escape gives the default negated, -6.
    const std::string s = console(
        "(tstentier \"P12 Xa\")\nP12\n(tstentier \"P12 Xa\")\nXa\n(tstentier \"\")\n\n(tstentier \"\")\n\x1b\n"
        "(tstreel \"K3\")\nK3\n(tstreel \"\")\n7.25\n(tstreel \"\")\n\x1b\n"
        "(tstouinon 7)\n\n(tstouinon 0)\n\nNon\n(tstouinon 6)\n\x1b\n(tstouinon 7)\noui\n(tstouinon 7)\nY\n"
        "(tstespace -1)\n(setvar \"TILEMODE\" 0)\n(setvar \"CVPORT\" 1)\n(tstespace -1)\n(setvar \"CVPORT\" 2)\n"
        "(tstespace -1)\n(tstespace 0)\n(tstespace 1)\n");
    SCOPED_TRACE(s);
    const std::vector<std::string> ordre = {
        "ENTIER 12", "ENTIER 0", "ENTIER 5", "ENTIER 5", "REEL 5100 3", "REEL 5100 7.25", "REEL -5002 2.5",
        "OUINON 7", "OUINON 7", "OUINON -6", "OUINON 6", "OUINON 6", "ESPACE 1 objet", "ESPACE 1 papier",
        "ESPACE 1 objet", "ESPACE 1 papier", "ESPACE 1 objet"};
    // Each search starts after the previous match, so the replies must come in this order and a
    // repeated one must really appear twice.
    size_t p = 0;
    for (const auto& m : ordre) {
        const size_t q = s.find(m, p);
        ASSERT_NE(q, std::string::npos) << m;
        p = q + m.size();
    }
    EXPECT_NE(s.find("Nombre <5> "), std::string::npos);
    EXPECT_NE(s.find("Valeur <2.500000> "), std::string::npos);
    EXPECT_NE(s.find("On continue (Oui,Non) <Non> :"), std::string::npos);
    EXPECT_EQ(compte(s, "On continue (Oui,Non):"), 2u);  // default 0: asked again
}

// --- The queue under sends from the host's thread (this module's copy).

TEST(EnvoiMenus, TheQueueHoldsTheNewestWholeText)
{
    serie_commande().store(1);
    std::vector<std::string> pris;
    std::mutex m;
    // The observer runs on the feeder's thread, hence the lock. Only macros taken from the queue
    // are kept.
    fil_commandes_observe([&](int genre, const std::string& t) {
        if (genre != 0) return;
        std::lock_guard<std::mutex> l(m);
        pris.push_back(t);
    });
    std::vector<std::string> envoyes;
    // Sends without waiting for the feeder, so texts are replaced while it reads. For i = 100 the
    // filler is 3 × 7 = 21 times 'w', and the 29 characters so far are followed by ":29". A
    // mixture of two texts would match none of those sent.
    for (int i = 0; i < 3000; ++i) {
        // Texts of many lengths, each one's length and number inside it.
        std::string t = "$ST_" + std::to_string(i) + ":" + std::string(static_cast<size_t>(i % 97) * 7, 'a' + i % 26);
        t += ":" + std::to_string(t.size());
        ASSERT_EQ(SendMenuCommand(t.c_str(), 0), 1);
        envoyes.push_back(t + "\r");
    }
    for (int i = 0; i < 2000 && fil_commandes_etat() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The feeder is stopped before the observer is removed, and pris can then be read below
    // without the lock.
    fil_commandes_arrete();
    fil_commandes_observe(nullptr);
    ASSERT_FALSE(pris.empty());
    std::set<std::string> connus(envoyes.begin(), envoyes.end());
    size_t precedent = 0;
    for (const std::string& t : pris) {
        ASSERT_TRUE(connus.count(t)) << "texte déchiré : " << t.substr(0, 40);
        // The number sits between "$ST_" and the first colon. Gaps between numbers are allowed,
        // since a newer text may replace one not yet taken.
        const size_t rang = std::stoul(t.substr(4, t.find(':') - 4));
        EXPECT_GE(rang + 1, precedent + 1);  // never an older one after a newer
        precedent = rang;
    }
    // Whatever was skipped on the way, the last text sent must be the last one taken.
    EXPECT_EQ(pris.back(), envoyes.back());
}

// --- Button menus and the shortcut-menu areas (this module's copy).


std::string attendsMacro(size_t n)
{
    // Waits up to about 10 seconds for the n-th macro, counted from 1. On a timeout the empty
    // string makes the caller's comparison fail.
    for (int i = 0; i < 2000; ++i) {
        const std::vector<std::string> v = vus(0);
        if (v.size() >= n) return v[n - 1];
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

TEST(Boutons, KeysOfTheButtonMenus)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    ASSERT_TRUE(sys::createDirectories(std::string(local) + "INI"));
    // The last section holds a key without a command, to show that such a menu is still loaded but
    // reported.
    ASSERT_TRUE(sys::replaceFile(std::string(local) + "INI\\AcadButtons.ini",
                                 "[DEFAULT]\r\nSR=$ST_SR\r\nCL=$ST_CL\r\nX1=$ST_X1\r\n"
                                 "[PSAISIE]\r\nSR=$ST_PSR\r\n[VIDE]\r\nA=\r\n"));
    g_imprime.clear();
    serie_commande().store(1);
    const print_routine avant = _print;
    _print = imprimeTest;
    {
        // Macros of earlier tests would shift the numbers that attendsMacro counts from here.
        std::lock_guard<std::mutex> l(g_m);
        g_vus.clear();
    }
    fil_commandes_observe([](int genre, const std::string& t) { observe(genre, t.c_str()); });
    boutons b;
    // The menu returned is the last one loaded, named section!file. ABSENTE adds none, so three
    // remain.
    EXPECT_EQ(boutons_charge(b, "AcadButtons", "DEFAULT;PSAISIE;VIDE;ABSENTE;")->nom, "VIDE!AcadButtons");
    ASSERT_EQ(b.menus.size(), 3u);
    EXPECT_NE(g_imprime.find("[ABSENTE] Introuvable"), std::string::npos) << g_imprime;
    EXPECT_NE(g_imprime.find("[VIDE] Sans Commande"), std::string::npos) << g_imprime;
    EXPECT_EQ(b.menus[0]->entrees, (std::vector<std::string>{"SR=$ST_SR", "CL=$ST_CL", "X1=$ST_X1"}));
    // A menu read again replaces its namesake.
    menu_boutons* ancien = b.menus[0];
    // The new menu takes the old one's place in the list, so the count stays at three and DEFAULT
    // stays at index 0.
    boutons_charge(b, "AcadButtons", "DEFAULT");
    EXPECT_EQ(b.menus.size(), 3u);
    EXPECT_NE(b.menus[0], ancien);
    // Names match whatever their case, and a null file name accepts the menu from any file. The
    // index found is kept in b.trouve.
    EXPECT_EQ(boutons_cherche(b, nullptr, "psaisie"), b.menus[1]);
    EXPECT_EQ(b.trouve, 1);
    EXPECT_EQ(boutons_cherche(b, "acadbuttons", "DEFAULT"), b.menus[0]);
    EXPECT_EQ(boutons_cherche(b, "autre", "DEFAULT"), nullptr);
    // Shift and the right button, Control and the left one, X1.
    EXPECT_EQ(bouton_execute(b, sys::WM_RBUTTONDOWN, 4), 1);
    EXPECT_EQ(attendsMacro(1), "$ST_SR\r");
    EXPECT_EQ(bouton_execute(b, sys::WM_LBUTTONDOWN, 8), 1);
    EXPECT_EQ(attendsMacro(2), "$ST_CL\r");
    EXPECT_EQ(bouton_execute(b, 1, 0), 1);
    EXPECT_EQ(attendsMacro(3), "$ST_X1\r");
    // No entry, a selection in progress (Shift left out), another message.
    EXPECT_EQ(bouton_execute(b, sys::WM_RBUTTONDOWN, 0), 0);
    // The flag is a global, so it is cleared again straight after the check.
    SelectAcAdInputEnCours |= 4;
    EXPECT_EQ(bouton_execute(b, sys::WM_RBUTTONDOWN, 4), 0);
    SelectAcAdInputEnCours &= ~4;
    EXPECT_EQ(bouton_execute(b, sys::WM_MOUSEMOVE, 4), 0);
    fil_commandes_arrete();
    fil_commandes_observe(nullptr);
    // Counted once the feeder has stopped: the three refused clicks added nothing.
    EXPECT_EQ(vus(0).size(), 3u);

    // The areas of a context, with and without the menu group "vek".
    cad::newDocument();
    // The area names take the group's name as prefix, so a small menu file declaring "vek" is
    // enough.
    ASSERT_TRUE(sys::replaceFile(std::string(local) + "vekessai.mns", "***MENUGROUP=vek\r\n***POP1\r\n[Vek]\r\n"));
    ASSERT_TRUE(cad::loadMenuGroup(sys::toUtf16(std::string(local) + "vekessai.mns"), false));
    EXPECT_EQ(menu_contexte(&b, "AcadButtons", "PSAISIE", 1), b.menus[1]);
    EXPECT_EQ(cad::menuArea(u"B1"), u"vek.buttons_PSAISIE");
    EXPECT_EQ(cad::menuArea(u"A1"), u"vek.Aux1");
    EXPECT_EQ(cad::menuArea(u"P0"), u"VEK.COMMAND_PSAISIE");
    // Starts at -1 so that a variable that could not be read is not mistaken for the expected 0.
    int raccourcis = -1;
    cad::getVarInt(u"SHORTCUTMENU", raccourcis);
    EXPECT_EQ(raccourcis, 0);
    EXPECT_EQ(menu_contexte(&b, nullptr, "SaisiFac", 1), b.menus[0]);  // not there: the first menu
    EXPECT_EQ(cad::menuArea(u"P0"), u"VEK.COMMAND_DEFAULT");
    // Context "1" brings back the ordinary button areas and the shortcut menus, though P0 still
    // takes the name of the context.
    menu_contexte(&b, nullptr, "1", 1);
    EXPECT_EQ(cad::menuArea(u"B1"), u"buttons1");
    EXPECT_EQ(cad::menuArea(u"A1"), u"Aux");
    EXPECT_EQ(cad::menuArea(u"P0"), u"VEK.COMMAND_1");
    cad::getVarInt(u"SHORTCUTMENU", raccourcis);
    EXPECT_EQ(raccourcis, 15);  // the setting's default
    // Without the group the prefix is empty and the names begin with the dot. With no button menus
    // given, P0 falls back to DEFAULT while B1 keeps the context's name.
    cad::unloadAllMenus();
    EXPECT_EQ(menu_contexte(nullptr, nullptr, "ROTADYN", 1), nullptr);
    EXPECT_EQ(cad::menuArea(u"B1"), u".buttons_ROTADYN");
    EXPECT_EQ(cad::menuArea(u"P0"), u".COMMAND_DEFAULT");
    boutons_libere(b);
    EXPECT_TRUE(b.menus.empty());
    EXPECT_EQ(commande_interrompt(), 0);  // no command to cancel: nothing sent
    EXPECT_EQ(fil_commandes_etat(), 0);
    cad::closeDocument(cad::curDocument());
    _print = avant;
}

// --- The filtered menu.

TEST(MenuFiltre, LinesRemovedGreyedOrKeptByTheirPrefix)
{
    char local[261] = "";
    tavik_32(local, nullptr);
    const std::string dll = std::string(local) + "DLL";
    ASSERT_TRUE(sys::createDirectories(dll));
    // With "B" as the filter the "-B" and "-A" lines go. Elsewhere the prefix up to the bar is
    // dropped, and "~" moves inside the bracket to grey the entry. The bar in "[x|y]" comes after
    // the bracket, so it is no prefix.
    ASSERT_TRUE(sys::replaceFile(dll + "\\source.mns",
                                 "//|commentaire [x]\r\n"
                                 "-B|[Retirée par B]\r\n"
                                 "~B|[Grisée]^C^C\r\n"
                                 "C|[Gardée]LINE\r\n"
                                 "*|[Toujours]\r\n"
                                 "-A|[Retirée par A]\r\n"
                                 "[x|y]\r\n"
                                 "ligne simple\r\n"
                                 "-~C|[Pas pour B]\r\n"));
    g_imprime.clear();
    const print_routine avant = _print;
    _print = imprimeTest;
    char sortie[261] = "";
    // Nine lines are read and two removed, so seven are counted. With no name given the output
    // goes to VEK_DER2015.MNS.
    EXPECT_EQ(menu_filtre_charge(sortie, "source.mns", "B", nullptr), 7);
    EXPECT_EQ(std::string(sortie), dll + "\\VEK_DER2015.MNS");
    std::string lu;
    ASSERT_TRUE(sys::readFile(sortie, lu));
    EXPECT_EQ(lu, "//|commentaire [x]\r\n[~Grisée]^C^C\r\n[Gardée]LINE\r\n[Toujours]\r\n[x|y]\r\nligne simple\r\n"
                  "[Pas pour B]\r\n");
    // Names that are not plain file names are refused; nothing is written.
    const std::vector<sys::DirEntry> avantListe = sys::findFiles(dll + "\\*");
    // Between them the names hold a parent folder, both kinds of separator and a drive letter.
    for (const char* nom : {"..\\evasion", "sous\\x", "C:x", "a/b", ".."}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(menu_filtre_charge(sortie, "source.mns", "B", nom), 0);
        EXPECT_NE(g_imprime.find("Nom de menu refus"), std::string::npos);
    }
    EXPECT_EQ(menu_filtre_charge(sortie, "absent.mns", "B", "AUTRE"), 0);
    EXPECT_NE(g_imprime.find("Menu introuvable"), std::string::npos) << g_imprime;
    const std::vector<sys::DirEntry> apres = sys::findFiles(dll + "\\*");
    EXPECT_EQ(apres.size(), avantListe.size());  // no temporary left, no output
    // The two files are the source and the menu written by the one successful call.
    EXPECT_EQ(apres.size(), 2u);
    _print = avant;
}

}  // namespace
