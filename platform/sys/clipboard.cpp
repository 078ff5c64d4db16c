/*
 * Holds the clipboard in memory while it is open and passes it between processes through one data
 * file. openClipboard takes the lock and loads the file, the set, empty and get calls work on that
 * copy, and closeClipboard writes it back if it changed, before the lock goes. The queries that
 * need no opening read the file afresh, so they do not see changes still pending. The state is one
 * Clipboard per process, guarded by its mutex.
 */
#include "platform/sys/clipboard.h"

#include <charconv>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/internal.h"
#include "platform/sys/messages.h"
#include "platform/sys/paths.h"

namespace sys {

namespace {

struct Entry {
    std::string name;  // of a registered format, else empty
    std::string bytes;
};
using Contents = std::map<unsigned, Entry>;

// The mutex guards the fields. opener keeps the threads of this process apart, the file lock keeps
// processes apart; both are taken and given up together.
struct Clipboard {
    std::mutex m;
    int opener = 0;   // thread id, 0 when closed
    int lockFd = -1;  // held while open, for the other processes
    Contents data;    // as read at opening, then changed
    Hwnd owner = 0;        // of the contents
    Hwnd openedFor = 0;    // the window given to openClipboard
    // Set by emptyClipboard and setClipboardData; without it, closing skips the write.
    bool changed = false;
    std::map<unsigned, std::string> names;  // formats registered here
};

Clipboard& board()
{
    // Never deleted, so a call made while the process exits still finds a live mutex.
    static auto* c = new Clipboard;
    return *c;
}

const char kMagic[] = "TAVIKCLIP 1\n";

std::string dataHost()
{
    return detail::rootFile("clipboard/clipboard.dat");
}

// Reads "<number><sep>" at p; false when absent.
bool readNumber(std::string_view text, std::size_t& p, unsigned long long& v, char sep)
{
    const char* b = text.data() + p;
    const char* e = text.data() + text.size();
    const auto [next, ec] = std::from_chars(b, e, v);
    // The separator must follow the digits: "12" at the very end of the text fails, and p then
    // stays where it was.
    if (ec != std::errc() || next == e || *next != sep) return false;
    p = static_cast<std::size_t>(next - text.data()) + 1;
    return true;
}

// The file's contents; an unreadable or foreign file holds nothing.
void load(Contents& out, Hwnd& owner)
{
    out.clear();
    owner = 0;
    std::string text;
    if (!detail::readAllHost(dataHost(), text) || text.compare(0, sizeof kMagic - 1, kMagic) != 0)
        return;
    // sizeof counts the terminating zero, so 13 - 1 skips the 12 characters of the magic line.
    std::size_t p = sizeof kMagic - 1;
    unsigned long long v = 0;
    if (!readNumber(text, p, v, '\n')) return;
    owner = static_cast<Hwnd>(v);
    // A record is "<format> <size> <name>", a line feed, the bytes and a line feed; CF_TEXT "ab"
    // is "1 3 " and a line feed, then 3 bytes with the terminator. A damaged record ends the
    // reading, and those before it are kept.
    while (p < text.size()) {
        unsigned long long format = 0, size = 0;
        if (!readNumber(text, p, format, ' ') || !readNumber(text, p, size, ' ')) return;
        const std::size_t eol = text.find('\n', p);
        // eol lies below text.size(), so the subtraction cannot wrap, and an oversized length is
        // refused before p moves by it.
        if (eol == std::string::npos || size > text.size() - eol - 1) return;
        Entry e;
        e.name = text.substr(p, eol - p);
        e.bytes = text.substr(eol + 1, size);
        p = eol + 1 + size + 1;
        if (format != 0 && format <= 0xFFFF) out[static_cast<unsigned>(format)] = std::move(e);
    }
}

bool save(const Contents& data, Hwnd owner)
{
    std::string out = kMagic;
    out += std::to_string(owner) + "\n";
    for (const auto& [format, e] : data) {
        out += std::to_string(format) + " " + std::to_string(e.bytes.size()) + " " + e.name + "\n";
        out += e.bytes;
        out += '\n';
    }
    const std::string host = dataHost();
    const std::string path = windowsPath(host);
    // The path must survive the round trip, else the write would go to another file than the one
    // load reads.
    if (hostPath(path) != host) return false;
    return replaceFile(path, out);
}

// CF_TEXT from CF_UNICODETEXT and back, as the platform gives them.
bool synthesised(const Contents& data, unsigned format, std::string& bytes)
{
    if (format == CF_UNICODETEXT) {
        const auto it = data.find(CF_TEXT);
        if (it == data.end()) return false;
        std::string_view narrow = it->second.bytes;
        // Text ends at its first zero or, without one, with the bytes. "A" and its terminator
        // become 41 00 00 00, low byte first.
        narrow = narrow.substr(0, narrow.find('\0'));
        std::u16string wide = toUtf16(narrow);
        wide.push_back(0);
        bytes.clear();
        for (char16_t c : wide) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return true;
    }
    if (format == CF_TEXT) {
        const auto it = data.find(CF_UNICODETEXT);
        if (it == data.end()) return false;
        std::u16string wide;
        const std::string& b = it->second.bytes;
        // An odd last byte is left out. The casts to unsigned char keep a low byte such as 0xE9
        // from being sign-extended over the high one.
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                                     (static_cast<unsigned char>(b[i + 1]) << 8));
            if (c == 0) break;
            wide.push_back(c);
        }
        bytes = fromUtf16(wide);
        bytes.push_back('\0');
        return true;
    }
    return false;
}

