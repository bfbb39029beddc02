#pragma once
// The two properties formats, reading and writing: the line-oriented text
// (ISO 8859-1 bytes, \uXXXX escapes, '#'/'!' comments, continuation lines,
// "key=value", "key: value" or "key value") and the XML document (a
// <properties> root with an optional <comment> and <entry key="...">value
// </entry> elements). Keys and values are UTF-8 text.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DateText.hpp"

namespace platform::properties {

// Receives each key and value in the order the text defines them; a key
// defined twice comes twice.
using PairSink = std::function<void(std::string key, std::string value)>;

using Entry = std::pair<std::string, std::string>;

// The text format from ISO 8859-1 bytes. A malformed \uXXXX escape raises
// ParseError once the pairs before it have been given to the sink.
void readText(std::string_view latin1, const PairSink& sink);
// The same over characters already decoded (UTF-16 units).
void readText(std::u16string_view characters, const PairSink& sink);

// One XML properties document in the encoding it declares (UTF-8 when it
// declares none). A document type declaration is checked by name only:
// nothing is fetched, and an internal subset (which could declare entities)
// is refused. References resolve as the JDK's reader resolves them (&#0;
// included; an undeclared entity is skipped in text, refused in a key);
// text between the entries is ignored, one comment element may stand
// anywhere among them. A document that is no well-formed properties
// document raises IoError "Invalid properties document: ..." before any
// pair is given.
void readXml(std::string_view document, const PairSink& sink);

// The text format as ISO 8859-1 bytes, every character outside printable
// ASCII as \uXXXX: the comment lines (when `comments` is present), a line
// "#" followed by the date as "EEE MMM dd HH:mm:ss zzz yyyy", then one
// "key=value" line per entry. Lines end in LF. A key, value or comment that
// is no UTF-8 text is refused (IoError) before anything is written, as is a
// stream that fails.
void writeText(std::ostream& out, std::optional<std::string_view> comments, const std::vector<Entry>& entries,
               DateValue now);

// An XML properties document in UTF-8 with the properties document type
// (named by its system identifier, never fetched): the comment element when
// `comment` is present and not empty, then one entry element per entry.
// Control characters, NUL included, are written as character references,
// which this reader and the JDK's take back; text that is no UTF-8, or holds
// U+FFFF (which no XML reader of the JDK takes), is refused as writeText
// refuses it.
void writeXml(std::ostream& out, std::optional<std::string_view> comment, const std::vector<Entry>& entries);

}  // namespace platform::properties
