// SetupAPI: device sets filtered by class, enumerator and presence, device
// properties with their size protocol, and the hardware keys in the registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/control.h"
#include "standin/strings.h"
#include "testing/standin_fixture.h"
#include "win/setupapi.h"
#include "win/windows.h"

namespace {

// Converts a UTF-16 name to std::string so that gtest can compare and print the names.
std::string U8(const WCHAR *s) { return Standin_Utf16ToUtf8(s); }

const GUID kPrinterClass = GUID_DEVCLASS_PRINTER_INIT;
const GUID kUsbClass = GUID_DEVCLASS_USB_INIT;

// A machine with a USB printer on USB001, its USB parent device, and a USB
// printer that is not plugged in.
class SetupApiTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The USB parent device gets no port name and TRUE, so it is present. Its hardware ID is a
    // multi-string: one string, then a second NUL that ends the list.
    ASSERT_TRUE(Standin_AddDevice(u"USB\\VID_1A2B&PID_0C0D\\A1B2C3", &kUsbClass, u"USB",
                                  u"USB\\VID_1A2B&PID_0C0D\0\0", u"USB Printing Support", nullptr, TRUE));
    ASSERT_TRUE(Standin_AddUsbPrinterDevice(u"USB001", u"ZT7210"));
    // FALSE marks this printer as not plugged in, so sets built with DIGCF_PRESENT leave it out.
    // Its hardware key still holds the port name USB002, as the hardware key test shows.
    ASSERT_TRUE(Standin_AddDevice(u"USBPRINT\\ZT7210\\7&1A2B3C4D&0&USB002", &kPrinterClass, u"Printer",
                                  u"USBPRINT\\ZT7210\0\0", u"ZT7210 (unplugged)", u"USB002", FALSE));
  }

  // Instance-describing friendly names of the devices a set holds.
  static std::vector<std::string> Names(HDEVINFO set) {
    std::vector<std::string> names;
    SP_DEVINFO_DATA data = {};
    // cbSize must equal the structure size. PropertiesFollowTheSizeProtocol shows that a different
    // cbSize is refused with ERROR_INVALID_USER_BUFFER.
    data.cbSize = sizeof data;
    // The loop ends on the first failed call, and the check after the loop requires that failure
    // to be the end of the set rather than some other error.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
      WCHAR name[128];
      // The size argument is in bytes: 128 WCHARs give 256.
      EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_FRIENDLYNAME, nullptr,
                                                    reinterpret_cast<PBYTE>(name), sizeof name, nullptr));
      names.push_back(U8(name));
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    return names;
  }
};

