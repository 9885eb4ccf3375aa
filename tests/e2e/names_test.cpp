// Names the kernel and the namespace directory hand over are printed with their control
// bytes escaped, so that no interface or namespace name can drive the operator's terminal.

#include "report_case.hpp"
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// The setup of a host whose veth, up with .1 of `subnet`/24, has its peer, up with .2, in the
// one named namespace. The names are given as printf formats, octal escapes for their bytes.
std::string vethPairNamed(const std::string& ns, const std::string& host, const std::string& peer,
                          const std::string& subnet) {
    return "\nset -e\n"
           "ns=$(printf '" +
           ns +
           "')\n"
           "host=$(printf '" +
           host +
           "')\n"
           "peer=$(printf '" +
           peer +
           "')\n"
           "ip netns add \"$ns\"\n"
           "ip link add \"$host\" address 02:00:00:00:00:01 type veth peer name \"$peer\" "
           "address 02:00:00:00:00:02 netns \"$ns\"\n"
           "ip link set \"$host\" up\n"
           "ip addr add " +
           subnet +
           ".1/24 dev \"$host\"\n"
           "ip -n \"$ns\" addr add " +
           subnet +
           ".2/24 dev \"$peer\"\n"
           "ip -n \"$ns\" link set \"$peer\" up\n";
}

class ControlBytesInNames : public SandboxTest {};

TEST_F(ControlBytesInNames, AreEscapedInEveryLineThatShowsAName) {
    SandboxRun run;
    // Interface names may hold ESC, DEL and C1 bytes but no whitespace; a namespace name is
    // any file name, a newline included.
    run.setup = R"(
ns=$(printf 'n\033[7m\nx')
host=$(printf 'v\033[31m\177')
peer=$(printf 'p\302\233')
ip link set lo up
ip netns add "$ns"
ip link add "$host" address 02:00:00:00:00:01 type veth peer name "$peer" address 02:00:00:00:00:02 netns "$ns"
ip addr add 10.7.0.1/24 dev "$host"
ip link set "$host" up
ip -n "$ns" addr add 10.7.0.2/24 dev "$peer"
ip -n "$ns" link set "$peer" up
)";
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, R"(lo   65536 UP
   127.0.0.1/8

