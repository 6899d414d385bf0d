// Resource numbers of Kerfline.exe's pictures, shared by the resource script and the window.
#pragma once

// The lowest-numbered icon group is the program's own icon.
#define IDI_KERFLINE 1
#define IDI_CUT 301
#define IDI_HELP 302
#define IDB_BUSY 311
#define IDB_ADDNODE 312
