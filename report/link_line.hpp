#pragma once

#include "kernel/queries/link.hpp"
#include "term/styles.hpp"

#include <string>

// The two lines that show a link by itself, each appended to `out` with its newline.

// name, hardware address, MTU, state word: the first line of every link's block, e.g.
// "eth0  52:54:00:12:34:56 1500 UP". The faint fields carry their leading space inside the
// style, so an absent hardware address still leaves its space: "lo   65536 UP".
void appendLinkLine(std::string& out, const LinkRecord& link, const ReportStyles& styles);

// An interface of a peer's namespace in its veth block, five spaces in: name and state word,
// "     veth1 UP".
void appendInterfaceLine(std::string& out, const LinkRecord& link, const ReportStyles& styles);
