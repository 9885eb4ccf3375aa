#pragma once

#include "kernel/queries/link.hpp"
#include "term/styles.hpp"

// name, hardware address, MTU, state word: the first line of every link's block.
void printLinkLine(const LinkRecord& link, const ReportStyles& styles);
