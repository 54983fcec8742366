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

// One clear line on stderr; returns the exit code to use.
int Fail(const std::string &message);

// Prints a settings record as "name = value" lines, one per member, in
// offset order (tavlin record).
struct RecordLayout;
void PrintRecordMembers(const RecordLayout &layout, const void *pRecord);
