/*
 * Encrypts short texts with libsodium's secretbox and packs nonce and sealed bytes into one Base64
 * string that carries all that decryption needs besides the key. machineKey() derives that key
 * once per process, and both directions go through it first, so the library is initialised before
 * any other call to it. unprotectText() reverses the layout written by protectText(), and
 * unprotectOrSame() adds the fallback to the value as given.
 */
#include "platform/Protect.h"

#include "platform/Errors.h"

#include <QByteArray>
#include <QFile>

#include <sodium.h>

namespace platform {

namespace {

QByteArray machineKey()
{
    // Built on the first call and kept for the process. If the initialiser throws, the static
    // stays unset and the next call tries again.
    static QByteArray key = [] {
        if (sodium_init() < 0)
            throw Error(QStringLiteral("Libreria crittografica non disponibile"));
        QByteArray id;
        for (const char *p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile f(QString::fromLatin1(p));
            if (f.open(QIODevice::ReadOnly)) {
                id = f.readAll().trimmed();
                break;
            }
        }
        // Used as the hash's key, so the same machine id hashed with another text gives an
        // unrelated key. Changing it makes every value already stored undecipherable.
        const QByteArray context = QByteArrayLiteral("sirpalo/servizi.ini/password/v1");
        QByteArray k(crypto_secretbox_KEYBYTES, '\0');
        crypto_generichash(reinterpret_cast<unsigned char *>(k.data()), k.size(),
                           reinterpret_cast<const unsigned char *>(id.constData()), id.size(),
                           reinterpret_cast<const unsigned char *>(context.constData()), context.size());
        return k;
    }();
    return key;
}

} // namespace

QString protectText(const QString &plain)
{
    const QByteArray key = machineKey();
    const QByteArray msg = plain.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then the encrypted text. Five bytes of
    // text give 45 bytes, 60 characters in Base64. The nonce is drawn anew on each call, so the
    // same text gives a different result every time.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(msg.constData()),
                          msg.size(), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotectText(const QString &protectedText)
{
    const QByteArray key = machineKey();
    // Strict decoding: one character outside the alphabet rejects the value instead of being
    // skipped.
    auto decoded = QByteArray::fromBase64Encoding(protectedText.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Keeps the sizes computed below from going negative; exactly 40 bytes is a protected empty
    // text.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray &in = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(in.constData());
    const int cipherLen = in.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipherLen, nonce, reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

QString unprotectOrSame(const QString &value)
{
    if (value.isEmpty())
        return value;
    return unprotectText(value).value_or(value);
}

} // namespace platform
