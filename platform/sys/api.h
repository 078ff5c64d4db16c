// Export marker of the system layer (libtaviksys.so).
#pragma once
#define SYS_API __attribute__((visibility("default")))
