/*
 * Formats narrow or wide text and sends it to the open text windows, that of the global client and
 * that of the process's own client Spadl. The mprintf forms and the wide mprint reduce their input
 * to a narrow string and end in the narrow mprint. Texts that reach it before the global client
 * exists are queued, and printKeptOutput replays them. i_mode opens the windows its digits ask
 * for; it holds the interlock shared with Tavipad::Open and marks its own thread so that Open lets
 * it through.
 */
#include "fundal/console/console.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "fundal/console/Tavipad.h"
#include "fundal/console/consoleint.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/startup.h"
#include "fundal/strings/NumText.h"
#include "platform/sys/env.h"
#include "platform/sys/msgbox.h"

int mprintEnabled = 1;
// The first three digits of the mode i_mode last applied; a 1 in the third changes how s_len
// measures a text.
char Mode[3] = {1, 0, 0};
char ModeDef[3] = {1, 0, 0};

namespace {

constexpr std::size_t kKeptMax = 64;

// Initial-exec: this library is loaded and unloaded with the plug-ins, and
// a dynamic TLS block left by an unloaded library trips the leak checker.
[[gnu::tls_model("initial-exec")]] thread_local bool t_modeEnCours = false;

// Output printed before the entry point, kept for it; once the console has
// started, nothing more is kept.
struct Kept {
    std::mutex m;
    std::deque<std::string> texts;
    bool started = false;
};

Kept& kept()
{
    // Built on first use and never freed, so mprint can be called while static objects are still
    // being constructed or already destroyed.
    static auto* k = new Kept;
    return *k;
}

std::atomic_ref<int> verrou()
{
    // The callers test g_pFundalSeg for null before they come here.
    return std::atomic_ref<int>(*reinterpret_cast<int*>(reinterpret_cast<char*>(g_pFundalSeg) + 4));
}

bool fenetreOuverte()
{
    // Text(0) starts no program; it only checks the stored handle and forgets that of a closed
    // window.
    return (g_pSpadG && g_pSpadG->Text(0)) || Spadl.Text(0);
}

// The running program's file name without its folder and from its first dot.
std::string nomProgramme()
{
    std::string p = sys::programPath();
    // Without a backslash, npos + 1 wraps to 0 and the whole name stays. "C:\bin\app.v2.exe" gives
    // "app".
    p = p.substr(p.find_last_of('\\') + 1);
    return p.substr(0, p.find('.'));
}

char versEtroit(char16_t u)
{
    // The euro sign U+20AC becomes byte 0x80. A unit with no code in page 1252 keeps its value
    // below 0x100 and becomes '?' from there on.
    const int b = sys::unicodeToCp1252(u);
    if (b >= 0) return static_cast<char>(b);
    return u < 0x100 ? static_cast<char>(u) : '?';
}

std::size_t longueur16(const sys::wchar* s)
{
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

int formatC(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int formatC(char* buffer, std::size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = fundal::vsnprintfC(buffer, size, format, ap);
    va_end(ap);
    return n;
}

// A text placed in a field: cut to the precision, padded to the width.
void place(std::u16string& out, std::u16string text, int width, int precision, bool left)
{
    if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) text.resize(precision);
    // The size is cast to int because an unsigned comparison would turn the width -1 (none given)
    // into a huge one. "abcdef" with width 6 and precision 3 gives three spaces and "abc".
    const std::size_t pad = width > static_cast<int>(text.size()) ? width - text.size() : 0;
    if (!left) out.append(pad, u' ');
    out += text;
    if (left) out.append(pad, u' ');
}

// The platform's wide printf: %s and %ls wide texts, %hs and %S narrow
// ones, %c a wide character, %hc and %C narrow ones; numbers with the C
// rules; I64, I32 and I as length modifiers.
std::u16string formatWide(const sys::wchar* f, va_list ap, std::size_t max)
{
    enum Len { None, HH, H, L, LL, BigL, Z, J, T };
    std::u16string out;
    for (const sys::wchar* p = f; *p && out.size() < max;) {
        if (*p != u'%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        // The specification is rebuilt in narrow form without its length modifier, which each
        // conversion adds for the type it passes: "%-8.3I64d" gives "%-8.3" here and "%-8.3lld"
        // below.
        std::string spec = "%";
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            left = left || *p == u'-';
            spec += static_cast<char>(*p++);
        }
        int width = -1;
        if (*p == u'*') {
            width = va_arg(ap, int);
            // As in C, a negative width argument means left alignment: -6 adds "-6" to the
            // specification.
            if (width < 0) {
                left = true;
                spec += '-';
                width = -width;
            }
            spec += std::to_string(width);
            ++p;
        } else {
            std::string digits;
            while (*p >= u'0' && *p <= u'9') digits += static_cast<char>(*p++);
            if (!digits.empty()) width = std::atoi(digits.c_str());
            spec += digits;
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                precision = va_arg(ap, int);
                ++p;
            } else {
                std::string digits;
                while (*p >= u'0' && *p <= u'9') digits += static_cast<char>(*p++);
                // A point without digits means precision 0, while a negative precision argument
                // counts as none.
                precision = digits.empty() ? 0 : std::atoi(digits.c_str());
            }
            if (precision >= 0) spec += "." + std::to_string(precision);
        }
        Len len = None;
        // The longer modifiers are tested first; otherwise the second h of "hh" or the 6 of "I64"
        // would be taken for the conversion. I32 leaves None, since its argument is read as an
        // int.
        if (p[0] == u'h' && p[1] == u'h') {
            len = HH;
            p += 2;
        } else if (p[0] == u'l' && p[1] == u'l') {
            len = LL;
            p += 2;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            len = LL;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            p += 3;
        } else if (*p == u'h' || *p == u'l' || *p == u'w' || *p == u'L' || *p == u'z' || *p == u'j' ||
                   *p == u't' || *p == u'I') {
            len = *p == u'h' ? H : (*p == u'l' || *p == u'w') ? L : *p == u'L' ? BigL
                  : *p == u'j' ? J : *p == u't' ? T : Z;
            ++p;
        }
        const sys::wchar conv = *p;
        if (!conv) break;
        ++p;
        char buf[512];
        switch (conv) {
        case u'd':
        case u'i': {
            const std::string s = spec + "lld";
            long long v;
            switch (len) {
            case L: v = va_arg(ap, long); break;
            case LL: v = va_arg(ap, long long); break;
            case Z: case T: v = va_arg(ap, std::ptrdiff_t); break;
            case J: v = va_arg(ap, std::intmax_t); break;
            default: v = va_arg(ap, int); break;
            }
            // Short types arrive promoted to int, so the value is read as int and then narrowed:
            // %hd with 70000 prints 4464.
            if (len == H) v = static_cast<short>(v);
            if (len == HH) v = static_cast<signed char>(v);
            formatC(buf, sizeof buf, s.c_str(), v);
            out += sys::toUtf16(buf);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            const std::string s = spec + "ll" + static_cast<char>(conv);
            unsigned long long v;
            switch (len) {
            case L: v = va_arg(ap, unsigned long); break;
            case LL: v = va_arg(ap, unsigned long long); break;
            case Z: case T: v = va_arg(ap, std::size_t); break;
            case J: v = va_arg(ap, std::uintmax_t); break;
            default: v = va_arg(ap, unsigned); break;
            }
            if (len == H) v = static_cast<unsigned short>(v);
            // Without the narrowing, %hhx with -1 would print ffffffff instead of ff.
            if (len == HH) v = static_cast<unsigned char>(v);
            formatC(buf, sizeof buf, s.c_str(), v);
            out += sys::toUtf16(buf);
            break;
        }
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A': {
            if (len == BigL) {
                const long double v = va_arg(ap, long double);
                formatC(buf, sizeof buf, (spec + "L" + static_cast<char>(conv)).c_str(), v);
            } else {
                const double v = va_arg(ap, double);
                formatC(buf, sizeof buf, (spec + static_cast<char>(conv)).c_str(), v);
            }
            out += sys::toUtf16(buf);
            break;
        }
        case u'c':
        case u'C': {
            const int v = va_arg(ap, int);
            const bool narrow = (conv == u'c' && (len == H || len == HH)) || (conv == u'C' && len != L);
            const std::u16string c = narrow ? sys::toUtf16(std::string(1, static_cast<char>(v)))
                                            : std::u16string(1, static_cast<char16_t>(v));
            // A precision has no effect on a character, hence the -1.
            place(out, c, width, -1, left);
            break;
        }
        case u's':
        case u'S': {
            // %lS is wide, like %s. A null pointer prints as "(null)", still subject to precision
            // and width: %.3s gives "(nu".
            const bool narrow = (conv == u's' && (len == H || len == HH)) || (conv == u'S' && len != L);
            std::u16string text;
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                text = sys::toUtf16(s ? s : "(null)");
            } else {
                const sys::wchar* s = va_arg(ap, const sys::wchar*);
                text = s ? std::u16string(s) : u"(null)";
            }
            place(out, text, width, precision, left);
            break;
        }
        case u'p': {
            formatC(buf, sizeof buf, "%p", va_arg(ap, void*));
            out += sys::toUtf16(buf);
            break;
        }
        // The pointer is taken so that the following arguments stay in step; nothing is written
        // through it.
        case u'n':
            (void)va_arg(ap, int*);
            break;
        default:
            // An unknown conversion is copied without its length modifier and takes no argument:
            // "%5lq" comes out as "%5q".
            out += sys::toUtf16(spec);
            out += conv;
            break;
        }
    }
    // The loop tests the size only between items, so the last conversion can overshoot the
    // maximum.
    if (out.size() > max) out.resize(max);
    return out;
}

}  // namespace

