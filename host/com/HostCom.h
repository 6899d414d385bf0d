// The host interfaces over the drawing program's COM automation objects (Windows).
#pragma once

#include <memory>

#include "host/Host.h"
#include "host/com/HostComInterfaces.h"

namespace kerfline {

// Creates the host application object (class kHostApplicationClass, interface
// kIidHostApplication, any server kind). COM must be initialised on the calling thread.
// Throws HostError naming CoCreateInstance when the class cannot be created.
std::unique_ptr<HostApplication> CreateComHost();

// The same binding over an application object the caller already holds (it is AddRef'ed).
std::unique_ptr<HostApplication> BindComHost(com::IHostApplication* application);

}  // namespace kerfline
