/*
 * Recodes a drawing from a script, copies attribute values between two tags of a block, and adds
 * closed areas per layer into a workbook table. The script runs line by line on one Recodeur,
 * whose rename switch, selection and counters carry over, so a line depends on those before it. A
 * recoding line first tries to rename the table record, which its objects follow with no edit, and
 * walks the entities when that is not enough. The area command checks the table, sums the areas,
 * then fills one row per zone file. Answers kept in the globals serve as defaults for the next
 * call.
 */
#include "wyn/drafting/Recodage.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "wyn/channels/CachesTables.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/drafting/RecodageLecture.h"
#include "wyn/drafting/Zones.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/zones/GestionZone.h"

std::string srecodif_fichier;
std::string sattcopy_origine, sattcopy_cible;
// 6 makes SATTCOPY empty the source attribute after the copy; 7, the starting value, leaves it as
// it is.
int sattcopy_efface = 7;
std::string sscumxls_classeur, sscumxls_table = "TABLEACAD";

namespace {

// Works byte by byte on cp1252 text; the cast to unsigned char keeps accented letters, above 127,
// from reaching the table as negative numbers.
std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool egaux(const std::string& a, const std::string& b) { return majuscules(a) == majuscules(b); }

std::string nom(const std::u16string& s) { return sys::fromUtf16(s); }

// --- SRECODIF.

// The classes the entity pass tests on every object, looked up once.
const cad::ClassInfo* const kReference = cad::BlockReference::desc();
const cad::ClassInfo* const kPolyligne = cad::PolylineBase::desc();

// The state of one script run. Its fields live across lines, while calques is rebuilt by each P or
// N line that reaches the entity pass.
struct Recodeur {
    RecodifCompteurs n;
    // Set by BYRENAME. Non-zero lets a line rename the table record first; 0 sends it straight to
    // the entities.
    int renomme = 1;
    bool passe = true;  // an entity pass is active
    // Tells "no SSGET yet", when the whole drawing is walked, from an SSGET that ran, when ids
    // alone counts even if empty.
    bool selection = false;
    std::vector<cad::ObjectId> ids;  // the SSGET selection
    // A P line's layers: each concerned layer of the drawing and the name
    // of the layer its objects go to, made at its first use (null id: it
    // could not be made).
    struct Cible {
        std::string nom;
        cad::ObjectId id;
        // Set before the layer is looked up, so a layer that cannot be made is tried once per line
        // and not again for each of its objects.
        bool cherche = false;
    };
    // Keyed by the layer an object is on now. Nothing is inserted during the entity walk, so a
    // reference to an element stays good there.
    std::unordered_map<cad::ObjectId, Cible, cad::ObjectIdHash> calques;

    // Recoding adds and removes no entity: both spaces are read once.
    std::vector<cad::ObjectId> tout;
    // A flag of its own, since an empty drawing would leave tout empty and be read again at each
    // line.
    bool tout_lu = false;
    const std::vector<cad::ObjectId>& entites()
    {
        if (selection) return ids;
        if (!tout_lu) {
            std::vector<cad::ObjectId> p;
            espace_ids(tout, 1);
            espace_ids(p, 0);
            tout.insert(tout.end(), p.begin(), p.end());
            tout_lu = true;
        }
        return tout;
    }

    // The record of a table found (S, T, L), made when asked.
    static int cherche(char table, const std::string& n, cad::ObjectId& id, bool cree)
    {
        switch (table) {
        case 'S': return tbl_block_id(n.c_str(), &id, cree ? 2 : 0);
        case 'T': return tbl_style_id(n.c_str(), &id, cree ? 1 : 0);
        // Any other letter ends up here as a linetype, so the caller tests the table letter before
        // calling.
        default: return tbl_ltype_id(n.c_str(), &id, cree ? 1 : 0);
        }
    }

