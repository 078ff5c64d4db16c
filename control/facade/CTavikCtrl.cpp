/*
 * Registers on one dispatch object the properties and methods that pages call, each a short lambda
 * that converts arguments, calls a helper of the suite and wraps the result in a Variant. The
 * constructor builds the whole table; the helpers before it serve the registry, process arguments
 * and worker requests. setSite decides how strict the object is: with a site, the guarded methods
 * check the page's address or the path it names, and without one those checks let the call pass.
 * The numbered values belong to the object, while the request fields and the default project are
 * shared by every instance.
 */
#include "control/facade/CTavikCtrl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "control/modele/Outils.h"
#include "control/objets/Confiance.h"
#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/ipc.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "platform/sys/window.h"
#include "platform/ui/Printers.h"
#include "platform/web/Page.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/adresses/Facture.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/chantier/CDialTables.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/office/CGesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/CWidgalApp.h"
#include "widgal/dbwidgets/CMyFileDialog.h"
#include "widgal/net/CWSocket.h"
#include "widgal/widgets/TxtToHtml.h"

int g_AttenteWyn2000 = 200;
// Number of live controls: raised in the constructor, lowered in the destructor, and atomic so
// that counts from several threads do not get lost.
std::atomic<long> CTavikCtrl::s_Objets{0};

namespace {

using com::Variant;
using Call = com::Object::Call;

constexpr unsigned kRequete = 1000;

Variant texte(std::string_view t) { return Variant::text(t); }

// Opened at first use and kept for the life of the process. After a failed open the next call
// tries again, since the test is on isOpen and not on a first-time flag.
sys::NamedEvent& evenement()
{
    static sys::NamedEvent e;
    if (!e.isOpen()) e.open("hWyn2000", true, false);
    return e;
}

bool trace() { return pvg->DebugFlags != 0; }

// A settings name, never a path.
bool nomReglages(const char* methode, const std::string& nom)
{
    // Separators and the colon rule out directories and drives, and ".." is refused anywhere in
    // the name, so "a..b" fails as well. An empty name passes this test.
    if (nom.find_first_of("\\/:") == std::string::npos && nom.find("..") == std::string::npos) return true;
    mprintf("\n%s : nom de paramètres \"%s\" refusé (un nom, pas un chemin)", methode, nom.c_str());
    return false;
}

// The registry layer's root and path of a platform root number; false for
// the roots it does not keep.
bool racine(int numero, std::string& chemin, sys::RegRoot& r)
{
    // The path is both input and output, and only root 0 changes it: ".dwg" becomes
    // "SOFTWARE\Classes\.dwg" under the local machine. Numbers not listed, 1 and negative ones
    // included, fall to the current user.
    switch (numero) {
    case 0:
        r = sys::RegRoot::LocalMachine;
        chemin = "SOFTWARE\\Classes\\" + chemin;
        return true;
    case 2: r = sys::RegRoot::LocalMachine; return true;
    case 3:
    case 4:
    case 5:
    case 6: return false;
    default: r = sys::RegRoot::CurrentUser; return true;
    }
}

std::string joint(const std::vector<std::string>& noms)
{
    std::string r;
    for (const std::string& n : noms) {
        if (!r.empty()) r += ';';
        r += n;
    }
    return r;
}

// Reads or lists, depending on the name. "@" reads the key's default value and a plain name reads
// that value; an empty name lists the value names, and a name starting with "*" goes straight to
// the subkeys. A root that is not kept, a missing key or a missing value all give "", so the
// caller cannot tell them apart.
std::string inigetreg(int numero, std::string cle, const std::string& nom)
{
    sys::RegRoot r;
    if (!racine(numero, cle, r)) return {};
    sys::RegKey k;
    if (sys::RegKey::open(r, cle, k) != sys::kErrorSuccess) return {};
    std::vector<std::string> noms;
    std::string n;
    if (nom == "@" || (!nom.empty() && nom[0] != '*')) {
        std::uint32_t type = 0;
        std::string data;
        if (k.queryValue(nom == "@" ? "" : nom, type, data) != sys::kErrorSuccess) return {};
        if (data.size() > 5000) data.resize(5000);
        // A DWORD is returned as unsigned decimal text, so four bytes all set give "4294967295".
        // Other types go on as raw bytes and are cut at the first NUL below, which leaves only the
        // first string of a multi-string value.
        if (type == sys::kRegDword && data.size() == 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, data.data(), 4);
            return std::to_string(v);
        }
        const std::size_t zero = data.find('\0');
        return zero == std::string::npos ? data : data.substr(0, zero);
    }
    // The path tested here has already been through racine, so for root 0 it is never empty. When
    // the key has no named value, the listing falls through to the subkeys.
    if (nom.empty() && !cle.empty()) {
        std::uint32_t type = 0;
        std::string data;
        for (std::uint32_t i = 0; k.enumValue(i, n, type, data) == sys::kErrorSuccess; ++i)
            if (!n.empty()) noms.push_back(n);
        if (!noms.empty()) return joint(noms);
    }
    for (std::uint32_t i = 0; k.enumKey(i, n) == sys::kErrorSuccess; ++i) noms.push_back(n);
    return joint(noms);
}

