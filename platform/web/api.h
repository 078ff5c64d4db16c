// Export marker of the web layer (libtavikweb.so).
#pragma once
#define WEB_API __attribute__((visibility("default")))
