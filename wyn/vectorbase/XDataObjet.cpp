// Keys of the extended data read and written on drawing objects directly.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/cad/Database.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "wyn/vectorbase/XData.h"

namespace {

// Whether a string begins with KEY$, the key compared without regard to case.
bool commencePar(const std::u16string& s, const std::string& prefixe)
{
    // The cut counts UTF-16 units, and the size test then rejects a string shorter than the key,
    // so "AB" does not pass for "AB$".
    const std::string t = sys::fromUtf16(s.substr(0, prefixe.size()));
    return t.size() == prefixe.size() && sys::equalsNoCase(t, prefixe);
}

// The groups of one application's run in an object's extended data (its
// 1001 excluded).
cad::GroupList groupesAppli(const cad::Object* o, const std::u16string& appli)
{
    cad::GroupList run;
    const cad::GroupList* x = o ? o->xDataGroups() : nullptr;
    if (!x) return run;
    const std::u16string voulu = cad::foldName(appli);
    bool dedans = false;
    for (const cad::Group& g : *x) {
        if (g.code == 1001) {
            // Each 1001 decides anew, so the run ends at the next application's name. Groups
            // standing before the first 1001 belong to no run.
            dedans = cad::foldName(g.s) == voulu;
            continue;
        }
        if (dedans) run.push_back(g);
    }
    return run;
}

struct Liberateur {
    void operator()(cad::ResBuf* r) const { cad::relRb(r); }
};

bool enregistreAppli(cad::Database* db, const std::u16string& appli)
{
    if (!db) return false;
    cad::ObjectPtr<cad::RegAppTable> t(db->regAppTableId(), cad::OpenMode::Write);
    if (!t) return false;
    if (t->has(appli)) return true;
    auto* r = new cad::RegAppTableRecord;
    if (r->setName(appli) != cad::eOk || t->add(r) != cad::eOk) {
        // Until the table has taken the record it belongs to this function and is deleted here;
        // after a successful add it is only closed.
        delete r;
        return false;
    }
    r->close();
    return true;
}

}  // namespace

// The node returned belongs to the static holder: the caller must not free it, and the next
// successful search replaces it, so a value needed longer has to be copied first. A search that
// finds nothing returns null.
cad::ResBuf* xd_objet_cherche(const cad::Object* objet, const char* appli, const char* cle)
{
    static std::unique_ptr<cad::ResBuf, Liberateur> noeud;
    if (!objet || !appli || !cle) return nullptr;
    const std::string prefixe = std::string(cle) + "$";
    for (const cad::Group& g : groupesAppli(objet, sys::toUtf16(appli)))
        if (g.code == 1000 && commencePar(g.s, prefixe)) {
            noeud.reset(cad::newRbString(1000, g.s));
            return noeud.get();
        }
    return nullptr;
}

int xd_lit_objet(const cad::Object* objet, const char* cle, char* texte, size_t taille)
{
    const cad::ResBuf* r = xd_objet_cherche(objet, "WYN", cle);
    std::string valeur;
    const bool trouve = r && r->resval.rstring;
    if (trouve) {
        const std::string s = sys::fromUtf16(r->resval.rstring);
        // The cut is at the first '$', so a value may itself contain one: "CLE$a$b" gives "a$b".
        const size_t p = s.find('$');
        valeur = p == std::string::npos ? s : s.substr(p + 1);
    }
    if (texte && taille) std::snprintf(texte, taille, "%s", valeur.c_str());
    return trouve ? 1000 : -1;
}

// Builds the application's run afresh: the groups of other keys are kept in their order, each
// group of this key is dropped and the new value goes last. A null or empty value therefore
// removes the key.
bool xd_objet_ecrit(cad::Object* objet, const char* appli, const char* cle, const char* valeur)
{
    if (!objet || !appli || !*appli || !cle || !*cle) return false;
    const std::u16string a = sys::toUtf16(appli);
    const std::string prefixe = std::string(cle) + "$";
    cad::GroupList chaine{cad::Group(1001, a)};
    for (const cad::Group& g : groupesAppli(objet, a))
        if (!(g.code == 1000 && commencePar(g.s, prefixe))) chaine.push_back(g);
    if (valeur && *valeur) chaine.emplace_back(1000, sys::toUtf16(prefixe + valeur));
    std::unique_ptr<cad::ResBuf, Liberateur> rb(cad::groupsToRb(chaine));
    cad::ErrorStatus es = objet->setXData(rb.get());
    // The second attempt is made only when the first failed for want of a registered application
    // name and the registration succeeded. The chain is still owned by rb, so it serves twice.
    if (es == cad::eRegappIdNotFound && enregistreAppli(objet->database(), a)) es = objet->setXData(rb.get());
    return es == cad::eOk;
}

bool xd_ecrit_objet(cad::Object* objet, const char* cle, const char* valeur)
{
    return xd_objet_ecrit(objet, "WYN", cle, valeur);
}
