// The editor: output, the input stack and the prompts (Editor.h).
#include "platform/cad/Editor.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <unordered_set>

#include "platform/cad/Commands.h"
#include "platform/cad/Entities.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/HostState.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/keystate.h"

namespace cad {
namespace {

// Turns the editor's sources of input (scripts, macros, queued items, typed characters, clicks,
// the terminal) into one stream of items, and runs the prompts that read points, numbers, angles,
// keywords and selections from it. The state sits in one object, reached through E(): a stack of
// frames whose back is read first, with put-back items ahead of it and the terminal below it. A
// get function tells the reactors, calls ask, which loops on nextInput until an item fits, then
// tells the reactors the result. initGet must come just before the prompt it concerns, since ask
// takes its settings and clears them.
struct TextSource {
    std::u16string text;
    // Index of the next character not read yet; a source is used up once this reaches the end of
    // the text.
    size_t pos = 0;
    std::u16string name;
    int line = 1;
    // In a macro ';' counts as Enter and '\' asks for a pause, and a line starting with ';' is not
    // skipped as a comment.
    bool macro = false;
    // Script text is echoed as it is read, and a wrong answer from it ends the prompt with an
    // error rather than asking again.
    bool script = false;
};
// One level of the input stack: either a queue of ready items (items is true) or a text source
// that readToken cuts up. The member not chosen by the flag stays empty.
struct Frame {
    bool items = false;
    TextSource src;
    std::deque<InputItem> queue;
    // What an emptied queue means: true lets the frames below answer, false makes readFrom return
    // Cancel.
    bool fallThrough = false;
    bool typed = false;  // text typed ahead (typeText)
};

// The whole input and output state, shared by the functions here. Nested prompts and transparent
// commands work on this same object, so ask copies what it needs before reading.
struct EditorState {
    OutputSink sink;
    LineReader reader;
    // The back is the top and is read first. Terminal lines go in at the front, under whatever
    // else is waiting.
    std::vector<Frame> stack;
    // Items given ahead of the whole stack: ones put back by unreadInput (at the front) and clicks
    // (at the back).
    std::deque<InputItem> unread;
    // Characters typed in the view that do not yet end in a line end or a cancel; typedToken moves
    // finished lines to the stack.
    std::u16string typed;
    bool breakPending = false;
    InputOrigin origin;
    // Options and keywords for the next prompt, set by initGet or jigAsk and cleared by ask as
    // soon as it starts.
    int initBits = 0;
    std::u16string initKeywords;
    // Global form of the last keyword matched, or the free text accepted under kArbitrary;
    // getInput hands it out.
    std::u16string lastKeyword;
    std::u16string lastAnswer;  // the text of the last answer
    bool inputEnded = false;
    int clickable = 0;  // prompts waiting that a click in the view answers
};
// The single state object, built on first use.
EditorState& E()
{
    static EditorState s;
    return s;
}

bool isCancelChar(char16_t c) { return c == 0x1B || c == 0x03; }

// One token of a text source; false when the source is used up.
bool readToken(TextSource& s, bool spaces, InputItem& out, InputOrigin& origin)
{
    auto& t = s.text;
    // Comment lines of scripts.
    while (!s.macro && s.pos < t.size() && (s.pos == 0 || t[s.pos - 1] == u'\n') && t[s.pos] == u';') {
        while (s.pos < t.size() && t[s.pos] != u'\n') ++s.pos;
        // Steps over the newline as well, so the loop can test whether the next line is a comment
        // too.
        if (s.pos < t.size()) { ++s.pos; ++s.line; }
    }
    while (s.pos < t.size() && t[s.pos] == u'\r') ++s.pos;
    if (s.pos >= t.size()) return false;
    // Noted before the token is consumed, so an error in an expression spread over lines is
    // reported at the line where it starts.
    origin = {s.name, s.line, s.script};
    const char16_t c = t[s.pos];
    auto delim = [&](char16_t ch) {
        return ch == u'\n' || ch == u'\r' || (!spaces && ch == u' ') || (s.macro && ch == u';');
    };
    // Eats one delimiter after a token, so the space or newline that ends a word does not count as
    // an Enter of its own. With "5,5 " followed by a newline, the space goes with "5,5" and the
    // newline comes out as Enter on the next call.
    auto consumeDelim = [&] {
        while (s.pos < t.size() && t[s.pos] == u'\r') ++s.pos;
        if (s.pos < t.size() && delim(t[s.pos])) {
            if (t[s.pos] == u'\n') ++s.line;
            ++s.pos;
        }
    };
    if (isCancelChar(c)) { ++s.pos; out = {InputItem::Cancel}; return true; }
    if (c == u'^' && s.pos + 1 < t.size() && (t[s.pos + 1] == u'C' || t[s.pos + 1] == u'c')) {
        s.pos += 2;
        out = {InputItem::Cancel};
        return true;
    }
    if (s.macro && c == u'\\') { ++s.pos; out = {InputItem::Pause}; return true; }
    // A delimiter where a token should start is an empty answer, hence Enter. This is how a second
    // space or a blank line ends a command.
    if (delim(c)) { consumeDelim(); out = {InputItem::Enter}; return true; }
    out = {InputItem::Text};
    // When spaces belong to the answer, '!' is ordinary text, but '(' still starts an expression.
    if (c == u'(' || (c == u'!' && !spaces)) {
        // A LISP expression: to its closing bracket, over lines.
        int depth = 0;
        bool inString = false;
        size_t i = s.pos;
        if (c == u'!') {
            while (i < t.size() && !delim(t[i])) ++i;
        } else {
            // Brackets inside strings and after ';' do not count towards the depth. Newlines
            // passed on the way raise the line number, so later tokens keep their right place.
            for (; i < t.size(); ++i) {
                const char16_t d = t[i];
                if (inString) {
                    // Skips the escaped character, so that \" does not end the string.
                    if (d == u'\\') ++i;
                    else if (d == u'"') inString = false;
                } else if (d == u'"') inString = true;
                else if (d == u';') { while (i + 1 < t.size() && t[i + 1] != u'\n') ++i; }
                else if (d == u'(') ++depth;
                else if (d == u')' && --depth == 0) { ++i; break; }
                if (d == u'\n') ++s.line;
            }
        }
        out.text = t.substr(s.pos, i - s.pos);
        s.pos = i;
        consumeDelim();
        return true;
    }
    // A plain word stops before a cancel character and leaves it in the text, so the next call
    // returns it as Cancel.
    size_t i = s.pos;
    while (i < t.size() && !delim(t[i]) && !isCancelChar(t[i])) ++i;
    out.text = t.substr(s.pos, i - s.pos);
    s.pos = i;
    consumeDelim();
    return true;
}

// Characters typed into the view: a complete line joins the input as a
// source of its own.
bool typedToken(bool, InputItem&)
{
    // Returns false even when it has pushed a line: nextInput then goes on to readFrom, which
    // finds the new frame on top of the stack.
    auto& e = E();
    const size_t end = e.typed.find_first_of(u"\r\n\x1b\x03");
    if (end == std::u16string::npos) return false;
    Frame f;
    f.src.text = e.typed.substr(0, end + 1);
    // readToken skips carriage returns at the start of a token, so an Enter typed alone would be
    // lost if it stayed one.
    if (f.src.text.back() == u'\r') f.src.text.back() = u'\n';
    e.typed.erase(0, end + 1);
    e.stack.push_back(std::move(f));
    return false;
}

// The help of the function or command running, then the prompt again on
// its own line.
void promptHelp(std::u16string_view promptText)
{
    if (showFunHelp() != RTNORM) printText(u"\nAucune aide pour cette fonction.");
    if (!promptText.empty() && promptText[0] != u'\n') printText(u"\n");
    printText(promptText);
}

// Gets the next item from the frames below index top, from the highest down, and asks the terminal
// when they have nothing. Used-up text frames are erased on the way; item frames stay until
// popItems or resetInput.
InputItem readFrom(size_t top, bool spaces, std::u16string_view promptText)
{
    auto& e = E();
    for (size_t k = top; k-- > 0;) {
        Frame& f = e.stack[k];
        if (f.items) {
            if (!f.queue.empty()) {
                InputItem it = std::move(f.queue.front());
                f.queue.pop_front();
                e.origin = {};
                // Queued items count as script input without a name, so a wrong one ends the
                // prompt with an error instead of a new question.
                e.origin.script = true;
                // A pause takes its answer from the frames below this one and, failing them, from
                // the terminal. The paused frame stays in place and goes on with the next read.
                if (it.kind == InputItem::Pause) return readFrom(k, spaces, promptText);
                return it;
            }
            // The caller that pushed these items expects them to suffice, so running out cancels
            // the prompt instead of reaching for input meant for something else.
            if (!f.fallThrough) return {InputItem::Cancel};
            continue;
        }
        InputItem it;
        if (readToken(f.src, spaces, it, e.origin)) {
            // Input given after the terminal ended (a macro, a string to
            // execute): its cancels are cancels, not the end.
            e.inputEnded = false;
            if (it.kind == InputItem::Pause) return readFrom(k, spaces, promptText);
            if (f.src.script && it.kind == InputItem::Text) printText(it.text);
            return it;
        }
        // Erasing at k moves just the frames above it, and the loop goes down from here, so the
        // indices still to visit stay right.
        e.stack.erase(e.stack.begin() + static_cast<long>(k));
    }
    // The terminal.
    std::u16string line;
    if (!e.reader || !e.reader(line, promptText)) {
        e.inputEnded = true;
        return {InputItem::Cancel};
    }
    // Woken without a line: input came from elsewhere meanwhile.
    if (line == kNoLine) return nextInput(spaces, promptText);
    if (line == kHelpLine) {
        promptHelp(promptText);
        return nextInput(spaces, promptText);
    }
    Frame f;
    // The reader's line gets a newline so that an empty line reads as Enter and a last word has
    // its delimiter.
    f.src.text = line + u"\n";
    f.src.script = false;
    // Put at the bottom, so a macro paused above it goes on before the rest of the line is read.
    // Index 0 is then the one frame to look at; if the line was just a comment, the frame is
    // erased and the terminal is asked again.
    e.stack.insert(e.stack.begin(), std::move(f));
    return readFrom(1, spaces, promptText);
}

// Changes the ASCII letters and leaves accented ones as they are, so "É" and "é" stay different in
// keyword matching.
std::u16string lowerAscii(std::u16string s)
{
    for (auto& c : s)
        if (c < 128) c = static_cast<char16_t>(std::tolower(c));
    return s;
}

// Keyword lists: "Local1 Local2 _Global1 Global2" (globals same as locals
// when no "_" part). Returns the global keyword matched by the input.
bool matchKeyword(std::u16string_view input, std::u16string_view list, std::u16string& global,
                  size_t* index = nullptr)
{
    if (input.empty() || list.empty()) return false;
    // The words of the list with their lower-case forms and shortcuts, kept
    // for the next prompt of the same list (a jig asks at every cursor move).
    struct Mot {
        std::u16string word, low, caps;  // caps: the shortcut, lower-cased
        size_t need;
    };
    struct Mots {
        std::u16string list;
        std::vector<Mot> locals, globals;
        std::u16string firsts;  // the first characters a keyword can match by
    };
    // Holds one list per thread; a prompt with another list rebuilds it.
    static thread_local Mots cache;
    // Compared as bytes: char16_t's compare goes a character at a time.
    if (cache.list.size() != list.size() ||
        std::memcmp(cache.list.data(), list.data(), list.size() * sizeof(char16_t)) != 0) {
        cache.list = list;
        cache.locals.clear();
        cache.globals.clear();
        bool inGlobal = false;
        size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && (list[i] == u' ' || list[i] == u',')) ++i;
            if (i >= list.size()) break;
            // The first "_" turns the rest of the list into globals, so the words after it need no
            // mark of their own.
            if (list[i] == u'_') { inGlobal = true; ++i; continue; }
            size_t j = i;
            while (j < list.size() && list[j] != u' ' && list[j] != u',') ++j;
            Mot m;
            m.word = list.substr(i, j - i);
            if (!m.word.empty() && m.word[0] == u'~') m.word.erase(0, 1);
            m.low = lowerAscii(m.word);
            // The capital letters (and digits after them) form the shortcut.
            std::u16string caps;
            for (char16_t c : m.word)
                if ((c >= u'A' && c <= u'Z') || (!caps.empty() && c >= u'0' && c <= u'9')) caps += c;
            // Fewest letters that count as an abbreviation: the number of shortcut characters, or
            // the whole word when it has no capitals. "Crossing" needs 1, while "ALL" needs 3 and
            // so must be typed in full.
            m.need = caps.empty() ? m.low.size() : caps.size();
            m.caps = lowerAscii(caps);
            (inGlobal ? cache.globals : cache.locals).push_back(std::move(m));
            i = j;
        }
        // found() uses one index for both lists, so their lengths must agree. With no global part,
        // or a count that differs, the local words stand in for the globals.
        if (cache.globals.size() != cache.locals.size()) cache.globals = cache.locals;
        cache.firsts.clear();
        for (const auto* v : {&cache.locals, &cache.globals})
            for (const Mot& m : *v)
                for (const std::u16string* t : {&m.low, &m.caps})
                    if (!t->empty() && cache.firsts.find((*t)[0]) == std::u16string::npos) cache.firsts += (*t)[0];
    }
    const std::vector<Mot>& locals = cache.locals;
    const std::vector<Mot>& globals = cache.globals;
    const bool underscore = input[0] == u'_';
    const std::u16string in = lowerAscii(std::u16string(underscore ? input.substr(1) : input));
    // Quick refusal: both a shortcut and an abbreviation begin with a character held here, so
    // other input needs no scan of the lists.
    if (in.empty() || cache.firsts.find(in[0]) == std::u16string::npos) return false;
    const auto& pool = underscore ? globals : locals;
    auto match = [&](const Mot& kw) {
        if (kw.low == in) return true;
        if (!kw.caps.empty() && kw.caps == in) return true;
        // Accepts a longer piece of the word as well, as long as it has at least the needed number
        // of letters and starts the word.
        return in.size() >= kw.need && kw.low.compare(0, in.size(), in) == 0;
    };
    auto found = [&](size_t k) {
        global = globals[k].word;
        if (index) *index = k;
        return true;
    };
    // Full words are tried before abbreviations, so an earlier word cannot hide an exact one. With
    // "Add A", the input "a" gives "A", though it is also the shortcut of "Add".
    for (size_t k = 0; k < pool.size(); ++k)
        if (pool[k].low == in) return found(k);
    for (size_t k = 0; k < pool.size(); ++k)
        if (match(pool[k])) return found(k);
    // The global keywords answer without their "_" too.
    if (!underscore && &pool != &globals)
        for (size_t k = 0; k < globals.size(); ++k)
            if (match(globals[k])) return found(k);
    return false;
}

