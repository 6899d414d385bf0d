// A splitter header that reaches up into the shell: the check must refuse it.
#pragma once
#include "shell/Toolbar.h"
