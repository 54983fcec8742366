// tavlin: the command-line face of the driver package on this platform.
#include <cstdio>
#include <cstring>

#include "tavlin.h"
#include "user_input.h"

namespace {

struct Command {
  const char *name;
  const char *usage;
  const char *help;
  int (*run)(const std::vector<std::string> &);
};

const Command kCommands[] = {
    {"print", "print JOB.json [-o OUT.prn] [--printer NAME] [--ui-script FILE [--ui-out DIR]]",
     "Play a job file through a printer device context as an application would\n"
     "      (CreateDC with the job's DEVMODE, StartDoc, StartPage ... EndPage per page,\n"
     "      ResetDC before a page with settings of its own, EndDoc) and write the\n"
     "      spool file the driver produced (PJL job header, PCL XL, PJL trailer) to\n"
     "      OUT.prn; without -o the spool file's path is printed. The printer is\n"
     "      --printer, else the job's \"printer\", else the default printer (one of\n"
     "      this driver is added on a first use). The job file's format is in the\n"
     "      README. A dialog the driver opens during the job is cancelled as a user\n"
     "      closing it would; with --ui-script its dialogs and message boxes are\n"
     "      answered by FILE in tavlin ui's script language, each pictured in DIR\n"
     "      (default: the current folder) as tavlin ui pictures it. A job the driver\n"
     "      cancels (a user who gives up at its dialog) ends with one line, exit\n"
     "      code 1 and no spool file.",
     Cmd_Print},
    {"describe", "describe [FILE.XDT]",
     "Print a device-description file (sections, items, key/value rows, ranges,\n"
     "      records) and the device model built from it. FILE.XDT defaults to the\n"
     "      TAVLIN_D.XDT beside this program.",
     Cmd_Describe},
    {"record", "record OEMDEV|DevDMode|DevOption [--xdt FILE.XDT] [--codepage 1252|932]",
     "Print a settings record as \"name = value\" lines, one per member, under the\n"
     "      member names of the settings text: numbers in decimal, text quoted (as\n"
     "      UTF-8; ANSI text read in the given code page, by default the system's),\n"
     "      byte arrays in hex. OEMDEV is the default settings record built from the\n"
     "      device description (FILE.XDT, by default the TAVLIN_D.XDT beside this\n"
     "      program), DevOption the default device-option block built with it and\n"
     "      DevDMode a reset printer-wide block holding the halftone defaults and\n"
     "      that block.",
     Cmd_Record},
    {"rules", "rules [FILE.XDT] [--xdt TEXTS.XDT]",
     "Print a constraint-rule file as the user-interface library loads it: its\n"
     "      version, the groups of rules by kind (first rule and count), then each\n"
     "      rule with its kind, condition, target, value and actions, each message\n"
     "      with its text from TEXTS.XDT. FILE.XDT defaults to the TAVLIN_C.XDT and\n"
     "      TEXTS.XDT to the TAVLIN_D.XDT beside this program. A damaged file lists\n"
     "      as the library takes it (no rules, or rules said to be absent).",
     Cmd_Rules},
    {"printer",
     "printer add NAME [--port PORT] [--address HOST] [--usb [--usb-status FILE]] [--default]\n"
     "      [--mono] | list |\n"
     "      remove NAME | set-address NAME HOST",
     "Manage this machine's printers of the package (driver \"ZT7210 PCL XL\", whose\n"
     "      files are the ones beside this program; with --mono the same files as the\n"
     "      monochrome driver \"ZT7210 PCL XL Mono\", whose defaults print in black and\n"
     "      white). add: a printer on PORT; without one, on the first free USBnnn\n"
     "      port with a USB printer device (--usb), on IP_HOST (--address), else on\n"
     "      LPT1:. The USB printer answers the driver's status job (a RAW job asking\n"
     "      \"@PJL INFO QDOPTSTATUS\") with FILE, an INI text with the section\n"
     "      [PrinterStatus], written as the job ends where the job asks; without\n"
     "      --usb-status it never answers. add first loads every library of the\n"
     "      driver (TAVLIN_X, TAVLIN_C, TAVLIN_U, TAVLIN_D, TAVLIN_F, TAVLIN_S,\n"
     "      TAVLIN_R, TAVLIN_J) and names the first that is missing, damaged or\n"
     "      cut short. A new printer starts with its driver's default DEVMODE,\n"
     "      which the driver's printer interface gives, and the driver sets it up\n"
     "      (default watermarks, first presets, key material, printer-wide\n"
     "      settings); add then says whether that set-up completed or which steps\n"
     "      did not (they run again when the printer sheet opens). An add that\n"
     "      fails (the step is named), or is killed, leaves no printer; a printer\n"
     "      an earlier add left half done (without its default DEVMODE) is\n"
     "      completed by the next add or print of it.\n"
     "      --address\n"
     "      HOST is what the port\n"
     "      reports as the printer's address; --default makes it the default printer\n"
     "      (the first printer is the default anyway). list: one line per printer:\n"
     "      name, port, address (\"-\" for none), driver, then \"default\" for the\n"
     "      default printer, separated by tabs. remove: deletes the printer with its\n"
     "      settings and jobs. set-address: the address the printer's port reports\n"
     "      (\"\" for none).",
     Cmd_Printer},
    {"devmode", "devmode NAME",
     "Print the printer's current default DEVMODE as its driver's printer interface\n"
     "      (DrvDocumentProperties of the driver's TAVLIN_C.DLL) hands it out: the\n"
     "      public DEVMODE fields by name (dmOrientation = 1 ...), then the private\n"
     "      settings record member by member as tavlin record prints it, then the\n"
     "      driver's signature. The current default is the user's own DEVMODE of the\n"
     "      printer, else the printer's, else the driver's defaults.",
     Cmd_Devmode},
    {"caps", "caps NAME",
     "Print what the printer's driver answers to the device capability queries\n"
     "      (DrvDeviceCapabilities) for the printer's current settings: fields, sizes\n"
     "      and versions; the papers (id, name, width x length in 0.1 mm); the\n"
     "      smallest and largest user-defined paper; bins; resolutions; media types;\n"
     "      the media ready; duplex, copies, collate, orientation, TrueType, n-up,\n"
     "      staple, colour and print rate. \"not answered\" stands for a query the\n"
     "      driver does not answer.",
     Cmd_Caps},
    {"fonts", "fonts NAME",
     "Print the printer's resident fonts as its driver's libraries see them. First\n"
     "      the font families the user interface lists (families = N, then per\n"
     "      family: number, name, character set 0 ANSI, 2 symbol or 128 Shift-JIS),\n"
     "      as the font library TAVLIN_F.DLL beside the driver builds the list\n"
     "      (families its device description hides are left out). Then the device\n"
     "      fonts as the rendering library loads them when it enables a device for\n"
     "      the printer (devicefonts = N, then per font: number, the 16-character\n"
     "      PCL XL font name, face name, character set, pitch and family, PCL\n"
     "      symbol set, and the styles the printer simulates: B bold, I italic, BI\n"
     "      both, - none).",
     Cmd_Fonts},
    {"device", "device query NAME [--address HOST[:PORT]] [--usb] | acquire NAME | set NAME KEY=VALUE... | web NAME [--login]",
     "Ask the printer what the device-dependent library TAVLIN_D.DLL beside its\n"
     "      driver asks it. Over the network (SNMP, to the printer's own address, or\n"
     "      to HOST; :PORT replaces the agent port of the machine's settings): access,\n"
     "      the model check, the answer for each device option of the model, the\n"
     "      consumables (percent, state or not present), the stored overlay forms\n"
     "      (both selections) and colour profiles (source, simulation, destination).\n"
     "      With --usb (a printer on a USB port): the status job's reply, the model\n"
     "      check, the options and the media of each input tray. A printer that does\n"
     "      not answer is an error. acquire: what the printer sheet does when it\n"
     "      opens with automatic acquisition on (USB test on): the installed options\n"
     "      and tray media are asked, stored in the printer's printer-wide settings,\n"
     "      and each change printed (\"OPTION: OLD -> NEW\", \"TRAY: paper SIZE\");\n"
     "      a device that cannot be asked leaves the settings and fails with its\n"
     "      cause. set: sets device options by key (OpInTray3=EnaOpInTray3) and the\n"
     "      numeric members of DevOption by the names of tavlin record DevOption\n"
     "      (bAutoAcquisition=1) in the printer's stored printer-wide settings, and\n"
     "      prints what changed.\n"
     "      web: a session with the printer's web services at the address its port\n"
     "      reports, as the driver opens one (through TAVLIN_O.DLL beside the driver,\n"
     "      which the package does not contain: without it, one line and exit 1):\n"
     "      the configuration check, the authentication and account-track types,\n"
     "      the authentication servers, whether a public login takes a request,\n"
     "      the middle-server setting stamp and what became of the cached\n"
     "      middle-server description (refreshed, unchanged, removed, none, or not\n"
     "      used by the model). --login then logs in silently with the user's\n"
     "      stored credentials as a job does, and prints the result code, the\n"
     "      error name and the text the driver shows for it; a refused login\n"
     "      exits 1.",
     Cmd_Device},
    {"preview",
     "preview NAME [--view paper|quality|panel|printer|printer-sheet] [--oemdev MEMBER=VALUE]...\n"
     "      [--tray KEY] [--bin N] [--size WxH] -o OUT.png [--log]",
     "Draw a view of the printer's current settings as the document pages show it\n"
     "      in their preview (the driver's user-interface library TAVLIN_U.DLL draws\n"
     "      it) and write it to OUT.png: paper, the printed sheet with its pages,\n"
     "      page order, watermark, finishing marks and paper caption (the default);\n"
     "      quality and panel; printer, the printer with the installed options the\n"
     "      printer keeps (tavlin device acquire reads them from the printer), the\n"
     "      selected input tray and output bin highlighted; printer-sheet, the same\n"
     "      picture as the printer sheet's pages show it, without highlights.\n"
     "      --tray selects the input tray by its key (InTray1, InTray3 ...), --bin\n"
     "      the output bin by number (258, 271 ...). --oemdev\n"
     "      changes a member of the settings record first, by the names tavlin\n"
     "      record OEMDEV prints (integers, or text for text members); it may be\n"
     "      given many times. --size is the preview's size in pixels (default\n"
     "      208x204). --log lists the drawing steps on stdout, one a line:\n"
     "      pictures by number with place, size and raster operation, fonts,\n"
     "      texts with place and colour. A bad member or value writes no file.",
     Cmd_Preview},
    {"stores", "stores NAME",
     "Print the printer's stored lists as the driver's user-interface library\n"
     "      reads them, one line per record: the shared watermarks (the printer's\n"
     "      data), the private watermarks of the calling user, and the order in\n"
     "      which both are listed (\"order N: shared|private \"NAME\"\"). A\n"
     "      watermark line gives key, title, text, font, style (1 regular, 2\n"
     "      italic, 3 bold, 4 bold italic), size in points, colour (0x00BBGGRR;\n"
     "      0xFF in the top byte: a colour the user chose), angle, position in\n"
     "      percent, frame (1 none, 2 circle, 3 square) and the transparent,\n"
     "      first-page and repeat flags. A damaged list prints as empty. Then the\n"
     "      presets: the shared ones (the printer's data), the private ones of the\n"
     "      calling user, each with name, comment, model, version, language, fixed\n"
     "      flag, icon, restore mask (one byte per group, hexadecimal) and body\n"
     "      size; stored bytes that do not read as presets are counted, not lost;\n"
     "      and the order in which the presets are listed (\"preset order N:\n"
     "      shared|private \"NAME\"\"); then the\n"
     "      user's overlay form list: for a model of form files, each file that\n"
     "      passes the header check (\"form N: \"PATH\" name \"NAME\" paper W x L\n"
     "      colour ... orientation ... resolution DPI\", paper in 0.1 mm); for a\n"
     "      model of device forms, each form's name, comment and location.",
     Cmd_Stores},
    {"settings", "settings export|import|default NAME FILE [--as-user] | settings personal NAME FILE.ini [--as-user]",
     "Move the printer's settings through a settings file, as a deployment tool\n"
     "      does: through a device context of the printer and the driver's escapes.\n"
     "      export writes the printer's current settings, its per-page and overlay\n"
     "      lists, watermarks, device options, tray media and custom papers to FILE\n"
     "      (UTF-8 with a byte-order mark, sections of key=value lines). import reads\n"
     "      FILE into the printer's defaults and stores (all or nothing: a failed\n"
     "      import leaves them as they were). default stores FILE as the printer's\n"
     "      administrator defaults. personal imports user name, passwords (stored\n"
     "      enciphered only), department and server from the [PersonalInfo] section\n"
     "      of FILE.ini. Runs as administrator; --as-user runs without\n"
     "      administration rights (import then changes only the user's default and\n"
     "      per-user stores). A failure prints one line with the driver's result\n"
     "      code and its text and exits 1.",
     Cmd_Settings},
    {"ui",
     "ui NAME [--sheet document|printer] [--preferences] [--dialog ID|DIALOG] [--host plugin]\n"
     "      [--as-user] [--script FILE] [-o DIR]",
     "Open the printer's document sheet (as an application's DocumentProperties\n"
     "      with a prompt does; the default) or its printer sheet (as the printers\n"
     "      folder does, \"NAME Properties\"), or with --preferences the document\n"
     "      sheet as the printers folder's \"NAME Printing Preferences\" (OK keeps the\n"
     "      settings as the user's default for the printer, which tavlin devmode,\n"
     "      tavlin print and the sheets then start from; Cancel keeps nothing), or\n"
     "      with --dialog one dialog or page by its template number (or a dialog\n"
     "      without a template by its name) with the procedure that owns it, over a\n"
     "      document sheet's state as its page opens it (Style Setting with pages\n"
     "      per sheet on, Booklet Setting for a booklet); a template whose procedure\n"
     "      is not built is refused; with --preferences a dialog that ends with 1\n"
     "      (OK) keeps its settings as the user's default. Nothing is shown on a\n"
     "      screen. --host plugin\n"
     "      hosts the pages as a core printer driver does (the Initialize and\n"
     "      Version pages appear only there); --as-user runs without\n"
     "      administration rights. The script\n"
     "      (--script) is played as a user's input to the window in front; its\n"
     "      language is in the README. Each page as it is shown, each `snap` and\n"
     "      the window before `ok` and `cancel` is written to DIR (default: the\n"
     "      current folder) as\n"
     "      NN-caption.png with NN-caption.txt listing its controls (id, class, text,\n"
     "      rectangle, visible, enabled, checked, selection); so is every message\n"
     "      box met, its listing ending with the answer it was given, and a box the\n"
     "      script did not answer is named in the output. Then \"result = OK\"\n"
     "      or \"result = Cancel\" (a dialog's result as a number), and after OK on\n"
     "      the document sheet the DEVMODE as tavlin devmode prints it. A script\n"
     "      that is not a regular file, a bad script line, a missing, hidden or\n"
     "      disabled control to type, choose or spin in, or a window that never\n"
     "      opens: one line \"tavlin: FILE:LINE: message\", exit code 1, the sheet\n"
     "      cancelled.",
     Cmd_Ui},
};

void PrintHelp(FILE *out) {
  fprintf(out, "usage: tavlin COMMAND [ARGS]\n\ncommands:\n");
  for (const Command &c : kCommands) fprintf(out, "  %s\n      %s\n", c.usage, c.help);
  fprintf(out, "  --help\n      Show this text.\n");
}

}  // namespace

int Fail(const std::string &message) {
  // Whatever outside text a message carries, the line stays one line of
  // bounded length, with no control character reaching the terminal.
  fprintf(stderr, "tavlin: %s\n", Echo(message, kLineMax).c_str());
  return 1;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  if (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help")) {
    PrintHelp(stdout);
    return 0;
  }
  for (const Command &c : kCommands) {
    if (strcmp(argv[1], c.name) != 0) continue;
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string &a : args)
      if (a == "--help") {
        printf("usage: tavlin %s\n      %s\n", c.usage, c.help);
        return 0;
      }
    return c.run(args);
  }
  fprintf(stderr, "tavlin: unknown command '%s' (see tavlin --help)\n", argv[1]);
  return 2;
}
