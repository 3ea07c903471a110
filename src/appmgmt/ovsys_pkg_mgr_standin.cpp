// Stands in for the package manager until it is built: nothing installs, but the stored install
// results (store 112, key 289) are checked and rewritten cleared when missing or damaged, as
// the real manager does at start-up.
#include "appmgmt/ovsys_pkg_mgr.h"

#include <cstring>

#include "host/ov_kv.h"

namespace {

constexpr OvKvStoreId kSystemStore = 112;
constexpr uint16_t kInstallResultsKey = 289;
constexpr uint16_t kInstallResultsSize = 2632;

uint8_t s_install_results[kInstallResultsSize];

} // namespace

void Ovsys_PkgMgr_Init() {}

void Ovsys_PkgMgr_LoadInstallResults() {
    int32_t store = 0;
    if (Ov_Kv_Open(kSystemStore, &store) != kov_ok) return;
    uint16_t length = 0;
    uint32_t status = Ov_Kv_Read(store, kInstallResultsKey, sizeof s_install_results, &length,
                                 s_install_results);
    if (status != kov_ok || length != kInstallResultsSize) {
        memset(s_install_results, 0, sizeof s_install_results);
        Ov_Kv_Write(store, kInstallResultsKey, sizeof s_install_results, s_install_results);
    }
    Ov_Kv_Close(store);
}
