// Draw order of the current space.
#include "wyn/vectorbase/Ordre.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/strings/STR.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "wyn/channels/DessinEcran.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauUser.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"

namespace {

// Sets the draw order of the current space, by style in sregen or by hand in sordre. sregen makes
// one record per entity, sorts by style and layer so that equal styles are adjacent, lets
// ordre_cle give each run its key, then sorts by key and hands the ids to the draw order table.
// sordre moves selected entities to the bottom or top of that table. Both find the space through
// espace_courant and finish with a regeneration.
constexpr uint64_t kCarr = 9000, kCarrZone = 8990;
// Two letters packed into one integer, 100 * 256 + 102 = 25702, to be compared with what LitCle
// returns.
constexpr int kCleDf = ('d' << 8) | 'f';

// Ids travel as plain 64-bit words, so one field can hold either an id or a grid constant. Sorting
// them brings equal styles together but has no alphabetical meaning.
uint64_t mot(cad::ObjectId id)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id.stub()));
}

cad::ObjectId id(uint64_t m)
{
    return cad::ObjectId(reinterpret_cast<cad::ObjectStub*>(static_cast<uintptr_t>(m)));
}

// Compares rather than subtracts: the difference of two unsigned 64-bit values wraps and would not
// fit an int.
int signe(uint64_t a, uint64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

std::string nomSymbole(uint64_t m)
{
    // The grid constants are not ids, and turning them into a stub would open an invalid address.
    // They read as nameless, like 0.
    if (m == kCarr || m == kCarrZone || m == 0) return "";
    cad::ObjectPtr<cad::SymbolTableRecord> r(id(m), cad::OpenMode::Read);
    if (!r) return "";
    std::string n = sys::fromUtf16(r->name());
    STR::Majuscules(n.data());
    return n;
}

int modeOrdre()
{
    // Values other than 1 and 2 fall back to 0, which regenerates without ordering.
    const int m = dialcarto_ecran ? dialcarto_ecran->ordre_entites : 0;
    return m == 1 || m == 2 ? m : 0;
}

// "_REGEN": inside a command (the host runs none within another) once it
// has ended.
void regenere()
{
    if (cad::activeCommands().empty()) cad::runCommandText(u"_REGEN\n");
    else cad::queueCommandString(u"_REGEN\n");
    cad::prompt(u"\n");
}

void sregen()
{
    sd_ini(0, 0);
    if (!dialcarto_ecran) return;
    cad::ObjectId espace;
    IterateurIds* brut = nullptr;
    int nombre = 0;
    if (!espace_courant(espace, &brut, &nombre)) return;
    // The iterator was allocated with new in espace_courant; it is taken over at once so that an
    // exception in the loop still releases it.
    std::unique_ptr<IterateurIds> it(brut);
    const int mode = modeOrdre();
    setvar_short(u"SORTENTS", 127);
    cad::ObjectId parCalque, parBloc;
    tbl_ltype_id("BYLAYER", &parCalque, 1);
    tbl_ltype_id("BYBLOCK", &parBloc, 1);
    std::vector<ordre_entite> entrees(static_cast<size_t>(nombre) + 1, ordre_entite{});
    struct Calque {
        bool verrouille = false;
        uint64_t grille = 0;
    };
    std::unordered_map<uint64_t, Calque> calques;
    size_t n = 0;
    std::clock_t tic = std::clock();
    int vus = 0;
    for (; it && !it->done(); it->step()) {
        const cad::ObjectId e = it->objectId();
        // Counts the skipped entities too, so it only grows and keeps the original order between
        // equal keys.
        const int sequence = vus++;
        if (vus % 2000 == 0) {
            const std::clock_t t = std::clock();
            mprintf("\n%d %ld", vus, static_cast<long>(t - tic));
            tic = t;
        }
        if (mode == 0) {
            // No order is worked out in this mode: the entity is opened for writing and released
            // unchanged, and the regeneration follows.
            cad::ObjectPtr<cad::Entity> w(e, cad::OpenMode::Write);
            continue;
        }
        cad::ObjectPtr<cad::Entity> ent(e, cad::OpenMode::Read);
        if (!ent || ent->isKindOf(cad::Viewport::desc())) continue;
        if (n >= entrees.size()) break;
        ordre_entite& x = entrees[n];
        x = ordre_entite{};
        x.entite = mot(e);
        x.sequence = sequence;
        x.calque = mot(ent->layerId());
        // Each layer opened once: its lock and, in mode 1, its grid kind.
        auto c = calques.find(x.calque);
        if (c == calques.end()) {
            Calque infos;
            cad::ObjectPtr<cad::LayerTableRecord> calque(ent->layerId(), cad::OpenMode::Read);
            if (calque) {
                infos.verrouille = calque->isLocked();
                const std::string nom = sys::fromUtf16(calque->name());
                const char* sans = STR::Layer(nom.c_str());
                std::string t = sans ? sans : "";
                STR::Majuscules(t.data());
                infos.grille = t == "CARR" ? kCarr : t == "CARRZONE" ? kCarrZone : 0;
            }
            c = calques.emplace(x.calque, infos).first;
        }
        // n is not advanced, so the next entity fills this slot again. Entities on locked layers
        // are thus absent from the list given to the table.
        if (c->second.verrouille) continue;
        // In mode 1 a grid layer puts a constant in place of the style id; genre 1000 then makes
        // ordre_cle answer 0, ahead of the other keys of that mode.
        if (mode == 1 && c->second.grille) {
            x.style = c->second.grille;
            x.genre = 1000;
        }
        if (x.genre != 1000) {
            static const std::string aucune;
            // genre tells what style points to: 7 a text style, 2 a block, 6 a linetype, 8 a
            // layer. Images (9) and hatches (10) also use their layer, but keep a genre of their
            // own to get a low key.
            const std::string& classe = ent->isA() ? ent->isA()->dxfName : aucune;
            if (classe == "TEXT" || classe == "MTEXT") {
                x.genre = 7;
                const auto* t = cad::objectCast<cad::Text>(ent.get());
                const auto* m = cad::objectCast<cad::MText>(ent.get());
                x.style = mot(t ? t->textStyle() : m ? m->textStyle() : cad::ObjectId());
            } else if (classe == "INSERT") {
                x.genre = 2;
                const auto* b = cad::objectCast<cad::BlockReference>(ent.get());
                x.style = b ? mot(b->blockTableRecord()) : 0;
            } else if (classe == "IMAGE") {
                x.genre = 9;
                x.style = x.calque;
            } else if (classe == "HATCH") {
                x.genre = 10;
                x.style = x.calque;
            } else {
                const cad::ObjectId lt = ent->linetypeId();
                // A linetype inherited from the layer or block does not set the entity apart, so
                // its layer stands in as the style.
                if (lt.isNull() || lt == parCalque || lt == parBloc) {
                    x.genre = 8;
                    x.style = x.calque;
                } else {
                    x.genre = 6;
                    x.style = mot(lt);
                }
            }
        }
        ++n;
    }
    if (mode != 0 && n) {
        // Both orders are stable sorts: entries of equal keys keep the order
        // they came in, as the sorted index placing each after its equals.
        std::vector<ordre_entite*> index(n);
        for (size_t i = 0; i < n; ++i) index[i] = &entrees[i];
        std::stable_sort(index.begin(), index.end(), [](const ordre_entite* a, const ordre_entite* b) {
            return ordre_compare_style(a, b, nullptr) < 0;
        });
        ordre_etat etat;
        etat.mode = mode;
        for (ordre_entite* x : index) ordre_cle(x, &etat);
        std::stable_sort(index.begin(), index.end(), [](const ordre_entite* a, const ordre_entite* b) {
            return ordre_compare_cle(a, b, nullptr) < 0;
        });
        std::vector<cad::ObjectId> ids;
        ids.reserve(n);
        // The list runs from the lowest key to the highest, that is from what is drawn first to
        // what ends on top.
        for (const ordre_entite* x : index) ids.push_back(id(x->entite));
        cad::DrawOrderTable* table = nullptr;
        if (cad::getDrawOrderTable(espace, table, cad::OpenMode::Write, true) == cad::eOk && table) {
            table->setRelativeDrawOrder(ids);
            table->close();
        }
    }
    regenere();
}

void sordre()
{
    sd_ini(0, 0);
    cad::ObjectId espace;
    if (!espace_courant(espace, nullptr, nullptr)) return;
    cad::DrawOrderTable* table = nullptr;
    if (cad::getDrawOrderTable(espace, table, cad::OpenMode::Write, true) != cad::eOk || !table) return;
    // Closes the table on an early exit, including an exception during the two selections. The
    // normal path closes it sooner and clears t, so the destructor does not close it twice.
    struct Ferme {
        cad::DrawOrderTable* t;
        ~Ferme()
        {
            if (t) t->close();
        }
    } ferme{table};
    int comptes[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        _print("\nSelection ordonnée des entités à mettre %s", k == 0 ? "dessous:" : "dessus: ");
        cad::AdsName ss = {0, 0};
        // A refused selection skips only its own half: the other question is still asked and this
        // count stays 0.
        if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) continue;
        std::vector<cad::ObjectId> ids;
        ss_ids_visibles(ss, ids, 4);
        if (ss[0] || ss[1]) cad::ssFree(ss);
        if (ids.empty()) continue;
        comptes[k] = static_cast<int>(ids.size());
        if (k == 0) table->moveToBottom(ids);
        else table->moveToTop(ids);
    }
    // The table has been open for writing since before the prompts; it is closed here so that the
    // regeneration does not meet it still open.
    ferme.t->close();
    ferme.t = nullptr;
    _print("\n %d Entités mises dessous ; %d Entités mises dessus ", comptes[0], comptes[1]);
    regenere();
}

}  // namespace

