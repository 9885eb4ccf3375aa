/*
 * Builds the indented lines of a veth block by appending to the caller's string. Both public
 * functions go through appendInfo, which stops short of the newline so that a peer line can still
 * add its second name.
 */
#include "report/veth_lines.hpp"

#include "report/printable_name.hpp"
#include "term/render.hpp"

namespace {

// An information line without its newline.
void appendInfo(std::string& out, std::string_view text, std::string_view name,
                const ReportStyles& styles, ColorSupport level) {
    out.append(3, ' ');
    appendRendered(out, level, styles.infoStyle, text);
    // An empty name drops its leading space too, so the line ends right after the text.
    if (!name.empty()) {
        out += ' ';
        appendPrintableName(out, name);
    }
}

} // namespace

void appendInfoLine(std::string& out, std::string_view text, std::string_view name,
                    const ReportStyles& styles, ColorSupport level) {
    appendInfo(out, text, name, styles, level);
    out += '\n';
}

void appendPeerLine(std::string& out, std::string_view entry, const LinkRecord& peer,
                    const ReportStyles& styles, ColorSupport level) {
    appendInfo(out, "Peer in namespace:", entry, styles, level);
    out += " as ";
    appendPrintableName(out, peer.name);
    out += '\n';
}
