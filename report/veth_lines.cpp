/*
 * Both public line builders go through appendInfo for the indented, styled text and the plain name
 * after it. That helper stops short of the newline so that the peer line can continue with the
 * peer's own name.
 */
#include "report/veth_lines.hpp"

#include "report/printable_name.hpp"
#include "term/render.hpp"

namespace {

// An information line without its newline.
void appendInfo(std::string& out, std::string_view text, std::string_view name,
                const ReportStyles& styles) {
    out.append(3, ' ');
    appendRendered(out, styles.level, styles.infoStyle, text);
    // An empty name drops the separating space as well, so the line has no trailing blank.
    if (!name.empty()) {
        out += ' ';
        appendPrintableName(out, name);
    }
}

} // namespace

void appendInfoLine(std::string& out, std::string_view text, std::string_view name,
                    const ReportStyles& styles) {
    appendInfo(out, text, name, styles);
    out += '\n';
}

void appendPeerLine(std::string& out, std::string_view entry, const LinkRecord& peer,
                    const ReportStyles& styles) {
    appendInfo(out, "Peer in namespace:", entry, styles);
    out += " as ";
    appendPrintableName(out, peer.name);
    out += '\n';
}
