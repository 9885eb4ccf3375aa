#pragma once

#include "kernel/link_record.hpp"
#include "term/styles.hpp"

// name, hardware address, MTU, state word: the first line of every link's block.
void printLinkLine(const LinkRecord& link, const ReportStyles& styles);
