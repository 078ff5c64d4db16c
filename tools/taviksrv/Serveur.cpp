/*
 * Runs a TCP server that answers each request through TraiteRequete, and carries out the commands
 * against the counters and databases. lance reads the settings and starts the listening thread,
 * which checks each peer and gives an accepted connection a detached thread of its own; that
 * thread gathers bytes into a request, has it handled and sends the reply until the peer, a time
 * limit or a stop ends it. The lists of open sockets, the counts and the listening socket are
 * shared under verrou_. arrete raises a flag, shuts the sockets down to wake the waits, then waits
 * for the threads to finish.
 */
#include "tools/taviksrv/Serveur.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include <unistd.h>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/adresses/Facture.h"
#include "tools/taviksrv/Numeroteur.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"

namespace taviksrv {

namespace {

// Counts the connection threads of all servers in the process, while threads_ counts those of one
// server.
std::atomic<int> g_threads{0};

// GetFactureDevis gives its number in one text of the library: a number
// it would ask of another server is asked one at a time.
std::mutex g_factures;

// The process's counters, shared by its servers as the files are.
Numeroteur& numeroteur()
{
    static Numeroteur n([](const std::string& compteur, long combien) { return ::facture::avance(compteur, combien); });
    return n;
}
// The address book's connection and the connection strings are built in
// texts of the libraries shared by every thread; and one update of the
// book at a time never meets another's lock on its file.
std::mutex g_bibliotheque;

// A value made only of blanks comes back empty, so the callers treat it like a setting that is not
// there.
std::string reglage(const char* cle)
{
    char buf[1001] = {};
    if (gets_ini("VB", "TAVIKSERVEUR", "LR", cle, buf, sizeof buf) <= 0) return {};
    std::string s = buf;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Dotted a.b.c.d, each part 0-255.
bool litAdresse(std::string_view t, std::uint32_t& a)
{
    a = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
        unsigned v = 0;
        std::size_t chiffres = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && chiffres < 4) v = v * 10 + unsigned(t[i++] - '0'), ++chiffres;
        // The loop above takes at most four digits: v cannot overflow, and a part such as "0001"
        // is refused for its length although its value is small.
        if (v > 255 || chiffres > 3) return false;
        a = a << 8 | v;
        if (++parts < 4) {
            if (i >= t.size() || t[i] != '.') return false;
            ++i;
        }
    }
    return i == t.size();
}

std::string hex(net::Socket s)
{
    char t[32];
    std::snprintf(t, sizeof t, "%x", static_cast<unsigned>(s));
    return t;
}

// Holds the book's lock for its life.
class FicheSuite : public Fiche {
public:
    // The caller hands over a lock it already holds, so the record, its connection and the lock
    // end together.
    FicheSuite(std::unique_lock<std::mutex> verrou, _ConnectionPtr c, std::unique_ptr<MyRecordsetPtr> rs)
        : verrou_(std::move(verrou)), c_(std::move(c)), rs_(std::move(rs))
    {
    }
    ~FicheSuite() override
    {
        // A record never saved, or whose save failed, still has its pending change dropped before
        // the recordset is closed.
        if (!ecrite_) rs_->CancelUpdate();
        rs_->Close();
        if (c_) {
            // A db::Error leaving a destructor would end the process, so a failed close is
            // swallowed.
            try {
                c_->close();
            } catch (const db::Error&) {
            }
        }
    }
    bool pose(const std::string& champ, const std::string& valeur) override
    {
        return rs_->SetValue(champ.c_str(), valeur.c_str());
    }
    bool enregistre() override
    {
        // The result is kept because the destructor decides by it whether to cancel.
        ecrite_ = rs_->Update(0) == 0;
        return ecrite_;
    }

private:
    // Declared first, thus destroyed last: the book stays locked until the recordset and the
    // connection are gone.
    std::unique_lock<std::mutex> verrou_;
    _ConnectionPtr c_;
    std::unique_ptr<MyRecordsetPtr> rs_;
    bool ecrite_ = false;
};

}  // namespace

// ------------------------------------------------------------ settings

