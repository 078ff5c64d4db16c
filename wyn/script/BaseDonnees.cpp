/*
 * Gives BASIC programs access to databases: calls that open connections and record sets, walk and
 * edit their rows, and save them as rowset XML, text or a new table. The objects live in one table
 * of entries, and the program holds an 8-byte handle on each: BDOPEN makes those of connections,
 * BDRECSET and BDCLONE those of record sets, and the row calls find theirs from the first 8
 * argument bytes. Arguments come in through b2c_lit_arg and b2c_lit_texte, results leave through
 * b2c_ecrit_res, and the int returned is a count or a state, -12 for a handle that names nothing
 * live. Entries last from one call to the next, and BDCLOSE frees them.
 */
#include "wyn/script/BaseDonnees.h"
#include "wyn/script/BdTexte.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Value.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "widgal/db/Database.h"
#include "wyn/host/Basic.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/Cadre.h"

namespace {

// The tags travel in the last two bytes of a handle and tell connections from record sets. Neither
// may be 0, the mark of a free entry.
constexpr std::uint16_t kTagConnexion = 0xAAA1;
constexpr std::uint16_t kTagJeu = 0xAAA2;

// One object handed out. The generation changes when the slot is reused, so
// an old handle never names the new object.
struct Entree {
    // Starts at 0 and is raised before each use, so the first handle on a slot carries generation
    // 1.
    std::uint16_t generation = 0;
    std::uint16_t tag = 0;  // 0: free
    // Filled for a record set opened on a connection too: the shared pointer keeps the Connection
    // object alive after the connection's own entry is freed. Null for a saved file opened without
    // a connection.
    std::shared_ptr<db::Connection> connexion;
    std::shared_ptr<db::Recordset> jeu;
    std::string temporaire;  // the database made to reopen a saved file
};

// Slots are reused but not removed, so an index stays valid. nouvelle may grow the vector, which
// moves the entries: an Entree pointer must not be used after a call of nouvelle.
std::vector<Entree>& registre()
{
    static std::vector<Entree> r;
    return r;
}

// The fields as the program sent them; they mean nothing until entree has compared them with the
// table.
struct Poignee {
    std::uint32_t index = 0;
    std::uint16_t generation = 0;
    std::uint16_t tag = 0;
};

// Low byte first: index in bytes 0 to 3, generation in 4 and 5, tag in 6 and 7. Must stay the
// mirror of encode.
Poignee decode(const unsigned char* o)
{
    Poignee p;
    // Each byte is widened to unsigned before the shift; as an int, a byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    p.index = static_cast<std::uint32_t>(o[0]) | static_cast<std::uint32_t>(o[1]) << 8 |
              static_cast<std::uint32_t>(o[2]) << 16 | static_cast<std::uint32_t>(o[3]) << 24;
    p.generation = static_cast<std::uint16_t>(o[4] | o[5] << 8);
    p.tag = static_cast<std::uint16_t>(o[6] | o[7] << 8);
    return p;
}

// Index 1, generation 1 and tag 0xAAA2 give the bytes 01 00 00 00 01 00 A2 AA.
std::string encode(std::uint32_t index, std::uint16_t generation, std::uint16_t tag)
{
    std::string o(8, '\0');
    for (int i = 0; i < 4; ++i) o[static_cast<size_t>(i)] = static_cast<char>(index >> (8 * i));
    o[4] = static_cast<char>(generation);
    o[5] = static_cast<char>(generation >> 8);
    o[6] = static_cast<char>(tag);
    o[7] = static_cast<char>(tag >> 8);
    return o;
}

// The live entry the handle names with that tag, or null.
Entree* entree(const Poignee& p, std::uint16_t tag)
{
    auto& r = registre();
    // Indexes in handles count from 1. The bound is tested before the entry is touched, as the
    // index comes straight from the program.
    if (p.tag != tag || p.index == 0 || p.index > r.size()) return nullptr;
    Entree& e = r[p.index - 1];
    // A freed slot fails on its tag, a slot used again fails on its generation.
    return e.tag == tag && e.generation == p.generation ? &e : nullptr;
}

// Puts the objects into the first free slot, or a new one at the end, and returns the handle on
// it. The entry takes over the temporary file named by temporaire, which libere deletes.
std::string nouvelle(std::uint16_t tag, std::shared_ptr<db::Connection> c, std::shared_ptr<db::Recordset> j,
                     std::string temporaire = {})
{
    auto& r = registre();
    size_t i = 0;
    while (i < r.size() && r[i].tag != 0) ++i;
    if (i == r.size()) r.emplace_back();
    Entree& e = r[i];
    // The 16-bit generation wraps from 65535 to 0 and is then set to 1, so no handle goes out with
    // generation 0.
    e.generation = static_cast<std::uint16_t>(e.generation + 1);
    if (e.generation == 0) e.generation = 1;
    e.tag = tag;
    e.connexion = std::move(c);
    e.jeu = std::move(j);
    e.temporaire = std::move(temporaire);
    return encode(static_cast<std::uint32_t>(i + 1), e.generation, tag);
}

// Closes nothing by itself: BDCLOSE and BDRECSET close the objects first. The generation is kept,
// so that the next use of the slot gets a different one.
void libere(Entree& e)
{
    e.tag = 0;
    e.connexion.reset();
    e.jeu.reset();
    // Deleted after both pointers are dropped, so that objects held by this entry alone are gone
    // before their database file is.
    if (!e.temporaire.empty()) sys::deleteFile(e.temporaire);
    e.temporaire.clear();
}

// The 8 raw bytes at 0 (zeros when the input is shorter).
Poignee lit_poignee()
{
    // A handle cut short leaves zeros in its tag, matches neither kind and is refused by entree.
    unsigned char o[8] = {};
    b2c_lit_arg(o, 8, 'b', 0);
    return decode(o);
}

// The record set named by the handle at 0, or null (the caller answers -12).
db::Recordset* jeu_de_l_entree()
{
    Entree* e = entree(lit_poignee(), kTagJeu);
    return e ? e->jeu.get() : nullptr;
}

// The text at that offset, raw (no blanks cut).
std::string lit_brut(int decalage, int max)
{
    // Blanks are kept because they can belong to the data: a field value in BDSETRAW, a separator
    // in BDSAVE. The string is cut to the bytes received, and a negative count gives an empty one.
    std::string s(static_cast<size_t>(max), '\0');
    const int n = b2c_lit_arg(s.data(), max, 'b', decalage);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

int erreur(const db::Error& e, const char* nom) { return Database::Erreur(e, nom); }

// Output longer than the call takes is cut after its last whole field.
void coupe_ici(std::string& texte, size_t place)
{
    // With place 10, "ABC|DEFG|HIJ" becomes "ABC|DEFG|"; with place 8 it becomes "ABC|". A text
    // whose first field does not fit becomes empty.
    if (texte.size() <= place) return;
    const size_t bar = texte.rfind('|', place - 1);
    // For place 0 the search start wraps round to npos and could find a bar, hence the separate
    // test that empties the text.
    texte.resize(bar == std::string::npos || place == 0 ? 0 : bar + 1);
}

std::string coupe(std::string texte, size_t place)
{
    coupe_ici(texte, place);
    return texte;
}

// The result is the 8 handle bytes followed by the text. Only the text is shortened, to what is
// left of the output after those 8 bytes, so the handle arrives whole.
void ecrit_poignee_texte(const std::string& poignee, const std::string& texte, int type)
{
    const size_t cap = b2c_ctx.cap_sortie;
    const std::string sortie = poignee + coupe(texte, cap > 8 ? cap - 8 : 0);
    b2c_ecrit_res(sortie.data(), static_cast<int>(sortie.size()), type, 0);
}

// The bookmark goes out as the 8 raw bytes of the double, the form in which BDMOVE takes it back
// at offset 9.
void ecrit_bookmark(double b)
{
    unsigned char o[8];
    std::memcpy(o, &b, 8);
    b2c_ecrit_res(o, 8, 'b', 0);
}

// The row written: one record at a time in batch mode, else Update.
void ecrit_ligne(db::Recordset& rs)
{
    // With no edit pending there is nothing to write, so callers may call this without knowing
    // whether a field was changed.
    if (rs.editMode() == db::adEditNone) return;
    if (rs.supports(db::adUpdateBatch)) rs.updateBatch(db::adAffectCurrent);
    else rs.update();
}

// Day first, then month and four-digit year. This is the form for BASIC and for text files; the
// XML form uses date_iso.
std::string date_texte(double jour)
{
    const db::DateParts d = db::fromDayNumber(jour);
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour, d.minute, d.second);
    return b;
}

// The T between date and time is turned back into a blank by rouvre before it parses the text.
std::string date_iso(double jour)
{
    const db::DateParts d = db::fromDayNumber(jour);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
    return b;
}

// The value's text appended to out; false for Null and Empty (nothing added).
bool ajoute_valeur_texte(const db::Value& v, db::DataType type, std::string& out)
{
    switch (v.kind()) {
    case db::Value::Kind::Null:
    case db::Value::Kind::Empty:
        return false;
    case db::Value::Kind::Integer:
        // A date may arrive as a whole number; it is then a day number without a time and takes
        // the same path as a Double.
        if (type == db::adDate) {
            out += date_texte(static_cast<double>(v.integer()));
        } else {
            // Large enough for a signed 64-bit number, which takes at most 20 characters.
            char b[24];
            const auto r = std::to_chars(b, b + sizeof b, v.integer());
            out.append(b, r.ptr);
        }
        return true;
    case db::Value::Kind::Double:
        if (type == db::adDate) {
            out += date_texte(v.real());
        } else {
            char b[32];
            // to_chars writes the shortest text that reads back as the same double, with a point
            // whatever the locale: 0.1 gives "0.1". That takes at most 24 characters.
            const auto r = std::to_chars(b, b + sizeof b, v.real());
            out.append(b, r.ptr);
        }
        return true;
    case db::Value::Kind::Text:
    case db::Value::Kind::Binary:
        out += v.text();
        return true;
    }
    return false;
}

bool valeur_texte(const db::Value& v, db::DataType type, std::string& out)
{
    // Cleared first, so a Null leaves an empty text and not the value of the row before when the
    // caller reuses its string, as sauve_texte does.
    out.clear();
    return ajoute_valeur_texte(v, type, out);
}

// One part of the field text; false when the field could not be read (the
// part then ends where it stopped).
bool emballe(const db::Field& champ, int options, std::string& out)
{
    // The bits of options choose what is written, in a fixed order: 4 the type number and ':', 2
    // the name and '=', 1 the value. With 3, a field NOM holding Mur gives "NOM=Mur|", and a Null
    // one gives "NOM=|".
    bool ok = true;
    try {
        if (options & 4) {
            out += std::to_string(static_cast<int>(champ.type()));
            out += ':';
        }
        if (options & 2) {
            out += champ.name();
            out += '=';
        }
        if (options & 1) {
            // Read before anything of it is added: a field that cannot be
            // read adds no part of its value.
            const db::Value& v = champ.value();
            ajoute_valeur_texte(v, champ.type(), out);
        }
    } catch (const db::Error&) {
        ok = false;
    }
    // The bar is added on failure as well, so in a list of named fields the ones that follow keep
    // their place.
    out += "|";
    return ok;
}

// The declaration of a column of that field type in the desktop dialect.
std::string declaration(db::DataType type, long taille)
{
    // Used for the tables made by rouvre and by sauve_table. The size counts only for types
    // without a case of their own, which become text.
    switch (type) {
    case db::adSmallInt: return "SHORT";
    case db::adInteger: return "LONG";
    case db::adSingle: return "SINGLE";
    case db::adDouble: return "DOUBLE";
    case db::adCurrency: return "CURRENCY";
    case db::adDate: return "DATETIME";
    case db::adBoolean: return "BIT";
    case db::adDecimal:
    case db::adNumeric: return "DECIMAL(18,4)";
    case db::adUnsignedTinyInt: return "BYTE";
    case db::adBigInt: return "BIGINT";
    case db::adGUID: return "GUID";
    case db::adLongVarWChar: return "MEMO";
    case db::adLongVarBinary: return "LONGBINARY";
    default:
        // A size of 300 gives MEMO, 0 or a negative size gives TEXT(255), and 40 gives TEXT(40).
        if (taille > 255 || taille <= 0) return taille > 255 ? "MEMO" : "TEXT(255)";
        return "TEXT(" + std::to_string(taille) + ")";
    }
}

// Quotes a name for SQL. A closing bracket inside it is doubled so that it does not end the name:
// "A]B" gives "[A]]B]".
std::string crochets(std::string_view nom)
{
    std::string s = "[";
    for (char c : nom) {
        s += c;
        if (c == ']') s += ']';
    }
    return s + "]";
}

// ----- The rowset XML form of saved record sets -----

struct TypeXml {
    // One row links a field type with its name in the XML, and is used both ways: en_xml looks up
    // by type, rouvre by the two names. dbtype tells apart the three types that share "number".
    db::DataType type;
    const char* dt;
    const char* dbtype;  // null: none
};
constexpr TypeXml kTypesXml[] = {
    {db::adSmallInt, "i2", nullptr},       {db::adInteger, "int", nullptr},
    {db::adSingle, "r4", nullptr},         {db::adDouble, "float", nullptr},
    {db::adCurrency, "number", "currency"}, {db::adDate, "dateTime", nullptr},
    {db::adBoolean, "boolean", nullptr},   {db::adNumeric, "number", "numeric"},
    {db::adDecimal, "number", "decimal"},  {db::adUnsignedTinyInt, "ui1", nullptr},
    {db::adBigInt, "i8", nullptr},         {db::adGUID, "uuid", nullptr},
    {db::adLongVarBinary, "bin.hex", nullptr},
};

// Escapes a text for use inside an attribute value, in either kind of quotes.
void echappe(std::string& out, std::string_view utf8)
{
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        // Tab and line ends go out as character references because an XML reader turns the plain
        // characters into blanks inside an attribute value.
        case '\t': out += "&#x9;"; break;
        case '\n': out += "&#xA;"; break;
        case '\r': out += "&#xD;"; break;
        default:
            // Other control characters have no place in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
            else out += "&#xFFFD;";
        }
    }
}

