#include "platform/sys/registry.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/internal.h"
#include "platform/sys/paths.h"

// File format, one file per root, read line by line:
//   ; comment                       ignored, as are blank lines
//   [Software\Tavik\Key]            a key, its path from the root ("[]" is the root)
//   @="text"                        the default value
//   "Name"="text"                   kRegSz; \\ \" \n \r escaped
//   "Name"=dword:0000002a           kRegDword of 4 bytes
//   "Name"=hex:01,02,ff             kRegBinary
//   "Name"=hex(7):61,00,00          any other type, or a string the quotes cannot hold
// A line that does not read is skipped; the next rewrite drops it.

namespace sys {

namespace {

struct Value {
    std::string name;
    std::uint32_t type = kRegNone;
    std::string data;
};

struct Node {
    std::string name;
    std::vector<Value> values;                   // in creation order
    std::vector<std::unique_ptr<Node>> children;  // in case-insensitive name order

    std::vector<std::unique_ptr<Node>>::iterator lowerBound(std::string_view n)
    {
        return std::lower_bound(children.begin(), children.end(), n,
                                [](const std::unique_ptr<Node>& c, std::string_view x) {
                                    return compareNoCase(c->name, x) < 0;
                                });
    }

    Node* child(std::string_view n)
    {
        const auto it = lowerBound(n);
        return it != children.end() && equalsNoCase((*it)->name, n) ? it->get() : nullptr;
    }

    // The child of that name, made when absent (made says so).
    Node& make(std::string_view n, bool& made)
    {
        const auto it = lowerBound(n);
        made = !(it != children.end() && equalsNoCase((*it)->name, n));
        if (!made) return **it;
        auto node = std::make_unique<Node>();
        node->name = std::string(n);
        return **children.insert(it, std::move(node));
    }

    Value* value(std::string_view n)
    {
        for (Value& v : values)
            if (equalsNoCase(v.name, n)) return &v;
        return nullptr;
    }
};

using Names = std::vector<std::string_view>;

Names splitPath(std::string_view path)
{
    Names names;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) names.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return names;
}

bool hasControl(std::string_view s, bool allowLineBreaks)
{
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') continue;
        if (allowLineBreaks && (c == '\n' || c == '\r')) continue;
        return true;
    }
    return false;
}

// Key names: the platform's 255 characters; no control bytes, which the
// one-line headers of the file could not hold.
bool validKeyNames(const Names& names)
{
    for (const auto n : names)
        if (n.size() > 255 || hasControl(n, false)) return false;
    return true;
}

bool validValueName(std::string_view n)
{
    return n.size() <= 16383 && !hasControl(n, true);
}

std::string joinPath(const Names& names)
{
    std::string p;
    for (const auto n : names) {
        if (!p.empty()) p += '\\';
        p += n;
    }
    return p;
}

Node* find(Node& root, const Names& names)
{
    Node* n = &root;
    for (const auto name : names)
        if (!(n = n->child(name))) return nullptr;
    return n;
}

// ---- text of the file ----

const char kHex[] = "0123456789abcdef";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void putQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

// Reads a quoted text at s[i] == '"'; i moves past the closing quote.
std::optional<std::string> getQuoted(std::string_view s, size_t& i)
{
    std::string out;
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\') {
            if (++i == s.size()) return std::nullopt;
            switch (s[i]) {
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            default: return std::nullopt;
            }
        }
        out += c;
    }
    return std::nullopt;
}

void putHexNumber(std::string& out, std::uint32_t v, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

void putData(std::string& out, const Value& v)
{
    if (v.type == kRegSz && !hasControl(v.data, true)) {
        putQuoted(out, v.data);
        return;
    }
    if (v.type == kRegDword && v.data.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
        out += "dword:";
        putHexNumber(out, n, 8);
        return;
    }
    if (v.type == kRegBinary) {
        out += "hex:";
    } else {
        out += "hex(";
        int digits = 1;
        while (digits < 8 && (v.type >> (digits * 4)) != 0) ++digits;
        putHexNumber(out, v.type, digits);
        out += "):";
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
        if (i) out += ',';
        putHexNumber(out, static_cast<unsigned char>(v.data[i]), 2);
    }
}

// Parses the text after '=' of a value line.
bool getData(std::string_view s, Value& v)
{
    if (!s.empty() && s[0] == '"') {
        size_t i = 0;
        auto text = getQuoted(s, i);
        if (!text || i != s.size()) return false;
        v.type = kRegSz;
        v.data = std::move(*text);
        return true;
    }
    if (s.starts_with("dword:")) {
        s.remove_prefix(6);
        if (s.size() != 8) return false;
        std::uint32_t n = 0;
        for (const char c : s) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            n = (n << 4) | static_cast<std::uint32_t>(d);
        }
        v.type = kRegDword;
        v.data.clear();
        for (int i = 0; i < 4; ++i) v.data += static_cast<char>((n >> (8 * i)) & 0xff);
        return true;
    }
    if (s.starts_with("hex:")) {
        v.type = kRegBinary;
        s.remove_prefix(4);
    } else if (s.starts_with("hex(")) {
        const size_t close = s.find("):");
        if (close == std::string_view::npos || close < 5 || close > 12) return false;
        std::uint32_t t = 0;
        for (const char c : s.substr(4, close - 4)) {
            const int d = hexDigit(c);
            if (d < 0) return false;
            t = (t << 4) | static_cast<std::uint32_t>(d);
        }
        v.type = t;
        s.remove_prefix(close + 2);
    } else {
        return false;
    }
    v.data.clear();
    while (!s.empty()) {
        if (s.size() < 2) return false;
        const int hi = hexDigit(s[0]), lo = hexDigit(s[1]);
        if (hi < 0 || lo < 0) return false;
        v.data += static_cast<char>(hi * 16 + lo);
        s.remove_prefix(2);
        if (s.empty()) break;
        if (s[0] != ',' || s.size() == 1) return false;
        s.remove_prefix(1);
    }
    return true;
}