// Returns the registry layer's code, or -1 when the key cannot be created or opened. The refused
// numbers are those that racine maps to the local machine or does not keep; the rest write under
// the current user, as they do when read.
long inisetreg(int numero, const std::string& cle, const std::string& nom, const std::string& valeur)
{
    if (numero == 0 || (numero >= 2 && numero <= 6)) {
        mprintf("\ninisetreg : racine %d du registre commune à la machine : non modifiée sur cette plate-forme",
                numero);
        return sys::kErrorAccessDenied;
    }
    sys::RegKey k;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, cle, k) != sys::kErrorSuccess) return -1;
    const std::string n = nom == "@" ? std::string() : nom;
    // This text is a command and can therefore never be stored as a value. The key has already
    // gone through create by now, even for a deletion.
    if (valeur == "$del$") return k.deleteValue(n);
    // Texts of zero or one character are stored as exactly one byte: "" gives the string's own
    // terminating NUL, "5" gives the character alone.
    if (valeur.size() < 2) return k.setValue(n, sys::kRegSz, std::string_view(valeur.data(), 1));
    return k.setString(n, valeur);
}

std::vector<std::string> argumentsProcessus()
{
    // The kernel ends each argument with a NUL, so reading up to NUL gives one entry per argument,
    // keeps empty ones, and adds no extra entry after the last. If the file cannot be opened the
    // list is empty.
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> r;
    std::string a;
    while (std::getline(f, a, '\0')) r.push_back(a);
    return r;
}

// Sends a request to the worker threads and reports through resultat; the returned text is always
// empty. The pending flag is cleared before the fields change, so that a poller does not pair an
// old flag with a new text. The event is reset before the posts, as a later reset could erase a
// quick answer. resultat is 1 when the event came in time or when there was nobody to ask, 0 after
// a timeout.
std::string reponseWyn(int numero, const std::string& fichier, const std::string& commande, short& resultat)
{
    pvg->AccesRetour = 0;
    std::snprintf(pvg->AccesFichier, sizeof pvg->AccesFichier, "%s", fichier.c_str());
    std::snprintf(pvg->AccesTexte, sizeof pvg->AccesTexte, "%s", commande.c_str());
    sys::NamedEvent& e = evenement();
    e.reset();
    if (trace())
        mprintf("\nTAVIK_ACCESS Recoi NoFunct=%d cmde = %s fichrem=%s ", numero, commande.c_str(), fichier.c_str());
    int envoyes = 0;
    for (int i = 0; i < 10; ++i) {
        const int id = pvg->ThreadWynId[i];
        if (!id) continue;
        const bool ok = sys::postThreadMessage(id, kRequete, static_cast<sys::WParam>(numero), 0);
        mprintf("\nTAVIK ACCESSres Post =%x %d ", static_cast<unsigned>(id), ok ? 1 : 0);
        if (!ok && sys::getLastError() == sys::ERROR_INVALID_THREAD_ID) {
            mprintf("\naccess ERROR_INVALID_THREAD_ID");
            __atomic_compare_exchange_n(&pvg->ThreadWynId[i], const_cast<int*>(&id), 0, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST);
            continue;
        }
        ++envoyes;
        mprintf("\nTAVIK ACCESS Envoi=%d Terminé", envoyes);
    }
    resultat = 1;
    if (envoyes > 0) {
        // One wait covers all the workers: the first signal ends it, however many were asked.
        if (!e.wait(g_AttenteWyn2000)) {
            mprintf("\nTAVIK ACCESS err res = %d ;Pas de retour d'autocad pour access", sys::WAIT_TIMEOUT);
            resultat = 0;
        }
    }
    return {};
}

