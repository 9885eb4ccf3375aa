/*
 * Judges by shape alone whether a line could belong to the tool's uncoloured output. Small
 * patterns for names and addresses are joined into one large alternation for report lines and a
 * second one for the messages that end a run; each is compiled on the first call and reused. A
 * match must cover the whole line, so trailing text, a newline or a colour escape makes it fail.
 */
#include "report_lines.hpp"

#include <regex>
#include <string>

namespace {

// A printed name: control bytes are escaped, and the kernel allows no space in a link name.
const std::string name = "[^[:cntrl:] ]+";
// A namespace name: any file name, spaces included.
const std::string entry = "[^[:cntrl:]/]+";
const std::string ipv4 = "[0-9]{1,3}(\\.[0-9]{1,3}){3}";
const std::string prefix = ipv4 + "/[0-9]{1,2}";

// Separators stay when a field is empty. "lo   65536 DOWN" is the name, two spaces, no address,
// one space, the number and the state.
const std::regex& forms() {
    static const std::regex pattern("(" + name +
                                    "  ([0-9a-f]{2}(:[0-9a-f]{2})*)? [0-9]+ (UP|DOWN))" // link line
                                    "|((   |      |        )(" +
                                    prefix +
                                    "|<nil>))" // address line
                                    "|()"      // blank line
                                    "|(   Veth interface)"
                                    "|(   Could not scan netns dir)"
                                    "|(   Peer not found \xe2\x80\x94 may be deleted or hidden)"
                                    "|(   Peer in namespace: " +
                                    entry + " as " + name +
                                    ")"
                                    "|(   Interfaces in namespace: " +
                                    entry +
                                    ")"
                                    "|(     " +
                                    name +
                                    " (UP|DOWN))"
                                    "|(   Routes in namespace: " +
                                    entry +
                                    ")"
                                    "|(Routes in main namespace:)"
                                    "|((  |     )" +
                                    prefix + " (via " + ipv4 + ")? (dev " + name +
                                    ")?)"); // route line
    return pattern;
}

const std::regex& errors() {
    static const std::regex pattern("(Error getting current namespace|Error listing links|"
                                    "Error returning to the starting namespace): [^[:cntrl:]]+");
    return pattern;
}

} // namespace

bool isErrorLine(std::string_view line) {
    return std::regex_match(line.begin(), line.end(), errors());
}

// An error line counts as a report line too, so a caller that must tell them apart needs
// isErrorLine.
bool isReportLine(std::string_view line) {
    return std::regex_match(line.begin(), line.end(), forms()) || isErrorLine(line);
}
