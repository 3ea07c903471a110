// The resource folder monitor: watches the source folders of the views and images (inotify on
// every subfolder) and copies changed files over the copies the running system reads, then asks
// the instance to re-read its views.
#pragma once

#include <cstddef>
#include <cstdint>

struct GravuInstance;

constexpr int kMonitorPaths = 5;
constexpr size_t kMonitorPathSize = 256;
typedef char MonitorPathList[kMonitorPaths][kMonitorPathSize];

// Splits the ':'-separated text into up to five folders; relative ones are placed under the
// device file system's root ("../" removes one component of it); trailing '/' removed.
void parse_monitor_paths(GravuInstance *instance, const char *text, MonitorPathList entries);
// One batch of changed folders: copies every changed file that already exists in the matching
// target folder. Answers the number of files copied (a reload is requested when above 0).
int monitor_assets_changed(GravuInstance *instance, const MonitorPathList sources,
                           const MonitorPathList targets, const char *const *changed, int count);
// Starts the process's monitor for the instance unless one runs (0, or the error).
int start_resource_monitor(GravuInstance *instance);
// Stops the monitor when it serves the instance, and waits for its thread.
void stop_resource_monitor(GravuInstance *instance);
// True while a monitor thread runs.
bool resource_monitor_running();
