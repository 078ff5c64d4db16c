// Export marker of the network layer (libtaviknet.so).
#pragma once
#define NET_API __attribute__((visibility("default")))
