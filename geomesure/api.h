// Export marker of the survey library (libgeomesure.so).
#pragma once
#define GEOMESURE_API __attribute__((visibility("default")))
#define GEOMESURE_C extern "C" GEOMESURE_API
