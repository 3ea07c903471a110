// Simulator-control server: one local control program drives the simulator over JSON-RPC 2.0 on
// a WebSocket and receives its frames and notifications.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Where the server listens unless the command line names another host or port. Only the local
// machine is served by default: the channel controls the whole simulator.
constexpr const char *kOvSimControlDefaultHost = "127.0.0.1";
constexpr uint16_t kOvSimControlDefaultPort = 63981;

// Init bits of "SysIntEG" set by the two server threads.
constexpr uint32_t kOvSimControlServerInitBit = 5;
constexpr uint32_t kOvSimControlNotificationInitBit = 6;

// Channel states.
enum eOvSimControlState : int32_t {
    kov_simctl_no_client = 0,
    kov_simctl_connected = 1,
    kov_simctl_initialised = 2, // the client's "initialize" was answered: frames flow
};

// The server's start, called by the program entry once every system thread is up (both server
// threads have made their queues). Listens on host:port and registers the notification queue
// with the services. 0; kov_fail when the port cannot be served (in use, bad host) or a service
// refuses the registration, kov_no_mem without memory; the reason is logged.
eOvStatus Ov_SimControlServer_Start(const char *host, uint16_t port);
// Body of the thread "SimControlServer": the client's connection and requests.
void Ov_SimControlServer_Thread(void *argument);
// Body of the thread "SimControlServerNotification": turns the services' messages into
// notifications and requests to the client.
void Ov_SimControlServer_NotificationThread(void *argument);

// eOvSimControlState.
int32_t Ov_SimControl_GetState();
// The "initialize" request was answered: frames start to flow.
void Ov_SimControl_SetInitialized();
// Sends one presented frame (300 x 300 pixels, 4 bytes each) to an initialised client.
void Ov_SimControl_PushFrame(const void *pixels, uint32_t length);

// Called by the launcher on every state change of the app in its running slot: the client
// hears "app.status". Without a control server this does nothing and answers 0; else the
// post's status.
eOvStatus Ov_SimControl_NotifyAppState(uint32_t app_id, uint32_t launcher_state);
// Called by the window manager when the always-on display is entered (20) or left (21): the
// client hears "display.status". 0 without a control server, else the post's status.
eOvStatus Ov_SimControl_NotifyDisplayEvent(int16_t subtype);
// Called by the outgoing app-file transfer when an app has staged a file for the phone: the
// client is asked to take it ("appcomm.file"). 0 when the request was queued; kov_fail without
// a control server or when its queue is full (the file then stays staged).
eOvStatus Ov_SimControl_RequestAppCommFile(int32_t file_id, int32_t app_id, const char *device_path,
                                           const char *file_name);
