// ZIP reader of app bundles: a forward-only walk of the central directory with stored and
// deflated entries.
#pragma once

#include <cstdint>

#include "appmgmt/ov_app_bundle.h"

// The most entries an archive may have: what the end record's u16 count can say.
constexpr uint32_t kOvZipMaxEntries = 0xFFFF;
// The signature that opens every local file header.
constexpr uint32_t kOvZipLocalSignature = 0x04034B50;

// Parses the end of the central directory and walks the whole directory once (counting the
// entries, summing their sizes and checking every stored entry): 0 or a reader result.
uint32_t Ov_AppBundleZip_Open(OvAppBundle *bundle);
void Ov_AppBundleZip_Rewind(OvAppBundle *bundle);
// Reads the directory entry at the cursor into the bundle's current entry, skipping
// directories: 0, 16 at the end of the directory, or a reader result.
uint32_t Ov_AppBundleZip_Next(OvAppBundle *bundle);
// Up to length bytes of the entry from offset (deflated entries in order only); the bytes
// delivered.
uint32_t Ov_AppBundleZip_Read(OvAppBundle *bundle, OvZipEntry *entry, uint32_t offset,
                              uint32_t length, void *buffer);
// Ends a running inflate and gives its memory back.
void Ov_AppBundleZip_EndInflate(OvAppBundle *bundle);
