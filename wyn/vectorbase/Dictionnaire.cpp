/*
 * Keeps named texts in a drawing. Section and key names go through majuscules, so lookups ignore
 * case; dic_xrecord then finds the store through magasin and hands back the section's record still
 * open. The writers build a complete new list of groups and set it in one call, the readers copy
 * what they need, and both close the record before they return.
 */
#include "wyn/vectorbase/Dictionnaire.h"

#include "platform/cad/Database.h"
#include "platform/cad/Objects.h"
#include "platform/sys/encoding.h"
#include "wyn/host/AcadUtil.h"

namespace {

constexpr char16_t kStore[] = u"TAVIK_32";

// The upper-casing works byte by byte before the widening, because upperCp1252 takes one code-page
// byte; the cast through unsigned char keeps accented letters from arriving as negative values.
// The text must not be null.
std::u16string majuscules(const char* texte)
{
    std::string t = texte;
    for (char& c : t) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return sys::toUtf16(t);
}

// The store's dictionary id, made when missing; null when the drawing has
// none, or keeps another object under the store's name.
cad::ObjectId magasin(cad::Database* db)
{
    cad::ObjectPtr<cad::Dictionary> nod(db->namedObjectsDictionaryId(), cad::OpenMode::Write);
    if (!nod) return {};
    cad::ObjectId id;
    if (nod->getAt(kStore, id) == cad::eOk) {
        // Opening as a Dictionary doubles as the type check: another kind of object gives a null
        // pointer, and the empty id makes the callers stop.
        cad::ObjectPtr<cad::Dictionary> d(id, cad::OpenMode::Read);
        return d ? id : cad::ObjectId();
    }
    if (nod->setAt(kStore, new cad::Dictionary, id) != cad::eOk) return {};
    return id;
}

// The key part of an item, up to its first semicolon.
bool memeCle(const cad::Group& g, const std::u16string& cle)
{
    if (g.code != 1) return false;
    // A text without a semicolon matches no key, even when it equals the key. For the key "ECH",
    // "ECH;1;50" matches and "ECHELLE;2" does not.
    const size_t p = g.s.find(u';');
    return g.s.compare(0, p == std::u16string::npos ? g.s.size() : p, cle) == 0 && p != std::u16string::npos;
}

}  // namespace

cad::Xrecord* dic_xrecord(const std::u16string& section, int mode, cad::Database* db)
{
    if (section.empty()) return nullptr;
    if (!db) db = db_courante(0);
    if (!db) return nullptr;
    const cad::ObjectId store = magasin(db);
    if (!store) return nullptr;
    cad::ObjectPtr<cad::Dictionary> d(store, mode == 0 ? cad::OpenMode::Read : cad::OpenMode::Write);
    if (!d) return nullptr;
    cad::Xrecord* x = nullptr;
    cad::ObjectId id;
    if (d->getAt(section, id) == cad::eOk) {
        if (mode == -1) {
            cad::Object* o = nullptr;
            if (cad::openObject(o, id, cad::OpenMode::Write) == cad::eOk) {
                o->erase();
                o->close();
            }
            d->remove(section);
            return nullptr;
        }
        // When the entry cannot be opened as an xrecord, mode 0 answers null, while mode 1 goes on
        // to set a new record under the same name.
        if (cad::openObject(x, id, mode == 1 ? cad::OpenMode::Write : cad::OpenMode::Read) != cad::eOk) x = nullptr;
    }
    if (!x && mode == 1) {
        auto* nouveau = new cad::Xrecord;
        if (d->setAt(section, nouveau, id) != cad::eOk) {
            delete nouveau;
            return nullptr;
        }
        x = nouveau;
    }
    return x;
}

int Dicwvar(const char* section, const char* cle, const char* valeur, cad::Database* db)
{
    if (!section || !*section || !cle || !*cle) return 0;
    if (!db) db = db_courante(0);
    if (!db) return 0;
    cad::Xrecord* x = nullptr;
    try {
        const std::u16string k = majuscules(cle);
        x = dic_xrecord(majuscules(section), 1, db);
        if (!x) {
            dpri("probleme Dicwvar' ");
            return 0;
        }
        cad::GroupList chaine;
        // Items are dropped wherever the key matches, so duplicates vanish with this write; the
        // others keep their order and the new value goes last.
        for (const cad::Group& g : x->data())
            if (!memeCle(g, k)) chaine.push_back(g);
        if (valeur && *valeur) chaine.emplace_back(1, k + u";" + sys::toUtf16(valeur));
        const cad::ErrorStatus es = x->setData(std::move(chaine));
        x->close();
        return es == cad::eOk ? 1 : 0;
    } catch (...) {
        dpri("probleme Dicwvar' ");
        if (x) x->close();
        return 0;
    }
}

int Dicwvar(const char* section, const std::vector<std::string>& valeurs, cad::Database* db)
{
    if (!section || !*section) return 0;
    const std::u16string s = majuscules(section);
    if (valeurs.empty()) {
        dic_xrecord(s, -1, db);
        return 1;
    }
    cad::Xrecord* x = dic_xrecord(s, 1, db);
    if (!x) return 0;
    cad::GroupList chaine;
    for (const std::string& v : valeurs) chaine.emplace_back(1, sys::toUtf16(v));
    x->setData(std::move(chaine));
    x->close();
    return 0;
}

std::string Dicrvar(const char* section, const char* cle, cad::Database* db)
{
    if (!section || !*section || !cle || !*cle) return {};
    const std::u16string k = majuscules(cle);
    cad::Xrecord* x = dic_xrecord(majuscules(section), 0, db);
    if (!x) return {};
    std::string valeur;
    for (const cad::Group& g : x->data())
        if (memeCle(g, k)) {
            // memeCle has established that a semicolon follows the key, so the start lies within
            // the text: "ECH;1;50" read with "ECH" gives "1;50".
            valeur = sys::fromUtf16(std::u16string_view(g.s).substr(k.size() + 1));
            break;
        }
    x->close();
    return valeur;
}

int DicrvarTab(const char* section, std::vector<std::string>& valeurs, cad::Database* db)
{
    valeurs.clear();
    if (!section || !*section) return 0;
    cad::Xrecord* x = dic_xrecord(majuscules(section), 0, db);
    if (!x) return 0;
    for (const cad::Group& g : x->data())
        if (g.code == 1) valeurs.push_back(sys::fromUtf16(g.s));
    x->close();
    return static_cast<int>(valeurs.size());
}