std::vector<Reseau> lisClients(const std::string& texte, std::vector<std::string>& illisibles)
{
    // Entries may be separated by semicolons, commas or blanks, in runs too, since the empty
    // pieces between them are skipped. An unreadable entry is set aside for the caller to report
    // and does not stop the others.
    std::vector<Reseau> r;
    std::size_t i = 0;
    while (i < texte.size()) {
        const std::size_t j = texte.find_first_of(";, \t", i);
        const std::string e = texte.substr(i, j == std::string::npos ? std::string::npos : j - i);
        i = j == std::string::npos ? texte.size() : j + 1;
        if (e.empty()) continue;
        const std::size_t barre = e.find('/');
        Reseau n;
        int bits = 32;
        bool ok = litAdresse(std::string_view(e).substr(0, barre), n.adresse);
        if (ok && barre != std::string::npos) {
            const std::string b = e.substr(barre + 1);
            // At most two digits are let through, so atoi cannot overflow; 33 to 99 are then
            // refused by the bound of 32.
            ok = !b.empty() && b.size() <= 2 && b.find_first_not_of("0123456789") == std::string::npos;
            if (ok) bits = std::atoi(b.c_str());
            ok = ok && bits <= 32;
        }
        if (!ok) {
            illisibles.push_back(e);
            continue;
        }
        // Shifting 32 bits by 32 is undefined, hence the separate case for /0. For /24 the shift
        // is 8 and the mask 0xFFFFFF00.
        n.masque = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        n.adresse &= n.masque;
        r.push_back(n);
    }
    return r;
}

Reglages Reglages::lus()
{
    Reglages r;
    const std::string adresse = reglage("ADRESSE");
    if (!adresse.empty()) r.adresse = adresse;
    const std::string clients = reglage("CLIENTS");
    // A CLIENTS setting replaces the default list as a whole; if none of its entries can be read
    // the list is empty and admis refuses everyone.
    if (!clients.empty()) r.clients = lisClients(clients, r.illisibles);
    const std::string max = reglage("MaxParAdresse");
    if (!max.empty()) {
        // Nine digits always fit an int. A value such as "abc" or "0" leaves the default in place
        // and is kept for lance to report, while one that is too large is brought down to
        // kMaxConnexions.
        const bool chiffres = max.size() <= 9 && max.find_first_not_of("0123456789") == std::string::npos;
        const int v = chiffres ? std::atoi(max.c_str()) : 0;
        if (v > 0) r.maxParAdresse = std::min(v, kMaxConnexions);
        else r.maxIllisible = max;
    }
    const std::string sql = reglage("SQLCMD");
    // The switch is a number: "1" turns it on, while "0" or a word such as "oui" reads as 0 and
    // leaves it off.
    r.regles.sqlcmd = !sql.empty() && std::atoi(sql.c_str()) != 0;
    const std::string bases = reglage("SQLCMD_BASES");
    // Only ';' separates the bases, so a path may hold blanks inside; those around it are trimmed.
    for (std::size_t i = 0; i < bases.size();) {
        std::size_t j = bases.find(';', i);
        if (j == std::string::npos) j = bases.size();
        std::string b = bases.substr(i, j - i);
        while (!b.empty() && (b.back() == ' ' || b.back() == '\t')) b.pop_back();
        while (!b.empty() && (b.front() == ' ' || b.front() == '\t')) b.erase(0, 1);
        if (!b.empty()) r.regles.bases.push_back(b);
        i = j + 1;
    }
    return r;
}

bool Reglages::admis(std::uint32_t pair) const
{
    for (const Reseau& n : clients)
        if ((pair & n.masque) == n.adresse) return true;
    return false;
}

// ------------------------------------------------------------ commands

bool CommandesSuite::traces()
{
    return pvg && pvg->DebugFlags != 0;
}

void CommandesSuite::trace(const std::string& texte)
{
    // The text can hold bytes received from a client; given as the format itself, a '%' in it
    // would be read as a conversion.
    mprintf("%s", texte.c_str());
}

std::string CommandesSuite::facture(unsigned flags, const std::string& dossier, const std::string& serie,
                                    const std::string& note)
{
    ::facture::Demande d(flags, dossier.c_str(), serie.c_str(), note.c_str());
    if (d.distante()) {
        std::lock_guard<std::mutex> g(g_factures);
        const char* n = GetFactureDevis(flags, dossier.c_str(), serie.c_str(), note.c_str());
        // The std::string is made before the guard is released, so the next caller cannot
        // overwrite the library's text first.
        return n ? n : "";
    }
    if (!d.locale()) return "";
    // This blocks until the rewrite that serves this caller is done; 0 means no number was given,
    // and becomes an empty text.
    const long n = numeroteur().numero(d.compteur());
    return n ? d.donne(n) : "";
}

