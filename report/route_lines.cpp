#include "report/route_lines.hpp"

#include <format>
#include <string>

#include "kernel/links.hpp"
#include "kernel/routes.hpp"
#include "report/output.hpp"
#include "report/printable_name.hpp"

void printRouteLine(int indentation, const RouteRecord& route) {
    const std::string dst = std::format("{}/{}", dottedDecimal(route.destination), route.prefixLength);
    const std::string via = route.gateway ? "via " + dottedDecimal(*route.gateway) : "";
    auto link = linkByIndex(route.outputLinkIndex);
    const std::string dev = link ? "dev " + printableName(link->name) : "";
    print(std::format("{:{}}{} {} {}\n", "", indentation, dst, via, dev));
}

void printMainRoutes() {
    auto mainRoutes = listIPv4Routes();
    if (!mainRoutes) return;
    for (const RouteRecord& route : *mainRoutes) printRouteLine(2, route);
}
