// The escapes of the rendering library (TAVLIN_X): the codes that the
// printer interface and other holders of a printer device context pass to
// ExtEscape, the records they carry, and the byte positions of the device
// record image that ESC_GETPDEV returns. These cross library boundaries, so
// every size and offset is fixed and checked here.
//
// Inputs and outputs are little-endian. "input n" in the comments means
// that the escape needs an input of at least n bytes; longer inputs are
// accepted and only the stated bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>

#include <win/windows.h>
#include <win/wingdi.h>

// The standard escapes answered are QUERYESCSUPPORT (the queried code is the
// uint16 at the start of the input) and SETCOPYCOUNT (optional uint32 copy
// count in, optional uint32 out), of wingdi.h.

// ---- private escapes --------------------------------------------------------------

#define ESC_GETPDEV 0x10001              // output 32,864: the device record image
#define ESC_SETWATERMARKMODE 0x20001     // input 4: uint32, nonzero while the watermark is drawn
#define ESC_SETCLIPBYPASS 0x20002        // input 4: uint32
#define ESC_SETJOBFLAG 0x20004           // input 4: uint32
#define ESC_SETPAGEORIGINOFFSET 0x20009  // input 4: int16 x, int16 y (device pixels)
#define ESC_SETCHAPTERLIST 0x2000A       // a chapter list block (below)
#define ESC_SETTABPROCENABLE 0x2000B     // input 4: uint32
#define ESC_SETTABPROCACTIVE 0x2000C     // input 4: uint32
#define ESC_SETPAGEENTRYFLAG 0x2000D     // input 5: uint32 stored-page index, uint8 tab-stream flag
#define ESC_RESERVED_2000E 0x2000E       // recognised, no effect
#define ESC_SETUSERCREDENTIALS 0x2000F   // input 410: JobCredentials
#define ESC_WRITEPAGEDEFAULTCTM 0x30002  // writes SetPageDefaultCTM
#define ESC_WRITECLIPTOPAGE 0x30003      // writes SetClipToPage
#define ESC_BEGINTABPROC 0x30004         // starts capturing the "TABPROC" stream
#define ESC_ENDTABPROC 0x30005           // ends it and defines the stream
#define ESC_EXECTABPROC 0x30006          // prints the stream as a page of its own
#define ESC_SETJOBID 0x30007             // input 27: JobIdText, 26 characters kept
#define ESC_RESETDRAWSTATE 0x3000B       // clears the page-marks flag
#define ESC_RESETPAGESTATE 0x3000C       // resets the page's graphics state
#define ESC_PURGEFONTS 0x3000D           // removes the downloaded fonts
#define ESC_APPENDCAPTURE 0x3000E        // appends the capture to the last stored page
#define ESC_SETDATESTAMP 0x30011         // input 9: date text, 8 characters kept
#define ESC_SETFORMFILEHANDLE 0x40001    // input 8: overlay form file handle
#define ESC_SUPPRESSOUTPUT 0x40002       // the job's output is dropped from now on
#define ESC_QUERYSUPPRESSOUTPUT 0x40003  // output 4: uint32, nonzero once suppressed
#define ESC_SETOEMDEV 0x40004            // input 10,584: an OEMDEV
#define ESC_SETDEVICEOPTION 0x40020      // input 968: a DevOption block

// The codes below these escapes that are recognised without an effect and
// answer 1.
#define ESC_NOOP_30008 0x30008
#define ESC_NOOP_30009 0x30009
#define ESC_NOOP_3000A 0x3000A
#define ESC_NOOP_3000F 0x3000F
#define ESC_NOOP_30010 0x30010

// ---- the bridge to the settings-file exports of TAVLIN_U ---------------------------

#define ESC_SPRINST_SETTINGEXPORT 10000       // settings-tool block in, uint32 result out
#define ESC_SPRINST_SETTINGIMPORT 10001
#define ESC_SPRINST_PERSONALINFOIMPORT 10002
#define ESC_SPRINST_DEFAULTSETTING 10003
#define ESC_SPRINST_GETERRORMSG 10004         // input 4: uint32 result code; output: ANSI message
#define ESC_SPRINST_FIRST ESC_SPRINST_SETTINGEXPORT
#define ESC_SPRINST_LAST ESC_SPRINST_GETERRORMSG