void parseFile(std::string_view text, Node& root)
{
    Node* current = nullptr;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view line = text.substr(i, j - i);
        i = j + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.back() != ']') continue;
            const Names names = splitPath(line.substr(1, line.size() - 2));
            if (!validKeyNames(names)) continue;
            current = &root;
            bool made = false;
            for (const auto n : names) current = &current->make(n, made);
            continue;
        }
        if (!current) continue;
        Value v;
        size_t eq = 0;
        if (line[0] == '@') {
            eq = 1;
        } else if (line[0] == '"') {
            auto name = getQuoted(line, eq);
            if (!name || name->empty() || !validValueName(*name)) continue;
            v.name = std::move(*name);
        } else {
            continue;
        }
        if (eq >= line.size() || line[eq] != '=' || !getData(line.substr(eq + 1), v)) continue;
        if (!current->value(v.name)) current->values.push_back(std::move(v));
    }
}

void writeNode(std::string& out, const Node& node, const std::string& path, bool isRoot)
{
    if (!isRoot || !node.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& v : node.values) {
            if (v.name.empty()) {
                out += '@';
            } else {
                putQuoted(out, v.name);
            }
            out += '=';
            putData(out, v);
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& c : node.children)
        writeNode(out, *c, isRoot ? c->name : path + '\\' + c->name, false);
}

// ---- the roots' files ----

const char* rootName(RegRoot root)
{
    return root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string rootHost(RegRoot root)
{
    return detail::rootFile(std::string("registry/") + rootName(root) + ".reg");
}

// The tree of a root; false when its file exists but cannot be read.
bool load(const std::string& host, Node& tree)
{
    std::string text;
    if (!detail::readAllHost(host, text)) return errno == ENOENT;
    parseFile(text, tree);
    return true;
}

// Runs a read on the key's node: kErrorFileNotFound when the key (or its
// root's file) is missing or unreadable.
template <class Fn>
long reading(const RegKey& key, Fn&& fn)
{
    if (!key.isOpen()) return kErrorInvalidHandle;
    Node tree;
    if (!load(rootHost(key.root()), tree)) return kErrorFileNotFound;
    Node* node = find(tree, splitPath(key.path()));
    return node ? fn(*node) : kErrorFileNotFound;
}

// Runs a change on the root's tree under its lock and rewrites the file
// when fn says it changed something and succeeded.
template <class Fn>
long changing(RegRoot root, Fn&& fn)
{
    const std::string host = rootHost(root);
    detail::FileLock lock(host);
    if (!lock.locked()) return kErrorWriteFault;
    Node tree;
    if (!load(host, tree)) return kErrorWriteFault;
    bool changed = false;
    const long rc = fn(tree, changed);
    if (rc != kErrorSuccess || !changed) return rc;
    std::string out = std::string("; ") + rootName(root) + "\n\n";
    writeNode(out, tree, "", true);
    // The layer writes by Windows path; the root's must map back to itself.
    const std::string path = windowsPath(host);
    if (hostPath(path) != host) {
        errno = EINVAL;
        return kErrorWriteFault;
    }
    return replaceFile(path, out) ? kErrorSuccess : kErrorWriteFault;
}

template <class Fn>
long changingKey(const RegKey& key, Fn&& fn)
{
    if (!key.isOpen()) return kErrorInvalidHandle;
    const Names names = splitPath(key.path());
    return changing(key.root(), [&](Node& tree, bool& changed) -> long {
        Node* node = find(tree, names);
        return node ? fn(*node, changed) : kErrorFileNotFound;
    });
}

// Removes the subkey below node; withSubkeys says whether a key that has
// subkeys of its own may go.
long removeKey(const RegKey& key, std::string_view subkey, bool withSubkeys)
{
    if (!key.isOpen()) return kErrorInvalidHandle;
    const Names names = splitPath(subkey);
    if (names.empty() || !validKeyNames(names)) return kErrorInvalidParameter;
    return changingKey(key, [&](Node& node, bool& changed) -> long {
        Node* parent = find(node, Names(names.begin(), names.end() - 1));
        if (!parent) return kErrorFileNotFound;
        const auto it = parent->lowerBound(names.back());
        if (it == parent->children.end() || !equalsNoCase((*it)->name, names.back()))
            return kErrorFileNotFound;
        if (!withSubkeys && !(*it)->children.empty()) return kErrorAccessDenied;
        parent->children.erase(it);
        changed = true;
        return kErrorSuccess;
    });
}

}  // namespace

