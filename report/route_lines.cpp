#include "report/route_lines.hpp"

#include "kernel/links.hpp"
#include "kernel/routes.hpp"
#include "report/output.hpp"
#include "report/printable_name.hpp"

#include <string>

void printRouteLine(int indentation, const RouteRecord& route) {
    const std::string dst = prefixText(route.destination, route.prefixLength);
    const std::string via = route.gateway ? "via " + dottedDecimal(*route.gateway) : "";
    auto link = linkByIndex(route.outputLinkIndex);
    const std::string dev = link ? "dev " + printableName(link->name) : "";
    print(std::string(static_cast<std::size_t>(indentation), ' ') + dst + " " + via + " " + dev +
          "\n");
}

void printMainRoutes() {
    auto mainRoutes = listIPv4Routes();
    if (!mainRoutes) return;
    for (const RouteRecord& route : *mainRoutes)
        printRouteLine(2, route);
}
