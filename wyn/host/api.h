// Export marker of the plug-in Wyn (libwyn.so): what the CAD host and the
// BASIC runtime reach by name. Everything else stays inside the module.
#pragma once
#define WYN_API __attribute__((visibility("default")))
#define WYN_C extern "C" WYN_API
