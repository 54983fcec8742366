// The host program's subcommands.
#pragma once

#include <string>
#include <vector>

// Each subcommand takes its arguments (after its name) and returns the exit code.
int Cmd_Describe(const std::vector<std::string> &args);
int Cmd_Record(const std::vector<std::string> &args);
int Cmd_Rules(const std::vector<std::string> &args);
int Cmd_Printer(const std::vector<std::string> &args);
int Cmd_Devmode(const std::vector<std::string> &args);
int Cmd_Caps(const std::vector<std::string> &args);
int Cmd_Fonts(const std::vector<std::string> &args);
int Cmd_Print(const std::vector<std::string> &args);
int Cmd_Preview(const std::vector<std::string> &args);
int Cmd_Ui(const std::vector<std::string> &args);
int Cmd_Device(const std::vector<std::string> &args);
int Cmd_Stores(const std::vector<std::string> &args);
int Cmd_Settings(const std::vector<std::string> &args);

// One clear line on stderr; returns the exit code to use.
int Fail(const std::string &message);

// Prints a settings record as "name = value" lines, one per member, in
// offset order (tavlin record).
struct RecordLayout;
void PrintRecordMembers(const RecordLayout &layout, const void *pRecord);

// The scripted user of tavlin ui for the windows another command opens
// (tavlin print --ui-script): the script read and its player set to answer
// every modal dialog and message box until stopped, each window pictured in
// outDir as tavlin ui pictures it. False with one line.
bool Ui_StartScriptedUser(const std::string &script, const std::string &outDir, std::string &error);
// Stops it: the message boxes met are pictured; false with the first failure
// ("SCRIPT:LINE: ..."), a script line no window took among them. notes: a
// line per message box no line of the script answered and per launch of
// help, a web page or a program, in the order they came.
bool Ui_StopScriptedUser(std::vector<std::string> *notes, std::string &error);