bool espace_courant(cad::ObjectId& espace, IterateurIds** iterateur, int* nombre)
{
    cad::Database* db = db_courante(0);
    if (!db) return false;
    int tilemode = 1, cvport = 2;
    cad::getVarInt(u"TILEMODE", tilemode);
    cad::getVarInt(u"CVPORT", cvport);
    // Paper space is current only with TILEMODE 0 and CVPORT 1; with TILEMODE 0 and another
    // CVPORT, work goes on in model space through a viewport. The starting values 1 and 2 also
    // mean model space.
    const int modele = tilemode == 1 || cvport != 1 ? 1 : 0;
    espace = espace_id(modele, db);
    if (espace.isNull()) return false;
    if (iterateur || nombre) {
        std::vector<cad::ObjectId> ids;
        espace_ids(ids, modele, db);
        if (nombre) *nombre = static_cast<int>(ids.size());
        // The caller owns the new iterator and must delete it.
        if (iterateur) *iterateur = new IterateurIds(std::move(ids));
    }
    return true;
}

// Style comes first because ordre_cle needs equal styles side by side; the layer only orders
// entries within one style.
int ordre_compare_style(const void* a, const void* b, const void*)
{
    const auto* x = static_cast<const ordre_entite*>(a);
    const auto* y = static_cast<const ordre_entite*>(b);
    if (const int s = signe(x->style, y->style)) return s;
    return signe(x->calque, y->calque);
}

