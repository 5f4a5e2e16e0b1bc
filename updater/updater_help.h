#pragma once

// What `VelaUpdate.exe --help` prints: what the program does and how its
// folder is laid out.
extern const char kUpdaterHelpText[];
