// Export marker of the data and widget library (libwidgal.so).
#pragma once
#define WIDGAL_API __attribute__((visibility("default")))
#define WIDGAL_C extern "C" WIDGAL_API
