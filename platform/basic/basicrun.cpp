/*
 * Plays a script of calls as the BASIC side of the shared block. run parses the whole script
 * first, then a Session takes over the plug-in's window, announces its own window and thread in
 * the block, and waits. A thread message WM_TAVIK_B2C starts a turn: calls go out one after
 * another, each answered before the next, until RETACAD, a Break or the end of the script. Outputs
 * are kept by script line, so a later call can use part of an earlier one as input.
 */
#include "platform/basic/basicrun.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "fundal/state/FundalSeg.h"
#include "platform/basic/b2c_partage.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/ipc.h"
#include "platform/sys/messages.h"
#include "platform/sys/window.h"

namespace basic {
namespace {

// The whole text must be the number. from_chars refuses a leading '+', hence its removal. v may
// change even when false is returned: 12abc stores 12 first.
template <class T>
bool nombre(std::string_view s, T& v)
{
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

int chiffreHex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits at blanks; a "..." text and a [...] group (with texts inside) stay
// whole.
bool decoupe(std::string_view ligne, std::vector<std::string>& mots, std::string& why)
{
    size_t i = 0;
    while (i < ligne.size()) {
        // '\r' counts as a blank, so scripts with CRLF line ends read the same.
        if (ligne[i] == ' ' || ligne[i] == '\t' || ligne[i] == '\r') {
            ++i;
            continue;
        }
        std::string mot;
        int crochets = 0;
        bool texte = false;
        for (; i < ligne.size(); ++i) {
            // Quotes and brackets stay in the word for encodeArgument to recognise. Inside a text,
            // blanks and brackets are plain characters: L[1:"a ]b" 2:w:3] is one word.
            const char c = ligne[i];
            if (texte) {
                if (c == '"') texte = false;
            } else if (c == '"') {
                texte = true;
            } else if (c == '[') {
                ++crochets;
            } else if (c == ']') {
                if (--crochets < 0) break;
            } else if ((c == ' ' || c == '\t' || c == '\r') && crochets == 0) {
                break;
            }
            mot += c;
        }
        if (texte || crochets != 0) {
            why = "guillemet ou crochet non fermé";
            return false;
        }
        mots.push_back(std::move(mot));
    }
    return true;
}

std::string texteGuillemets(std::string_view mot)
{
    return sys::fromUtf8(mot.substr(1, mot.size() - 2));
}

bool estTexte(std::string_view mot)
{
    return mot.size() >= 2 && mot.front() == '"' && mot.back() == '"';
}

}  // namespace

// Appends the bytes of one argument to out, and changes out only on success. A form that fails its
// own check leaves the switch and ends at the general message at the bottom. Lists call this
// function for their elements, so they can nest.
bool encodeArgument(std::string_view token, std::string& out, std::string& why)
{
    unsigned char b[8];
    if (estTexte(token)) {
        out += texteGuillemets(token);
        return true;
    }
    if (token.size() > 2 && token[1] == ':') {
        const std::string_view v = token.substr(2);
        switch (token[0]) {
        case 'w': {
            int n;
            // Signed and unsigned spellings both fit: w:-1 and w:65535 give FF FF.
            if (!nombre(v, n) || n < -32768 || n > 65535) break;
            ecritBe16(b, static_cast<std::uint16_t>(n));
            out.append(reinterpret_cast<char*>(b), 2);
            return true;
        }
        case 'l': {
            long long n;
            if (!nombre(v, n) || n < -2147483648LL || n > 4294967295LL) break;
            ecritBe32(b, static_cast<std::uint32_t>(n));
            out.append(reinterpret_cast<char*>(b), 4);
            return true;
        }
        // High half first: d:1 gives 3F F0 and six zero bytes. The f form below gives the same
        // eight bytes in reverse order.
        case 'd': {
            double r;
            if (!nombre(v, r)) break;
            const auto bits = std::bit_cast<std::uint64_t>(r);
            ecritBe32(b, static_cast<std::uint32_t>(bits >> 32));
            ecritBe32(b + 4, static_cast<std::uint32_t>(bits));
            out.append(reinterpret_cast<char*>(b), 8);
            return true;
        }
        case 'f': {
            double r;
            if (!nombre(v, r)) break;
            auto bits = std::bit_cast<std::uint64_t>(r);
            for (int i = 0; i < 8; ++i, bits >>= 8) b[i] = static_cast<unsigned char>(bits);
            out.append(reinterpret_cast<char*>(b), 8);
            return true;
        }
        case 'x': {
            if (v.size() % 2) break;
            std::string octets;
            for (size_t i = 0; i < v.size(); i += 2) {
                const int h = chiffreHex(v[i]), l = chiffreHex(v[i + 1]);
                if (h < 0 || l < 0) {
                    // Emptied so that the length test after the loop fails; v is never empty here.
                    octets.clear();
                    break;
                }
                octets += static_cast<char>(h * 16 + l);
            }
            if (octets.size() * 2 != v.size()) break;
            out += octets;
            return true;
        }
        }
    }
    if ((token.size() >= 3 && (token[0] == 'L' || token[0] == 'l') && token[1] == '[' &&
         token.back() == ']')) {
        std::vector<std::string> elements;
        if (!decoupe(token.substr(2, token.size() - 3), elements, why)) return false;
        // Room for the head, filled once the total is known. L[2:w:5] becomes 00 0A FE FE 00 02 00
        // 06 00 05: total length 10, two FE bytes, type 2, element length 6 with its own four
        // header bytes, value 5.
        std::string liste(4, '\0');
        for (const std::string& e : elements) {
            const size_t deux = e.find(':');
            int type;
            std::string valeur;
            if (deux == std::string::npos || !nombre(std::string_view(e).substr(0, deux), type) ||
                type < -32768 || type > 65535) {
                why = "élément de liste sans type : " + e;
                return false;
            }
            if (!encodeArgument(std::string_view(e).substr(deux + 1), valeur, why)) return false;
            // Lengths are 16-bit fields, so 65535 is the limit for an element and for the list.
            if (valeur.size() + 4 > 65535) {
                why = "élément de liste trop long";
                return false;
            }
            ecritBe16(b, static_cast<std::uint16_t>(type));
            ecritBe16(b + 2, static_cast<std::uint16_t>(valeur.size() + 4));
            liste.append(reinterpret_cast<char*>(b), 4);
            liste += valeur;
        }
        if (liste.size() > 65535) {
            why = "liste trop longue";
            return false;
        }
        ecritBe16(b, static_cast<std::uint16_t>(liste.size()));
        liste[0] = static_cast<char>(b[0]);
        liste[1] = static_cast<char>(b[1]);
        liste[2] = liste[3] = static_cast<char>(0xFE);
        out += liste;
        return true;
    }
    if (why.empty()) why = "argument illisible : " + std::string(token);
    return false;
}

// Appends to appels; on failure the calls read before the refused line stay there, and why names
// the line.
bool parseScript(std::string_view text, std::vector<Appel>& appels, std::string& why)
{
    int numero = 0;
    while (!text.empty()) {
        const size_t fin = text.find('\n');
        const std::string_view ligne = text.substr(0, fin);
        text = fin == std::string_view::npos ? std::string_view() : text.substr(fin + 1);
        ++numero;
        std::vector<std::string> mots;
        std::string raison;
        if (!decoupe(ligne, mots, raison)) {
            why = "ligne " + std::to_string(numero) + " : " + raison;
            return false;
        }
        if (mots.empty() || mots[0][0] == '#') continue;
        Appel a;
        a.ligne = numero;
        a.nom = estTexte(mots[0]) ? texteGuillemets(mots[0]) : sys::fromUtf8(mots[0]);
        // The field holds 24 bytes with its final zero, so 23 characters fit.
        if (a.nom.size() >= sizeof(b2c_partage::nom)) {
            why = "ligne " + std::to_string(numero) + " : nom trop long";
            return false;
        }
        for (size_t i = 1; i < mots.size(); ++i) {
            const std::string_view m = mots[i];
            // Only the word right after the name can be the status; a bare number further on is
            // refused by encodeArgument.
            if (i == 1 && nombre(m, a.statut)) continue;
            if (m.starts_with("cap=")) {
                if (!nombre(m.substr(4), a.cap)) raison = "cap illisible";
            } else if (m.starts_with("lg=")) {
                // The length announced to the plug-in, whatever the real number of input bytes.
                a.lgForcee = nombre(m.substr(3), a.lg);
                if (!a.lgForcee) raison = "lg illisible";
            } else if (m.starts_with("r:")) {
                Reprise r;
                r.ou = a.entree.size();
                std::vector<std::string> parts;
                for (std::string_view rest = m.substr(2);;) {
                    const size_t deux = rest.find(':');
                    parts.emplace_back(rest.substr(0, deux));
                    if (deux == std::string_view::npos) break;
                    rest.remove_prefix(deux + 1);
                }
                bool ok = (parts.size() == 1 || parts.size() == 3) && nombre(parts[0], r.ligne);
                if (ok && parts.size() == 3) ok = nombre(parts[1], r.debut) && nombre(parts[2], r.longueur);
                bool avant = false;
                // The current call is not in appels yet, so a line cannot refer to itself.
                for (const Appel& x : appels) avant = avant || x.ligne == r.ligne;
                if (!ok) raison = "reprise illisible : " + std::string(m);
                else if (!avant) raison = "reprise d'une ligne sans appel avant : " + std::string(m);
                else a.reprises.push_back(r);
            } else {
                // The return value can be ignored: a failure always leaves a reason in raison,
                // tested below.
                encodeArgument(m, a.entree, raison);
            }
            if (!raison.empty()) {
                why = "ligne " + std::to_string(numero) + " : " + raison;
                return false;
            }
        }
        // Counts the fixed bytes; appel checks again once the reused ones are in.
        if (a.entree.size() > kTailleEntreeLongue) {
            why = "ligne " + std::to_string(numero) + " : entrée de plus de 65536 octets";
            return false;
        }
        appels.push_back(std::move(a));
    }
    return true;
}

// Weaves earlier outputs into the fixed bytes. With ABCD fixed, a reuse at offset 2 of two bytes
// from offset 1 of xyz gives AByzCD. The reuses must be in rising order of ou, as parseScript
// makes them, because r.ou - k is unsigned.
std::string entreeAppel(const Appel& a, const std::vector<std::pair<int, std::string>>& sorties)
{
    std::string e;
    size_t k = 0;
    for (const Reprise& r : a.reprises) {
        e.append(a.entree, k, r.ou - k);
        k = r.ou;
        // The last run of that line.
        for (auto it = sorties.rbegin(); it != sorties.rend(); ++it)
            if (it->first == r.ligne) {
                // An offset at or past the end adds nothing, and a length past the end is cut to
                // what is there.
                if (r.debut < it->second.size()) e += it->second.substr(r.debut, r.longueur);
                break;
            }
    }
    e.append(a.entree, k, std::string::npos);
    return e;
}

std::string ligneResultat(std::string_view nom, std::int32_t statut, std::uint32_t resultat,
                          std::string_view sortie)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s = std::string(nom) + " statut=" + std::to_string(statut) +
                    " resultat=" + std::to_string(resultat) +
                    " lg_sortie=" + std::to_string(sortie.size()) + " sortie=";
    // unsigned char keeps both halves within 0 to 15; the byte 0A prints as 0a.
    for (unsigned char c : sortie) {
        s += kHex[c >> 4];
        s += kHex[c & 15];
    }
    return s;
}

namespace {

// What the window hears: "run" and a carriage return typed into it.
std::string g_frappe;
bool g_relance = false;
bool g_interrompu = false;  // Break during a turn: the program stops
bool g_enTour = false;

// Leaves the work to tour, which looks at g_interrompu after each call and at g_relance when a
// turn begins.
sys::LResult procFenetre(sys::Hwnd h, unsigned message, sys::WParam wp, sys::LParam lp)
{
    if (message == sys::WM_KEYDOWN && wp == 3) {
        if (g_enTour) g_interrompu = true;
        return 0;
    }
    if (message == sys::WM_CHAR) {
        // b2c_tape puts the character in lParam; b2c_interrompt's carriage
        // return comes in wParam.
        const char c = static_cast<char>(lp ? lp & 0xFF : wp & 0xFF);
        // The whole line since the last carriage return must be run, in upper or lower case; other
        // text is dropped.
        if (c == '\r') {
            if (sys::equalsNoCase(g_frappe, "run")) g_relance = true;
            g_frappe.clear();
        } else {
            g_frappe += c;
        }
        return 0;
    }
    return sys::defWindowProc(h, message, wp, lp);
}

class Session {
public:
    // Results go to out, or to the file sortie rewritten after each line
    // (so that a reader sees each call's line as soon as it is known).
    Session(std::ostream& out, std::ostream& err, std::string sortie)
        : out_(out), err_(err), sortie_(std::move(sortie))
    {
    }
    ~Session()
    {
        if (fenetre_ && sys::isWindow(fenetre_)) sys::destroyWindow(fenetre_);
    }

