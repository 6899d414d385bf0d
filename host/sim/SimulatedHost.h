// A drawing program simulated from a document file: the host that tests, the demo and the CLI drive.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/Host.h"

namespace kerfline {

// A document file that cannot be loaded; the message names the file and the problem.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SimulatedState;

// One loaded document and everything the host did to it. Copies share the same document.
class SimulatedHost {
 public:
  // Loads and checks a document file; throws DocumentError.
  static SimulatedHost Load(const std::string& path);
  // A document given as text: name stands for the file in messages, folder is where a relative
  // userDataFolder is taken from.
  static SimulatedHost Parse(std::string_view text, const std::string& name,
                             const std::string& folder);

  // A new host application object on the document. Throws HostError("application") when the
  // document says the host is not running.
  std::unique_ptr<HostApplication> CreateApplication() const;
  std::function<std::unique_ptr<HostApplication>()> Factory() const;

  // The document-changing calls that succeeded, one line each, in call order.
  const std::vector<std::string>& HostLog() const;
  std::string HostLogText() const;  // every line ended by "\n"

  // The document as the host holds it now (the layers' included flags), as JSON text.
  std::string DocumentText() const;
  void Save(const std::string& path) const;

  // The included flag of the first layer of that name on the current page.
  bool LayerIncluded(std::string_view layerName) const;
  // The user data folder as the host reports it.
  std::string UserDataFolder() const;

 private:
  explicit SimulatedHost(std::shared_ptr<SimulatedState> state) : state_(std::move(state)) {}
  std::shared_ptr<SimulatedState> state_;
};

}  // namespace kerfline
