// libFuzzer target of the password unprotection: any text unprotects safely, only a text that
// Protect sealed with the same key opens, and it opens to what was sealed.
//
// The key is fixed, so the texts of corpus/unprotect, sealed with it, open on every run.
#include "platform/core/Exception.h"
#include "platform/protect/TDataProtection.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sodium.h>

namespace {

const unsigned char fixedKey[crypto_secretbox_KEYBYTES] = {
    0x52, 0x50, 0x4f, 0x2d, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b, 0x65, 0x79, 0x2d, 0x30, 0x31, 0x2d,
    0x9a, 0x1c, 0x3e, 0x77, 0x05, 0xd2, 0x6b, 0xe8, 0x41, 0x0f, 0xb3, 0x5c, 0x92, 0x2e, 0xc7, 0x18};
const QString prefix = QStringLiteral("sbx1:");

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

// The key file, made once with the owner's rights alone.
QString KeyFile() {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("key"));
    QFile key(path);
    Require(key.open(QIODevice::WriteOnly) &&
                key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                key.write(reinterpret_cast<const char*>(fixedKey), sizeof fixedKey) ==
                    sizeof fixedKey,
            "the key file is written");
    return path;
}

TDataProtection& Protection() {
    static TDataProtection protection(KeyFile());
    return protection;
}

// Whether the text is what Protect makes of `plain` with the fixed key: the prefix, then
// canonical base64 of a nonce and of the box that sealing `plain` under that nonce gives.
bool SealedFrom(const QString& text, const QString& plain) {
    const QByteArray encoded = text.mid(prefix.size()).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!text.startsWith(prefix) || !decoded || decoded.decoded.toBase64() != encoded ||
        decoded.decoded.size() < static_cast<qsizetype>(crypto_secretbox_NONCEBYTES)) {
        return false;
    }
    const QByteArray message = plain.toUtf8();
    QByteArray box(message.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, fixedKey);
    return decoded.decoded.mid(crypto_secretbox_NONCEBYTES) == box;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QString plain = Protection().Unprotect(text);
        Require(SealedFrom(text, plain), "only a text sealed with the key opens");
    } catch (const Exception&) {
        // Not sealed with the key: refused with a message, as it must be.
    }
    Require(Protection().Unprotect(Protection().Protect(text)) == text,
            "what is sealed opens to itself");
    return 0;
}
