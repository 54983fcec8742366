// Printer network address discovery: transceive answers, monitor registry
// keys, Web Services for Devices keys and network port names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <standin/control.h>
#include <standin/strings.h>
#include <win/wcrt.h>
#include <win/windows.h>
#include <win/winspool.h>

#include "port_address.h"
#include "printer_machine.h"

namespace {

const std::u16string kMonitors = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";
const std::u16string kEnum = u"SYSTEM\\CurrentControlSet\\Enum\\";

// The address as found, or "(none)".
std::string Address(LPCWSTR printer, LPCWSTR port = nullptr) {
  char address[64];
  memset(address, 'x', sizeof address);
  DWORD length = 0;
  BOOL found = port ? Port_GetAddressFromPort(printer, port, address, sizeof address, &length)
                    : Port_GetPrinterHostAddress(printer, address, sizeof address, &length);
  if (!found) {
    return std::string(address, sizeof address) == std::string(sizeof address, 'x') ? "(none)"
                                                                                      : "(none, but the buffer was written)";
  }
  EXPECT_EQ(length, strlen(address) + 1) << address;
  return address;
}

class PortAddressTest : public PrinterMachineTest {
 protected:
  void AddPort(LPCWSTR port, LPCWSTR monitor, LPCWSTR ipAddress = nullptr) {
    ASSERT_TRUE(Standin_AddPort(port, monitor));
    if (ipAddress) {
      ASSERT_TRUE(Standin_SetXcvAnswer(port, u"IPAddress", ipAddress));
    }
  }
};

TEST_F(PortAddressTest, AddressesFromEveryKindOfPort) {
  // The monitor's answer wins over its registry key.
  AddPort(u"IP_192", u"Standard TCP/IP Port", u"192.168.0.10");
  ASSERT_TRUE(SetMachineText(kMonitors + u"Standard TCP/IP Port\\Ports\\IP_192", u"IPAddress", u"10.9.9.9"));
  ASSERT_TRUE(AddPrinter(u"TCP", u"IP_192"));
  // No answer: the monitors' keys in their order, each with its value name.
  AddPort(u"LPRQ", u"Local Port");
  ASSERT_TRUE(SetMachineText(kMonitors + u"LPR Port\\Ports\\LPRQ", u"Server Name", u"lpr.example"));
  ASSERT_TRUE(AddPrinter(u"LPR", u"LPRQ"));
  AddPort(u"TWO", u"Local Port");
  ASSERT_TRUE(SetMachineText(kMonitors + u"HP Standard TCP/IP Port\\Ports\\TWO", u"IPAddress", u"10.7.7.7"));
  ASSERT_TRUE(SetMachineText(kMonitors + u"Zarex Port\\Ports\\TWO", u"IPAddress", u"10.3.3.3"));
  ASSERT_TRUE(SetMachineText(kMonitors + u"RWT Port\\Ports\\TWO", u"Other", u"10.2.2.2"));
  ASSERT_TRUE(AddPrinter(u"Two Keys", u"TWO"));
  // Network connections: IPP URLs and UNC paths.
  AddPort(u"http://10.0.0.7:631/ipp/print", u"Local Port");
  AddPort(u"http://10.0.0.7:631/other", u"Local Port");
  ASSERT_TRUE(AddPrinter(u"IPP", u"http://10.0.0.7:631/ipp/print", PRINTER_ATTRIBUTE_NETWORK));
  ASSERT_TRUE(AddPrinter(u"IPP Other", u"http://10.0.0.7:631/other", PRINTER_ATTRIBUTE_NETWORK));
  ASSERT_TRUE(AddPrinter(u"IPP Local", u"http://10.0.0.7:631/ipp/print"));
  ASSERT_TRUE(AddPrinter(u"Connection", u"LPT2:", PRINTER_ATTRIBUTE_NETWORK));
  // A Web Services for Devices port on Windows 10.
  AddPort(u"WSD-1", u"WSD Port");
  ASSERT_TRUE(Standin_SetXcvAnswer(u"WSD-1", u"DeviceID", u"uuid:5a4b3c2d-0001"));
  ASSERT_TRUE(SetMachineText(kEnum + u"SWD\\DAFWSDProvider\\uuid:5a4b3c2d-0001", u"LocationInformation",
                             u"http://[fe80::1]:80/wsd"));
  ASSERT_TRUE(AddPrinter(u"WSD", u"WSD-1"));
  ASSERT_TRUE(AddPrinter(u"Local", u"LPT1:"));

  struct Case {
    LPCWSTR printer;
    LPCWSTR port;  // null: the printer's own port
    std::string expected;
  } cases[] = {
      {u"TCP", nullptr, "192.168.0.10"},
      {u"LPR", nullptr, "lpr.example"},
      {u"Two Keys", nullptr, "10.3.3.3"},
      {u"IPP", nullptr, "10.0.0.7:631"},
      {u"IPP Other", nullptr, "(none)"},             // not an IPP path
      {u"IPP Local", nullptr, "(none)"},             // not a network connection
      {u"Connection", u"\\\\s\\q", "s"},              // a connection's port is its UNC path
      {u"Connection", u"\\\\\\q", "(none)"},          // no server name
      {u"Connection", u"https://h.example/IPP", "h.example"},
      {u"WSD", nullptr, "fe80::1"},                  // through the own URL parse
      {u"Local", nullptr, "(none)"},
      {u"Missing Printer", nullptr, "(none)"},
  };
  for (const Case &c : cases) EXPECT_EQ(Address(c.printer, c.port), c.expected) << Standin_Utf16ToUtf8(c.printer);
}

TEST_F(PortAddressTest, OlderSystemsLookAtEverySecondUmbSubkey) {
  AddPort(u"WSD-7", u"WSD Port");
  ASSERT_TRUE(Standin_SetXcvAnswer(u"WSD-7", u"DeviceID", u"WSDPRINT\\ZT7210"));
  const std::u16string umb = kEnum + u"WSDPRINT\\ZT7210\\UMB\\";
  // Index 0 has no "uuid:", index 1 is never examined, index 2 answers.
  ASSERT_TRUE(SetMachineText(umb + u"other", u"Class", u"WSDPrintDevice"));
  ASSERT_TRUE(SetMachineText(umb + u"uuid:one", u"Class", u"WSDPrintDevice"));
  ASSERT_TRUE(SetMachineText(umb + u"uuid:one", u"LocationInformation", u"http://10.0.0.1/wsd"));
  ASSERT_TRUE(SetMachineText(umb + u"X-UUID:two", u"Class", u"wsdprintdevice"));
  ASSERT_TRUE(SetMachineText(umb + u"X-UUID:two", u"LocationInformation", u"http://10.0.0.2:5357/wsd"));
  ASSERT_TRUE(AddPrinter(u"WSD", u"WSD-7"));

  struct Case {
    DWORD major, minor;
    std::string expected;
  } cases[] = {{6, 1, "10.0.0.2"}, {6, 0, "10.0.0.2"}, {6, 2, "(none)"}, {5, 1, "(none)"}};
  for (const Case &c : cases) {
    Standin_SetOsVersion(c.major, c.minor, 1000, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(Address(u"WSD"), c.expected) << c.major << "." << c.minor;
  }
}

TEST_F(PortAddressTest, ShortBufferGetsTheNeededSize) {
  AddPort(u"IP_10.1.2.3", u"Standard TCP/IP Port", u"10.1.2.3");
  ASSERT_TRUE(AddPrinter(u"TCP", u"IP_10.1.2.3"));
  struct Case {
    DWORD size;
    bool written;
  } cases[] = {{5, false}, {8, false}, {9, true}, {0, false}};
  for (const Case &c : cases) {
    char buffer[16];
    memset(buffer, 'x', sizeof buffer);
    DWORD length = 0;
    SetLastError(0);
    ASSERT_TRUE(Port_GetPrinterHostAddress(u"TCP", c.size ? buffer : nullptr, c.size, &length)) << c.size;
    EXPECT_EQ(length, 9u) << c.size;
    if (c.written) {
      EXPECT_STREQ(buffer, "10.1.2.3");
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << c.size;
      EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, 'x')) << c.size;
    }
  }
  char buffer[16];
  EXPECT_TRUE(Port_GetPrinterHostAddress(u"TCP", buffer, sizeof buffer, nullptr));  // the length may be left out
  EXPECT_STREQ(buffer, "10.1.2.3");
}

TEST(PortUrlHost, OwnParseWithoutTheInternetLibrary) {
  struct Case {
    LPCWSTR url;
    DWORD capacity;
    std::u16string expected;  // empty: FALSE
  } cases[] = {
      {u"http://[fe80::1]:80/wsd", 260, u"fe80::1"},
      {u"http://printer.example/x/y", 260, u"printer.example"},
      {u"https://10.0.0.9:443", 260, u"10.0.0.9"},
      {u"http://abcdef/", 4, u"abc"},
      {u"printer.example", 260, u""},
      {u"http:///path", 260, u""},
      {u"http://:80/", 260, u""},
  };
  for (const Case &c : cases) {
    WCHAR host[260] = {};
    BOOL found = Port_GetUrlHost(c.url, host, c.capacity);
    EXPECT_EQ(found != FALSE, !c.expected.empty()) << Standin_Utf16ToUtf8(c.url);
    if (found) {
      EXPECT_EQ(std::u16string(host), c.expected);
    }
  }
  LPWSTR name = Port_MakeXcvName(u"IP_10.0.0.7");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u",XcvPort IP_10.0.0.7");
  LocalFree(name);
  EXPECT_EQ(Port_MakeXcvName(nullptr), nullptr);
}

}  // namespace