// The settings-tool block: two ANSI strings of at most 4,095 bytes, each
// with its terminator inside its 4,096 bytes.
#define SPRINST_BLOCK_SIZE 8192
#define SPRINST_PATH_OFFSET 0
#define SPRINST_PRINTER_OFFSET 4096
#define SPRINST_FIELD_SIZE 4096

// ---- the device record image (ESC_GETPDEV) ---------------------------------------

#define PDEV_SIGNATURE 0x8940
#define PDEV_SIZE 32864
#define PDEV_SETTINGS_OFFSET 8         // JobSettings, 12,072 bytes
#define PDEV_OEMDEV_OFFSET 232         // the job's OEMDEV
#define PDEV_DEVDMODE_OFFSET 10824     // the printer-wide part DevDMode
#define PDEV_DEVOPTION_OFFSET 10956    // its DevOption block
#define PDEV_JOBID_OFFSET 17224        // spooler job id, int32
#define PDEV_GEOMETRY_OFFSET 17308     // PageGeometry, ten int32
#define PDEV_PRINTABLE_WIDTH_OFFSET 17332
#define PDEV_PRINTABLE_HEIGHT_OFFSET 17336
#define PDEV_CELL_COUNTER_OFFSET 26432  // uint16
#define PDEV_SIDE_COUNTER_OFFSET 26700  // int32
#define PDEV_FORM_FILE_OFFSET 26832     // file handle, -1 for none
#define PDEV_SIGNATURE2_OFFSET 27824

// ---- records -----------------------------------------------------------------------

#define JOB_ID_TEXT_SIZE 27   // 26 characters and a terminator
#define DATE_STAMP_SIZE 9     // 8 characters and a terminator

#pragma pack(push, 1)

// The user's credentials for the job, as the printer interface builds them
// from the user's stored credentials; the passwords are enciphered by the
// credential cipher and travel as they are.
struct JobCredentials {
  uint8_t nRecipientUserType;      // 0 public user, 1 recipient user
  BYTE reserved1;
  WCHAR szRecipientUserName[81];
  BYTE byRecipientPassword[81];
  BYTE reserved245;
  int16_t nRecipientPasswordLen;   // bytes
  char szDepartmentName[9];        // ANSI, at most 8 characters
  BYTE byDepartmentPassword[73];
  int16_t nDepartmentPasswordLen;
  int16_t nServerSetting;          // authentication server number
  BYTE bySecPassword[73];          // secure-print password
  BYTE reserved407;
  int16_t nSecPasswordLen;
};

#pragma pack(pop)

static_assert(sizeof(JobCredentials) == 410);
static_assert(offsetof(JobCredentials, szRecipientUserName) == 2);
static_assert(offsetof(JobCredentials, byRecipientPassword) == 164);
static_assert(offsetof(JobCredentials, nRecipientPasswordLen) == 246);
static_assert(offsetof(JobCredentials, szDepartmentName) == 248);
static_assert(offsetof(JobCredentials, byDepartmentPassword) == 257);
static_assert(offsetof(JobCredentials, nDepartmentPasswordLen) == 330);
static_assert(offsetof(JobCredentials, nServerSetting) == 332);
static_assert(offsetof(JobCredentials, bySecPassword) == 334);
static_assert(offsetof(JobCredentials, nSecPasswordLen) == 408);

// The chapter list block of ESC_SETCHAPTERLIST: an 82-byte list header
// (InterSheetListData of inter_sheet.h, without padding) followed by its
// page entries of 574 bytes each. The entries pointer in the header is
// ignored on input.
#define CHAPTER_LIST_HEADER_SIZE 82
#define CHAPTER_LIST_COUNT_OFFSET 34
#define CHAPTER_LIST_ENTRIES_OFFSET 38
#define CHAPTER_LIST_ENTRY_SIZE 574

// The input and output sizes the escapes need.
#define ESC_DWORD_INPUT_SIZE 4
#define ESC_PAGEENTRYFLAG_INPUT_SIZE 5
#define ESC_FORMFILEHANDLE_INPUT_SIZE 8
#define ESC_OEMDEV_INPUT_SIZE 10584
#define ESC_DEVOPTION_INPUT_SIZE 968
