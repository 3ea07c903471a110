// Program entry: the start-up order, the system thread table, the service thread and the
// standard-input poll.
#pragma once

#include <cstdint>

// The whole program: start-up, the window's event loop, shut-down. Answers the process status:
// 3 when the window cannot be opened, 4 when the simulator-control server cannot listen,
// else 0 once the event loop has ended.
int Ov_AppEntry_Main(int argc, char **argv);

// Creates "srvThrQ" (20 entries of 48-byte payloads) and keeps its handle for the services that
// post to it; a failure is fatal.
void Ov_AppEntry_CreateServiceQueue();
uint32_t Ov_AppEntry_GetServiceQueue();

// Called by the toolkit when an instance starts; nothing to do on the desktop.
int gravuStart(void *instance, void *unused1, void *unused2);

// The options of the command line: each found by exact comparison, the first occurrence counts.
// Arguments that are not options are ignored; an argument that looks like an option ("-x",
// "--x") and is none of them is refused, so a mistyped option never goes unnoticed.
struct sOvAppEntryOptions {
    const char *overlay_root; // null when not given (or given as the last argument)
    bool headless;
    bool control_server;           // --simulator-control-host or --simulator-control-port present
    const char *control_host;      // "127.0.0.1" by default
    uint16_t control_port;         // 63981 by default
    bool control_port_valid;       // false when the port value is missing or not a number 1..65535
    const char *control_port_text; // null when the option has no value
    bool help;                     // --help: print the usage and end with 0
    const char *unknown_option;    // the first option-like argument that is no option, or null
};
void Ov_AppEntry_ParseOptions(int argc, char **argv, sOvAppEntryOptions *options);
