// Stands in for the user tutorial service until it is built.
#include "services/ov_service_user_tutorial.h"

void Ov_ServiceUserTutorial_Init() {}
