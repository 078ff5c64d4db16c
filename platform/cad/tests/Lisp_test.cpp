// The LISP interpreter never ends the host: every built-in called with
// missing, nil and wrongly typed arguments, special forms written wrong,
// deep nesting, long lists and runaway recursion end with an error (or a
// value) and the interpreter goes on.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/sys/encoding.h"

namespace {

struct Session {
    std::u16string said;
    Session()
    {
        cad::newDocument();
        cad::setOutputSink([this](std::u16string_view t) { said += t; });
    }
    ~Session()
    {
        cad::setOutputSink(nullptr);
        cad::shutdownHost();
    }
    // Evaluates; the value printed, or the error line.
    std::string run(const std::string& text, int* rc = nullptr)
    {
        said.clear();
        std::u16string value;
        const int r = cad::evalText(sys::toUtf16(text), false, &value);
        if (rc) *rc = r;
        return sys::toUtf8(sys::fromUtf16(r == cad::RTNORM ? value : said));
    }
};

// The names of the built-ins, as the interpreter's tables list them.
std::vector<std::string> builtinNames()
{
    std::vector<std::string> names;
    const std::pair<const char*, const char*> tables[] = {
        {TAVIK_SOURCE_DIR "/platform/cad/Lisp.cpp", "const Table& builtins()"},
        {TAVIK_SOURCE_DIR "/platform/cad/ObjectDataLisp.cpp", "const BuiltinTable& objectDataBuiltins()"}};
    for (const auto& [file, head] : tables) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string src = text.str();
        const size_t from = src.find(head);
        EXPECT_NE(from, std::string::npos) << file;
        if (from == std::string::npos) continue;
        const size_t to = src.find("return kTable;", from);
        const std::regex entry(R"re(\{u"([^"]+)", (\[\]\(|[a-z][A-Za-z]*\}))re");
        const std::string table = src.substr(from, to - from);
        for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
            names.push_back((*it)[1]);
    }
    return names;
}

}  // namespace

TEST(CadLispRobustness, EveryBuiltinWithWrongArgumentsFailsCleanly)
{
    Session s;
    s.run("(entmake '((0 . \"LINE\") (10 0 0 0) (11 1 1 0)))(setq e (entlast) s (ssadd e))");
    ASSERT_EQ(s.run("(list (type e) (type s))"), "(ENAME PICKSET)");
    const std::vector<std::string> names = builtinNames();
    ASSERT_GT(names.size(), 140u);
    const std::vector<std::string> values = {
        "nil", "1", "-1", "0", "2.5", "-1e308", "\"x\"", "'sym", "'(1 2)", "'(1 . 2)", "'((1 . 2))", "T",
        "e", "s", "2147483647", "-2147483648", "car"};
    size_t calls = 0, errors = 0;
    for (const std::string& f : names) {
        SCOPED_TRACE(f);
        std::vector<std::string> forms = {"(" + f + ")"};
        for (int k = 1; k <= 4; ++k)
            for (const std::string& v : values) {
                std::string form = "(" + f;
                for (int j = 0; j < k; ++j) form += " " + v;
                forms.push_back(form + ")");
            }
        for (const std::string& v : values)
            for (const std::string& w : values) forms.push_back("(" + f + " " + v + " " + w + ")");
        for (const std::string& form : forms) {
            int rc = 0;
            const std::string out = s.run(form, &rc);
            ++calls;
            if (rc != cad::RTNORM) {
                ++errors;
                // An error says what it is.
                EXPECT_NE(out.find("; erreur : "), std::string::npos) << form << " -> " << out;
            }
        }
        // The interpreter is whole after each function's table.
        ASSERT_EQ(s.run("(+ 1 2)"), "3");
    }
    EXPECT_GT(errors, calls / 2);
}

TEST(CadLispRobustness, MissingArgumentsAndBadTypesGiveThePlatformsText)
{
    Session s;
    const std::pair<const char*, const char*> cases[] = {
        {"(expt)", "nombre d'arguments insuffisants"},
        {"(expt 2)", "nombre d'arguments insuffisants"},
        {"(expt 2 3 4)", "nombre d'arguments trop important"},
        {"(rem nil 3)", "type d'argument incorrect : numberp : nil"},
        {"(car 1)", "type d'argument incorrect : consp 1"},
        {"(strlen 5)", "type d'argument incorrect : stringp 5"},
        {"(+ 1 \"a\")", "type d'argument incorrect : numberp : \"a\""},
        {"(defun f (a b) a)(f 1)", "nombre d'arguments insuffisants"},
        {"(f 1 2 3)", "nombre d'arguments trop important"},
        {"(setq)", "nombre d'arguments insuffisants"},
        {"(setq a)", "nombre d'arguments insuffisants"},
        {"(setq 1 2)", "type d'argument incorrect : symbolp 1"},
        {"(if)", "nombre d'arguments insuffisants"},
        {"(if 1 2 3 4)", "nombre d'arguments trop important"},
        {"(apply '+ 5)", "type d'argument incorrect : listp 5"},
        {"(/ 1 0)", "division par z\xc3\xa9ro"},
        {"(rem 1 0)", "division par z\xc3\xa9ro"},
        {"(sqrt -1)", "argument hors limites"},
    };
    for (const auto& [form, text] : cases) {
        int rc = 0;
        const std::string out = s.run(form, &rc);
        EXPECT_EQ(rc, cad::RTERROR) << form;
        EXPECT_NE(out.find(std::string("; erreur : ") + text), std::string::npos) << form << " -> " << out;
    }
    // Integers wrap at 32 bits; what does not fit a division or a power is
    // no trap.
    EXPECT_EQ(s.run("(list (/ -2147483648 -1) (rem -2147483648 -1) (* 65536 65536) (1+ 2147483647) "
                    "(abs -2147483648) (expt 2 31) (expt 3 2) (fix 1e20) (lsh 1 40) (rem 7 4 2))"),
              "(-2147483648 0 0 -2147483648 -2147483648 -2147483648 9 1e+20 0 1)");
    // Special forms written wrong.
    for (const char* form : {"(quote)", "(quote 1 2)", "(defun)", "(defun 1 ())", "(defun g 5)(g)", "(lambda)",
                             "((lambda 5))", "(foreach)", "(foreach 1 '(1))", "(foreach x 5)", "(repeat)",
                             "(repeat \"x\")", "(repeat 2.5)", "(while)", "(cond 1)", "(cond (nil . 5) (1 . 6))",
                             "(setq a . 5)", "(progn . 5)", "(and . 5)", "(eval '(quote . 5))", "(function)",
                             "((1 2))", "(1 2)", "(setq t 1)"}) {
        int rc = 0;
        const std::string out = s.run(form, &rc);
        EXPECT_TRUE(rc == cad::RTERROR || rc == cad::RTNORM) << form;
        if (rc == cad::RTERROR) {
            EXPECT_NE(out.find("; erreur : "), std::string::npos) << form << " -> " << out;
        }
    }
    EXPECT_EQ(s.run("(+ 1 2)"), "3");
}

TEST(CadLispRobustness, DeepNestingAndLongListsEndWithAnErrorOrAValue)
{
    Session s;
    int rc = 0;
    // 50,000 brackets deep: read, and evaluated until the stack says no.
    const std::string deep = std::string(50000, '(') + std::string(50000, ')');
    s.run(deep, &rc);
    EXPECT_TRUE(rc == cad::RTNORM || rc == cad::RTERROR);
    std::string out = s.run("(setq x (read \"" + deep + "\")) 1", &rc);
    EXPECT_EQ(rc, cad::RTNORM) << out;
    out = s.run("(princ x)", &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    EXPECT_NE(out.find("; erreur : erreur grave *** limite de pile interne atteinte"), std::string::npos) << out;
    out = s.run("(equal x (read \"" + deep + "\"))", &rc);
    EXPECT_EQ(rc, cad::RTERROR) << out;
    // Handing it to C fails the same way.
    cad::ResBuf* rb = nullptr;
    EXPECT_EQ(cad::getSym(u"X", &rb), cad::RTERROR);
    EXPECT_EQ(rb, nullptr);
    EXPECT_EQ(s.run("(setq x nil) (+ 1 2)"), "3");
    // A missing or an extra closing bracket.
    s.run(std::string(50000, '('), &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    s.run(std::string(50000, ')'), &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    s.run(std::string(50000, '\''), &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    // 200,000 cells: built, walked, compared and freed.
    EXPECT_EQ(s.run("(setq l nil) (repeat 200000 (setq l (cons 1 l))) (length l)"), "200000");
    EXPECT_EQ(s.run("(list (equal l (reverse l)) (apply '+ l) (length (append l l)))"), "(T 200000 400000)");
    EXPECT_EQ(s.run("(setq l nil) 1"), "1");
    // 100,000 levels of one-element lists: built and freed.
    EXPECT_EQ(s.run("(setq x nil) (repeat 100000 (setq x (list x))) (length x)"), "1");
    EXPECT_EQ(s.run("(setq x nil) 2"), "2");
    // Recursion without end stops with the stack error; the next
    // expression runs.
    out = s.run("(defun f (n) (f (1+ n))) (f 0)", &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    EXPECT_NE(out.find("limite de pile interne atteinte"), std::string::npos) << out;
    out = s.run("(defun g (n) (if (> n 0) (+ 1 (g (1- n))) 0)) (g 300)");
    EXPECT_EQ(out, "300");
    // A symbol bound to itself as a function.
    s.run("(setq h 'h) (h)", &rc);
    EXPECT_EQ(rc, cad::RTERROR);
    EXPECT_EQ(s.run("(+ 1 2)"), "3");
}
