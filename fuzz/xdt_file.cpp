// Fuzz target: the device-description file. The reader opens it; the device
// model, the default settings record, the user interface's default settings,
// the authentication messages and the encryption settings are read from it
// as the libraries read them.
#include "auth_values.h"
#include "crypt_text.h"
#include "default_oemdev.h"
#include "devdmode.h"
#include "device_model.h"
#include "fuzz_support.h"
#include "oemdev.h"
#include "xdt_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::u16string path = Fuzz_WriteFile("TAVLIN_D.XDT", data, size);
  XdtFile *pFile = Xdt_Open(path.c_str());
  if (!pFile) return 0;
  DeviceModel *pModel = Dev_LoadDeviceModel(pFile);
  if (pModel) {
    Odm_ResetDefaultOemDev();
    Dom_InitDefaultDevOption();
    Odm_BuildDefaultOemDev(pFile, pModel, 1, "A4", nullptr, u"TAVLIN_F.DLL");
    Ui_BuildDefaultSettings(pFile, pModel, nullptr);
    Dev_FreeDeviceModel(pModel);
  }
  Auth_LoadMessages(pFile);
  Crypt_ReadEncryptionSettings(pFile);
  Xdt_Close(pFile);
  return 0;
}
