// Export marker of the base library (libfundal.so).
#pragma once
#define FUNDAL_API __attribute__((visibility("default")))
#define FUNDAL_C extern "C" FUNDAL_API
