// Identifiers the frame's window, menu, timers and resources share, and the
// texts of the agent's message boxes.
#pragma once
#include <windows.h>

// The frame window.
#define FRAME_CLASS_NAME "TrayIconWClass"
#define FRAME_WINDOW_NAME "KIV3 TrayIcon"
#define FRAME_CLASS_STYLE CS_BYTEALIGNWINDOW
#define FRAME_WINDOW_STYLE (WS_MINIMIZE | WS_OVERLAPPEDWINDOW)

// Window messages of the agent.
#define WM_TRAYNOTIFY (WM_USER + 100)  // the notification icon's callback
#define WM_RELOADICON (WM_USER + 200)  // re-read the icon selection
// Registered by the shell; broadcast when the notification area is created anew.
#define TASKBAR_CREATED_MESSAGE "TaskbarCreated"

// Menu commands.
#define IDM_STATUS 900       // the printer's own item: the status window
#define IDM_PREFERENCES 901  // monitoring preferences
#define IDM_EXMENU_FIRST 920 // extra items, 920 to 998
#define IDM_EXMENU_LAST 998
#define IDM_EXMENU_COUNT (IDM_EXMENU_LAST - IDM_EXMENU_FIRST + 1)  // 79
#define IDM_AUX_LAST 999     // the highest id handed to the extra-item handler
#define IDM_SHELL_FIRST 950  // from here on an extra item is opened by the shell

// Timers.
#define IDT_PRINTERCHECK 2
#define IDT_MASKCHECK 4
#define MASKCHECK_PERIOD 3000

// Resources of the resource and bitmap DLLs.
#define IDR_TRAYMENU 801
#define IDI_TRAYSTATE0 700  // three icon pictures, 700 to 702
#define TRAY_ICON_COUNT 3
#define TRAY_ICON_SIZE 16

// The notification icon record's size: the form with guidItem.
#define TRAY_NID_SIZE 504

// Message-box texts.
#define MSG_CAPTION "NOVRA Tintora"
#define MSG_STATUS_FAIL "\r\nUnable to open Printer Status window for this printer."
#define MSG_PREF_FAIL "\r\nUnable to open Monitoring Preferences window for this printer."
#define MSG_NO_MEMORY "Insufficient memory."
#define MSG_NO_FILE "Could not find specified file."

// The start-up results.
enum {
    STARTUP_REMOVE = -1,  // this printer is not to have an agent
    STARTUP_END = 0,      // end quietly
    STARTUP_RUN = 1,
};

// What the icon settings say about the icon.
enum {
    REGSET_UNKNOWN = -1,  // nothing that was read says on or off
    REGSET_OFF = 0,       // a "TrayIconEnable" of 0 was read
    REGSET_ON = 1,
};