std::unique_ptr<Fiche> CommandesSuite::fiche(const char* table, const char* cle, const std::string& valeur)
{
    // Taken before the connection is asked for and moved into the FicheSuite at the end, so it is
    // held until the caller drops the record. A thread holding a record must not call fiche or
    // sql, which take the same non-recursive lock.
    std::unique_lock<std::mutex> g(g_bibliotheque);
    _ConnectionPtr c;
    // The server's own office: the default one.
    if (ADR::GetConnection(c, nullptr) != 1 || !c) return nullptr;
    auto rs = std::make_unique<MyRecordsetPtr>();
    // The table and key names go into the statement as they are, so they must be fixed names of
    // the program, as in majAdresse; the value from the request is bound to the '?'.
    const std::string sql = std::string("SELECT * FROM ") + table + " WHERE " + cle + " = ?";
    if (rs->Open(sql.c_str(), c, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, {db::Value(valeur)}) != 0)
        return nullptr;
    // No row has this key: the recordset is put on a new one, which is added only if enregistre
    // succeeds.
    if (rs->Eof() && rs->AddNew() != 0) return nullptr;
    return std::make_unique<FicheSuite>(std::move(g), c, std::move(rs));
}

std::string CommandesSuite::disque()
{
    char buf[1001] = {};
    if (gets_ini("VB", "GESTION", "LR", "DISQUE", buf, 1000) <= 0) return {};
    return buf;
}

int CommandesSuite::sql(const std::string& base, const std::vector<std::string>& instructions, long& code,
                        std::string& description)
{
    db::Connection c;
    try {
        std::string chaine;
        {
            // The lock covers only the building of the connection string. A slow open or a long
            // statement therefore does not hold up the address book.
            std::lock_guard<std::mutex> g(g_bibliotheque);
            Database d;
            chaine = d.GetConnectString(base.c_str(), 0);
        }
        c.setCursorLocation(db::adUseClient);
        c.open(chaine);
    } catch (const db::Error& e) {
        code = e.code();
        description = e.description();
        return -1;
    }
    int faites = 0;
    // Each statement has its own try, so of three whose second fails the first and third still run
    // and the result is 2.
    for (const std::string& i : instructions) {
        try {
            c.execute(i, nullptr, db::adCmdText);
            ++faites;
        } catch (const db::Error& e) {
            if (traces()) mprintf("\nSQLCMD %s : $ERROR:%ld;%s", i.c_str(), e.code(), e.description().c_str());
        }
    }
    // The statements have already run, so a failed close does not change the count.
    try {
        c.close();
    } catch (const db::Error&) {
    }
    return faites;
}

// ------------------------------------------------------------ server

Serveur::Serveur(std::string programme) : programme_(std::move(programme)) {}

Serveur::~Serveur()
{
    arrete();
}

void Serveur::lance()
{
    // Read before the thread starts: the connection threads use these settings without a lock, so
    // they must not change while the server runs.
    reglages_ = Reglages::lus();
    for (const std::string& e : reglages_.illisibles)
        ecrit("\n CLIENTS : entrée illisible ignorée '" + e + "'\n");
    if (!reglages_.maxIllisible.empty())
        ecrit("\n MaxParAdresse : valeur illisible ignorée '" + reglages_.maxIllisible + "'\n");
    // Commands set by the owner before this call are kept; suite_ is only the default.
    if (!commandes) commandes = &suite_;
    arret_ = false;
    // Set here rather than in the thread, so that a caller looking just after lance does not take
    // a server still starting for one that has failed.
    ecoute_ = true;
    thread_ = std::thread([this] { ListenThreadProc(); });
}