// Accepts a plain decimal number that fills the whole string. Empty, non-ASCII or trailing
// characters are refused, as are the infinities and NaN that from_chars can read.
bool parseNumber(std::u16string_view s, double& v)
{
    std::string a;
    for (char16_t c : s) {
        if (c > 127) return false;
        a += static_cast<char>(c);
    }
    // from_chars does not take a leading plus sign.
    if (!a.empty() && a[0] == '+') a.erase(0, 1);
    if (a.empty()) return false;
    const char* end = a.data() + a.size();
    auto r = std::from_chars(a.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

double angBase()
{
    double b = 0;
    getVarReal(u"ANGBASE", b);
    return b;
}
bool angDirClockwise()
{
    int d = 0;
    getVarInt(u"ANGDIR", d);
    return d == 1;
}

// LASTPOINT is kept in world coordinates (see setLastPoint), and prompts work in the UCS, so it is
// converted on each use.
Point3 lastPoint()
{
    Point3 p;
    getVarPoint(u"LASTPOINT", p);
    Point3 u;
    trans(p, 0, 1, false, u);
    return u;
}

// "x,y[,z]", "@dx,dy[,dz]", "@d<a", "d<a" in the UCS.
bool parsePoint(std::u16string_view s, Point3& p)
{
    if (s.empty()) return false;
    bool rel = false;
    if (s[0] == u'@') { rel = true; s.remove_prefix(1); }
    // A lone "@" means the last point itself.
    if (rel && s.empty()) { p = lastPoint(); return true; }
    Point3 base = rel ? lastPoint() : Point3{};
    const size_t lt = s.find(u'<');
    if (lt != std::u16string_view::npos) {
        double d, a;
        if (!readDistance(s.substr(0, lt), d) || !readAngle(s.substr(lt + 1), a)) return false;
        // A typed angle counts from ANGBASE, in the sense set by ANGDIR. With both at 0 and
        // degrees in use, "@10<90" lies 10 above the last point.
        a = angDirClockwise() ? angBase() - a : angBase() + a;
        p = {base.x + d * std::cos(a), base.y + d * std::sin(a), base.z};
        return true;
    }
    double v[3] = {0, 0, base.z};
    int n = 0;
    size_t i = 0;
    while (n < 3) {
        size_t j = s.find(u',', i);
        std::u16string_view part = s.substr(i, j == std::u16string_view::npos ? std::u16string_view::npos : j - i);
        // An empty part fails here, so "1,,3" and "1," are not points.
        if (!readDistance(part, v[n])) return false;
        ++n;
        if (j == std::u16string_view::npos) break;
        i = j + 1;
    }
    if (n < 2) return false;
    if (rel) {
        // Without a third number a relative point keeps the height of the last point; an absolute
        // one takes ELEVATION below.
        p = {base.x + v[0], base.y + v[1], n == 3 ? base.z + v[2] : base.z};
    } else {
        p = {v[0], v[1], n == 3 ? v[2] : 0.0};
        if (n < 3) {
            double elev = 0;
            getVarReal(u"ELEVATION", elev);
            p.z = elev;
        }
    }
    return true;
}

// What a prompt asks for. It decides which answers ask accepts and which member of Reply it fills.
enum class Kind { Point, Corner, Dist, Angle, Orient, Int, Real, String, Kword, Pick };

// The answer of ask. Points are in the UCS; real holds distances, angles and reals. For a pick, a
// name[0] other than zero means that an entity or a set was given by name, otherwise pt holds the
// point.
struct Reply {
    Point3 pt;
    double real = 0;
    int integer = 0;
    std::u16string text;
    AdsName name{0, 0};
    bool isSet = false;  // name is a selection set
};

std::u16string expectText(Kind k)
{
    switch (k) {
    case Kind::Point: case Kind::Corner: return u"un point";
    case Kind::Dist: return u"une distance ou un point";
    case Kind::Angle: case Kind::Orient: return u"un angle ou un point";
    case Kind::Int: return u"un entier";
    case Kind::Real: return u"un nombre réel";
    case Kind::Kword: return u"un mot clé";
    case Kind::Pick: return u"un point de sélection";
    default: return u"une réponse";
    }
}

// A LISP answer to a prompt: its value as text or a point.
bool lispAnswer(const std::u16string& expr, InputItem& item)
{
    std::u16string value;
    std::u16string src = expr[0] == u'!' ? expr.substr(1) : expr;
    if (evalText(src, false, &value) != RTNORM) return false;
    // A list of numbers is a point; a string its text; nil is Enter.
    if (value == u"nil") { item = {InputItem::Enter}; return true; }
    item = {InputItem::Text};
    if (!value.empty() && value[0] == u'(' && value.back() == u')') {
        std::u16string inner = value.substr(1, value.size() - 2), t;
        for (char16_t c : inner) t += c == u' ' ? u',' : c;
        item.text = t;
    } else if (!value.empty() && value[0] == u'"') {
        item.text = value.substr(1, value.size() - 2);
    } else {
        item.text = value;
    }
    return true;
}

}  // namespace

// Output.
void setOutputSink(OutputSink sink) { E().sink = std::move(sink); }

// Without a sink the text is dropped.
void printText(std::u16string_view text)
{
    if (E().sink) E().sink(text);
}

// Formats in the "C" locale, so decimals get a point whatever the program's locale is, then
// restores the thread's locale. Output beyond 4095 bytes is cut, and the result counts the bytes
// printed after that cut, or 0 when formatting fails.
int printOut(const char* format, ...)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t old = uselocale(cLocale);
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    uselocale(old);
    if (n < 0) return 0;
    const std::string s(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    printText(sys::toUtf16(s));
    return static_cast<int>(s.size());
}

int prompt(std::u16string_view text)
{
    printText(text);
    return RTNORM;
}

void printAscii(std::string_view s) { printText(u16(s)); }
std::u16string u16(std::string_view ascii) { return sys::toUtf16(ascii); }

// Input.
void pushText(std::u16string_view text, std::u16string_view name, int firstLine, bool macro)
{
    Frame f;
    f.src.text = text;
    f.src.name = name;
    f.src.line = firstLine;
    f.src.macro = macro;
    f.src.script = true;
    E().stack.push_back(std::move(f));
}

void setLineReader(LineReader reader) { E().reader = std::move(reader); }

// Escape, or Ctrl+C, pressed since the editor last looked (the platform's
// asynchronous key state: the terminal's Ctrl+C, a driver, the bus).
bool keyBreak()
{
    // Both keys are read before the test, so a press of C is used up even when Escape alone
    // already decides the result.
    const bool escape = (sys::getAsyncKeyState(sys::VK_ESCAPE) & 1) != 0;
    const bool c = (sys::getAsyncKeyState('C') & 1) != 0;
    const bool ctrl = sys::getAsyncKeyState(sys::VK_CONTROL) != 0;
    return escape || (c && ctrl);
}

void typeCharacter(char16_t c)
{
    if (isCancelChar(c)) {
        // Tells userBreak of the cancel while a command is running. The character is also stored,
        // so that a prompt reading later gets its Cancel from the typed text.
        E().breakPending = true;
        // Uses up the key state of this press, which nextInput would otherwise report as a second
        // cancel.
        keyBreak();  // the same key: one cancel
    }
    E().typed += c;
}

// True also for typed characters that do not form a complete line yet.
bool isInputPending()
{
    auto& e = E();
    if (!e.unread.empty() || !e.typed.empty()) return true;
    for (auto& f : e.stack)
        if (f.items ? !f.queue.empty() : f.src.pos < f.src.text.size()) return true;
    return false;
}

bool userBreak()
{
    // Pumped first, so that a key press still waiting as a message is seen by this check.
    pumpMessages();
    const bool b = E().breakPending || keyBreak();
    E().breakPending = false;
    return b;
}

// Order matters: put-back items come first, then a pressed break key, then typed lines and the
// stack. A break thus gets ahead of a running script, but leaves the script on the stack.
InputItem nextInput(bool spaces, std::u16string_view promptText)
{
    auto& e = E();
    if (!e.unread.empty()) {
        InputItem it = std::move(e.unread.front());
        e.unread.pop_front();
        return it;
    }
    // Idle work and messages may push items or frames, so the put-back queue is looked at again
    // afterwards and the stack size is taken at the very end.
    runIdle();
    pumpMessages();
    // A click in the view answered the prompt meanwhile.
    if (!e.unread.empty()) {
        InputItem it = std::move(e.unread.front());
        e.unread.pop_front();
        return it;
    }
    if (keyBreak()) {
        e.breakPending = false;
        return {InputItem::Cancel};
    }
    InputItem it;
    if (typedToken(spaces, it)) {
        e.breakPending = false;
        return it;
    }
    return readFrom(e.stack.size(), spaces, promptText);
}

std::deque<InputItem> textItems(std::u16string_view text)
{
    TextSource src;
    src.text = text;
    src.script = true;
    std::deque<InputItem> items;
    InputItem it;
    InputOrigin origin;
    while (readToken(src, false, it, origin)) items.push_back(std::move(it));
    return items;
}

// The item goes to the front, so it is the next one that nextInput returns.
void unreadInput(InputItem item) { E().unread.push_front(std::move(item)); }

// Refuses the click unless a point, corner or pick prompt is waiting. The world point is turned
// into the UCS, in which prompts take their answers.
bool answerPromptWithClick(const Point3& world)
{
    if (E().clickable <= 0) return false;
    Point3 ucs;
    trans(world, 0, 1, false, ucs);
    InputItem it(InputItem::Value);
    it.value.restype = RT3DPOINT;
    it.value.resval.rpoint[0] = ucs.x;
    it.value.resval.rpoint[1] = ucs.y;
    it.value.resval.rpoint[2] = ucs.z;
    E().unread.push_back(std::move(it));
    return true;
}

// Like answerPromptWithClick, but queues the point whether or not a prompt is waiting for one.
void queuePointInput(const Point3& world)
{
    Point3 ucs;
    trans(world, 0, 1, false, ucs);
    InputItem it(InputItem::Value);
    it.value.restype = RT3DPOINT;
    it.value.resval.rpoint[0] = ucs.x;
    it.value.resval.rpoint[1] = ucs.y;
    it.value.resval.rpoint[2] = ucs.z;
    E().unread.push_back(std::move(it));
}

void typeText(std::u16string_view text)
{
    std::u16string t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            // The newline that follows is copied on the next turn, so a CR LF pair gives one line
            // end and not two.
            if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
            t += u'\n';
        } else {
            t += text[i];
        }
    }
    if (t.empty()) return;
    // After what was typed before and is not read yet.
    auto& stack = E().stack;
    // A second frame would sit on top and be read first; adding to the same one keeps the order of
    // the calls. After "A" and then "B", A is read first.
    if (!stack.empty() && stack.back().typed) {
        stack.back().src.text += t;
        return;
    }
    Frame f;
    f.typed = true;
    f.src.text = std::move(t);
    stack.push_back(std::move(f));
}