// EXPECT_EQ on vectors compares in order, so each expected list must be in the order the set
// returns devices. That order matches the order SetUp adds them. The lowercase "usbprint" case
// shows that enumerators match without regard to case. The PCI case shows that a match of nothing
// still gives a valid, empty set.
TEST_F(SetupApiTest, SetsFilterByClassEnumeratorAndPresence) {
  struct Case {
    const GUID *classGuid;
    LPCWSTR enumerator;
    DWORD flags;
    std::vector<std::string> names;
  } cases[] = {
      {nullptr, nullptr, DIGCF_ALLCLASSES,
       {"USB Printing Support", "ZT7210", "ZT7210 (unplugged)"}},
      {nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT, {"USB Printing Support", "ZT7210"}},
      {&kPrinterClass, nullptr, DIGCF_PRESENT, {"ZT7210"}},
      {&kUsbClass, nullptr, 0, {"USB Printing Support"}},
      {nullptr, u"usbprint", DIGCF_ALLCLASSES, {"ZT7210", "ZT7210 (unplugged)"}},
      {nullptr, u"PCI", DIGCF_ALLCLASSES, {}},
  };
  for (const Case &c : cases) {
    HDEVINFO set = SetupDiGetClassDevsW(c.classGuid, c.enumerator, nullptr, c.flags);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Names(set), c.names) << "flags " << c.flags;
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  }
  // With no class GUID and no DIGCF_ALLCLASSES, the call has nothing to select by, and it fails
  // instead of returning an empty set.
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SetupApiTest, PropertiesFollowTheSizeProtocol) {
  HDEVINFO set = SetupDiGetClassDevsW(&kPrinterClass, nullptr, nullptr, DIGCF_PRESENT);
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
  // The SP_DEVINFO_DATA filled in by enumeration carries the class GUID the device was added with.
  EXPECT_EQ(0, memcmp(&data.ClassGuid, &kPrinterClass, sizeof(GUID)));

  struct Case {
    DWORD property;
    DWORD type;
    std::u16string value;  // with its terminators
  } cases[] = {
      {SPDRP_ENUMERATOR_NAME, REG_SZ, std::u16string(u"USBPRINT") + u'\0'},
      {SPDRP_FRIENDLYNAME, REG_SZ, std::u16string(u"ZT7210") + u'\0'},
      {SPDRP_HARDWAREID, REG_MULTI_SZ, std::u16string(u"USBPRINT\\ZT7210") + u'\0' + u"ZT7210" + u'\0' + u'\0'},
      {SPDRP_CLASSGUID, REG_SZ, std::u16string(u"{4d36e979-e325-11ce-bfc1-08002be10318}") + u'\0'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.property);
    DWORD type = 0, required = 0;
    // The sizes are in bytes and include every terminator. For example, "ZT7210" plus NUL is 7
    // units, or 14 bytes. The hardware IDs are 15 + 1 + 6 + 1 + 1 = 24 units, or 48 bytes.
    const DWORD size = DWORD(c.value.size() * 2);
    // A null buffer with size 0 is the sizing call: it fails with ERROR_INSUFFICIENT_BUFFER and
    // still writes the needed byte count to required.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, c.property, &type, nullptr, 0, &required));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(required, size);
    // Four 0xAB guard bytes follow the value, so a write past size shows up at buf[size].
    std::vector<BYTE> buf(size + 4, 0xAB);
    // A buffer one byte short must fail without writing anything; the first byte is still 0xAB.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, c.property, &type, buf.data(), size - 1, &required));
    EXPECT_EQ(buf[0], 0xAB);
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &data, c.property, &type, buf.data(), size, &required));
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(0, memcmp(buf.data(), c.value.data(), size));
    EXPECT_EQ(buf[size], 0xAB);
  }
  // A property the device does not have fails with ERROR_INVALID_DATA, even with no type, buffer
  // or size pointers.
  EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_MFG, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));

  SP_DEVINFO_DATA wrong = data;
  // 28 must differ from sizeof(SP_DEVINFO_DATA) here, or this call would not be refused.
  wrong.cbSize = 28;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &wrong));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_USER_BUFFER));
  // The present printer-class set holds only the plugged printer, so index 1 is past the end.
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
  SetupDiDestroyDeviceInfoList(set);
  // After destroy, the handle no longer names a set, so a second destroy fails.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(SetupApiTest, TheHardwareKeyHoldsThePortName) {
  // Without DIGCF_PRESENT, both USBPRINT devices are enumerated, the unplugged one included.
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, u"USBPRINT", nullptr, DIGCF_ALLCLASSES);
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  std::vector<std::string> ports;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
    // DIREG_DEV opens the device's hardware key, for the global profile.
    HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    WCHAR port[32] = {};
    // size goes in as the buffer's byte count (64) and comes back as the bytes written. The
    // zero-filled buffer keeps the string terminated.
    DWORD type = 0, size = sizeof port;
    ASSERT_EQ(RegQueryValueExW(key, u"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(port), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    ports.push_back(U8(port));
    RegCloseKey(key);
  }
  EXPECT_EQ(ports, (std::vector<std::string>{"USB001", "USB002"}));

  // Other key types and write access (for a standard user) are refused.
  ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &data));
  // Index 0 is the plugged printer. It has no driver key, so DIREG_DRV fails.
  EXPECT_EQ(SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ),
            reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_KEY_DOES_NOT_EXIST));
  EXPECT_EQ(SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_WRITE),
            reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  SetupDiDestroyDeviceInfoList(set);

  // A removed device is gone from new sets, with its key.
  ASSERT_TRUE(Standin_RemoveDevice(u"USBPRINT\\ZT7210\\7&1A2B3C4D&0&USB002"));
  // A second removal of the same instance ID reports failure.
  EXPECT_FALSE(Standin_RemoveDevice(u"USBPRINT\\ZT7210\\7&1A2B3C4D&0&USB002"));
  HKEY key = nullptr;
  // The hardware key lives at the instance ID under Enum, so once the device is removed it can no
  // longer be opened.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\ZT7210\\7&1A2B3C4D&0&USB002", 0, KEY_READ,
                          &key),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