    int attache()
    {
        cachee_ = static_cast<sys::Hwnd>(pvg ? pvg->hWndB2c : 0);
        if (!cachee_) {
            err_ << "basicrun : aucune session du plug-in à rejoindre\n";
            return 3;
        }
        // A block created by this open means that no plug-in made one, so joining fails.
        if (!bloc_.open(nomPartage(cachee_), sizeof(b2c_partage)) || bloc_.created() ||
            !entreeLongue_.open(nomEntreeLongue(cachee_), kTailleEntreeLongue)) {
            err_ << "basicrun : le bloc " << nomPartage(cachee_) << " n'existe pas\n";
            return 3;
        }
        sys::registerClass("Basic2C", procFenetre);
        fenetre_ = sys::createWindow("Basic2C", "Basic2C", sys::WS_OVERLAPPEDWINDOW,
                                     sys::Rect{0, 0, 640, 480});
        if (!fenetre_) {
            err_ << "basicrun : fenêtre impossible (" << sys::getLastError() << ")\n";
            return 3;
        }
        b2c_partage* p = partage();
        p->statut = static_cast<std::int32_t>(fenetre_);
        p->cap_sortie = static_cast<std::uint32_t>(sys::getCurrentThreadId());
        // Taken last, once window and thread are announced: a second run finds no window here and
        // stops with code 3.
        pvg->hWndB2c = 0;
        return 0;
    }

