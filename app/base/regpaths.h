// The registry paths of the agent, spelt once for every layer.
#pragma once

// The product's key; below HKEY_CURRENT_USER it holds the debug log's switch.
#define KIV_KEY_PATH "Software\\NOVRA\\KIV3"

// Below HKEY_CURRENT_USER: the bases of the monitored-printer targets and the
// Run key that holds the agents' start-up registrations.
#define LOCAL_TARGET_BASE KIV_KEY_PATH "\\KIVData\\QZLTarget"
#define NETWORK_TARGET_BASE KIV_KEY_PATH "\\KIVData\\QZNTarget"
#define RUN_KEY_PATH "software\\Microsoft\\Windows\\CurrentVersion\\Run"

// Below HKEY_LOCAL_MACHINE, written by the driver's setup and mostly asked of
// its installation data: a driver's key is the prefix followed by the driver
// name, and its "Menu" subkey holds the extra items; the profile key names the
// profile files; the ink-ordering key's format takes the driver name.
#define DRIVER_KEY_PREFIX KIV_KEY_PATH "\\Driver\\"
#define PROFILE_KEY_PATH KIV_KEY_PATH "\\Profile"
#define INK_ORDER_KEY_FORMAT "Software\\NOVRA\\%s IO_URL"
