// Serial ports: a "COMn" port as the platform's communication functions
// give one to a program reading an instrument.
//   Names: "COMn", "COMn:" or "\\.\COMn" (1 to 256), through hostPath:
//   $TAVIK_ROOT/dev/comN when it exists (a link to a pseudo-terminal in the
//   tests), else /dev/ttyS(N-1). Any other name is refused.
//   Opening: read and write, exclusive (a second opening of the port, by
//   this process or another, fails with 5), never the controlling
//   terminal; 115200 baud, 8 data bits, no parity, 1 stop bit, raw bytes,
//   no flow control, DTR and RTS off where the device has modem lines.
//   Reading: waits at most totalMs for the first byte, then returns when
//   the buffer is full or no byte came for intervalMs (Windows' interval
//   and total read time-outs).
//   Failure: null, false or -1, and getLastError (bus.h) says why with the
//   platform's codes: 2 no such port, 5 refused or in use, 6 not a port or
//   a closed one, 87 a bad name, 31 any other fault of the device.
//   Threads: one port is used by one thread at a time (callers lock).
#pragma once

#include <string_view>

#include "platform/sys/api.h"

namespace sys {

struct SerialPort;

SYS_API SerialPort* openSerialPort(std::string_view name);
// Closes and frees the port (null is accepted); false when it was null.
SYS_API bool closeSerialPort(SerialPort* port);
// Drops what is waiting in both directions.
SYS_API bool purgeSerialPort(SerialPort* port);
// The bytes read into buf (0 when the time ran out), -1 on a fault.
SYS_API int readSerialPort(SerialPort* port, char* buf, int size, int intervalMs, int totalMs);
// Writes all bytes within totalMs: the number written, -1 on a fault.
SYS_API int writeSerialPort(SerialPort* port, const char* data, int size, int totalMs);

}  // namespace sys
