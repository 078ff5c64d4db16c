// Criteria of find and filter, sort keys, and the desktop LIKE: all read
// here and compared in memory, so that nothing of them reaches the engine.
#include <cstring>

#include "platform/db/Internal.h"
#include "platform/sys/encoding.h"

namespace db {

namespace {

// Throws with one fixed message prefix followed by what. Being noreturn, it lets parsing code
// carry on after a failed check without a return value of its own.
[[noreturn]] void bad(std::string_view what)
{
    throw Error(kErrInvalidArgument,
                "Les arguments sont incorrects, en dehors de la plage autorisée ou en conflit : " + std::string(what));
}

// Takes an unsigned byte because bytes from 0xC0 up, where CP1252 keeps its accented letters,
// count as name characters; a negative char would fail that test. A blank is not one, so a field
// name holding a blank must be written in brackets.
bool isNameChar(unsigned char c)
{
    return c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c >= 0xC0;
}

void skipBlanks(std::string_view& t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
}

// w must be given in upper case, since only the text read is folded. On failure t has lost its
// leading blanks and nothing else, so the caller can try another word at the same place.
bool takeWord(std::string_view& t, const char* w)
{
    skipBlanks(t);
    const size_t n = std::strlen(w);
    if (t.size() < n || upperName(t.substr(0, n)) != w) return false;
    // The word must end here: without this test, a name such as ORDRE would be read as OR followed
    // by DRE.
    if (t.size() > n && isNameChar(static_cast<unsigned char>(t[n]))) return false;
    t.remove_prefix(n);
    return true;
}

// A field name, bare or in brackets.
std::string takeName(std::string_view& t)
{
    skipBlanks(t);
    if (!t.empty() && t.front() == '[') {
        // The first ']' closes the name, so a bracketed name cannot itself contain one.
        const size_t end = t.find(']');
        if (end == std::string_view::npos) bad("crochet non fermé");
        std::string name(t.substr(1, end - 1));
        t.remove_prefix(end + 1);
        return name;
    }
    size_t n = 0;
    while (n < t.size() && isNameChar(static_cast<unsigned char>(t[n]))) ++n;
    if (!n) bad("nom de champ attendu");
    std::string name(t.substr(0, n));
    t.remove_prefix(n);
    return name;
}

int fieldOf(const RowSet& rows, const std::string& name)
{
    const auto it = rows.byName->find(upperName(name));
    if (it == rows.byName->end()) bad("champ inconnu '" + name + "'");
    return it->second;
}

int foldedAt(std::string_view s, size_t i) { return sys::upperCp1252(static_cast<unsigned char>(s[i])); }

// One pattern element against the character c; k moves past the element.
bool matchOne(std::string_view p, size_t& k, int c)
{
    const unsigned char pc = static_cast<unsigned char>(p[k]);
    if (pc == '?' || pc == '_') {
        ++k;
        return true;
    }
    if (pc == '#') {
        ++k;
        return c >= '0' && c <= '9';
    }
    if (pc == '[') {
        // The search starts two bytes on, so a ']' right after '[' is a member of the set: "[]a]"
        // accepts ']' or 'A'. It also guarantees that p[k + 1] exists and lies before end.
        const size_t end = p.find(']', k + 2);
        if (end != std::string_view::npos) {
            size_t i = k + 1;
            bool negate = false;
            if (p[i] == '!' || p[i] == '^') {
                negate = true;
                ++i;
            }
            bool in = false;
            for (; i < end; ++i) {
                const int lo = foldedAt(p, i);
                // A '-' forms a range when a character follows it inside the set; in "[a-]" it is
                // an ordinary member. Both ends are folded like c, so "[a-f]" accepts 'D' and 'd'
                // alike.
                if (i + 2 < end && p[i + 1] == '-') {
                    const int hi = foldedAt(p, i + 2);
                    if (c >= lo && c <= hi) in = true;
                    i += 2;
                } else if (c == lo) {
                    in = true;
                }
            }
            k = end + 1;
            return in != negate;
        }
    }
    // Ordinary characters end here, and so does a '[' that has no closing bracket, which then
    // stands for itself.
    ++k;
    return c == sys::upperCp1252(pc);
}

}  // namespace

// Matches without recursion, remembering the last star and retrying from it. With "abcbd" and
// "*bd", 'b' first matches at index 1, 'd' fails against 'c', the pattern returns to just after
// the star, and the match succeeds from index 3.
bool likeMatch(std::string_view text, std::string_view pattern)
{
    size_t t = 0, p = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) {
            // A later star replaces the earlier one: what precedes it has already matched at the
            // earliest place, so giving the earlier star more text could not help.
            starP = ++p;
            starT = t;
            continue;
        }
        size_t k = p;
        if (p < pattern.size() && matchOne(pattern, k, foldedAt(text, t))) {
            p = k;
            ++t;
            continue;
        }
        if (starP == std::string_view::npos) return false;
        // The star swallows one more character of the text and the rest of the pattern starts
        // again from there.
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) ++p;
    return p == pattern.size();
}