namespace fundal::console {

bool modeEnCours()
{
    return t_modeEnCours;
}

}  // namespace fundal::console

namespace fundal::startup {

void printKeptOutput()
{
    std::deque<std::string> texts;
    {
        std::lock_guard<std::mutex> g(kept().m);
        kept().started = true;
        texts.swap(kept().texts);
    }
    // Replayed after the lock is released, because mprint takes the same mutex while there is no
    // global client. With started set, such a text is dropped rather than queued again.
    for (const std::string& t : texts) mprint(t.c_str(), 0);
}

}  // namespace fundal::startup

int i_mode(const char* mode)
{
    if (!mode) return 0;
    char chiffres[10] = {};
    // The low four bits turn '0' to '9' into their values, and digits not given stay 0. A first
    // digit of 5 is 4 + 1: output on and the process's own window opened.
    for (int i = 0; i < 10 && mode[i]; ++i) chiffres[i] = static_cast<char>(mode[i] & 0xF);
    // The result 1 does not tell that the mode was applied: with the interlock taken, nothing is
    // changed.
    if (g_pFundalSeg && verrou().load() != 0) return 1;
    if (chiffres[0] & 1) mprintEnabled = 1;
    if (g_pFundalSeg) verrou().fetch_or(1);
    // Set before the windows are opened, because Open ignores the mode bit only for the thread
    // that carries this mark.
    t_modeEnCours = true;
    if ((chiffres[0] & 2) && g_pSpadG) g_pSpadG->Text(1);
    if (chiffres[0] & 4) {
        // Looked up before the opening so that only a new window gets the title; one already open
        // keeps its own.
        const bool avait = Spadl.Text(0) != 0;
        if (Spadl.Text(1) && !avait) Spadl.SetViewTitre(("Ecran Texte (" + nomProgramme() + ")").c_str());
    }
    // Copied after the openings: without the shared segment, the i_mode call inside Open runs
    // through and writes its own digits to Mode first.
    std::memcpy(Mode, chiffres, sizeof Mode);
    t_modeEnCours = false;
    if (g_pFundalSeg) verrou().fetch_and(~1);
    return 1;
}

