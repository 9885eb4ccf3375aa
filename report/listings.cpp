/*
 * Turns query results into printed lines: one query serves all of a link's addresses, while routes
 * cost one device lookup each.
 */
#include "report/listings.hpp"

#include "kernel/queries/address.hpp"
#include "report/address_lines.hpp"
#include "report/output.hpp"
#include "report/route_lines.hpp"

#include <optional>
#include <string_view>

void printAddressLines(int indentation, const LinkRecord& link, const ReportStyles& styles) {
    for (const AddressRecord& address : listed(listIPv4Addresses(link)))
        printLine(appendAddressLine, indentation, address, styles);
}

void printRouteLines(int indentation, const std::vector<RouteRecord>& routes) {
    for (const RouteRecord& route : routes) {
        // Named, so that it outlives the printLine call below, which gets only a view of the
        // device's name.
        auto device = linkByIndex(route.outputLinkIndex);
        if (!device)
            noteFailure(route.outputLinkIndex == 0 ? Query::LinkLookupOfNone : Query::LinkLookup,
                        device.error());
        printLine(appendRouteLine, indentation, route,
                  device ? std::optional<std::string_view>(device->name) : std::nullopt);
    }
}