    static bool renomme_record(const cad::ObjectId& id, const std::string& nouveau)
    {
        cad::ObjectPtr<cad::SymbolTableRecord> r(id, cad::OpenMode::Write);
        if (!r || r->setName(large(nouveau.c_str())) != cad::eOk) return false;
        // The rename changes what a name leads to, so the table caches are emptied before the next
        // lookup by name.
        tbl_cache_raz();
        return true;
    }

    // The zone layer's new name ("" when the layer is not concerned).
    static std::string calque_recode(const std::string& calque, const std::string& ancien, const std::string& nouveau)
    {
        // An empty result means "leave this layer", so layers whose name starts with "$" are left
        // out even when the old name is the same.
        if (calque.empty() || calque[0] == '$') return {};
        if (egaux(calque, ancien)) return nouveau;
        const size_t d = calque.find('$');
        // With MUR to become CLOISON, layer "mur" gives "CLOISON" by the test above. For "A$MUR",
        // when part 6 is "MUR" and part 5 is "A", the result is "A$CLOISON": the zone stays and
        // the other part changes.
        if (d != std::string::npos && egaux(zone_nom_separe(calque, 6), ancien))
            return zone_nom_separe(calque, 5) + "$" + nouveau;
        return {};
    }

    // Runs one recoding line in two stages: rename the records, then move objects one at a time if
    // a rename was not wanted, not possible or refused. Returning early after a full rename is
    // right because objects point to the record by id and not by name.
    void ligne(const RecodifLigne& l)
    {
        const char table = l.table(), objets = l.objets();
        const bool tout = l.ancien == "*";
        // "*" names no single record, so it excludes a rename.
        const bool renommer = renomme != 0 && !tout;
        cad::ObjectId ancien, nouveau;
        if (table == 'S' || table == 'T' || table == 'L') {
            const bool trouve = cherche(table, l.ancien, ancien, false) == 0 && !ancien.isNull();
            // A missing old name ends the line, except for a linetype without rename: "*" is not
            // found as a linetype, yet the line must go on, and modifie then skips the comparison
            // with ancien.
            if (!trouve && (table != 'L' || renommer)) return;
            // A rename is tried when the new name is still free. If it exists already, two records
            // cannot share it, and the objects are moved to the existing record instead.
            if (cherche(table, l.nouveau, nouveau, false) != 0 || nouveau.isNull()) {
                nouveau = {};
                // Renaming a style reaches whatever uses it, attributes included. A type of more
                // than one letter, such as TP, restricts the objects, so it goes through the
                // entities.
                if (renommer && trouve && (table != 'T' || l.type.size() == 1)) {
                    if (renomme_record(ancien, l.nouveau)) {
                        ++n.renommes;
                        return;
                    }
                    ++n.erreurs_renomme;
                    // With no entity pass to follow, stop here: the record made below would have
                    // no object moved to it.
                    if (!passe) return;
                }
                if (cherche(table, l.nouveau, nouveau, true) != 0 || nouveau.isNull()) {
                    ++n.erreurs_modif;
                    return;
                }
            }
        } else if (table == 'P' || table == 'N') {
            if (tout) return;
            // Several layers can match one line, the plain name and its "zone$name" forms. If
            // three match and one refuses its new name, renommes grows by 2 and erreurs_renomme by
            // 1, and the entity pass handles the one left, since the two others no longer carry
            // the old name.
            if (renommer) {
                int echecs = 0;
                std::unique_ptr<IterateurIds> it(table_iterateur(8));
                for (; it && !it->done(); it->step()) {
                    cad::ObjectPtr<cad::SymbolTableRecord> r(it->objectId(), cad::OpenMode::Write);
                    if (!r) continue;
                    const std::string c = calque_recode(nom(r->name()), l.ancien, l.nouveau);
                    if (c.empty()) continue;
                    if (r->setName(large(c.c_str())) == cad::eOk) ++n.renommes;
                    else ++echecs;
                }
                tbl_cache_raz();
                // No refusal, or no matching layer at all: nothing is left for the entities.
                if (!echecs) return;
                n.erreurs_renomme += echecs;
            }
        } else {
            return;
        }
        if (!passe) return;
        if (table == 'P' || table == 'N') {
            // The layer each concerned layer's objects go to, read once.
            calques.clear();
            std::unique_ptr<IterateurIds> it(table_iterateur(8));
            for (; it && !it->done(); it->step()) {
                cad::ObjectPtr<cad::SymbolTableRecord> r(it->objectId(), cad::OpenMode::Read);
                if (!r) continue;
                // Read after the renames above, so what matches here is what still has to be
                // moved.
                std::string c = calque_recode(nom(r->name()), l.ancien, l.nouveau);
                if (!c.empty()) calques[it->objectId()].nom = std::move(c);
            }
        }
        for (const cad::ObjectId& id : entites()) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (!e) {
                // An object that cannot be opened for writing counts as one error and the walk
                // goes on.
                ++n.erreurs_modif;
                continue;
            }
            modifie(e.get(), l, ancien, nouveau);
            // Attributes are not in the space's own list; they are reached through their block
            // reference. P stops at the main entities. For A, modifie passes over the block itself
            // but its attributes are still visited here.
            if (objets == 'P' || e->isA() != kReference) continue;
            for (const cad::ObjectId& a : static_cast<cad::BlockReference*>(e.get())->attributeIds()) {
                cad::ObjectPtr<cad::Entity> x(a, cad::OpenMode::Write);
                if (!x) {
                    ++n.erreurs_modif;
                    continue;
                }
                modifie(x.get(), l, ancien, nouveau);
            }
        }
    }

