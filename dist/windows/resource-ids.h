// Identifiers of the resources in corvalin.rc, for the program's code and the resource script.
#pragma once

#define CORVALIN_ICON 1
