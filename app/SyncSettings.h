#pragma once

#include "SyncAccount.h"

class QSettings;

namespace tolmeca {

// The account in the settings file: everything but the password, which only
// the keyring keeps. An account without a server means "do not sync".
SyncAccount ReadSyncAccount(QSettings& settings);
void WriteSyncAccount(QSettings& settings, const SyncAccount& account);

// The keyring's name for the account's password.
QString PasswordKey(const SyncAccount& account);

} // namespace tolmeca
