// Base64Encoder: bytes in Base64 with the standard alphabet (RFC 4648), in
// lines of 76 characters for mail bodies.
//   Encode(bytes, length, flags): length 0 stands for the text length of
//   the bytes. Lines of 76 characters are separated by CR LF; the last line
//   has no line break after it, except when the length is a multiple of 57
//   (a last full line keeps its CR LF). A last group of one or two bytes
//   gives two or three characters and one or two '='. Flags: 1 drops the
//   '=' padding, 2 drops the line breaks. The text returned is zero-ended
//   and lives in the encoder until its next Encode or its end; a null
//   bytes pointer encodes nothing. Null only when memory runs out.
//   Threads: one encoder a thread.
#pragma once

#include <string>

#include "widgal/api.h"

class WIDGAL_API Base64Encoder {
public:
    enum : int { SansRemplissage = 1, SansRetourLigne = 2 };

    Base64Encoder() = default;
    ~Base64Encoder() = default;
    Base64Encoder(const Base64Encoder&) = delete;
    Base64Encoder& operator=(const Base64Encoder&) = delete;

    const char* Encode(const char* bytes, unsigned long length, int flags) noexcept;

private:
    std::string m_Sortie;
};
