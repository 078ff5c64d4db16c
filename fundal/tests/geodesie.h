// Helpers of the geodesy tests: reference files put in the INI folder of the
// reference folder, and distances on the ground.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
#include "fundal/tests/fenetre_texte.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

namespace tavik::test {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kMm = 1e-3;  // metres
constexpr double kRayon = 6.38e6;  // metres per radian of latitude, near enough

// Windows path of a file of the INI folder below the reference folder.
inline std::string cheminINI(const std::string& nom)
{
    return std::string(pvg->DirRef) + "INI\\" + nom;
}

// Writes bytes as a file of that folder.
inline void ecritINI(const std::string& nom, const std::string& octets)
{
    ASSERT_TRUE(sys::createDirectories(std::string(pvg->DirRef) + "INI"));
    ASSERT_TRUE(sys::replaceFile(cheminINI(nom), octets));
}

// A file of the source tree (relative to its root), as bytes.
inline std::string source(const std::string& chemin)
{
    return readHostFile(std::string(TAVIK_SOURCE_DIR) + "/" + chemin);
}

// Ground distance between two geographic points given in radians, metres.
inline double ecartSol(double lon1, double lat1, double lon2, double lat2)
{
    return kRayon * std::hypot((lon1 - lon2) * std::cos(lat1), lat1 - lat2);
}

// What f prints on the console and what its message boxes show (on standard
// error until the dialog layer answers them), both in Windows-1252.
struct Sorties {
    std::string console, boites;
};

template <class F>
Sorties sorties(F&& f)
{
    Sorties s;
    testing::internal::CaptureStderr();
    s.console = consoleOutput(std::forward<F>(f));
    s.boites = sys::fromUtf8(testing::internal::GetCapturedStderr());
    return s;
}

// How many times texte stands in dans.
inline size_t compte(const std::string& dans, const std::string& texte)
{
    size_t n = 0;
    for (size_t at = dans.find(texte); at != std::string::npos; at = dans.find(texte, at + 1)) ++n;
    return n;
}

}  // namespace tavik::test