// Writes a schema with one AttributeType per field, then one z:row per record. The attributes are
// called c0, c1 and so on, since a field name need not be a valid XML name; the real name is in
// rs:name, where rouvre finds it.
std::string en_xml(db::Recordset& rs)
{
    std::string x =
        "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
        " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
        "<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly' rs:updatable='true'>\n";
    const int n = rs.fieldCount();
    std::vector<db::DataType> types;
    for (int i = 0; i < n; ++i) {
        const db::Field f = rs.field(i);
        types.push_back(f.type());
        x += "<s:AttributeType name='c" + std::to_string(i) + "' rs:name='";
        echappe(x, sys::toUtf8(f.name()));
        x += "' rs:number='" + std::to_string(i + 1) + "' rs:nullable='true' rs:writeunknown='true'>\n<s:datatype";
        const TypeXml* t = nullptr;
        for (const TypeXml& k : kTypesXml)
            if (k.type == f.type()) t = &k;
        if (t) {
            x += std::string(" dt:type='") + t->dt + "'";
            if (t->dbtype) x += std::string(" rs:dbtype='") + t->dbtype + "'";
        } else {
            // Types outside kTypesXml are written as strings with their size, which rouvre reads
            // back into Colonne::taille. rs:long marks the memo fields among them.
            x += " dt:type='string' dt:maxLength='" + std::to_string(f.definedSize()) + "'";
            if (f.type() == db::adLongVarWChar) x += " rs:long='true'";
        }
        x += "/>\n</s:AttributeType>\n";
    }
    x += "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n";
    // A copy walks the rows, so the record set stays where it was.
    db::Recordset c = rs.clone();
    if (c.recordCount() > 0) c.moveFirst();
    for (; !c.eof(); c.moveNext()) {
        x += "<z:row";
        for (int i = 0; i < n; ++i) {
            const db::Value& v = c.field(i).value();
            // An empty field is left out of the row; rouvre takes a missing attribute as null. An
            // empty text, in contrast, is written as an empty attribute.
            if (v.isNull() || v.isEmpty()) continue;
            std::string t;
            if (types[static_cast<size_t>(i)] == db::adDate) {
                double d = 0;
                db::toDouble(v, d);
                t = date_iso(d);
            } else if (types[static_cast<size_t>(i)] == db::adLongVarBinary) {
                static const char* hex = "0123456789abcdef";
                // Each byte becomes two hex digits, 0x0A giving "0a". The loop variable is
                // unsigned so that the shift yields 0 to 15 and stays inside the digit table.
                for (unsigned char b : v.text()) {
                    t += hex[b >> 4];
                    t += hex[b & 15];
                }
            } else {
                valeur_texte(v, types[static_cast<size_t>(i)], t);
            }
            x += " c" + std::to_string(i) + "='";
            echappe(x, sys::toUtf8(t));
            x += "'";
        }
        x += "/>\n";
    }
    return x + "</rs:data>\n</xml>\n";
}