int s_len(const char* text)
{
    if (!text) return 0;
    if (Mode[2] == 1) {
        // In this mode the caller must have stored the length in the four bytes before the text;
        // memcpy reads it at any alignment.
        int n;
        std::memcpy(&n, text - 4, sizeof n);
        return n;
    }
    return static_cast<int>(std::strlen(text));
}

namespace fundal::console {

bool sortieOuverte()
{
    return mprintEnabled > 0 && fenetreOuverte();
}

}  // namespace fundal::console

int mprint(const char* text, int)
{
    if (mprintEnabled < 1) return 0;
    if (!text) return 1;
    if (!g_pSpadG) {
        std::lock_guard<std::mutex> g(kept().m);
        // The text is kept with its leading marker, which takes effect at the replay. Beyond 64
        // texts, further ones are dropped.
        if (!kept().started && kept().texts.size() < kKeptMax) kept().texts.emplace_back(text);
        return 1;
    }
    if (std::strncmp(text, "$G$", 3) == 0) {
        g_pSpadG->Text(1);
        text += 3;
    }
    if (std::strncmp(text, "$L$", 3) == 0) {
        Spadl.Text(1);
        return 1;
    }
    if (*text) {
        // Text(0) comes before each print because print tests its handle only for 0, not whether
        // the window still exists.
        if (g_pSpadG->Text(0)) g_pSpadG->print(text);
        if (Spadl.Text(0)) Spadl.print(text);
    }
    return 1;
}

