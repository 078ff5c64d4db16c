// Export marker of the CAD host library (libcadhost.so).
#pragma once
#define CAD_API __attribute__((visibility("default")))