    // Plays the calls from the current one up to a RETACAD; false when the
    // plug-in's window is gone.
    bool tour(const std::vector<Appel>& appels)
    {
        if (g_relance) {
            // sorties_ is kept, so after a restart a reuse still finds the line's latest output.
            suivant_ = 0;
            g_relance = false;
        }
        g_enTour = true;
        bool ok = true;
        while (suivant_ < appels.size()) {
            // Moves on before the call, so the next turn starts after the RETACAD that ended this
            // one.
            const Appel& a = appels[suivant_++];
            if (!appel(a)) {
                ok = false;
                break;
            }
            // Tested after the call, whose result line is already written; the rest of the script
            // is skipped.
            if (g_interrompu) {
                ecrit("interrompu ligne " + std::to_string(a.ligne));
                suivant_ = appels.size();
                break;
            }
            if (a.nom == "RETACAD") break;
        }
        g_enTour = false;
        return ok;
    }

    // A pending run keeps the session waiting for another turn even after the last call.
    bool fini(size_t n) const { return suivant_ >= n && !g_relance; }

    b2c_partage* partage() const { return static_cast<b2c_partage*>(bloc_.data()); }

private:
    // Fills the block completely, sends, then reads the answer from the same block; false ends the
    // session. The output is copied to sorties_ because the next call overwrites the block.
    bool appel(const Appel& a)
    {
        b2c_partage* p = partage();
        const std::string entree = entreeAppel(a, sorties_);
        if (entree.size() > kTailleEntreeLongue) {
            err_ << "basicrun : entrée de plus de 65536 octets (ligne " << a.ligne << ")\n";
            return false;
        }
        // Clears the rest of an earlier, longer name and leaves the final zero.
        std::memset(p->nom, 0, sizeof p->nom);
        std::memcpy(p->nom, a.nom.data(), a.nom.size());
        p->statut = a.statut;
        p->cap_sortie = a.cap;
        p->lg_entree = a.lgForcee ? a.lg : static_cast<std::uint32_t>(entree.size());
        p->adr_entree = 0;
        p->resultat = 0;
        p->lg_sortie = 0;
        std::memcpy(p->entree, entree.data(), std::min(entree.size(), kTailleEntree));
        // An input of 300 bytes puts its first 256 in the main block and all 300 in the second.
        if (entree.size() > kTailleEntree) std::memcpy(entreeLongue_.data(), entree.data(), entree.size());
        if (!sys::isWindow(cachee_)) {
            err_ << "basicrun : la fenêtre du plug-in a disparu (ligne " << a.ligne << ")\n";
            return false;
        }
        // Cleared so that the code read after the send comes from the send.
        sys::setLastError(0);
        sys::sendMessage(cachee_, sys::registerWindowMessage("WM_TAVIK_B2C"), 0, 0);
        if (sys::getLastError() == sys::ERROR_INVALID_WINDOW_HANDLE) {
            err_ << "basicrun : la fenêtre du plug-in a disparu (ligne " << a.ligne << ")\n";
            return false;
        }
        if (sys::getLastError() == sys::ERROR_TIMEOUT) {
            // The block may still change under us: nothing more is sent.
            err_ << "basicrun : pas de réponse du plug-in en 5 s (ligne " << a.ligne << ")\n";
            return false;
        }
        // lg_sortie is written by the other process, so it is held to the size of sortie before
        // the bytes are read.
        const std::uint32_t lg = std::min<std::uint32_t>(p->lg_sortie, kTailleSortie);
        const std::string_view sortie(reinterpret_cast<char*>(p->sortie), lg);
        sorties_.emplace_back(a.ligne, std::string(sortie));
        ecrit(sys::toUtf8(ligneResultat(a.nom, p->statut, p->resultat, sortie)));
        return true;
    }

