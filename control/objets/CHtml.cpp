/*
 * Gives scripts an object whose named methods, registered as lambdas in the constructor, drive the
 * current template model, plain files, databases and browser pages. A call looks up its model
 * through ModeleCourant when it runs, so the object holds no model; what it keeps is the site and
 * address given to setSite. Opened files live in one process-wide table behind a mutex and are
 * known by handles from 1 to 20, which Fopen hands out and Fclose gives back. Once a site is set,
 * several methods submit paths to refuse before using them.
 */
#include "control/objets/CHtml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "control/modele/CModele.h"
#include "control/modele/Outils.h"
#include "control/objets/Confiance.h"
#include "control/pages/CMyDhtml.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/com/Adodb.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Window.h"
#include "platform/web/Page.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

// Number of CHtml objects alive, raised by the constructor and lowered by the destructor; atomic
// so that objects may come and go on several threads.
std::atomic<long> CHtml::s_Objets{0};

// ------------------------------------------------------------ stream

void MyStreamOnCString::Write(const void* octets, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(octets);
    // Decides how the bytes are encoded. A leading FF FE marks UTF-16; failing that, an even count
    // whose second byte of each pair is zero is taken for UTF-16 too, so 41 00 42 00 is read as
    // "AB". Other input is appended byte for byte.
    bool unicode = n >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    if (!unicode && n >= 2 && n % 2 == 0) {
        unicode = true;
        for (std::size_t i = 1; i < n && unicode; i += 2) unicode = b[i] == 0;
    }
    if (!unicode) {
        m_Texte.append(reinterpret_cast<const char*>(b), n);
        return;
    }
    std::u16string w;
    // Skips the mark when there is one and joins the pairs low byte first. A last byte without a
    // partner is dropped. Reading b[0] and b[1] is valid because unicode is true only for two
    // bytes or more.
    for (std::size_t i = (b[0] == 0xFF && b[1] == 0xFE) ? 2 : 0; i + 1 < n; i += 2)
        w += static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    m_Texte += sys::fromUtf16(w);
}

std::size_t MyStreamOnCString::Read(void* out, std::size_t n)
{
    // Hands over what remains after m_Lu, at most n bytes, and returns 0 once nothing is left.
    const std::size_t k = std::min(n, m_Texte.size() - m_Lu);
    std::memcpy(out, m_Texte.data() + m_Lu, k);
    m_Lu += k;
    // When the reader has caught up, text and position are reset together, so the buffer does not
    // grow and the next Write starts from zero.
    if (m_Lu >= m_Texte.size()) {
        m_Texte.clear();
        m_Lu = 0;
    }
    return k;
}

// ------------------------------------------------------------ file table

