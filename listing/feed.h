// The Atom feed of new files (--format=atom, RFC 4287): the files the pass
// selects (the same areas, access, attributes and date range as the
// listing), newest first, at most `feedEntries` of them.
//
// The walk keeps only the newest entries in a bounded heap, so memory
// stays flat however large the host; the feed is written at the end. Every
// id is stable: the feed's comes from the site (or a fixed name) and the
// output's name, an entry's is a tag URI of its area, name and file date,
// so the same file gives the same id on every run. With a base URL each
// entry links to its file in the HTML page (URL#file-AREA/NAME) or, for a
// URL ending in "/", on its area's page in that site (URLPAGE.html#file-NAME,
// listing/fileanchors.h), and the feed to the page and to itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "listing/walk.h"

namespace listing {

ListingSink atomSink(const Pass& pass);

// A CP437 text as XML character data in UTF-8: each byte as its glyph,
// "&", "<" and ">" as entities, quotes and apostrophes as they are, TAB
// kept, any other control byte (a line feed too) as its glyph, zero bytes
// dropped.
void appendXmlText(std::string& out, std::string_view cp437);

// The tag URI of a file: tag:AUTHORITY,YYYY-MM-DD:AREA/NAME with every
// byte outside the URI's unreserved set percent-encoded (CP437 bytes as
// their glyph's UTF-8). Empty when the file's date is no calendar date.
std::string fileTagUri(const std::string& authority, const std::string& area, const std::string& name,
                       const uint8_t fileDate[3]);

// The tagging authority for a base URL: its host in lower case when that
// is a DNS name, else "quillory.invalid".
std::string tagAuthority(const std::string& baseUrl);

// True for a base URL the feed can use: http:// or https://, a host, and
// no blanks, control bytes or characters outside ASCII.
bool isUsableBaseUrl(const std::string& url);

}  // namespace listing
