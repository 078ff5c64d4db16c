// The command stack and the command line's top level (Commands.h).
#include "platform/cad/Commands.h"

#include <algorithm>
#include <map>

#include "platform/cad/Database.h"
#include "platform/cad/DemandLoad.h"
#include "platform/cad/HostState.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Reactors.h"
#include "platform/sys/encoding.h"

namespace cad {
namespace {

struct Cmd {
    CommandInfo info;
    void* module = nullptr;
};
struct CmdGroup {
    std::u16string name;
    std::vector<Cmd> cmds;
};

struct CommandState {
    std::vector<CmdGroup> groups;  // most recent last
    std::vector<Cmd> builtins;
    std::vector<std::pair<int, CommandListener>> listeners;
    int nextKey = 1;
    struct Active {
        std::u16string name;
        bool transparent;
    };
    std::vector<Active> active;
    int nested = 0;  // commandS under way: the next command may nest
};
CommandState& C()
{
    static CommandState s;
    return s;
}

std::u16string upperName(std::u16string_view s)
{
    std::u16string u(s);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return u;
}

bool validName(std::u16string_view n)
{
    return !n.empty() && n.find(u' ') == std::u16string_view::npos;
}

void notify(CommandEvent ev, const std::u16string& name)
{
    const char16_t* n = name.c_str();
    raiseEditor([&](EditorReactor* r) {
        switch (ev) {
        case CommandEvent::WillStart: r->commandWillStart(n); break;
        case CommandEvent::Ended: r->commandEnded(n); break;
        case CommandEvent::Cancelled: r->commandCancelled(n); break;
        case CommandEvent::Failed: r->commandFailed(n); break;
        }
    });
    auto ls = C().listeners;
    for (auto& [k, l] : ls)
        if (l) l(ev, name);
}

}  // namespace

int addCommand(std::u16string_view group, std::u16string_view globalName, std::u16string_view localName,
               int flags, CommandFunction fn)
{
    if (!validName(group) || !validName(globalName) || !fn) return RTERROR;
    const std::u16string g = upperName(group), gn = upperName(globalName);
    const std::u16string ln = upperName(localName.empty() ? globalName : localName);
    auto& s = C();
    for (auto& gr : s.groups)
        if (gr.name != g)
            for (auto& c : gr.cmds)
                if (c.info.globalName == gn) return RTERROR;
    auto it = std::find_if(s.groups.begin(), s.groups.end(), [&](const CmdGroup& x) { return x.name == g; });
    if (it == s.groups.end()) {
        s.groups.push_back({g, {}});
        it = s.groups.end() - 1;
    }
    for (auto& c : it->cmds)
        if (c.info.globalName == gn) return RTERROR;
    Cmd c;
    c.info = {g, gn, ln, flags, fn, false};
    c.module = currentModule();
    it->cmds.push_back(c);
    return RTNORM;
}

int removeCommand(std::u16string_view group, std::u16string_view globalName)
{
    const std::u16string g = upperName(group), gn = upperName(globalName);
    for (auto& gr : C().groups)
        if (gr.name == g) {
            auto it = std::find_if(gr.cmds.begin(), gr.cmds.end(), [&](const Cmd& c) { return c.info.globalName == gn; });
            if (it == gr.cmds.end()) return RTERROR;
            gr.cmds.erase(it);
            return RTNORM;
        }
    return RTERROR;
}

int removeGroup(std::u16string_view group)
{
    const std::u16string g = upperName(group);
    auto& gs = C().groups;
    auto it = std::find_if(gs.begin(), gs.end(), [&](const CmdGroup& x) { return x.name == g; });
    if (it == gs.end()) return RTERROR;
    gs.erase(it);
    return RTNORM;
}

void forgetModuleCommands(void* module)
{
    for (auto& gr : C().groups)
        std::erase_if(gr.cmds, [&](const Cmd& c) { return c.module == module; });
    std::erase_if(C().groups, [](const CmdGroup& g) { return g.cmds.empty(); });
}

// The host's own commands are registered with a function of their own.
void addBuiltinCommand(std::u16string_view name, int flags, CommandFunction fn)
{
    Cmd c;
    c.info = {u"ACAD_MAIN", upperName(name), upperName(name), flags, fn, true};
    C().builtins.push_back(c);
}

bool removeBuiltinCommand(std::u16string_view name)
{
    const std::u16string n = upperName(name);
    return std::erase_if(C().builtins, [&](const Cmd& c) { return c.info.globalName == n; }) > 0;
}

bool lookupCommand(std::u16string_view name, CommandInfo& info)
{
    bool global = false, builtinOnly = false;
    while (!name.empty() && (name[0] == u'_' || name[0] == u'.' || name[0] == u'\'')) {
        if (name[0] == u'_') global = true;
        if (name[0] == u'.') builtinOnly = true;
        name.remove_prefix(1);
    }
    const std::u16string n = upperName(name);
    if (n.empty()) return false;
    auto& s = C();
    auto find = [&](const std::u16string& key) {
        if (!builtinOnly)
            for (auto g = s.groups.rbegin(); g != s.groups.rend(); ++g)
                for (auto& c : g->cmds)
                    if (c.info.globalName == key || (!global && c.info.localName == key)) {
                        info = c.info;
                        return true;
                    }
        for (auto& c : s.builtins)
            if (c.info.globalName == key) {
                info = c.info;
                return true;
            }
        return false;
    };
    // "-NAME" asks for the command-line form of NAME; the host's commands
    // have no other.
    return find(n) || (n.size() > 1 && n[0] == u'-' && find(n.substr(1)));
}

std::vector<CommandInfo> commands()
{
    std::vector<CommandInfo> out;
    auto& s = C();
    for (auto g = s.groups.rbegin(); g != s.groups.rend(); ++g)
        for (auto& c : g->cmds) out.push_back(c.info);
    for (auto& c : s.builtins) out.push_back(c.info);
    return out;
}

int addCommandListener(CommandListener listener)
{
    const int k = C().nextKey++;
    C().listeners.emplace_back(k, std::move(listener));
    return k;
}

void removeCommandListener(int key)
{
    std::erase_if(C().listeners, [&](auto& p) { return p.first == key; });
}

std::vector<std::u16string> activeCommands()
{
    std::vector<std::u16string> out;
    for (auto& a : C().active) out.push_back(a.name);
    return out;
}

std::u16string cmdNamesText()
{
    std::u16string s;
    for (auto& a : C().active) {
        if (!s.empty()) s += u"'";
        s += a.name;
    }
    return s;
}

int cmdActiveBits()
{
    int bits = 0;
    for (auto& a : C().active) bits |= a.transparent ? 2 : 1;
    if (scriptRunning()) bits |= 4;
    if (lispActive()) bits |= 32;
    return bits;
}

[[noreturn]] void fail(std::u16string message) { throw CommandFailure{std::move(message)}; }

int need(int status)
{
    if (status == RTCAN) throw CommandCancel{};
    if (status == RTERROR) throw CommandFailure{};
    return status;
}

namespace {

// Runs one command by its token; RTNORM, RTCAN or RTERROR.
int runCommandToken(const std::u16string& token)
{
    CommandInfo ci;
    auto& s = C();
    const bool transparent = !token.empty() && token[0] == u'\'';
    if (!lookupCommand(token, ci)) {
        // A LISP command function C:NAME.
        std::u16string bare = token;
        while (!bare.empty() && (bare[0] == u'_' || bare[0] == u'.' || bare[0] == u'\'')) bare.erase(0, 1);
        ResBuf* val = nullptr;
        if (!bare.empty() && getSym(u"C:" + bare, &val) == RTNORM && val && val->restype != RTNIL) {
            relRb(val);
            s.active.push_back({upperName(bare), transparent && !s.active.empty()});
            notify(CommandEvent::WillStart, upperName(bare));
            const int rc = evalText(u"(C:" + bare + u")");
            s.active.pop_back();
            notify(rc == RTNORM ? CommandEvent::Ended : rc == RTCAN ? CommandEvent::Cancelled : CommandEvent::Failed,
                   upperName(bare));
            return rc;
        }
        relRb(val);
        // A system variable's name asks for its value, as SETVAR does.
        ResBuf var{};
        if (!bare.empty() && getVar(bare, &var) == RTNORM) {
            clearValue(&var);
            InputItem name;
            name.text = bare;
            unreadInput(std::move(name));
            return runCommandToken(std::u16string(transparent ? u"'SETVAR" : u".SETVAR"));
        }
        if (demandLoadCommand(token)) return runCommandToken(token);
        raiseEditor([&](EditorReactor* r) { r->unknownCommand(token.c_str()); });
        reportError(u"commande inconnue \"" + token + u"\"");
        return RTERROR;
    }
    if (!s.active.empty() && !(transparent && (ci.flags & kCmdTransparent)) && s.nested == 0) {
        reportError(u"la commande " + ci.globalName + u" ne peut pas être transparente");
        return RTERROR;
    }
    Database* db = workingDatabase();
    if (db && !undoGroupingOpen()) db->undoMark();
    const int groupsBefore = db ? db->undoGroupCount() : 0;
    s.active.push_back({ci.globalName, !s.active.empty()});
    takeInputFailure();
    notify(CommandEvent::WillStart, ci.globalName);
    int rc = RTNORM;
    std::u16string message;
    const int nested = s.nested;
    s.nested = 0;  // its own prompts start no other command
    try {
        void* module = nullptr;
        if (!ci.builtin)
            for (auto& g : s.groups)
                for (auto& c : g.cmds)
                    if (c.info.fn == ci.fn) module = c.module;
        void* before = currentModule();
        setCurrentModule(module);
        ci.fn();
        setCurrentModule(before);
    } catch (const CommandCancel&) {
        rc = RTCAN;
    } catch (const CommandFailure& f) {
        rc = RTERROR;
        message = f.message;
    } catch (...) {
        rc = RTERROR;
        message = u"erreur interne";
    }
    s.nested = nested;
    // A failed answer has said so already.
    if (takeInputFailure()) rc = RTERROR;
    else if (!message.empty()) reportError(ci.globalName + u" : " + message);
    if (rc == RTERROR && db && workingDatabase() == db) {
        const int made = db->undoGroupCount() - groupsBefore;
        if (made > 0) db->undo(made);
    }
    if (workingDatabase() && !undoGroupingOpen()) workingDatabase()->undoMark();
    s.active.pop_back();
    notify(rc == RTNORM ? CommandEvent::Ended : rc == RTCAN ? CommandEvent::Cancelled : CommandEvent::Failed,
           ci.globalName);
    return rc;
}

enum { kEnd = 1 };

// One step of the top level: reads a command or an expression and runs it.
int topLevelStep(bool& ended)
{
    ended = false;
    DocState& st = docState();
    if (C().active.empty() && !st.pending.empty() && !itemsLeft()) {
        std::u16string text;
        while (!st.pending.empty()) {
            text += st.pending.front();
            st.pending.pop_front();
        }
        pushText(text, u"", 1, true);
    }
    printText(u"\nCommande : ");
    InputItem it = nextInput(false, u"Commande : ");
    switch (it.kind) {
    case InputItem::Cancel:
        if (inputEnded()) { ended = true; return RTNORM; }
        printText(u"*Annuler*");
        return RTCAN;
    case InputItem::Enter: case InputItem::Pause:
        return RTNORM;
    case InputItem::Value:
        if (it.value.restype == RTSTR) return runCommandToken(it.valueText);
        reportError(u"une commande est attendue");
        return RTERROR;
    case InputItem::Text:
        if (it.text[0] == u'(' || it.text[0] == u'!') {
            std::u16string value;
            const int rc = evalText(it.text[0] == u'!' ? it.text.substr(1) : it.text, false, &value);
            if (rc == RTNORM) printText(u"\n" + value);
            takeInputFailure();
            return rc;
        }
        return runCommandToken(it.text);
    }
    return RTNORM;
}

}  // namespace

int runCommandToken(std::u16string_view token) { return runCommandToken(std::u16string(token)); }

int runItems(std::deque<InputItem> items, bool fallThrough)
{
    pushItems(std::move(items), fallThrough);
    int rc = RTNORM;
    while (itemsLeft()) {
        bool ended = false;
        const int r = topLevelStep(ended);
        if (r != RTNORM) { rc = r; break; }
        if (ended) break;
    }
    popItems();
    return rc;
}

int runCommandText(std::u16string_view text)
{
    // A transparent command alone runs at once.
    std::u16string t(text);
    while (!t.empty() && (t.back() == u'\n' || t.back() == u' ')) t.pop_back();
    if (!t.empty() && t.find_first_of(u" \n;") == std::u16string::npos && t[0] != u'(')
        return runCommandToken(t);
    return runItems(textItems(text), false);
}

int commandList(const ResBuf* args)
{
    std::deque<InputItem> items;
    if (!toItems(args, items)) return RTERROR;
    return runItems(std::move(items), false);
}

int commandS(const ResBuf* args)
{
    std::deque<InputItem> items;
    if (!toItems(args, items)) return RTERROR;
    auto& s = C();
    ++s.nested;
    const int rc = runItems(std::move(items), true);
    --s.nested;
    return rc;
}

bool toItems(const ResBuf* args, std::deque<InputItem>& items)
{
    for (const ResBuf* r = args; r; r = r->rbnext) {
        InputItem it;
        switch (r->restype) {
        case RTLB: case RTLE: case RTDOTE: continue;
        case RTNONE: it.kind = InputItem::Enter; break;
        case RTSTR: {
            std::u16string s = r->resval.rstring ? r->resval.rstring : u"";
            if (s == u"\\") it.kind = InputItem::Pause;
            else if (s.empty()) it.kind = InputItem::Enter;
            else { it.kind = InputItem::Value; it.value.restype = RTSTR; it.valueText = s; }
            break;
        }
        case RTSHORT: case RTLONG: case RTREAL: case RTANG: case RTORINT: case RTPOINT: case RT3DPOINT:
        case RTENAME: case RTPICKS:
            it.kind = InputItem::Value;
            it.value = *r;
            it.value.rbnext = nullptr;
            break;
        case RTNIL: it.kind = InputItem::Enter; break;
        case RTT: it.kind = InputItem::Value; it.value.restype = RTSTR; it.valueText = u"T"; break;
        default: return false;
        }
        items.push_back(std::move(it));
    }
    return true;
}

void queueCommandString(std::u16string_view text) { docState().pending.emplace_back(text); }

int runInput(bool stopOnError)
{
    int failures = 0;
    for (;;) {
        bool ended = false;
        const int rc = topLevelStep(ended);
        if (ended) break;
        if (rc == RTERROR) {
            ++failures;
            skipRestOfLine();
            if (stopOnError) break;
        }
    }
    return failures;
}

}  // namespace cad