v\x1b[31m\x7f  02:00:00:00:00:01 1500 UP
   10.7.0.1/24
   Veth interface
   Peer in namespace: n\x1b[7m\x0ax as p\xc2\x9b
      10.7.0.2/24
   Interfaces in namespace: n\x1b[7m\x0ax
     lo DOWN
     p\xc2\x9b UP
        10.7.0.2/24
   Routes in namespace: n\x1b[7m\x0ax
     10.7.0.0/24  dev p\xc2\x9b

Routes in main namespace:
  10.7.0.0/24  dev v\x1b[31m\x7f

)") << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.err, "");
}

// The namespace is named n, 0x9b (the 8-bit CSI, here a lone continuation byte), 0xff, a
// backslash, U+202E RIGHT-TO-LEFT OVERRIDE, z. The host veth is named in Cyrillic letters,
// which print as they are; its peer p\x41 followed by 0xc0 spells an escape it is not and
// ends in a byte that begins no UTF-8 sequence.
const std::string kMisleadingNames =
    vethPairNamed(R"(n\233\377\\\342\200\256z)", R"(\320\261\321\200\320\270\320\264\320\266)",
                  R"(p\\x41\300)", "10.8.0");

const std::string kHost = "\xd0\xb1\xd1\x80\xd0\xb8\xd0\xb4\xd0\xb6";
const std::string kPeer = "p\\x5cx41\\xc0";
const std::string kNamespace = "n\\x9b\\xff\\x5c\\xe2\\x80\\xaez";

class MisleadingNames : public SandboxTestWithParam<ReportCase> {};

TEST_P(MisleadingNames, PrintByteForByteAsTheEscapingRuleSays) {
    expectReport(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    PlainAndColoured, MisleadingNames,
    testing::Values(
        ReportCase{.name = "Plain",
                   .run = {.setup = kMisleadingNames, .env = plainEnv},
                   .expectedOut = "lo   65536 DOWN\n"
                                  "\n" +
                                  kHost +
                                  "  02:00:00:00:00:01 1500 UP\n"
                                  "   10.8.0.1/24\n"
                                  "   Veth interface\n"
                                  "   Peer in namespace: " +
                                  kNamespace + " as " + kPeer +
                                  "\n"
                                  "      10.8.0.2/24\n"
                                  "   Interfaces in namespace: " +
                                  kNamespace +
                                  "\n"
                                  "     lo DOWN\n"
                                  "     " +
                                  kPeer +
                                  " UP\n"
                                  "        10.8.0.2/24\n"
                                  "   Routes in namespace: " +
                                  kNamespace +
                                  "\n"
                                  "     10.8.0.0/24  dev " +
                                  kPeer +
                                  "\n"
                                  "\n"
                                  "Routes in main namespace:\n"
                                  "  10.8.0.0/24  dev " +
                                  kHost +
                                  "\n"
                                  "\n"},
        ReportCase{
            .name = "Basic16",
            .run = {.setup = kMisleadingNames, .env = basic16Env},
            .expectedOut =
                "\x1b[1;94mlo\x1b[0m \x1b[2m \x1b[0m\x1b[2m 65536\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                "\n"
                "\x1b[1;94m" +
                kHost +
                "\x1b[0m \x1b[2m 02:00:00:00:00:01\x1b[0m\x1b[2m 1500\x1b[0m \x1b[92mUP\x1b[0m\n"
                "   \x1b[91m10.8.0.1/24\x1b[0m\n"
                "   \x1b[94mVeth interface\x1b[0m\n"
                "   \x1b[94mPeer in namespace:\x1b[0m " +
                kNamespace + " as " + kPeer +
                "\n"
                "      \x1b[91m10.8.0.2/24\x1b[0m\n"
                "   \x1b[94mInterfaces in namespace:\x1b[0m " +
                kNamespace +
                "\n"
                "     \x1b[1;94mlo\x1b[0m \x1b[91mDOWN\x1b[0m\n"
                "     \x1b[1;94m" +
                kPeer +
                "\x1b[0m \x1b[92mUP\x1b[0m\n"
                "        \x1b[91m10.8.0.2/24\x1b[0m\n"
                "   \x1b[94mRoutes in namespace:\x1b[0m " +
                kNamespace +
                "\n"
                "     10.8.0.0/24  dev " +
                kPeer +
                "\n"
                "\n"
                "\x1b[1;94mRoutes in main namespace:\x1b[0m\n"
                "  10.8.0.0/24  dev " +
                kHost +
                "\n"
                "\n"}),
    reportCaseName);

} // namespace

// Invisible and reordering characters: a zero-width space in the host veth's name (its link
// line and route line), a right-to-left mark and a line separator in its peer's (the peer line
// and the interface line), a byte-order mark and a tag character in the namespace's.
class InvisibleCharactersInNames : public SandboxTest {};

TEST_F(InvisibleCharactersInNames, PrintEscapedInEveryLineThatShowsAName) {
    const std::string host = "a\\xe2\\x80\\x8bb";
    const std::string peer = "p\\xe2\\x80\\x8f\\xe2\\x80\\xa8";
    const std::string ns = "n\\xef\\xbb\\xbf\\xf3\\xa0\\x81\\x81";
    expectReport(ReportCase{.name = "Invisible",
                            .run = {.setup = R"(
set -e
ns=$(printf 'n\357\273\277\363\240\201\201')
host=$(printf 'a\342\200\213b')
peer=$(printf 'p\342\200\217\342\200\250')
ip netns add "$ns"
ip link add "$host" address 02:00:00:00:00:01 type veth peer name "$peer" address 02:00:00:00:00:02 netns "$ns"
ip link set "$host" up
ip addr add 10.9.0.1/24 dev "$host"
ip -n "$ns" addr add 10.9.0.2/24 dev "$peer"
ip -n "$ns" link set "$peer" up
)",
                                    .env = plainEnv},
                            .expectedOut = "lo   65536 DOWN\n"
                                           "\n" +
                                           host +
                                           "  02:00:00:00:00:01 1500 UP\n"
                                           "   10.9.0.1/24\n"
                                           "   Veth interface\n"
                                           "   Peer in namespace: " +
                                           ns + " as " + peer +
                                           "\n"
                                           "      10.9.0.2/24\n"
                                           "   Interfaces in namespace: " +
                                           ns +
                                           "\n"
                                           "     lo DOWN\n"
                                           "     " +
                                           peer +
                                           " UP\n"
                                           "        10.9.0.2/24\n"
                                           "   Routes in namespace: " +
                                           ns +
                                           "\n"
                                           "     10.9.0.0/24  dev " +
                                           peer +
                                           "\n"
                                           "\n"
                                           "Routes in main namespace:\n"
                                           "  10.9.0.0/24  dev " +
                                           host +
                                           "\n"
                                           "\n"});
}

namespace {

// A leading combining mark, variation selectors and Hangul fillers in every name, a no-break
// space in the namespace's: each prints escaped, and so does a mark after an escape; a mark
// after a letter (e with U+0301, Devanagari's vowel sign U+0947) prints as it is.
//   host veth  U+0301 v U+FE0F U+3164 e U+0301
//   its peer   U+0308 p U+FE00 U+0301 U+115F a
//   namespace  U+0301 n U+00A0 s U+E0101 U+FFA0 U+0924 U+0947
const std::string kInvisibleAndBlankNames =
    vethPairNamed(R"(\314\201n\302\240s\363\240\204\201\357\276\240\340\244\244\340\245\207)",
                  R"(\314\201v\357\270\217\343\205\244e\314\201)",
                  R"(\314\210p\357\270\200\314\201\341\205\237a)", "10.10.0");

struct PrintedNames {
    std::string host;
    std::string peer;
    std::string ns;
};

const PrintedNames kInvisibleAndBlankPrinted{
    "\\xcc\\x81v\\xef\\xb8\\x8f\\xe3\\x85\\xa4e\xcc\x81",
    "\\xcc\\x88p\\xef\\xb8\\x80\\xcc\\x81\\xe1\\x85\\x9fa",
    "\\xcc\\x81n\\xc2\\xa0s\\xf3\\xa0\\x84\\x81\\xef\\xbe\\xa0\xe0\xa4\xa4\xe0\xa5\x87",
};

// The whole report of a host whose only veth, up with 10.10.0.1/24, has its peer up with
// 10.10.0.2/24 in the one named namespace; lo is down. Plain, or in the 16 colours.
std::string vethPairReport(const PrintedNames& names, bool coloured) {
    const auto style = [&](const char* sgr, const std::string& text) {
        return coloured ? "\x1b[" + std::string(sgr) + "m" + text + "\x1b[0m" : text;
    };
    const auto name = [&](const std::string& text) { return style("1;94", text); };
    const auto address = [&](const std::string& text) { return style("91", text); };
    const auto info = [&](const std::string& text) { return style("94", text); };
    const std::string down = style("91", "DOWN");
    const std::string up = style("92", "UP");
    std::string out;
    out += name("lo") + " " + style("2", " ") + style("2", " 65536") + " " + down + "\n\n";
    out += name(names.host) + " " + style("2", " 02:00:00:00:00:01") + style("2", " 1500") + " " +
           up + "\n";
    out += "   " + address("10.10.0.1/24") + "\n";
    out += "   " + info("Veth interface") + "\n";
    out += "   " + info("Peer in namespace:") + " " + names.ns + " as " + names.peer + "\n";
    out += "      " + address("10.10.0.2/24") + "\n";
    out += "   " + info("Interfaces in namespace:") + " " + names.ns + "\n";
    out += "     " + name("lo") + " " + down + "\n";
    out += "     " + name(names.peer) + " " + up + "\n";
    out += "        " + address("10.10.0.2/24") + "\n";
    out += "   " + info("Routes in namespace:") + " " + names.ns + "\n";
    out += "     10.10.0.0/24  dev " + names.peer + "\n\n";
    out += name("Routes in main namespace:") + "\n";
    out += "  10.10.0.0/24  dev " + names.host + "\n\n";
    return out;
}

class InvisibleAndBlankNames : public SandboxTestWithParam<ReportCase> {};

TEST_P(InvisibleAndBlankNames, PrintEscapedWithTheirMarksKeptOnlyOnLetters) {
    expectReport(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    PlainAndColoured, InvisibleAndBlankNames,
    testing::Values(ReportCase{.name = "Plain",
                               .run = {.setup = kInvisibleAndBlankNames, .env = plainEnv},
                               .expectedOut = vethPairReport(kInvisibleAndBlankPrinted, false)},
                    ReportCase{.name = "Basic16",
                               .run = {.setup = kInvisibleAndBlankNames, .env = basic16Env},
                               .expectedOut = vethPairReport(kInvisibleAndBlankPrinted, true)}),
    reportCaseName);

// Unassigned code points, which terminals draw as nothing, U+2800 BRAILLE PATTERN BLANK, and
// Hangul vowels and trailing consonants: escaped where they join no Hangul letter before them,
// as they are where they do.
//   host veth  eth1 U+FFFF U+1161              (a second eth1 on a terminal)
//   its peer   p U+0378 U+1100 U+1161 U+11A8   (the syllable 각 spelt in jamo after the escape)
//   namespace  a U+FFFE U+2800 b U+11A8 U+AC00 U+11A8
const std::string kUndrawnNames =
    vethPairNamed(R"(a\357\277\276\342\240\200b\341\206\250\352\260\200\341\206\250)",
                  R"(eth1\357\277\277\341\205\241)",
                  R"(p\315\270\341\204\200\341\205\241\341\206\250)", "10.10.0");

class UndrawnCharactersInNames : public SandboxTest {};

TEST_F(UndrawnCharactersInNames, PrintEscapedButHangulThatJoinsItsLetter) {
    const PrintedNames printed{
        "eth1\\xef\\xbf\\xbf\\xe1\\x85\\xa1",
        "p\\xcd\\xb8\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8",
        "a\\xef\\xbf\\xbe\\xe2\\xa0\\x80b\\xe1\\x86\\xa8\xea\xb0\x80\xe1\x86\xa8",
    };
    expectReport(ReportCase{.name = "Undrawn",
                            .run = {.setup = kUndrawnNames, .env = plainEnv},
                            .expectedOut = vethPairReport(printed, false)});
}

} // namespace
