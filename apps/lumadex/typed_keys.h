// The console's keyboard snapshots from what a keyboard reports: the keys held now and the
// keys pressed since the last reading. A pass sees the keys held down, and a held key repeats
// once per pass; but a key tapped between two passes (down and up again while an echo's
// pauses ran) must not be lost, nor come out of order when several were typed meanwhile.
//
// So every press waits in a queue, and each snapshot takes the oldest waiting press together
// with the keys that are held and have no press waiting: typed keys arrive one per pass, in the
// order they were typed, and a held key repeats as before once its press has been taken.
#pragma once

#include <deque>
#include <vector>

#include "apps/lumadex/console_ports.h"

namespace lumadex {

class TypedKeys {
  public:
    // `held` has one entry per Key; `pressed` lists keys (as Key numbers) in the order they
    // went down since the last call.
    KeySnapshot next(const std::vector<bool>& held, const std::vector<int>& pressed);

  private:
    std::deque<Key> waiting_;
};

}  // namespace lumadex