    void compte(bool ok) { ok ? ++n.modifies : ++n.erreurs_modif; }

    // Applies the line to one open object. An object that does not match returns without touching
    // the counters, so they count real attempts, a block and its attributes separately.
    void modifie(cad::Entity* o, const RecodifLigne& l, const cad::ObjectId& ancien, const cad::ObjectId& nouveau)
    {
        const char objets = l.objets();
        if (objets == 'A' || objets == 'T') {
            const bool attribut = o->isKindOf(cad::Attribute::desc());
            // A keeps attributes alone, T keeps what is not an attribute; other letters let both
            // through.
            if ((objets == 'A' && !attribut) || (objets == 'T' && attribut)) return;
        }
        const bool tout = l.ancien.size() == 1 && l.ancien[0] == '*';
        switch (l.table()) {
        case 'L': {
            if (!tout && o->linetypeId() != ancien) return;
            bool ok = o->setLinetype(nouveau) == cad::eOk;
            // The vertices are entities with a linetype of their own and must follow the polyline.
            if (auto* p = o->isKindOf(kPolyligne) ? static_cast<cad::PolylineBase*>(o) : nullptr)
                for (const cad::ObjectId& v : p->vertexIds()) {
                    cad::ObjectPtr<cad::Entity> s(v, cad::OpenMode::Write);
                    // The call stands before "&& ok" so that it still runs after an earlier
                    // failure. With five vertices and one refusing, the other four are changed and
                    // the polyline counts as a single error.
                    if (s) ok = s->setLinetype(nouveau) == cad::eOk && ok;
                }
            compte(ok);
            return;
        }
        case 'T': {
            auto* t = cad::objectCast<cad::Text>(o);
            if (!t || (!tout && t->textStyle() != ancien)) return;
            t->setTextStyle(nouveau);
            compte(true);
            return;
        }
        case 'S': {
            auto* b = cad::objectCast<cad::BlockReference>(o);
            if (!b || (!tout && b->blockTableRecord() != ancien)) return;
            compte(b->setBlockTableRecord(nouveau) == cad::eOk);
            return;
        }
        default: {
            // A layer absent from the map is not concerned by the line.
            const auto c = calques.find(o->layerId());
            if (c == calques.end()) return;
            Cible& k = c->second;
            if (!k.cherche) {
                k.cherche = true;
                if (tbl_layer_id(k.nom.c_str(), &k.id, 1) != 0) k.id = {};
            }
            if (k.id.isNull()) {
                // Counted for each object that stays on its old layer because the new one could
                // not be made.
                ++n.erreurs_modif;
                return;
            }
            compte(o->setLayer(k.id) == cad::eOk);
        }
        }
    }
};

