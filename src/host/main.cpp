// The simulator program.
#include "host/ov_app_entry.h"

int main(int argc, char **argv) { return Ov_AppEntry_Main(argc, argv); }
