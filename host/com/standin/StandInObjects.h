// The stand-in host's COM objects: host/Host.h's interfaces served as the host's COM ones.
#pragma once

#include <windows.h>

#include <memory>

#include "host/Host.h"
#include "host/com/HostComInterfaces.h"

namespace kerfline::standin {

// What the objects of one application object share: told after every call into the host, so
// that whatever the call changed reaches the files beside the server at once (the program that
// holds the objects may never let them go).
class Session {
 public:
  virtual ~Session() = default;
  virtual void AfterCall() noexcept = 0;
};

// The application object over host, with one reference for the caller.
com::IHostApplication* ServeApplication(std::unique_ptr<HostApplication> host,
                                        std::shared_ptr<Session> session);

// The number of objects of this module still referenced, for DllCanUnloadNow.
long LiveObjects() noexcept;

}  // namespace kerfline::standin