namespace {

// One entry of the file table; a negative fd marks it free.
struct Fichier {
    int fd = -1;
    std::string chemin;
};

// Guards g_fichiers; it is held while a slot is chosen, filled, copied or freed.
std::mutex g_fichiersM;
// A handle is the index in this table plus one, which leaves 0 to mean failure.
Fichier g_fichiers[20];

int ouvreFichier(const std::string& cheminDonne, long mode)
{
    // Works on a copy, because an indexed name is replaced by the one really created, and that is
    // the name the table keeps. Returns a handle, or 0 when the table is full or the opening
    // fails.
    std::string chemin = cheminDonne;
    int acces = O_RDONLY;
    // The two low bits choose the access: 1 writes, 2 reads and writes, 0 and 3 read only.
    switch (mode & 3) {
    case 1: acces = O_WRONLY; break;
    case 2: acces = O_RDWR; break;
    default: break;
    }
    const long bits = mode & 0xFFFFF;
    int drapeaux = acces | O_CLOEXEC;
    const bool cree = bits & 4096, garde = bits & 8192;
    // 4096 creates the file and empties an existing one unless 8192 is also set. Thus 4097 starts
    // a fresh file for writing, while 12289 keeps the contents and continues at their end.
    if (cree) drapeaux |= O_CREAT | (garde ? 0 : O_TRUNC);
    // With bit 1048576 an existing file is first moved to a ".bak" name, replacing an earlier
    // backup. This has to precede the opening, which might empty the file.
    if ((mode & 1048576) && sys::fileExists(chemin)) {
        const std::string bak = std::string(DOS::GetPName(chemin.c_str(), "URN")) + ".bak";
        sys::moveFile(chemin, bak, true);
    }
    // Held until the slot is filled; otherwise two threads could pick the same free entry.
    std::lock_guard<std::mutex> lock(g_fichiersM);
    int slot = -1;
    for (int i = 0; i < 20 && slot < 0; ++i)
        if (g_fichiers[i].fd < 0) slot = i;
    if (slot < 0) return 0;
    int fd = -1;
    // A '#' in first position does not count. The whole run of '#' gives way to one number, so
    // "fic##.txt" is tried as "fic001.txt", then "fic002.txt".
    const std::size_t diese = chemin.find('#', 1);
    if (diese != std::string::npos) {
        // An indexed name: the first free number, claimed by exclusive create.
        std::size_t fin = diese;
        while (fin < chemin.size() && chemin[fin] == '#') ++fin;
        const std::string avant = chemin.substr(0, diese), apres = chemin.substr(fin);
        const std::string dossier = DOS::GetPName(chemin.c_str(), "UR");
        if (!dossier.empty()) DOS::CreateDir(dossier.c_str(), 3);
        for (int n = 1; n <= 1999 && fd < 0; ++n) {
            char num[8];
            // Three digits are a minimum: from 1000 on the number takes four, which num has room
            // for.
            std::snprintf(num, sizeof num, "%03d", n);
            const std::string essai = avant + num + apres;
            // O_EXCL makes the call fail on an existing file, so two programs cannot obtain the
            // same number. The file is created here even when mode lacks 4096, and O_TRUNC is
            // useless on a new file.
            fd = ::open(sys::hostPath(essai).c_str(), (drapeaux & ~O_TRUNC) | O_CREAT | O_EXCL, 0644);
            // Keeps the real name, which FPath reports later. An error other than an existing file
            // ends the search, since further numbers would not help.
            if (fd >= 0) chemin = essai;
            else if (errno != EEXIST) break;
        }
    } else {
        fd = ::open(sys::hostPath(chemin).c_str(), drapeaux, 0644);
    }
    if (fd < 0) return 0;
    // Places the position at the end once; unlike O_APPEND, it does not bind later writes to the
    // end.
    if (garde) ::lseek(fd, 0, SEEK_END);
    g_fichiers[slot] = {fd, chemin};
    return slot + 1;
}

bool slotDe(int handle, Fichier& out)
{
    // Hands out a copy of the entry made under the lock. The copy does not own the descriptor:
    // Fclose alone closes it, so callers must not.
    std::lock_guard<std::mutex> lock(g_fichiersM);
    if (handle < 1 || handle > 20 || g_fichiers[handle - 1].fd < 0) return false;
    out = g_fichiers[handle - 1];
    return true;
}

using com::Variant;
using Call = com::Object::Call;

Variant texte(std::string_view t) { return Variant::text(t); }

// The result can be null, which is why the methods test it before use; the flags go to
// ModeleCourant unchanged.
CModele* modele(int flags = 0) { return ModeleCourant(flags); }

// The page of a window or document object, or of a site.
web::Page* pageDe(com::Dispatch* objet) { return objet ? web::pageOf(objet) : nullptr; }

// Millimetres to inches with five decimals: 12.7 gives "0.50000".
std::string marge(double mm) { return formatFixe(mm / 25.4, 5); }

// Page setup of a page's browser: the registry values printing reads.
short miseEnPage(web::Page* page, Call& c, std::size_t premier)
{
    // premier is the index of the first setup argument: 0 for Mep, 1 for MepDoc, whose argument 0
    // is the document. From there come the paper format, a skipped argument, header, footer,
    // orientation flags and four margins. Returns how many values were written, 0 without a page
    // or a registry key.
    if (!page) return 0;
    short n = 0;
    sys::RegKey k;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, web::pageSetupKey(), k) != sys::kErrorSuccess) return 0;
    const std::string format = c.text(premier), entete = c.text(premier + 2), pied = c.text(premier + 3);
    const int orientation = c.int32(premier + 4);
    // No setup dialog here: its paper size and orientation are written
    // beside the other values; the paper source has no equivalent.
    if (!format.empty() && k.setString("paper_size", format) == sys::kErrorSuccess) ++n;
    // The two low bits are read as a number: 1 or 2 is written, 0 and 3 leave the stored
    // orientation as it was.
    if ((orientation & 3) == 1 || (orientation & 3) == 2)
        if (k.setString("orientation", (orientation & 3) == 1 ? "1" : "2") == sys::kErrorSuccess) ++n;
    page->execCommand(web::OLECMDID_PAGESETUP);
    if (!entete.empty() && k.setString("header", entete) == sys::kErrorSuccess) ++n;
    if (!pied.empty() && k.setString("footer", pied) == sys::kErrorSuccess) ++n;
    // Neither of these writes is counted in the result. With both bits set, "yes" remains because
    // it is written last.
    if (orientation & 4) k.setString("Shrink_To_Fit", "no");
    if (orientation & 8) k.setString("Shrink_To_Fit", "yes");
    static const char* const kMarges[4] = {"margin_left", "margin_right", "margin_top", "margin_bottom"};
    for (int i = 0; i < 4; ++i) {
        const double mm = c.real(premier + 5 + static_cast<std::size_t>(i));
        // A margin of zero or less means that the stored one is kept.
        if (mm > 0 && k.setString(kMarges[i], marge(mm)) == sys::kErrorSuccess) ++n;
    }
    return n;
}

Variant deResultat(const CVariable& r)
{
    // A number stays a number, a value with a text form becomes text, and the rest gives an empty
    // Variant. Execute and Eval share this.
    if (r.m_Type == CVariable::Nombre) return Variant(r.m_Value.nombre);
    if (const char* t = r.lpctstr()) return texte(t);
    return Variant();
}

