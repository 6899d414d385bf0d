// A preview header that draws the sender's scene: the check must let it be.
#pragma once
#include "sender/Scene.h"
