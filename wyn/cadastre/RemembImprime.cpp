// SRIMP: land-consolidation forms printed by a worker thread.
#include "wyn/cadastre/RemembImprime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Selection.h"
#include "platform/com/Dispatch.h"
#include "platform/sys/bus.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/Remembrement.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/CTavikHtml.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Gardes.h"

namespace {

// The last job started; its thread is joined before the next one and when
// the plug-in goes.
struct Impression {
    // Held while a thread is joined, replaced or started, so that SRIMP and
    // rememb_impression_attend do not handle fil together.
    std::mutex m;
    std::thread fil;
    // Means that the forms are still being produced. It goes false while the thread may still be
    // serving its window, so it does not tell whether fil can be joined without waiting.
    std::atomic<bool> en_cours{false};
    // The forms' browser window belongs to the job's thread, which serves
    // it until the next job or the plug-in's unload asks it to close.
    std::atomic<bool> fermer{false};
    // Written by the job's thread and read after the join, which is why it needs no atomic.
    int code = -1;
    ~Impression()
    {
        // Destroying a std::thread that is still joinable would terminate the process.
        if (fil.joinable()) fil.join();
    }
};

Impression& impression()
{
    static Impression i;
    return i;
}

void srimp()
{
    Impression& job = impression();
    if (job.en_cours) {
        _print("\nImpression en cours : attendez la fin");
        return;
    }
    std::u16string saisi;
    // Only a cancel ends here; an empty name goes on and counts as an owner-account model.
    if (cad::getString(true, large("\nNom du Document (C.. ou E.. : "), saisi, 250) == cad::RTCAN) return;
    std::string modele = etroit(saisi.c_str());
    if (modele.size() > 250) modele.resize(250);
    _print("%s", modele.c_str());
    STR::Majuscules(modele.data());
    const std::string base = chtdef.m_Fichiers;
    if (base.size() < 3) {
        sys::messageBox(0, "Vous devez avoir une base de donnée remembrement en ligne", "Wyn", sys::MB_OK);
        return;
    }
    _print("\nBlocks Parcelles à Traiter : ");
    SelectionGarde jeu;
    {
        Cresbuf f;
        filtre_depuis_texte(f, "0=INSERT;2=1PARC*,1S21*", nullptr);
        if (cad::ssGet(u"", nullptr, nullptr, nullptr, f.head, jeu.ss) != cad::RTNORM) return;
    }
    int32_t n = 0;
    cad::ssLength(jeu.ss, n);
    if (n < 1) return;

    // The keys are read here, where the drawing lives.
    TravailImpression t;
    t.modele = modele;
    t.base = base;
    // Relies on the upper-casing above: "e12" typed by the user selects the farmer forms too.
    t.exploitants = !modele.empty() && modele[0] == 'E';
    // The set removes duplicates and sorts, so several parcels of one farmer or account give a
    // single form.
    std::set<std::string> cles;
    CRemembrement rem;
    CCentroRememb c;
    RecordGarde r;
    for (int32_t i = 0; i < n; ++i) {
        cad::AdsName nom = {0, 0};
        if (cad::ssName(jeu.ss, i, nom) != cad::RTNORM) continue;
        _UENT* lu = AutoCAD_lit_e_s(r.r, nom, 1);
        if (!lu) continue;
        r.r = lu;
        // The same centroid object serves for each block; LitCentroRememb resets its class and
        // farmer fields when given one.
        if (r->type != T_INSERT || !rem.LitCentroRememb(r.r, &c)) continue;
        if (c.type != CENTRO_PARC && c.type != CENTRO_PARCN) continue;
        std::string cle;
        if (t.exploitants) {
            if (c.exploitant == 0) continue;
            char k[32];
            // The padding makes text order follow number order for positive numbers of up to six
            // digits: "     9" sorts before "    12", while "9" would sort after "12".
            std::snprintf(k, sizeof k, "%6d", static_cast<int>(c.exploitant));
            cle = k;
        } else {
            if (!c.folio[0]) continue;
            cle = c.folio;
        }
        // Cut before the insertion, so folios that share their first ten characters count as one
        // key.
        if (cle.size() > 10) cle.resize(10);
        cles.insert(cle);
    }
    // Given back before the join below, which may have to wait for the previous job's thread.
    jeu.libere();
    t.cles.assign(cles.begin(), cles.end());

    std::lock_guard<std::mutex> g(job.m);
    // The order matters. The previous thread leaves its window loop only when fermer is set, so
    // this precedes the join; the flag is then lowered before the new thread starts, or the new
    // job would close its forms as soon as they were shown.
    job.fermer = true;
    if (job.fil.joinable()) job.fil.join();
    job.fermer = false;
    // Raised before the thread exists, so that the job's own reset to false cannot come first and
    // be overwritten.
    job.en_cours = true;
    // The job data moves into the closure, so the thread depends on no local variable of this
    // function.
    job.fil = std::thread([t = std::move(t)] {
        Impression& j = impression();
        const int code = rememb_imprime(t);
        j.code = code;
        // Covers the early and failed returns, which do not lower the flag themselves. It cannot
        // clear a newer job's flag, because that job joins this thread before raising its own.
        j.en_cours = false;
    });
}

}  // namespace