void setInputText(std::u16string_view text) { E().lastKeyword = text; }

// Waits for one item, tells by the code whether it is a cancel, an Enter or something else, and
// puts it back for whoever reads next.
int menuPause()
{
    InputItem it = nextInput(false, u"");
    int rc = RTNORM;
    if (it.kind == InputItem::Cancel) rc = RTCAN;
    else if (it.kind == InputItem::Enter) rc = RTNONE;
    unreadInput(std::move(it));
    return rc;
}
const InputOrigin& lastOrigin() { return E().origin; }

// Drops the put-back items and what is left of the current line in the topmost text frame. Item
// frames are passed over, and frames below that text are left alone.
void skipRestOfLine()
{
    auto& e = E();
    e.unread.clear();
    for (size_t k = e.stack.size(); k-- > 0;) {
        Frame& f = e.stack[k];
        if (f.items) continue;
        auto& s = f.src;
        // The last token already took its newline, so the line is finished and the next one must
        // be kept.
        if (s.pos > 0 && s.pos <= s.text.size() && s.text[s.pos - 1] == u'\n') return;
        while (s.pos < s.text.size() && s.text[s.pos] != u'\n') ++s.pos;
        if (s.pos < s.text.size()) { ++s.pos; ++s.line; }
        return;
    }
}

