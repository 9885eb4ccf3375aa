#include "report/route_lines.hpp"

#include "kernel/queries/link.hpp"
#include "kernel/queries/route.hpp"
#include "report/completeness.hpp"
#include "report/ipv4_text.hpp"
#include "report/output.hpp"
#include "report/printable_name.hpp"

#include <string>

void printRouteLine(int indentation, const RouteRecord& route) {
    auto link = linkByIndex(route.outputLinkIndex);
    if (!link) noteFailure(Query::LinkLookup, link.error());
    // One string kept from line to line: once it has grown to the longest line, building a
    // line allocates nothing.
    static std::string line;
    line.clear();
    line.append(static_cast<std::size_t>(indentation), ' ');
    appendPrefixText(line, route.destination, route.prefixLength);
    line += ' ';
    if (route.gateway) {
        line += "via ";
        appendDottedDecimal(line, *route.gateway);
    }
    line += ' ';
    if (link) {
        line += "dev ";
        appendPrintableName(line, link->name);
    }
    line += '\n';
    print(line);
}

void printMainRoutes() {
    auto mainRoutes = listIPv4Routes();
    if (!mainRoutes) {
        noteFailure(Query::Listing, mainRoutes.error());
        return;
    }
    for (const RouteRecord& route : *mainRoutes)
        printRouteLine(2, route);
}