long RegKey::open(RegRoot root, std::string_view path, RegKey& key)
{
    key = RegKey();
    const Names names = splitPath(path);
    if (!validKeyNames(names)) return kErrorInvalidParameter;
    if (!names.empty()) {
        Node tree;
        if (!load(rootHost(root), tree) || !find(tree, names)) return kErrorFileNotFound;
    }
    key.root_ = root;
    key.path_ = joinPath(names);
    key.open_ = true;
    return kErrorSuccess;
}

long RegKey::create(RegRoot root, std::string_view path, RegKey& key, bool* created)
{
    key = RegKey();
    if (created) *created = false;
    const Names names = splitPath(path);
    if (!validKeyNames(names)) return kErrorInvalidParameter;
    bool made = false;
    const long rc = changing(root, [&](Node& tree, bool& changed) -> long {
        Node* n = &tree;
        for (const auto name : names) {
            n = &n->make(name, made);
            changed = changed || made;
        }
        return kErrorSuccess;
    });
    if (rc != kErrorSuccess) return rc;
    if (created) *created = made;
    key.root_ = root;
    key.path_ = joinPath(names);
    key.open_ = true;
    return kErrorSuccess;
}

long RegKey::queryValue(std::string_view name, std::uint32_t& type, std::string& data) const
{
    return reading(*this, [&](Node& node) -> long {
        const Value* v = node.value(name);
        if (!v) return kErrorFileNotFound;
        type = v->type;
        data = v->data;
        return kErrorSuccess;
    });
}

long RegKey::setValue(std::string_view name, std::uint32_t type, std::string_view data)
{
    if (!open_) return kErrorInvalidHandle;
    if (!validValueName(name)) return kErrorInvalidParameter;
    return changingKey(*this, [&](Node& node, bool& changed) -> long {
        if (Value* v = node.value(name)) {
            changed = v->type != type || v->data != data;
            v->type = type;
            v->data = std::string(data);
        } else {
            node.values.push_back({std::string(name), type, std::string(data)});
            changed = true;
        }
        return kErrorSuccess;
    });
}

long RegKey::deleteValue(std::string_view name)
{
    return changingKey(*this, [&](Node& node, bool& changed) -> long {
        const auto it = std::find_if(node.values.begin(), node.values.end(),
                                     [&](const Value& v) { return equalsNoCase(v.name, name); });
        if (it == node.values.end()) return kErrorFileNotFound;
        node.values.erase(it);
        changed = true;
        return kErrorSuccess;
    });
}

long RegKey::getString(std::string_view name, std::string& text) const
{
    std::uint32_t type = 0;
    std::string data;
    const long rc = queryValue(name, type, data);
    if (rc != kErrorSuccess) return rc;
    if (type != kRegSz && type != kRegExpandSz) return kErrorInvalidParameter;
    // A terminator stored with the text is not part of it.
    text = data.substr(0, data.find('\0'));
    return kErrorSuccess;
}

long RegKey::setString(std::string_view name, std::string_view text)
{
    return setValue(name, kRegSz, text);
}

long RegKey::getDword(std::string_view name, std::uint32_t& value) const
{
    std::uint32_t type = 0;
    std::string data;
    const long rc = queryValue(name, type, data);
    if (rc != kErrorSuccess) return rc;
    if (type != kRegDword || data.size() != 4) return kErrorInvalidParameter;
    value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
    return kErrorSuccess;
}

long RegKey::setDword(std::string_view name, std::uint32_t value)
{
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return setValue(name, kRegDword, std::string_view(bytes, 4));
}

long RegKey::enumKey(std::uint32_t index, std::string& name) const
{
    return reading(*this, [&](Node& node) -> long {
        if (index >= node.children.size()) return kErrorNoMoreItems;
        name = node.children[index]->name;
        return kErrorSuccess;
    });
}

long RegKey::enumValue(std::uint32_t index, std::string& name, std::uint32_t& type,
                       std::string& data) const
{
    return reading(*this, [&](Node& node) -> long {
        if (index >= node.values.size()) return kErrorNoMoreItems;
        const Value& v = node.values[index];
        name = v.name;
        type = v.type;
        data = v.data;
        return kErrorSuccess;
    });
}

long RegKey::deleteKey(std::string_view subkey)
{
    return removeKey(*this, subkey, false);
}

long RegKey::deleteTree(std::string_view subkey)
{
    return removeKey(*this, subkey, true);
}

}  // namespace sys