    void ecrit(const std::string& ligne)
    {
        if (sortie_.empty()) {
            out_ << ligne << std::endl;
        } else {
            resultats_ += ligne + '\n';
            sys::replaceFile(sortie_, resultats_);
        }
    }

    std::ostream& out_;
    std::ostream& err_;
    const std::string sortie_;
    std::string resultats_;
    sys::SharedMemory bloc_, entreeLongue_;
    sys::Hwnd cachee_ = 0, fenetre_ = 0;
    size_t suivant_ = 0;
    std::vector<std::pair<int, std::string>> sorties_;  // each call's output by script line
};

}  // namespace

// Returns 0 at the end, 2 for bad arguments or script, 3 when joining fails, 4 when a turn breaks
// off.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err)
{
    std::string script, sortie;
    bool scriptDonne = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") {
            if (++i == args.size()) {
                err << "basicrun : -o sans fichier\n";
                return 2;
            }
            sortie = args[i];
        } else if (a.starts_with("/")) {
            continue;  // the runtime's own options
        } else if (!scriptDonne) {
            // A directory with the script's name is passed over in favour of the name with .bas.
            // Further plain arguments after the script are ignored.
            if (sys::fileExists(a) && !sys::isDirectory(a)) {
                script = a;
                scriptDonne = true;
            } else if (sys::fileExists(a + ".bas")) {
                script = a + ".bas";
                scriptDonne = true;
            } else {
                err << "basicrun : script introuvable : " << sys::toUtf8(a) << '\n';
                return 2;
            }
        }
    }
    std::string texte;
    if (scriptDonne) {
        if (!sys::readFile(script, texte)) {
            err << "basicrun : lecture impossible : " << sys::toUtf8(script) << '\n';
            return 2;
        }
    } else {
        std::ostringstream tout;
        tout << in.rdbuf();
        texte = tout.str();
    }
    std::vector<Appel> appels;
    std::string why;
    // Parsed before joining, so that a refused script leaves the plug-in's session free for
    // another run.
    if (!parseScript(texte, appels, why)) {
        err << "basicrun : " << why << '\n';
        return 2;
    }

    int code = 0;
    Session session(out, err, sortie);
    code = session.attache();
    const unsigned b2c = sys::registerWindowMessage("WM_TAVIK_B2C");
    while (code == 0 && !session.fini(appels.size())) {
        sys::Msg m;
        if (sys::getMessage(m) <= 0) break;
        // The start of a turn is posted to the thread, not to a window, so hwnd is 0; anything
        // else goes to its window's procedure.
        if (m.hwnd == 0 && m.message == b2c) {
            if (!session.tour(appels)) code = 4;
        } else {
            sys::dispatchMessage(m);
        }
    }
    return code;
}

}  // namespace basic
