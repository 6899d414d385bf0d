// A sender header that reaches up into the preview and across into the window: the check must refuse both.
#pragma once
#include "preview/Picture.h"
#include "window/Frame.h"