int g_Sondages = 0;  // GetAcadAcessCmde's traced polls

}  // namespace

// A null site also drops the address, which puts the control back in the state where
// exigeConfiance and refuse let calls through.
void CTavikCtrl::setSite(com::Dispatch* site, std::string_view adresse)
{
    m_pSite = com::Ptr<com::Dispatch>(site);
    m_strAdresse = site ? std::string(adresse) : std::string();
}

bool CTavikCtrl::safeForPage(std::string_view adresse) { return pageLocale(adresse); }

// Returns normally or throws, so a guarded method must call it before its first side effect. With
// no site the caller is C++ code and passes.
void CTavikCtrl::exigeConfiance(const char* methode) const
{
    if (!m_pSite || pageDeConfiance(m_strAdresse)) return;
    throw com::Error(com::E_ACCESSDENIED,
                     std::string(methode) + " : page hors des dossiers de la suite (" + m_strAdresse + ")");
}

// Unlike exigeConfiance this only answers the question: each caller returns its own failure value,
// 0 or "", and the page sees no exception.
bool CTavikCtrl::refuse(const std::string& chemin) const { return m_pSite && !cheminPermis(chemin); }

CTavikCtrl::~CTavikCtrl() { --s_Objets; }

// The ellipse is a polygon of 72 points, one every 5 degrees, around the centre of the rectangle.
// For a rectangle 0,0 to 100,50 the centre is 50,25 and the half axes are 50 and 25: point 0 falls
// on 100,25 and point 18, at 90 degrees, on 50,50.
void CTavikCtrl::OnDraw(ui::Canvas& canvas, const ui::Rect& r) const
{
    canvas.fillRect(r, ui::rgb(255, 255, 255));
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double ax = (r.right - r.left) / 2.0, ay = (r.bottom - r.top) / 2.0;
    std::vector<ui::Point> points;
    for (int i = 0; i < 72; ++i) {
        const double t = i * 3.14159265358979323846 / 36;
        points.push_back({static_cast<int>(std::lround(cx + ax * std::cos(t))),
                          static_cast<int>(std::lround(cy + ay * std::sin(t)))});
    }
    canvas.polygon(points);
}