// One column of a saved file: attribut is its attribute name in the z:row elements, nom the field
// name given to the new table. The defaults stand when no s:datatype follows the column.
struct Colonne {
    std::string attribut, nom;
    db::DataType type = db::adVarWChar;
    long taille = 255;
};

// A failure of these functions' own (reported as the layer's are); the
// layer's Error is only caught here, never made, so that its class stays
// the layer's own.
struct ErreurBd {
    std::string texte;
};

// Thrown for a file that is not rowset XML, that declares no column, or whose dates or numbers
// cannot be read.
ErreurBd format_non_lu() { return ErreurBd{"format ADTG non lu"}; }

// A saved record set reopened: its rows put into a database of its own (a
// temporary file, removed with the handle), opened as its one table.
std::shared_ptr<db::Recordset> rouvre(const std::string& fichier, db::CursorType curseur, std::string& temporaire)
{
    std::string x;
    // Nothing has been created yet at this point: the file is read and its columns are found
    // before the temporary database is made.
    if (!sys::readFile(fichier, x)) throw ErreurBd{"Fichier introuvable : " + fichier};
    std::vector<bd_balise> bs;
    if (x.find("urn:schemas-microsoft-com:rowset") == std::string::npos || !bd_balises(x, bs)) throw format_non_lu();
    std::vector<Colonne> cols;
    // These point into bs, which must not change while they are in use.
    std::vector<const bd_balise*> lignes;
    for (size_t i = 0; i < bs.size(); ++i) {
        const bd_balise& b = bs[i];
        if (b.nom == "s:AttributeType") {
            Colonne c;
            if (const std::string* a = b.attribut("name")) c.attribut = *a;
            const std::string* n = b.attribut("rs:name");
            c.nom = n ? *n : c.attribut;
            // The data type belongs to the column it directly follows in the list of tags, so only
            // the next tag is looked at.
            if (i + 1 < bs.size() && bs[i + 1].nom == "s:datatype") {
                const bd_balise& d = bs[i + 1];
                const std::string* dt = d.attribut("dt:type");
                const std::string* dbt = d.attribut("rs:dbtype");
                const std::string t = dt ? *dt : "string";
                // Where the entry has a dbtype, that must match as well: "number" with "currency"
                // gives adCurrency, while "number" with no dbtype matches no entry and leaves the
                // column a text.
                for (const TypeXml& k : kTypesXml)
                    if (t == k.dt && (!k.dbtype || (dbt && *dbt == k.dbtype))) c.type = k.type;
                if (t == "r8") c.type = db::adDouble;
                if (const std::string* m = d.attribut("dt:maxLength")) c.taille = std::atol(m->c_str());
                // Comes after the table search because a memo field is written as a "string",
                // which no entry of the table matches.
                if (const std::string* l = d.attribut("rs:long"); l && *l == "true") c.type = db::adLongVarWChar;
            }
            cols.push_back(c);
        } else if (b.nom == "z:row") {
            lignes.push_back(&b);
        }
    }
    if (cols.empty()) throw format_non_lu();
    static int serie = 0;
    char nom[96];
    // The process number and a running count make the name: process 0x1a2b at its third file gives
    // "~1a2bBd3.Mdb". A file of that name left from before is deleted before the new one is
    // created.
    std::snprintf(nom, sizeof nom, "C:\\TEMP\\~%04xBd%d.Mdb", static_cast<unsigned>(::getpid()), ++serie);
    sys::createDirectories("C:\\TEMP");
    sys::deleteFile(nom);
    db::createDatabase(nom);
    // Handed out once the file exists, so that BDRECSET can tie it to the entry that will delete
    // it.
    temporaire = nom;
    auto c = std::make_shared<db::Connection>();
    c->open("Data Source=" + db::quoteConnectionValue(nom));
    // Both statements are built in step, one column and one "?" at a time, and get their closing
    // bracket when executed. Two columns give "VALUES (?, ?)".
    std::string sql = "CREATE TABLE [Rowset] (", ins = "INSERT INTO [Rowset] VALUES (";
    for (size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? ", " : "") + crochets(cols[i].nom) + " " + declaration(cols[i].type, cols[i].taille);
        ins += i ? ", ?" : "?";
    }
    c->execute(sql + ")");
    // All rows go in under one transaction, committed after the last.
    c->beginTrans();
    for (const bd_balise* l : lignes) {
        std::vector<db::Value> vals;
        // The values are gathered in the order of cols, the order in which the table was created;
        // the INSERT names no columns and depends on it.
        for (const Colonne& col : cols) {
            const std::string* a = l->attribut(col.attribut);
            if (!a) {
                vals.push_back(db::Value::null());
                continue;
            }
            double d = 0;
            switch (col.type) {
            case db::adDate: {
                std::string t = *a;
                std::replace(t.begin(), t.end(), 'T', ' ');
                if (!db::parseDate(t, d)) throw format_non_lu();
                vals.emplace_back(d);
                break;
            }
            case db::adBoolean: vals.emplace_back(*a == "1" || *a == "true" || *a == "True" ? -1 : 0); break;
            case db::adSmallInt:
            case db::adInteger:
            case db::adUnsignedTinyInt:
            case db::adBigInt: vals.emplace_back(std::atoll(a->c_str())); break;
            case db::adSingle:
            case db::adDouble:
            case db::adCurrency:
            case db::adNumeric:
            case db::adDecimal:
                // Reads the number with a point whatever the locale, as to_chars wrote it.
                if (std::from_chars(a->data(), a->data() + a->size(), d).ec != std::errc()) throw format_non_lu();
                vals.emplace_back(d);
                break;
            case db::adLongVarBinary: {
                std::string o;
                // Takes the digits two by two, "0a" giving one byte 0x0A; a single digit left at
                // the end is ignored.
                for (size_t k = 0; k + 1 < a->size(); k += 2) o += static_cast<char>(std::stoi(a->substr(k, 2), nullptr, 16));
                vals.push_back(db::Value::binary(o));
                break;
            }
            default: vals.emplace_back(*a);
            }
        }
        c->execute(ins + ")", nullptr, db::adCmdText, vals);
    }
    c->commitTrans();
    auto rs = std::make_shared<db::Recordset>();
    rs->setCursorLocation(db::adUseClient);
    rs->open("Rowset", *c, curseur, db::adLockOptimistic, db::adCmdTable);
    return rs;
}

