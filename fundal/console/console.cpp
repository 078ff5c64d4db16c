#include "fundal/console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "fundal/strings/NumText.h"
#include "platform/sys/encoding.h"

namespace {

// The text of a format cut to size - 1 characters, numbers by the C rules.
void formatC(char* buf, size_t size, const char* format, va_list ap)
{
    const std::string text = fundal::vformatC(format, ap);
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

}  // namespace

int mprintEnabled = 1;
char Mode[3] = {1, 0, 0};
char ModeDef[3] = {1, 0, 0};

int s_len(const char* text)
{
    if (!text) return 0;
    if (Mode[2] == 1) {
        int n;
        std::memcpy(&n, text - 4, sizeof n);
        return n;
    }
    return static_cast<int>(std::strlen(text));
}

int mprint(const char* text, int)
{
    if (mprintEnabled < 1) return 0;
    if (!text) return 1;
    if (std::strncmp(text, "$G$", 3) == 0) text += 3;
    if (std::strncmp(text, "$L$", 3) == 0) return 1;
    if (*text) {
        const std::string out = sys::toUtf8(text);
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
    }
    return 1;
}

int mprintf(const char* format, ...)
{
    if (mprintEnabled < 1 || !format) return 0;
    char buf[512];
    va_list ap;
    va_start(ap, format);
    formatC(buf, sizeof buf, format, ap);
    va_end(ap);
    if (!*buf) return 0;
    return mprint(buf, 0);
}

int mMessageBox(int type, const char* titre, const char* format, ...)
{
    if (!format) return 0;
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    formatC(buf, sizeof buf, format, ap);
    va_end(ap);
    if (!*buf) return 0;
    std::string t = titre ? titre : "";
    if (type == 0 && !t.empty() && std::strchr("*!?", t[0])) {
        type = t[0] == '*' ? 16 : t[0] == '!' ? 48 : 36;
        t.erase(0, 1);
    }
    const std::string ligne = sys::toUtf8(("[" + t + "] " + buf + "\n").c_str());
    std::fwrite(ligne.data(), 1, ligne.size(), stderr);
    std::fflush(stderr);
    // The default button of each kind of box: OK, OK, Abort, Yes, Yes, Retry.
    static const int kDefaut[] = {1, 1, 3, 6, 6, 4};
    const int boutons = type & 0xF;
    return boutons < 6 ? kDefaut[boutons] : 1;
}
