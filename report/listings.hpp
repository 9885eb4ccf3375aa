#pragma once

#include "kernel/failure.hpp"
#include "kernel/queries/link.hpp"
#include "kernel/queries/route.hpp"
#include "report/completeness.hpp"
#include "term/styles.hpp"

#include <utility>
#include <vector>

// What the report asks for and hands, record by record, to the functions that make its
// lines. Each line is printed as soon as it is made, so a line before a slow or failing
// query is already out when the query starts.

// The one shape of "list, note a failure, go on": the records of a listing, or none when it
// failed; the failure is noted (report/completeness.hpp) and the report goes on without the
// listing's lines.
template <class List> [[nodiscard]] List listed(Result<List> listing) {
    if (!listing) {
        noteFailure(Query::Listing, listing.error());
        return {};
    }
    return std::move(*listing);
}

// The link's IPv4 addresses, asked of the current namespace, one address line each.
void printAddressLines(int indentation, const LinkRecord& link, const ReportStyles& styles);

// One route line each. Every route's device is asked of the current namespace by its index
// just before its line is made; a failed lookup leaves the device out and is noted.
void printRouteLines(int indentation, const std::vector<RouteRecord>& routes);
