#pragma once

#include "core/Result.h"

#include <QString>

// Update archives are signed with minisign (Ed25519): the signature file beside the archive
// signs the archive, either as a whole (the legacy form) or its BLAKE2b-512 hash (the form
// minisign makes by default), and signs its trusted comment together with that signature.
namespace UpdateSignature {

// Checks the archive against the signature file with the public key (minisign's base64 line, or
// the whole public key file), and that the signature's trusted comment is exactly
// `trusted_comment`: the version it was published as, which a genuine old archive cannot change.
// Succeeds only when the archive is genuine; a failure says why it is not: no key, no signature,
// a signature by another key, one that does not match, or another version.
Result<> verify(const QString &archive_path, const QString &signature_path, const QString &public_key,
                const QString &trusted_comment);

}  // namespace UpdateSignature