// Created at the first call and kept to the end of the program, so what Database holds is shared
// by all the BD calls.
Database& base()
{
    static std::unique_ptr<Database> b;
    if (!b) b = std::make_unique<Database>();
    return *b;
}

}  // namespace

// A field that cannot be read throws here, whereas emballe catches the error; callers need a
// handler for db::Error.
bool bd_valeur_texte(const db::Field& champ, std::string& out) { return valeur_texte(champ.value(), champ.type(), out); }

// Copies a connection string part by part and replaces the value of a password key by "****".
// "Mode=1;Pwd=x;User ID=y" gives "Mode=1;Pwd=****;User ID=y". Used before the string is printed or
// returned to the program.
std::string bd_masque_secrets(std::string_view chaine)
{
    std::string out;
    size_t i = 0;
    while (i < chaine.size()) {
        size_t fin = chaine.find(';', i);
        // The value may be quoted and hold a ';': read it as the parser does.
        const size_t egal = chaine.find('=', i);
        // An '=' before the next ';' makes this part a key with a value; a part without one is
        // copied as it stands.
        if (egal != std::string_view::npos && (fin == std::string_view::npos || egal < fin)) {
            std::string cle(chaine.substr(i, egal - i));
            std::string k;
            // Blanks are dropped and letters raised for the comparison, so "Database Password"
            // after "Jet OLEDB:" meets its key without blanks. The key itself is copied as it was
            // written.
            for (char c : cle)
                if (c != ' ') k += static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
            size_t pris = 0;
            db::readConnectionValue(chaine.substr(egal + 1), &pris);
            // pris is the count of characters the parser consumed. Stepping past the '=' as well
            // means the loop advances even for an empty value.
            fin = egal + 1 + pris;
            if (k == "PASSWORD" || k == "PWD" || k == "JETOLEDB:DATABASEPASSWORD") {
                out += cle + "=****";
                // The consumed part may include the closing ';', which is put back so that the
                // next key stays separate.
                if (fin <= chaine.size() && fin > 0 && chaine[fin - 1] == ';') out += ';';
            } else {
                out += chaine.substr(i, fin - i);
            }
            i = fin;
            continue;
        }
        // Set to the last character so that the copy below, which includes position fin, takes the
        // rest and ends the loop.
        if (fin == std::string_view::npos) fin = chaine.size() - 1;
        out += chaine.substr(i, fin + 1 - i);
        i = fin + 1;
    }
    return out;
}