// --- SSCUMXLS.

std::string texte_valeur(const db::Value& v, bool* lu = nullptr)
{
    if (lu) *lu = true;
    switch (v.kind()) {
    case db::Value::Kind::Text: return v.text();
    case db::Value::Kind::Integer: return std::to_string(v.integer());
    case db::Value::Kind::Double: {
        char b[64];
        // Fifteen significant digits without trailing zeros: 12.0 gives "12" and 0.1 gives "0.1".
        std::snprintf(b, sizeof b, "%.15g", v.real());
        return b;
    }
    default:
        // The flag separates a value of another kind, such as a null cell, from a text that is
        // really empty; both return "".
        if (lu) *lu = false;
        return {};
    }
}

std::string rogne(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // For a string of blanks the first loop has emptied s and i is 0, so the result is "".
    return s.substr(i);
}

// "[name]" with "]" doubled: the table name can only name a table.
std::string entre_crochets(const std::string& t)
{
    // "A]B" becomes "[A]]B]".
    std::string r = "[";
    for (char c : t) {
        r += c;
        if (c == ']') r += ']';
    }
    return r + "]";
}

}  // namespace

// Reads the script and applies each line at once, in order: BYRENAME and SSGET act on the lines
// below them, not on those above.
RecodifCompteurs recodif_traite(std::string_view contenu)
{
    Recodeur r;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        // The last line may lack its newline. A carriage return before a newline stays in the text
        // given to recodif_lit.
        if (fin == std::string::npos) fin = contenu.size();
        const RecodifLigne l = recodif_lit(contenu.substr(debut, fin - debut));
        debut = fin + 1;
        switch (l.genre) {
        case RecodifLigne::Renomme: r.renomme = l.renomme; break;
        // Switches the entity walk off until the next SSGET; the renames go on.
        case RecodifLigne::SsgetFin: r.passe = false; break;
        case RecodifLigne::Ssget: {
            cad::AdsName ss = {0, 0};
            r.ids.clear();
            if (ss_get_filtre(l.texte.c_str(), ss, 0) > 0) {
                // The ids are copied out, so the selection set can be freed at once.
                cad::ssIds(ss, r.ids);
                cad::ssFree(ss);
            }
            r.selection = true;
            // A filter that finds nothing turns the pass off; it does not fall back on the whole
            // drawing.
            r.passe = !r.ids.empty();
            break;
        }
        // The script's text goes through "%s", so a percent sign in it is printed and not read as
        // a format.
        case RecodifLigne::Print: _print("\n%s", l.texte.c_str()); break;
        case RecodifLigne::Recodage: r.ligne(l); break;
        default: break;
        }
    }
    return r.n;
}

