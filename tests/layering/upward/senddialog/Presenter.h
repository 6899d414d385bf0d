// A send window presenter that drives the sender's scene but reaches into the window: the check must refuse the window alone.
#pragma once
#include "sender/Scene.h"
#include "window/Frame.h"
