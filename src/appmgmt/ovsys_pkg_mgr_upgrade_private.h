// Upgrades over an installed app: what the upgrade replaces in the app's folder (its assets,
// asset manifest and bundle copy) and its records are kept aside until the upgrade ends, and a
// failed or interrupted upgrade puts them back. The app's own files are never kept aside nor
// put back: whatever the outcome the app keeps the data it last wrote.
#pragma once

#include "appmgmt/ovsys_pkg_mgr.h"

// Keeps the installed version aside; call it once the app has ended. 0, or a failure (with the
// failure detail set) after which nothing has changed.
eOvStatus Ovsys_PkgMgr_KeepInstalled(sOvPkgMgrInstall *install);
// A failed upgrade: the kept files and records come back.
void Ovsys_PkgMgr_PutBackInstalled(sOvPkgMgrInstall *install);
// The upgrade's end: its kept version goes. A failed upgrade also removes the emptied folder of
// the copies at once; after a good one that waits, with the copy, for the install's answer.
void Ovsys_PkgMgr_DropUpgradeCopy(sOvPkgMgrInstall *install, bool tidy_now);
// Removes the folder of the copies once it is empty (an upgrade's answer has gone out).
void Ovsys_PkgMgr_TidyUpgradeCopies();