bool Serveur::arrete(int attenteMs)
{
    // Raised before the lock is taken. The listener tests it under the same lock before it
    // registers a connection, so each connection is either already in ouvertes_ and shut down
    // below, or refused.
    arret_ = true;
    std::unique_lock<std::mutex> g(verrou_);
    // Wakes the listener's wait, and every connection's.
    if (ecouteur_ != net::INVALID_SOCKET) net::shutdown(ecouteur_, net::Shut::Both);
    for (const auto& o : ouvertes_) net::shutdown(o.first, net::Shut::Both);
    // The listener needs verrou_ to finish; joining it with the lock held would never return.
    g.unlock();
    if (thread_.joinable()) thread_.join();
    g.lock();
    // With the listener joined, threads_ can only go down. A false result means some connection
    // threads are still running, and they still use this object.
    return fini_.wait_for(g, std::chrono::milliseconds(attenteMs), [this] { return threads_ == 0; });
}

int Serveur::connexions()
{
    std::lock_guard<std::mutex> g(verrou_);
    return static_cast<int>(ouvertes_.size());
}

namespace {

// Writes the bytes on the standard output, whole, without the stream's
// lock that every connection would wait for.
void versSortie(std::string_view octets)
{
    while (!octets.empty()) {
        const ssize_t n = ::write(1, octets.data(), octets.size());
        // A write interrupted by a signal is tried again; on another failure the rest of the text
        // is dropped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void Serveur::ecrit(std::string_view texte)
{
    // The sortie function receives the text in its original encoding; only the standard output
    // gets UTF-8.
    if (sortie) sortie(texte);
    else versSortie(sys::toUtf8(texte));
}

// With a sortie function each line is handed over at once. Otherwise lines gather in a text
// private to the connection, so no lock is needed, and are written when it reaches kLignes, when
// lit waits through a slice, or when the connection ends.
void Serveur::ecritEnvoi(int envoye, const std::string& reponse, std::string& lignes)
{
    if (sortie) {
        ecrit("\n Envoyé:(" + std::to_string(envoye) + ") " + reponse + "\n");
        return;
    }
    static const std::string debut = sys::toUtf8("\n Envoyé:(");
    lignes += debut;
    lignes += std::to_string(envoye);
    lignes += ") ";
    bool ascii = true;
    // Plain ASCII has the same bytes in UTF-8, so the usual reply is added without a conversion.
    for (char c : reponse) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    lignes += ascii ? reponse : sys::toUtf8(reponse);
    lignes += '\n';
    if (lignes.size() >= kLignes) videLignes(lignes);
}

void Serveur::videLignes(std::string& lignes)
{
    versSortie(lignes);
    lignes.clear();
}

void Serveur::ListenThreadProc()
{
    net::Socket l = net::openStream();
    // Holds the error of the first step that fails; the later steps are then skipped and the
    // common end still closes the socket.
    int erreur = 0;
    if (l == net::INVALID_SOCKET) {
        erreur = net::lastError();
    } else {
        mprintf("\n m_socket OK = %x ", static_cast<unsigned>(l));
        std::lock_guard<std::mutex> g(verrou_);
        // Published under the lock so that arrete can shut it down and end a wait in accept.
        ecouteur_ = l;
    }
    std::uint32_t adresse = 0;
    if (!erreur) {
        const std::string& a = reglages_.adresse;
        // "*" leaves the address at 0, which binds to all the interfaces; a text that is not a
        // dotted address is looked up as a name.
        if (a != "*" && !litAdresse(a, adresse) && !net::resolve(a, adresse)) erreur = net::lastError();
    }
    if (!erreur) {
        if (net::bind(l, adresse, kPort)) mprintf("\n bind( m_socket.. OK = %x ", static_cast<unsigned>(l));
        else erreur = net::lastError();
    }
    if (!erreur) {
        if (net::listen(l, 5)) mprintf("\n listen( m_socket, 5 ).. OK = %x ", static_cast<unsigned>(l));
        else erreur = net::lastError();
    }
    if (erreur) {
        ecoute_ = false;
        // A stop during the start can itself make a step fail, so no message is shown then.
        if (!arret_) {
            const std::string titre = programme_ + " ERROR";
            mMessageBox(sys::MB_ICONERROR, titre.c_str(), "%s ERROR=%d", programme_.c_str(), erreur);
        }
    } else {
        pret_ = true;
        while (!arret_) {
            mprintf("\nWaiting for a client to connect...");
            net::Socket c = net::INVALID_SOCKET;
            std::uint32_t pair = 0;
            // A failed accept is tried again; the wait is bounded so that a
            // stop is seen.
            while (!arret_ && (c = net::accept(l, 1000, &pair)) == net::INVALID_SOCKET) {
                if (net::lastError() != net::WSAETIMEDOUT)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // out of descriptors: no spin
            }
            // The inner loop gives no socket only when a stop was asked. A socket accepted just as
            // the stop came goes on to the test of arret_ below.
            if (c == net::INVALID_SOCKET) break;
            std::unique_lock<std::mutex> g(verrou_);
            // A peer outside the list, one too many, or one too many of its
            // address: closed at once.
            const auto deCetteAdresse = parAdresse_.find(pair);
            if (!reglages_.admis(pair) || static_cast<int>(ouvertes_.size()) >= kMaxConnexions ||
                (deCetteAdresse != parAdresse_.end() && deCetteAdresse->second >= reglages_.maxParAdresse) || arret_) {
                g.unlock();
                net::close(c);
                continue;
            }
            try {
                // Registered before the thread starts and with the lock held: a connection that
                // ends at once must wait for the lock to remove itself, so it finds its entry.
                ouvertes_.emplace(c, pair);
                ++parAdresse_[pair];
                ++threads_;
                ++g_threads;
                std::thread([this, c] { WinsocThreadProc(c); }).detach();
            } catch (const std::exception&) {
                oublie(c);
                --threads_;
                --g_threads;
                g.unlock();
                net::close(c);
            }
        }
        ecoute_ = false;
    }
    {
        std::lock_guard<std::mutex> g(verrou_);
        // Cleared before the close, so that arrete cannot shut down a socket number the system may
        // have given out again.
        ecouteur_ = net::INVALID_SOCKET;
    }
    pret_ = false;
    if (l != net::INVALID_SOCKET) net::close(l);
}

int Serveur::lit(net::Socket s, char* dans, int place, Clock::time_point fin, std::string& lignes)
{
    // The wait goes by slices of the burst's length (one bound on the socket
    // for every read), so that the lines of a connection that waits are
    // written; a clock of the tests is looked at every 20 ms.
    const int tranche = horloge ? 20 : kRafaleMs;
    for (;;) {
        // Rounded up, so a remainder of 0.4 ms still waits 1 ms instead of counting as expired.
        const auto reste = std::chrono::ceil<std::chrono::milliseconds>(fin - maintenant()).count();
        if (reste <= 0) {
            // Sets the same error as a real timeout, because WinsocThreadProc tells a request cut
            // by its bound from other failures by it.
            net::setLastError(net::WSAETIMEDOUT);
            return -1;
        }
        const int n = net::receive(s, dans, place, static_cast<int>(std::min<long long>(reste, tranche)));
        // Data, the peer's close (0) and real failures go back at once; only an expired slice
        // loops.
        if (n >= 0 || net::lastError() != net::WSAETIMEDOUT) return n;
        if (!lignes.empty()) videLignes(lignes);
    }
}

int Serveur::envoie(net::Socket s, const std::string& reponse, Clock::time_point fin)
{
    // By slices too, so that the clock of the tests is looked at.
    const int tranche = horloge ? 20 : 1000;
    const int n = static_cast<int>(reponse.size());
    int envoye = 0;
    while (envoye < n) {
        const auto reste = std::chrono::ceil<std::chrono::milliseconds>(fin - maintenant()).count();
        if (reste <= 0) {
            net::setLastError(net::WSAETIMEDOUT);
            break;
        }
        const int k = net::send(s, reponse.data() + envoye, n - envoye,
                                static_cast<int>(std::min<long long>(reste, tranche)));
        if (k > 0) envoye += k;
        // A slice that ran out is waited on; a failure ends the reply.
        if (envoye < n && net::lastError() != net::WSAETIMEDOUT) break;
    }
    // Gives the bytes sent, even when only part went, and -1 when nothing of a non-empty reply
    // did. The caller compares this with the length, so both cases end the connection.
    return envoye > 0 || n == 0 ? envoye : -1;
}

// The caller holds verrou_. An unknown socket changes nothing, so a second call cannot lower the
// address's count twice; an address whose count reaches 0 is removed, which keeps the map to peers
// with open connections.
void Serveur::oublie(net::Socket s)
{
    const auto o = ouvertes_.find(s);
    if (o == ouvertes_.end()) return;
    const auto a = parAdresse_.find(o->second);
    if (a != parAdresse_.end() && --a->second <= 0) parAdresse_.erase(a);
    ouvertes_.erase(o);
}

void Serveur::WinsocThreadProc(net::Socket s)
{
    Commandes& cmd = *commandes;
    if (cmd.traces()) cmd.trace("\n New WinsocThreadProc Socket " + hex(s) + " \n");
    std::vector<char> tampon;
    int capacite = 0;
    std::string lignes;  // for the standard output
    for (;;) {
        int octets = 0, dernier = 0;
        bool fin = false;
        // The idle wait, then the request's own bound from its first bytes,
        // within which each further read of the burst is waited for.
        Clock::time_point limite = maintenant() + std::chrono::milliseconds(kAttenteMs);
        Clock::time_point attente = limite;
        for (;;) {
            // The buffer grows by kPas when less than that is free, and keeps its size for the
            // next requests. The extra 2 bytes leave room for the zero written after the data,
            // which TraiteRequete needs, even when the buffer is full.
            if (octets + kPas > capacite) {
                try {
                    tampon.resize(static_cast<std::size_t>(capacite + kPas + 2));
                } catch (const std::bad_alloc&) {
                    fin = true;
                    break;
                }
                capacite += kPas;
            }
            dernier = lit(s, tampon.data() + octets, capacite - octets, attente, lignes);
            if (dernier <= 0) {
                // A burst cut short by the request's bound: not whole in time.
                if (octets > 0 && attente == limite && dernier < 0 && net::lastError() == net::WSAETIMEDOUT)
                    fin = true;
                break;
            }
            const Clock::time_point t = maintenant();
            // The idle wait ends with the first bytes; from here the whole request has kAttenteMs,
            // however its later pieces are spaced.
            if (octets == 0) limite = t + std::chrono::milliseconds(kAttenteMs);
            // When this is the burst's wait and not the limit, running out means that the sender
            // has paused, and what was received is handled as a complete request.
            attente = std::min(limite, t + std::chrono::milliseconds(kRafaleMs));
            octets += dernier;
            tampon[static_cast<std::size_t>(octets)] = 0;
            // Beyond the bound: the connection ends, unanswered.
            if (octets > kMaxRequete) {
                fin = true;
                break;
            }
            // A read that leaves room ends the request at once. A full buffer may mean more is
            // coming, so one more read is tried, and a request that exactly fills it is handled
            // after the burst's wait.
            if (octets < capacite) break;
        }
        if (cmd.traces()) {
            char t[96];
            std::snprintf(t, sizeof t, "\n Socket:%x bytesRecv: %ld:%ld", static_cast<unsigned>(s),
                          static_cast<long>(octets), static_cast<long>(dernier));
            cmd.trace(t);
        }
        // Nothing received means an idle timeout, a peer that closed or a failure. Bytes followed
        // by the peer's close are still handled.
        if (fin || (octets == 0 && dernier <= 0)) break;
        std::string reponse;
        if (TraiteRequete(tampon.data(), octets, reglages_.regles, cmd, reponse)) {
            const int envoi = envoie(s, reponse, maintenant() + std::chrono::milliseconds(kAttenteMs));
            ecritEnvoi(envoi, reponse, lignes);
            // A reply not taken whole in time ends the connection too.
            if (envoi < static_cast<int>(reponse.size())) break;
        }
    }
    if (!lignes.empty()) videLignes(lignes);
    {
        std::lock_guard<std::mutex> g(verrou_);
        // Must come before the close: a freed socket number can be given to a new connection,
        // which would meet this old entry in ouvertes_.
        oublie(s);
    }
    net::shutdown(s, net::Shut::Both);
    net::close(s);
    mprintf("\n End WinsocThreadProc Socket %x OK  \n", static_cast<unsigned>(s));
    // The count goes down last, after the socket is closed. Notifying with the lock held keeps
    // arrete, which must take it again, from returning while the call still uses the condition.
    std::lock_guard<std::mutex> g(verrou_);
    --threads_;
    --g_threads;
    fini_.notify_all();
}

int threadsEnCours()
{
    return g_threads.load();
}

}  // namespace taviksrv
