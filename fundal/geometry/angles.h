// Angle constants, the empty value and the distance tolerance of the base
// library, and the free functions on angles.
//   Angles are radians, counter-clockwise from +x. The factors towards
//   grads are negative: grads count clockwise, so +100 grads is -pi/2.
//   The constants are constant-initialised, usable from any initialiser.
#pragma once

#include "fundal/api.h"

// The reserved empty value of a double: -3pi/4 (-2.356194490192345).
FUNDAL_C const double _RVIDE;
// The reserved empty value of a float: (float)(-pi/4) * 3.0f.
FUNDAL_C const float _FVIDE;
// The general distance tolerance: 0.0001 (drawing units).
FUNDAL_C const double _ecpt;

// 25 ... 500 grads in radians: pi/8, pi/4, pi/2, pi, 3pi/2, 2pi, 5pi/2.
FUNDAL_C const double _25rd, _50rd, _100rd, _200rd, _300rd, _400rd, _500rd;
// -pi, -2pi, -5pi/2.
FUNDAL_C const double __200rd, __400rd, __500rd;

FUNDAL_C const double radian_en_degre;  // 180/pi
FUNDAL_C const double degre_en_radian;  // pi/180
FUNDAL_C const double radian_en_grade;  // -200/pi
FUNDAL_C const double grade_en_radian;  // -pi/200
FUNDAL_C const double degre_en_grade;   // -10/9
FUNDAL_C const double grade_en_degre;   // -0.9

// The angle equal to a modulo 2pi within pi of ref: in [ref - pi, ref + pi).
FUNDAL_API double gissuiv(double a, double ref);
// d when -pi <= d <= pi, else d brought into [-pi, pi).
FUNDAL_API double GisEcartRD(double d);
// a brought into [0, 2pi). Infinities and NaN give NaN.
FUNDAL_API double intervalle_2pi(double a);
// a brought into [0, 400) (grads). Infinities and NaN give NaN.
FUNDAL_API double intervalle_400(double a);
