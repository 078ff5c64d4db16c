/*
 * Feeds menu macros to the host's command line from a thread of its own, and builds the
 * mouse-button menus and the filtered menu file. SendMenuCommand puts a macro in a queue of one
 * place; the feeder takes it, envoi_macro cuts it into pieces at its pauses, and acad_execute has
 * the host's thread send each piece. Two counters in vfVar tie the threads together: a change of
 * the series number abandons the macro under way, and the cancel count shows that a command was
 * cancelled. S_PAUSE, run by the host as LISP, tells the feeder when a pause is over.
 * fil_commandes_arrete has to run before the module is unloaded.
 */
#include "wyn/host/EnvoiMenus.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/HostThread.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/ViewInput.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"
#include "platform/ui/Window.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/host/AcadConfig.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

// Reaches an int of vfVar by its byte offset, so that an atomic view can be laid over a plain
// field. While such views are in use, other accesses to these two fields have to go through them
// as well.
int& champ(std::size_t decalage) { return *reinterpret_cast<int*>(reinterpret_cast<char*>(&vfVar) + decalage); }

}  // namespace

std::atomic_ref<int> nb_annulations() { return std::atomic_ref<int>(champ(offsetof(fVar, NbCmdes))); }
std::atomic_ref<int> serie_commande() { return std::atomic_ref<int>(champ(offsetof(fVar, NbEnvois))); }

// 0 a pause has been sent but not begun, 1 the host is inside S_PAUSE, 2 no pause or pause ended.
std::atomic<int> etat_pause{2};
boutons* boutons_wyn = nullptr;

namespace {

constexpr char kEchap = 3;  // "^C"
constexpr auto kTour = std::chrono::milliseconds(100);

// The series number for sending: false while unloading; a value above
// 0xFF000000 otherwise starts again at 1.
bool serie_prise(unsigned& serie)
{
    serie = static_cast<unsigned>(serie_commande().load());
    if (serie <= 0xFF000000u) return true;
    // Bit 0x20000 marks unloading, so the number is left alone and sending is refused: 0xFF020000
    // is refused, 0xFF000001 starts again at 1.
    if (serie & 0x20000u) return false;
    int attendu = static_cast<int>(serie);
    // Replaced only if still unchanged, then read again: an unloading marker stored by the host's
    // thread in between is kept and refused below.
    serie_commande().compare_exchange_strong(attendu, 1);
    serie = static_cast<unsigned>(serie_commande().load());
    return serie <= 0xFF000000u;
}

unsigned serie_lue() { return static_cast<unsigned>(serie_commande().load()); }

// The feeder thread and its queue.
struct Fil {
    // Guards file, pleine and observateur, and the raising of reveils. The atomic members are also
    // read without it.
    std::mutex m;
    std::condition_variable cv;
    std::string file;  // file_commande
    // There is a single place: a macro sent before the previous one was taken replaces it.
    bool pleine = false;
    std::thread fil;
    std::atomic<bool> arret{false};
    // 0 idle, 1 working on a macro, 2 waiting for a pause to end, 3 waiting for the command to
    // finish, 4 waiting for the host to consume its input.
    std::atomic<int> etat{0};
    std::atomic<unsigned> reveils{0};  // a pause ended
    std::function<void(int, const std::string&)> observateur;
};

Fil& F()
{
    static Fil* f = new Fil;  // never destroyed: the thread may outlive static destruction
    return *f;
}

struct Etat {
    // Sets the feeder's state for a scope and puts the previous one back on any way out, early
    // returns included.
    explicit Etat(int e) : avant(F().etat.exchange(e)) {}
    ~Etat() { F().etat = avant; }
    int avant;
};

// A wait of one round (100 ms), cut short by a new macro or the stop;
// false when the thread is to stop.
bool attendre_tour()
{
    Fil& f = F();
    // Comparing a count instead of a flag means that nothing has to be reset, and a pause that
    // ends before the wait begins still cuts it short.
    const unsigned avant = f.reveils;
    std::unique_lock<std::mutex> l(f.m);
    f.cv.wait_for(l, kTour, [&] { return f.pleine || f.arret.load() || f.reveils != avant; });
    return !f.arret;
}

void reveille()
{
    Fil& f = F();
    {
        // Raised under the mutex, so the change cannot fall between the waiter's test and its
        // sleep and go unnoticed.
        std::lock_guard<std::mutex> g(f.m);
        ++f.reveils;
    }
    f.cv.notify_all();
}

// genre is 0 for a macro taken, 1 for a piece about to be sent, 2 for a result code as text. The
// observer is copied and called without the lock, so it may itself call fil_commandes_etat, which
// takes the same mutex.
void observe(int genre, const std::string& texte)
{
    Fil& f = F();
    std::function<void(int, const std::string&)> o;
    {
        std::lock_guard<std::mutex> g(f.m);
        o = f.observateur;
    }
    if (o) o(genre, texte);
}

// The queued macro taken; the feeder is then at work.
bool prendre(std::string& macro)
{
    Fil& f = F();
    {
        std::lock_guard<std::mutex> g(f.m);
        if (!f.pleine) return false;
        macro = std::move(f.file);
        // A moved-from string has no guaranteed content, hence the clear.
        f.file.clear();
        f.pleine = false;
        // Set under the same lock that empties the queue, so fil_commandes_etat cannot see an idle
        // feeder between the two.
        f.etat = 1;
    }
    observe(0, macro);
    return true;
}

// Runs on the host's thread; false when the host could not take it.
bool hote(const std::function<void()>& appel) { return cad::runOnHostThread(appel); }

// Gives 0, as if no command were active, when the host could not take the call.
int cmdactive()
{
    int v = 0;
    hote([&] { cad::getVarInt(u"CMDACTIVE", v); });
    return v;
}

bool entree_en_attente()
{
    bool v = false;
    hote([&] { v = cad::isInputPending(); });
    return v;
}

// The feeder's loop. The timed wait can end with nothing queued, in which case prendre fails and
// the loop goes round again.
void fil_commandes()
{
    Fil& f = F();
    while (!f.arret) {
        std::string macro;
        {
            std::unique_lock<std::mutex> l(f.m);
            f.cv.wait_for(l, kTour, [&] { return f.pleine || f.arret.load(); });
            if (f.arret) break;
        }
        if (!prendre(macro)) continue;
        const int r = envoi_macro(macro);
        observe(2, std::to_string(r));
        f.etat = 0;
    }
}

void fil_demarre()
{
    Fil& f = F();
    // Started by the first macro sent; later calls find it joinable. After a stop it can be
    // started again, which is why arret is cleared.
    if (f.fil.joinable()) return;
    f.arret = false;
    f.fil = std::thread(fil_commandes);
}

// The index of the ")" closing the "(" at i (nested pairs counted, quoted
// text skipped, a quote after "\" not ending it); the end of the text when
// none closes it.
size_t parenthese_fermante(const std::string& t, size_t i)
{
    int profondeur = 0;
    bool cite = false;
    for (size_t k = i; k < t.size(); ++k) {
        const char c = t[k];
        if (cite) {
            // k - 1 is valid here, since cite becomes true only after a quote at an earlier index.
            if (c == '"' && t[k - 1] != '\\') cite = false;
        } else if (c == '"') {
            cite = true;
        } else if (c == '(') {
            ++profondeur;
        } else if (c == ')' && --profondeur == 0) {
            return k;
        }
    }
    // Callers then take substr up to one past the end, which is cut to the text, so an unclosed
    // expression is taken as a whole.
    return t.size();
}

// Compares without regard to case. i must not exceed the size, or the unsigned subtraction would
// wrap.
bool commence(const std::string& t, size_t i, const char* motif)
{
    const size_t n = std::strlen(motif);
    if (t.size() - i < n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(t[i + k])) != std::toupper(static_cast<unsigned char>(motif[k])))
            return false;
    return true;
}

