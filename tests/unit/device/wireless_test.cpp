/*
 * Checks the wireless-device helpers against fixed inputs: how adb's connect and pair output is
 * classified, how a connect answer is judged together with the device list that follows it, and
 * how typed hosts, ports, pairing codes and the three form boxes become an address or a request.
 * Each test walks a table of cases and streams the input or case name into any failure message, so
 * a broken row is named. Nothing here runs adb; every answer is a literal string.
 */
#include "device/wireless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

// Answers as adb 29 (Debian 12) and the platform tools 30+ print them; adb exits 0 in every case.
TEST(ConnectAnswer, RealAdbAnswers) {
  // output is the whole text adb printed; outcome is the class expected for it.
  struct Case {
    const char* output;
    ConnectOutcome outcome;
  };
  // The IPv6 row with daemon chatter before it shows that earlier lines do not hide the answer,
  // and the empty row shows that no output at all counts as a failure.
  const Case cases[] = {
      {"connected to 192.168.1.5:5555\n", ConnectOutcome::kConnected},
      {"connected to 192.168.1.5:5555\r\n", ConnectOutcome::kConnected},
      {"already connected to 192.168.1.5:5555\n", ConnectOutcome::kConnected},
      {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
       "connected to [fe80::1%wlan0]:5555\n",
       ConnectOutcome::kConnected},
      {"failed to connect to '127.0.0.1:1': Connection refused\n", ConnectOutcome::kFailed},
      {"failed to connect to 192.168.1.5:5555\n", ConnectOutcome::kFailed},  // after adb's 10 s wait
      {"failed to connect to '10.0.0.9:5555': Connection timed out\n", ConnectOutcome::kFailed},
      {"cannot resolve host 'nosuch' and port 5555: Name or service not known\n", ConnectOutcome::kFailed},
      {"failed to resolve host: 'nosuch.invalid': Name or service not known\n", ConnectOutcome::kFailed},
      {"bad port number '' in '127.0.0.1:'\n", ConnectOutcome::kFailed},
      // A host whose name holds the success word does not connect by its name alone.
      {"failed to connect to 'connected.lan:5555': Connection refused\n", ConnectOutcome::kFailed},
      {"failed to authenticate to 192.168.1.5:5555\n", ConnectOutcome::kAuthorisation},
      {"failed to authenticate to 192.168.1.5:5555", ConnectOutcome::kAuthorisation},
      {"", ConnectOutcome::kFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyConnectAnswer(c.output), c.outcome) << c.output;
}

// Only the state adb lists for the address after the answer makes a usable device.
TEST(JudgeConnect, ByTheStateListedForTheAddress) {
  using core::ListedDevice;
  // answer is the connect output, listed the devices and states adb lists afterwards; the outcome
  // depends on both.
  struct Case {
    const char* name;
    const char* answer;
    std::vector<ListedDevice> listed;
    ConnectOutcome outcome;
  };
  // Every row judges this one address, so rows listing another serial or another port of the same
  // host check that only an exact match counts.
  const char kAddress[] = "192.168.1.5:5555";
  // Read together, the rows expect a success answer to count only when the address is listed as
  // "device", an unauthorized or authorizing state to mean authorisation, and a failure answer to
  // stay a failure even when the address is listed.
  const Case cases[] = {
      {"connected and usable",
       "connected to 192.168.1.5:5555\n",
       {{"A1", "device"}, {kAddress, "device"}},
       ConnectOutcome::kConnected},
      // adb 29 on the retry while the phone still asks.
      {"already connected, still unauthorized",
       "already connected to 192.168.1.5:5555\n",
       {{kAddress, "unauthorized"}},
       ConnectOutcome::kAuthorisation},
      {"connected, phone asking",
       "connected to 192.168.1.5:5555\n",
       {{kAddress, "authorizing"}},
       ConnectOutcome::kAuthorisation},
      {"already connected and allowed",
       "already connected to 192.168.1.5:5555\n",
       {{kAddress, "device"}},
       ConnectOutcome::kConnected},
      {"connected but offline",
       "connected to 192.168.1.5:5555\n",
       {{kAddress, "offline"}},
       ConnectOutcome::kFailed},
      {"connected but not listed",
       "connected to 192.168.1.5:5555\n",
       {{"A1", "device"}},
       ConnectOutcome::kFailed},
      {"another port of the host listed",
       "connected to 192.168.1.5:5555\n",
       {{"192.168.1.5:5556", "device"}},
       ConnectOutcome::kFailed},
      {"refused, though listed",
       "failed to connect to '192.168.1.5:5555': Connection refused\n",
       {{kAddress, "device"}},
       ConnectOutcome::kFailed},
      {"authentication failed",
       "failed to authenticate to 192.168.1.5:5555\n",
       {},
       ConnectOutcome::kAuthorisation},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgeConnect(c.answer, c.listed, kAddress), c.outcome) << c.name;
}

// Pair answers split three ways: a success line, a failure, or output showing this adb has no pair
// command, which covers both the unknown-command line and a help text printed instead.
TEST(PairAnswer, RealAdbAnswers) {
  struct Case {
    const char* output;
    PairOutcome outcome;
  };
  const Case cases[] = {
      {"Successfully paired to 192.168.1.5:37099 [guid=adb-1A2B3C-xyz]\n", PairOutcome::kPaired},
      {"Failed: Wrong password or connection was dropped.\n", PairOutcome::kFailed},
      {"Failed: Unable to start pairing client.\n", PairOutcome::kFailed},
      {"adb: usage: adb pair HOST[:PORT] [PAIRING CODE]\n", PairOutcome::kFailed},
      // adb 29.0.6-debian
      {"adb: unknown command pair\n", PairOutcome::kUnsupported},
      {"Android Debug Bridge version 1.0.39\nRevision 3db08f2c6889-android\n\nglobal options:\n -a  listen\n"
       "networking:\n connect HOST[:PORT]      connect to a device via TCP/IP\n",
       PairOutcome::kUnsupported},
      {"", PairOutcome::kFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPairAnswer(c.output), c.outcome) << c.output;
}

// A trailing colon or no port gives the default 5555, surrounding spaces are trimmed, and a bare
// IPv6 host is wrapped in brackets; ports outside 1 to 65535, a doubled colon, an octet above 255,
// spaces, a leading dash and shell characters are refused.
TEST(NetworkAddressRule, PortDefaultsGivenPortsAndTrailingColon) {
  struct Case {
    const char* typed;
    const char* address;  // "" = refused
  };
  const Case cases[] = {
      {"192.168.1.5", "192.168.1.5:5555"},
      {"192.168.1.5:40123", "192.168.1.5:40123"},
      {"192.168.1.5:", "192.168.1.5:5555"},
      {" phone.lan ", "phone.lan:5555"},
      {"phone.lan:7000", "phone.lan:7000"},
      {"fe80::1", "[fe80::1]:5555"},
      {"[fe80::1%wlan0]:40000", "[fe80::1%wlan0]:40000"},
      {"[::1]", "[::1]:5555"},
      {"[::1]:", "[::1]:5555"},
      {"127.0.0.1:5555", "127.0.0.1:5555"},
      {"192.168.1.5:0", ""},
      {"192.168.1.5:65536", ""},
      {"192.168.1.5:55a", ""},
      {"192.168.1.5::5555", ""},
      {"256.1.1.1", ""},
      {"", ""},
      {"host name", ""},
      {"-s", ""},
      {"a;rm -rf x", ""},
      {"[::1", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto parsed = ParseNetworkAddress(c.typed, &error);
    // An empty expected address marks a refused row, which must also come with an error text.
    if (*c.address == '\0') {
      EXPECT_FALSE(parsed) << c.typed;
      EXPECT_FALSE(error.empty()) << c.typed;
    } else {
      // ASSERT returns from the test on failure, so parsed is never dereferenced when empty, and
      // the error text is printed with the row.
      ASSERT_TRUE(parsed) << c.typed << ": " << error;
      EXPECT_EQ(parsed->ToString(), c.address);
    }
  }
}

// ValidHost takes a bare host: a dotted quad of exactly four parts without leading zeros, a name
// with no dash at either end and no empty label, or an IPv6 form with at most one "::" and a
// non-empty zone after "%". Brackets and a name holding a full-width letter are refused.
TEST(InputChecks, HostsPortsAndCodes) {
  for (const char* host : {"192.168.0.1", "phone", "my-phone.local", "::1", "2001:db8::8a2e:370:7334",
                           "::ffff:192.168.1.5", "1:2:3:4:5:6:7:8", "fe80::1%eth0"}) {
    EXPECT_TRUE(ValidHost(host)) << host;
  }
  for (const char* host :
       {"", "1.2.3", "1.2.3.4.5", "01.2.3.4", "-phone", "phone-", "a..b", "1:2:3:4:5:6:7:8:9", "1::2::3",
        "fe80::1%", "ph one", "phone;ls", "[::1]", "ｐhone"}) {
    EXPECT_FALSE(ValidHost(host)) << host;
  }
  EXPECT_EQ(ParsePort("1"), 1);
  EXPECT_EQ(ParsePort("65535"), 65535);
  // ParsePort takes plain digits only: a sign, a leading space or trailing text refuses the port,
  // as does any value above 65535.
  for (const char* port : {"", "0", "65536", "+80", "-1", " 80", "8080x", "123456"}) {
    EXPECT_FALSE(ParsePort(port)) << port;
  }
  // A pairing code is exactly six digits, and a leading zero still counts as a digit.
  EXPECT_TRUE(ValidPairingCode("012345"));
  for (const char* code : {"", "12345", "1234567", "12a456", " 12345"})
    EXPECT_FALSE(ValidPairingCode(code)) << code;
}

// A code in its box means pair, which then requires the port box; without a code it is a connect
// that defaults the port. The host box must hold a host alone, so an address with its port typed
// into it is invalid.
TEST(WirelessForm, ConnectOrPairFromTheThreeBoxes) {
  struct Case {
    const char *ip, *port, *code;
    WirelessRequest::Kind kind;
    const char* address;
  };
  using K = WirelessRequest::Kind;
  const Case cases[] = {
      {"192.168.1.5", "", "", K::kConnect, "192.168.1.5:5555"},
      {"192.168.1.5", "40123", "", K::kConnect, "192.168.1.5:40123"},
      {" 192.168.1.5 ", " 40123 ", "", K::kConnect, "192.168.1.5:40123"},
      {"fe80::1", "40123", "", K::kConnect, "[fe80::1]:40123"},
      {"[fe80::1]", "", "", K::kConnect, "[fe80::1]:5555"},
      {"192.168.1.5", "37099", "123456", K::kPair, "192.168.1.5:37099"},
      {"192.168.1.5", "", "123456", K::kInvalid, ""},  // the pairing port is required
      {"192.168.1.5", "37099", "12345", K::kInvalid, ""},
      {"192.168.1.5", "70000", "", K::kInvalid, ""},
      {"", "5555", "", K::kInvalid, ""},
      {"192.168.1.5:5555", "", "", K::kInvalid, ""},
  };
  for (const Case& c : cases) {
    const WirelessRequest request = ReadWirelessForm(c.ip, c.port, c.code);
    EXPECT_EQ(request.kind, c.kind) << c.ip << " " << c.port << " " << c.code;
    if (c.kind == K::kInvalid) {
      EXPECT_FALSE(request.error.empty());
    } else {
      EXPECT_EQ(request.address.ToString(), c.address);
    }
    // Only a pair request is expected to carry the code through unchanged.
    if (c.kind == K::kPair) {
      EXPECT_EQ(request.code, c.code);
    }
  }
}

}  // namespace
}  // namespace bw::device