// Gives a total order by kind first: empty and null together, then numbers, then text, then the
// remaining kinds. Values of different ranks are not converted to each other, so a number sorts
// before any text.
int compareValues(const Value& a, const Value& b)
{
    auto rank = [](const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Empty:
        case Value::Kind::Null: return 0;
        case Value::Kind::Integer:
        case Value::Kind::Double: return 1;
        case Value::Kind::Text: return 2;
        default: return 3;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
        // Two integers are compared as integers, because a double cannot hold every integer beyond
        // 2^53 and distinct values could come out equal.
        if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
            return a.integer() < b.integer() ? -1 : a.integer() > b.integer();
        const double x = a.kind() == Value::Kind::Integer ? static_cast<double>(a.integer()) : a.real();
        const double y = b.kind() == Value::Kind::Integer ? static_cast<double>(b.integer()) : b.real();
        return x < y ? -1 : x > y;
    }
    if (ra == 2) return sys::compareNoCase(a.text(), b.text());
    if (ra == 3) return a.text() < b.text() ? -1 : a.text() > b.text();
    return 0;
}

// Returns field index and descending flag in order of priority: "Nom DESC, [Code postal]" gives
// two keys, the first descending. Blank text gives no keys.
std::vector<std::pair<int, bool>> parseSort(std::string_view text, const RowSet& rows)
{
    std::vector<std::pair<int, bool>> keys;
    std::string_view t = text;
    skipBlanks(t);
    while (!t.empty()) {
        const int f = fieldOf(rows, takeName(t));
        bool desc = false;
        // The direction is optional; ASC is consumed if present and its absence is no error.
        if (takeWord(t, "DESC")) desc = true;
        else takeWord(t, "ASC");
        keys.emplace_back(f, desc);
        skipBlanks(t);
        if (t.empty()) break;
        if (t.front() != ',') bad("tri : ',' attendue");
        t.remove_prefix(1);
        skipBlanks(t);
    }
    return keys;
}

// The whole text must be consumed, so anything after a complete criterion is an error. Blank text
// is one too, since a clause must begin with a field name.
Criteria::Criteria(std::string_view text, const RowSet& rows) : rows_(rows)
{
    std::string_view t = text;
    root_ = parseOr(t);
    skipBlanks(t);
    if (!t.empty()) bad("critère : texte en trop '" + std::string(t) + "'");
}

// OR binds loosest because its operands are read by parseAnd. "A=1 OR B=2 AND C=3" stores the
// clauses as nodes 0, 1 and 2, the AND of 1 and 2 as node 3, and the OR of 0 and 3 as node 4,
// which is returned.
int Criteria::parseOr(std::string_view& t)
{
    int left = parseAnd(t);
    while (takeWord(t, "OR")) {
        const int right = parseAnd(t);
        // Field -1 marks a junction for eval. Children are kept as indexes, which stay valid when
        // nodes_ grows and moves its elements.
        nodes_.push_back({-1, {}, {}, left, right, false});
        left = static_cast<int>(nodes_.size()) - 1;
    }
    return left;
}

int Criteria::parseAnd(std::string_view& t)
{
    int left = parseClause(t);
    while (takeWord(t, "AND")) {
        const int right = parseClause(t);
        nodes_.push_back({-1, {}, {}, left, right, true});
        left = static_cast<int>(nodes_.size()) - 1;
    }
    return left;
}

