/*
 * Seals a password as text and opens it again with libsodium's secretbox and the key from KeyFile.
 * Sealed text is the prefix and then the Base64 of nonce, tag and ciphertext, in that order. Each
 * call reads the key anew. Only Protect makes a missing key, since a new one could not open what
 * was sealed before.
 */
#include "platform/protect/TDataProtection.h"

#include "platform/core/Exception.h"
#include "platform/protect/SecretKey.h"

#include <QDir>
#include <optional>
#include <sodium.h>

namespace {
const QString prefix = QStringLiteral("sbx1:");
constexpr int base64Variant = sodium_base64_VARIANT_ORIGINAL;
constexpr qsizetype nonceSize = crypto_secretbox_NONCEBYTES;
// 24 + 16 = 40 bytes, so a password of 5 bytes seals into 45, or 60 characters of Base64.
constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

void StartSodium() {
    // sodium_init gives 1 when the library is already running, so only a negative result is a
    // failure.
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
    // data() detaches an array that shares its bytes, so the wipe reaches the original only when
    // no copy of it is held.
    sodium_memzero(array.data(), static_cast<size_t>(array.size()));
}

QString ToBase64(const QByteArray& bytes) {
    // The length counts the closing zero, at which fromLatin1 stops below.
    QByteArray text(static_cast<qsizetype>(sodium_base64_ENCODED_LEN(bytes.size(), base64Variant)),
                    Qt::Uninitialized);
    sodium_bin2base64(text.data(), static_cast<size_t>(text.size()), Bytes(bytes),
                      static_cast<size_t>(bytes.size()), base64Variant);
    return QString::fromLatin1(text.constData());
}

Exception DoesNotOpen(const QString& keyFile) {
    return Exception(
        QStringLiteral("Пароль не открывается ключом %1: он защищён другим ключом или повреждён.")
            .arg(keyFile));
}

std::optional<QByteArray> FromBase64(const QString& text) {
    const QByteArray ascii = text.toLatin1();
    // Room for the padded length: 56 characters give 42 bytes, of which 40 may be real, hence the
    // truncate.
    QByteArray bytes(ascii.size() / 4 * 3, Qt::Uninitialized);
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at a foreign character and still reports success, so
    // the end is compared as well.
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
    // An unset or relative XDG_DATA_HOME is passed over.
    const QString folder = QDir::isAbsolutePath(dataHome)
                               ? dataHome
                               : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(folder + QStringLiteral("/rpo-purge/key"));
}

bool TDataProtection::IsSealed(const QString& text) {
    return text.startsWith(prefix);
}

QString TDataProtection::Protect(const QString& plain) {
    SecretKey key;
    if (!keyFile.Read(key, notices)) {
        keyFile.Create(key, notices);
    }
    QByteArray message = plain.toUtf8();
    QByteArray sealed(overhead + message.size(), Qt::Uninitialized);
    unsigned char* nonce = Bytes(sealed);
    // Needs to be fresh for each message, as a nonce used twice with one key gives away its
    // secrecy. The same password therefore seals into different text each time.
    randombytes_buf(nonce, nonceSize);
    crypto_secretbox_easy(nonce + nonceSize, Bytes(message), static_cast<size_t>(message.size()),
                          nonce, key.Data());
    Wipe(message);
    return prefix + ToBase64(sealed);
}

QString TDataProtection::Unprotect(const QString& text) {
    SecretKey key;
    ReadKey(key);
    const std::optional<QByteArray> sealed =
        IsSealed(text) ? FromBase64(text.mid(prefix.size())) : std::nullopt;
    // Keeps the sizes below from going negative; exactly 40 bytes is an empty password.
    if (!sealed || sealed->size() < overhead) {
        throw DoesNotOpen(keyFile.Path());
    }
    const unsigned char* nonce = Bytes(*sealed);
    QByteArray message(sealed->size() - overhead, Qt::Uninitialized);
    // The tag fails alike for a wrong key and for a changed byte, so the message names both.
    if (crypto_secretbox_open_easy(Bytes(message), nonce + nonceSize,
                                   static_cast<unsigned long long>(sealed->size() - nonceSize),
                                   nonce, key.Data()) != 0) {
        throw DoesNotOpen(keyFile.Path());
    }
    const QString plain = QString::fromUtf8(message);
    Wipe(message);
    return plain;
}

void TDataProtection::ReadKey(SecretKey& key) {
    if (!keyFile.Read(key, notices)) {
        throw Exception(QStringLiteral("Нет файла ключа защиты пароля %1.").arg(keyFile.Path()));
    }
}