// Puts ready items on top of the stack. An emptied frame is not removed by reading, so the caller
// ends the use with popItems.
void pushItems(std::deque<InputItem> items, bool fallThrough)
{
    Frame f;
    f.items = true;
    f.queue = std::move(items);
    f.fallThrough = fallThrough;
    E().stack.push_back(std::move(f));
}

// Removes the topmost item frame, even when text frames pushed later lie above it.
void popItems()
{
    auto& s = E().stack;
    for (size_t k = s.size(); k-- > 0;)
        if (s[k].items) {
            s.erase(s.begin() + static_cast<long>(k));
            return;
        }
}

bool itemsLeft()
{
    auto& s = E().stack;
    return !s.empty() && s.back().items && !s.back().queue.empty();
}

// Looks through the whole stack, so a script waiting under other frames counts as long as it has
// text left.
bool scriptRunning()
{
    for (auto& f : E().stack)
        if (!f.items && f.src.script && f.src.pos < f.src.text.size()) return true;
    return false;
}

bool inputEnded() { return E().inputEnded; }

// Forgets pending input and prompt settings. The sink, the reader and the last keyword stay, and
// so does the count of clickable prompts, which the running ask calls lower themselves.
void resetInput()
{
    auto& e = E();
    e.stack.clear();
    e.unread.clear();
    e.typed.clear();
    e.breakPending = false;
    e.inputEnded = false;
    e.initBits = 0;
    e.initKeywords.clear();
    e.origin = {};
}

// Prompts.
int initGet(int bits, std::u16string_view keywords)
{
    E().initBits = bits;
    E().initKeywords = keywords;
    return RTNORM;
}

int getInput(std::u16string& result)
{
    result = E().lastKeyword;
    return RTNORM;
}

static bool& inputFailure()
{
    static bool f = false;
    return f;
}

// Reading the flag clears it, so a failure is reported to one caller.
bool takeInputFailure()
{
    const bool f = inputFailure();
    inputFailure() = false;
    return f;
}

// Prints the message with the source and line of the last token read, and raises the flag that
// takeInputFailure returns.
void reportError(const std::u16string& message)
{
    inputFailure() = true;
    const InputOrigin& o = lastOrigin();
    std::u16string line = u"\n";
    if (!o.name.empty())
        line += u"Erreur dans \"" + o.name + u"\" ligne " + u16(std::to_string(o.line)) + u" : ";
    else
        line += u"Erreur : ";
    printText(line + message + u"\n");
}