void SRECODIF()
{
    for (const char* l :
         {"\n Fonction de changement de Plan,Style,Typeligne,Nom de bloc", "\nPRINT,Test De Print ? >> Imprime une Question",
          "\nSSGET,X;0=INSERT;2=1S10,1S12 >> Selectionne les Insert 1S10 et 1S12",
          "\nSSGET >> Plus de sélection (Uniquement par renomage des éléments)",
          "\nSSGET,X >> Sélectionne tout ; SSGET,X;* >> Selection manuelle",
          "\nBYRENAME,[0,1] >> Rename Possible départ=(defaut=1)",
          "\nP,PDepart,pNouv >> Renomme le Plan (Calque) sur toute Entité et Attributs de PDepart en PNouv",
          "\nTP,STYLEDep,STyleNouv >> Renomme le Style sur les entités Principales uniquement",
          "\nLA,*,BYLAYER >> TypeLigne Bylayer sur tout les Attributs(pas de filtre)",
          "\nS,1S12,POTEAU >> Renomme les 'INSERT' 1S12 en POTEAU\n"})
        _print("%s", l);
    std::string propose = srecodif_fichier;
    if (propose.empty() && chtdef.m_NomCht.size() >= 2) propose = DOS::GetPName(chtdef.m_NomCht.c_str(), "URN");
    // The name being the same with and without E means it has no extension: "PLAN" becomes
    // "PLAN.ASC", "PLAN.TXT" stays. A dot elsewhere in the path, as in a folder name, also
    // prevents the addition.
    if (!propose.empty() && DOS::GetPName(propose.c_str(), "N") == std::string(DOS::GetPName(propose.c_str(), "NE")) &&
        propose.find('.') == std::string::npos)
        propose += ".ASC";
    CACADFileDialog d(1, "ASC", propose.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                      "Fichiers ASC |*.ASC;*.TXT|Tous|*.*||");
    d.m_ofn.lpstrTitle = "Fichier de Traitement";
    if (d.DoModal() != 1) return;
    // Kept before the file is read, so the next call proposes it even if the reading fails.
    srecodif_fichier = d.GetPathName();
    std::string contenu;
    if (!sys::readFile(srecodif_fichier, contenu)) {
        _print("\nImpossible d'ouvrir le fichier '%s'", srecodif_fichier.c_str());
        return;
    }
    const RecodifCompteurs n = recodif_traite(contenu);
    _print("\nFin de traitement, Nbre Renomme=%d : %d Err ;  Nbre Modifs sur Entités=%d : %d Err ", n.renommes,
           n.erreurs_renomme, n.modifies, n.erreurs_modif);
    if (n.erreurs_renomme || n.erreurs_modif)
        _print("\n Un purger pourrait enleverai les erreurs sur des 'Noms' Inutilisés");
}

void SATTCOPY()
{
    const int rep = demande_oui_non("Effacer la valeur Origine", sattcopy_efface);
    if (rep < 0) return;
    sattcopy_efface = rep;
    // An empty answer keeps the name of the last call. If there is none, both questions start
    // again, so the loop ends with two names that are not empty, or by a cancel.
    for (;;) {
        std::string* tags[2] = {&sattcopy_origine, &sattcopy_cible};
        const char* invites[2] = {"\nNom Attribut Origine <%s> : ", "\nNom Attribut a Modifier <%s> : "};
        bool vide = false;
        for (int i = 0; i < 2; ++i) {
            char invite[300];
            std::snprintf(invite, sizeof invite, invites[i], tags[i]->c_str());
            std::u16string r;
            if (cad::getString(false, large(invite), r) != cad::RTNORM) return;
            const std::string t = etroit(r.substr(0, 200).c_str());
            if (!t.empty()) *tags[i] = t;
            if (tags[i]->empty()) {
                vide = true;
                break;
            }
        }
        if (!vide) break;
    }
    cad::AdsName ss = {0, 0};
    std::vector<cad::ObjectId> ids;
    if (ss_get_filtre("0=INSERT", ss, 0) <= 0) return;
    ss_ids_visibles(ss, ids, 4);
    int traites = 0, modifies = 0;
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Write);
        if (!b) continue;
        cad::Attribute* o = acad_attrib_cherche(b.get(), sattcopy_origine.c_str());
        // The target is searched for only once the source is found. Both come back open, so every
        // way out of this loop body must close what was found.
        cad::Attribute* c = o ? acad_attrib_cherche(b.get(), sattcopy_cible.c_str()) : nullptr;
        if (!o || !c) {
            if (o) o->close();
            continue;
        }
        ++traites;
        bool change = false;
        // When both tags lead to the same attribute there is nothing to copy, but the erasure
        // below still applies.
        if (o != c && o->textString() != c->textString()) {
            c->setTextString(o->textString());
            change = true;
        }
        if (sattcopy_efface == 6) {
            o->setTextString(u"");
            change = true;
        }
        if (change) ++modifies;
        // One attribute found under both tags must be closed once, not twice.
        if (c != o) c->close();
        o->close();
    }
    _print("\n %d Entités traitées ; %d Modifiées  ", traites, modifies);
}

