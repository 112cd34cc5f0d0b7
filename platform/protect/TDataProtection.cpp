#include "platform/protect/TDataProtection.h"

#include "platform/core/Exception.h"
#include "platform/protect/SecretKey.h"

#include <QDir>
#include <sodium.h>

namespace {
const QString prefix = QStringLiteral("sbx1:");
constexpr int base64Variant = sodium_base64_VARIANT_ORIGINAL;
constexpr qsizetype nonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

void StartSodium() {
    static const bool started = sodium_init() >= 0;
    if (!started) {
        throw Exception(QStringLiteral("Не удалось запустить библиотеку шифрования libsodium"));
    }
}

unsigned char* Bytes(QByteArray& array) {
    return reinterpret_cast<unsigned char*>(array.data());
}

const unsigned char* Bytes(const QByteArray& array) {
    return reinterpret_cast<const unsigned char*>(array.constData());
}

void Wipe(QByteArray& array) {
    sodium_memzero(array.data(), static_cast<size_t>(array.size()));
}

QString ToBase64(const QByteArray& bytes) {
    QByteArray text(static_cast<qsizetype>(sodium_base64_ENCODED_LEN(bytes.size(), base64Variant)),
                    Qt::Uninitialized);
    sodium_bin2base64(text.data(), static_cast<size_t>(text.size()), Bytes(bytes),
                      static_cast<size_t>(bytes.size()), base64Variant);
    return QString::fromLatin1(text.constData());
}

std::optional<QByteArray> FromBase64(const QString& text) {
    const QByteArray ascii = text.toLatin1();
    QByteArray bytes(ascii.size() / 4 * 3, Qt::Uninitialized);
    size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(Bytes(bytes), static_cast<size_t>(bytes.size()), ascii.constData(),
                          static_cast<size_t>(ascii.size()), nullptr, &length, &end,
                          base64Variant) != 0 ||
        end != ascii.constData() + ascii.size()) {
        return std::nullopt;
    }
    bytes.truncate(static_cast<qsizetype>(length));
    return bytes;
}
} // namespace

TDataProtection::TDataProtection(QString keyFile) : keyFile(std::move(keyFile)) {
    StartSodium();
}

QString TDataProtection::DefaultKeyFile() {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString folder = QDir::isAbsolutePath(dataHome)
                               ? dataHome
                               : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(folder + QStringLiteral("/rpo-purge/key"));
}

QString TDataProtection::Protect(const QString& plain) {
    SecretKey key;
    if (!keyFile.Read(key)) {
        key.Generate();
        keyFile.Write(key);
    }
    QByteArray message = plain.toUtf8();
    QByteArray sealed(overhead + message.size(), Qt::Uninitialized);
    unsigned char* nonce = Bytes(sealed);
    randombytes_buf(nonce, nonceSize);
    crypto_secretbox_easy(nonce + nonceSize, Bytes(message), static_cast<size_t>(message.size()),
                          nonce, key.Data());
    Wipe(message);
    return prefix + ToBase64(sealed);
}

std::optional<QString> TDataProtection::Unprotect(const QString& text) const {
    if (!text.startsWith(prefix)) {
        return std::nullopt;
    }
    const std::optional<QByteArray> sealed = FromBase64(text.mid(prefix.size()));
    SecretKey key;
    if (!sealed || sealed->size() < overhead || !keyFile.Read(key)) {
        return std::nullopt;
    }
    const unsigned char* nonce = Bytes(*sealed);
    QByteArray message(sealed->size() - overhead, Qt::Uninitialized);
    const bool opened =
        crypto_secretbox_open_easy(Bytes(message), nonce + nonceSize,
                                   static_cast<unsigned long long>(sealed->size() - nonceSize),
                                   nonce, key.Data()) == 0;
    std::optional<QString> plain;
    if (opened) {
        plain = QString::fromUtf8(message);
    }
    Wipe(message);
    return plain;
}