int ordre_compare_cle(const void* a, const void* b, const void*)
{
    const auto* x = static_cast<const ordre_entite*>(a);
    const auto* y = static_cast<const ordre_entite*>(b);
    if (x->cle != y->cle) return x->cle < y->cle ? -1 : 1;
    // The position in the space decides between equal keys, so entities of one rank keep their
    // former order.
    return x->sequence < y->sequence ? -1 : x->sequence > y->sequence ? 1 : 0;
}

// Relies on entries arriving in style order: the key is worked out when style or genre changes and
// repeated from etat for the rest of the run. In mode 1, 500 texts of one style read its name once
// and all get 7000.
void ordre_cle(ordre_entite* e, ordre_etat* etat)
{
    if (e->genre == 1000) {
        e->cle = 0;
        return;
    }
    if (e->style != etat->style || e->genre != etat->genre) {
        etat->style = e->style;
        // Noted before the switch can rewrite e->genre to 8, so the next image or hatch of the
        // same layer still compares equal and reuses the key.
        etat->genre = e->genre;
        etat->cle = 5000;
        if (etat->mode == 1 || etat->mode == 2) {
            const std::string nom = nomSymbole(e->style);
            switch (e->genre) {
            case 2: etat->cle = 6000; break;
            // The name is already in upper case: "S12" gives 3000 and "AXE" 4000. An empty name
            // has a zero as nom[0] and also gives 4000.
            case 6: etat->cle = nom[0] == 'S' ? 3000 : 4000; break;
            case 7: etat->cle = 7000; break;
            case 8: etat->cle = 5000; break;
            case 9:
                etat->cle = 1000;
                // The style is already the layer, so genre 8 keeps ordre_cle_style from trying the
                // layer a second time.
                e->genre = 8;
                break;
            case 10:
                etat->cle = 1010;
                e->genre = 8;
                break;
            default: break;
            }
            if (etat->mode == 2) ordre_cle_style(e, etat, nom.c_str());
        } else {
            etat->cle = e->cle;
        }
    }
    e->cle = etat->cle;
}

void ordre_cle_style(ordre_entite* e, ordre_etat* etat, const char* nom)
{
    if (etat->mode != 2 || !dialcarto_ecran || !dialcarto_ecran->jeu || !nom) return;
    cartolgn d(dialcarto_ecran);
    // A line found for the name ends the search even when it has no "df" item or an unreadable
    // one; the key set by ordre_cle then stays.
    if (*nom && d.trouve_ligne(nom, dialcarto_ecran->user_ordre, 6) && d.texte_travail && *d.texte_travail) {
        CWauUser u(d.texte_travail);
        while (u.ItemSuivant() > 0)
            if (u.LitCle() == kCleDf) {
                int v = 0;
                if (u.LitInt(&v) >= 0) etat->cle = v;
                break;
            }
        return;
    }
    // The style has no line of its own, so the name of the layer is tried once. Setting genre to 8
    // before the recursive call is what ends it: the second call can go no further than this test.
    if (e->genre == 8) return;
    e->genre = 8;
    cad::ObjectPtr<cad::LayerTableRecord> calque(id(e->calque), cad::OpenMode::Read);
    if (!calque) return;
    const std::string n = sys::fromUtf16(calque->name());
    const char* sans = STR::Layer(n.c_str());
    std::string s = sans ? sans : "";
    STR::Majuscules(s.data());
    ordre_cle_style(e, etat, s.c_str());
}

// Exceptions stop here with a message instead of passing into the host; the iterator of sregen is
// released on the way out.
void SREGEN()
{
    try {
        sregen();
    } catch (...) {
        _print("\nProbleme avec SREGEN");
    }
}

// An exception inside sordre first closes the draw order table through its guard, then ends here
// as a message.
void SORDRE()
{
    try {
        sordre();
    } catch (...) {
        _print("\nProbleme avec SORDRE");
    }
}