// Sums areas by layer name. The map's name order matters to SSCUMXLS: layers such as "A$H" and
// "A$S", with the same text up to "$", come out next to each other.
std::map<std::string, double> sscumxls_sommes(const std::vector<cad::ObjectId>& ids)
{
    std::map<std::string, double> sommes;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        cad::ObjectPtr<cad::Entity> e(*it, cad::OpenMode::Read);
        if (!e) continue;
        const int genre = poly_type(e.get());
        std::unique_ptr<CPolyArc3D> temp;
        CPolyArc3D* p = nullptr;
        // For types 1 and 2 the entity itself is used; other curves are imported into a temporary
        // polyline, and those that cannot be are skipped.
        if (genre == 1 || genre == 2) {
            p = cast(e.get());
        } else {
            temp = std::make_unique<CPolyArc3D>();
            if (temp->importeCourbe(e.get(), 0) != 0) continue;
            p = temp.get();
        }
        // Open contours add nothing, whether their layer is otherwise present or not.
        const bool ferme = (p->flags() & 1) != 0 || p->fermeEffectif();
        if (!ferme) continue;
        if (p == temp.get()) {
            p->isClosed();
        } else if (e->upgradeOpen() == cad::eOk) {
            p->isClosed();
        }
        // The absolute value keeps opposite signs from cancelling: 12.5 and -7.5 on one layer make
        // 20, not 5.
        sommes[nom(e->layer())] += std::fabs(p->getArea());
    }
    return sommes;
}