int BDOPEN(int statut)
{
    // statut is a set of bits: 0x0E goes to GetConnectString, 8 also asks for the link file to be
    // edited, 0x10 puts the data source first in the list, 0x20 adds the connection string, and
    // 0x40 lists every kind of table as "name=type". The result is the handle and the list; the
    // return value is the number of tables.
    Database& b = base();
    const std::string nom = b2c_lit_texte(0, 5000);
    // Returned when the connection could not be opened. Once open has succeeded it is 0, the
    // answer for a later error outside the table list.
    int etat = -5;
    auto c = std::make_shared<db::Connection>();
    try {
        const std::string cs = b.GetConnectString(nom.c_str(), statut & 0x0E);
        if (Database::debug) mprintf("\nGetConnectString()=%s", bd_masque_secrets(cs).c_str());
        c->setConnectionString(cs);
        c->setConnectionTimeout(15);
        // No data link dialog here: a source that is no data link file is
        // opened as it stands, and the user is told.
        if ((statut & 8) && b.EditUdl(nullptr, 1) == 0)
            Database::Erreur("aucun fichier de liaison (.UDL) à éditer", "bdopen");
        c->open();
        etat = 0;
        std::string liste;
        if (statut & 0x10) liste += std::string(b.m_DataSource) + "|";
        if (statut & 0x20) liste += bd_masque_secrets(c->connectionString()) + "|";
        int n = 0;
        try {
            db::Recordset s = c->openSchema(db::adSchemaTables);
            for (; !s.eof(); s.moveNext()) {
                std::string table, type;
                bd_valeur_texte(s.field("TABLE_NAME"), table);
                bd_valeur_texte(s.field("TABLE_TYPE"), type);
                // Without bit 0x40 only entries of type "TABLE" are listed and counted.
                if (type != "TABLE" && !(statut & 0x40)) continue;
                liste += table;
                if (statut & 0x40) liste += "=" + type;
                liste += "|";
                ++n;
            }
            s.close();
        } catch (const db::Error& e) {
            // When the table list fails the connection is closed and no handle is written; the
            // count reached so far is returned.
            erreur(e, "bdopen");
            c->close();
            return n;
        }
        // A list too long for the output loses its last names, but n still counts them.
        ecrit_poignee_texte(nouvelle(kTagConnexion, c, nullptr), liste, 's');
        return n;
    } catch (const db::Error& e) {
        erreur(e, "bdopen");
        try {
            // close may throw in its turn on a connection that never opened; the first error has
            // been reported and is the one that matters.
            c->close();
        } catch (const db::Error&) {
        }
        return etat;
    }
}

int BDCLOSE(int statut)
{
    // statut is the number of handles in the argument, held between 0 and 100.
    const int n = std::clamp(statut, 0, 100);
    std::string o = lit_brut(0, n * 8);
    // Only whole handles count: 20 bytes received for 3 handles give 2.
    const int pris = std::min<int>(n, static_cast<int>(o.size() / 8));
    int resultat = pris;
    // Two passes over the same handles, so that record sets are closed before the connections they
    // use, whatever order the program gave.
    for (const std::uint16_t tag : {kTagJeu, kTagConnexion}) {
        for (int i = 0; i < pris; ++i) {
            const Poignee p = decode(reinterpret_cast<const unsigned char*>(o.data()) + 8 * i);
            if (p.tag != tag) continue;
            Entree* e = entree(p, tag);
            if (!e) {
                // An unknown handle turns the count into -12 but does not replace a -4 from a
                // failed close. The same handle given twice ends here the second time.
                if (resultat >= 0) resultat = -12;
                continue;
            }
            try {
                if (e->jeu && e->jeu->state() == db::adStateOpen) e->jeu->close();
                // The entry of a record set also holds its connection, which other entries may
                // share; it is closed only through its own handle.
                if (e->connexion && tag == kTagConnexion) e->connexion->close();
            } catch (const db::Error& err) {
                erreur(err, "BDCLOSE");
                resultat = -4;
            }
            // The entry is freed even if closing failed, so the handle is dead after this call in
            // either case.
            libere(*e);
        }
    }
    if (pris > 0) {
        // The handles go back to the program as zeros, so its variables no longer name an entry.
        std::fill(o.begin(), o.begin() + 8 * pris, '\0');
        b2c_ecrit_res(o.data(), 8 * pris, 'b', 0);
    }
    return resultat;
}

