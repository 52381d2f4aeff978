#pragma once
// The account options of a server from its settings: one hashing pool and one
// failed-login throttle that every session shares.
#include "app/accounts.h"
#include "app/settings.h"

namespace app {

AccountOptions AccountOptionsFrom(const AccountSettings& settings);

}  // namespace app
