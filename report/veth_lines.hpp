#pragma once

#include "kernel/queries/link.hpp"
#include "term/styles.hpp"

#include <string>
#include <string_view>

// The informational lines of a veth block, three spaces in, each appended to `out` with its
// newline. The text is in infoStyle; a name after it (a namespace entry, a peer) is made safe
// to print and never styled.

// "   TEXT" or, with a name, "   TEXT NAME": "   Interfaces in namespace: blue".
void appendInfoLine(std::string& out, std::string_view text, std::string_view name,
                    const ReportStyles& styles);

// "   Peer in namespace: ENTRY as PEER".
void appendPeerLine(std::string& out, std::string_view entry, const LinkRecord& peer,
                    const ReportStyles& styles);
