// A pull scanner of XML for the workbook parts, over bytes that arrive in
// chunks: a sheet of a million cells is read without a tree (TinyXML's
// tree of such a sheet takes hundreds of megabytes).
//   Tokens: start tags (selfClosing for <a/>), end tags, text (character
//   data and CDATA), and everything else (declaration, comments,
//   processing instructions, DOCTYPE) as Other. raw() is the token's bytes
//   as they stand, valid until the next call, so that a writer can copy
//   what it does not change.
//   Names compare by their local part: <x:c> and <c> are both "c".
//   Entities: the five predefined ones and character references; no
//   DOCTYPE entity is ever expanded. Line ends read as line feeds.
//   Failure: Error kErrFail "... : XML mal formé dans <part> à l'octet N"
//   for a tag that does not end, an unclosed quote or comment, a token
//   over 16 MiB.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace db::xl {

// Fills buf with up to n bytes; 0 at the end. Throws on a read error.
using ChunkReader = std::function<size_t(char* buf, size_t n)>;

class XmlScan {
public:
    enum Kind { Start, End, Text, Other, Eof };

    XmlScan(ChunkReader read, std::string part, std::string file);
    Kind next();

    Kind kind() const { return kind_; }
    std::string_view raw() const { return {buf_.data() + tok_, len_}; }
    std::string_view name() const;   // local name of a tag
    bool selfClosing() const { return selfClosing_; }
    // Decoded value of an attribute (by local name); false when absent.
    bool attr(std::string_view name, std::string& value) const;
    std::string text() const;  // decoded text of a Text token
    size_t offset() const { return base_ + tok_; }  // of the token in the part
    const std::string& part() const { return part_; }
    [[noreturn]] void fail(const std::string& what) const;

private:
    bool fill();  // more bytes; false at the end
    size_t find(std::string_view what, size_t from);  // npos at the end
    ChunkReader read_;
    std::string part_, file_;
    std::string buf_;
    size_t pos_ = 0;   // first unread byte
    size_t tok_ = 0, len_ = 0;
    size_t base_ = 0;  // part offset of buf_[0]
    bool eof_ = false;
    Kind kind_ = Other;
    bool selfClosing_ = false;
    bool cdata_ = false;
};

// Appends text with &, <, > and quotes escaped, a carriage return as a
// character reference, and characters XML does not allow dropped.
void escapeXml(std::string& out, std::string_view text);
// Decodes entities and character references (UTF-8 out); a line end
// written CR LF or CR reads as a line feed, as XML has it.
std::string unescapeXml(std::string_view text);

}  // namespace db::xl
