// Helpers of the geodesy tests: reference files put in the INI folder of the
// reference folder, and distances on the ground.
#pragma once

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "fundal/state/FundalSeg.h"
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

}  // namespace tavik::test
