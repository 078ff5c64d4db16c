/*
 * Takes apart three kinds of short text used for database access: a command with a type prefix, a
 * parameter list closed by bars, and the start tags of an XML-like text. The three parsers are
 * independent and share no state; the first one also strips the prefix from the caller's string.
 * Tag parsing unescapes attribute values as UTF-8 and converts them afterwards, and
 * bd_balise::attribut then looks them up by name. Malformed tags stop that parser with false,
 * whereas the other two accept whatever they are given.
 */
#include "wyn/script/BdTexte.h"

#include <cctype>
#include <charconv>

#include "platform/db/Types.h"
#include "platform/sys/encoding.h"

int bd_type_commande(std::string& source)
{
    // The prefix is one or two characters and a semicolon, and only the first character is
    // interpreted. "T;clients" gives adCmdTable and leaves "clients"; without a semicolon at index
    // 1 or 2 the source is left untouched.
    if (!((source.size() > 1 && source[1] == ';') || (source.size() > 2 && source[2] == ';'))) return db::adCmdUnknown;
    int type = db::adCmdUnknown;
    switch (source[0]) {
    case 'C': type = db::adCmdText; break;
    case 'T': type = db::adCmdTable; break;
    case 'P': type = db::adCmdStoredProc; break;
    case 'F': type = db::adCmdFile; break;
    case 'D': type = db::adCmdTableDirect; break;
    default: break;
    }
    // An unknown letter loses its prefix too: "X;abc" answers adCmdUnknown and leaves "abc".
    source.erase(0, source.find(';') + 1);
    return type;
}

std::vector<bd_part> bd_parts(const std::string& texte, int options)
{
    std::vector<bd_part> parts;
    int numero = -1;
    size_t i = 0;
    // A part exists only when a bar closes it: "a|b|" gives two parts, "a|b" only "a". Empty parts
    // are kept and numbered, so positions from 0 stay aligned with the parameters.
    for (size_t bar; (bar = texte.find('|', i)) != std::string::npos; i = bar + 1) {
        ++numero;
        std::string part = texte.substr(i, bar - i);
        // Removes everything up to the first colon, before the search for '=', so "N:x=1" becomes
        // "x=1" and the name comes out as "x".
        if (options & 4) {
            const size_t deux = part.find(':');
            if (deux != std::string::npos) part.erase(0, deux + 1);
        }
        bd_part p;
        p.numero = numero;
        p.valeur = part;
        const size_t egal = part.find('=');
        if ((options & 2) && egal != std::string::npos) {
            p.nomme = true;
            p.nom = part.substr(0, egal);
            p.valeur = part.substr(egal + 1);
        }
        // Trims spaces only, not tabs, and only around the value; the name keeps its own. A value
        // made of spaces becomes empty.
        if (options & 8) {
            const size_t d = p.valeur.find_first_not_of(' ');
            p.valeur = d == std::string::npos ? std::string() : p.valeur.substr(d);
            while (!p.valeur.empty() && p.valeur.back() == ' ') p.valeur.pop_back();
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

// Returns the first attribute of that name, or null when there is none, which differs from a
// present but empty value. The pointer refers into this object and lasts only while attributs is
// unchanged.
const std::string* bd_balise::attribut(std::string_view n) const
{
    for (const auto& a : attributs)
        if (a.first == n) return &a.second;
    return nullptr;
}

namespace {

// Replaces entities by their characters. A bare '&', an unknown name or a bad number returns
// false, with out holding what was decoded so far.
bool desechappe(std::string_view s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t fin = s.find(';', i);
        if (fin == std::string_view::npos) return false;
        const std::string_view e = s.substr(i + 1, fin - i - 1);
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "apos") out += '\'';
        else if (e == "quot") out += '"';
        else if (e.size() > 1 && e[0] == '#') {
            unsigned long u = 0;
            const bool hexa = e[1] == 'x' || e[1] == 'X';
            const std::string_view chiffres = e.substr(hexa ? 2 : 1);
            const auto r = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), u, hexa ? 16 : 10);
            // The end pointer must reach the last digit, so "&#65a;" is refused, as is "&#x;" with
            // no digits; "&#x41;" gives 65, the letter A. Values beyond the last Unicode code
            // point are refused as well.
            if (r.ec != std::errc() || r.ptr != chiffres.data() + chiffres.size() || u > 0x10FFFF) return false;
            sys::appendUtf8(out, static_cast<char32_t>(u));
        } else {
            return false;
        }
        // Leaves i on the semicolon; the loop's increment then steps past it.
        i = fin;
    }
    return true;
}

}  // namespace

// Appends start tags in text order, without nesting or the text between them. out is not cleared
// first, and after a false return it keeps the tags completed before the error.
bool bd_balises(std::string_view x, std::vector<bd_balise>& out)
{
    size_t i = 0;
    while ((i = x.find('<', i)) != std::string_view::npos) {
        ++i;
        // Closing tags, processing instructions and declarations are skipped up to the next '>'
        // and yield no entry.
        if (i < x.size() && (x[i] == '/' || x[i] == '?' || x[i] == '!')) {
            const size_t f = x.find('>', i);
            if (f == std::string_view::npos) return false;
            i = f + 1;
            continue;
        }
        bd_balise b;
        while (i < x.size() && !std::isspace(static_cast<unsigned char>(x[i])) && x[i] != '>' && x[i] != '/')
            b.nom += x[i++];
        for (;;) {
            while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) ++i;
            if (i >= x.size()) return false;
            // A slash ends the tag just as '>' does, so "<a/>" and "<a>" give the same entry; the
            // outer search resumes at the next '<'.
            if (x[i] == '>' || x[i] == '/') break;
            std::string nom;
            while (i < x.size() && x[i] != '=' && !std::isspace(static_cast<unsigned char>(x[i]))) nom += x[i++];
            while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) ++i;
            if (i + 1 >= x.size() || x[i] != '=') return false;
            ++i;
            while (i < x.size() && std::isspace(static_cast<unsigned char>(x[i]))) ++i;
            if (i >= x.size() || (x[i] != '\'' && x[i] != '"')) return false;
            // The value ends at the same quote that opened it, so the other kind may appear
            // inside.
            const char q = x[i++];
            const size_t f = x.find(q, i);
            if (f == std::string_view::npos) return false;
            std::string v;
            // Unescaping comes after the closing quote is found, so an escaped quote cannot end
            // the value early.
            if (!desechappe(x.substr(i, f - i), v)) return false;
            b.attributs.emplace_back(nom, sys::fromUtf8(v));
            i = f + 1;
        }
        out.push_back(std::move(b));
    }
    return true;
}

