// Export marker of the dialog layer (libtavikui.so).
#pragma once
#define UI_API __attribute__((visibility("default")))