int BDRECSET(int statut)
{
    // The handle is a connection or a record set. A connection gives a new record set; a record
    // set is queried again when statut is 0, or else reopened on the new source under the same
    // handle. The return value is the number of records, or a negative state.
    const Poignee p = lit_poignee();
    std::string source = b2c_lit_texte(8, 20004);
    if (source.empty()) return -1;
    Entree* ej = entree(p, kTagJeu);
    Entree* ec = entree(p, kTagConnexion);
    // A handle with neither tag is let through with both pointers null: a saved file needs no
    // connection. Other sources are refused below for want of one.
    if ((p.tag == kTagJeu && !ej) || (p.tag == kTagConnexion && !ec)) return -12;
    const bool premiere_ligne = source.size() >= 2 && source[0] == 'C' && source[1] == 'R';
    std::shared_ptr<db::Recordset> rs;
    std::shared_ptr<db::Connection> conn;
    try {
        if (ej) {
            rs = ej->jeu;
            conn = ej->connexion;
            // Takes the connection the record set really uses, which for a reopened file is not in
            // the entry. It has to be read before rs is closed.
            if (rs->state() == db::adStateOpen && rs->activeConnection().state() == db::adStateOpen)
                conn = std::make_shared<db::Connection>(rs->activeConnection());
            if (statut == 0) {
                rs->requery();
                return 0;
            }
            if (rs->state() == db::adStateOpen) rs->close();
        } else {
            if (statut == 0) return -1;
            rs = std::make_shared<db::Recordset>();
            if (ec) conn = ec->connexion;
        }
        const int type = bd_type_commande(source);
        const int c = statut & 7;
        // The low three bits choose the cursor: 1 static, 3 dynamic, any other value keyset.
        const db::CursorType curseur = c == 1 ? db::adOpenStatic : c == 3 ? db::adOpenDynamic : db::adOpenKeyset;
        std::string temporaire;
        if (statut & 0x10 || statut & 0x20) {
            // Bit 0x10 demands the handle of a connection, while 0x20 also accepts a record set
            // and runs the command on its connection.
            if (!ec && (statut & 0x10)) {
                Database::Erreur("Vous devez Avoir un [BDNAME] VAlide pour executer cette commande", "");
                return -1;
            }
            if (!conn) throw ErreurBd{"aucune connexion pour cette commande"};
            rs = std::make_shared<db::Recordset>(conn->execute(source, nullptr, type));
        } else if (type == db::adCmdFile) {
            rs = rouvre(source, curseur, temporaire);
        } else {
            if (!conn) throw ErreurBd{"aucune connexion pour cette source"};
            rs->setCursorLocation(db::adUseClient);
            rs->open(source, *conn, curseur, db::adLockOptimistic, type);
        }
        std::string poignee;
        // The entry is updated in place and the handle rebuilt with the same index and generation,
        // so the one the program holds stays good.
        if (ej) {
            ej->jeu = rs;
            ej->connexion = conn;
            if (!temporaire.empty()) {
                // The previous temporary database goes only now, when the new one is open and the
                // entry has let go of the old record set.
                if (!ej->temporaire.empty()) sys::deleteFile(ej->temporaire);
                ej->temporaire = temporaire;
            }
            poignee = encode(p.index, p.generation, kTagJeu);
        }
        // A command that returns no rows leaves the record set closed: 0 is returned and no handle
        // is written.
        if (rs->state() != db::adStateOpen) {
            if (!temporaire.empty() && !ej) sys::deleteFile(temporaire);
            return 0;
        }
        const int compte = static_cast<int>(rs->recordCount());
        std::string texte;
        // A source that begins with the capitals CR is answered with its first row as "name=value"
        // fields in place of the list of column names.
        if (premiere_ligne) {
            if (rs->eof() && rs->bof()) {
                rs->close();
                // With no row the record set is given up entirely: a handle that was passed in no
                // longer works, and the call ends in -4.
                if (ej) libere(*ej);
                if (!temporaire.empty() && !ej) sys::deleteFile(temporaire);
                throw ErreurBd{"aucune ligne"};
            }
            rs->moveFirst();
            for (int i = 0; i < rs->fieldCount(); ++i)
                if (!emballe(rs->field(i), 3, texte)) break;
            if (texte.size() > 19999) texte.resize(19999);
        } else {
            if (Database::debug) {
                static const std::pair<db::CursorOption, const char*> kOps[] = {
                    {db::adAddNew, "!adAddNew "},           {db::adApproxPosition, "!adApproxPosition "},
                    {db::adBookmark, "!adBookmark "},       {db::adDelete, "!adDelete "},
                    {db::adFind, "!adFind "},               {db::adHoldRecords, "!adHoldRecords "},
                    {db::adIndex, "!adIndex "},             {db::adMovePrevious, "!adMovePrevious "},
                    {db::adNotify, "!adNotify "},           {db::adResync, "!adResync "},
                    {db::adSeek, "!adSeek "},               {db::adUpdate, "!adUpdate "},
                    {db::adUpdateBatch, "!adUpdateBatch "},
                };
                // Goes through the same table twice, first printing the options the record set
                // supports, then those it does not.
                for (const bool oui : {true, false}) {
                    std::string l = oui ? "\nOpérations Possibles : " : "\nOpérations non conformes : ";
                    for (const auto& [op, nom] : kOps)
                        if (rs->supports(op) == oui) l += nom;
                    _print("%s", l.c_str());
                }
            }
            for (int i = 0; i < rs->fieldCount() && texte.size() <= 19990; ++i) texte += rs->field(i).name() + "|";
        }
        // Registered last, once nothing can fail in reading the row or the names, so an error
        // above leaves no entry behind.
        if (!ej) poignee = nouvelle(kTagJeu, conn, rs, temporaire);
        ecrit_poignee_texte(poignee, texte, 's');
        return compte;
    } catch (const db::Error& e) {
        return erreur(e, "BDRECSET");
    } catch (const ErreurBd& e) {
        Database::Erreur(e.texte.c_str(), "BDRECSET");
        return -4;
    }
}

