// Stands in for the package manager until it is built: nothing installs, no results are kept.
#include "appmgmt/ovsys_pkg_mgr.h"

void Ovsys_PkgMgr_Init() {}

void Ovsys_PkgMgr_LoadInstallResults() {}