std::string rememb_litteral_script(const std::string& texte)
{
    std::string r;
    for (size_t i = 0; i < texte.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(texte[i]);
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\'': r += "\\'"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '<':
            r += '<';
            // In an HTML page "</" could end the script element. "<\/" means the same to the
            // script, and the slash is skipped because it has just been written.
            if (i + 1 < texte.size() && texte[i + 1] == '/') {
                r += "\\/";
                ++i;
            }
            break;
        default:
            // Other control characters become two hex digits, a tab giving \x09; bytes from 0x80
            // up pass unchanged.
            if (c < 0x20 || c == 0x7F) {
                char h[8];
                std::snprintf(h, sizeof h, "\\x%02x", c);
                r += h;
            } else {
                r += static_cast<char>(c);
            }
        }
    }
    return r;
}

// Runs from start to end on one thread: the HTML object is created, used and destroyed here, and
// its window gets its messages from the loop below.
int rememb_imprime(const TravailImpression& t)
{
    try {
        RegTavikOcx(1);
        CTavikHtml html;
        if (!html.m_pIHtml) {
            mprintf("\nSRIMP : Erreur %s", com::statusText(html.m_hr).c_str());
            return 0;
        }
        html.OpenDB(t.base.c_str());
        if (html.GetStr("$DATABASE").empty()) {
            char texte[600];
            std::snprintf(texte, sizeof texte, "Probleme d'ouverture de la base de donnée :\n%s", t.base.c_str());
            sys::messageBox(0, texte, "Wyn", sys::MB_OK);
            return 0;
        }
        if (html.OpenModele(t.modele.c_str()) <= 0) {
            // The database is already open at this point, so a refused model has to close it
            // before leaving.
            html.CloseDB();
            return 0;
        }
        html.SetDouble("$Page1", 1);
        html.SetStr("$DETAILPNOV", "True");
        html.SetStr("$DETAILPANC", "True");
        html.SetStr("$CCATEGORIE", "True");
        html.SetDouble("Personne", -1);
        html.ExeScript("INITGEN();");
        for (const std::string& cle : t.cles) {
            // A farmer key goes in bare, as a number whose leading blanks the script ignores:
            // "IMPEXPLOITANT(    42);". A folio is text and needs quotes and escaping.
            const std::string s = t.exploitants ? "IMPEXPLOITANT(" + cle + ");"
                                                : "IMPFOLIO('" + rememb_litteral_script(cle) + "');";
            html.ExeScript(s.c_str());
        }
        html.ExeScript("CLOSGEN();");
        html.CloseW();
        html.CloseDB();
        html.IExplore("");
        html.CloseDB();
        // Printed: another job may start, which closes this one's window.
        Impression& j = impression();
        j.en_cours = false;
        // A window receives messages only on the thread that made it, so this thread must keep
        // dispatching them or the forms would freeze. The pause avoids a busy loop and means that
        // fermer is noticed after about 20 ms.
        while (!j.fermer) {
            sys::Msg m;
            while (sys::peekMessage(m)) sys::dispatchMessage(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        html.CloseModele("22");
        return 1;
    } catch (const com::Error& e) {
        // An exception leaving a thread's function would terminate the process, so errors end here
        // as a console message and the result 0.
        mprintf("\nSRIMP : Erreur %s", e.text().c_str());
    } catch (const std::exception& e) {
        mprintf("\nSRIMP : Erreur %s", e.what());
    }
    return 0;
}

int rememb_impression_attend()
{
    Impression& j = impression();
    std::lock_guard<std::mutex> g(j.m);
    // Same sequence as at the start of a new job: ask for the close, join, then lower the flag.
    j.fermer = true;
    if (j.fil.joinable()) j.fil.join();
    j.fermer = false;
    const int code = j.code;
    // Reset so that a second wait with no job between reports -1 rather than the old code.
    j.code = -1;
    return code;
}

void SRIMP()
{
    try {
        srimp();
    } catch (...) {
        _print("\nProbleme avec SRIMP");
    }
}