int BDMOVE(int statut)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    // The argument is the handle at 0, one letter at 8, then a bookmark, a search condition, or
    // both. statut is the number of rows to move. Returns 0 with the new bookmark as result, 1
    // past the end or for an empty set, -1 before the start.
    const long n = statut;
    // Stands when the argument is the handle alone. It has no case below, so it leads to the
    // default, a move of n rows from the current one.
    unsigned char op = 'C';
    if (b2c_ctx.lg_entree > 8) b2c_lit_arg(&op, 1, 'b', 8);
    double marque = 0;
    // Read whatever the letter is, but used for 'c' and 'r' alone; for 'R' the same bytes are the
    // start of the condition.
    const bool a_marque = b2c_lit_arg(&marque, 8, 'b', 9) == 8;
    try {
        if (rs->recordCount() == 0) return 1;
        // The sign of n gives the direction, 0 counting as forward, and its absolute value goes to
        // find: -1 searches backward with 1.
        const db::SearchDirection sens = n >= 0 ? db::adSearchForward : db::adSearchBackward;
        switch (op) {
        case 'P': rs->moveFirst(); break;
        case 'D': rs->moveLast(); break;
        case '+': rs->moveNext(); break;
        case '-': rs->movePrevious(); break;
        case 'c': rs->move(n, db::Bookmark{marque}); break;
        case 'R': rs->find(b2c_lit_texte(9, 1000), std::labs(n), sens); break;
        // Handle, letter and bookmark take 8 + 1 + 8 = 17 bytes, so from that length on the
        // condition starts at 17. A shorter argument has no bookmark and its condition starts at
        // 9.
        case 'r':
            if (b2c_ctx.lg_entree > 16 && a_marque) rs->find(b2c_lit_texte(17, 1000), std::labs(n), sens, db::Bookmark{marque});
            else rs->find(b2c_lit_texte(9, 1000), std::labs(n), sens);
            break;
        default: rs->move(n);
        }
        if (rs->eof()) return 1;
        if (rs->bof()) return -1;
        ecrit_bookmark(rs->bookmark().value);
        return 0;
    } catch (const db::Error& e) {
        return erreur(e, "BDMOVE");
    }
}

int BDSORT(int)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    try {
        rs->setSort(b2c_lit_texte(8, 1004));
        return 0;
    } catch (const db::Error& e) {
        return erreur(e, "BDSORT");
    }
}

int BDCLONE(int)
{
    const Poignee p = lit_poignee();
    Entree* e = entree(p, kTagJeu);
    if (!e) return -12;
    try {
        auto clone = std::make_shared<db::Recordset>(e->jeu->clone());
        const int compte = static_cast<int>(clone->recordCount());
        // The connection pointer is copied into the argument before nouvelle runs; e itself must
        // not be used afterwards, as the table may have moved.
        const std::string h = nouvelle(kTagJeu, registre()[p.index - 1].connexion, clone);
        b2c_ecrit_res(h.data(), 8, 'b', 0);
        return compte;
    } catch (const db::Error& err) {
        return erreur(err, "BDCLONE");
    }
}

int BDGETRAW(int statut)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    const std::string noms = b2c_lit_texte(8, 5004);
    try {
        // For these cursors a pending edit is written before the row is read.
        if (rs->cursorType() == db::adOpenKeyset || rs->cursorType() == db::adOpenDynamic) {
            try {
                ecrit_ligne(*rs);
            } catch (const db::Error& e) {
                // Reported, and the row is read as it stands.
                erreur(e, "BDGETRAW");
            }
        }
        // One buffer kept from row to row: a walk reads thousands of rows.
        // One grown by a large row is let go.
        static std::string texte;
        // clear keeps the memory, so a large buffer is exchanged for an empty string to release
        // it.
        if (texte.capacity() > 64 * 1024) std::string().swap(texte);
        texte.clear();
        int n = 0;
        // The names are taken only up to a bar, so each needs its own: "NOM|COTE|" reads two
        // fields. A text without any bar reads the whole row.
        if (noms.size() >= 2 && noms.find('|') != std::string::npos) {
            size_t i = 0;
            for (size_t bar; (bar = noms.find('|', i)) != std::string::npos; i = bar + 1) {
                const std::string nom = noms.substr(i, bar - i);
                const int k = rs->fieldIndex(nom);
                if (k < 0) {
                    // An unknown name gets the text of PackRecordNul in its place and is not
                    // counted in the return value.
                    texte += base().PackRecordNul(nom.c_str(), statut);
                    continue;
                }
                if (emballe(rs->field(k), statut, texte)) ++n;
            }
        } else {
            const int champs = rs->fieldCount();
            for (int k = 0; k < champs; ++k) {
                const size_t debut = texte.size();
                if (!emballe(rs->field(k), statut, texte)) {
                    // The field that could not be read leaves nothing.
                    texte.resize(debut);
                    break;
                }
                ++n;
            }
        }
        // Cut in place because the buffer is kept for the next call. n is not lowered for the
        // fields cut off.
        coupe_ici(texte, b2c_ctx.cap_sortie);
        b2c_ecrit_res(texte.data(), static_cast<int>(texte.size()), 'b', 0);
        return n;
    } catch (const db::Error& e) {
        return erreur(e, "BDGETRAW");
    }
}

int BDSETRAW(int statut)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    const std::string texte = lit_brut(8, 5004);
    int n = 0;
    // Each field is set on its own: one that fails is printed and skipped, the others still go in,
    // and the number set is returned.
    for (const bd_part& p : bd_parts(texte, statut)) {
        try {
            if (p.nomme) rs->field(p.nom).setValue(db::Value(p.valeur));
            else rs->field(p.numero).setValue(db::Value(p.valeur));
            ++n;
        } catch (const db::Error&) {
            mprintf("\n***Erreur BDSETRAW:champ %s", p.nomme ? p.nom.c_str() : std::to_string(p.numero).c_str());
        }
    }
    // Bit 0x10 leaves the edit pending, so several calls can fill one row before a last one writes
    // it.
    if (!(statut & 0x10)) {
        try {
            ecrit_ligne(*rs);
        } catch (const db::Error& e) {
            return erreur(e, "BDSETRAW");
        }
    }
    return n;
}

int BDNEWRAW(int)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    try {
        // The row is not written here; a following BDSETRAW without bit 0x10 fills it and writes
        // it.
        rs->addNew();
        return 1;
    } catch (const db::Error& e) {
        return erreur(e, "BDNEWRAW");
    }
}

int BDDELRAW(int statut)
{
    db::Recordset* rs = jeu_de_l_entree();
    if (!rs) return -12;
    try {
        // Only statut 2 takes all records; any other value deletes the current one.
        const db::Affect quoi = statut == 2 ? db::adAffectAll : db::adAffectCurrent;
        rs->remove(quoi);
        // The batch is written with the same scope as the delete, where ecrit_ligne would write
        // the current record alone.
        if (rs->supports(db::adUpdateBatch)) rs->updateBatch(quoi);
        else rs->update();
        return 1;
    } catch (const db::Error& e) {
        return erreur(e, "BDDELRAW");
    }
}

