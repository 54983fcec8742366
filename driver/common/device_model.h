// The device model: what the printer model offers, built once per library
// from TAVLIN_D.XDT, or copied from the one the printer interface library
// built (device_data_copy.h).
#pragma once

#include "device_lists.h"
#include "xdt_reader.h"

struct MachineInfoEntry {
  char szKey[16];
  char szValue[16];
};

struct MachineInfoRow {
  char szName[16];
  int32_t nEntries;  // entries including the closing empty one
  MachineInfoEntry *pEntries;
};

struct DeviceModel {
  // FeatureSetting: one flag per key, in the section's field order.
  int32_t SeparatePagePrint, SeparatePageByDriver, Separator_HostName, Separator_AccessNum;
  int32_t OHP_Interleave, OHP_Interleave_op;
  int32_t Dlg_ColorAdjust, ColorAdjustType, ColorSeparation, TonerSave, Point4Character, DiminBarcode,
      ImageCompression, QualityOption, Dnst_TonerSave, Dnst_DraftPrint, Smoothing, Smoothing_op, Thinning,
      Thinning_op, EdgeType, EdgeType_op, PatternQuality, ColorProfileSource, ColorAdjustIccProf, Dlg_ColorSetting,
      ColorSetting_MngProf, ColAdj_DLMgr, ColAdj_MngProf;
  int32_t PaperOption1, PaperOption2, Poster, PerPageSetting, PICover, MediaTypeDetail, MediaWeight, MediaColor,
      MediaPrePunched, JobOffset, BoxSave, Engine2in1, Chapter, BookletPrint, BindingEdge, BindingShift, ImageShift,
      ImageShift_SwitchSetup;
  int32_t Staple, HolePunch, CenterStaple, CenterErase, Folding, AdhesiveBind, Trim, DivideOutput, OutputTray,
      OutputOrder, PileMode, Tandem, PerfectBinding, TABImageShift, PaperArrangement;
  int32_t PPS_PaperSrc, PPS_MediaType, PPS_Staple, PPS_FinishStapling, PPS_HolePunch, PPS_TabPaper,
      PPS_TabPosition, PPS_TabPaperSetting, Dlg_MediaType_DevStatus, PPS_InsertPage, PPS_PunchSetting,
      PPS_StapleSetting;
  int32_t Overlay_DlgType, HeaderFooter, NumberDlg_Type, NumberDlg_Color, CopyProtect, Overlay,
      PrinterOverlay_MgrType, DateTimePage, HeaderFooterNumberHF, HeaderFooterNumberNum, CopyProtect_DlgType,
      DateTimePage_DlgType, HeaderFooter_DlgType;
  int32_t TwoColor;  // key "2Color"
  int32_t GlossyMode, EMFSpool, UserAuthentication, AccountTrack, PaperSourceTraySetting, PrintPosition,
      OstrelWebConnect, OstrelDataAdmin, OstrelPrnComplete, FirstSheetAll, HardSecurityMode, UserData, ExcelJobCtrl,
      RectOutMode, EncryptionKey, MediaTypeInfo, Paper_L_LargerThan_W, VerifyAuthentic, CustomPaperType,
      ImageShiftPrint, FCoverPrint, BCoverPrint, OHPPrint;
  int32_t AuthenticationServerSetting, AuthenticationVerify, UserAuthenticationSetting, AccountTrackSetting,
      MultiDepartmentMng, EmailNotify, TreeDomainName, ExpenseCode, ExpenseCodePassword;
  int32_t Watermark_DrawType, Dlg_MediaType, InterimAuthenticSetting, QDPJLVer, PPS_LVEditLines,
      UseDeviceLinkProfile;

  // Ranges: maximum first for the copies, minimum first for the user paper.
  int16_t CopiesMax, CopiesMin;
  int16_t UserPaperWidthMin, UserPaperWidthMax, UserPaperLengthMin, UserPaperLengthMax;
  int16_t NmeStartNumberMax, NmeStartNumberMin;

  // DevInfo.
  int32_t PrintRatePPM, PrintRate;
  uint8_t PrintRateUnit;  // 1 pages, 2 characters, 3 lines, 4 images per minute
  int32_t PrintableWidth;
  int32_t DevInfoStaple, ColorDevice;
  int16_t PDLTypeMajor, PDLTypeMinor;
  uint8_t MachineEncryption;  // 1 AES, 2 DES

  int32_t MachineInfoCount;  // rows including the closing empty one
  MachineInfoRow *MachineInfoList;

  uint8_t DmColor;  // 1 colour, 2 monochrome
  int32_t PaperSizeFigureMFP;

  // Each list is a GlobalAlloc'd block of rows of its own; every list field
  // stands in kListFields (device_model.cpp), by which models are freed and
  // copied.
  PaperSizeRow *PaperSizeList;
  // From the "UserPaper" paper row, 0.1 mm unless said otherwise.
  int32_t UserPaperRowLimits[4];    // minimum width, maximum width, minimum length, maximum length
  int32_t UserPaperRowMargins[4];   // left, top, right, bottom
  int32_t UserPaperRowAreas[6][5];  // {resolution, left, top, right, bottom margin in pixels}
  int32_t UserPaperRowExtents[4];

