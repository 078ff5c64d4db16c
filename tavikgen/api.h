// Export marker of the business management library (libtavikgen.so).
#pragma once
#define TAVIKGEN_API __attribute__((visibility("default")))
#define TAVIKGEN_C extern "C" TAVIKGEN_API