// The host's menu command; with a DIESEL answer its text (at most 256).
std::string menu_cmd(const std::string& commande)
{
    std::string reponse;
    hote([&] {
        if (cad::menuCommand(large(commande.c_str())) == cad::RTKWORD) {
            std::u16string r;
            cad::getInput(r);
            reponse = etroit(r.substr(0, 256).c_str());
        }
    });
    return reponse;
}

// Both keys are read before they are combined, because reading also clears the mark of a press
// since the last call; a short-circuit would leave the second mark standing. envoi_macro calls the
// same two reads at its start to drop old presses.
bool touches_arret()
{
    const bool echap = sys::getAsyncKeyState(sys::VK_ESCAPE) != 0;
    const bool pause = sys::getAsyncKeyState(sys::VK_CANCEL) != 0;
    return echap || pause;
}

}  // namespace

// Normalises the macro and queues it without waiting for it to run. Returns 1 when queued and 0
// when there is nothing to send or sending is refused; a $HEX macro with nothing after it returns
// its number of bytes.
int SendMenuCommand(const char* macro, int pause_curseur)
{
    if (!macro || !*macro) return 0;
    if (g_pSQuorzTAVIK && g_pSQuorzTAVIK->Compteur > 100) g_pSQuorzTAVIK->Compteur = 100;
    std::string t = macro;
    if (commence(t, 0, "$HEX") && !commence(t, 0, "$ST_")) {
        unsigned serie;
        if (!serie_prise(serie)) return 0;
        const std::string reste = t.substr(4);
        const size_t blanc = reste.find(' ');
        // "$HEX0D _LINE" presses the key of code 0x0D, then sends "_LINE" as an ordinary macro. A
        // blank directly after $HEX does not count as the separator.
        const bool suite = blanc != std::string::npos && blanc >= 1;
        const std::string hex = suite ? reste.substr(0, blanc) : reste;
        std::vector<unsigned char> octets(hex.size() / 2 + 2);
        const int n = STR::BinFromHex(hex.c_str(), octets.data());
        const auto vue = static_cast<sys::Hwnd>(cad::documentWindow());
        for (int k = 0; k < n; ++k) {
            sys::keybdEvent(vue, octets[k], octets[k], 0);
            sys::keybdEvent(vue, octets[k], octets[k], sys::KEYEVENTF_KEYUP);
        }
        if (suite) {
            std::string apres = reste.substr(blanc + 1);
            STR::Espace(apres.data());
            // Espace edits the buffer in place, so the string's size is set again from its final
            // zero.
            apres.resize(std::strlen(apres.c_str()));
            return SendMenuCommand(apres.c_str(), pause_curseur);
        }
        return n;
    }
    // "^C^C_LINE" becomes two bytes of value 3 followed by _LINE. Other caret pairs are left for
    // envoi_macro to decode.
    for (size_t p = t.find("^C"); p != std::string::npos; p = t.find("^C", p + 1)) t.replace(p, 2, 1, kEchap);
    const char dernier = t.back();
    // A macro that does not end in something that validates it gets a return: "_LINE" is queued as
    // "_LINE\r".
    if (dernier != kEchap && dernier != '\r' && dernier != ' ' && dernier != ';') t += '\r';
    if (pause_curseur) {
        // The first pause is answered at once with a point: with 12.5 and 3, "_LINE \" becomes
        // "_LINE 12.5000,3.0000" before its return. The point is the last one of the filter, or
        // the cursor's when there is none or its X is 0.
        const size_t p = t.find(" \\");
        if (p != std::string::npos) {
            double pt[3] = {0, 0, 0};
            if (!filtre_points_dernier(pt) || pt[0] == 0) curseur_monde(pt);
            char texte[100];
            snprintf_c(texte, sizeof texte, " %.4f,%.4f", pt[0], pt[1]);
            t.replace(p, 2, texte);
        }
    }
    fil_demarre();
    // A macro with a cancel changes the series number, which makes the one under way give up. It
    // has to happen before queueing: raised afterwards, the feeder could already have taken the
    // new macro under the old number and would then abandon it.
    if (t.find(kEchap) != std::string::npos) serie_commande().fetch_add(1);
    Fil& f = F();
    {
        std::lock_guard<std::mutex> g(f.m);
        f.file = std::move(t);
        f.pleine = true;
    }
    f.cv.notify_all();
    return 1;
}

