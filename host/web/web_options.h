// The page's URL query as the program's command line: the host options a
// page can take, under the same names, checked as strictly as the command
// line checks its own, with the page's own words for what is wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a query such as "?clock=exact&virtual-time&keys=3000:esc&frame-log&t=42.5"
// asks for.
struct PageQuery {
    // The command-line arguments (without the program's name): clock=VALUE,
    // keys=SCRIPT, and the switches virtual-time, frame-log (a frame log in
    // the file given to ReadPageQuery) and timedemo.
    std::vector<std::string> Arguments;
    // The page's own options, which the command line does not have.
    bool Embed = false;    // the picture and a small bar, playing on a click
    uint64_t StartMs = 0;  // t=SECONDS: the player starts there, by seeking
    // The command line's switches as the page sees them.
    bool FrameLog = false, Timedemo = false;
    // Empty for a good query; else the one message the page shows instead
    // of playing (no query text in it is longer than QuotedCharacters).
    std::string Problem;
};

// Values quoted in a message are cut to this many characters and "…".
inline constexpr size_t QuotedCharacters = 40;

// Reads a query (with or without its "?"; a "#" fragment is not part of
// it). Names and values are percent-decoded; a "+" is the key "+", not a
// space. A switch is on by its name alone or with yes, on, true or 1, off
// with no, off, false or 0; the last of a repeated name counts, as on the
// command line. The tracking names that sites append to shared links
// (utm_..., fbclid and the like) are passed over; any other name is not
// the page's and refused, as is any bad value.
PageQuery ReadPageQuery(std::string_view query, const std::string& frameLogPath);

// The query of a link to the page at the PC's time ms ("copy link"): the
// query's options as it writes them, without the names sites add to links
// and without its t=, then t= the time in tenths of a second (none at 0);
// with its "?", or empty.
std::string ShareQuery(std::string_view query, uint64_t ms);

// Text from a query as a message may show it: between quotation marks, cut
// to QuotedCharacters characters, control characters as "?" and bytes that
// are not UTF-8 as U+FFFD.
std::string QuotedForMessage(std::string_view text);