namespace {

// The text file of BDSAVE 3.
void sauve_texte(db::Recordset& rs, std::string texte)
{
    // The argument may start with a field separator and a line separator, each ended by ')'.
    // ";)#)LISTE.TXT" puts ';' between fields and '#' after rows; ";)LISTE.TXT" keeps the default
    // line end. A file name that contains ')' needs both separators before it.
    std::string champs = "\t", ligne = "\r\n";
    if (const size_t f = texte.find(')'); f != std::string::npos) {
        champs = texte.substr(0, f);
        texte.erase(0, f + 1);
        if (const size_t l = texte.find(')'); l != std::string::npos) {
            ligne = texte.substr(0, l);
            texte.erase(0, l + 1);
        }
    }
    if (champs.size() > 15 || ligne.size() > 15)
        throw ErreurBd{"séparateur de plus de 15 caractères"};
    sys::AtomicWriter w;
    if (!w.open(texte)) throw ErreurBd{"Impossible de créer le fichier : " + texte};
    const int n = rs.fieldCount();
    std::string l;
    for (int i = 0; i < n; ++i) l += rs.field(i).name() + champs;
    l += ligne;
    bool ok = w.write(l);
    if (rs.recordCount() > 0) rs.moveFirst();
    std::vector<db::Field> fs;
    // The fields are fetched once and read again after each moveNext, giving the values of the row
    // then current.
    for (int i = 0; i < n; ++i) fs.push_back(rs.field(i));
    for (; ok && !rs.eof(); rs.moveNext()) {
        l.clear();
        std::string v;
        for (int i = 0; i < n; ++i) {
            if (i) l += champs;
            bd_valeur_texte(fs[static_cast<size_t>(i)], v);
            l += v;
        }
        l += ligne;
        ok = w.write(l);
    }
    // The first failed write ends the loop and skips commit; a failed commit is reported the same
    // way.
    if (!ok || !w.commit()) throw ErreurBd{"Impossible d'écrire le fichier : " + texte};
}

// The new table of BDSAVE 4.
void sauve_table(db::Recordset& rs, std::string nom, db::Connection conn)
{
    // A name such as "#LOT" asks for the next free number: with LOT1 and LOT7 present the table
    // becomes LOT8, with none of them LOT1. Case is ignored in the comparison.
    if (!nom.empty() && nom[0] == '#') {
        const std::string prefixe = nom.substr(1);
        long plus = 1;
        db::Recordset s = conn.openSchema(db::adSchemaTables);
        for (; !s.eof(); s.moveNext()) {
            std::string t;
            bd_valeur_texte(s.field("TABLE_NAME"), t);
            if (t.size() < prefixe.size() || !sys::equalsNoCase(t.substr(0, prefixe.size()), prefixe)) continue;
            // atol gives 0 for a rest that is no number, so a table LOTS does not push the number
            // above 1.
            plus = std::max(plus, std::atol(t.c_str() + prefixe.size()) + 1);
        }
        nom = prefixe + std::to_string(plus);
    }
    if (rs.recordCount() > 0) rs.moveFirst();
    const int n = rs.fieldCount();
    std::string sql = "CREATE TABLE " + crochets(nom) + " (", ins = "INSERT INTO " + crochets(nom) + " VALUES (";
    for (int i = 0; i < n; ++i) {
        const db::Field f = rs.field(i);
        // An empty record set gives no type to a computed column: text.
        db::DataType t = f.type();
        long taille = f.definedSize();
        if (t == db::adEmpty) {
            t = db::adVarWChar;
            taille = 255;
        }
        sql += (i ? ", " : "") + crochets(f.name()) + " " + declaration(t, taille);
        ins += i ? ", ?" : "?";
    }
    // Created before the transaction starts, so the rollback below takes back the rows and not the
    // table.
    conn.execute(sql + ")");
    const long niveau = conn.beginTrans();
    try {
        for (; !rs.eof(); rs.moveNext()) {
            std::vector<db::Value> vals;
            for (int i = 0; i < n; ++i) vals.push_back(rs.field(i).value());
            conn.execute(ins + ")", nullptr, db::adCmdText, vals);
        }
        conn.commitTrans();
    } catch (const db::Error&) {
        // Rolled back only if beginTrans really opened a level; the error then goes on to BDSAVE,
        // which reports it.
        if (niveau > 0) conn.rollbackTrans();
        throw;
    }
}

}  // namespace

int BDSAVE(int statut)
{
    const Poignee p = lit_poignee();
    Entree* e = entree(p, kTagJeu);
    if (!e) return -12;
    db::Recordset& rs = *e->jeu;
    std::string texte = lit_brut(8, 300);
    try {
        // 0 to 2 write the XML form, 3 a text file, 4 a new table; any other value does nothing
        // and returns 0.
        if (statut >= 0 && statut < 3) {
            while (!texte.empty() && texte.back() == ' ') texte.pop_back();
            if (!sys::replaceFile(texte, en_xml(rs))) throw ErreurBd{"Impossible d'écrire le fichier : " + texte};
        } else if (statut == 3) {
            while (!texte.empty() && texte.back() == ' ') texte.pop_back();
            sauve_texte(rs, texte);
        } else if (statut == 4) {
            db::Connection conn;
            bool sur_connexion = false;
            if (texte.size() >= 8) {
                // For a table, the text may start with the handle of the target connection. It is
                // recognised by its tag and removed before the blanks are cut, leaving the table
                // name.
                const Poignee q = decode(reinterpret_cast<const unsigned char*>(texte.data()));
                if (q.tag == kTagConnexion) {
                    Entree* c = entree(q, kTagConnexion);
                    if (!c) return -12;
                    conn = *c->connexion;
                    texte.erase(0, 8);
                    sur_connexion = true;
                }
            }
            while (!texte.empty() && texte.back() == ' ') texte.pop_back();
            // Without such a handle the table is created on the record set's own connection.
            if (!sur_connexion) conn = rs.activeConnection();
            sauve_table(rs, texte, conn);
        }
        return 0;
    } catch (const db::Error& err) {
        return erreur(err, "BDSAVE");
    } catch (const ErreurBd& err) {
        Database::Erreur(err.texte.c_str(), "BDSAVE");
        return -4;
    }
}