// Sends a piece and empties texte. Flag 2 waits until the host has consumed its input, flag 1
// leaves out the mouse moves of that wait, flag 8 waits for the end of a pause. Returns 0 only
// when the series refuses sending; a failed send still gives 1.
int acad_execute(std::string& texte, int drapeaux)
{
    unsigned serie;
    if (!serie_prise(serie)) return 0;
    // Read before the send, so that a cancel arriving meanwhile ends the pause wait below.
    const int annulations = nb_annulations().load();
    if (!texte.empty()) {
        observe(1, texte);
        const bool ok = hote([&] {
            int echo = 1;
            cad::getVarInt(u"CMDECHO", echo);
            if (cad::Document* doc = cad::curDocument())
                cad::sendStringToExecute(doc, large(texte.c_str()), false, true, echo != 0);
            // A piece that begins with two cancels also leaves any LISP in progress.
            if (texte.size() >= 2 && texte[0] == kEchap && texte[1] == kEchap) niveau_lisp = 0;
        });
        if (!ok) {
            mprintf("\n Plante acDocManagerPtr()->sendStringToExecute id=%x thid=%x", static_cast<unsigned>(::gettid()),
                    static_cast<unsigned>(thread_principal));
            // The new number makes the waits for this macro, here and in envoi_macro, stop instead
            // of waiting for input that was not sent.
            serie_commande().fetch_add(1);
            texte.clear();
            return 1;
        }
    }
    if (drapeaux & 2) {
        Etat e(4);
        int sens = 1;
        for (;;) {
            bool attente = false;
            const bool bouger = !(drapeaux & 1);
            hote([&] {
                attente = cad::isInputPending();
                if (attente && bouger) {
                    const sys::Point p = cad::viewCursor();
                    // A one-pixel move, alternately right and left, gives the host's window a
                    // message each round. Y goes in the high half and X in the low one: cursor
                    // 100,50 with sens 1 gives 50 << 16 | 101.
                    sys::postMessage(static_cast<sys::Hwnd>(cad::documentWindow()), sys::WM_MOUSEMOVE, 0,
                                     static_cast<sys::LParam>(((p.y & 0xFFFF) << 16) | ((p.x + sens) & 0xFFFF)));
                }
            });
            if (!attente || serie_lue() != serie) break;
            sens = -sens;
            if (!attendre_tour()) break;
        }
    }
    if (drapeaux & 8) {
        Etat e(2);
        // Left when the series number changes, when a cancel is counted or when S_PAUSE sets the
        // state to 2.
        for (int tours = 0; serie_lue() == serie && nb_annulations().load() == annulations && etat_pause < 2; ++tours) {
            // If the host has not started S_PAUSE after eleven rounds, about a second, the wait is
            // given up. Once it has started there is no time limit, since the user may take as
            // long as needed.
            if (tours > 10 && etat_pause == 0) break;
            if (!attendre_tour()) break;
        }
    }
    texte.clear();
    return 1;
}