// The caller must hold the mutex, so that opener cannot change between this check and the work
// that follows.
bool openedHere(Clipboard& c)
{
    if (c.opener != getCurrentThreadId()) {
        setLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}

}  // namespace

bool openClipboard(Hwnd owner)
{
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    const int me = getCurrentThreadId();
    // Opening again on the same thread keeps the pending changes and the first window given; a
    // single closeClipboard ends it.
    if (c.opener == me) return true;
    if (c.opener != 0) {
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const std::string lockFile = detail::rootFile("clipboard/clipboard.lock");
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_NB makes a clipboard held elsewhere fail at once instead of blocking with the mutex
    // held. The lock has a file of its own, so replacing the data file does not disturb it.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    c.lockFd = fd;
    c.opener = me;
    c.changed = false;
    c.openedFor = owner;
    // Loaded under the lock, so no other opener can save between this reading and the closing.
    load(c.data, c.owner);
    return true;
}

bool closeClipboard()
{
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    if (!openedHere(c)) return false;
    // Saved while the lock is still held, so the next opener loads the new contents. After a
    // failed save the clipboard is closed all the same and the changes are dropped.
    const bool ok = !c.changed || save(c.data, c.owner);
    c.data.clear();
    c.changed = false;
    c.opener = 0;
    ::close(c.lockFd);  // releases the lock
    c.lockFd = -1;
    return ok;
}

bool emptyClipboard()
{
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    if (!openedHere(c)) return false;
    c.data.clear();
    // Setting data without emptying first keeps the former owner.
    c.owner = c.openedFor;
    c.changed = true;
    return true;
}

bool setClipboardData(unsigned format, std::string_view bytes)
{
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    if (!openedHere(c)) return false;
    if (format == 0 || format > 0xFFFF) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Entry e;
    const auto known = c.names.find(format);
    if (known != c.names.end()) e.name = known->second;
    e.bytes.assign(bytes);
    c.data[format] = std::move(e);
    c.changed = true;
    return true;
}

bool getClipboardData(unsigned format, std::string& bytes)
{
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    if (!openedHere(c)) return false;
    const auto it = c.data.find(format);
    if (it != c.data.end()) {
        bytes = it->second.bytes;
        return true;
    }
    // Tried after the exact format, so data really set wins over converted data.
    if (synthesised(c.data, format, bytes)) return true;
    setLastError(ERROR_FILE_NOT_FOUND);
    return false;
}

bool isClipboardFormatAvailable(unsigned format)
{
    Contents data;
    Hwnd owner;
    load(data, owner);
    // Either text format answers for both, matching what getClipboardData can make.
    return data.count(format) ||
           ((format == CF_TEXT || format == CF_UNICODETEXT) &&
            (data.count(CF_TEXT) || data.count(CF_UNICODETEXT)));
}

std::vector<unsigned> clipboardFormats()
{
    Contents data;
    Hwnd owner;
    load(data, owner);
    std::vector<unsigned> out;
    // Ascending by number, the map's order; a text format that could only be synthesised is not
    // listed.
    for (const auto& entry : data) out.push_back(entry.first);
    return out;
}

Hwnd getClipboardOwner()
{
    Contents data;
    Hwnd owner;
    load(data, owner);
    return isWindow(owner) ? owner : 0;
}

unsigned registerClipboardFormat(std::string_view name)
{
    const unsigned format = registerWindowMessage(name);
    if (format == 0) return 0;
    Clipboard& c = board();
    std::lock_guard<std::mutex> g(c.m);
    c.names.emplace(format, std::string(name));
    return format;
}

std::string clipboardFormatName(unsigned format)
{
    Clipboard& c = board();
    {
        // The lock ends with this block; load fills locals and needs none.
        std::lock_guard<std::mutex> g(c.m);
        const auto it = c.names.find(format);
        if (it != c.names.end()) return it->second;
    }
    Contents data;
    Hwnd owner;
    load(data, owner);
    const auto it = data.find(format);
    return it == data.end() ? std::string() : it->second.name;
}

}  // namespace sys
