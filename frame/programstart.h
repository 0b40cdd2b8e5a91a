// Starting the programs of the menu commands: the process start, the program
// file of a command whose path holds blanks, and the driver-update command,
// whose text is a format with the program's folder as its one argument.
#pragma once
#include <windows.h>

// Command lines of started programs are built in buffers of this size.
#define COMMAND_LINE_SIZE 520

// Starts pszCmdLine as a new process without waiting for it. The program file
// is pszProgram when given; otherwise the one pszCommand (the command text the
// line begins with) names, see FindProgramFile. 1 when the process was created.
BOOL StartProgram(const char* pszProgram, const char* pszCommand, const char* pszCmdLine);

// An unquoted command whose program path (up to its first ".exe" followed by
// a blank, a tab or the end) holds a blank is ambiguous to the system, which
// would try each blank-ended part of it, with ".exe" added, as a program.
// When that file exists it is the program file. When it does not, the command
// is started as it stands, unless a shorter part names an existing file that
// would start in its place. Result 1 with the file in pszProgram, or with
// pszProgram empty when the command is started as it stands; 0 (logged) when
// another program would start, or the path is too long.
BOOL FindProgramFile(const char* pszCommand, char* pszProgram, int cchProgram);

// Fills the driver-update format with the folder. The format may hold at most
// one "%s" and any "%%"; any other conversion, or a line that does not fit,
// gives 0.
BOOL FormatDriverUpdateLine(char* pszLine, int cchLine, const char* pszFormat, const char* pszDir);

// The position of the first ch in the text, read character by character in
// the system code page (a trail byte never matches); -1 when there is none.
int FindCharMb(const char* pszText, char ch);
