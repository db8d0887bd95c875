// The board module bound by file name through the module frame's binding: the player calls
// only init, start and setcommand, and never one the library lacks.
#pragma once

#include <memory>
#include <string>

#include "apps/discotrel/player_board.h"
#include "modules/api/module_binding.h"

namespace discotrel {

class BoundModule : public BoardModule {
  public:
    explicit BoundModule(const std::string& name) : binding_(name) {}

    std::string init() override { return vantrel::ModuleBinding::call(binding_.init); }
    std::string start(int x, int y) override {
        return vantrel::ModuleBinding::call(binding_.start, x, y);
    }
    void setcommand(const char* line) override {
        if (binding_.setcommand) binding_.setcommand(line);
    }

    const vantrel::ModuleBinding& binding() const { return binding_; }

  private:
    vantrel::ModuleBinding binding_;
};

// Loads "Pelmora.dll" (or another name): nullptr when the library cannot be loaded.
inline std::unique_ptr<BoardModule> load_board_module(const std::string& name) {
    try {
        return std::make_unique<BoundModule>(name);
    } catch (const platform::LibraryError&) {
        return nullptr;
    }
}

}  // namespace discotrel