// Fills the dispatch table. The number after each name is its dispatch id, which callers may have
// bound to, so ids should be kept and new members given free ones. Lambdas that use the control's
// own state capture this; the others work on shared data only.
CTavikCtrl::CTavikCtrl() : Object(u"tavik", kIidDtavik)
{
    ++s_Objets;
    i_mode("1000000000000");
    // Opens the named event along with the control, so that it normally exists before any request
    // is posted.
    evenement();
    // ---- properties
    for (int i = 0; i < 5; ++i) {
        // Each turn registers three properties: for i = 2 they are str3 with id 3, double3 with id
        // 8 and long3 with id 13. The index is captured by value because the lambdas run long
        // after the loop has ended.
        const std::u16string n = std::u16string(u"str") + static_cast<char16_t>(u'1' + i);
        property(n, 1 + i, [this, i](Call&) { return texte(str[i]); },
                 [this, i](Call&, const Variant& v) {
                     std::string t;
                     com::toText(v, t);
                     str[i] = t;
                     m_bModifie = true;
                 });
        property(std::u16string(u"double") + static_cast<char16_t>(u'1' + i), 6 + i,
                 [this, i](Call&) { return Variant(dbl[i]); },
                 [this, i](Call&, const Variant& v) {
                     double d = 0;
                     // A value that does not convert is refused before the assignment, so the old
                     // number and the modified mark stay as they were. The long setter below does
                     // the same.
                     if (com::failed(com::toDouble(v, d))) throw com::Error(com::DISP_E_TYPEMISMATCH);
                     dbl[i] = d;
                     m_bModifie = true;
                 });
        property(std::u16string(u"long") + static_cast<char16_t>(u'1' + i), 11 + i,
                 [this, i](Call&) { return Variant(static_cast<int>(lng[i])); },
                 [this, i](Call&, const Variant& v) {
                     std::int32_t entier = 0;
                     if (com::failed(com::toInt32(v, entier))) throw com::Error(com::DISP_E_TYPEMISMATCH);
                     lng[i] = entier;
                     m_bModifie = true;
                 });
    }
    property(u"strexe", 16, [](Call&) { return texte(std::string(pvg->AccesTexte, strnlen(pvg->AccesTexte, 1000))); },
             [](Call&, const Variant& v) {
                 std::string t;
                 if (!v.isNull() && !v.isEmpty()) com::toText(v, t);
                 if (t.size() > 999) t.resize(999);
                 // Clearing the whole field first removes the tail of a longer earlier text and
                 // leaves a NUL after the new one, which is at most 999 bytes. A null or empty
                 // value simply clears the field.
                 std::memset(pvg->AccesTexte, 0, sizeof pvg->AccesTexte);
                 std::memcpy(pvg->AccesTexte, t.data(), t.size());
             });
    property(u"longexe", 17, [](Call&) { return Variant(static_cast<int>(pvg->hWndDoc)); },
             [](Call&, const Variant& v) {
                 std::int32_t n = 0;
                 com::toInt32(v, n);
                 // The field is unsigned while pages see a signed number; the casts both ways
                 // bring -1 back as -1.
                 pvg->hWndDoc = static_cast<std::uint32_t>(n);
             });
    property(u"chtname", 18, [](Call&) { return texte(chtdef.m_NomCht); },
             [](Call&, const Variant& v) { com::toText(v, chtdef.m_NomCht); });
    property(u"chtservice", 19, [](Call&) { return texte(chtdef.m_Service); },
             [](Call&, const Variant& v) { com::toText(v, chtdef.m_Service); });
    // Registered with a getter alone, unlike the name and service before it, whose setters assign
    // the project's fields directly without calling Set.
    property(u"chttitre", 20, [](Call&) { return texte(chtdef.m_Titre); });

    // ---- methods
    method(u"strlen", 21, 1, 1, [](Call& c) { return Variant(static_cast<int>(c.text(0).size())); });
    method(u"mprint", 22, 1, 1, [](Call& c) {
        mprint(c.text(0).c_str());
        return Variant();
    });
    // The hidden page of a fixed palette page that clearing once loaded is
    // not made: clearing only clears.
    method(u"mcls", 23, 0, 0, [](Call&) { return Variant(mcls()); });
    method(u"mat", 24, 2, 2, [](Call&) { return Variant(); });
    // Shows the print dialog and returns the chosen printer's name, or "" when the dialog is
    // cancelled or the printer is not found; in both cases the arguments keep their values. On
    // success argument 0 receives the selection flag and argument 1 the number of copies.
    method(u"Printdial", 25, 3, 3, [](Call& c) {
        std::int32_t selection = 0, copies = 0;
        com::toInt32(c.arg(0), selection);
        com::toInt32(c.arg(1), copies);
        ui::PrintDialogData d;
        d.allowSelection = selection != 0;
        if (copies > 0) d.copies = copies;
        if (!ui::printDialog(d, sys::getActiveWindow())) return texte("");
        ui::Printer p;
        if (!ui::findPrinter(d.printer, p)) return texte("");
        c.setOut(0, Variant(d.selection ? 1 : 0));
        c.setOut(1, Variant(std::max(p.copies, d.copies)));
        // This must follow the setOut above: the caller receives the real count, while the stored
        // settings carry a single copy.
        p.copies = 1;
        p.collate = d.collate;
        ui::storePrinterSettings(p);
        ui::setApplicationPrinter(p);
        // A non-zero third argument also records the printer under the current user's key, as
        // "name,driver,port".
        if (c.int32(2)) {
            sys::RegKey k;
            if (sys::RegKey::create(sys::RegRoot::CurrentUser, ui::kDeviceKey, k) == sys::kErrorSuccess)
                k.setString("device", p.name + "," + p.driver + "," + p.port);
        }
        return texte(p.name);
    });
    method(u"strreplacechaine", 26, 3, 3, [](Call& c) {
        std::string t = c.text(0);
        const std::string ancien = c.text(1), nouveau = c.text(2);
        // An empty search text would match at every position and the loop below would never end.
        if (ancien.empty()) return texte(t);
        // The search resumes after the inserted text, so a replacement that contains the search
        // text is not replaced again: "a" to "aa" turns "aba" into "aabaa".
        for (std::size_t k = 0; (k = t.find(ancien, k)) != std::string::npos; k += nouveau.size())
            t.replace(k, ancien.size(), nouveau);
        return texte(t);
    });
    // The two characters are given as codes and compared byte by byte: 44 and 46 turn "1,5" into
    // "1.5".
    method(u"strreplacechar", 27, 3, 3, [](Call& c) {
        std::string t = c.text(0);
        const char a = static_cast<char>(c.int32(1)), b = static_cast<char>(c.int32(2));
        for (char& ch : t)
            if (ch == a) ch = b;
        return texte(t);
    });
    // Splits a path into four parts, returned through arguments 1 to 4. They are written back
    // whatever the code returned, so the caller should look at the result first.
    method(u"dosfichier", 28, 6, 6, [](Call& c) {
        char u[300] = {}, r[300] = {}, n[300] = {}, e[300] = {};
        const int k = DOS::Controle_chemin(c.text(0).c_str(), u, r, n, e, c.int32(5) == 1);
        c.setOut(1, texte(u));
        c.setOut(2, texte(r));
        c.setOut(3, texte(n));
        c.setOut(4, texte(e));
        return Variant(k);
    });
    method(u"dosfindfichier", 29, 2, 2, [](Call& c) {
        char trouve[600] = {};
        return texte(DOS::Localise_fichier(trouve, c.text(0).c_str(), c.text(1).c_str(), 0) ? trouve : "");
    });
    method(u"dosaide", 30, 3, 3, [](Call& c) {
        const std::string f = c.text(0);
        return Variant(DOS::Aide(f.empty() ? nullptr : f.c_str(), c.text(1).c_str(), c.int32(2)));
    });
    // The same call fills both directories; this method returns the second and inidirloc the
    // first.
    method(u"inidirres", 31, 0, 0, [](Call&) {
        char l[300] = {}, r[300] = {};
        tavik_32(l, r);
        return texte(r);
    });
    method(u"inidirloc", 32, 0, 0, [](Call&) {
        char l[300] = {}, r[300] = {};
        tavik_32(l, r);
        return texte(l);
    });
    method(u"dosdirectory", 33, 2, 2, [](Call& c) {
        std::string p = c.text(0);
        // The directory call works in place, so the text is given room to grow: 10 characters get
        // a buffer of 300 bytes, 400 get 402. The result is then read up to its first NUL.
        p.resize(std::max<std::size_t>(p.size() + 2, 300), '\0');
        const int n = directory(p.data(), c.int32(1));
        return texte(n > 0 ? std::string(p.c_str()) : std::string());
    });
    method(u"dosgetarg", 34, 2, 2, [](Call& c) {
        const std::string ligne = c.text(0);
        // An empty line means the arguments of the current process.
        const std::vector<std::string> args = ligne.empty() ? argumentsProcessus() : sys::splitCommandLine(ligne);
        std::string r;
        // The separator follows every argument, the last one included: a and b give "a", byte 1,
        // "b", byte 1, with a count of 2 in argument 1.
        for (const std::string& a : args) r += a + '\x01';
        c.setOut(1, Variant(static_cast<int>(args.size())));
        return texte(r);
    });
    method(u"inigetreg", 35, 3, 3, [](Call& c) { return texte(inigetreg(c.int32(0), c.text(1), c.text(2))); });
    method(u"inisetreg", 36, 4, 4, [this](Call& c) {
        exigeConfiance("inisetreg");
        return Variant(static_cast<int>(inisetreg(c.int32(0), c.text(1), c.text(2), c.text(3))));
    });
    method(u"inigetreel", 37, 4, 4, [](Call& c) {
        const std::string f = c.text(1);
        if (!nomReglages("inigetreel", f)) return Variant(0.0);
        double v = 0;
        // Any result below 1 gives 0, so a page cannot tell a missing setting from a stored zero.
        if (getr_ini(f.c_str(), c.text(2).c_str(), c.text(0).c_str(), c.text(3).c_str(), &v) < 1) v = 0;
        return Variant(v);
    });
    method(u"inisetreel", 38, 5, 5, [](Call& c) {
        const std::string f = c.text(1);
        if (!nomReglages("inisetreel", f)) return Variant(0);
        const double v = c.real(4);
        return Variant(setr_ini(f.c_str(), c.text(2).c_str(), c.text(0).c_str(), c.text(3).c_str(), &v));
    });
    method(u"iniget", 39, 4, 4, [](Call& c) {
        const std::string f = c.text(1), section = c.text(2), cle = c.text(3);
        // "$" is not a settings name but asks for a variable, named by the section or, when that
        // is empty, by the key. In both branches the buffer is one byte larger than the length
        // passed, which keeps a final NUL.
        if (f == "$") {
            std::vector<char> b(2001, 0);
            const int n = getsVar((section.empty() ? cle : section).c_str(), b.data(), 2000);
            return texte(n > 0 ? std::string(b.data()) : std::string());
        }
        if (!nomReglages("iniget", f)) return texte("");
        std::vector<char> b(10001, 0);
        const int n = gets_ini(f.c_str(), section.c_str(), c.text(0).c_str(), cle.c_str(), b.data(), 10000);
        return texte(n > 0 ? std::string(b.data()) : std::string());
    });
    method(u"iniset", 40, 5, 5, [](Call& c) {
        const std::string f = c.text(1);
        if (!nomReglages("iniset", f)) return Variant(0);
        return Variant(sets_ini(f.c_str(), c.text(2).c_str(), c.text(0).c_str(), c.text(3).c_str(), c.text(4).c_str()));
    });
    method(u"dosshell", 41, 1, 1, [this](Call& c) {
        exigeConfiance("dosshell");
        return Variant(mshell(c.text(0).c_str(), 1, 1));
    });
    method(u"dosregocx", 42, 1, 1, [this](Call& c) {
        exigeConfiance("dosregocx");
        return Variant(regocx(c.text(0).c_str()));
    });
    // Reads at most 1024 bytes of the exchange buffer per call, so a request for 4000 is cut to
    // 1024 and a longer text needs several calls with a moving start. The result stops at the
    // first NUL. A negative start or a size of zero or less gives "".
    method(u"dosgetbuffer", 43, 3, 3, [](Call& c) {
        const std::int32_t debut = c.int32(0), taille = c.int32(1);
        if (debut < 0 || taille <= 0) return texte("");
        std::string b(static_cast<std::size_t>(std::min(taille, 1024)), '\0');
        const unsigned n = vbbuf_read(b.data(), static_cast<unsigned>(debut), static_cast<unsigned>(b.size()), c.int32(2));
        b.resize(n);
        return texte(b.substr(0, b.find('\0')));
    });
    method(u"dossetbuffer", 44, 4, 4, [](Call& c) {
        const std::string t = c.text(0);
        const std::int32_t debut = c.int32(1), taille = c.int32(2);
        if (debut < 0 || taille <= 0) return Variant(0);
        // The block starts as zeros and has the requested size, at most 1024. "abc" with size 10
        // is written as three letters and seven zeros, which wipe what was there; a text longer
        // than the block is cut and gets no NUL.
        std::string b(std::max<std::size_t>(static_cast<std::size_t>(std::min(taille, 1024)), 0), '\0');
        std::memcpy(b.data(), t.data(), std::min(t.size(), b.size()));
        return Variant(static_cast<int>(
            vbbuf_write(b.data(), static_cast<unsigned>(debut), static_cast<unsigned>(b.size()), c.int32(3))));
    });
    method(u"chtdial", 45, 2, 2, [](Call& c) {
        const std::string titre = c.text(1);
        return Variant(CDchantier::Dial_cht(&chtdef, c.int32(0), titre.c_str(), TavikgenModuleState()));
    });
    method(u"chtgetvar", 46, 3, 3, [](Call& c) {
        CStringArray champs;
        chtdef.Getvar(c.text(0).c_str(), c.text(1).c_str(), c.int32(2), champs);
        std::string r;
        // Each field is followed by byte 1, the separator that chtsetvar splits on.
        for (const std::string& s : champs) r += s + '\x01';
        return texte(r);
    });
    method(u"chtdirserv", 47, 1, 1, [](Call& c) {
        char service[300] = {};
        return texte(Cchantier::Dir_serv(c.text(0).c_str(), service) > 0 ? service : "");
    });
    method(u"chtservdir", 48, 1, 1, [](Call& c) {
        char dossier[300] = {};
        return texte(Cchantier::Serv_dir(c.text(0).c_str(), dossier) > 0 ? dossier : "");
    });
    method(u"chtset", 49, 1, 1, [](Call& c) { return Variant(chtdef.Set(c.text(0).c_str(), 0)); });
    method(u"chtsetvar", 50, 1, 1, [](Call& c) {
        const std::string t = c.text(0);
        CStringArray champs;
        std::size_t debut = 0;
        // A text that ends with the separator yields a last empty field: "a", byte 1, "b", byte 1
        // gives three fields, "a", "b" and "", and so reaches the minimum of three tested below.
        for (;;) {
            const std::size_t k = t.find('\x01', debut);
            champs.push_back(t.substr(debut, k == std::string::npos ? std::string::npos : k - debut));
            if (k == std::string::npos) break;
            debut = k + 1;
        }
        if (champs.size() < 3) return Variant(0);
        return Variant(chtdef.Setvar(champs));
    });
    // Finds the window in one of three ways. A text that is entirely a number of at least 100 is
    // taken as a handle; any other text, "42" or "120abc" for instance, is looked up by
    // DOS::FindWindowA; an empty text picks the first enabled and visible window of the current
    // thread. Returns 0 when none is found.
    method(u"setforeground", 53, 1, 1, [](Call& c) {
        const std::string t = c.text(0);
        sys::Hwnd h = 0;
        char* fin = nullptr;
        const long n = std::strtol(t.c_str(), &fin, 10);
        if (!t.empty() && fin && !*fin && n >= 100) {
            h = static_cast<sys::Hwnd>(n);
        } else if (!t.empty()) {
            h = DOS::FindWindowA(t.c_str());
        } else {
            for (sys::Hwnd w : sys::enumThreadWindows(sys::getCurrentThreadId()))
                if (sys::isWindowEnabled(w) && sys::isWindowVisible(w)) {
                    h = w;
                    break;
                }
        }
        if (!h) return Variant(0);
        return Variant(MyForegroundWindow(h));
    });
    method(u"tarr", 54, 1, 1, [](Call& c) {
        com::Variant e;
        if (const com::SafeArray* a = c.arg(0).array()) a->get(1, e);
        return Variant(0);
    });
    method(u"tparr", 55, 1, 1, [](Call&) { return Variant(0); });
    method(u"ADRGetAdresse", 56, 4, 4, [](Call& c) {
        ADR a;
        if (a.GetAdresse(c.text(0).c_str(), c.text(1).c_str(), c.text(2).c_str(), c.text(3).c_str()) != 1)
            return texte("");
        // The four parts are joined with nothing between them, so any separator must already be in
        // the fields.
        return texte(a.m_Adresse + a.m_Personne + a.m_Texte3 + a.m_Texte4);
    });
    method(u"DOSGetPname", 57, 2, 2, [](Call& c) { return texte(DOS::GetPName(c.text(0).c_str(), c.text(1).c_str())); });
    method(u"DOSShellExecute", 58, 4, 4, [this](Call& c) {
        exigeConfiance("DOSShellExecute");
        const std::string f = c.text(1);
        // The result is 42 when the document was opened and 2 when the name is empty or opening
        // failed; only argument 1 is used.
        return Variant(!f.empty() && sys::openDocument(f) ? 42 : 2);
    });
    method(u"DOSFileDialog", 59, 5, 5, [](Call& c) {
        const int ouvrir = c.int32(0);
        const std::string titre = c.text(1), ext = c.text(2), fichier = c.text(3), filtre = c.text(4);
        // Mode 2 shows no dialog: it lists the names found for the file argument, each followed by
        // "|". Mode 1 opens an existing file, and every other value gives a save dialog that asks
        // before overwriting. Cancelling returns "".
        if (ouvrir == 2) {
            std::string r;
            for (const std::string& n : fichiersListe(fichier.c_str(), nullptr)) r += n + "|";
            return texte(r);
        }
        CMyFileDialog d(ouvrir == 1, ext.empty() ? nullptr : ext.c_str(), fichier.empty() ? nullptr : fichier.c_str(),
                        OFN_HIDEREADONLY | OFN_ENABLESIZING | (ouvrir == 1 ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT),
                        filtre.empty() ? nullptr : filtre.c_str());
        if (!titre.empty()) d.m_ofn.lpstrTitle = titre;
        return texte(d.DoModal() == 1 ? d.GetPathName() : std::string());
    });
    method(u"Wyn2000Post", 60, 3, 3, [this](Call& c) {
        exigeConfiance("Wyn2000Post");
        short r = 1;
        // The text returned is dropped; the page gets r, set through the reference.
        reponseWyn(c.int32(0), c.text(1), c.text(2), r);
        return Variant(static_cast<int>(r));
    });
    // Pages poll this method. The flag is tested first, and both fields are copied before it is
    // cleared, because a cleared flag lets the next request overwrite them. A poll for another
    // target leaves the request pending.
    method(u"GetAcadAcessCmde", 61, 1, 1, [](Call& c) {
        if (!pvg->AccesRetour) return texte("");
        const std::string f = c.text(0);
        const std::string demande(pvg->AccesFichier, strnlen(pvg->AccesFichier, sizeof pvg->AccesFichier));
        const std::string commande(pvg->AccesTexte, strnlen(pvg->AccesTexte, sizeof pvg->AccesTexte));
        // At most ten polls are traced, so that a page polling in a loop does not flood the
        // console; delivering a request starts the count again.
        if (g_Sondages < 10 && trace()) {
            ++g_Sondages;
            mprintf("\nTavik.ocx:Lis Commande =%d ; %s fich access '%s' =? '%s'", pvg->AccesRetour, commande.c_str(),
                    f.c_str(), demande.c_str());
        }
        if (!sys::equalsNoCase(f, demande)) return texte("");
        pvg->AccesRetour = 0;
        g_Sondages = 0;
        return texte(commande);
    });
    method(u"StrMajuscules", 62, 1, 1, [](Call& c) {
        std::string t = c.text(0);
        // Converts in place in the local copy, so the length of the text stays the same.
        STR::Majuscules(t.data());
        return texte(t);
    });
    method(u"StrMinuscules", 63, 1, 1, [](Call& c) {
        std::string t = c.text(0);
        STR::Minuscules(t.data());
        return texte(t);
    });
    method(u"ChtMajChantierMdb", 64, 1, 1, [this](Call& c) {
        const std::string f = c.text(0);
        // An empty name skips the path check because it names no file; it is passed on as null.
        if (!f.empty() && refuse(f)) return Variant(0);
        return Variant(Maj_ChantierMdb(f.empty() ? nullptr : f.c_str(), &chtdef));
    });
    method(u"DOSTxtToHtml", 65, 2, 2, [this](Call& c) {
        const std::string f = c.text(0);
        if (refuse(f)) return texte("");
        const char* r = TxtToHtml(f.c_str(), static_cast<unsigned>(c.int32(1)));
        return texte(r ? r : "");
    });
    method(u"GetGesUlme", 66, 1, 1, [](Call& c) {
        const char* r = CGesUlme::GetGesUlme(c.text(0).c_str(), &chtdef);
        return texte(r ? r : "");
    });
    method(u"GetFactureDevis", 67, 3, 3, [](Call& c) {
        const char* r =
            GetFactureDevis(static_cast<unsigned>(c.int32(0)), c.text(1).c_str(), c.text(2).c_str(), nullptr);
        return texte(r ? r : "");
    });
    method(u"DosCreateDir", 68, 2, 2, [this](Call& c) {
        const std::string f = c.text(0);
        if (refuse(f)) return Variant(0);
        return Variant(DOS::CreateDir(f.c_str(), c.int32(1)));
    });
    method(u"ServeurCommand", 69, 4, 4, [](Call& c) {
        const std::string serveur = c.text(0), commande = c.text(1);
        const char* r = CWSocket::ServeurCommand(serveur.c_str(), commande.c_str(), c.int32(2), c.int32(3));
        return texte(r ? r : "");
    });
    method(u"GesulmeCmde", 70, 3, 3, [](Call& c) {
        return texte(CGesUlme::GesUlmeCmde(c.text(0).c_str(), c.text(1).c_str(), c.int32(2)));
    });
    method(u"GesulmeDispatch", 71, 2, 2, [](Call& c) {
        // Only a non-null dispatch argument is turned into a page; anything else passes a null
        // page on to GesulmeDispatch.
        web::Page* p = c.arg(1).vt() == com::VT_DISPATCH && c.arg(1).object() ? web::pageOf(c.arg(1).object()) : nullptr;
        return Variant(CGesUlme::GesulmeDispatch(c.text(0).c_str(), p));
    });
    method(u"ADRAddAdresse", 72, 3, 3, [](Call& c) {
        ADR a;
        const int r = a.SetAdresse(c.text(0).c_str(), c.text(1).c_str(), c.text(2).c_str());
        // Results of 1 and above all read "OK"; others carry their code, so 0 gives "Err:0".
        return texte(r >= 1 ? std::string("OK") : "Err:" + std::to_string(r));
    });
    method(u"TWyn", 73, 1, 1, [](Call&) {
        sys::messageBox(0, "CTavikCtrl::TWyn(LPCTSTR Texte New)", "TWyn", sys::MB_OK);
        return texte("");
    });
}