int Criteria::parseClause(std::string_view& t)
{
    skipBlanks(t);
    if (!t.empty() && t.front() == '(') {
        t.remove_prefix(1);
        // Parentheses need no node of their own: the index of the inner expression stands for the
        // group.
        const int inner = parseOr(t);
        skipBlanks(t);
        if (t.empty() || t.front() != ')') bad("parenthèse non fermée");
        t.remove_prefix(1);
        return inner;
    }
    Clause c;
    c.field = fieldOf(rows_, takeName(t));
    skipBlanks(t);
    if (takeWord(t, "LIKE")) {
        c.op = "LIKE";
    } else {
        // Two-character operators come first; otherwise "<=5" would be taken as '<' and leave "=5"
        // as the value.
        static const char* const kOps[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char* op : kOps)
            if (t.substr(0, std::strlen(op)) == op) {
                c.op = op;
                t.remove_prefix(std::strlen(op));
                break;
            }
        if (c.op.empty()) bad("opérateur attendu");
    }
    skipBlanks(t);
    if (t.empty()) bad("valeur attendue");
    const FieldInfo& f = rows_.fields[static_cast<size_t>(c.field)];
    const char q = t.front();
    Value raw;
    if (q == '\'' || q == '"') {
        std::string v;
        size_t i = 1;
        for (;;) {
            if (i >= t.size()) bad("chaîne non fermée");
            if (t[i] == q) {
                // A doubled quote stands for one: 'l''eau' gives l'eau. The other kind of quote
                // needs no doubling.
                if (i + 1 < t.size() && t[i + 1] == q) {
                    v += q;
                    i += 2;
                    continue;
                }
                break;
            }
            v += t[i++];
        }
        t.remove_prefix(i + 1);
        raw = Value(std::move(v));
    } else if (q == '#') {
        const size_t end = t.find('#', 1);
        if (end == std::string_view::npos) bad("date non fermée");
        raw = Value(desktopDate(t.substr(1, end - 1)));
        t.remove_prefix(end + 1);
    } else if (takeWord(t, "NULL")) {
        raw = Value::null();
    } else {
        size_t n = 0;
        while (n < t.size() && (std::strchr("+-.eE", t[n]) || (t[n] >= '0' && t[n] <= '9'))) ++n;
        double d = 0;
        std::string num(t.substr(0, n));
        if (!n || !parseNumber(num, d)) bad("valeur incorrecte");
        t.remove_prefix(n);
        raw = Value(d);
    }
    // A LIKE pattern stays text whatever the type of the field, because eval turns the field's
    // value into text instead. Other values are converted to the field's type once, here, and not
    // for each row.
    if (c.op == "LIKE") {
        if (raw.kind() != Value::Kind::Text) bad("LIKE sans texte");
        c.value = raw;
    } else if (raw.isNull()) {
        if (c.op != "=" && c.op != "<>") bad("NULL ne se compare qu'avec = ou <>");
        c.value = raw;
    } else if (!convertTo(raw, f.type == adEmpty ? adVarWChar : f.type, c.value)) {
        bad("valeur '" + raw.text() + "' pour le champ " + f.name);
    }
    nodes_.push_back(std::move(c));
    return static_cast<int>(nodes_.size()) - 1;
}

// row must hold its values in the order of the fields the criterion was parsed against, as clauses
// keep field indexes.
bool Criteria::matches(const Value* row) const { return eval(root_, row); }

bool Criteria::eval(int node, const Value* row) const
{
    const Clause& c = nodes_[static_cast<size_t>(node)];
    if (c.field < 0)
        return c.isAnd ? eval(c.left, row) && eval(c.right, row) : eval(c.left, row) || eval(c.right, row);
    const Value& x = row[static_cast<size_t>(c.field)];
    // With '=' the clause holds when the field is null or empty; with '<>' the left side is false,
    // so it holds when the field has a value.
    if (c.value.isNull()) return (c.op == "=") == (x.isNull() || x.isEmpty());
    // A field without a value fails every other comparison, '<>' included: Ville <> 'Paris' leaves
    // out rows that have no Ville.
    if (x.isNull() || x.isEmpty()) return false;
    if (c.op == "LIKE") {
        std::string s;
        toText(x, rows_.fields[static_cast<size_t>(c.field)].type, s);
        return likeMatch(s, c.value.text());
    }
    const int r = compareValues(x, c.value);
    if (c.op == "=") return r == 0;
    if (c.op == "<>") return r != 0;
    if (c.op == "<") return r < 0;
    if (c.op == ">") return r > 0;
    if (c.op == "<=") return r <= 0;
    // The one operator left is ">=".
    return r >= 0;
}

}  // namespace db