namespace {

// A point given at a prompt (UCS) as the input point filter makes it.
Point3 filteredPoint(const Point3& ucs)
{
    Point3 w, back;
    trans(ucs, 1, 0, false, w);
    const Point3 f = filterInputPoint(w, kHistFromKeyboard);
    // An unchanged point is returned as given, which spares it the rounding of a trip to world
    // coordinates and back.
    if (f == w) return ucs;
    trans(f, 0, 1, false, back);
    return back;
}

// The shared loop of the prompts.
int ask(Kind kind, const Point3* base, std::u16string_view promptText, Reply& r, bool spaces = false,
        size_t maxLen = 0)
{
    auto& e = E();
    // Taken into locals and cleared at once: a transparent command or a second-point prompt run
    // from inside must not inherit them, while this prompt needs them again for each retry.
    const int bits = e.initBits;
    const std::u16string keywords = e.initKeywords;
    e.initBits = 0;
    e.initKeywords.clear();
    printText(promptText);
    const bool clickable = kind == Kind::Point || kind == Kind::Corner || kind == Kind::Pick;
    // Lowers the count on whichever return leaves the function.
    struct Clickable {
        int& n;
        bool on;
        ~Clickable()
        {
            if (on) --n;
        }
    } mark{e.clickable, clickable};
    if (clickable) ++e.clickable;
    for (;;) {
        InputItem it = nextInput(spaces, promptText);
        e.lastAnswer = it.kind == InputItem::Text ? it.text : std::u16string();
        if (it.kind == InputItem::Cancel) {
            printText(u"*Annuler*\n");
            return RTCAN;
        }
        if (it.kind == InputItem::Text && !it.text.empty() && (it.text[0] == u'(' || it.text[0] == u'!') &&
            kind != Kind::String) {
            // The length before evaluation shows whether the expression itself put back some
            // input.
            const size_t before = e.unread.size();
            if (!lispAnswer(it.text, it)) return RTERROR;
            // nil from an expression that gave its answer as input (a
            // menu pause): that input answers.
            if (it.kind == InputItem::Enter && e.unread.size() > before) continue;
        }
        std::u16string reason;
        if (it.kind == InputItem::Value) {
            // Copied first, because it is overwritten below by its text form. Values become text
            // so that they pass through the same parsing and checks as typed answers.
            const ResBuf v = it.value;
            const std::u16string valueText = it.valueText;
            switch (v.restype) {
            case RTPOINT: case RT3DPOINT:
                if (kind == Kind::Point || kind == Kind::Corner || kind == Kind::Pick || kind == Kind::Dist ||
                    kind == Kind::Angle || kind == Kind::Orient) {
                    it = {InputItem::Text};
                    it.text = u16(realText(v.resval.rpoint[0])) + u"," + u16(realText(v.resval.rpoint[1])) + u"," +
                              u16(realText(v.resval.rpoint[2]));
                }
                break;
            case RTENAME: case RTPICKS:
                if (kind == Kind::Pick) {
                    r.isSet = v.restype == RTPICKS;
                    r.name[0] = v.resval.rlname[0];
                    r.name[1] = v.resval.rlname[1];
                    return RTNORM;
                }
                break;
            case RTSHORT: case RTLONG: case RTREAL: case RTANG: case RTORINT: {
                const double d = v.restype == RTSHORT ? v.resval.rint
                               : v.restype == RTLONG ? v.resval.rlong : v.resval.rreal;
                it = {InputItem::Text};
                it.text = u16(realText(d));
                if (kind == Kind::Int && v.restype != RTREAL) it.text = u16(std::to_string(static_cast<long>(d)));
                break;
            }
            default:
                it = {InputItem::Text};
                it.text = valueText;
                break;
            }
            // Still a value here means that this kind of prompt has no use for its type, such as a
            // point given where an integer is asked.
            if (it.kind == InputItem::Value) reason = u"valeur d'un autre type";
        }
        if (reason.empty() && (it.kind == InputItem::Enter || (it.kind == InputItem::Text && it.text.empty()))) {
            if (bits & kNoNull) {
                reason = u"une réponse est requise";
            } else {
                return RTNONE;
            }
        }
        if (reason.empty() && it.kind == InputItem::Text) {
            const std::u16string& t = it.text;
            CommandInfo ci;
            if (t == u"'?" && kind != Kind::String) {
                promptHelp(promptText);
                continue;
            }
            // The leading quote must be followed by the name of a command; other text starting
            // with a quote goes on as an ordinary answer.
            if (t.size() > 1 && t[0] == u'\'' && kind != Kind::String && lookupCommand(t, ci)) {
                // A transparent command within the prompt.
                if (runCommandText(t + u"\n") == RTERROR && lastOrigin().script) return RTERROR;
                printText(promptText);
                continue;
            }
            std::u16string global;
            // Keywords are tried before the value is parsed, so a keyword that also reads as a
            // number or a point wins.
            if (kind != Kind::String && matchKeyword(t, keywords, global)) {
                e.lastKeyword = global;
                return RTKWORD;
            }
            double d = 0;
            switch (kind) {
            case Kind::Point: case Kind::Corner: case Kind::Pick:
                if (parsePoint(t, r.pt)) {
                    // Without kUse3d the opposite corner is put at the height of the base.
                    if (!(bits & kUse3d) && kind == Kind::Corner) r.pt.z = base ? base->z : r.pt.z;
                    r.pt = filteredPoint(r.pt);
                    return RTNORM;
                }
                break;
            case Kind::Dist:
                if (readDistance(t, d)) {
                    r.real = d;
                } else if (Point3 p; parsePoint(t, p)) {
                    Point3 b = base ? *base : p;
                    // Without a base, the point given is the first end of the distance and a
                    // second prompt asks for the other. An empty answer there is an error, since
                    // half a distance is of no use.
                    if (!base) {
                        printText(u"\nDeuxième point : ");
                        Reply r2;
                        const int rc = ask(Kind::Point, &p, u"", r2);
                        if (rc != RTNORM) return rc == RTNONE ? RTERROR : rc;
                        b = r2.pt;
                    }
                    // From a base at 0,0,0 the answer "3,4,12" gives 13, or 5 when kNoZ2d leaves
                    // the heights out.
                    r.real = (bits & kNoZ2d) ? std::hypot(p.x - b.x, p.y - b.y) : p.distanceTo(b);
                } else {
                    break;
                }
                if ((bits & kNoZero) && r.real == 0) { reason = u"la valeur doit être non nulle"; break; }
                if ((bits & kNoNegative) && r.real < 0) { reason = u"la valeur doit être positive"; break; }
                return RTNORM;
            case Kind::Angle: case Kind::Orient: {
                double a = 0;
                if (readAngle(t, a)) {
                    if (angDirClockwise()) a = -a;
                    // Angle stays relative to ANGBASE and Orient is counted from the X axis;
                    // picked points below follow the same rule. With ANGBASE at a quarter turn and
                    // ANGDIR at 0, a typed 0 gives 0 for Angle and a quarter turn for Orient.
                    if (kind == Kind::Orient) a += angBase();
                } else if (Point3 p; parsePoint(t, p)) {
                    Point3 b = base ? *base : p;
                    if (!base) {
                        printText(u"\nDeuxième point : ");
                        Reply r2;
                        const int rc = ask(Kind::Point, &p, u"", r2);
                        if (rc != RTNORM) return rc == RTNONE ? RTERROR : rc;
                        b = r2.pt;
                        // The first point given is the origin of the angle and the second its
                        // direction; the formula below measures from b to p.
                        std::swap(b, p);
                    }
                    a = std::atan2(p.y - b.y, p.x - b.x);
                    if (kind == Kind::Angle) a -= angBase();
                } else {
                    break;
                }
                if ((bits & kNoZero) && a == 0) { reason = u"la valeur doit être non nulle"; break; }
                r.real = normalizeAngle(a);
                return RTNORM;
            }
            case Kind::Int:
                // A value written with decimals passes if it is whole, so "3.0" is read as 3.
                if (parseNumber(t, d) && d == std::floor(d)) {
                    // The limits are those of a signed 16-bit integer.
                    if (d < -32768 || d > 32767) { reason = u"un entier de -32768 à 32767 est attendu"; break; }
                    if ((bits & kNoZero) && d == 0) { reason = u"la valeur doit être non nulle"; break; }
                    if ((bits & kNoNegative) && d < 0) { reason = u"la valeur doit être positive"; break; }
                    r.integer = static_cast<int>(d);
                    return RTNORM;
                }
                break;
            case Kind::Real:
                if (parseNumber(t, d)) {
                    if ((bits & kNoZero) && d == 0) { reason = u"la valeur doit être non nulle"; break; }
                    if ((bits & kNoNegative) && d < 0) { reason = u"la valeur doit être positive"; break; }
                    r.real = d;
                    return RTNORM;
                }
                break;
            case Kind::String:
                if (maxLen && t.size() > maxLen) {
                    reason = u"texte trop long (" + u16(std::to_string(maxLen)) + u" caractères au plus)";
                    break;
                }
                r.text = t;
                return RTNORM;
            case Kind::Kword:
                break;
            }
            // Under kArbitrary, text that fits nothing else is handed back as if it were a
            // keyword. A value refused with a reason, such as a zero, does not get here.
            if (reason.empty() && (bits & kArbitrary)) {
                e.lastKeyword = t;
                return RTKWORD;
            }
            if (reason.empty()) reason = u"\"" + t + u"\" n'est pas " + expectText(kind);
        }
        if (reason.empty()) reason = u"réponse incorrecte";
        // Nobody can correct a script or a missing terminal, so the prompt fails here instead of
        // looping.
        if (lastOrigin().script || !e.reader) {
            reportError(reason);
            return RTERROR;
        }
        printText(u"\n" + reason + u".\n");
        printText(promptText);
    }
}

Point3 toWorld(const Point3& ucs)
{
    Point3 w;
    trans(ucs, 1, 0, false, w);
    return w;
}

// Stored in world coordinates, so the point keeps its place if the UCS changes before the next
// "@".
void setLastPoint(const Point3& ucs) { setVarPoint(u"LASTPOINT", toWorld(ucs)); }

}  // namespace

namespace {
// The keyword of a prompt's answer, for the reactors ("" when none).
const char16_t* keywordOf(int rc) { return rc == RTKWORD ? E().lastKeyword.c_str() : u""; }
}  // namespace

