// World files: reading, their name, the corners of an image.
#include <cctype>
#include <cmath>
#include <string>

#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "wyn/cadastre/calage/Images.h"

namespace {

// Reads the six terms of a world file and derives from them the terrain corners of an image.
// tfw_nom gives the file's name from the image's, tfw_lit fills the terms in file order, and
// tfw_coins expects that same order.
double arrondi4(double v) { return std::floor(v * 1e4 + 0.5) / 1e4; }

}  // namespace

// Returns -1 when the file cannot be read, else the count of terms found; below 6, the rest of t
// is untouched.
int tfw_lit(const std::string& chemin, double t[6])
{
    std::string b;
    if (!sys::readFile(chemin, b)) return -1;
    int n = 0;
    size_t i = 0;
    while (n < 6 && i < b.size()) {
        size_t j = b.find('\n', i);
        if (j == std::string::npos) j = b.size();
        std::string l = b.substr(i, std::min<size_t>(j - i, 1000));
        i = j + 1;
        const char* p = l.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || *p == '\r') continue;  // blank lines hold no term
        const char* q = p;
        if (*q == '+' || *q == '-') ++q;
        if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.') break;
        t[n++] = fundal::atofC(p);
    }
    return n;
}

std::string tfw_nom(const std::string& image) { return std::string(DOS::GetPName(image.c_str(), "URN")) + ".TFW"; }

void tfw_coins(const double t[6], double w, double h, double c[4][2])
{
    const double A = t[0], D = t[1], B = t[2], E = t[3], C = t[4], F = t[5];
    // From the centre of the first pixel back to its outer corner: A = 0.5, B = 0, C = 100 give x0
    // = 99.749.
    const double x0 = arrondi4(C - A / 2 - B / 2 - 0.001), y0 = arrondi4(F - D / 2 - E / 2 - 0.001);
    c[0][0] = x0, c[0][1] = y0;
    c[3][0] = x0 + B * h, c[3][1] = y0 + E * h;
    c[2][0] = c[3][0] + A * w, c[2][1] = c[3][1] + D * w;
    c[1][0] = x0 + A * w, c[1][1] = y0 + D * w;
}