Variant connexion(const _ConnectionPtr& c)
{
    // No connection gives a null object, not an empty Variant, so the script still receives
    // something of object type.
    if (!c) return Variant(static_cast<com::Dispatch*>(nullptr));
    com::Ptr<com::Dispatch> o = com::wrapConnection(*c);
    return Variant(o.get());
}

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...)
{
    // Without debug flags nothing is formatted. A longer line is cut to 1199 characters, as
    // vsnprintf keeps room for the final zero.
    if (!pvg->DebugFlags) return;
    char ligne[1200];
    va_list a;
    va_start(a, format);
    std::vsnprintf(ligne, sizeof ligne, format, a);
    va_end(a);
    mprint(ligne);
}

}  // namespace

bool handleOuvert(int handle)
{
    // The copied entry is discarded; only whether the handle is in use matters here.
    Fichier f;
    return slotDe(handle, f);
}

// ------------------------------------------------------------ CHtml

void CHtml::setSite(com::Dispatch* site, std::string_view adresse)
{
    m_pSite = com::Ptr<com::Dispatch>(site);
    // The address is kept only together with a site, so detaching the site clears both.
    m_strAdresse = site ? std::string(adresse) : std::string();
}

bool CHtml::safeForPage(std::string_view adresse) { return pageLocale(adresse); }

bool CHtml::refuse(const std::string& chemin) const
{
    // Without a site no path is refused; with one, cheminPermis decides.
    return m_pSite && !cheminPermis(chemin);
}

CHtml::~CHtml() { --s_Objets; }