// A prompt for a jig: kind 0 to 3 asks for a point, distance, angle or string, and other numbers
// are clamped into that range. The base and the resulting point are in world coordinates, unlike
// those of getPoint.
int jigAsk(int kind, const Point3* baseWorld, std::u16string_view p, int bits, std::u16string_view keywords,
           JigAnswer& a)
{
    auto& e = E();
    e.initBits = bits;
    e.initKeywords = keywords;
    e.lastAnswer.clear();
    Point3 baseUcs;
    if (baseWorld) trans(*baseWorld, 0, 1, false, baseUcs);
    static constexpr Kind kKinds[] = {Kind::Point, Kind::Dist, Kind::Angle, Kind::String};
    const Kind k = kKinds[std::clamp(kind, 0, 3)];
    Reply r;
    const int rc = ask(k, baseWorld ? &baseUcs : nullptr, p, r, k == Kind::String);
    a.raw = e.lastAnswer;
    a.keyword = 0;
    if (rc == RTNORM) {
        if (k == Kind::Point) {
            a.pt = toWorld(r.pt);
            if (!(bits & 0x8)) setVarPoint(u"LASTPOINT", a.pt);  // unless the jig keeps LASTPOINT
        }
        a.real = r.real;
        a.text = r.text;
    } else if (rc == RTKWORD) {
        a.text = e.lastKeyword;
        std::u16string global;
        size_t index = 0;
        // Finds the position of the word among the globals, counted from 1, with 0 for none. The
        // comparison leaves out a word that matched merely as an abbreviation.
        if (matchKeyword(u"_" + e.lastKeyword, keywords, global, &index) && global == e.lastKeyword)
            a.keyword = static_cast<int>(index) + 1;
    }
    return rc;
}

// Asks for a point and returns it in the UCS. result changes on RTNORM alone, and LASTPOINT is set
// before the closing reactor call, so reactors already see the new value.
int getPoint(const Point3* base, std::u16string_view p, Point3& result)
{
    // The view need not end in a zero, and the reactors take a C string.
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetPoint(base, text.c_str()); });
    Reply r;
    const int rc = ask(Kind::Point, base, p, r);
    if (rc == RTNORM) { result = r.pt; setLastPoint(r.pt); }
    raiseInputContext([&](InputContextReactor* x) { x->endGetPoint(rc, r.pt, keywordOf(rc)); });
    return rc;
}

int getCorner(const Point3& base, std::u16string_view p, Point3& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetCorner(base, text.c_str()); });
    Reply r;
    const int rc = ask(Kind::Corner, &base, p, r);
    if (rc == RTNORM) { result = r.pt; setLastPoint(r.pt); }
    raiseInputContext([&](InputContextReactor* x) { x->endGetCorner(rc, r.pt, keywordOf(rc)); });
    return rc;
}

int getDist(const Point3* base, std::u16string_view p, double& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetDistance(base, text.c_str()); });
    Reply r;
    const int rc = ask(Kind::Dist, base, p, r);
    if (rc == RTNORM) result = r.real;
    raiseInputContext([&](InputContextReactor* x) { x->endGetDistance(rc, r.real, keywordOf(rc)); });
    return rc;
}

namespace {
// Shared by getAngle and getOrient, which differ in the kind they pass; reactors get the same
// calls for both.
int angleOf(Kind kind, const Point3* base, std::u16string_view p, double& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetAngle(base, text.c_str()); });
    Reply r;
    const int rc = ask(kind, base, p, r);
    if (rc == RTNORM) result = r.real;
    raiseInputContext([&](InputContextReactor* x) { x->endGetAngle(rc, r.real, keywordOf(rc)); });
    return rc;
}
}  // namespace

int getAngle(const Point3* base, std::u16string_view p, double& result) { return angleOf(Kind::Angle, base, p, result); }
int getOrient(const Point3* base, std::u16string_view p, double& result) { return angleOf(Kind::Orient, base, p, result); }

int getInt(std::u16string_view p, int& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetInteger(text.c_str()); });
    Reply r;
    const int rc = ask(Kind::Int, nullptr, p, r);
    if (rc == RTNORM) result = r.integer;
    raiseInputContext([&](InputContextReactor* x) { x->endGetInteger(rc, r.integer, keywordOf(rc)); });
    return rc;
}

int getReal(std::u16string_view p, double& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetReal(text.c_str()); });
    Reply r;
    const int rc = ask(Kind::Real, nullptr, p, r);
    if (rc == RTNORM) result = r.real;
    raiseInputContext([&](InputContextReactor* x) { x->endGetReal(rc, r.real, keywordOf(rc)); });
    return rc;
}

int getString(bool spaces, std::u16string_view p, std::u16string& result, size_t maxLength)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetString(text.c_str()); });
    Reply r;
    int rc = ask(Kind::String, nullptr, p, r, spaces, maxLength);
    if (rc == RTNORM) result = r.text;
    // An Enter is a valid empty string here, so callers do not see RTNONE from this function.
    if (rc == RTNONE) { result.clear(); rc = RTNORM; }
    raiseInputContext([&](InputContextReactor* x) { x->endGetString(rc, rc == RTNORM ? result.c_str() : u""); });
    return rc;
}

int getKword(std::u16string_view p, std::u16string& result)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginGetKeyword(text.c_str()); });
    Reply r;
    int rc = ask(Kind::Kword, nullptr, p, r);
    // A matched keyword is this function's normal result, so RTKWORD becomes RTNORM. An Enter
    // stays RTNONE, with result emptied.
    if (rc == RTKWORD) { result = E().lastKeyword; rc = RTNORM; }
    else if (rc == RTNONE) result.clear();
    raiseInputContext([&](InputContextReactor* x) { x->endGetKeyword(rc, rc == RTNORM ? result.c_str() : u""); });
    return rc;
}

namespace {
// Asks until an entity is found. The answer may be a set, whose first member is taken, an entity
// name, or a point at which to search. Named answers have no pick point, so pt is set to a default
// point; otherwise it is in the UCS.
int pickEntity(std::u16string_view p, AdsName ent, Point3& pt)
{
    for (;;) {
        Reply r;
        const int rc = ask(Kind::Pick, nullptr, p.empty() ? u"\nChoix de l'objet : " : p, r);
        if (rc != RTNORM) return rc;
        if (r.name[0] && r.isSet) {
            if (ssName(r.name, 0, ent) != RTNORM) return RTERROR;
            pt = {};
            return RTNORM;
        }
        if (r.name[0]) {
            ent[0] = r.name[0];
            ent[1] = r.name[1];
            pt = {};
            return RTNORM;
        }
        const Point3 w = toWorld(r.pt);
        AdsName ss;
        if (ssGet(u"", &w, nullptr, nullptr, nullptr, ss) == RTNORM) {
            ssName(ss, 0, ent);
            // This set was made by the search above and is freed here; one given as an answer is
            // left alone.
            ssFree(ss);
            pt = r.pt;
            return RTNORM;
        }
        if (lastOrigin().script || !E().reader) {
            reportError(u"aucun objet au point donné");
            return RTERROR;
        }
        printText(u"\nAucun objet trouvé.");
    }
}

// Leaves the name unread unless the pick succeeded, as ent may not have been filled otherwise.
ObjectId idOfName(int rc, const AdsName ent)
{
    ObjectId id;
    if (rc == RTNORM) getObjectId(id, ent);
    return id;
}
}  // namespace

int entSel(std::u16string_view p, AdsName ent, Point3& pt)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginEntsel(text.c_str()); });
    const int rc = pickEntity(p, ent, pt);
    raiseInputContext([&](InputContextReactor* x) { x->endEntsel(rc, idOfName(rc, ent), pt); });
    return rc;
}

namespace {
ObjectId innermostAt(ObjectId id, Point3 w, Matrix3d& xform, ResBuf** refs);
int nestedPick(std::u16string_view p, AdsName ent, Point3& pt, Matrix3d& xform, ResBuf** refs)
{
    // Cleared before the pick, so a cancelled pick leaves the caller an empty list and an identity
    // matrix.
    if (refs) *refs = nullptr;
    xform = Matrix3d();
    const int rc = pickEntity(p, ent, pt);
    if (rc != RTNORM) return rc;
    ObjectId id;
    if (getObjectId(id, ent) != eOk) return RTERROR;
    id = innermostAt(id, toWorld(pt), xform, refs);
    getAdsName(ent, id);
    return RTNORM;
}
}  // namespace

