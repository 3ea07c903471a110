// Package manager: the install pipeline of app bundles and the stored install results.
#pragma once

// Creates the package manager's mutex "PkgMgr"; a failure is fatal.
void Ovsys_PkgMgr_Init();
// Reads the stored install results (store 112), clearing and rewriting a missing or damaged
// record.
void Ovsys_PkgMgr_LoadInstallResults();