// Runs on the feeder's thread. Returns 0 when the macro is done or refused and 8 when it was
// stopped or replaced; otherwise a sum of 1 for a cancel, 2 for a stop key and 4 for a command
// still active after the cancel. It calls itself for the part after a double backslash and for
// macros queued while it waits.
int envoi_macro(const std::string& macro)
{
    Fil& f = F();
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    sys::getAsyncKeyState(sys::VK_CANCEL);
    unsigned serie;
    if (!serie_prise(serie)) return 0;
    if (commence(macro, 0, "$ST_")) return 0;
    // A macro that starts with "*^C^C" repeats: the cancels are sent once and the rest is run
    // again on each turn of the loop below.
    const bool repete = macro.size() >= 3 && macro[0] == '*' && macro[1] == kEchap && macro[2] == kEchap;
    if (repete) {
        std::string echap(2, kEchap);
        acad_execute(echap, 0);
        // These two cancels are the macro's own. They are counted before the reference value is
        // read, so they do not pass for the user's.
        nb_annulations().fetch_add(2);
    }
    const std::string corps = repete ? macro.substr(3) : macro;
    int annulations = nb_annulations().load();
    for (;;) {
        std::string piece, suivante;
        int envoi = 0;
        bool diesel = false;
        size_t debut_diesel = 0;
        size_t i = 0;
        while (i < corps.size()) {
            if (f.arret) return 8;
            const char c = corps[i];
            if (c == ';') {
                piece += '\r';
                ++i;
            } else if (c == '^' && i + 1 < corps.size()) {
                // The letter's code less 64 gives the control character: ^M is 77 - 64 = 13, a
                // return.
                piece += static_cast<char>(corps[i + 1] - 64);
                i += 2;
            } else if (c == '(') {
                // An expression is taken whole, so a semicolon, dollar or backslash inside it is
                // not interpreted. It is validated by a return of its own, which is why one
                // separator following it is dropped.
                const size_t j = parenthese_fermante(corps, i);
                if (diesel) {
                    diesel = false;
                    piece += menu_cmd(corps.substr(debut_diesel, j + 1 - debut_diesel));
                } else {
                    piece += corps.substr(i, j + 1 - i);
                    piece += '\r';
                }
                i = j + 1;
                if (i < corps.size() && (corps[i] == '\r' || corps[i] == ' ' || corps[i] == ';')) ++i;
            } else if (c == '$') {
                if (i + 1 < corps.size() && corps[i + 1] == '$') {
                    piece += '$';
                    i += 2;
                } else if (commence(corps, i, "$M=$")) {
                    diesel = true;
                    // The text for the menu command starts after the first dollar:
                    // "$M=$(getvar,orthomode)" asks for "M=$(getvar,orthomode)", and the answer is
                    // added to the piece in its place.
                    debut_diesel = i + 1;
                    i += 3;  // on the "$" before the "("
                    if (i + 1 < corps.size() && corps[i + 1] == '(') ++i;
                } else if (i + 1 < corps.size() && corps[i + 1] == '(') {
                    size_t j = i + 1;
                    while (j < corps.size() && corps[j] != '\r' && corps[j] != ' ' && corps[j] != ';') ++j;
                    // The expression is run for its effect and its answer is dropped. It ends at
                    // the first separator, not at the matching parenthesis.
                    menu_cmd(corps.substr(i + 1, j - i - 1));
                    i = j;
                } else {
                    piece += '$';
                    ++i;
                }
            } else if (c == '\\') {
                if (i + 1 < corps.size() && corps[i + 1] == '\\') {
                    size_t j = i + 2;
                    while (j < corps.size() && (corps[j] == ' ' || corps[j] == '\\')) ++j;
                    // Two backslashes end this part: the rest is kept until the current command
                    // has finished, then sent as a macro of its own.
                    suivante = corps.substr(j);
                    break;
                }
                ++i;
                while (i < corps.size() && corps[i] == ' ') ++i;
                piece += "(S_PAUSE)\r";
                // Reset before the send; done afterwards, it could wipe out the state that S_PAUSE
                // has already set on the host's thread.
                etat_pause = 0;
                // The first pause is sent with 10, that is 8 + 2. acad_execute then returns 1, so
                // later pauses use 11 and the mouse moves are left out.
                envoi = acad_execute(piece, 10 + envoi);
            } else {
                piece += c;
                ++i;
            }
        }
        // The piece may be empty here; nothing is then sent, but the wait for pending input still
        // takes place.
        acad_execute(piece, 2);
        if (suivante.empty() && !repete) return 0;
        {
            Etat e(3);
            for (int tours = 0; serie_lue() == serie; ++tours) {
                const int actif = cmdactive();
                if (actif == 0 && !entree_en_attente()) break;
                std::string attendue;
                // A macro queued during the wait is run right here, nested in this one. If it held
                // a cancel, the series number has changed and this macro ends once the nested one
                // returns.
                if (prendre(attendue)) {
                    observe(2, std::to_string(envoi_macro(attendue)));
                    f.etat = 3;
                } else if (!attendre_tour()) {
                    return 8;
                }
                // Cancels counted in the first three rounds, or while bit 16 of CMDACTIVE is set,
                // are taken into the reference and do not count as cancelling this macro.
                if (tours < 3 || (actif & 16)) annulations = nb_annulations().load();
            }
        }
        if (serie_lue() != serie) return 8;
        int resultat = touches_arret() ? 2 : 0;
        if (nb_annulations().load() != annulations) {
            resultat += 1;
            // Two rounds are left for the cancelled command to end before it is judged still
            // active.
            for (int k = 0; k < 2; ++k)
                if (!attendre_tour()) return 8;
            if (serie_lue() == serie && cmdactive() != 0) resultat += 4;
        }
        // A cancel alone gives 1 and lets the next part or repetition go on. A stop key (2 or
        // more) or a command still active (5) ends the macro.
        if (resultat > 1) return resultat;
        annulations = nb_annulations().load();
        if (!suivante.empty()) {
            const int r = envoi_macro(suivante);
            if (r > 3) return r;
        }
        if (!repete) return 0;
    }
}

