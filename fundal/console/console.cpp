#include "fundal/console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sys/encoding.h"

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
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (!*buf) return 0;
    return mprint(buf, 0);
}