  OutPaperSizeRow *OutPaperSizeList;
  OptionTextRow *MediaTypeList;
  InTrayRow *InTrayList;
  OptionWideTextRow *OutputTrayList;
  OptionTextRow *MediaWeightList;
  OptionTextRow *MediaColorList;
  ResolutionRow *ResolutionList;

  int32_t Country;  // language identifier of the model's texts
  int32_t ExcelJobCtrlDefault;

  OptionTextRow *CombinationList;
  OptionTextRow *FoldingList;
  FinishPositionRow *HolePunchList;
  OptionTextRow *OutputOrderList;
  OptionTextRow *PerPageListPrintTypeList;
  OptionTextRow *MediaPrePunchedList;
  FinishPositionRow *StapleList;
  OptionTextRow *PerPageListStapleList;
  OptionWideTextRow *OutputMethodList;
  OptionWideTextRow *OvlFormLocationList;
  OptionWideTextRow *ProfLocationList;
  OptionValueRow *FCoverTrayList;
  OptionValueRow *BCoverTrayList;
  OptionValueRow *SeparatePageTrayList;
  OptionValueRow *OHPIntTrayList;
  OptionValueRow *PIFrontCoverList;
  OptionValueRow *PIBackCoverList;
  OptionValueRow *PerPageListPaperSrcList;
  TabPaperSizeRow *TabPaperPaperSizeList;
  CollateRow *CollateList;
  OptionWideTextRow *OhpInterleaveList;
  OptionWideTextRow *PaperArrangementList;
  TrayMediaRow *MediaTypeListTray;
  OptionValueRow *NmeDensityList;
  OptionValueRow *SmoothingOpList;
  OptionValueRow *ThinningOpList;
  OptionValueRow *BindingEdgeMfpList;

  int32_t DensityMax, DensityMin, BrightnessMax, BrightnessMin, ContrastMax, ContrastMin;
};

// Every list of a model but the machines' (whose rows hold lists of their
// own), as X(member): GlobalAlloc'd blocks of rows, freed and copied alike.
#define DEVICE_MODEL_LISTS(X)                                                                                            \
  X(PaperSizeList) X(OutPaperSizeList) X(MediaTypeList) X(InTrayList) X(OutputTrayList) X(MediaWeightList)               \
  X(MediaColorList) X(ResolutionList) X(CombinationList) X(FoldingList) X(HolePunchList) X(OutputOrderList)              \
  X(PerPageListPrintTypeList) X(MediaPrePunchedList) X(StapleList) X(PerPageListStapleList) X(OutputMethodList)          \
  X(OvlFormLocationList) X(ProfLocationList) X(FCoverTrayList) X(BCoverTrayList) X(SeparatePageTrayList)                 \
  X(OHPIntTrayList) X(PIFrontCoverList) X(PIBackCoverList) X(PerPageListPaperSrcList) X(TabPaperPaperSizeList)           \
  X(CollateList) X(OhpInterleaveList) X(PaperArrangementList) X(MediaTypeListTray) X(NmeDensityList) X(SmoothingOpList)  \
  X(ThinningOpList) X(BindingEdgeMfpList)

// How the linking library reads two FeatureSetting values: only the
// user-interface library honours "Enable_JALocale"; the 64-bit libraries
// switch the tab-paper features off on Windows NT 6.0 and later.
struct DevModelOptions {
  BOOL bAcceptJaLocale;
  BOOL bTabPaperOffOnNt6;
};
extern DevModelOptions g_DevModelOptions;

// Builds the model of the file; null when memory runs out. When
// pbLibraryDependent is given, it is set TRUE if a FeatureSetting row was read
// as this library's g_DevModelOptions, the user's locale or the Windows
// version decide (an "Enable_JALocale" smoothing, an enabled tab-paper
// feature), else FALSE: a library with other options or at another moment
// could read the same file into another model.
DeviceModel *Dev_LoadDeviceModel(XdtFile *pFile, BOOL *pbLibraryDependent = nullptr);
void Dev_FreeDeviceModel(DeviceModel *pModel);
// A copy of a model with lists of its own, each list the same number of bytes
// as its source's; null when memory runs out.
DeviceModel *Dev_CopyDeviceModel(const DeviceModel *pSource);
// A new GlobalAlloc'd block with the bytes of a GlobalAlloc'd one; null when
// memory runs out.
void *Dev_CopyGlobalBlock(const void *pSource);

void Dev_ReadFeatureSetting(XdtFile *pFile, DeviceModel *pModel, BOOL *pbLibraryDependent = nullptr);
void Dev_ReadCopiesRange(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadUserPaperRanges(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadNmeStartNumberRange(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadDevInfo(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadMachineInfo(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadPaperSizeFigure(XdtFile *pFile, DeviceModel *pModel);
void Dev_ReadCountry(XdtFile *pFile, DeviceModel *pModel);
BOOL Dev_ReadRange(XdtFile *pFile, LPCSTR pszSection, XdtRangeValues *pValues);

// Calls pfnFlag with the name and value of every FeatureSetting flag, in field order.
void Dev_EnumFeatureFlags(const DeviceModel *pModel, void (*pfnFlag)(LPCSTR pszName, int32_t nValue, void *pContext),
                          void *pContext);