void SSCUMXLS()
{
    if (sscumxls_classeur.empty() && chtdef.m_NomCht.size() >= 2)
        sscumxls_classeur = std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "UR")) + "*.XLS";
    cad::AdsName ss = {0, 0};
    std::vector<cad::ObjectId> ids;
    if (ss_get_filtre("0=QUORZPOLY,TAVIKPOLY,POLYLINE,LWPOLYLINE", ss, 0) <= 0) return;
    ss_ids_visibles(ss, ids, 4);
    if (ids.empty()) return;
    Database base;
    const std::string cs = base.GetConnectString(sscumxls_classeur.empty() ? nullptr : sscumxls_classeur.c_str(),
                                                 Database::kDialogueSiAbsent | Database::kDialogueToujours);
    const std::string source = base.m_DataSource;
    // The default proposed is a "*.XLS" pattern, so a "*" still in the source means that no real
    // workbook was chosen.
    if (cs.empty() || source.empty() || source.find('*') != std::string::npos) return;
    sscumxls_classeur = source;
    _ConnectionPtr c = base.OpenDB(source.c_str(), 0, db::adUseServer);
    if (!c) return;
    CString table = sscumxls_table;
    if (base.SelectTable(table, c, 0) != 0) return;
    sscumxls_table = table;
    const std::string requete = "SELECT * FROM " + entre_crochets(sscumxls_table) + ";";
    // The columns, their defaults (the first row's values when it starts
    // with "*") and the name column.
    std::vector<std::string> colonnes, defauts;
    int nom_colonne = -1;
    try {
        db::Recordset rs;
        rs.open(requete, *c, db::adOpenKeyset, db::adLockPessimistic, db::adCmdText);
        // The first row has to exist: the defaults are read from it.
        if (rs.state() == 0 || rs.eof()) {
            sys::messageBox(0, "Nom de fichier ou de Table Non Conforme ou\nLa première Ligne de Valeur (**) n'est pas définie",
                            "SSCUMXLS", sys::MB_OK);
            return;
        }
        mprintf("$G$");
        mcls();
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const db::Field f = rs.field(i);
            colonnes.push_back(rogne(f.name()));
            _print("\n Nom:%s type=%d Size=%d", colonnes.back().c_str(), static_cast<int>(f.type()),
                   static_cast<int>(f.definedSize()));
            defauts.push_back(texte_valeur(f.value()));
            if (egaux(colonnes.back(), "Nom_du_dwg")) nom_colonne = i;
        }
        // Without "*" at the start of its first cell, the first row is ordinary data and must not
        // be copied into new rows.
        if (defauts.empty() || defauts[0].empty() || defauts[0][0] != '*')
            for (std::string& d : defauts) d.clear();
        // A double has a defined size of 8, so a name column below 9 is taken as numeric, unable
        // to hold file names.
        if (nom_colonne >= 0 && rs.field(nom_colonne).definedSize() < 9) {
            char m[300];
            std::snprintf(m, sizeof m, "Votre colonne '%s' est considérée comme numerique et non comme Texte",
                          colonnes[nom_colonne].c_str());
            sys::messageBox(0, m, "SSCUMXLS", sys::MB_OK);
            return;
        }
        rs.close();
    } catch (const db::Error& e) {
        _print("\n***Erreur SSCUMXLS:%s", e.what());
        return;
    }
    if (nom_colonne < 0) {
        sys::messageBox(0, "Colonne de nom 'Nom_du_dwg' Non trouvée", "SSCUMXLS", sys::MB_OK);
        return;
    }
    // Done after the table has been checked, so a wrong choice ends before the polylines are read.
    const std::map<std::string, double> sommes = sscumxls_sommes(ids);
    // The rows.
    try {
        db::Recordset rs;
        rs.open(requete, *c, db::adOpenDynamic, db::adLockPessimistic, db::adCmdText);
        std::string precedente;
        bool en_cours = false;
        // With "A$H", "A$S" and "B$H", A and B having different files, A's row receives two cells
        // before one update, then B's row is looked for.
        for (const auto& [calque, somme] : sommes) {
            // A layer without "$" belongs to no zone and has no row.
            if (calque.find('$') == std::string::npos) continue;
            const std::string zone = zone_nom_separe(calque, 5), colonne = zone_nom_separe(calque, 6);
            if (!gestionZone) continue;
            std::string fichier, z, drapeaux, titre, date;
            if (!gestionZone->LitZone(zone, fichier, z, drapeaux, titre, date)) continue;
            const std::string ligne = DOS::GetPName(fichier.c_str(), "N");
            if (ligne != precedente) {
                // The row being filled is written before the cursor leaves it to search for the
                // next file.
                if (en_cours) rs.update();
                en_cours = false;
                precedente = ligne;
                rs.moveFirst();
                bool nouvelle = true;
                for (; !rs.eof(); rs.moveNext()) {
                    bool lu = false;
                    const std::string n = rogne(texte_valeur(rs.field(nom_colonne).value(), &lu));
                    // Rows whose name starts with "*" are models, not results, and are passed
                    // over.
                    if (lu && !n.empty() && n[0] == '*') continue;
                    if (lu && egaux(n, ligne)) {
                        nouvelle = false;
                        break;
                    }
                    // Only an empty name cell is taken: a short name is a row of its own.
                    if (!lu || n.empty()) break;
                }
                // The search ended without a matching or empty row, so one is appended.
                if (rs.eof()) rs.addNew();
                if (nouvelle) {
                    // An existing row keeps its other cells; a new one takes the defaults, except
                    // in columns whose title starts with "*" and where the default is empty.
                    for (size_t i = 0; i < colonnes.size(); ++i)
                        if (colonnes[i].empty() || colonnes[i][0] != '*') {
                            if (defauts[i].empty()) continue;
                            rs.field(static_cast<int>(i)).setValue(db::Value(defauts[i]));
                        }
                    // Comes after the defaults so that the file name replaces the one copied into
                    // this column. A leading "*" left there would make the next run pass over the
                    // row.
                    rs.field(nom_colonne).setValue(db::Value(ligne));
                }
                en_cours = true;
            }
            try {
                // The layer's second part is the column title. If the table has no such column,
                // the message is printed and the row's other areas are still stored.
                rs.field(colonne).setValue(db::Value(somme));
            } catch (const db::Error&) {
                _print("\n** MAJ impossible pour Fich='%s' Layer:'%s' Surf=%15.2f", ligne.c_str(), colonne.c_str(), somme);
            }
        }
        // The last row has no following file to trigger its update.
        if (en_cours) rs.update();
        rs.close();
    } catch (const db::Error& e) {
        _print("\n***Erreur SSCUMXLS:%s", e.what());
    }
    c->close();
}
