// The controller parameter area.
#include "ctrlcfg/ctrlcfg.h"

ControllerParameterArea g_controllerParameterArea;
ControllerParameters& g_controllerParams = g_controllerParameterArea.parameters;

void clearControllerParameterArea() { g_controllerParameterArea = ControllerParameterArea{}; }
