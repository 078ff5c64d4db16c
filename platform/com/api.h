// Export marker of the automation layer (libtavikcom.so).
#pragma once
#define COM_API __attribute__((visibility("default")))
