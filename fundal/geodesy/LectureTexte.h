// Reading of the geodesy files (projection definitions, translation and
// altitude grids), inside the library only.
//   Lines come as the C run time's text mode gives them: CR LF is read as
//   LF, and a line longer than the buffer comes in pieces.
//   Numbers follow the C rules whatever the process locale.
//   Threads: a TexteLu belongs to one thread.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace fundal::geodesie {

// A file opened for reading through the system layer, closed on every path.
class TexteLu {
public:
    // path: a Windows path (platform/sys/paths.h).
    explicit TexteLu(const std::string& path);
    bool ouvert() const { return f_ != nullptr; }

    // The next line into buf (at most taille - 1 characters), its line end
    // kept when it fits; false at the end of the file.
    bool ligne(char* buf, int taille);
    // The next line whole, whatever its length, its line end removed; false
    // at the end of the file.
    bool ligne(std::string& out);
    // The next run of characters above the space (at most 150; a longer run
    // is cut into pieces), separated by spaces and control characters;
    // false at the end of the file.
    bool jeton(char (&buf)[151]);
    // Number of the line of the last line or token read (1 for the first).
    int numero() const { return numero_; }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f_;
    int numero_ = 0;
    bool finLigne_ = true;  // the last piece read ended a line
};

// sscanf over the conversions %lf, %d and %Ns (N the width), with the C
// rules for numbers: white space in the format skips any white space of the
// text, another character must match itself. Returns how many conversions
// were made (0 when none).
int lireC(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// The number at p with the C rules (white space skipped first); p moves
// past it. false, p unchanged, when no number stands there.
bool lireNombre(const char*& p, double& v);

// Case-insensitive comparison with the C locale's rules (only a-z and A-Z
// change), over n characters at most when n >= 0.
bool egauxSansCasse(const char* a, const char* b, long n = -1);

// Number of nodes of a grid axis that a file gives as a double: -1 when it
// is not a number or lies outside [0, 1e8], so that a damaged header never
// sizes an allocation.
long compteNoeuds(double n);

}  // namespace fundal::geodesie
