#include "report/run.hpp"

#include "kernel/namespaces/namespace_handle.hpp"
#include "kernel/netlink/exchange.hpp"
#include "kernel/queries/link.hpp"
#include "kernel/queries/route.hpp"
#include "report/completeness.hpp"
#include "report/link_line.hpp"
#include "report/listings.hpp"
#include "report/output.hpp"
#include "report/veth_block.hpp"
#include "term/color_support.hpp"
#include "term/render.hpp"
#include "term/styles.hpp"

namespace {

// Prints the error line after which nothing the run could print would be true; the run
// ends with status 1 so that a script can tell. The starting namespace, when open, is
// closed after that last line.
int earlyExit(std::string_view heading, const Failure& failure, NamespaceHandle* origNS = nullptr) {
    print(heading);
    print(" ");
    print(failure.text);
    print("\n");
    flushOutput();
    if (origNS) (void)closeNamespace(*origNS);
    return 1;
}

} // namespace

int runReport() {
    restoreBrokenPipeSignal();
    setBeforeQueryHook(flushOutput);

    auto origNS = currentNamespace();
    if (!origNS) return earlyExit("Error getting current namespace:", origNS.error());

    auto links = listLinks();
    if (!links) return earlyExit("Error listing links:", links.error(), &*origNS);

    // The colour level is determined here, where the first line is made: asking whether
    // standard output is a terminal is a system call, and it comes after the link dump as it
    // always has.
    const ReportStyles styles = buildStyles(detectColorSupport());
    for (const LinkRecord& link : *links) {
        printLine(appendLinkLine, link, styles);
        printAddressLines(3, link, styles);
        if (link.kind == "veth") {
            if (auto back = searchVethPeer(link, *origNS, styles); !back)
                return earlyExit("Error returning to the starting namespace:", back.error(),
                                 &*origNS);
        }
        print("\n");
    }

    print(render(styles.level, styles.headerStyle, "Routes in main namespace:"));
    print("\n");
    printRouteLines(2, listed(listIPv4Routes()));
    print("\n");
    flushOutput();
    (void)closeNamespace(*origNS);
    return reportIncomplete() || outputFailed() ? 1 : 0;
}
