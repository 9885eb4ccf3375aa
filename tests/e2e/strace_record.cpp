/*
 * Reads strace's default text format back into facts about opened paths and descriptors. Each
 * reader splits the record into lines, lets parseLine cut a line into name, arguments and result,
 * and passes over lines that do not parse. pathsOpenedUnder and successfulOpens keep opens that
 * returned a descriptor, while accountDescriptors replays hand-outs and closes in order until
 * exit_group. The pieces in between are views into the caller's record, and only the returned
 * values own their text.
 */
#include "strace_record.hpp"

#include <charconv>
#include <climits>
#include <optional>

namespace {

struct Call {
    std::string_view name;
    std::string_view arguments; // between the parentheses
    std::string_view result;    // after " = "
};

std::optional<Call> parseLine(std::string_view line) {
    // With -f strace can put the process id in front of a call, and without this cut it would
    // become part of the name.
    if (line.starts_with("[pid ")) {
        const auto close = line.find("] ");
        if (close == std::string_view::npos) return std::nullopt;
        line.remove_prefix(close + 2);
    }
    const auto open = line.find('(');
    const auto equals = line.rfind(" = ");
    if (open == std::string_view::npos || equals == std::string_view::npos || equals < open)
        return std::nullopt;
    std::string_view inside = line.substr(open + 1, equals - open - 1);
    // strace pads short calls to align the results, so "close(3)      = 0" leaves "3)" and spaces
    // here. The spaces must go first for the parenthesis to be last.
    while (!inside.empty() && inside.back() == ' ')
        inside.remove_suffix(1);
    if (inside.ends_with(')')) inside.remove_suffix(1);
    return Call{line.substr(0, open), inside, line.substr(equals + 3)};
}

std::optional<long> leadingNumber(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

std::vector<std::string_view> lines(std::string_view record) {
    std::vector<std::string_view> result;
    while (!record.empty()) {
        const auto end = record.find('\n');
        result.push_back(record.substr(0, end));
        if (end == std::string_view::npos) break;
        record.remove_prefix(end + 1);
    }
    return result;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The first string argument, written by -xx as \xHH for every byte.
std::optional<std::string> firstString(std::string_view arguments) {
    const auto start = arguments.find('"');
    if (start == std::string_view::npos) return std::nullopt;
    std::string text;
    // Each byte takes four characters, so i lands on either a backslash or the closing quote:
    // \x2f\x72 gives "/r". Anything else, or a missing closing quote, makes the whole string
    // unreadable rather than shortened.
    for (std::size_t i = start + 1; i < arguments.size(); i += 4) {
        if (arguments[i] == '"') return text;
        if (i + 3 >= arguments.size() || arguments[i] != '\\' || arguments[i + 1] != 'x')
            return std::nullopt;
        const int high = hexDigit(arguments[i + 2]);
        const int low = hexDigit(arguments[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        text += static_cast<char>(high * 16 + low);
    }
    return std::nullopt;
}

bool isOpen(std::string_view name) {
    return name == "open" || name == "openat" || name == "openat2" || name == "creat";
}

// pipe, pipe2 and socketpair return their two descriptors in an array argument.
std::vector<int> arrayOfTwo(std::string_view arguments) {
    std::vector<int> fds;
    const auto start = arguments.find('[');
    if (start == std::string_view::npos) return fds;
    std::string_view rest = arguments.substr(start + 1);
    // For "[3, 4]" the first turn reads 3 and moves past the comma, and the second reads 4 and
    // stops at the bracket.
    for (int i = 0; i < 2; ++i) {
        if (auto fd = leadingNumber(rest)) fds.push_back(static_cast<int>(*fd));
        const auto comma = rest.find(", ");
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
    }
    return fds;
}

} // namespace

std::vector<std::string> straceWrapper(const std::string& strace, std::string_view traceSet) {
    return {strace, "-f",          "-qq", "-xx",
            "-e",   "signal=none", "-e",  "trace=" + std::string(traceSet)};
}

std::vector<std::string> pathsOpenedUnder(std::string_view record, std::string_view directory) {
    std::vector<std::string> paths;
    for (const std::string_view line : lines(record)) {
        const auto call = parseLine(line);
        if (!call || !isOpen(call->name)) continue;
        const auto fd = leadingNumber(call->result);
        if (!fd || *fd < 0) continue;
        // This is a plain text prefix, so a relative path does not match even if it leads into the
        // directory.
        if (auto path = firstString(call->arguments); path && path->starts_with(directory))
            paths.push_back(std::move(*path));
    }
    return paths;
}

std::vector<OpenCall> successfulOpens(std::string_view record) {
    std::vector<OpenCall> opens;
    for (const std::string_view line : lines(record)) {
        const auto call = parseLine(line);
        // creat has a mode where the other calls have flags, so it has no flags to report.
        if (!call || !isOpen(call->name) || call->name == "creat") continue;
        const auto fd = leadingNumber(call->result);
        if (!fd || *fd < 0) continue;
        auto path = firstString(call->arguments);
        if (!path) continue;
        OpenCall open{{}, std::move(*path), {}, static_cast<int>(*fd)};
        const std::string_view arguments = call->arguments;
        const auto quote = arguments.find('"');
        // Drops the comma and space before the quote: in AT_FDCWD, "..." the quote is at 10 and
        // the first 8 characters remain. The quote exists, since firstString has just read the
        // path.
        if (call->name != "open" && quote >= 2) open.directory = arguments.substr(0, quote - 2);
        // After the path's closing quote: ", FLAGS" and, for openat2 or O_CREAT, more.
        const auto afterPath = arguments.find("\", ", quote + 1);
        if (afterPath != std::string_view::npos) {
            std::string_view flags = arguments.substr(afterPath + 3);
            // Cuts off a mode that follows the flags, as in O_WRONLY|O_CREAT, 0644.
            flags = flags.substr(0, flags.find(", "));
            open.flags = std::string(flags);
        }
        opens.push_back(std::move(open));
    }
    return opens;
}

DescriptorAccount accountDescriptors(std::string_view record) {
    DescriptorAccount account;
    // The set holds what is open now, while created counts each hand-out, so a number closed and
    // handed out again counts twice.
    auto handOut = [&](long fd) {
        if (fd < 3) return;
        account.openAtExit.insert(static_cast<int>(fd));
        ++account.created;
    };
    for (const std::string_view line : lines(record)) {
        const auto call = parseLine(line);
        if (!call) continue;
        // This must come before the result is read: exit_group never returns, strace writes "?"
        // for it, and the number check would skip the line.
        if (call->name == "exit_group") {
            account.exited = true;
            break;
        }
        const auto result = leadingNumber(call->result);
        if (!result || *result < 0) continue;
        if (call->name == "close") {
            if (auto fd = leadingNumber(call->arguments))
                account.openAtExit.erase(static_cast<int>(*fd));
        } else if (call->name == "close_range") {
            // With this flag the descriptors are only marked to close at exec and stay open until
            // then.
            if (call->arguments.find("CLOSE_RANGE_CLOEXEC") != std::string_view::npos) continue;
            const auto first = leadingNumber(call->arguments);
            const auto comma = call->arguments.find(", ");
            const auto last = comma == std::string_view::npos
                                  ? std::nullopt
                                  : leadingNumber(call->arguments.substr(comma + 2));
            if (!first) continue;
            // An end that cannot be read as a number means no upper limit. close_range(5, 7, 0)
            // removes 5, 6 and 7.
            const long upTo = last.value_or(INT_MAX);
            std::erase_if(account.openAtExit, [&](int fd) { return fd >= *first && fd <= upTo; });
        } else if (call->name == "pipe" || call->name == "pipe2" || call->name == "socketpair") {
            for (const int fd : arrayOfTwo(call->arguments))
                handOut(fd);
        } else if (call->name == "fcntl") {
            // Other fcntl commands return flags or 0, which would be mistaken for descriptors.
            if (call->arguments.find("F_DUPFD") != std::string_view::npos) handOut(*result);
        } else {
            // Whatever gets here must return a descriptor, so a trace set with a call such as read
            // would have its byte counts recorded as open descriptors.
            handOut(*result);
        }
    }
    return account;
}