int mprint(const sys::wchar* text, int length)
{
    if (mprintEnabled < 1 || !text) return 0;
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : longueur16(text);
    const std::u16string copie(text, n);
    // Room for both outcomes of WideToMb: one byte per unit, or the 2n bytes copied as they are,
    // each with a terminator. For n = 3 that is 8 bytes.
    std::string etroit(2 * n + 2, '\0');
    WideToMb(copie.c_str(), etroit.data());
    // A text beginning with '$' goes on without an open window, since its marker may open one in
    // mprint.
    if (etroit[0] != '$' && !fenetreOuverte()) return 0;
    return mprint(etroit.c_str(), 0);
}

int mprintf(const char* format, ...)
{
    if (mprintEnabled < 1 || !format) return 0;
    char texte[512];
    va_list ap;
    va_start(ap, format);
    fundal::vsnprintfC(texte, sizeof texte, format, ap);
    va_end(ap);
    if (!*texte) return 0;
    // The format decides here, not the result: "%s" with an argument beginning "$G$" opens no
    // window when none is open.
    if (format[0] != '$' && !fenetreOuverte()) return 0;
    mprint(texte, 0);
    return static_cast<int>(std::strlen(texte));
}

int mprintf(const sys::wchar* format, ...)
{
    if (mprintEnabled < 1 || !format) return 0;
    va_list ap;
    va_start(ap, format);
    std::u16string texte = formatWide(format, ap, 1023);
    va_end(ap);
    if (texte.size() > 511) texte.resize(511);
    if (texte.empty()) return 0;
    std::string etroit(2 * texte.size() + 2, '\0');
    WideToMb(texte.c_str(), etroit.data());
    if (format[0] != u'$' && !fenetreOuverte()) return 0;
    mprint(etroit.c_str(), 0);
    // Counts the narrow bytes, not the wide units.
    return static_cast<int>(std::strlen(etroit.c_str()));
}

int mshow(int show)
{
    int r = 0;
    if (g_pSpadG && g_pSpadG->Text(0)) r = g_pSpadG->TShow(show);
    // When both windows exist, the answer of the process's own one replaces the global one's.
    if (Spadl.Text(0)) r = Spadl.TShow(show);
    return r;
}

int mcls()
{
    if (g_pSpadG && g_pSpadG->Text(0)) g_pSpadG->Mcls();
    if (Spadl.Text(0)) Spadl.Mcls();
    return 1;
}

int mMessageBox(unsigned type, const char* title, const char* format, ...)
{
    if (!format) return 0;
    char texte[1024];
    va_list ap;
    va_start(ap, format);
    fundal::vsnprintfC(texte, sizeof texte, format, ap);
    va_end(ap);
    if (!*texte) return 0;
    std::string titre = title ? title : "";
    // Only with type 0 does the title's first character choose the box, and it is then removed:
    // "!Disk" shows a warning titled "Disk". A '?' also brings Yes and No buttons, so the result
    // carries the answer.
    if (type == 0 && !titre.empty()) {
        switch (titre[0]) {
        case '*': type = sys::MB_ICONERROR; break;
        case '!': type = sys::MB_ICONWARNING; break;
        case '?': type = sys::MB_ICONQUESTION | sys::MB_YESNO; break;
        default: break;
        }
        if (type) titre.erase(0, 1);
    }
    return sys::messageBox(sys::getDesktopWindow(), texte, titre, type);
}

char* WideToMb(const sys::wchar* text, char* out)
{
    if (!text) return out;
    // The first unit decides whether the text is really wide. Narrow "AB" read as one
    // little-endian unit is 0x4241, far above 258, and is passed on unconverted.
    if (text[0] < 258) {
        // Without out the conversion overwrites the input despite its const, so the caller's text
        // must be writable.
        char* dest = out ? out : reinterpret_cast<char*>(const_cast<sys::wchar*>(text));
        std::size_t i = 0;
        // In place each byte lands at or before the unit it comes from.
        for (; text[i]; ++i) dest[i] = versEtroit(text[i]);
        dest[i] = 0;
        return dest;
    }
    const char* narrow = reinterpret_cast<const char*>(text);
    if (!out) return const_cast<char*>(narrow);
    std::strcpy(out, narrow);
    return out;
}