namespace {
// Into block references: the attribute or the entity of the block under the
// point, the transformation of its block to the world and the references
// passed.
ObjectId innermostAt(ObjectId id, Point3 w, Matrix3d& xform, ResBuf** refs)
{
    for (int depth = 0; depth < 16; ++depth) {
        auto* ref = objectCast<BlockReference>(peek(id));
        if (!ref) break;
        // An attribute of the reference under the point (world) is the one.
        for (ObjectId a : ref->attributeIds()) {
            auto* en = objectCast<Entity>(peek(a));
            Extents3d x;
            if (en && en->getGeomExtents(x) == eOk && w.x >= x.min.x && w.x <= x.max.x && w.y >= x.min.y &&
                w.y <= x.max.y)
                return a;
        }
        const Matrix3d m = ref->blockTransform();
        // Entities of the block are stored in its own coordinates, so the point is brought there.
        // With a reference that moves by 10,0, the point 12,6 becomes 2,6.
        const Point3 local = m.inverse().apply(w);
        auto* block = objectCast<BlockTableRecord>(peek(ref->blockTableRecord()));
        if (!block) break;
        ObjectId best;
        double bestD = 1e300;
        for (ObjectStub* s : block->entityStubs()) {
            if (!s->object || (s->flags & ObjectStub::kErased)) continue;
            // A curve counts by its distance to the point. Other entities count as 0 when the
            // point lies within their box in X and Y, and are otherwise left at a value that
            // cannot win.
            double d = 1e300;
            if (auto* c = objectCast<Curve>(s->object)) {
                Point3 q;
                if (c->getClosestPointTo(local, q) == eOk) d = q.distanceTo(local);
            } else if (auto* en = objectCast<Entity>(s->object)) {
                Extents3d x;
                if (en->getGeomExtents(x) == eOk)
                    d = (local.x >= x.min.x && local.x <= x.max.x && local.y >= x.min.y && local.y <= x.max.y) ? 0 : 1e300;
            }
            // The strict comparison keeps the first of equals and leaves out entities still at
            // 1e300.
            if (d < bestD) { bestD = d; best = ObjectId(s); }
        }
        if (!best) break;
        AdsName refName;
        getAdsName(refName, id);
        if (refs) *refs = rbAppend(*refs, rbName(RTENAME, refName));
        // The new matrix goes on the right: it takes the inner block to the outer one, and what
        // was gathered so far then takes that to the world.
        xform = xform * m;
        w = local;
        id = best;
    }
    return id;
}
}  // namespace

int nEntSelP(std::u16string_view p, AdsName ent, Point3& pt, Matrix3d& xform, ResBuf** refs)
{
    const std::u16string text(p);
    raiseInputContext([&](InputContextReactor* x) { x->beginNentsel(text.c_str()); });
    const int rc = nestedPick(p, ent, pt, xform, refs);
    raiseInputContext([&](InputContextReactor* x) { x->endNentsel(rc, idOfName(rc, ent), pt); });
    return rc;
}

// Reads one item and returns it as an input event: type 3 with a point in the UCS, or type 2 with
// a character code. Enter gives 13, and text that is not a point gives its first character, so "A"
// gives 65.
int grRead(int, int& type, ResBuf* result)
{
    InputItem it = nextInput(false, u"");
    if (it.kind == InputItem::Cancel) return RTCAN;
    if (it.kind == InputItem::Enter) {
        type = 2;
        if (result) { result->restype = RTSHORT; result->resval.rint = 13; }
        return RTNORM;
    }
    Point3 p;
    if (it.kind == InputItem::Text && parsePoint(it.text, p)) {
        type = 3;
        if (result) {
            result->restype = RT3DPOINT;
            result->resval.rpoint[0] = p.x;
            result->resval.rpoint[1] = p.y;
            result->resval.rpoint[2] = p.z;
        }
        return RTNORM;
    }
    type = 2;
    if (result) {
        result->restype = RTSHORT;
        result->resval.rint = static_cast<int16_t>(it.text.empty() ? 13 : it.text[0]);
    }
    return RTNORM;
}

// The interactive selection of ssget without mode, ":S" and ":N".
namespace {
int selectInteractively(std::u16string_view mode, std::vector<ObjectId>& ids);
}  // namespace

// Registers the selector, wrapped in the reactor calls. The closing call carries the ids when the
// selection succeeded and an empty list otherwise.
void installInteractiveSelector()
{
    setInteractiveSelector([](std::u16string_view mode, std::vector<ObjectId>& ids) -> int {
        raiseInputContext([&](InputContextReactor* x) { x->beginSSGet(u""); });
        const int rc = selectInteractively(mode, ids);
        raiseInputContext([&](InputContextReactor* x) { x->endSSGet(rc, rc == RTNORM ? ids : std::vector<ObjectId>{}); });
        return rc;
    });
}

namespace {
// Repeats the selection prompt and gathers entities in ids until Enter, which is an error if
// nothing was chosen. Single modes stop after the first round that leaves something in ids. A
// cancel or an error is returned at once.
int selectInteractively(std::u16string_view mode, std::vector<ObjectId>& ids)
{
    const bool single = mode.find(u":S") != std::u16string_view::npos ||
                        mode.find(u":N") != std::u16string_view::npos ||
                        mode.find(u":E") != std::u16string_view::npos;
    const bool nested = mode.find(u":N") != std::u16string_view::npos && single;
    // With ":$" the caller supplies its own prompts, the first for adding and the second for
    // removing; empty ones fall back to the standard texts.
    const std::u16string prompts[2] = {mode.find(u":$") != std::u16string_view::npos ? selectionPrompt(false)
                                                                                     : std::u16string(),
                                       mode.find(u":$") != std::u16string_view::npos ? selectionPrompt(true)
                                                                                     : std::u16string()};
    bool removing = false;
    // A nested single pick at a point: what ssNameX tells of it.
    auto noteNested = [&](const AdsName ss, const Point3& w) {
        AdsName en;
        ObjectId id;
        if (ssName(ss, 0, en) != RTNORM || getObjectId(id, en) != eOk) return;
        PickDetail d;
        d.entity = id;
        d.hasPoint = true;
        d.pick = w;
        const ViewState v = currentView();
        d.view = v.direction;
        ResBuf* refs = nullptr;
        d.nested = innermostAt(id, w, d.xform, &refs);
        // A list of references shows that the pick went into at least one block. The list has no
        // further use and is freed on the next line.
        d.hasXform = refs != nullptr;
        relRb(refs);
        // The marker is looked up in the coordinates of the entity's own block, hence the inverse
        // for the point and the combined matrix for the view.
        const Point3 local = d.xform.inverse().apply(w);
        d.marker = gsMarkerAt(objectCast<Entity>(peek(d.nested)), local, viewWorldToDcs(v) * d.xform);
        notePickDetail(d);
    };
    // What is chosen so far, looked up by hash: "ALL" on a large drawing
    // adds every entity.
    std::unordered_set<ObjectId, ObjectIdHash> chosen(ids.begin(), ids.end());
    auto addIds = [&](const AdsName ss) {
        int32_t n = 0;
        ssLength(ss, n);
        for (int32_t i = 0; i < n; ++i) {
            AdsName en;
            ObjectId id;
            if (ssName(ss, i, en) == RTNORM && getObjectId(id, en) == eOk) {
                // The set and the list change together: the set answers quickly whether an id is
                // there, and the list keeps the order in which entities were chosen.
                if (removing && chosen.erase(id)) ids.erase(std::find(ids.begin(), ids.end(), id));
                else if (!removing && chosen.insert(id).second) ids.push_back(id);
            }
        }
        ssFree(ss);
    };
    for (;;) {
        Reply r;
        // Repeated on each round because ask clears the keywords. The seven local words line up
        // with the seven global ones, so "F" for Fenêtre comes back as "Window" and the code below
        // compares global names alone.
        initGet(0, u"Fenêtre Capture TOUT Dernier Précédent Ajouter Supprimer _Window Crossing ALL Last Previous Add Remove");
        const std::u16string& own = prompts[removing ? 1 : 0];
        const int rc = ask(Kind::Pick, nullptr,
                           !own.empty() ? own : removing ? u"\nSupprimer des objets : " : u"\nChoix des objets : ", r);
        if (rc == RTCAN || rc == RTERROR) return rc;
        if (rc == RTNONE) return ids.empty() ? RTERROR : RTNORM;
        AdsName ss;
        if (rc == RTNORM && r.name[0] && r.isSet) {
            // The set belongs to whoever gave it as an answer, so its members are copied and the
            // set is not freed.
            AdsName copy{r.name[0], r.name[1]};
            int32_t n = 0;
            ssLength(copy, n);
            for (int32_t i = 0; i < n; ++i) {
                AdsName en;
                ObjectId id;
                if (ssName(copy, i, en) == RTNORM && getObjectId(id, en) == eOk && chosen.insert(id).second)
                    ids.push_back(id);
            }
        } else if (rc == RTNORM && r.name[0]) {
            ObjectId id;
            if (getObjectId(id, r.name) == eOk) {
                chosen.insert(id);
                ids.push_back(id);
            }
        } else if (rc == RTNORM) {
            const Point3 w = toWorld(r.pt);
            if (ssGet(u"", &w, nullptr, nullptr, nullptr, ss) == RTNORM) {
                if (nested) noteNested(ss, w);
                addIds(ss);
            } else {
                printText(u"\n0 trouvé");
            }
        } else {
            const std::u16string kw = E().lastKeyword;
            if (kw == u"Window" || kw == u"Crossing") {
                Point3 a, b;
                // These prompts run inside the selection and raise their own reactor calls. An
                // empty answer to either corner is turned into an error, because RTNONE would read
                // as nothing asked.
                int rc2 = getPoint(nullptr, u"\nPremier coin : ", a);
                if (rc2 != RTNORM) return rc2 == RTNONE ? RTERROR : rc2;
                rc2 = getCorner(a, u"\nCoin opposé : ", b);
                if (rc2 != RTNORM) return rc2 == RTNONE ? RTERROR : rc2;
                const Point3 wa = toWorld(a), wb = toWorld(b);
                if (ssGet(kw == u"Window" ? u"W" : u"C", &wa, &wb, nullptr, nullptr, ss) == RTNORM) addIds(ss);
            } else if (kw == u"ALL" || kw == u"Last" || kw == u"Previous") {
                if (ssGet(kw == u"ALL" ? u"A" : kw == u"Last" ? u"L" : u"P", nullptr, nullptr, nullptr, nullptr, ss) == RTNORM)
                    addIds(ss);
            } else if (kw == u"Add") {
                removing = false;
            } else if (kw == u"Remove") {
                removing = true;
            }
        }
        if (single && !ids.empty()) return RTNORM;
    }
}
}  // namespace

