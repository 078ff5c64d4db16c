#include "fundal/geometry/angles.h"

#include <cmath>

namespace {
constexpr double kQuartPi = 0.78539816339744830962;  // pi/4
constexpr double kPi = 4 * kQuartPi;
}  // namespace

const double _RVIDE = -3 * kQuartPi;
const float _FVIDE = static_cast<float>(-kQuartPi) * 3.0f;
const double _ecpt = 0.0001;
const double _25rd = kQuartPi / 2, _50rd = kQuartPi, _100rd = 2 * kQuartPi,
             _200rd = kPi, _300rd = 6 * kQuartPi, _400rd = 2 * kPi, _500rd = 10 * kQuartPi;
const double __200rd = -kPi, __400rd = -2 * kPi, __500rd = -10 * kQuartPi;
const double radian_en_degre = 180 / kPi;
const double degre_en_radian = kPi / 180;
const double radian_en_grade = -200 / kPi;
const double grade_en_radian = -kPi / 200;
const double degre_en_grade = -10.0 / 9.0;
const double grade_en_degre = -0.9;

double gissuiv(double a, double ref)
{
    return a + _400rd * std::floor((ref - a + _200rd) / _400rd);
}

double GisEcartRD(double d)
{
    if (d >= -_200rd && d <= _200rd) return d;
    return d - _400rd * std::floor((d + _200rd) / _400rd);
}

namespace {

// Repeated steps of one turn, as the callers expect them bit for bit; far
// values are first brought near by fmod so that the loop always ends.
double intervalle(double a, double tour)
{
    if (!std::isfinite(a)) return std::nan("");
    if (std::fabs(a) > 1024 * tour) a = std::fmod(a, tour);
    while (a < 0) a += tour;
    while (a >= tour) a -= tour;
    return a;
}

}  // namespace

double intervalle_2pi(double a) { return intervalle(a, _400rd); }
double intervalle_400(double a) { return intervalle(a, 400.0); }