void fil_commandes_arrete()
{
    Fil& f = F();
    if (!f.fil.joinable()) return;
    // Set without the mutex, so a notification could be missed; the feeder's waits are timed,
    // which limits the delay to one round.
    f.arret = true;
    f.cv.notify_all();
    // The feeder may wait for a call of the host's thread: run them until
    // it has gone.
    std::atomic<bool> fini{false};
    // A helper does the join, because the host's thread has to stay free to serve calls: joining
    // directly would deadlock with a feeder blocked in hote.
    std::thread attente([&] {
        f.fil.join();
        fini = true;
    });
    while (!fini) {
        cad::runHostCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Needed even though the helper is finished, since destroying a joinable std::thread ends the
    // program.
    attente.join();
    f.etat = 0;
}

// A macro still waiting in the queue counts as work, so 0 means that nothing is queued and nothing
// is running.
int fil_commandes_etat()
{
    Fil& f = F();
    {
        std::lock_guard<std::mutex> g(f.m);
        if (f.pleine) return 1;
    }
    return f.etat;
}

void fil_commandes_observe(std::function<void(int, const std::string&)> observateur)
{
    Fil& f = F();
    std::lock_guard<std::mutex> g(f.m);
    f.observateur = std::move(observateur);
}

// --- LISP functions and the command.

int S_PAUSE()
{
    etat_pause = 1;
    if (cad::menuPause() == cad::RTCAN) nb_annulations().fetch_add(1);
    etat_pause = 2;
    reveille();
    return 1;
}

void CMDSTR()
{
    int texteval = 0;
    cad::getVarInt(u"TEXTEVAL", texteval);
    // With TEXTEVAL on, text typed with a leading "(" or "!" would be evaluated instead of read.
    // The old value is put back before the result is tested, so a cancelled prompt restores it
    // too.
    if (texteval) cad::setVarInt(u"TEXTEVAL", 0);
    std::u16string ligne;
    const int r = cad::getString(true, u"\nCommand:", ligne);
    if (texteval) cad::setVarInt(u"TEXTEVAL", texteval);
    if (r != cad::RTNORM) return;
    std::string texte = etroit(ligne.c_str());
    for (char& c : texte)
        if (static_cast<unsigned char>(c) == 0xA4) c = '"';
    SendMenuCommand(texte.c_str(), 0);
}

// Returns 1 when a cancel was queued, which does not mean that the command has ended yet, and 0
// when none was active.
int commande_interrompt()
{
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
    int actif = 0;
    cad::getVarInt(u"CMDACTIVE", actif);
    if (!actif) return 0;
    SendMenuCommand("^C^C", 0);
    return 1;
}

// Uses the given screen position after converting it to the window, or else the view's cursor. The
// height is set to 0.
int curseur_monde(double point[3], sys::Hwnd fenetre, const sys::Point* ecran)
{
    const auto vue = fenetre ? fenetre : static_cast<sys::Hwnd>(cad::documentWindow());
    const sys::Point client = ecran ? ui::screenToClient(vue, *ecran) : cad::viewCursor();
    const cad::Point3 p = cad::viewPixelToWorld(client.x, client.y);
    point[0] = p.x;
    point[1] = p.y;
    point[2] = 0;
    return 1;
}

// --- Mouse-button menus.

void boutons_init(boutons& b)
{
    b.trouve = -1;
    b.modificateurs = 0;
    b.courant = nullptr;
    b.menus.clear();
}

void boutons_libere(boutons& b)
{
    for (menu_boutons* m : b.menus) delete m;
    boutons_init(b);
}

// Reads the list of keys first, then the value of each, and keeps entries such as "SL=^C^C_LINE";
// keys without a value are left out. Null means that the section was not found, whereas a section
// without usable entries still gives a menu. The caller owns the result.
menu_boutons* boutons_lit(const char* fichier, const char* section)
{
    if (!fichier || !section) return nullptr;
    char cles[2001] = "";
    if (gets_ini(fichier, section, "LR+", nullptr, cles, sizeof cles) <= 0 || !cles[0]) {
        _print("\n *** ERREUR Fichier Menu :'%s'  [%s] Introuvable\n", fichier, section);
        return nullptr;
    }
    auto* m = new menu_boutons;
    m->nom = std::string(section) + "!" + fichier;
    for (const char* p = cles; *p;) {
        const char* fin = std::strchr(p, ';');
        const std::string cle = fin ? std::string(p, fin) : std::string(p);
        p = fin ? fin + 1 : p + std::strlen(p);
        if (cle.empty()) continue;
        char valeur[1001] = "";
        if (gets_ini(fichier, section, "LR", cle.c_str(), valeur, sizeof valeur) > 0 && valeur[0])
            m->entrees.push_back(cle + "=" + valeur);
    }
    if (m->entrees.empty())
        _print("\n *** ERREUR Fichier Menu :'%s'  [%s] Sans Commande\n", fichier, section);
    else
        mprintf("\n Fichier Menu :'%s'  [%s] avec %d Commandes\n", fichier, section, static_cast<int>(m->entrees.size()));
    return m;
}

// Loads the sections of a list separated by semicolons and returns the last one loaded, null when
// there was none. The menus belong to b afterwards.
menu_boutons* boutons_charge(boutons& b, const char* fichier, const char* sections)
{
    menu_boutons* dernier = nullptr;
    if (!sections) return nullptr;
    for (const char* p = sections; *p;) {
        const char* fin = std::strchr(p, ';');
        const std::string section = fin ? std::string(p, fin) : std::string(p);
        p = fin ? fin + 1 : p + std::strlen(p);
        if (section.empty()) continue;
        menu_boutons* m = boutons_lit(fichier, section.c_str());
        if (!m) continue;
        bool remplace = false;
        for (auto& ancien : b.menus)
            if (sys::equalsNoCase(ancien->nom, m->nom)) {
                // The current menu may be the one being replaced, so it is redirected before the
                // old one is deleted. The new menu takes the same place in the list, which matters
                // because the first place is the default.
                if (b.courant == ancien) b.courant = m;
                delete ancien;
                ancien = m;
                remplace = true;
                break;
            }
        if (!remplace) {
            if (b.menus.size() == b.menus.capacity()) b.menus.reserve(b.menus.size() + 10);
            b.menus.push_back(m);
        }
        dernier = m;
    }
    return dernier;
}

// Without a file name only the section, the part before "!", is compared, and the first match
// wins. trouve is left as it was when nothing matches.
menu_boutons* boutons_cherche(boutons& b, const char* fichier, const char* section)
{
    if (!section) return nullptr;
    std::string nom = section;
    if (fichier) nom += std::string("!") + fichier;
    for (size_t i = 0; i < b.menus.size(); ++i) {
        const std::string& n = b.menus[i]->nom;
        const std::string comparee = fichier ? n : n.substr(0, n.find('!'));
        if (sys::equalsNoCase(comparee, nom)) {
            b.trouve = static_cast<int>(i);
            return b.menus[i];
        }
    }
    return nullptr;
}

int bouton_execute(boutons& b, unsigned message, unsigned touches)
{
    int actif = 0;
    cad::getVarInt(u"CMDACTIVE", actif);
    // While a command is active the context's menu answers; otherwise the first one loaded does.
    const menu_boutons* menu = actif && b.courant ? b.courant : !b.menus.empty() ? b.menus.front() : b.courant;
    std::string cle;
    // touches carries the Windows mouse flags, 4 for Shift and 8 for Ctrl. Shift with Ctrl and the
    // right button gives the key "SCR".
    if ((touches & 4) && !(SelectAcAdInputEnCours & 4)) cle += 'S';
    if (touches & 8) cle += 'C';
    switch (message) {
    case sys::WM_LBUTTONDOWN: cle += 'L'; break;
    case sys::WM_RBUTTONDOWN: cle += 'R'; break;
    case 0x0207: cle += 'M'; break;  // WM_MBUTTONDOWN
    case 1: case 2: case 3: case 4: case 5: cle += "X" + std::to_string(message); break;
    default: return 0;
    }
    return menu ? bouton_cle(menu, cle.c_str(), 1) : 0;
}

// The key is compared together with its "=" and from the start of the entry, so "L" does not pick
// up "SL=..." or "L2=...".
int bouton_cle(const menu_boutons* menu, const char* cle, int pause)
{
    if (!menu || !cle) return 0;
    const std::string debut = std::string(cle) + "=";
    for (const std::string& e : menu->entrees)
        if (e.size() >= debut.size() && sys::equalsNoCase(e.substr(0, debut.size()), debut)) {
            SendMenuCommand(e.c_str() + debut.size(), pause);
            return 1;
        }
    return 0;
}

// Makes a context current in b, falling back on the first menu, and with appliquer also switches
// the host's own menus. The SHORTCUTMENU setting is read once, with 15 when it is missing.
menu_boutons* menu_contexte(boutons* b, const char* fichier, const char* contexte, int appliquer)
{
    static int reglage = -1;
    if (reglage < 0) {
        int v = 0;
        reglage = geti_ini("TAVIK", "ACAD", "LR", "SHORTCUTMENU", &v) > 0 ? v : 15;
    }
    const std::string ctx = contexte ? contexte : "";
    if (b) {
        b->courant = boutons_cherche(*b, fichier, ctx.c_str());
        if (!b->courant && !b->menus.empty()) b->courant = b->menus.front();
    }
    if (appliquer) {
        const char* groupe = cad::menuGroup(u"vek") ? "vek" : cad::menuGroup(u"veklite") ? "veklite" : "";
        std::string popup = ctx;
        // These contexts share the default popup but keep button menus of their own.
        for (const char* d : {"SAISIFAC", "ROTADYN", "SAISISYM"})
            if (sys::equalsNoCase(ctx, d)) popup = "DEFAULT";
        // A longer name belongs to the plug-in's menu group, and the host's shortcut menus are
        // turned off for it. A name of one character or none uses the plain "buttons" menus and
        // restores the setting.
        if (ctx.size() > 1) {
            menu_cmd_str((std::string("B1=") + groupe + ".buttons_" + ctx).c_str());
            menu_cmd_str((std::string("A1=") + groupe + ".Aux1").c_str());
            cad::setVarInt(u"SHORTCUTMENU", 0);
        } else {
            menu_cmd_str(("B1=buttons" + ctx).c_str());
            menu_cmd_str("A1=Aux");
            cad::setVarInt(u"SHORTCUTMENU", reglage);
        }
        std::string p0 = std::string("P0=") + groupe + ".COMMAND_" + popup;
        STR::Majuscules(p0.data());
        menu_cmd_str(p0.c_str());
    }
    return b ? b->courant : nullptr;
}

// Gives LISP 0 when the first argument is not a text and 1 otherwise, even when no button menus
// exist.
int s_BMenu()
{
    void* v = nullptr;
    if (arg_suivant(&v) != cad::RTSTR || !v) {
        cad::retInt(0);
        return 0;
    }
    if (boutons_wyn) menu_contexte(boutons_wyn, nullptr, static_cast<const char*>(v), 1);
    cad::retInt(1);
    return 1;
}

// --- The filtered menu.

namespace {

// A plain file name: no folder, no drive, no "..".
bool nom_simple(const std::string& nom)
{
    return !nom.empty() && nom.find_first_of("\\/:") == std::string::npos && nom.find("..") == std::string::npos;
}

// The marks before "|" decide what becomes of a line. With the letters "PA", "-P|[Plan]" is
// dropped and "~P|[Plan]" becomes "[~Plan]"; with "XA" both come out as "[Plan]". A bar after the
// first "[" belongs to the label and is not a mark.
std::string ligne_filtree(const std::string& ligne, const std::string& lettres, bool& gardee)
{
    gardee = true;
    if (ligne.compare(0, 2, "//") == 0) return ligne;
    const size_t barre = ligne.find('|');
    const size_t crochet = ligne.find('[');
    if (barre == std::string::npos || (crochet != std::string::npos && crochet < barre)) return ligne;
    bool griser = false, retirer = false, declenche = false;
    for (size_t k = 0; k < barre; ++k) {
        const char c = ligne[k];
        if (c == '~') griser = true;
        else if (c == '-') retirer = true;
        else if (c == '*' || lettres.find(c) != std::string::npos) {
            // Marks placed after the letter that triggers are not looked at.
            declenche = true;
            break;
        }
    }
    std::string reste = ligne.substr(barre + 1);
    if (declenche) {
        if (retirer) {
            gardee = false;
            return {};
        }
        if (griser) {
            const size_t c = reste.find('[');
            if (c != std::string::npos) reste.insert(c + 1, 1, '~');
        }
    }
    return reste;
}

}  // namespace

// Writes a filtered copy of a menu source into the local DLL folder and returns its number of
// lines, or 0 after a refusal, a cancel or an error. A missing or "?" source or letters argument
// is asked for; a missing name takes the default. sortie needs room for 260 characters.
int menu_filtre_charge(char* sortie, const char* source, const char* lettres, const char* nom)
{
    if (sortie) sortie[0] = 0;
    const std::string nom_sortie = nom && *nom && std::strcmp(nom, "?") != 0 ? nom : "VEK_DER2015";
    if (!nom_simple(nom_sortie)) {
        _print("\n Nom de menu refusé : '%s' (un nom de fichier sans dossier)", nom_sortie.c_str());
        return 0;
    }
    char local[261] = "", reference[261] = "";
    tavik_32(local, reference);
    std::string chemin_source;
    if (source && *source && std::strcmp(source, "?") != 0) {
        const std::string dossiers = std::string(local) + "DLL;" + reference + "DLL;" + reference + "MENUS";
        char trouve[261] = "";
        if (DOS::Localise_fichier(trouve, source, dossiers.c_str(), 0)) {
            chemin_source = trouve;
        } else {
            for (const sys::DirEntry& e : sys::findFiles(source))
                if (!e.isDirectory) {
                    const std::string s(source);
                    const size_t barre = s.find_last_of('\\');
                    // The search gives names without their folder, so the folder of the requested
                    // path is put back in front.
                    chemin_source = (barre == std::string::npos ? std::string() : s.substr(0, barre + 1)) + e.name;
                    break;
                }
        }
    } else {
        static bool premiere = true;
        // The standard menu is proposed at the first dialog only.
        const std::string propose = premiere ? std::string(reference) + "dll\\vek.MNS" : std::string();
        premiere = false;
        CACADFileDialog dialogue(1, ".Mns", propose.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                 "Fichiers Menus .mns|*.Mns|Tous|*.*||");
        if (dialogue.DoModal() != 1) return 0;
        chemin_source = dialogue.GetPathName();
    }
    std::string contenu;
    if (chemin_source.empty() || !sys::readFile(chemin_source, contenu)) {
        _print("\n Menu introuvable : '%s'", source ? source : chemin_source.c_str());
        return 0;
    }
    std::string filtre = lettres && *lettres && std::strcmp(lettres, "?") != 0 ? lettres : "";
    if (!lettres || !*lettres || std::strcmp(lettres, "?") == 0) {
        std::u16string lu;
        if (cad::getString(true, u"Lettres Filtre de ce menu ", lu) == cad::RTCAN) return 0;
        filtre = etroit(lu.c_str());
    }
    // A is added to whatever was given, so lines marked A are triggered in every filtered menu.
    filtre += 'A';
    std::string sortie_texte;
    int lignes = 0;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        if (fin == std::string::npos) fin = contenu.size();
        std::string ligne = contenu.substr(debut, fin - debut);
        debut = fin + 1;
        // Lines are compared without their return and written back with both characters, whichever
        // ending the source used.
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        bool gardee;
        const std::string l = ligne_filtree(ligne, filtre, gardee);
        if (!gardee) continue;
        sortie_texte += l + "\r\n";
        ++lignes;
    }
    const std::string chemin = std::string(local) + "DLL\\" + nom_sortie + ".MNS";
    sys::createDirectories(std::string(local) + "DLL");
    if (!sys::replaceFile(chemin, sortie_texte)) {
        _print("\n Ecriture impossible : '%s'", chemin.c_str());
        return 0;
    }
    if (sortie) snprintf_c(sortie, 260, "%s", chemin.c_str());
    return lignes;
}

int S_FiltreMenu()
{
    // Arguments are read up to the first one that is not a text. Those left null make
    // menu_filtre_charge ask or use its default.
    const char* textes[3] = {nullptr, nullptr, nullptr};
    std::string copies[3];
    for (int k = 0; k < 3; ++k) {
        void* v = nullptr;
        if (arg_suivant(&v) != cad::RTSTR || !v) break;
        copies[k] = static_cast<const char*>(v);
        textes[k] = copies[k].c_str();
    }
    char sortie[261] = "";
    const int n = menu_filtre_charge(sortie, textes[0], textes[1], textes[2]);
    // A result of ten lines or fewer, failures included, is not handed on for loading; LISP still
    // receives the count.
    if (n > 10) acad_config(6, sortie);  // sortie already ends with ".MNS"
    cad::retInt(n);
    return 1;
}
