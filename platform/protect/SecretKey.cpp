/*
 * Fills and wipes the key through libsodium, whose wipe the compiler cannot drop.
 */
#include "platform/protect/SecretKey.h"

#include <sodium.h>

static_assert(SecretKey::Size == crypto_secretbox_KEYBYTES);

SecretKey::~SecretKey() {
    sodium_memzero(bytes.data(), bytes.size());
}

void SecretKey::Generate() {
    crypto_secretbox_keygen(bytes.data());
}
