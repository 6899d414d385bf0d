// A host header that reaches sideways into the splitter: the check must refuse it too.
#pragma once
#include "segment/Splitter.h"
