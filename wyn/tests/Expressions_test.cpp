// The entity test expressions on records of a drawing, through the console
// host: each row's code and filter pairs, and each filter given to ssget
// "X" selects what the test accepts among the drawing's entities. The
// number search against Python's re.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "wyn/drafting/Messages.h"
#include "wyn/tests/B2cAides.h"

namespace {

// The drawing: lines and circles on layers 0, A and B with colours 1, 2
// and 3, a text on A; LISP helpers: the handles the test accepts and the
// handles a filter selects (the plug-in's drawing entity left out).
const std::string kDessin =
    "(setq l0 (entmakex '((0 . \"LINE\") (8 . \"0\") (62 . 1) (10 0.0 0.0 0.0) (11 1.0 0.0 0.0))))\n"
    "(setq l1 (entmakex '((0 . \"LINE\") (8 . \"A\") (62 . 2) (10 0.0 1.0 0.0) (11 1.0 1.0 0.0))))\n"
    "(setq l2 (entmakex '((0 . \"LINE\") (8 . \"B\") (62 . 3) (10 0.0 2.0 0.0) (11 1.0 2.0 0.0))))\n"
    "(setq c0 (entmakex '((0 . \"CIRCLE\") (8 . \"0\") (62 . 2) (10 5.0 5.0 0.0) (40 . 1.0))))\n"
    "(setq c1 (entmakex '((0 . \"CIRCLE\") (8 . \"B\") (62 . 3) (10 9.0 5.0 0.0) (40 . 1.0))))\n"
    "(setq t0 (entmakex '((0 . \"TEXT\") (8 . \"A\") (62 . 1) (10 0.0 9.0 0.0) (40 . 1.0) (1 . \"X\"))))\n"
    "(defun poignees (ss / i l e)\n"
    "  (setq i 0)\n"
    "  (if ss (while (< i (sslength ss))\n"
    "    (setq e (entget (ssname ss i)))\n"
    "    (if (/= (cdr (assoc 0 e)) \"TAVIKDRAW\") (setq l (cons (cdr (assoc 5 e)) l)))\n"
    "    (setq i (1+ i))))\n"
    "  l)\n"
    "(defun acceptes (x / l)\n"
    "  (foreach e (list l0 l1 l2 c0 c1 t0)\n"
    "    (if (= 1 (tsteteste e x)) (setq l (cons (cdr (assoc 5 (entget e))) l))))\n"
    "  l)\n";

// Turns a printed LISP list into sorted words, so that two lists compare whatever their order:
// poignees follows the selection set, acceptes the creation of the entities. ("2B" "2A") gives 2A,
// 2B, and nil gives an empty vector. The text is taken by value because it is rewritten in place.
// Items must hold no blank, quote or parenthesis, as is the case for handles.
std::vector<std::string> triee(std::string liste)
{
    std::vector<std::string> v;
    for (char& c : liste)
        if (c == '(' || c == ')' || c == '"') c = ' ';
    std::istringstream in(liste);
    for (std::string m; in >> m;)
        if (m != "nil") v.push_back(m);
    std::sort(v.begin(), v.end());
    return v;
}

// One script carries the table, so the drawing is built once. Row i prints under Ci (code), Fi
// (filter) and, when compared, Si (selected) and Ai (accepted); the second loop finds them by the
// same index, so both loops must number the rows alike.
TEST(Expressions, CodesFiltersAndTheirSelections)
{
    const struct {
        const char* entite;
        const char* expression;
        // 1 accepts, 0 rejects, and a negative code means the test could not be judged, such as -1
        // for unbalanced parentheses or -5 for a nil entity. The same text can give different
        // codes: "P=0|" is 1 on l0, whose layer settles the first operand, but -2 on l1, where the
        // empty second operand counts.
        int code;
        const char* filtre;  // the pairs as LISP prints them; nil none
        // False where the filter is nil: ssget "X" without a filter takes the whole drawing, which
        // says nothing about the expression.
        bool choisit;        // the filter selects what the test accepts
    } kCas[] = {
        {"l0", "P=0", 1, "((-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\"))", true},
        {"l0", "p = 0", 1, "((-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\"))", true},
        {"c0", "P=0&E=L", 0,
         "((-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\") (-4 . \"<AND\") (0 . \"LINE\") (-4 . \"AND>\"))", true},
        {"c0", "E=~L", 1, "((-4 . \"<AND\") (0 . \"~LINE\") (0 . \"*\") (-4 . \"AND>\"))", true},
        {"l0", "E=~L", 0, "((-4 . \"<AND\") (0 . \"~LINE\") (0 . \"*\") (-4 . \"AND>\"))", true},
        {"c0", "C=1,2", 1, "((-4 . \"<AND\") (-4 . \"<OR\") (62 . 1) (62 . 2) (-4 . \"OR>\") (-4 . \"AND>\"))", true},
        {"c0", "C=", 0, "nil", false},
        {"l0", "E=L|X=1", 1, "((-4 . \"<AND\") (0 . \"LINE\") (-4 . \"AND>\"))", true},
        {"l1", "P=A,B&E=L", 1,
         "((-4 . \"<AND\") (-4 . \"<OR\") (8 . \"A\") (8 . \"B\") (-4 . \"OR>\") (-4 . \"AND>\") "
         "(-4 . \"<AND\") (0 . \"LINE\") (-4 . \"AND>\"))",
         true},
        {"c0", "E=L|E=C", 1,
         "((-4 . \"<OR\") (-4 . \"<AND\") (0 . \"LINE\") (-4 . \"AND>\") (-4 . \"<AND\") (0 . \"CIRCLE\") "
         "(-4 . \"AND>\") (-4 . \"OR>\"))",
         true},
        {"l0", "(P=A|P=0)&E=L", 1,
         "((-4 . \"<OR\") (-4 . \"<AND\") (8 . \"A\") (-4 . \"AND>\") (-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\") "
         "(-4 . \"OR>\") (-4 . \"<AND\") (0 . \"LINE\") (-4 . \"AND>\"))",
         true},
        {"t0", "E=T^C=1", 0,
         "((-4 . \"<XOR\") (-4 . \"<AND\") (0 . \"TEXT\") (-4 . \"AND>\") (-4 . \"<AND\") (62 . 1) (-4 . \"AND>\") "
         "(-4 . \"XOR>\"))",
         true},
        {"l0", "(P=0", -1, "nil", false},
        {"l0", "P=0)", -1, "nil", false},
        {"l0", "", -2, "nil", false},
        {"l0", "P=0|", 1, "((-4 . \"<AND\") (8 . \"0\") (-4 . \"AND>\"))", true},
        {"l1", "P=0|", -2, "nil", false},
        {"l0", "(P=0)X", -2, "nil", false},
        {"l0", "E=LQ", -3, "nil", false},
        {"l0", "X=1", -4, "nil", false},
        {"l0", "E=C|(X=1)", -4, "nil", false},
        {"nil", "P=0", -5, "nil", false},
    };
    std::string script = kDessin;
    for (size_t i = 0; i < std::size(kCas); ++i) {
        const auto& c = kCas[i];
        const std::string n = std::to_string(i), x = std::string("\"") + c.expression + "\"";
        script += "(tag \"C" + n + "\" (tsteteste " + std::string(c.entite) + " " + x + "))\n";
        // A third argument of 1 asks for the filter instead of the code. It stays in f for the
        // ssget line below, which has to run before the next row sets f again.
        script += std::string("(setq f (tsteteste ") + c.entite + " " + x + " 1))\n(tag \"F" + n + "\" f)\n";
        if (c.choisit)
            script += "(tag \"S" + n + "\" (poignees (ssget \"X\" f)))\n(tag \"A" + n + "\" (acceptes " + x + "))\n";
    }
    const std::string out = wyntest::console(wyntest::kTag + script);
    for (size_t i = 0; i < std::size(kCas); ++i) {
        const auto& c = kCas[i];
        SCOPED_TRACE(std::string(c.entite) + " " + c.expression);
        const std::string n = std::to_string(i);
        EXPECT_EQ(wyntest::tag(out, "C" + n), std::to_string(c.code));
        EXPECT_EQ(wyntest::tag(out, "F" + n), c.filtre);
        if (!c.choisit) continue;
        const std::vector<std::string> acceptes = triee(wyntest::tag(out, "A" + n));
        // Two empty lists would compare equal and prove nothing, so a compared expression must
        // accept at least one entity. "E=T^C=1" rejects t0, both a text and of colour 1, but
        // accepts l0, which is only of colour 1.
        EXPECT_FALSE(acceptes.empty());
        EXPECT_EQ(triee(wyntest::tag(out, "S" + n)), acceptes);
    }
}

// The number search: the first run of ".-+0123456789" that holds a "."
// and reaches 4 characters, else the run that ends the text.
TEST(Expressions, NumberSearchAgainstPythonRe)
{
    // Both sides of the rule and its limits: "12.5" just reaches 4 characters, "x+-.5y" counts its
    // signs and starts at 1, "a 1.2 b" is too short and not at the end (-1), while "1.2" alone is
    // found at 0 because it ends the text. The texts are ASCII, so Python's character index equals
    // the byte offset here.
    const std::vector<std::string> textes = {"PT 12.50 m", "Z12", "sans chiffres", "", "12.5 et 3.1415",
                                             "a 1.2 b", "1.2", "x+-.5y", "45 m 12.345", "cote 101.25",
                                             "-3.2 fin 7", "v12.3.4", "a.b.c.d", "7"};
    std::string args;
    std::vector<std::string> argv;
    for (const std::string& t : textes) argv.push_back(t);
    const auto attendu = b2ctest::python(
        "for i, s in enumerate(sys.argv[1:]):\n"
        "    trouve = -1\n"
        "    runs = list(re.finditer(r'[-+.0-9]+', s))\n"
        "    for m in runs:\n"
        "        if '.' in m.group() and len(m.group()) >= 4:\n"
        "            trouve = m.start(); break\n"
        "    if trouve < 0 and runs and runs[-1].end() == len(s): trouve = runs[-1].start()\n"
        "    out('P%d' % i, str(trouve).encode())\n",
        argv);
    for (size_t i = 0; i < textes.size(); ++i) {
        SCOPED_TRACE(textes[i]);
        const char* p = ut_cherche_nombre(textes[i].c_str());
        // A null result becomes -1, the value the Python script starts from when it finds no run.
        const long position = p ? p - textes[i].c_str() : -1;
        std::string hex;
        // The Python results come back as hexadecimal, so the decimal position is spelled the same
        // way, character by character: 5 becomes "35" and -1 becomes "2d31".
        for (char ch : std::to_string(position)) {
            static const char k[] = "0123456789abcdef";
            hex += k[static_cast<unsigned char>(ch) >> 4];
            hex += k[ch & 15];
        }
        EXPECT_EQ(attendu.at("P" + std::to_string(i)), hex);
    }
    EXPECT_EQ(ut_cherche_nombre(nullptr), nullptr);
}

TEST(Expressions, PluralEnding)
{
    // The magnitude decides, not the sign: -1 takes the singular like 0 and 1, and -2 the plural
    // like 2.
    for (int n : {-1, 0, 1}) EXPECT_STREQ(ut_pluriel(n, "er", "\xE8me"), "er") << n;
    for (int n : {-2, 2, 100}) EXPECT_STREQ(ut_pluriel(n, "", "s"), "s") << n;
}

}  // namespace