// Units.
std::u16string distanceText(double v, int units, int precision)
{
    if (units < 0 && !getVarInt(u"LUNITS", units)) units = 2;
    if (precision < 0 && !getVarInt(u"LUPREC", precision)) precision = 4;
    precision = std::clamp(precision, 0, 16);
    char buf[400];  // 1e308 with every decimal
    if (units == 1) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
        std::string s(buf, r.ptr);
        // The platform writes "1.5000E+01".
        for (auto& c : s) if (c == 'e') c = 'E';
        return u16(s);
    }
    if (units == 3 || units == 4) {
        // Split without the sign, which is put back in front of the whole text. With 2 decimals,
        // 30.5 gives 2 feet and a rest of 6.5, written 2'-6.50".
        const double inches = std::fabs(v);
        const long feet = static_cast<long>(inches / 12);
        const double rest = inches - feet * 12.0;
        auto r = std::to_chars(buf, buf + sizeof buf, rest, std::chars_format::fixed, precision);
        return u16(std::string(v < 0 ? "-" : "") + std::to_string(feet) + "'-" + std::string(buf, r.ptr) + "\"");
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    std::string s(buf, r.ptr);
    // A small negative value that rounds to zero would keep its minus sign: -0.001 with 2 decimals
    // is written "-0.00", and this makes it "0.00".
    if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
    return u16(s);
}

// Formats an angle given in radians, normalised first. Units 1 is degrees, minutes and seconds, 2
// grads, 3 radians, 4 surveyor's bearings, and other values decimal degrees. Negative arguments
// take AUNITS and AUPREC.
std::u16string angleText(double a, int units, int precision)
{
    if (units < 0 && !getVarInt(u"AUNITS", units)) units = 0;
    if (precision < 0 && !getVarInt(u"AUPREC", precision)) precision = 0;
    precision = std::clamp(precision, 0, 8);
    a = normalizeAngle(a);
    char buf[64];
    auto fixed = [&](double x, int p) {
        auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, p);
        return std::string(buf, r.ptr);
    };
    switch (units) {
    case 1: case 4: {
        double deg = a * 180 / kPi;
        std::string prefix, suffix;
        if (units == 4) {
            // Surveyor's units: N/S, the angle from it, E/W.
            const double az = deg;  // east = 0, counter-clockwise
            // Turns the angle from east into a clockwise bearing from north. 30 degrees gives 60,
            // written "N 60d E"; 225 gives 225, which lies in the south-west and becomes "S 45d
            // W".
            const double north = std::fmod(450 - az, 360);  // bearing from north, clockwise
            const bool s = north > 90 && north < 270;
            const bool w = north > 180;
            deg = s ? std::fabs(180 - north) : (north > 180 ? 360 - north : north);
            prefix = s ? "S " : "N ";
            suffix = w ? " W" : " E";
        }
        long d = static_cast<long>(deg);
        double mins = (deg - d) * 60;
        long m = static_cast<long>(mins);
        double secs = (mins - m) * 60;
        std::string out = prefix + std::to_string(d) + "d";
        if (precision >= 1) {
            // Precision 1 and 2 stop at minutes, so these are rounded and not cut: 15.75 minutes
            // becomes 16. From 3 on, seconds are written, with decimals starting at precision 5.
            if (precision <= 2) m = std::lround(mins), secs = 0;
            out += std::to_string(m) + "'";
            if (precision >= 3) out += fixed(secs, std::max(0, precision - 4)) + "\"";
        }
        return u16(out + suffix);
    }
    case 2: return u16(fixed(a * 200 / kPi, precision) + "g");
    case 3: return u16(fixed(a, precision) + "r");
    default: return u16(fixed(a * 180 / kPi, precision));
    }
}

bool readDistance(std::u16string_view s, double& v, int)
{
    return parseNumber(s, v);
}

// Reads an angle into radians. A suffix g or r, or a d for degrees, overrides the units; a bare
// number follows them. ANGBASE and ANGDIR are not applied here, so callers add them. On failure a
// is left unchanged.
bool readAngle(std::u16string_view s, double& a, int units)
{
    if (units < 0 && !getVarInt(u"AUNITS", units)) units = 0;
    if (s.empty()) return false;
    const char16_t last = s.back();
    double v = 0;
    if (last == u'g' || last == u'G') {
        if (!parseNumber(s.substr(0, s.size() - 1), v)) return false;
        a = v * kPi / 200;
        return true;
    }
    if (last == u'r' || last == u'R') {
        if (!parseNumber(s.substr(0, s.size() - 1), v)) return false;
        a = v;
        return true;
    }
    const size_t dpos = s.find_first_of(u"dD");
    if (dpos != std::u16string_view::npos) {
        double d = 0, m = 0, sec = 0;
        if (!parseNumber(s.substr(0, dpos), d)) return false;
        std::u16string_view rest = s.substr(dpos + 1);
        const size_t q = rest.find(u'\'');
        if (q != std::u16string_view::npos) {
            if (!parseNumber(rest.substr(0, q), m)) return false;
            rest = rest.substr(q + 1);
            // Seconds must close with their mark. "30d15'45"" gives 30 + 0.25 + 0.0125, or 30.2625
            // degrees, while "30d15" is refused.
            if (!rest.empty() && rest.back() == u'"') {
                if (!parseNumber(rest.substr(0, rest.size() - 1), sec)) return false;
            } else if (!rest.empty()) {
                return false;
            }
        } else if (!rest.empty()) {
            return false;
        }
        // The text is looked at for the sign as well, because "-0" parses to a zero that is not
        // below 0; "-0d30'" must still give minus half a degree.
        const double sign = d < 0 || s[0] == u'-' ? -1 : 1;
        a = sign * (std::fabs(d) + m / 60 + sec / 3600) * kPi / 180;
        return true;
    }
    if (!parseNumber(s, v)) return false;
    a = units == 2 ? v * kPi / 200 : units == 3 ? v : v * kPi / 180;
    return true;
}

}  // namespace cad