CHtml::CHtml() : Object(u"Html", kIidHtml)
{
    ++s_Objets;
    // The page is looked up at each call, because the site may have been set or changed after
    // construction.
    method(u"Mep", 1, 9, 9, [this](Call& c) { return Variant(static_cast<int>(miseEnPage(pageDe(m_pSite.get()), c, 0))); });
    method(u"Fopen", 2, 2, 2, [this](Call& c) {
        std::string nom = c.text(0);
        if (nom.rfind("file://", 0) == 0) nom.erase(0, 7);
        // An empty name, a refused one and a failed opening all give 0, and each also raises the
        // false status.
        const int h = nom.empty() || refuse(nom) ? 0 : ouvreFichier(nom, c.int32(1));
        if (!h) falseStatus();
        return Variant(h);
    });
    method(u"Fclose", 3, 1, 1, [](Call& c) {
        const int h = c.int32(0);
        // The lock covers both the close and the reset of the entry, so the slot cannot be given
        // out in between. An unknown or already closed handle is ignored.
        std::lock_guard<std::mutex> lock(g_fichiersM);
        if (h >= 1 && h <= 20 && g_fichiers[h - 1].fd >= 0) {
            ::close(g_fichiers[h - 1].fd);
            g_fichiers[h - 1] = Fichier{};
        }
        return Variant(0);
    });
    method(u"FreadBSTR", 4, 2, 2, [](Call& c) {
        Fichier f;
        if (!slotDe(c.int32(0), f)) return texte("");
        struct stat st {};
        ::fstat(f.fd, &st);
        long n = c.int32(1);
        // A count of zero or less, or beyond the file size, becomes the file size. Reading starts
        // at the current position, so fewer bytes may come back, and the string is then shortened
        // to what was read.
        if (n <= 0 || n > st.st_size) n = static_cast<long>(st.st_size);
        std::string lu(static_cast<std::size_t>(n), '\0');
        const ssize_t k = ::read(f.fd, lu.data(), lu.size());
        lu.resize(k > 0 ? static_cast<std::size_t>(k) : 0);
        // Text ahead of the body tag is left out: "<html><body>x" returns "<body>x". Without the
        // tag, the text comes back whole. The bytes left out have been consumed all the same.
        const std::size_t body = trouveSansCasse(lu, "<BODY", 0);
        return texte(body == std::string::npos ? lu : lu.substr(body));
    });
    method(u"ByteAlloc", 5, 1, 1, [](Call& c) {
        const long n = c.int32(0);
        // The size is given in bytes, but the string is made of 16-bit units, so 5 bytes take 3
        // units. Zero, a negative size or more than 64 MiB gives an empty string.
        if (n <= 0 || n > (64L << 20)) return Variant(std::u16string());
        return Variant(std::u16string(static_cast<std::size_t>((n + 1) / 2), u'\0'));
    });
    method(u"FwriteBytes", 6, 2, 2, [](Call& c) {
        Fichier f;
        if (!slotDe(c.int32(0), f)) return Variant(0);
        const std::string t = c.text(1);
        const ssize_t k = ::write(f.fd, t.data(), t.size());
        // Returns the bytes really written, which may be fewer than asked; an error counts as 0.
        return Variant(static_cast<int>(k > 0 ? k : 0));
    });
    method(u"OpenModele", 7, 1, 1, [](Call& c) {
        CModele* m = modele(3);
        if (!m) return Variant();
        // The previous output, its file name, the local variables and the current module are
        // cleared before the new template is sought, so they are gone even if the opening fails.
        m->CloseW();
        m->m_strFichier.clear();
        m->DelVarLoc();
        m->m_pSub = nullptr;
        std::string nom = c.text(0);
        for (std::size_t k; (k = nom.find("%20")) != std::string::npos;) nom.replace(k, 3, " ");
        CModele* maitre = m->Maitre();
        // On the master, a leading '*' or '-' first closes the model's present content. The '-' is
        // then removed, so "-*" reaches the dialog as "*", while the '*' stays for the test below.
        if (m == maitre && !nom.empty() && (nom[0] == '*' || nom[0] == '-')) {
            maitre->CloseModele(1);
            if (nom[0] == '-') nom.erase(0, 1);
        }
        if (!nom.empty() && nom[0] == '*') {
            CStringArray choisis;
            const std::string premier = m->FindModele(nom.c_str(), &choisis);
            // With several files chosen, five at most are opened, from the last of those kept to
            // the first. For a, b, c the master takes c, slave 1 takes b and slave 2 takes a.
            if (choisis.size() >= 2) {
                std::string r;
                const int dernier = static_cast<int>(std::min<std::size_t>(choisis.size(), 5)) - 1;
                for (int i = dernier, numero = 0; i >= 0; --i, ++numero) {
                    CModele* cible = numero == 0 ? maitre : maitre->Esclave(numero, true);
                    if (cible) r = cible->OpenModele(choisis[static_cast<std::size_t>(i)].c_str());
                }
                maitre->m_NoEsclave = 0;
                // r holds the result of the last opening, so for a, b, c it is that of a; the bar
                // tells the script that several were opened.
                return texte(r + "|");
            }
            // A cancelled dialog returns empty text and opens nothing.
            return texte(premier.empty() ? std::string() : m->OpenModele(premier.c_str()));
        }
        return texte(m->OpenModele(nom.c_str()));
    });
    method(u"Liste", 8, 2, 2, [](Call& c) {
        if (CModele* m = modele()) m->Liste(c.int32(0), c.text(1).c_str());
        return Variant();
    });
    method(u"Execute", 9, 1, 1, [](Call& c) {
        CModele* m = modele();
        // Both a missing model and a negative result become E_FAIL here, whereas Eval answers the
        // same cases with an empty Variant.
        if (!m) return Variant::error(com::E_FAIL);
        CVariable r;
        const int k = m->Execute(c.text(0).c_str(), r);
        return k < 0 ? Variant::error(com::E_FAIL) : deResultat(r);
    });
    method(u"SetDouble", 10, 2, 2, [](Call& c) {
        const double v = c.real(1);
        CModele* m = modele(1);
        if (m && v != 0) m->SetDouble(c.text(0).c_str(), v);
        return Variant();
    });
    method(u"GetDouble", 11, 1, 1, [](Call& c) {
        CModele* m = modele();
        CVariable* v = m ? m->Variable(c.text(0).c_str()) : nullptr;
        if (!v) return Variant();
        // A number is returned directly and a text is converted by atofC; a variable with neither
        // form gives an empty Variant.
        if (v->m_Type == CVariable::Nombre) return Variant(v->m_Value.nombre);
        if (const char* t = v->lpctstr()) return Variant(fundal::atofC(t));
        return Variant();
    });
    method(u"SetStr", 12, 2, 2, [](Call& c) {
        if (CModele* m = modele(1)) m->SetStr(c.text(0).c_str(), c.text(1).c_str());
        return Variant();
    });
    method(u"GetStr", 13, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant();
        const std::string nom = c.text(0);
        CVariable* v = m->Variable(nom.c_str());
        // A slave that lacks the variable falls back on its master. One that has it without a text
        // form gives an empty string and does not fall back.
        if (!v && m->Maitre() != m) v = m->Maitre()->Variable(nom.c_str());
        const char* t = v ? v->lpctstr() : nullptr;
        return texte(t ? t : "");
    });
    method(u"SetRecordset", 14, 2, 2, [](Call& c) {
        CModele* m = modele();
        db::Recordset rs;
        if (!m || c.arg(1).vt() != com::VT_DISPATCH || !com::recordsetOf(c.arg(1).object(), rs)) return Variant();
        const std::string nom = c.text(0);
        CVariable* v = m->Variable(nom.c_str());
        if (v && v->prs()) {
            auto* p = static_cast<MyRecordsetPtr*>(v->m_Value.pointeur);
            // The variable already designates this recordset, so it is left in place and nothing
            // is allocated.
            if (p && p->m_pRecordset && p->m_pRecordset->impl() == rs.impl()) return Variant();
        }
        auto* p = new MyRecordsetPtr;
        p->m_pRecordset = std::make_shared<db::Recordset>(rs);
        // The pointer stored must be a MyRecordsetPtr, because GetRecordset and the test above
        // cast it back to that type.
        m->Ajoute(new CVariable(nom.c_str(), CVariable::RecordsetExterne, p));
        return Variant();
    });
    method(u"GetRecordset", 15, 1, 1, [](Call& c) {
        CModele* m = modele();
        CVariable* v = m ? m->Variable(c.text(0).c_str()) : nullptr;
        if (!v || !v->prs()) return Variant();
        auto* p = static_cast<MyRecordsetPtr*>(v->m_Value.pointeur);
        if (!p || !p->m_pRecordset) return Variant();
        com::Ptr<com::Dispatch> o = com::wrapRecordset(*p->m_pRecordset);
        return Variant(o.get());
    });
    method(u"IExplore", 16, 1, 1, [this](Call& c) {
        CModele* m = modele();
        // Only the master can do this; called on a slave, the method returns an empty Variant.
        if (!m || m->Maitre() != m) return Variant();
        const std::string f = c.text(0);
        if (m_pSite && !f.empty() && f[0] != '=' && refuse(f)) return Variant(0);
        return Variant(m->IExplore(f.c_str()) ? 1 : 0);
    });
    method(u"ExeScript", 17, 2, 2, [](Call& c) {
        if (CModele* m = modele()) m->ExeScript(c.text(0).c_str(), c.text(1, "jscript").c_str());
        return Variant();
    });
    method(u"LoadHtml", 18, 2, 2, [](Call& c) {
        CModele* m = modele(1);
        if (!m) return Variant(-1);
        return Variant(m->LoadHtml(c.text(0).c_str(), c.text(1).c_str()));
    });
    method(u"OpenW", 19, 2, 2, [this](Call& c) {
        const std::string f = c.text(0);
        // A refused path gives 0, like a failed opening, while a missing model gives an empty
        // Variant.
        if (refuse(f)) return Variant(0);
        CModele* m = modele();
        if (!m) return Variant();
        return Variant(m->OpenW(f.c_str(), c.text(1).c_str()) ? 1 : 0);
    });
    method(u"OpenDB", 20, 1, 1, [this](Call& c) {
        CModele* m = modele(1);
        // No model could be obtained, so the user is told on the console and in a message box, and
        // the script through the false status.
        if (!m) {
            const char* t = "Problème d'ouverture de fenêtre (peut être qu'un Listing est est en cours)";
            mprintf("%s", t);
            sys::messageBox(0, t, "Tavik", sys::MB_OK | sys::MB_ICONWARNING);
            falseStatus();
            return Variant();
        }
        const std::string nom = c.text(0);
        if (m_pSite && !nom.empty() && nom[0] != '*') {
            // The data source a page names must lie on the suite's drives.
            std::string source = nom;
            // Takes the value after whichever key is present, and "File Name=" prevails if both
            // are. From "Provider=X;Data Source=C:\b.mdb" the path tested is "C:\b.mdb"; with
            // neither key the whole name is tested.
            for (const char* cle : {"Data Source=", "File Name="}) {
                const std::size_t k = trouveSansCasse(nom, cle, 0);
                if (k != std::string::npos) source = db::readConnectionValue(std::string_view(nom).substr(k + std::strlen(cle)));
            }
            if (refuse(source)) return connexion(nullptr);
        }
        m->OpenDB(nom.c_str());
        // Returns the connection the model holds after the attempt, or a null object when it has
        // none.
        return connexion(m->m_pCon);
    });
    method(u"GetCon", 21, 0, 0, [](Call&) {
        CModele* m = modele();
        // The connection is the master's, even when a slave is current, and it is returned only
        // while its state is not zero.
        if (!m || !m->Maitre()->m_pCon || !m->Maitre()->m_pCon->state()) return Variant();
        return connexion(m->Maitre()->m_pCon);
    });
    method(u"SetCon", 22, 1, 1, [](Call& c) {
        CModele* m = modele(1);
        db::Connection con;
        if (!m) return Variant();
        // Compares the underlying connections, since two wrappers may share one; the model's
        // pointer is replaced only when they differ.
        if (m->m_pCon && c.arg(0).vt() == com::VT_DISPATCH && com::connectionOf(c.arg(0).object(), con) &&
            m->m_pCon->impl() != con.impl())
            m->m_pCon = std::make_shared<db::Connection>(con);
        m->NomDatabase();
        return Variant();
    });
    method(u"Using", 23, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant();
        const std::string t = c.text(0);
        // An omitted or null argument is passed on as a null pointer, which the model can tell
        // from an empty string.
        return Variant(m->Using(c.given(0) && !c.arg(0).isNull() ? t.c_str() : nullptr, 0));
    });
    method(u"UsingEnd", 24, 0, 0, [](Call&) {
        CModele* m = modele();
        return m ? Variant(m->UsingEnd()) : Variant();
    });
    method(u"Module", 25, 1, 1, [](Call& c) {
        CModele* m = modele();
        return m ? Variant(m->Module(c.text(0).c_str())) : Variant();
    });
    method(u"UsingDiv", 26, 1, 1, [](Call& c) {
        CModele* m = modele();
        return m ? Variant(m->UsingDiv(c.text(0).c_str())) : Variant();
    });
    method(u"WriteBuffer", 27, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant();
        const int option = c.int32(0);
        // Values below -1 carry the second argument: -2 calls WriteBuffer(1, 1) and -5 calls
        // WriteBuffer(1, 4). From -1 upwards the option is passed unchanged.
        return Variant(option < -1 ? m->WriteBuffer(1, -option - 1) : m->WriteBuffer(option, 0));
    });
    method(u"Write", 28, 1, 1, [](Call& c) {
        CModele* m = modele();
        const std::string t = c.text(0);
        // The length goes along with the text, so a zero character inside it need not end it.
        return m ? Variant(m->Write(t.c_str(), static_cast<int>(t.size()))) : Variant();
    });
    method(u"GetBuffer", 29, 1, 1, [](Call& c) {
        CModele* m = modele();
        CString t;
        if (!m || !m->GetBuffer(t, c.int32(0))) return texte("");
        return texte(t);
    });
    method(u"SetBuffer", 30, 2, 2, [](Call& c) {
        CModele* m = modele();
        const std::string t = c.text(0);
        // An omitted text becomes a null pointer, distinct from an empty one.
        return m ? Variant(m->SetBuffer(c.given(0) ? t.c_str() : nullptr, c.int32(1))) : Variant();
    });
    method(u"Eval", 31, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant();
        CVariable r;
        const int k = m->Eval(c.text(0).c_str(), r);
        return k < 0 ? Variant() : deResultat(r);
    });
    method(u"CloseW", 32, 0, 0, [](Call&) {
        CModele* m = modele();
        return m ? Variant(m->CloseW() ? 1 : 0) : Variant();
    });
    method(u"GetModeles", 33, 2, 2, [](Call& c) {
        CModele* m = modele(1);
        return m ? texte(m->GetModeles(c.text(0).c_str())) : Variant();
    });
    method(u"CloseDB", 34, 0, 0, [](Call&) {
        if (CModele* m = modele()) m->CloseDB();
        return Variant();
    });
    method(u"WaitMsg", 35, 1, 1, [](Call& c) {
        const int n = c.int32(0);
        // With n at 10 the waits add up to one second at most, plus the time spent handling
        // messages. Zero or a negative count returns at once.
        for (int i = 0; i < n; ++i) {
            // Each cycle waits for a message, at most 100 ms: a page never hangs on it.
            sys::waitMessage(100);
            sys::Msg m;
            while (sys::peekMessage(m)) {
                ui::translateMessage(m);
                sys::dispatchMessage(m);
            }
        }
        return Variant();
    });
    method(u"MepDoc", 36, 10, 10, [](Call& c) {
        web::Page* p = c.arg(0).vt() == com::VT_DISPATCH ? pageDe(c.arg(0).object()) : nullptr;
        // An argument that is not an object leaves p null, and miseEnPage then returns 0.
        return Variant(static_cast<int>(miseEnPage(p, c, 1)));
    });
    method(u"GetPosBuffer", 37, 0, 0, [](Call&) {
        CModele* m = modele();
        if (!m || !m->m_pSub) return Variant(0);
        const int p = m->m_pSub->m_N1;
        // Reading the position also sets it back to 0, so a second call returns 0 unless something
        // has moved it since.
        m->m_pSub->m_N1 = 0;
        return Variant(p);
    });
    method(u"SetPosBuffer", 38, 1, 1, [](Call& c) {
        CModele* m = modele();
        const int p = c.int32(0);
        // A position equal to the length is accepted and means the end. Having no current module
        // raises the same error as a position out of range.
        if (!m || !m->m_pSub || p < 0 || p > static_cast<int>(m->m_pSub->m_Format.size()))
            throw com::Error(com::E_INVALIDARG, "Position hors du format");
        m->m_pSub->m_N1 = p;
        return Variant(p);
    });
    method(u"CloseIExplore", 39, 0, 0, [](Call&) {
        CModele* m = modele();
        if (!m || !m->m_pSub) return Variant();
        return Variant(m->CloseIExplore() ? 1 : 0);
    });
    method(u"FindPos", 40, 3, 3, [](Call& c) {
        CModele* m = modele();
        if (!m || !m->m_pSub) return Variant(-1);
        CSubModule& s = *m->m_pSub;
        int debut = c.int32(1);
        // A negative start means the module's current position. The clamp below keeps the start
        // within the format, as append requires.
        if (debut < 0) debut = s.m_N1;
        debut = std::min(debut, static_cast<int>(s.m_Format.size()));
        const std::size_t k = s.m_Format.find(c.text(0), static_cast<std::size_t>(debut));
        if (k == std::string::npos) return Variant(-1);
        // With a third argument other than zero, the text before the match goes to the output and
        // the position moves onto the match. In "abc<x>def", seeking "<x>" from 0 appends "abc",
        // sets m_N1 to 3 and returns 3. A match right at the start changes nothing.
        if (static_cast<int>(k) > debut && c.int32(2)) {
            s.m_Texte4.append(s.m_Format, static_cast<std::size_t>(debut), k - static_cast<std::size_t>(debut));
            s.m_N1 = static_cast<int>(k);
        }
        return Variant(static_cast<int>(k));
    });
    method(u"GetBase", 41, 0, 0, [](Call&) {
        CModele* m = modele();
        return texte(m && m->m_pSub ? m->m_pSub->m_Format : std::string());
    });
    method(u"SetBase", 42, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m || !m->m_pSub) return Variant(0);
        m->m_pSub->m_Format = c.text(0);
        // Keeps the position within the new format: at 50, with a new text of 20 characters, it
        // becomes 20.
        m->m_pSub->m_N1 = std::min<int>(m->m_pSub->m_N1, static_cast<int>(m->m_pSub->m_Format.size()));
        return Variant(static_cast<int>(m->m_pSub->m_Format.size()));
    });
    method(u"SetIDispatch", 43, 2, 2, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant();
        const std::string nom = c.text(0);
        com::Dispatch* o = c.arg(1).vt() == com::VT_DISPATCH ? c.arg(1).object() : nullptr;
        // Passing something other than an object, or a null one, removes the variable.
        if (!o) {
            m->Supprime(nom.c_str());
            return Variant();
        }
        // The variable holds a reference of its own, so the object outlives the script's;
        // liberObjet is what releases it.
        o->addRef();
        m->Ajoute(new CVariable(nom.c_str(), kVarObjet, o));
        return Variant();
    });
    method(u"GetIDispatch", 44, 1, 1, [](Call& c) {
        CModele* m = modele();
        CVariable* v = m ? m->Variable(c.text(0).c_str()) : nullptr;
        // The type is tested before the cast, since the pointer means something else in other
        // kinds of variable.
        if (!v || v->m_Type != kVarObjet) return Variant();
        return Variant(static_cast<com::Dispatch*>(v->m_Value.pointeur));
    });
    method(u"SaveDocument", 45, 2, 2, [this](Call& c) {
        web::Page* p = c.arg(0).vt() == com::VT_DISPATCH ? pageDe(c.arg(0).object()) : nullptr;
        if (!p) return Variant();
        std::string html;
        // The document is captured once, before any dialog, so retries save the same text.
        if (com::failed(p->documentHtml(html))) return Variant();
        std::string nom = c.text(1);
        bool choisi = false;
        for (int essai = 0; essai < 10; ++essai) {
            // A name of three characters or more without '?' is tried directly. If it is refused
            // or the write fails, the dialog asks for another; a name chosen there is not put to
            // refuse again. After ten rounds the method gives up with an empty Variant.
            if (nom.size() >= 3 && nom[0] != '?' && (choisi || !refuse(nom)) && sys::replaceFile(nom, html))
                return texte(nom);
            if (!nom.empty() && nom[0] == '?') nom.erase(0, 1);
            // An '=' stands for the page's own address, to which the rest of the name is appended.
            if (!nom.empty() && nom[0] == '=') nom = p->address() + nom.substr(1);
            if (nom.rfind("file://", 0) == 0) nom.erase(0, 7);
            // The name becomes the dialog's starting value, so it is given backslashes.
            for (char& ch : nom)
                if (ch == '/') ch = '\\';
            CMyFileDialog d(0, "HTM", nom.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            "Fichiers HTML(.htm)|*.htm|Tous|*.*||");
            d.m_ofn.lpstrTitle = "Nom du fichier de Sauvegarde";
            if (d.DoModal() != 1) return Variant();
            nom = d.GetPathName();
            choisi = true;
        }
        return Variant();
    });
    method(u"OpenDocument", 46, 2, 2, [this](Call& c) {
        web::Page* p = c.arg(0).vt() == com::VT_DISPATCH ? pageDe(c.arg(0).object()) : nullptr;
        const std::string f = c.text(1);
        // The three failures, no page, no name or a refused name, give the same empty text as a
        // failed navigation.
        if (!p || f.empty() || refuse(f)) return texte("");
        if (com::failed(p->navigate(f))) return texte("");
        return texte(web::addressOf(f));
    });
    method(u"FPath", 47, 1, 1, [](Call& c) {
        Fichier f;
        return texte(slotDe(c.int32(0), f) ? f.chemin : std::string());
    });
    method(u"FSize", 48, 1, 1, [](Call& c) {
        Fichier f;
        // An unknown handle gives 0, which a script cannot tell from an empty file.
        if (!slotDe(c.int32(0), f)) return Variant(0);
        struct stat st {};
        ::fstat(f.fd, &st);
        return Variant::typed(com::VT_UI4, static_cast<long long>(st.st_size));
    });
    method(u"PageBreak", 49, 1, 1, [](Call& c) {
        CModele* m = modele();
        return Variant(m ? m->PageBreak(c.int32(0)) : 0);
    });
    method(u"SetEsclave", 51, 1, 1, [](Call& c) {
        CModele* m = ModeleCourant(-1);
        if (!m) return Variant();
        const int avant = static_cast<int>(m->m_NoEsclave);
        const int n = c.int32(0);
        // A number outside 0 to 9 changes nothing, so passing -1 simply reads the current one. The
        // value returned is the one before the call.
        if (n >= 0 && n <= 9) m->m_NoEsclave = static_cast<std::uint32_t>(n);
        return Variant(avant);
    });
    method(u"OpenDatabase", 52, 1, 1, [this](Call& c) {
        const std::string texteCnx = c.text(0);
        // This connection is independent of the model: it goes to the script and m_pCon is
        // untouched, unlike with OpenDB.
        db::Connection con;
        // The cursor location is set ahead of open, as ADO applies it to recordsets opened on the
        // connection afterwards.
        con.setCursorLocation(db::adUseClient);
        con.setConnectionString(texteCnx);
        if (m_pSite) {
            const std::string source = con.dataSource().empty() ? std::string() : con.dataSource();
            std::string nom;
            for (const char* cle : {"Data Source=", "File Name="}) {
                const std::size_t k = trouveSansCasse(texteCnx, cle, 0);
                if (k != std::string::npos)
                    nom = db::readConnectionValue(std::string_view(texteCnx).substr(k + std::strlen(cle)));
            }
            if (refuse(nom)) throw com::Error(com::E_ACCESSDENIED, "Chemin refusé : " + nom);
        }
        con.open();
        com::Ptr<com::Dispatch> o = com::wrapConnection(con);
        return Variant(o.get());
    });
    method(u"AddStyle", 53, 1, 1, [](Call& c) {
        if (CModele* m = modele()) m->AddStyle(c.text(0).c_str());
        return Variant();
    });
    method(u"IsCancelled", 54, 0, 0, [this](Call&) {
        // The answer travels through the status, not the return value, which is empty in both
        // cases.
        if (!modele()) falseStatus();
        return Variant();
    });
    method(u"ExecWb", 55, 2, 2, [this](Call& c) {
        // Acts on the page of the object's own site; ExecWbDoc does the same for a document passed
        // as argument.
        web::Page* p = pageDe(m_pSite.get());
        if (!p) {
            trace("\n ******* CHtml::ExecWb m_spClientSite est NULL");
            return Variant();
        }
        const int cmd = c.int32(0), option = c.int32(1);
        const com::HResult h = p->execCommand(cmd, option);
        trace("\n ExecWb(%x,%x) hr=%d", cmd, option, h);
        return Variant();
    });
    method(u"CloseModele", 56, 1, 1, [](Call& c) {
        CModele* m = modele();
        if (!m) return Variant(-1);
        const int quoi = c.int32(0);
        // The result is taken now because bit 16 destroys the model just below, after which m must
        // not be used.
        const int n = m->CloseModele(quoi);
        if (quoi & 16) {
            CModele* maitre = m->Maitre();
            if (m == maitre) {
                delete m;
            } else {
                // The master's table must forget the slave before it is deleted, or it would keep
                // a dangling pointer.
                for (CModele*& e : maitre->m_pEsclaves)
                    if (e == m) e = nullptr;
                delete m;
            }
        }
        return Variant(n);
    });
    method(u"Gettables", 57, 2, 2, [this](Call& c) {
        db::Connection con;
        const Variant& a = c.arg(0);
        // Accepts either an existing connection object, used as it is, or a connection string,
        // opened here for this call.
        if (a.vt() == com::VT_DISPATCH) {
            if (!com::connectionOf(a.object(), con)) throw com::Error(com::E_INVALIDARG);
        } else {
            const std::string t = c.text(0);
            con.setConnectionString(t);
            if (m_pSite && refuse(con.dataSource().empty() ? t : con.dataSource()))
                throw com::Error(com::E_ACCESSDENIED);
            con.open();
        }
        const int quoi = c.int32(1);
        db::Recordset rs = con.openSchema(db::adSchemaTables);
        std::string r;
        for (; !rs.eof(); rs.moveNext()) {
            std::string nom, type;
            db::toText(rs.field("TABLE_NAME").value(), db::adVarWChar, nom);
            db::toText(rs.field("TABLE_TYPE").value(), db::adVarWChar, type);
            std::string haut = type;
            // The type is compared in capitals of code page 1252; the original spelling is kept
            // for the trace.
            for (char& ch : haut) ch = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(ch)));
            // The bits add up: 1 lists types beginning with TABLE, 2 VIEW and 4 LINK, so 3 gives
            // tables and views. A type such as "SYSTEM TABLE" does not begin with TABLE and
            // appears only with -1, which lists everything.
            const bool liste = quoi == -1 || ((quoi & 1) && haut.rfind("TABLE", 0) == 0) ||
                               ((quoi & 2) && haut.rfind("VIEW", 0) == 0) || ((quoi & 4) && haut.rfind("LINK", 0) == 0);
            if (!liste) continue;
            // A semicolon follows each name, the last included.
            r += nom + ";";
            trace("\n  %s %s", nom.c_str(), type.c_str());
        }
        return texte(r);
    });
    method(u"ExecWbDoc", 58, 3, 3, [](Call& c) {
        web::Page* p = c.arg(0).vt() == com::VT_DISPATCH ? pageDe(c.arg(0).object()) : nullptr;
        const int cmd = c.int32(1), option = c.int32(2);
        trace("\n spContainer=%x ", p ? 1u : 0u);
        trace("; spSP=%x ", p ? 1u : 0u);
        trace("; spWB=%x ", p ? 1u : 0u);
        // The three traces above come before this test, so a failed lookup shows up as zeros in
        // the debug output.
        if (!p) return Variant();
        const com::HResult h = p->execCommand(cmd, option);
        trace("\n ExecWb(%x,%x) hr=%d", cmd, option, h);
        return Variant();
    });
}
