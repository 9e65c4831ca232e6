// Identifiers of the resources in corvalin.rc, for the program's code and the resource script.
#pragma once

#define CORVALIN_ICON 1
// The Start-menu shortcut's description, a string in each language of the translations; the
// installer's shortcut names it by this number (make-msi.sh reads it here).
#define CORVALIN_SHORTCUT_DESCRIPTION 101
